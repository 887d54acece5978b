/*
 * Reads a whole file into a byte vector and saves one through a temporary file, with the engine's
 * file manager doing each open, close, rename and delete. In a save the order matters: the rename
 * comes last, after both the byte count and the closing of the stream have been checked, so each
 * earlier exit leaves the target as it was.
 */
#include "engine/game/common/castleFiles.h"

#include "engine/base/cByteReader.h"
#include "engine/kernel/IFile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cerrno>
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
    // Cleared first, so that the reason logged for a failed open is not left over from an earlier
    // call.
    errno = 0;
    cBinaryFile* file = files->openBinaryFile(temporary.c_str(), IFile::WRITE);
    if (!file) {
        LOG_ERR(GAME, "Failed to save %s: <%s> cannot be written (%s).", what, temporary.c_str(), systemErrorText(errno));
        return false;
    }
    const size_t written = file->write(bytes.data(), bytes.size());
    // The stream may hold what it took until it is closed: only then is a refusal known.
    const int error = file->closeWritten();
    files->closeFile(file);
    // A short count can come with an error of 0; EIO then supplies the reason, as when 90 of 100
    // bytes were taken.
    if (written != bytes.size() || error) {
        LOG_ERR(GAME, "Failed to save %s: <%s> was not written whole (%s).", what, temporary.c_str(),
                systemErrorText(error ? error : EIO));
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
