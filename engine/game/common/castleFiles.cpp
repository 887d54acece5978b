#include "engine/game/common/castleFiles.h"

#include "engine/base/cByteReader.h"
#include "engine/kernel/IFile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"

#include <string>

bool readCastleFile(const char* fileName, std::vector<uint8_t>& bytes)
{
    bytes.clear();
    IFileManager* files = getFileManager();
    cBinaryFile* file = files && fileName ? files->openBinaryFile(fileName, IFile::READ) : nullptr;
    if (!file)
        return false;
    bytes = cByteReader::readWholeFile(file);
    files->closeFile(file);
    return true;
}

bool writeCastleFile(const char* fileName, const std::vector<uint8_t>& bytes, const char* what)
{
    IFileManager* files = getFileManager();
    if (!files || !fileName)
        return false;
    const std::string temporary = std::string(fileName) + ".tmp";
    cBinaryFile* file = files->openBinaryFile(temporary.c_str(), IFile::WRITE);
    if (!file) {
        LOG_ERR(GAME, "Failed to save %s: <%s> cannot be written.", what, temporary.c_str());
        return false;
    }
    const size_t written = file->write(bytes.data(), bytes.size());
    file->flush();
    files->closeFile(file);
    if (written != bytes.size()) {
        LOG_ERR(GAME, "Failed to save %s: <%s> took %zu of %zu bytes.", what, temporary.c_str(), written, bytes.size());
        files->deleteFile(temporary.c_str());
        return false;
    }
    if (!files->renameFile(temporary.c_str(), fileName)) {
        LOG_ERR(GAME, "Failed to save %s: <%s> cannot replace <%s>.", what, temporary.c_str(), fileName);
        files->deleteFile(temporary.c_str());
        return false;
    }
    return true;
}
