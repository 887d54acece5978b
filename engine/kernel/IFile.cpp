/*
 * Wraps a C stdio stream for text lines and for raw binary values. Everything works on the shared
 * stream f, and a null f makes calls harmless: reads and writes do nothing and isEof reports the
 * end. Writers keep the first failure in writeError, and closeWritten adds those that only show
 * when the buffer is flushed, then returns the result. Streams should be closed before the object
 * is destroyed, as the destructors of both file classes assert it.
 */
#include "engine/kernel/IFile.h"

#include "engine/kernel/ILog.h"

#include <cerrno>
#include <cstring>

// Offsets and positions pass through the runtime's long: 64 bits on the platforms we build for.
static_assert(sizeof(long) == sizeof(int64_t));
// Floats are copied to and from the file as raw bytes, so their size is part of the file format.
static_assert(sizeof(float) == 4);

IFile::IFile()
{
    classId = ClassID::FILE;
}

// Returns the stored number without asking the stream; the write methods here do not update it.
int64_t IFile::getSize()
{
    return size;
}

// The end flag is set by a read that runs past the end, not by reaching it. In a 4-byte file
// readInt32 returns 1 and isEof is still false; the next read returns 0 and turns it true.
bool IFile::isEof()
{
    return !f || std::feof(f) != 0;
}

int64_t IFile::tell()
{
    return f ? static_cast<int64_t>(std::ftell(f)) : -1;
}

void IFile::seek(int origin, int64_t offset)
{
    if (!f)
        return;
    // Any origin other than the two named ones counts from the start of the file.
    const int whence = origin == SEEK_FROM_CURRENT ? SEEK_CUR : origin == SEEK_FROM_END ? SEEK_END : SEEK_SET;
    std::fseek(f, static_cast<long>(offset), whence);
}

void IFile::flush()
{
    if (f)
        std::fflush(f);
}

// Drops the result of fclose, so use closeWritten where lost data must be noticed. Calling it
// again does nothing.
void IFile::close()
{
    if (f)
        std::fclose(f);
    f = nullptr;
}

// A full disk often shows only here, because fwrite may merely have filled the buffer. Returns the
// earliest error recorded, also when the stream is already closed.
int IFile::closeWritten()
{
    if (!f)
        return writeError;
    // errno is cleared first so that an older error is not taken for this one; EIO stands in when
    // the runtime sets none.
    errno = 0;
    if (std::fflush(f) != 0 && !writeError)
        writeError = errno ? errno : EIO;
    // The stream's error flag has to be read before fclose, after which f may no longer be used.
    if (std::ferror(f) && !writeError)
        writeError = EIO;
    errno = 0;
    if (std::fclose(f) != 0 && !writeError)
        writeError = errno ? errno : EIO;
    f = nullptr;
    return writeError;
}

cWin32TextFile::cWin32TextFile()
{
    classId = ClassID::TEXT_FILE;
}

cWin32TextFile::~cWin32TextFile()
{
    // Reported as a caller's mistake, but the stream is still closed so that nothing written
    // stays in its buffer and no handle is left behind.
    if (!KV_ASSERT(KERNEL, f == NULL))
        close();
}

// Stores at most length - 1 characters and keeps the line break if it fits. With length 5,
// "abcdef" arrives as "abcd" and then "ef". NULL means the end or an error.
char* cWin32TextFile::readLine(char* buffer, int length)
{
    if (!f || !buffer || length <= 0)
        return nullptr;
    return std::fgets(buffer, length, f);
}

void cWin32TextFile::writeLine(const char* text)
{
    if (!f || !KV_ASSERT(KERNEL, text != NULL))
        return;
    errno = 0;
    // If the text fails, the line ending is not tried.
    if ((std::fputs(text, f) == EOF || std::fputs("\r\n", f) == EOF) && !writeError)
        writeError = errno ? errno : EIO;
}

cBinaryFile::cBinaryFile()
{
    classId = ClassID::BINARY_FILE;
}

cBinaryFile::~cBinaryFile()
{
    if (!KV_ASSERT(KERNEL, f == NULL))
        close();
}

