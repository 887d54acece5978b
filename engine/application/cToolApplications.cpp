#include "engine/application/cToolApplications.h"

#include "engine/base/cConfigReader.h"
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoLoader.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IFile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/files/platformFiles.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// A converter runs without renderer, scripts, window or sound: a fresh registry of the kernel
// and base modules alone.
void installConverterModules()
{
    // The registry the tool start-up filled is replaced, not emptied: its table goes, while
    // the objects it made stay as they are until the process ends.
    delete gKernel;
    gKernel = nullptr;
    installKernelModule();
    installBaseModule();
}

[[noreturn]] void endProcess(int exitCode)
{
    std::fflush(stdout);
    std::fflush(stderr);
    std::exit(exitCode);
}

} // namespace

// ---- the converters' command lines and files -------------------------------------------

namespace {

// The next word from the text: a word in double quotes runs to the closing quote and may hold
// blanks (the program's command line quotes such an argument); an unquoted word ends at a
// blank. A word is cut to the length, and the rest of an unquoted one is the next word.
std::string nextWord(const char*& at, size_t maxLength)
{
    while (*at == ' ' || *at == '\t')
        ++at;
    std::string word;
    if (*at == '"') {
        const char* closing = std::strchr(at + 1, '"');
        const char* end = closing ? closing : at + std::strlen(at);
        word.assign(at + 1, std::min(static_cast<size_t>(end - at - 1), maxLength));
        at = closing ? closing + 1 : end;
        return word;
    }
    while (*at && *at != ' ' && *at != '\t' && word.size() < maxLength)
        word += *at++;
    return word;
}

// Why the path cannot be read as a source ("a folder, not a file", "No such file or
// directory", "Permission denied"); empty when it opens.
std::string unreadableBecause(const char* path)
{
    if (platform::isDirectory(path))
        return "a folder, not a file";
    errno = 0;
    FILE* file = platform::openFile(path, "rb");
    if (!file)
        return systemErrorText(errno);
    std::fclose(file);
    return std::string();
}

// Writes the file through a twin beside it: the place holds either the old file or the whole
// new one, and a file that does not come out right leaves nothing. write answers whether the
// twin was written and reads back; cause takes why the file was not written.
bool writeBeside(const char* destination, const std::function<bool(const char* twin)>& write, std::string& cause)
{
    const std::string twin = std::string(destination) + ".converting";
    platform::deleteFile(twin.c_str());
    bool written = write(twin.c_str());
    errno = 0;
    if (written && !platform::renameFile(twin.c_str(), destination)) {
        cause = std::string("not moved in: ") + systemErrorText(errno);
        written = false;
    }
    platform::deleteFile(twin.c_str());
    return written;
}

} // namespace

// ---- kvo to kvb ---------------------------------------------------------------------------

void cKvo2KvbConverter::readWords(const char* commandLine, std::string words[3])
{
    const char* at = commandLine ? commandLine : "";
    for (int i = 0; i < 3; ++i)
        words[i] = nextWord(at, MAX_PATH_LENGTH);
}

int cKvo2KvbConverter::convert(const char* source, const char* destination)
{
    auto* kvoLoader = gKernel->getInstance<cKvoLoader>(ClassID::KVO_LOADER);
    auto* kvbLoader = gKernel->getInstance<cKvbLoader>(ClassID::KVB_LOADER);
    if (!kvoLoader || !kvbLoader)
        return 1;
    if (!source[0] || !destination[0]) {
        std::printf("Usage: kovrane <object.kvo> <object.kvb> (a path with blanks in double quotes)\n");
        return 1;
    }
    // Written over its source, the object would be lost.
    if (platform::isSameFile(source, destination)) {
        LOG_ERR(APPLICATION, "The destination <%s> is the source: nothing written.", destination);
        return 1;
    }
    if (const std::string why = unreadableBecause(source); !why.empty()) {
        LOG_ERR(APPLICATION, "Failed to read <%s> (%s): no kvb written.", source, why.c_str());
        return 1;
    }
    if (platform::isDirectory(destination)) {
        LOG_ERR(APPLICATION, "The destination <%s> is a folder, not a file: nothing written.", destination);
        return 1;
    }
    // A kvo that does not load writes no kvb: the error geometry is no conversion.
    tKvoObjectData* data = kvoLoader->load(source);
    if (!data) {
        LOG_ERR(APPLICATION, "Failed to load <%s>: no kvb written.", source);
        return 1;
    }
    std::string cause = "it does not read back";
    const bool written = writeBeside(destination, [&](const char* twin) {
        if (!kvbLoader->save(data, twin)) {
            cause = systemErrorText(errno);
            return false;
        }
        tKvoObjectData* readBack = kvbLoader->load(twin);
        destroyKvoObjectData(readBack);
        return readBack != nullptr;
    }, cause);
    destroyKvoObjectData(data);
    if (!written) {
        LOG_ERR(APPLICATION, "Failed to write <%s> (%s): no kvb written.", destination, cause.c_str());
        return 1;
    }
    return 0;
}

