#include "engine/kernel/IFileManager.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/files/platformFiles.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Longest path an open accepts, in characters.
constexpr int MAX_PATH_LENGTH = 255;
// Longest path getFileTime accepts.
constexpr int MAX_TIME_PATH_LENGTH = 1023;

// "%s/%s" of root and name, or the name alone; false (and reported) when it does not fit.
bool makePath(char* path, int maxLength, const char* root, const char* name, bool join)
{
    const int length = join ? std::snprintf(path, maxLength + 1, "%s/%s", root, name)
                            : std::snprintf(path, maxLength + 1, "%s", name);
    if (length < 0 || length > maxLength) {
        LOG_WRN(KERNEL, "Path of <%s> is longer than %d characters: not used.", name, maxLength);
        return false;
    }
    return true;
}

bool isAbsoluteName(const char* name)
{
    // A drive-lettered name as content writes it, or a rooted one as this system's dialogs
    // answer it.
    return std::strstr(name, ":/") || std::strstr(name, ":\\") || name[0] == '/';
}

// Opens the stream for the flags. Write wins over read, read over append, except that read
// and write together open the file for update.
FILE* openStream(const char* path, int flags)
{
    const bool read = flags & IFile::READ;
    const bool write = flags & IFile::WRITE;
    if (read && write) {
        // Keeps what the file holds; a missing file is made, as a plain write would.
        if (FILE* f = platform::openFile(path, "r+b"))
            return f;
        return platform::fileExists(path) ? nullptr : platform::openFile(path, "w+b");
    }
    if (write)
        return platform::openFile(path, "wb");
    if (read)
        return platform::openFile(path, "rb");
    if (flags & IFile::APPEND)
        return platform::openFile(path, "ab");
    LOG_WRN(KERNEL, "No read, write or append flag to open <%s> with: not opened.", path);
    return nullptr;
}

template <class T> T* openFile(const char* path, int flags)
{
    FILE* f = openStream(path, flags);
    if (!f)
        return nullptr;
    T* file = new (std::nothrow) T();
    if (!file) {
        std::fclose(f);
        return nullptr;
    }
    file->f = f;
    file->size = platform::getFileSize(f);
    return file;
}

} // namespace

cWin32FileManager::cWin32FileManager() : rootDirectory(duplicateString(""))
{
    classId = ClassID::FILE_MANAGER;
}

cWin32FileManager::~cWin32FileManager()
{
    std::free(rootDirectory);
}

void cWin32FileManager::setRootDirectory(const char* i_rootDir)
{
    // Copied before the old text goes: the new text may be the old one.
    char* copy = duplicateString(KV_ASSERT(KERNEL, i_rootDir != NULL) ? i_rootDir : "");
    std::free(rootDirectory);
    rootDirectory = copy;
}

const char* cWin32FileManager::getRootDirectory()
{
    return rootDirectory;
}

cBinaryFile* cWin32FileManager::openBinaryFile(const char* filename, int flags)
{
    if (!KV_ASSERT(KERNEL, filename != NULL))
        return nullptr;
    char path[MAX_PATH_LENGTH + 1];
    const bool join = rootDirectory[0] != '\0' && !isAbsoluteName(filename);
    if (!makePath(path, MAX_PATH_LENGTH, rootDirectory, filename, join))
        return nullptr;
    return openFile<cBinaryFile>(path, flags);
}

cWin32TextFile* cWin32FileManager::openTextFile(const char* filename, int flags)
{
    if (!KV_ASSERT(KERNEL, filename != NULL))
        return nullptr;
    // Text names are always relative to the root, even when they look absolute.
    char path[MAX_PATH_LENGTH + 1];
    if (!makePath(path, MAX_PATH_LENGTH, rootDirectory, filename, rootDirectory[0] != '\0'))
        return nullptr;
    return openFile<cWin32TextFile>(path, flags);
}

void cWin32FileManager::closeFile(IFile* file)
{
    if (!file)
        return;
    file->close();
    delete file;
}

int64_t cWin32FileManager::getFileTime(const char* name)
{
    return timeOf(name, platform::getFileTime);
}

int64_t cWin32FileManager::getFileTimeNanoseconds(const char* name)
{
    return timeOf(name, platform::getFileTimeNanoseconds);
}

int64_t cWin32FileManager::timeOf(const char* name, int64_t (*read)(const char* path))
{
    if (!name)
        return -1;
    char path[MAX_TIME_PATH_LENGTH + 1];
    if (!makePath(path, MAX_TIME_PATH_LENGTH, rootDirectory, name, rootDirectory[0] != '\0'))
        return -1;
    return read(path);
}

IFileManager* getFileManager()
{
    if (!gKernel)
        return nullptr;
    return static_cast<IFileManager*>(gKernel->instance(ClassID::FILE_MANAGER));
}

bool cWin32FileManager::renameFile(const char* from, const char* to)
{
    if (!KV_ASSERT(KERNEL, from != NULL && to != NULL))
        return false;
    char fromPath[MAX_PATH_LENGTH + 1];
    char toPath[MAX_PATH_LENGTH + 1];
    if (!makePath(fromPath, MAX_PATH_LENGTH, rootDirectory, from, rootDirectory[0] != '\0' && !isAbsoluteName(from)) ||
        !makePath(toPath, MAX_PATH_LENGTH, rootDirectory, to, rootDirectory[0] != '\0' && !isAbsoluteName(to)))
        return false;
    return platform::renameFile(fromPath, toPath);
}

bool cWin32FileManager::deleteFile(const char* name)
{
    if (!KV_ASSERT(KERNEL, name != NULL))
        return false;
    char path[MAX_PATH_LENGTH + 1];
    if (!makePath(path, MAX_PATH_LENGTH, rootDirectory, name, rootDirectory[0] != '\0' && !isAbsoluteName(name)))
        return false;
    return platform::deleteFile(path);
}