namespace {

// Returns whole elements, not bytes: with 10 bytes left, a request for three int32_t values
// returns 2. Bytes are taken in the machine's own order.
template <class T> size_t readElements(FILE* f, T* values, size_t count)
{
    return f && values ? std::fread(values, sizeof(T), count, f) : 0;
}

// A short write keeps the system's error number of the first failure.
template <class T> size_t writeElements(FILE* f, int& error, const T* values, size_t count)
{
    // A missing stream or buffer returns 0 and records no error.
    if (!f || !values)
        return 0;
    errno = 0;
    const size_t written = std::fwrite(values, sizeof(T), count, f);
    if (written < count && !error)
        error = errno ? errno : EIO;
    return written;
}

} // namespace

// Going through char makes the element one byte, so these two count in bytes.
size_t cBinaryFile::read(void* buffer, size_t bytes) { return readElements(f, static_cast<char*>(buffer), bytes); }
size_t cBinaryFile::write(const void* buffer, size_t bytes) { return writeElements(f, writeError, static_cast<const char*>(buffer), bytes); }

// The single-value forms return 1 on success and 0 otherwise, whatever the size of the type.
size_t cBinaryFile::readInt32(int32_t* value) { return readElements(f, value, 1); }
size_t cBinaryFile::readUInt32(uint32_t* value) { return readElements(f, value, 1); }
size_t cBinaryFile::readInt16(int16_t* value) { return readElements(f, value, 1); }
size_t cBinaryFile::readUInt16(uint16_t* value) { return readElements(f, value, 1); }
size_t cBinaryFile::readInt8(int8_t* value) { return readElements(f, value, 1); }
size_t cBinaryFile::readUInt8(uint8_t* value) { return readElements(f, value, 1); }
size_t cBinaryFile::readFloat(float* value) { return readElements(f, value, 1); }

// For the array forms, count and result are both numbers of elements.
size_t cBinaryFile::readInt32Array(int32_t* values, size_t count) { return readElements(f, values, count); }
size_t cBinaryFile::readUInt32Array(uint32_t* values, size_t count) { return readElements(f, values, count); }
size_t cBinaryFile::readInt16Array(int16_t* values, size_t count) { return readElements(f, values, count); }
size_t cBinaryFile::readUInt16Array(uint16_t* values, size_t count) { return readElements(f, values, count); }
size_t cBinaryFile::readInt8Array(int8_t* values, size_t count) { return readElements(f, values, count); }
size_t cBinaryFile::readUInt8Array(uint8_t* values, size_t count) { return readElements(f, values, count); }
size_t cBinaryFile::readFloatArray(float* values, size_t count) { return readElements(f, values, count); }
size_t cBinaryFile::readCharArray(char* values, size_t count) { return readElements(f, values, count); }

size_t cBinaryFile::writeInt32(const int32_t* value) { return writeElements(f, writeError, value, 1); }
size_t cBinaryFile::writeUInt32(const uint32_t* value) { return writeElements(f, writeError, value, 1); }
size_t cBinaryFile::writeInt16(const int16_t* value) { return writeElements(f, writeError, value, 1); }
size_t cBinaryFile::writeUInt16(const uint16_t* value) { return writeElements(f, writeError, value, 1); }
size_t cBinaryFile::writeInt8(const int8_t* value) { return writeElements(f, writeError, value, 1); }
size_t cBinaryFile::writeUInt8(const uint8_t* value) { return writeElements(f, writeError, value, 1); }
size_t cBinaryFile::writeFloat(const float* value) { return writeElements(f, writeError, value, 1); }

size_t cBinaryFile::writeInt32Array(const int32_t* values, size_t count) { return writeElements(f, writeError, values, count); }
size_t cBinaryFile::writeUInt32Array(const uint32_t* values, size_t count) { return writeElements(f, writeError, values, count); }
size_t cBinaryFile::writeInt16Array(const int16_t* values, size_t count) { return writeElements(f, writeError, values, count); }
size_t cBinaryFile::writeUInt16Array(const uint16_t* values, size_t count) { return writeElements(f, writeError, values, count); }
size_t cBinaryFile::writeInt8Array(const int8_t* values, size_t count) { return writeElements(f, writeError, values, count); }
size_t cBinaryFile::writeUInt8Array(const uint8_t* values, size_t count) { return writeElements(f, writeError, values, count); }
size_t cBinaryFile::writeFloatArray(const float* values, size_t count) { return writeElements(f, writeError, values, count); }
size_t cBinaryFile::writeCharArray(const char* values, size_t count) { return writeElements(f, writeError, values, count); }