void cKvo2KvbConverter::init(const char* commandLine, IPerspective*, IWindowComponent*)
{
    std::string words[3];
    readWords(commandLine, words);
    std::printf("kvo2kvb\nSRC:%s\nDST:%s\n", words[1].c_str(), words[2].c_str());
    std::fflush(stdout);
    installConverterModules();
    endProcess(convert(words[1].c_str(), words[2].c_str()));
}

// ---- ini to dat ---------------------------------------------------------------------------

cIni2DatConverter::cIni2DatConverter() : sourcePath(nullptr) {}

cIni2DatConverter::~cIni2DatConverter()
{
    std::free(sourcePath);
}

std::string cIni2DatConverter::readSourcePath(const char* commandLine)
{
    const char* blank = commandLine ? std::strchr(commandLine, ' ') : nullptr;
    if (!blank)
        return std::string();
    return nextWord(blank, std::string::npos);
}

int cIni2DatConverter::convert(const char* source)
{
    if (!source[0]) {
        std::printf("Usage: kovrane <file.ini> (a path with blanks in double quotes)\n");
        return 1;
    }
    std::string twin;
    if (!cConfigReader::makeTwinPath(source, twin)) {
        LOG_ERR(APPLICATION, "Not an INI file name <%s>: no data file written.", source);
        return 1;
    }
    // The reader says nothing of a file that does not open but a warning, and reads what it can
    // of a damaged one: look first, and convert only a whole configuration.
    auto* files = gKernel->getInstance<IFileManager>(ClassID::FILE_MANAGER);
    if (const std::string why = unreadableBecause(source); !why.empty()) {
        LOG_ERR(APPLICATION, "Failed to read <%s> (%s): no data file written.", source, why.c_str());
        return 1;
    }
    cBinaryFile* file = files ? files->openBinaryFile(source, IFile::READ) : nullptr;
    if (!file) {
        LOG_ERR(APPLICATION, "Failed to read <%s>: no data file written.", source);
        return 1;
    }
    std::string bytes(static_cast<size_t>(std::max<int64_t>(file->getSize(), 0)), '\0');
    bytes.resize(file->read(bytes.data(), bytes.size()));
    files->closeFile(file);
    const std::string damage = cConfigReader::damageOfText(bytes, true);
    if (!damage.empty()) {
        LOG_ERR(APPLICATION, "<%s> is no configuration (%s): no data file written.", source, damage.c_str());
        return 1;
    }
    if (platform::isSameFile(source, twin.c_str())) {
        LOG_ERR(APPLICATION, "The data file <%s> is the source: nothing written.", twin.c_str());
        return 1;
    }
    auto* reader = dynamic_cast<cConfigReader*>(gKernel->get(ClassID::CONFIG_READER));
    if (!reader)
        return 1;
    // Plain only: the twin of the named file is what is written. It is written beside its place
    // and moved in once whole: a data file that was there and is still the same was not replaced.
    const int64_t before = files->getFileTimeNanoseconds(twin.c_str());
    reader->load(source, true);
    const std::string fault = reader->getTwinFault();
    releaseObject(reader);
    const int64_t after = files->getFileTimeNanoseconds(twin.c_str());
    if (after == -1 || after == before) {
        LOG_ERR(APPLICATION, "No data file written for <%s>: %s.", source,
                fault.empty() ? "the data file did not change" : fault.c_str());
        return 1;
    }
    return 0;
}

void cIni2DatConverter::init(const char* commandLine, IPerspective*, IWindowComponent*)
{
    sourcePath = duplicateString(readSourcePath(commandLine).c_str());
    std::printf("ini2dat\nSRC:%s\n", sourcePath);
    std::fflush(stdout);
    installConverterModules();
    const int exitCode = convert(sourcePath);
    std::free(sourcePath);
    sourcePath = nullptr;
    endProcess(exitCode);
}

// ---- geometry optimiser -------------------------------------------------------------------

cGeometryOptimizer::cGeometryOptimizer()
{
    if (gLog)
        gLog->setFieldMask(ILog::FIELD_TEXT);
}

void cGeometryOptimizer::init(const char*, IPerspective*, IWindowComponent*)
{
    endProcess(0);
}
