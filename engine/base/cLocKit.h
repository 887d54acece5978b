#pragma once

#include "engine/kernel/IBase.h"

#include <deque>
#include <string>
#include <utility>

// The localisation kit (kernel singleton LOC_KIT): maps the reference names that content
// writes in place of player-visible texts to the texts of the current language.
//
// A language file is plain text, one entry a line: the reference name, one tab, the text
// (everything after the first tab, further tabs included). Each line is cut at its first
// carriage return and its first line feed. Lines without a tab or with nothing after it are
// ignored; there are no comments, escapes or quotes.
class cLocKit : public IBase {
public:
    // A line holds at most this many bytes with its terminator.
    static constexpr int LINE_LENGTH = 1024;
    // Reference names are shorter than this.
    static constexpr size_t MAX_REFNAME_LENGTH = 512;

    cLocKit();

    // Appends the file's entries after those present; a name already present keeps its first
    // text. A file that does not open leaves the kit as it was.
    virtual void loadLanguageFile(const char* path);
    // The text of the name. An empty name answers itself; a name without entry is reported
    // once and answers itself from then on. The text stays valid as long as the kit.
    virtual const char* getLocText(const char* refname);

    size_t getNumEntries() const { return entries.size(); }

private:
    // Entries are only added to the end, where a deque never moves the ones present: the texts
    // handed out stay where they are (a short string lives inside its object).
    std::deque<std::pair<std::string, std::string>> entries;
};
