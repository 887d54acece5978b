#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <cstdio>

// An open file over a buffered runtime stream. Close it through the file manager's closeFile,
// or close() before deleting it: deleting an open file is reported (and closes it all the same).
class IFile : public IBase {
public:
    // Open flags. Write replaces the file, append adds to its end, and read with write opens it
    // for update keeping what it holds (made when missing). No flag opens nothing.
    enum { READ = 1, WRITE = 2, APPEND = 4 };
    // seek origins: anything else seeks from the start.
    enum { SEEK_FROM_CURRENT = 1, SEEK_FROM_END = 2 };

    IFile();

    virtual int64_t getSize();
    virtual bool isEof();
    virtual int64_t tell();
    virtual void seek(int origin, int64_t offset);
    virtual void flush();
    virtual void close();
    // Closes a file that was written and answers 0 when everything written reached it, else the
    // system's error number of the first write that did not (a full disk, a file-size limit):
    // a write the stream kept in its buffer fails only when it is flushed.
    int closeWritten();

    // NULL once closed.
    FILE* f = nullptr;
    // Bytes, from the file system when the file was opened; -1 before.
    int64_t size = -1;
    // The system's error number of the first write that failed; 0 while none has.
    int writeError = 0;
};

// A text file: lines end in "\r\n" when written.
class cWin32TextFile : public IFile {
public:
    cWin32TextFile();
    ~cWin32TextFile() override;
    // Reads up to and including the line end, like fgets. Answers NULL at the end of the file.
    virtual char* readLine(char* buffer, int length);
    virtual void writeLine(const char* text);
};

// A binary file: raw little-endian transfers, each answering the number of elements moved.
class cBinaryFile : public IFile {
public:
    cBinaryFile();
    ~cBinaryFile() override;

    virtual size_t read(void* buffer, size_t bytes);
    virtual size_t write(const void* buffer, size_t bytes);

    virtual size_t readInt32(int32_t* value);
    virtual size_t readUInt32(uint32_t* value);
    virtual size_t readInt16(int16_t* value);
    virtual size_t readUInt16(uint16_t* value);
    virtual size_t readInt8(int8_t* value);
    virtual size_t readUInt8(uint8_t* value);
    virtual size_t readFloat(float* value);

    virtual size_t readInt32Array(int32_t* values, size_t count);
    virtual size_t readUInt32Array(uint32_t* values, size_t count);
    virtual size_t readInt16Array(int16_t* values, size_t count);
    virtual size_t readUInt16Array(uint16_t* values, size_t count);
    virtual size_t readInt8Array(int8_t* values, size_t count);
    virtual size_t readUInt8Array(uint8_t* values, size_t count);
    virtual size_t readFloatArray(float* values, size_t count);
    virtual size_t readCharArray(char* values, size_t count);

    virtual size_t writeInt32(const int32_t* value);
    virtual size_t writeUInt32(const uint32_t* value);
    virtual size_t writeInt16(const int16_t* value);
    virtual size_t writeUInt16(const uint16_t* value);
    virtual size_t writeInt8(const int8_t* value);
    virtual size_t writeUInt8(const uint8_t* value);
    virtual size_t writeFloat(const float* value);

    virtual size_t writeInt32Array(const int32_t* values, size_t count);
    virtual size_t writeUInt32Array(const uint32_t* values, size_t count);
    virtual size_t writeInt16Array(const int16_t* values, size_t count);
    virtual size_t writeUInt16Array(const uint16_t* values, size_t count);
    virtual size_t writeInt8Array(const int8_t* values, size_t count);
    virtual size_t writeUInt8Array(const uint8_t* values, size_t count);
    virtual size_t writeFloatArray(const float* values, size_t count);
    virtual size_t writeCharArray(const char* values, size_t count);
};
