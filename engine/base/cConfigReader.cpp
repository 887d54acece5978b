#include "engine/base/cConfigReader.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

bool isSpaceOrTab(char c)
{
    return c == ' ' || c == '\t';
}

bool isLineBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

// White space as the C library's scanning sees it.
bool isScanBlank(char c)
{
    return c == ' ' || (c >= '\t' && c <= '\r');
}

// Removes every span from an opening marker through its closing marker, first one first.
void removeSpans(std::string& text, const char* open, const char* close)
{
    const size_t openLength = std::strlen(open);
    const size_t closeLength = std::strlen(close);
    for (size_t start = text.find(open); start != std::string::npos; start = text.find(open)) {
        const size_t end = text.find(close, start + openLength);
        if (end == std::string::npos)
            text.erase(start);
        else
            text.erase(start, end + closeLength - start);
    }
}

// Empties a caller's buffer that has room for the terminator.
void clearBuffer(char* buffer, size_t size)
{
    if (buffer && size > 0)
        buffer[0] = '\0';
}

std::string trimmed(const std::string& line)
{
    const size_t first = line.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return "";
    return line.substr(first, line.find_last_not_of(" \t\r") - first + 1);
}

// Why the text cannot be what a writer of these files wrote, or empty when it can: every line is
// blank, a key and its value ("key = value", "name = {"), a brace, or a block's name before the
// line that opens it, and a plain file (endsLines) ends its last line that holds anything with a
// line feed, as every writer of these files does. A file cut short (a full disk, an editor that
// died) fails one of these also when the cut falls inside a value. Inside a block, lines are
// pairs the block reader skips when they do not scan, as content relies on.
std::string damageOf(const std::string& text, const std::string& raw, size_t zeroAt, bool endsLines)
{
    if (zeroAt != std::string::npos)
        return "a zero byte at offset " + std::to_string(zeroAt);
    for (size_t i = 0; i < text.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if ((c < 0x20 && c != '\t' && c != '\r' && c != '\n') || c == 0x7F)
            return "a byte that is not text at offset " + std::to_string(i);
    }
    // The comments are blanked in text and kept in raw, each character in its place: a line's
    // start in the file, and its text without blanks around it.
    std::vector<size_t> starts;
    std::vector<std::string> lines;
    for (size_t start = 0; start <= text.size();) {
        const size_t end = std::min(text.find('\n', start), text.size());
        const size_t first = text.find_first_not_of(" \t\r", start);
        starts.push_back(first < end ? first : start);
        lines.push_back(trimmed(text.substr(start, end - start)));
        start = end + 1;
    }
    bool anyKey = false;
    bool inBlock = false;
    for (size_t i = 0; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        if (line.find_first_of("{}") != std::string::npos) {
            inBlock = line.find('}') == std::string::npos;
            continue;
        }
        if (line.empty())
            continue;
        size_t next = i + 1;
        while (next < lines.size() && lines[next].empty())
            ++next;
        const bool blockFollows = next < lines.size() && lines[next].front() == '{';
        const size_t equals = line.find('=');
        if (equals != std::string::npos && equals > 0) {
            // The key look-up refuses a key with nothing after its "=" (but a block's name). A
            // "//" or "#" comment there instead joins the next line, which it reads as the value.
            if (!inBlock && !blockFollows && trimmed(line.substr(equals + 1)).empty()) {
                const size_t after = starts[i] + equals + 1;
                const std::string rest = trimmed(raw.substr(after, raw.find('\n', after) - after));
                if (rest.compare(0, 2, "//") != 0 && rest.compare(0, 1, "#") != 0)
                    return "line " + std::to_string(i + 1) + " is no key with a value";
            }
            anyKey = true;
            continue;
        }
        if (equals == std::string::npos && line.find_first_of(" \t") == std::string::npos && blockFollows)
            continue;
        return "line " + std::to_string(i + 1) + " is no key with a value";
    }
    if (!anyKey)
        return "no key in it";
    if (endsLines && !lines.back().empty())
        return "line " + std::to_string(lines.size()) + " has no line end";
    return "";
}

