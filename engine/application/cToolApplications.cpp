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

#include <cstdio>
#include <cstdlib>
#include <cstring>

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

// ---- kvo to kvb ---------------------------------------------------------------------------

void cKvo2KvbConverter::readWords(const char* commandLine, std::string words[3])
{
    char buffers[3][MAX_PATH_LENGTH + 1] = {};
    // Bounded: a word longer than a buffer is cut, and the rest of it read as the next word.
    static_assert(MAX_PATH_LENGTH == 1023, "the scan widths below");
    if (commandLine)
        std::sscanf(commandLine, "%1023s %1023s %1023s", buffers[0], buffers[1], buffers[2]);
    for (int i = 0; i < 3; ++i)
        words[i] = buffers[i];
}

int cKvo2KvbConverter::convert(const char* source, const char* destination)
{
    auto* kvoLoader = gKernel->getInstance<cKvoLoader>(ClassID::KVO_LOADER);
    auto* kvbLoader = gKernel->getInstance<cKvbLoader>(ClassID::KVB_LOADER);
    if (!kvoLoader || !kvbLoader)
        return 1;
    // A kvo that does not load writes no kvb: the error geometry is no conversion.
    tKvoObjectData* data = kvoLoader->load(source);
    if (!data) {
        LOG_ERR(APPLICATION, "Failed to load <%s>: no kvb written.", source);
        return 1;
    }
    kvbLoader->save(data, destination);
    destroyKvoObjectData(data);
    tKvoObjectData* written = kvbLoader->load(destination);
    if (!written) {
        LOG_ERR(APPLICATION, "Failed to write <%s>.", destination);
        return 1;
    }
    destroyKvoObjectData(written);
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
    while (*blank == ' ')
        ++blank;
    const char* end = std::strchr(blank, ' ');
    return end ? std::string(blank, end) : std::string(blank);
}

int cIni2DatConverter::convert(const char* source)
{
    std::string twin;
    if (!cConfigReader::makeTwinPath(source, twin)) {
        LOG_ERR(APPLICATION, "Not an INI file name <%s>: no data file written.", source);
        return 1;
    }
    // The reader says nothing of a file that does not open but a warning: look first.
    auto* files = gKernel->getInstance<IFileManager>(ClassID::FILE_MANAGER);
    cBinaryFile* file = files ? files->openBinaryFile(source, IFile::READ) : nullptr;
    if (!file) {
        LOG_ERR(APPLICATION, "Failed to read <%s>: no data file written.", source);
        return 1;
    }
    files->closeFile(file);
    auto* reader = dynamic_cast<cConfigReader*>(gKernel->get(ClassID::CONFIG_READER));
    if (!reader)
        return 1;
    // Plain only: the twin of the named file is what is written.
    reader->load(source, true);
    releaseObject(reader);
    if (files->getFileTime(twin.c_str()) == -1) {
        LOG_ERR(APPLICATION, "Failed to write <%s>.", twin.c_str());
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
