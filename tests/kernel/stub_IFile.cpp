// Stand-ins for the file classes while their implementation is not part of this build: the
// XML tests hand the processor a file of their own derived from cBinaryFile, which needs the
// base classes' constructors, vtables and type information. Compiles to nothing (and can go)
// once engine/kernel/IFile.cpp exists.
#if !__has_include("engine/kernel/IFile.cpp")

#include "engine/kernel/IFile.h"

// A constructor body runs after its base class's, so the FILE id set here is overwritten with
// BINARY_FILE as soon as a cBinaryFile is being built.
IFile::IFile() { classId = ClassID::FILE; }
int64_t IFile::getSize() { return size; }
// With no position to track, a loop that runs until isEof stops at once.
bool IFile::isEof() { return true; }
int64_t IFile::tell() { return -1; }
void IFile::seek(int, int64_t) {}
void IFile::flush() {}
// Forgets the handle without closing it; a test that really opens one has to close it elsewhere.
void IFile::close() { f = nullptr; }

cBinaryFile::cBinaryFile() { classId = ClassID::BINARY_FILE; }
cBinaryFile::~cBinaryFile() {}
// Reports zero items and leaves the buffer as it was, so a caller that ignores the count goes on
// with whatever its variable held before.
size_t cBinaryFile::read(void*, size_t) { return 0; }
size_t cBinaryFile::write(const void*, size_t) { return 0; }
// The typed reads don't go through read(): a test file that supplies its own read() still gets
// zero from these until it supplies them as well.
size_t cBinaryFile::readInt32(int32_t*) { return 0; }
size_t cBinaryFile::readUInt32(uint32_t*) { return 0; }
size_t cBinaryFile::readInt16(int16_t*) { return 0; }
size_t cBinaryFile::readUInt16(uint16_t*) { return 0; }
size_t cBinaryFile::readInt8(int8_t*) { return 0; }
size_t cBinaryFile::readUInt8(uint8_t*) { return 0; }
size_t cBinaryFile::readFloat(float*) { return 0; }
size_t cBinaryFile::readInt32Array(int32_t*, size_t) { return 0; }
size_t cBinaryFile::readUInt32Array(uint32_t*, size_t) { return 0; }
size_t cBinaryFile::readInt16Array(int16_t*, size_t) { return 0; }
size_t cBinaryFile::readUInt16Array(uint16_t*, size_t) { return 0; }
size_t cBinaryFile::readInt8Array(int8_t*, size_t) { return 0; }
size_t cBinaryFile::readUInt8Array(uint8_t*, size_t) { return 0; }
size_t cBinaryFile::readFloatArray(float*, size_t) { return 0; }
size_t cBinaryFile::readCharArray(char*, size_t) { return 0; }
// The same holds for writing: the typed writes drop their data and don't reach write().
size_t cBinaryFile::writeInt32(const int32_t*) { return 0; }
size_t cBinaryFile::writeUInt32(const uint32_t*) { return 0; }
size_t cBinaryFile::writeInt16(const int16_t*) { return 0; }
size_t cBinaryFile::writeUInt16(const uint16_t*) { return 0; }
size_t cBinaryFile::writeInt8(const int8_t*) { return 0; }
size_t cBinaryFile::writeUInt8(const uint8_t*) { return 0; }
size_t cBinaryFile::writeFloat(const float*) { return 0; }
size_t cBinaryFile::writeInt32Array(const int32_t*, size_t) { return 0; }
size_t cBinaryFile::writeUInt32Array(const uint32_t*, size_t) { return 0; }
size_t cBinaryFile::writeInt16Array(const int16_t*, size_t) { return 0; }
size_t cBinaryFile::writeUInt16Array(const uint16_t*, size_t) { return 0; }
size_t cBinaryFile::writeInt8Array(const int8_t*, size_t) { return 0; }
size_t cBinaryFile::writeUInt8Array(const uint8_t*, size_t) { return 0; }
size_t cBinaryFile::writeFloatArray(const float*, size_t) { return 0; }
size_t cBinaryFile::writeCharArray(const char*, size_t) { return 0; }

#endif