// Blanks every span from an opening marker through its closing marker, first one first, keeping
// the line feeds: the lines keep their numbers in what the damage check says.
void blankSpans(std::string& text, const char* open, const char* close)
{
    const size_t openLength = std::strlen(open);
    const size_t closeLength = std::strlen(close);
    for (size_t start = text.find(open); start != std::string::npos; start = text.find(open, start)) {
        const size_t found = text.find(close, start + openLength);
        const size_t end = found == std::string::npos ? text.size() : found + closeLength;
        for (size_t i = start; i < end; ++i)
            if (text[i] != '\n')
                text[i] = ' ';
    }
}

// Cuts the bytes to the text the reader reads (up to the first zero byte, without comments) and
// answers its damage. Only a plain file (not a scrambled body, whose text is padded with zero
// bytes and may end inside a line where a comment went) must have nothing after a zero byte and
// end its lines.
std::string textOf(std::string& bytes, bool plain)
{
    // The text ends at its first zero byte: what follows in a scrambled body is padding.
    const size_t end = bytes.find('\0');
    const size_t zeroAt = plain && end != std::string::npos &&
                                  bytes.find_first_not_of('\0', end) != std::string::npos
                              ? end
                              : std::string::npos;
    if (end != std::string::npos)
        bytes.resize(end);
    std::string lines = bytes;
    blankSpans(lines, "/*", "*/");
    blankSpans(lines, "//", "\n");
    blankSpans(lines, "#", "\n");
    const std::string damage = damageOf(lines, bytes, zeroAt, plain);
    cConfigReader::removeComments(bytes);
    return damage;
}

} // namespace

std::string cConfigReader::damageOfText(std::string bytes, bool plain)
{
    return textOf(bytes, plain);
}

cConfigReader::cConfigReader()
{
    classId = ClassID::CONFIG_READER;
    keyData[0] = '\0';
}

cConfigReader::~cConfigReader()
{
    std::free(content);
    std::free(filename);
}

void cConfigReader::scramble(char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ SCRAMBLE_KEY[i % SCRAMBLE_KEY_LENGTH]);
}

void cConfigReader::removeComments(std::string& text)
{
    removeSpans(text, "/*", "*/");
    removeSpans(text, "//", "\n");
    removeSpans(text, "#", "\n");
}

bool cConfigReader::makeTwinPath(const char* path, std::string& twin)
{
    const char* ch = path ? std::strstr(path, ".ini") : nullptr;
    if (!ch)
        return false;
    // Anything after the first ".ini" (a backup copy's suffix) is dropped.
    twin.assign(path, ch);
    twin += ".dat";
    return true;
}

void cConfigReader::load(const char* path, bool directFile)
{
    if (!KV_ASSERT(BASE, content == NULL) || !KV_ASSERT(BASE, path != NULL))
        return;

    const char* chosen = path;
    std::string twin;
    if (!directFile) {
        if (!makeTwinPath(path, twin)) {
            // Nothing to choose between: the path is read as it is.
            LOG_ASSERT_TEXT(BASE, "ch != NULL");
        } else {
            // The twin stands in for a missing plain file only. Beside the plain file a twin may
            // have been made from another text, whatever its time says (a file put back with its
            // old time after a damaged one was read), and one made from the file as it is holds
            // nothing more than the file.
            IFileManager* files = getFileManager();
            const bool plainExists = files && files->getFileTimeNanoseconds(path) != -1;
            const bool twinExists = files && files->getFileTimeNanoseconds(twin.c_str()) != -1;
            chosen = !plainExists && twinExists ? twin.c_str() : path;
        }
    }
    std::free(filename);
    filename = duplicateString(chosen);

    bool scrambled = false;
    bool whole = false;
    size_t sourceLength = 0;
    if (!readFile(scrambled, whole, sourceLength)) {
        LOG_WRN(BASE, "Failed to open file: %s", filename);
        return;
    }
    // Only a plain text read whole is kept as the twin: one made from a damaged text would keep
    // the damage after the file is mended.
    if (!scrambled && whole)
        writeTwin(path, sourceLength);
}

