#pragma once

#include "engine/application/IApplication.h"

#include <string>

// The small tool applications: two converters that convert one file and end the process, a
// model viewer and a geometry optimiser whose work is empty.

// Converts a kvo object into a kvb file: "<program> <source.kvo> <destination.kvb>".
class cKvo2KvbConverter : public IApplication {
public:
    // The longest path read from the command line, in characters.
    static constexpr int MAX_PATH_LENGTH = 1023;

    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;

    // The first three blank-separated words, each cut to MAX_PATH_LENGTH; missing words empty.
    // A word in double quotes may hold blanks (the quotes are not part of it).
    static void readWords(const char* commandLine, std::string words[3]);
    // The conversion alone, on the registry as it is: 0, or 1 when nothing was written (no
    // source named, the destination is the source, a source that does not load, a kvb that does
    // not read back; an existing destination then stays as it was).
    static int convert(const char* source, const char* destination);
};

// Writes the scrambled ".dat" twin of a plain INI file: "<program> <file.ini>".
class cIni2DatConverter : public IApplication {
public:
    cIni2DatConverter();
    ~cIni2DatConverter() override;

    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;

    // The word after the first blank, the blanks after it skipped; empty without a blank. A
    // word in double quotes may hold blanks.
    static std::string readSourcePath(const char* commandLine);
    // The conversion alone, on the registry as it is: 0, or 1 when nothing was written (no
    // source named, a folder, a file that does not read or is no whole configuration).
    static int convert(const char* source);

    char* sourcePath;
};

// Opens no window and runs an empty main loop until stopped from outside.
class cModelViewer : public IApplication {
public:
    void init(const char*, IPerspective*, IWindowComponent*) override {}
};

// Logs text only and ends the process at once.
class cGeometryOptimizer : public IApplication {
public:
    cGeometryOptimizer();
    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
};
