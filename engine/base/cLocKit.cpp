#include "engine/base/cLocKit.h"

#include "engine/kernel/IFile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"

#include <cstring>

namespace {

// One chunk of a line, as fgets reads it; complete when it ends the line. The buffer is filled
// with line ends first: the chunk's terminator is then the last NUL in it, which finds the
// chunk's end even when the file holds NUL bytes of its own.
bool readChunk(cWin32TextFile* file, char* line, size_t size, bool* complete)
{
    std::memset(line, '\n', size);
    if (!file->readLine(line, static_cast<int>(size)))
        return false;
    size_t end = size - 1;
    while (end > 0 && line[end] != '\0')
        --end;
    *complete = end > 0 && line[end - 1] == '\n';
    return true;
}

} // namespace

cLocKit::cLocKit()
{
    classId = ClassID::LOC_KIT;
}

void cLocKit::loadLanguageFile(const char* path)
{
    IFileManager* files = getFileManager();
    cWin32TextFile* file = files && path ? files->openTextFile(path, IFile::READ) : nullptr;
    if (!file) {
        LOG_WRN(BASE, "Language file not found <%s>!", path ? path : "");
        return;
    }
    char line[LINE_LENGTH];
    unsigned lineNumber = 0;
    unsigned withoutTab = 0;
    bool complete = false;
    // Whether the last line read ended without its line feed: the file may be cut short.
    bool lastLineOpen = false;
    while (readChunk(file, line, sizeof(line), &complete)) {
        ++lineNumber;
        lastLineOpen = !complete && line[0] != '\0';
        if (!complete && !file->isEof()) {
            // A line that does not fit is refused whole: its rest would otherwise come back as
            // an entry of its own.
            LOG_WRN(BASE, "Line %u of <%s> is longer than %d characters and is ignored.", lineNumber, path,
                    LINE_LENGTH - 1);
            while (readChunk(file, line, sizeof(line), &complete) && !complete) {
            }
            continue;
        }
        line[std::strcspn(line, "\r")] = '\0';
        line[std::strcspn(line, "\n")] = '\0';
        const char* tab = std::strchr(line, '\t');
        if (!tab && line[0] != '\0')
            ++withoutTab;
        if (!tab || tab[1] == '\0')
            continue;
        const size_t nameLength = static_cast<size_t>(tab - line);
        if (nameLength >= MAX_REFNAME_LENGTH) {
            LOG_WRN(BASE, "Reference name on line %u of <%s> has %zu characters, at most %zu are allowed; ignored.",
                    lineNumber, path, nameLength, MAX_REFNAME_LENGTH - 1);
            continue;
        }
        entries.emplace_back(std::string(line, nameLength), std::string(tab + 1));
    }
    files->closeFile(file);
    if (withoutTab > 0)
        LOG_WRN(BASE, "Language file <%s>: %u lines without a tab between name and text are ignored.", path,
                withoutTab);
    if (lastLineOpen)
        LOG_WRN(BASE, "Language file <%s> ends inside its line %u: it may be cut short.", path, lineNumber);
}

const char* cLocKit::getLocText(const char* refname)
{
    if (!KV_ASSERT(BASE, refname != NULL))
        return "";
    if (refname[0] == '\0')
        return refname;
    for (const auto& entry : entries)
        if (entry.first == refname)
            return entry.second.c_str();
    LOG_WRN(BASE, "No localized text with refname: %s", refname);
    entries.emplace_back(refname, refname);
    return entries.back().second.c_str();
}
