/*
 * Plain helpers with no shared state between them: a heap copy, log escaping, float rounding and
 * clamping, and error texts. The escaping walks the text byte by byte, and where a byte is not
 * ASCII it asks printableSequenceAt whether a whole character starts there, which is then copied
 * in one piece.
 */
#include "engine/kernel/kernelHelpers.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

bool gDebuggerAttached = false;

char* duplicateString(const char* text)
{
    if (!text)
        return nullptr;
    const size_t size = std::strlen(text) + 1;
    char* copy = static_cast<char*>(std::malloc(size));
    if (copy)
        std::memcpy(copy, text, size);
    return copy;
}

namespace {

// The length of the well-formed UTF-8 sequence of a printable character at text[i] (shortest
// form, no surrogates, at most U+10FFFF), or 0. The C1 controls (U+0080 to U+009F) are no
// printable characters: a terminal may take one for the start of a command.
size_t printableSequenceAt(const std::string& text, size_t i)
{
    // Reads past the end give 0, which is no continuation byte, so a sequence cut off by the end
    // of the text fails the range tests below.
    const auto byte = [&](size_t k) { return k < text.size() ? static_cast<unsigned char>(text[k]) : 0u; };
    const unsigned lead = byte(i);
    size_t length = 0;
    // The range allowed for the second byte. Some leads narrow it: E0 and F0 to refuse overlong
    // forms, ED to refuse surrogates, F4 to stay within U+10FFFF, and C2 to leave out the C1
    // controls.
    unsigned low = 0x80, high = 0xBF;
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        if (lead == 0xC2)
            low = 0xA0;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        if (lead == 0xE0)
            low = 0xA0;
        else if (lead == 0xED)
            high = 0x9F;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        if (lead == 0xF0)
            low = 0x90;
        else if (lead == 0xF4)
            high = 0x8F;
    } else {
        return 0;
    }
    if (byte(i + 1) < low || byte(i + 1) > high)
        return 0;
    for (size_t k = 2; k < length; ++k)
        if (byte(i + k) < 0x80 || byte(i + k) > 0xBF)
            return 0;
    return length;
}

} // namespace

std::string escapedText(const std::string& text)
{
    static const char HEX[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size();) {
        const auto byte = static_cast<unsigned char>(text[i]);
        if (byte == '\\') {
            out += "\\\\";
            ++i;
        } else if (byte >= 0x20 && byte < 0x7F) {
            out += text[i++];
        } else if (const size_t length = printableSequenceAt(text, i)) {
            out.append(text, i, length);
            i += length;
        } else {
            // Only one byte is consumed, so the scan resumes right behind it: E2 82 41 becomes
            // "\xE2\x82A", and the valid "A" is not lost.
            out += "\\x";
            out += HEX[byte >> 4];
            out += HEX[byte & 0x0F];
            ++i;
        }
    }
    return out;
}

std::string escapedText(const char* text)
{
    return text ? escapedText(std::string(text)) : std::string();
}

float roundFloat(float x)
{
    return x < 0.0f ? std::ceil(x - 0.5f) : std::floor(x + 0.5f);
}

float clampFloat(float value, float minimum, float maximum)
{
    if (value < minimum)
        value = minimum;
    if (value > maximum)
        value = maximum;
    // NaN fails both comparisons above and arrives here unchanged.
    if (std::isnan(value))
        return minimum;
    return value;
}

const char* systemErrorText(int error)
{
    return error ? std::strerror(error) : "cause unknown";
}
