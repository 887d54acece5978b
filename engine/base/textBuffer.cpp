/*
 * Cuts texts to fixed buffer sizes that include the closing zero: a size of 8 leaves room for 7
 * characters.
 */
#include "engine/base/textBuffer.h"

#include "engine/kernel/ILog.h"

#include <cstring>

namespace {

void reportBufferTooSmall()
{
    LOG_ERR(BASE, "Buffer too small!");
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

} // namespace

bool trim(const char* inputStr, char* outputStr, size_t size)
{
    if (!KV_ASSERT(BASE, inputStr != NULL) || !KV_ASSERT(BASE, outputStr != NULL) ||
        !KV_ASSERT(BASE, inputStr != outputStr) || size == 0)
        return false;
    const char* first = std::strchr(inputStr, '"');
    const char* last = std::strrchr(inputStr, '"');
    const char* begin = inputStr;
    size_t length = std::strlen(inputStr);
    // With only one quote mark both searches find the same place, and the whole input is taken,
    // mark included.
    if (first && last != first) {
        begin = first + 1;
        length = static_cast<size_t>(last - begin);
    }
    bool fits = true;
    if (length >= size) {
        reportBufferTooSmall();
        length = size - 1;
        fits = false;
    }
    std::memmove(outputStr, begin, length);
    outputStr[length] = '\0';
    return fits;
}

bool fitToBuffer(std::string& text, size_t size)
{
    // Size 0 is answered first because size - 1 would wrap below.
    if (size == 0 || text.size() < size)
        return true;
    reportBufferTooSmall();
    text.resize(size - 1);
    return false;
}
