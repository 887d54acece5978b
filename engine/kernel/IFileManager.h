#pragma once

#include "engine/kernel/IFile.h"

#include <cstdint>

// All file access of the engine: names are resolved against a root folder and opened through
// the platform's path mapping (backslashes, letter case).
class IFileManager : public IBase {
public:
    virtual void setRootDirectory(const char* directory) = 0;
    virtual const char* getRootDirectory() = 0;
    // The caller owns the file: give it back with closeFile. NULL when it cannot be opened.
    // Names join the root as "root/name" (at most 255 characters, longer ones are refused);
    // a binary name that is absolute ("C:\..." or "/...") is opened as it is, a text name never.
    virtual cBinaryFile* openBinaryFile(const char* name, int flags) = 0;
    virtual cWin32TextFile* openTextFile(const char* name, int flags) = 0;
    virtual void closeFile(IFile* file) = 0;
    // Modification time in seconds, or -1 when the file does not exist.
    virtual int64_t getFileTime(const char* name) = 0;
    // Both names relative to the root, as openBinaryFile takes them. A file of the new name is
    // replaced in one step, so that a reader finds either the old file or the new one. A file
    // manager without files of its own answers false.
    virtual bool renameFile(const char* from, const char* to)
    {
        (void)from;
        (void)to;
        return false;
    }
    // True when the file was there and is gone.
    virtual bool deleteFile(const char* name)
    {
        (void)name;
        return false;
    }
    // The same in nanoseconds, as finely as the file system keeps it: two writes within one
    // second still compare in their order. Without a finer clock, the seconds.
    virtual int64_t getFileTimeNanoseconds(const char* name)
    {
        const int64_t seconds = getFileTime(name);
        return seconds == -1 ? -1 : seconds * 1000000000;
    }
};

class cWin32FileManager : public IFileManager {
public:
    cWin32FileManager();
    ~cWin32FileManager() override;

    void setRootDirectory(const char* directory) override;
    const char* getRootDirectory() override;
    cBinaryFile* openBinaryFile(const char* name, int flags) override;
    cWin32TextFile* openTextFile(const char* name, int flags) override;
    void closeFile(IFile* file) override;
    int64_t getFileTime(const char* name) override;
    bool renameFile(const char* from, const char* to) override;
    bool deleteFile(const char* name) override;
    int64_t getFileTimeNanoseconds(const char* name) override;

    char* rootDirectory;

private:
    // The time the platform reads for root/name, -1 for a NULL or overlong name.
    int64_t timeOf(const char* name, int64_t (*read)(const char* path));
};

// The file manager singleton, or NULL before the kernel module is installed.
IFileManager* getFileManager();
