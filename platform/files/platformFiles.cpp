#include "platform/files/platformFiles.h"

#include <cctype>
#include <cstdio>
#include <cerrno>
#include <cstring>
#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

bool entryExists(const std::string& path)
{
    struct stat info;
    return lstat(path.c_str(), &info) == 0;
}

// The entry of the folder whose name equals the part ignoring letter case, or "" when none
// does. Several candidates ("Data" and "data"): the smallest by byte order, so the answer does
// not depend on the folder's listing order.
std::string findEntryIgnoringCase(const std::string& folder, const std::string& part)
{
    DIR* dir = opendir(folder.empty() ? "." : folder.c_str());
    if (!dir)
        return {};
    std::string found;
    while (const dirent* entry = readdir(dir)) {
        if (strcasecmp(entry->d_name, part.c_str()) != 0)
            continue;
        if (found.empty() || std::strcmp(entry->d_name, found.c_str()) < 0)
            found = entry->d_name;
    }
    closedir(dir);
    return found;
}

std::string matchLetterCase(const std::string& path)
{
    std::string result;
    bool matching = true;
    size_t pos = 0;
    for (;;) {
        size_t end = path.find('/', pos);
        if (end == std::string::npos)
            end = path.size();
        std::string part = path.substr(pos, end - pos);
        if (matching && !part.empty() && part != "." && part != ".." && !entryExists(result + part)) {
            std::string found = findEntryIgnoringCase(result, part);
            if (found.empty())
                matching = false;
            else
                part = found;
        }
        result += part;
        if (end == path.size())
            break;
        result += '/';
        pos = end + 1;
    }
    return result;
}

} // namespace

std::string mapPath(const char* name)
{
    if (!name)
        return {};
    std::string path(name);
    for (char& c : path)
        if (c == '\\')
            c = '/';
    if (path.size() >= 2 && std::isalpha(static_cast<unsigned char>(path[0])) && path[1] == ':')
        path.erase(0, 2);
    if (path.empty() || entryExists(path))
        return path;
    return matchLetterCase(path);
}

FILE* openFile(const char* name, const char* mode)
{
    if (!name || !mode)
        return nullptr;
    return std::fopen(mapPath(name).c_str(), mode);
}

bool fileExists(const char* name)
{
    struct stat info;
    return name && stat(mapPath(name).c_str(), &info) == 0;
}

int64_t getFileTime(const char* name)
{
    struct stat info;
    if (!name || stat(mapPath(name).c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_mtime);
}

bool isSameFile(const char* a, const char* b)
{
    struct stat first, second;
    if (!a || !b || stat(mapPath(a).c_str(), &first) != 0 || stat(mapPath(b).c_str(), &second) != 0)
        return false;
    return first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool isDirectory(const char* name)
{
    struct stat info;
    return name && stat(mapPath(name).c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

int64_t getFileTimeNanoseconds(const char* name)
{
    struct stat info;
    if (!name || stat(mapPath(name).c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_mtim.tv_sec) * 1000000000 + info.st_mtim.tv_nsec;
}

int64_t getFileSize(const char* name)
{
    struct stat info;
    if (!name || stat(mapPath(name).c_str(), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

int64_t getFileSize(FILE* file)
{
    struct stat info;
    if (!file || fstat(fileno(file), &info) != 0)
        return -1;
    return static_cast<int64_t>(info.st_size);
}

bool createDirectory(const char* name)
{
    if (!name)
        return false;
    const std::string path = mapPath(name);
    if (path.empty())
        return false;
    // Each folder from the top down; those that exist already answer EEXIST.
    for (size_t end = path.find('/', 1); ; end = path.find('/', end + 1)) {
        const std::string folder = path.substr(0, end);
        if (mkdir(folder.c_str(), 0777) != 0 && errno != EEXIST)
            return false;
        if (end == std::string::npos)
            break;
    }
    struct stat info;
    return stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool deleteFile(const char* name)
{
    if (!name)
        return false;
    const std::string path = mapPath(name);
    struct stat info;
    if (lstat(path.c_str(), &info) != 0 || S_ISDIR(info.st_mode))
        return false;
    return unlink(path.c_str()) == 0;
}

// Writes the bytes and closes the file; the error that refused them (0 when all reached it).
// What the stream still holds is refused only as it is closed.
static int writeAndClose(FILE* file, const void* bytes, size_t size)
{
    int error = std::fwrite(bytes, 1, size, file) == size ? 0 : (errno ? errno : EIO);
    errno = 0;
    if (std::fclose(file) != 0 && !error)
        error = errno ? errno : EIO;
    return error;
}

bool writeWholeFile(const char* name, const void* bytes, size_t size)
{
    errno = 0;
    FILE* file = openFile(name, "wb");
    if (!file)
        return false;
    const int error = writeAndClose(file, bytes, size);
    if (!error)
        return true;
    deleteFile(name);
    errno = error;
    return false;
}

bool appendWholeFile(const char* name, const void* bytes, size_t size)
{
    errno = 0;
    FILE* file = openFile(name, "ab");
    if (!file)
        return false;
    const int64_t before = getFileSize(file);
    const int error = writeAndClose(file, bytes, size);
    if (!error)
        return true;
    // The bytes added so far go again: the file holds what it held.
    [[maybe_unused]] const int cut = before >= 0 ? truncate(mapPath(name).c_str(), static_cast<off_t>(before)) : 0;
    errno = error;
    return false;
}

bool renameFile(const char* from, const char* to)
{
    if (!from || !to)
        return false;
    const std::string source = mapPath(from);
    const std::string target = mapPath(to);
    // A file written anew in another's place keeps what the replaced one had: its mode, and its
    // owner and group where this user may give them (otherwise the new file stays this user's).
    struct stat replaced;
    if (stat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode)) {
        const bool owned = chown(source.c_str(), replaced.st_uid, replaced.st_gid) == 0 ||
                           chown(source.c_str(), static_cast<uid_t>(-1), replaced.st_gid) == 0;
        (void)owned;
        chmod(source.c_str(), replaced.st_mode & 07777);
    }
    return std::rename(source.c_str(), target.c_str()) == 0;
}

} // namespace platform
