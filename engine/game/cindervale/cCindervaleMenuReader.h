#pragma once

#include "engine/game/cindervale/cCindervaleMenuModel.h"

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

// Reads "menu.xml": a line-oriented dialect that looks like XML. Each line is normalised (blanks
// around quoted values, before ">" and before closing tags) so that fixed scan patterns can pick
// its attributes out as blank-free words. The file itself, or its scrambled cache "menu.xml.bin"
// when the file is missing, is read whole; after every read that makes a whole menu the cache is
// written again.
class cCindervaleMenuReader {
public:
    static constexpr const char* MENU_FILE = "menu.xml";
    // The line buffer; a line that does not fit (before or after normalisation) is skipped.
    static constexpr size_t LINE_SIZE = 1024;
    // The 15 letters and their terminator: byte i of the file is combined with byte i mod 16.
    static constexpr char CACHE_KEY[16] = "PLOMBA_DURV_KES";

    // The colour of a material "custom/<name>" (its diffuse red, green and blue; alpha 1).
    using tColourOf = std::function<tCindervaleMenuColour(const std::string& materialName)>;

    static void scramble(std::string& bytes);
    // The text of the menu file, or of its cache when there is no menu file; false with the
    // warning "Failed to open file <%s>!" when the chosen file cannot be read.
    static bool readMenuText(const char* fileName, std::string& text);
    // The scrambled copy of the text as "<fileName>.bin", relative to the working folder.
    static bool writeCache(const char* fileName, const std::string& text);

    explicit cCindervaleMenuReader(tColourOf colourOf) : colourOf(std::move(colourOf)) {}

    // Reads the text into the model; false (with "Menu load failed from <%s>!") when the text
    // is not a whole menu. What was read before a failure stays in the model.
    bool read(const std::string& text, tCindervaleMenuModel& model, const char* fileName = MENU_FILE);

    // One line, normalised as the scan patterns expect it (exposed for the tests).
    static std::string normalise(const std::string& line);

private:
    // The next non-empty line into `line`; false at the end of the text.
    bool nextLine();
    bool readCharacterSet(tCindervaleMenuModel& model);
    bool readPage(tCindervaleMenuModel& model);
    bool readPagePoint(tCindervaleMenuPage& page, bool& complete);
    bool readPageLabel(const tCindervaleMenuModel& model, tCindervaleMenuLabel& label);
    bool readPageAction(tCindervaleMenuAction& action, bool& complete);
    bool readLoadSequence(tCindervaleMenuModel& model);
    bool readEvent(int32_t code, tCindervaleMenuEvent& event);
    // The scan code of a key name ("up", "down", ...; quoted or not), or 0.
    static uint16_t translateKey(const char* name);

    tColourOf colourOf;
    const std::string* text = nullptr;
    size_t position = 0;
    std::string line;
    uint32_t lineNumber = 0;
};
