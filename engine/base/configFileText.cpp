#include "engine/base/configFileText.h"

#include "engine/base/cConfigReader.h"
#include "engine/kernel/IFile.h"
#include "engine/kernel/IFileManager.h"

#include <algorithm>
#include <cstring>

namespace {

bool readWhole(IFileManager* files, const std::string& name, std::string& bytes)
{
    cBinaryFile* file = files->openBinaryFile(name.c_str(), IFile::READ);
    if (!file)
        return false;
    const int64_t size = file->getSize();
    bytes.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    bytes.resize(file->read(bytes.data(), bytes.size()));
    files->closeFile(file);
    return true;
}

} // namespace

bool readConfigFileText(const char* filename, std::string& text)
{
    IFileManager* files = getFileManager();
    if (!files || !filename)
        return false;
    const char* separator = std::strpbrk(filename, "\\/");
    std::string rest = separator ? separator + 1 : filename;
    rest.resize(rest.size() >= 3 ? rest.size() - 3 : 0);

    std::string bytes;
    if (!readWhole(files, "ini\\" + rest + "dat", bytes) && !readWhole(files, filename, bytes))
        return false;

    const bool scrambled = bytes.compare(0, cConfigReader::SCRAMBLED_HEADER_LENGTH, cConfigReader::SCRAMBLED_HEADER) == 0;
    if (scrambled) {
        bytes.erase(0, cConfigReader::SCRAMBLED_HEADER_LENGTH);
        cConfigReader::scramble(bytes.data(), bytes.size());
    }
    const size_t sourceLength = bytes.size();
    const size_t end = bytes.find('\0');
    if (end != std::string::npos)
        bytes.resize(end);
    cConfigReader::removeComments(bytes);
    text = bytes;
    if (scrambled)
        return true;

    // The twin: the text, a zero byte, padding to the source's length, and one more zero byte.
    std::string body = text;
    body.resize(std::max(sourceLength, text.size()) + 1, '\0');
    cConfigReader::scramble(body.data(), body.size());
    if (cBinaryFile* twin = files->openBinaryFile(("ini_bin\\" + rest + "dat").c_str(), IFile::WRITE)) {
        twin->write(cConfigReader::SCRAMBLED_HEADER, cConfigReader::SCRAMBLED_HEADER_LENGTH);
        twin->write(body.data(), body.size());
        files->closeFile(twin);
    }
    return true;
}
