/*
 * Loads an open file into a byte vector with one read; a null or empty file gives an empty vector.
 */
#include "engine/base/cByteReader.h"

#include "engine/kernel/IFile.h"

std::vector<uint8_t> cByteReader::readWholeFile(cBinaryFile* file)
{
    std::vector<uint8_t> bytes;
    if (!file)
        return bytes;
    const int64_t size = file->getSize();
    if (size <= 0)
        return bytes;
    file->seek(0, 0);
    bytes.resize(static_cast<size_t>(size));
    // Cuts the zero-filled tail after a short read.
    bytes.resize(file->read(bytes.data(), bytes.size()));
    return bytes;
}