bool cConfigReader::readFile(bool& scrambled, bool& whole, size_t& sourceLength)
{
    IFileManager* files = getFileManager();
    cBinaryFile* file = files && filename ? files->openBinaryFile(filename, IFile::READ) : nullptr;
    if (!file)
        return false;
    const int64_t size = file->getSize();
    std::string buffer(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    buffer.resize(file->read(buffer.data(), buffer.size()));
    files->closeFile(file);
    const bool readAll = static_cast<int64_t>(buffer.size()) == std::max<int64_t>(size, 0);

    scrambled = buffer.compare(0, SCRAMBLED_HEADER_LENGTH, SCRAMBLED_HEADER) == 0;
    if (scrambled) {
        buffer.erase(0, SCRAMBLED_HEADER_LENGTH);
        scramble(buffer.data(), buffer.size());
    }
    sourceLength = buffer.size();
    // Zero bytes may pad a scrambled body, never a plain text.
    std::string damage = textOf(buffer, !scrambled);
    if (damage.empty() && !readAll)
        damage = "it could not be read to its end";
    if (!damage.empty())
        LOG_WRN(BASE, "Config file <%s> is damaged: %s; what can be read is used.", filename, damage.c_str());
    whole = damage.empty();
    content = duplicateString(buffer.c_str());
    return content != nullptr;
}

void cConfigReader::writeTwin(const char* path, size_t sourceLength)
{
    std::string twin;
    IFileManager* files = getFileManager();
    if (!files || !makeTwinPath(path, twin))
        return;
    // The comment-free text, zero bytes up to the source's length, and one more zero byte.
    std::string body(content);
    body.resize(sourceLength + 1, '\0');
    scramble(body.data(), body.size());
    // Written beside its place and moved there once whole: a write that fails midway (a full
    // disk) leaves the twin that was there, or none, never a part of one.
    const std::string writing = twin + ".writing";
    errno = 0;
    cBinaryFile* file = files->openBinaryFile(writing.c_str(), IFile::WRITE);
    if (!file) {
        // Read-only game folders are common enough: the twin is only a faster copy, so this says
        // nothing of its own (the converter asks for the fault).
        twinFault = "<" + writing + "> cannot be made (" + systemErrorText(errno) + ")";
        return;
    }
    size_t written = file->write(SCRAMBLED_HEADER, SCRAMBLED_HEADER_LENGTH);
    written += file->write(body.data(), body.size());
    const int error = file->closeWritten();
    files->closeFile(file);
    const size_t expected = SCRAMBLED_HEADER_LENGTH + body.size();
    int64_t size = -1;
    if (cBinaryFile* check = written == expected && !error ? files->openBinaryFile(writing.c_str(), IFile::READ) : nullptr) {
        size = check->getSize();
        files->closeFile(check);
    }
    std::string cause;
    errno = 0;
    if (error || size != static_cast<int64_t>(expected))
        cause = std::string("not written whole: ") + systemErrorText(error ? error : EIO);
    else if (!files->renameFile(writing.c_str(), twin.c_str()))
        cause = "<" + writing + "> not moved in: " + systemErrorText(errno);
    if (!cause.empty()) {
        twinFault = cause;
        LOG_WRN(BASE, "Failed to write <%s>: it stays as it was (%s).", twin.c_str(), cause.c_str());
        files->deleteFile(writing.c_str());
    }
}

bool cConfigReader::findDataForKey(const char* key)
{
    keyData[0] = '\0';
    if (!content || !key)
        return false;
    const char* found = std::strstr(content, key);
    if (!found)
        return false;

    const char* p = found + std::strlen(key);
    while (isSpaceOrTab(*p))
        ++p;
    if (*p != '=') {
        LOG_WRN(BASE, "Key syntax error <%s> in <%s>", key, filename);
        return false;
    }
    ++p;
    while (isSpaceOrTab(*p))
        ++p;
    size_t length = std::strcspn(p, " \t\r\n");
    if (length == 0) {
        LOG_WRN(BASE, "Key syntax error <%s> in <%s>", key, filename);
        return false;
    }
    if (length >= sizeof(keyData)) {
        LOG_ASSERT_TEXT(BASE, "p < sizeof(keyData)");
        LOG_WRN(BASE, "Value of <%s> in <%s> is longer than %zu characters: cut.", key, filename,
                MAX_VALUE_LENGTH);
        length = MAX_VALUE_LENGTH;
    }
    std::memcpy(keyData, p, length);
    keyData[length] = '\0';
    return true;
}

float cConfigReader::getFloat(const char* key, float defaultValue)
{
    if (!findDataForKey(key))
        return defaultValue;
    // "nan", "inf" or a number past the float's range would reach whatever computes with it.
    const float value = static_cast<float>(std::strtod(keyData, nullptr));
    if (!std::isfinite(value)) {
        LOG_WRN(BASE, "Value <%s> of <%s> in <%s> is no finite number: the default is used.", keyData, key, filename);
        return defaultValue;
    }
    return value;
}

char* cConfigReader::getString(const char* key, const char* defaultValue)
{
    return duplicateString(findDataForKey(key) ? keyData : defaultValue);
}

int cConfigReader::getInt(const char* key, int defaultValue)
{
    if (!findDataForKey(key))
        return defaultValue;
    // Out-of-range numbers stop at the nearest int rather than wrapping.
    const long value = std::strtol(keyData, nullptr, 10);
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

bool cConfigReader::scanOperandPair(const char* line, size_t length, const char* blockName, tOperandPair& pair)
{
    // "%s = %s": a blank-free word, optional blanks, "=", optional blanks, a blank-free word.
    // A left word followed directly by "=" swallows it, so such lines do not scan.
    const char* p = line;
    const char* end = line + length;
    auto word = [&](std::string& out) {
        while (p < end && isScanBlank(*p))
            ++p;
        const char* start = p;
        while (p < end && !isScanBlank(*p))
            ++p;
        out.assign(start, p);
        return !out.empty();
    };
    if (!word(pair.left))
        return false;
    while (p < end && isScanBlank(*p))
        ++p;
    if (p == end || *p != '=')
        return false;
    ++p;
    if (!word(pair.right))
        return false;
    if (pair.left.size() > MAX_VALUE_LENGTH || pair.right.size() > MAX_VALUE_LENGTH) {
        LOG_WRN(BASE, "Operand longer than %zu characters in <%s> in <%s>: line skipped.", MAX_VALUE_LENGTH,
                blockName, filename);
        return false;
    }
    return true;
}

uint32_t cConfigReader::getNumStringOpernadPair(const char* stringAssignmentName)
{
    if (!KV_ASSERT(BASE, stringAssignmentName != NULL))
        return 0;
    for (const tStringAssignment& block : assignmentArrays)
        if (block.name == stringAssignmentName)
            return static_cast<uint32_t>(block.pairs.size());
    if (!content)
        return 0;
    const char* p = std::strstr(content, stringAssignmentName);
    if (!p)
        return 0;

    p += std::strlen(stringAssignmentName);
    while (*p == '=' || isLineBlank(*p))
        ++p;
    if (*p != '{') {
        LOG_WRN(BASE, "StringAssignment syntax error <%s> in <%s>", stringAssignmentName, filename);
        return 0;
    }
    ++p;

    tStringAssignment block;
    block.name = stringAssignmentName;
    // A block without its "}" ends with the text.
    for (;;) {
        while (isLineBlank(*p))
            ++p;
        if (*p == '}' || *p == '\0')
            break;
        const size_t length = std::strcspn(p, "\r\n");
        tOperandPair pair;
        if (scanOperandPair(p, length, stringAssignmentName, pair))
            block.pairs.push_back(std::move(pair));
        p += length;
    }
    assignmentArrays.push_back(std::move(block));
    return static_cast<uint32_t>(assignmentArrays.back().pairs.size());
}

void cConfigReader::getStringOpernadPair(const char* stringAssignmentName, uint32_t index, char* left,
                                         size_t leftSize, char* right, size_t rightSize)
{
    clearBuffer(left, leftSize);
    clearBuffer(right, rightSize);
    const tStringAssignment* block = nullptr;
    for (const tStringAssignment& candidate : assignmentArrays) {
        if (stringAssignmentName && candidate.name == stringAssignmentName) {
            block = &candidate;
            break;
        }
    }
    if (!block) {
        LOG_ASSERT_TEXT(BASE, "i < nAssignmentArray");
        return;
    }
    if (index >= block->pairs.size()) {
        LOG_ASSERT_TEXT(BASE, "id < assignmentArrays[i].nOperandPair");
        return;
    }
    // Operands hold up to 255 characters; a smaller buffer gets the start of one.
    auto copy = [&](const std::string& operand, char* buffer, size_t size) {
        if (!buffer || size == 0)
            return;
        size_t length = operand.size();
        if (length >= size) {
            LOG_WRN(BASE, "Operand <%s> of <%s> does not fit in %zu characters: cut.", operand.c_str(),
                    stringAssignmentName, size - 1);
            length = size - 1;
        }
        std::memcpy(buffer, operand.data(), length);
        buffer[length] = '\0';
    };
    copy(block->pairs[index].left, left, leftSize);
    copy(block->pairs[index].right, right, rightSize);
}
