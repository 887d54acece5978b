#include "engine/base/configFileText.h"

#include "engine/base/cConfigReader.h"
#include "engine/kernel/IFile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cstring>

namespace {

// false when the file does not open; readAll: every byte of it was read.
bool readWhole(IFileManager* files, const std::string& name, std::string& bytes, bool& readAll)
{
    cBinaryFile* file = files->openBinaryFile(name.c_str(), IFile::READ);
    if (!file)
        return false;
    const int64_t size = std::max<int64_t>(file->getSize(), 0);
    bytes.assign(static_cast<size_t>(size), '\0');
    bytes.resize(file->read(bytes.data(), bytes.size()));
    files->closeFile(file);
    readAll = static_cast<int64_t>(bytes.size()) == size;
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

    // The twin under "ini\" stands in for a missing file only: beside the file it may have been
    // made from another text, and one made from the file as it is holds nothing more.
    const std::string stored = "ini\\" + rest + "dat";
    std::string bytes;
    bool readAll = false;
    std::string opened = filename;
    if (!readWhole(files, opened, bytes, readAll)) {
        opened = stored;
        if (!readWhole(files, opened, bytes, readAll))
            return false;
    }

    const bool scrambled = bytes.compare(0, cConfigReader::SCRAMBLED_HEADER_LENGTH, cConfigReader::SCRAMBLED_HEADER) == 0;
    if (scrambled) {
        bytes.erase(0, cConfigReader::SCRAMBLED_HEADER_LENGTH);
        cConfigReader::scramble(bytes.data(), bytes.size());
    }
    const size_t sourceLength = bytes.size();
    std::string damage = cConfigReader::damageOfText(bytes, !scrambled);
    const size_t end = bytes.find('\0');
    if (end != std::string::npos)
        bytes.resize(end);
    cConfigReader::removeComments(bytes);
    text = bytes;
    if (damage.empty() && !readAll)
        damage = "it could not be read to its end";
    if (!damage.empty())
        LOG_WRN(BASE, "Config file <%s> is damaged: %s; what can be read is used.", opened.c_str(), damage.c_str());
    // Only a plain text read whole gets its twin.
    if (scrambled || !damage.empty())
        return true;

    // The twin: the text, a zero byte, padding to the source's length, and one more zero byte.
    std::string body = text;
    body.resize(std::max(sourceLength, text.size()) + 1, '\0');
    cConfigReader::scramble(body.data(), body.size());
    const std::string twinName = "ini_bin\\" + rest + "dat";
    if (cBinaryFile* twin = files->openBinaryFile(twinName.c_str(), IFile::WRITE)) {
        twin->write(cConfigReader::SCRAMBLED_HEADER, cConfigReader::SCRAMBLED_HEADER_LENGTH);
        twin->write(body.data(), body.size());
        // A twin cut short (a full disk, a file-size limit) would read as another text: none.
        const bool whole = twin->closeWritten() == 0;
        files->closeFile(twin);
        if (!whole)
            files->deleteFile(twinName.c_str());
    }
    return true;
}
