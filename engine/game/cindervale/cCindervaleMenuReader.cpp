/*
 * Turns the text of a menu into a model of character sets, pages and load sequences, one line at a
 * time. nextLine takes a line and normalise gives it the blanks that the sscanf patterns depend
 * on. read picks a reader by the element word; the readers share its cursor, and those for
 * elements with a body take lines up to the closing tag. Labels look up their character set in the
 * model filled so far, so sets must come before the pages that use them. The text comes from the
 * menu file, or from a scrambled cache when that file is missing.
 */
#include "engine/game/cindervale/cCindervaleMenuReader.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/files/platformFiles.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// The element words; the index is the element code.
const char* const ELEMENT_WORDS[] = {
    "environment", "level", "characterSet", "page", "init", "label", "point", "action", "inputField",
    "loadSequence", "loadImage", "deleteImage", "loadPage", "killMenu", "loadRace", "killRace", "sleep",
    "fadeOutNitroFlame", "fadeOut", "fadeIn", "exit", "videoPlay", "playMusic", "pauseGame", "unpauseGame",
    "createRaceLoaing", "deleteRaceLoaing", "createGameLoading", "deleteGameLoading", "createMenuLoading",
    "deleteMenuLoading",
};
// The position of a word in the table is its code, so a word added or moved also shifts the CODE_
// constants and EVENT_OF_CODE. The spelling is the one menu files must use: changing a word here
// makes elements written the old way unknown.
constexpr int32_t NUM_ELEMENTS = sizeof(ELEMENT_WORDS) / sizeof(ELEMENT_WORDS[0]);
// Must stay outside the range of the element codes, which run from 0 to 30.
constexpr int32_t CODE_NONE = 255;
// Codes from CODE_FIRST_EVENT on are the events of a load sequence. They have no names of their
// own here and are turned into event types through EVENT_OF_CODE.
enum : int32_t {
    CODE_ENVIRONMENT = 0, CODE_LEVEL = 1, CODE_CHARACTER_SET = 2, CODE_PAGE = 3, CODE_INIT = 4, CODE_LABEL = 5,
    CODE_POINT = 6, CODE_ACTION = 7, CODE_INPUT_FIELD = 8, CODE_LOAD_SEQUENCE = 9, CODE_FIRST_EVENT = 10,
};

// Event type of each event element (codes 10 to 30).
const int32_t EVENT_OF_CODE[] = {
    EVENT_LOADIMAGE, EVENT_DELETEIMAGE, EVENT_LOADPAGE, EVENT_KILLMENU, EVENT_INITGAME, EVENT_KILLGAME,
    EVENT_SLEEP, EVENT_FADEOUT_NITRO_FLAME, EVENT_FADEOUT, EVENT_FADEIN, EVENT_EXIT, EVENT_VIDEOPLAY,
    EVENT_PLAYMUSIC, EVENT_PAUSEGAME, EVENT_UNPAUSEGAME, EVENT_CREATE_ANIMATED_RACE_LOADING_SCREEN,
    EVENT_DELETE_ANIMATED_RACE_LOADING_SCREEN, EVENT_CREATE_ANIMATED_GAME_LOADING_SCREEN,
    EVENT_DELETE_ANIMATED_GAME_LOADING_SCREEN, EVENT_CREATE_ANIMATED_MENU_LOADING_SCREEN,
    EVENT_DELETE_ANIMATED_MENU_LOADING_SCREEN,
};

// The action commands that take one text argument: prefix, its pattern, command.
struct tCommandForm {
    // Compared with case at the start of the line, so no prefix may also be the beginning of
    // another command's name.
    const char* prefix;
    // The sscanf pattern with one %1023s for the argument; null for commands that take none.
    const char* pattern;
    int32_t command;
};
// The blank before the closing bracket in each pattern matches the one normalise puts there. The
// scan of the argument ends at the next blank, so an argument cannot hold blanks itself.
const tCommandForm TEXT_COMMANDS[] = {
    {"<nextPoint", "<nextPoint >%1023s", COMMAND_NEXT_POINT},
    {"<nextPage", "<nextPage >%1023s", COMMAND_NEXT_PAGE},
    {"<nextLoadSequence", "<nextLoadSequence >%1023s", COMMAND_NEXT_LOAD_SEQUENCE},
    {"<changeMap", "<changeMap >%1023s", COMMAND_CHANGE_MAP},
    {"<changeRace", "<changeRace >%1023s", COMMAND_CHANGE_RACE},
    {"<changeCar", "<changeCar >%1023s", COMMAND_CHANGE_CAR},
    {"<changePaint", "<changePaint >%1023s", COMMAND_CHANGE_PAINT},
    {"<changeType", "<changeType >%1023s", COMMAND_CHANGE_TYPE},
    {"<changeModel", "<changeModel >%1023s", COMMAND_CHANGE_MODEL},
    {"<selectProfile", "<selectProfile >%1023s", COMMAND_SELECT_PROFILE},
    {"<selectMusicTrack", "<selectMusicTrack >%1023s", COMMAND_SELECT_MUSIC_TRACK},
    {"<setReadyFlag", "<setReadyFlag >%1023s", COMMAND_SET_READY_FLAG},
    {"<defaultSettings", "<defaultSettings >%1023s", COMMAND_DEFAULT_SETTINGS},
    {"<rebindControl", "<rebindControl >%1023s", COMMAND_REBIND_CONTROL},
    {"<changeInputDevice", "<changeInputDevice >%1023s", COMMAND_CHANGE_INPUT_DEVICE},
    {"<showAreYouSureBox", "<showAreYouSureBox >%1023s", COMMAND_SHOW_ARE_YOU_SURE_BOX},
};
const tCommandForm PLAIN_COMMANDS[] = {
    {"<enterChatMessage", nullptr, COMMAND_ENTER_CHAT_MESSAGE},
    {"<cancelChatMessage", nullptr, COMMAND_CANCEL_CHAT_MESSAGE},
    {"<sendChatMessage", nullptr, COMMAND_SEND_CHAT_MESSAGE},
};

// A text shorter than the prefix compares as different, so no length test is needed before the
// call.
bool startsWith(const std::string& text, const char* prefix)
{
    return text.compare(0, std::strlen(prefix), prefix) == 0;
}

// Used mostly for closing tags, whose case is free, while the sscanf patterns and command prefixes
// must match in case.
bool startsWithNoCase(const std::string& text, const char* prefix)
{
    return strncasecmp(text.c_str(), prefix, std::strlen(prefix)) == 0;
}

// Drops one leading and one trailing double quote.
std::string unquote(const char* value)
{
    // The two quotes are dropped independently, so a value with just one of them loses that one,
    // and a lone quote becomes an empty text.
    std::string text = value;
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}

// Flags are true only when written as true in double quotes.
bool isTrue(const char* value)
{
    // The quotes are part of the comparison, so this needs the scanned word before unquote. A bare
    // true or a "True" counts as false.
    return std::strcmp(value, "\"true\"") == 0;
}

// A scanned word that is the closing tag: the element had no value.
bool isClosingTag(const char* word)
{
    // With nothing between the opening and closing tag, %s skips the blank and picks up the
    // closing tag as if it were the value. Readers of text arguments use this test to tell the two
    // apart.
    return word[0] == '<' && word[1] == '/';
}

// Takes the word between the opening bracket and the first blank and compares it whole, without
// regard to case. A closing tag keeps its slash in the word and so gives CODE_NONE, as does a line
// that begins with plain text.
int32_t elementCode(const std::string& line)
{
    if (line.empty() || line[0] != '<')
        return CODE_NONE;
    const size_t end = line.find(' ', 1);
    const std::string word = line.substr(1, end == std::string::npos ? std::string::npos : end - 1);
    for (int32_t code = 0; code < NUM_ELEMENTS; ++code)
        if (strcasecmp(word.c_str(), ELEMENT_WORDS[code]) == 0)
            return code;
    return CODE_NONE;
}

// Removes blanks and tabs everywhere, inside quotes too, so the result is good for comparing forms
// and not for reading values.
std::string withoutBlanks(const std::string& text)
{
    std::string out;
    for (const char c : text)
        if (c != ' ' && c != '\t')
            out.push_back(c);
    return out;
}

// A value-less element: the line, blanks aside, begins with the whole form.
bool matchesForm(const std::string& line, const char* form)
{
    // normalise puts a blank between the slash and the bracket of an element that closes itself,
    // so a direct comparison with the usual spelling would fail. Both sides are stripped of blanks
    // instead. Case still counts, although elementCode ignored it.
    return startsWith(withoutBlanks(line), withoutBlanks(form).c_str());
}

// A full list makes the caller leave out the new entry. The lines of that entry have been read by
// then, so reading goes on after it and the load does not fail.
template <class T> bool roomFor(const std::vector<T>& list, const char* assertText)
{
    return KV_ASSERT_AS(GAME, list.size() < tCindervaleMenuModel::MAX_ENTRIES, assertText);
}

} // namespace

constexpr char cCindervaleMenuReader::CACHE_KEY[16];

// ---- the file and its cache --------------------------------------------------------------------

void cCindervaleMenuReader::scramble(std::string& bytes)
{
    // XOR with a repeating key of 16 bytes undoes itself, so the same call scrambles a text for
    // the cache and restores it on reading. A change to the key makes caches already written
    // unreadable.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ CACHE_KEY[i % 16]);
}

// Gives the plain text in out, which is cleared first and so is empty when the file cannot be
// opened. The cache has the name of the menu file with .bin added.
bool cCindervaleMenuReader::readMenuText(const char* fileName, std::string& out)
{
    out.clear();
    IFileManager* files = getFileManager();
    const std::string cacheName = std::string(fileName) + ".bin";
    // The cache stands in for a missing menu file only. Beside the file, a cache newer by its
    // time may still have been made from another text (a file put back with its old time, or
    // edited on a machine whose clock is behind), and one made from the file as it is holds
    // nothing more than the file: the file is read.
    const bool fromCache = files && files->getFileTimeNanoseconds(fileName) == -1 &&
                           files->getFileTimeNanoseconds(cacheName.c_str()) != -1;
    cBinaryFile* file = files ? files->openBinaryFile(fromCache ? cacheName.c_str() : fileName, IFile::READ) : nullptr;
    if (!file) {
        LOG_WRN(GAME, "Failed to open file <%s>!", fileName);
        return false;
    }
    const int64_t size = file->getSize();
    out.assign(size > 0 ? static_cast<size_t>(size) : 0, '\0');
    // The text is cut to the number of bytes really read, so a short read leaves no zero bytes at
    // its end.
    out.resize(file->read(out.data(), out.size()));
    files->closeFile(file);
    if (fromCache)
        scramble(out);
    return true;
}

bool cCindervaleMenuReader::writeCache(const char* fileName, const std::string& plain)
{
    // The scrambling works in place, so it is done on a copy and the caller's text stays plain.
    std::string copy = plain;
    scramble(copy);
    // A cache cut short is removed: read in place of a missing menu file, it would be another menu.
    if (!platform::writeWholeFile((std::string(fileName) + ".bin").c_str(), copy.data(), copy.size())) {
        LOG_WRN(GAME, "The menu cache <%s.bin> could not be written (%s).", fileName, systemErrorText(errno));
        return false;
    }
    return true;
}

// ---- lines -------------------------------------------------------------------------------------

std::string cCindervaleMenuReader::normalise(const std::string& raw)
{
    // Blanks and tabs at the start are dropped, because the patterns and prefix tests begin at the
    // first character. A line with nothing else becomes empty, and nextLine passes over it.
    const size_t start = raw.find_first_not_of(" \t");
    if (start == std::string::npos)
        return std::string();
    std::string out;
    out.reserve(raw.size() + 16);
    // Counts the quotes seen so far: an odd count means the current one opens a value, an even
    // count that it closes one.
    uint32_t quotes = 0;
    bool closedQuote = false;
    for (size_t i = start; i < raw.size(); ++i) {
        const char c = raw[i];
        // A closing quote must be followed by a blank, or %s would run on into the next character.
        // It is added only when the line has none, so name="main"groupName= becomes name= "main"
        // groupName= and an existing blank is not doubled.
        if (closedQuote && c != ' ')
            out.push_back(' ');
        closedQuote = false;
        const bool afterBlank = !out.empty() && out.back() == ' ';
        if (c == '"') {
            ++quotes;
            // Sets an opening quote apart from the equals sign before it. The patterns allow for
            // this, since %s skips blanks before it starts to read.
            if (quotes % 2 == 1 && !afterBlank)
                out.push_back(' ');
            closedQuote = quotes % 2 == 0;
        } else if (c == '>' && !afterBlank) {
            // Gives every closing bracket a blank before it, which is why the comparisons
            // elsewhere spell closing tags with a blank before the bracket.
            out.push_back(' ');
        } else if (c == '<' && i + 1 < raw.size() && raw[i + 1] == '/' && !out.empty()) {
            // This blank ends the scan of a value written right against its closing tag; without
            // it the tag would become part of the word.
            out.push_back(' ');
        }
        out.push_back(c);
    }
    return out;
}

// Moves the shared cursor to the next line that has content and leaves it in line. After false the
// content of line must not be used: the text has ended, or none is set.
bool cCindervaleMenuReader::nextLine()
{
    while (text && position < text->size()) {
        const size_t end = text->find('\n', position);
        if (end == std::string::npos) {
            // Text after the last line feed is never read.
            position = text->size();
            return false;
        }
        std::string raw = text->substr(position, end - position);
        position = end + 1;
        // Counted before any line is refused or found empty, so that the number in a warning is
        // the line's place in the text.
        ++lineNumber;
        if (!raw.empty() && raw.back() == '\r')
            raw.pop_back();
        // Lines must fit the line buffer as written and with their blanks: longer ones are
        // refused whole, never cut.
        if (raw.size() >= LINE_SIZE) {
            LOG_WRN(GAME, "Menu line %u is longer than %u characters: skipped.", lineNumber,
                    static_cast<unsigned>(LINE_SIZE - 1));
            continue;
        }
        line = normalise(raw);
        // The second test is needed because normalise can add blanks: a line just short enough as
        // written may have grown past the limit. Since a line that passes is shorter than
        // LINE_SIZE, no word scanned from it can overrun a buffer of that size.
        if (line.size() >= LINE_SIZE) {
            LOG_WRN(GAME, "Menu line %u is longer than %u characters: skipped.", lineNumber,
                    static_cast<unsigned>(LINE_SIZE - 1));
            continue;
        }
        if (!line.empty())
            return true;
    }
    return false;
}

// ---- the whole menu ----------------------------------------------------------------------------

bool cCindervaleMenuReader::read(const std::string& source, tCindervaleMenuModel& model, const char* fileName)
{
    text = &source;
    position = 0;
    lineNumber = 0;
    char word[LINE_SIZE];
    bool ok = false;
    if (nextLine()) {
        if (std::sscanf(line.c_str(), "<?xml version=%1023s?>", word) != 1) {
            LOG_WRN(GAME, "Header not found in <%s>!", fileName);
            // The XML header may be missing: after the warning the same line is tried as the menu
            // line. With a header present, the next line is fetched for that test.
            ok = true;
        } else {
            ok = nextLine();
        }
    }
    ok = ok && std::sscanf(line.c_str(), "<menu version=%1023s>", word) == 1;
    bool closed = false;
    while (ok && nextLine()) {
        if (startsWithNoCase(line, "</menu >")) {
            closed = true;
            break;
        }
        switch (elementCode(line)) {
        case CODE_ENVIRONMENT:
            // A faulty environment or level line fails the whole load, while a page or character
            // set whose first line does not scan is only passed over.
            ok = std::sscanf(line.c_str(), "<environment >%1023s</environment >", word) == 1;
            if (ok)
                model.environmentName = word;
            break;
        case CODE_LEVEL:
            ok = std::sscanf(line.c_str(), "<level filename=%1023s />", word) == 1;
            if (ok)
                model.levelFileName = unquote(word);
            break;
        case CODE_CHARACTER_SET:
            ok = readCharacterSet(model);
            break;
        case CODE_PAGE:
            ok = readPage(model);
            break;
        case CODE_LOAD_SEQUENCE:
            ok = readLoadSequence(model);
            break;
        default:
            // Unknown elements are skipped by their line alone. That also covers the body of a
            // page or set whose first line was refused, since its lines then arrive here one after
            // another.
            break;
        }
    }
    // The text belongs to the caller, so the pointer is dropped when reading ends; from then on
    // nextLine returns false.
    text = nullptr;
    line.clear();
    if (ok && closed)
        return true;
    LOG_WRN(GAME, "Menu load failed from <%s>!", fileName);
    return false;
}

// Returns false only when the text ends before the closing tag; the set is then not added. A first
// line that does not scan gives true, so that the rest of the menu is still read.
bool cCindervaleMenuReader::readCharacterSet(tCindervaleMenuModel& model)
{
    char name[LINE_SIZE], directory[LINE_SIZE];
    if (std::sscanf(line.c_str(), "<characterSet name=%1023s objectDir=%1023s >", name, directory) != 2)
        return true;
    tCindervaleCharacterSet set;
    set.name = unquote(name);
    set.objectDir = unquote(directory);
    while (nextLine()) {
        if (startsWithNoCase(line, "</characterSet >")) {
            if (roomFor(model.characterSets, "nCharacterSet < 255"))
                model.characterSets.push_back(std::move(set));
            return true;
        }
        if (!startsWithNoCase(line, "<char"))
            continue;
        // <char code= "c" objectname= "name" />: one character between the quotes.
        const char* at = line.c_str() + 5;
        at += std::strspn(at, " ");
        if (std::strncmp(at, "code=", 5) != 0)
            continue;
        at += 5;
        at += std::strspn(at, " ");
        // Picked apart by hand because %s would skip a blank, and the blank itself can be a
        // character of the set. The tests run from left to right and stop at the end of the line,
        // so at[2] is not read past the terminator.
        if (at[0] != '"' || at[1] == '\0' || at[2] != '"')
            continue;
        // The unsigned type keeps bytes above 127 as 128 to 255, where a signed char would give a
        // negative code. A code that appears twice keeps the later name.
        const uint8_t code = static_cast<uint8_t>(at[1]);
        char object[LINE_SIZE];
        if (std::sscanf(at + 3, " objectname=%1023s />", object) == 1)
            set.glyphNames[code] = unquote(object);
    }
    return false;
}

// Collects a page in a local object and moves it into the model at its closing tag, so a page cut
// off by the end of the text never reaches the model.
bool cCindervaleMenuReader::readPage(tCindervaleMenuModel& model)
{
    char name[LINE_SIZE], group[LINE_SIZE];
    if (std::sscanf(line.c_str(), "<page name=%1023s groupName=%1023s>", name, group) != 2)
        return true;
    tCindervaleMenuPage page;
    page.name = unquote(name);
    page.groupName = unquote(group);
    while (nextLine()) {
        if (startsWithNoCase(line, "</page >")) {
            if (roomFor(model.pages, "nPage < 255"))
                model.pages.push_back(std::move(page));
            return true;
        }
        // Tells a dropped element from the end of the text. A nested reader may refuse its element
        // and leave this true, and the page goes on; false means the lines ran out, and the page
        // fails.
        bool complete = true;
        switch (elementCode(line)) {
        case CODE_INIT:
            // The assignment records whether a line was there, and the closing tag ends the loop
            // with complete still true. If setPoint appears more than once, the last one counts.
            while ((complete = nextLine()) && !startsWithNoCase(line, "</init >")) {
                char point[LINE_SIZE];
                if (startsWithNoCase(line, "<setPoint") &&
                    std::sscanf(line.c_str(), "<setPoint >%1023s</setPoint >", point) == 1) {
                    page.initialPoint = unquote(point);
                    page.hasInitialPoint = true;
                }
            }
            break;
        case CODE_LABEL: {
            tCindervaleMenuLabel label;
            if (readPageLabel(model, label) && roomFor(page.labels, "nLabel < 255"))
                page.labels.push_back(std::move(label));
            break;
        }
        case CODE_POINT:
            // The result is not needed, because the reader adds the point to the page itself and
            // reports the end of the text through complete.
            readPagePoint(page, complete);
            break;
        case CODE_ACTION: {
            tCindervaleMenuAction action;
            if (readPageAction(action, complete) && roomFor(page.actions, "nAction < 255"))
                page.actions.push_back(std::move(action));
            break;
        }
        case CODE_INPUT_FIELD: {
            char id[LINE_SIZE], refValue[LINE_SIZE];
            if (std::sscanf(line.c_str(), "<inputField id=%1023s refValue=%1023s />", id, refValue) == 2 &&
                roomFor(page.inputFields, "nInputField < 255")) {
                tCindervaleMenuInputField field;
                field.id = unquote(id);
                field.refValue = unquote(refValue);
                // The length depends on the value the field is tied to: 64 for the lobby chat, 10
                // for others.
                field.maxLength = field.refValue == "lobbyChatInputField" ? 64 : 10;
                page.inputFields.push_back(std::move(field));
            }
            break;
        }
        default:
            break;
        }
        if (!complete)
            return false;
    }
    return false;
}

// Reads the label from a single line whose attributes must stand in the order of the pattern. The
// number of fixSize is written without quotes, since %f stops at a quote and the label would be
// dropped.
bool cCindervaleMenuReader::readPageLabel(const tCindervaleMenuModel& model, tCindervaleMenuLabel& label)
{
    char name[LINE_SIZE], dynamic[LINE_SIZE], align[LINE_SIZE], charset[LINE_SIZE], material[LINE_SIZE],
        value[LINE_SIZE], format[LINE_SIZE];
    float fixSize = 0.0f;
    // The attribute names found in the line choose one of three patterns. A format is looked for
    // only together with refValue, so a plain value has seven fields to scan and a formatted one
    // eight.
    const bool refValue = line.find("refValue") != std::string::npos;
    const bool formatted = refValue && line.find("format") != std::string::npos;
    int scanned = 0;
    if (!refValue)
        scanned = std::sscanf(line.c_str(),
                              "<label name=%1023s dynamic=%1023s align=%1023s fixSize=%f charset=%1023s "
                              "material=%1023s value=%1023s />",
                              name, dynamic, align, &fixSize, charset, material, value);
    else if (!formatted)
        scanned = std::sscanf(line.c_str(),
                              "<label name=%1023s dynamic=%1023s align=%1023s fixSize=%f charset=%1023s "
                              "material=%1023s refValue=%1023s />",
                              name, dynamic, align, &fixSize, charset, material, value);
    else
        scanned = std::sscanf(line.c_str(),
                              "<label name=%1023s dynamic=%1023s align=%1023s fixSize=%f charset=%1023s "
                              "material=%1023s refValue=%1023s format=%1023s />",
                              name, dynamic, align, &fixSize, charset, material, value, format);
    if (scanned != (formatted ? 8 : 7))
        return false;
    // align still has its quotes here, and the comparison respects case, so "Left" is refused.
    if (std::strcmp(align, "\"left\"") == 0) {
        label.align = tCindervaleMenuLabel::ALIGN_LEFT;
    } else if (std::strcmp(align, "\"right\"") == 0) {
        label.align = tCindervaleMenuLabel::ALIGN_RIGHT;
    } else if (std::strcmp(align, "\"middle\"") == 0) {
        label.align = tCindervaleMenuLabel::ALIGN_MIDDLE;
    } else {
        LOG_WRN(GAME, "Label alignment <%s> is not supported!", align);
        return false;
    }
    // Only sets already in the model are found: a label that names a set defined further down is
    // dropped with this warning.
    const int32_t set = model.findCharacterSet(unquote(charset));
    if (set < 0) {
        LOG_WRN(GAME, "Invalid characterSet name: <%s>!", charset);
        return false;
    }
    label.name = unquote(name);
    label.value = unquote(value);
    label.hasValue = true;
    label.hasRefValue = refValue;
    if (formatted) {
        label.format = unquote(format);
        label.hasFormat = true;
    }
    label.fixSize = fixSize;
    // The index is narrowed to a byte, so the limit on the number of sets must keep it within 0 to
    // 255.
    label.characterSet = static_cast<uint8_t>(set);
    label.dynamic = isTrue(dynamic);
    // The colour look-up is optional; without it the label keeps its default colour. A material
    // "red" is looked up as custom/red.
    if (colourOf)
        label.colour = colourOf("custom/" + unquote(material));
    return true;
}

// On a refused first line complete is left as it was, so the page reads on with the next line.
// Otherwise it is false only if the text ended before the point's closing tag.
bool cCindervaleMenuReader::readPagePoint(tCindervaleMenuPage& page, bool& complete)
{
    char id[LINE_SIZE], objectName[LINE_SIZE];
    if (std::sscanf(line.c_str(), "<point id=%1023s objectName=%1023s>", id, objectName) != 2)
        return false;
    tCindervaleMenuPoint point;
    point.id = unquote(id);
    point.objectName = unquote(objectName);
    while ((complete = nextLine())) {
        if (startsWithNoCase(line, "</point >")) {
            if (roomFor(page.points, "nPoint < 255"))
                page.points.push_back(std::move(point));
            return true;
        }
        char a[LINE_SIZE], b[LINE_SIZE], c[LINE_SIZE];
        if (startsWithNoCase(line, "<movecamera")) {
            if (std::sscanf(line.c_str(), "<movecamera target=%1023s />", a) == 1) {
                point.cameraTarget = unquote(a);
                point.hasCameraTarget = true;
            }
        } else if (startsWithNoCase(line, "<changeMaterial")) {
            if (std::sscanf(line.c_str(), "<changeMaterial name=%1023s type=%1023s newmaterial=%1023s />", a, b, c) != 3)
                continue;
            tCindervaleMenuPoint::tRecolour recolour;
            if (std::strcmp(b, "\"label\"") == 0) {
                // The kind says where the target name is to be looked up: 0 stands for a label, 1
                // for an object.
                recolour.kind = 0;
            } else if (std::strcmp(b, "\"object\"") == 0) {
                recolour.kind = 1;
            } else {
                // Only labels and objects take colours: another kind is left out.
                LOG_ASSERT_TEXT(GAME, "FAILED");
                continue;
            }
            recolour.target = unquote(a);
            if (colourOf)
                recolour.colour = colourOf("custom/" + unquote(c));
            point.recolours.push_back(std::move(recolour));
        } else if (startsWithNoCase(line, "<setObjectVisible")) {
            if (std::sscanf(line.c_str(), "<setObjectVisible name=%1023s visible=%1023s />", a, b) == 2)
                point.visibilities.push_back({unquote(a), static_cast<uint8_t>(isTrue(b) ? 1 : 0)});
        }
    }
    return false;
}

// Returns 0 for a name that is not in the table, which readPageAction takes as unsupported, so no
// key may have that code. Case is ignored: "Enter" gives 28.
uint16_t cCindervaleMenuReader::translateKey(const char* name)
{
    static const struct {
        const char* name;
        uint16_t code;
    } KEYS[] = {{"up", 200}, {"down", 208}, {"left", 203}, {"right", 205}, {"enter", 28}, {"esc", 1}};
    const std::string key = unquote(name);
    for (const auto& entry : KEYS)
        if (strcasecmp(key.c_str(), entry.name) == 0)
            return entry.code;
    return 0;
}

// Gives true only at the closing tag. The action holds one command: if several are written, the
// last one replaces the others, while a sound, a hidden group and a shown group are kept beside
// it.
bool cCindervaleMenuReader::readPageAction(tCindervaleMenuAction& action, bool& complete)
{
    char key[LINE_SIZE], pointId[LINE_SIZE];
    if (std::sscanf(line.c_str(), "<action key=%1023s pointId=%1023s>", key, pointId) != 2)
        return false;
    action.key = translateKey(key);
    if (action.key == 0) {
        LOG_WRN(GAME, "Unsupported key name: %s", key);
        // The lines up to the closing tag are used up here, otherwise the page would read them as
        // its own elements.
        while ((complete = nextLine()))
            if (startsWithNoCase(line, "</action >"))
                break;
        return false;
    }
    action.pointId = unquote(pointId);
    char argument[LINE_SIZE];
    while ((complete = nextLine())) {
        if (startsWithNoCase(line, "</action >"))
            return true;
        if (startsWith(line, "<playSound")) {
            // An empty element leaves the field as it is and does not drop the action, unlike a
            // command without its argument.
            if (std::sscanf(line.c_str(), "<playSound >%1023s</playSound >", argument) == 1 && !isClosingTag(argument))
                action.playSound = unquote(argument);
            continue;
        }
        if (startsWith(line, "<hideGroup")) {
            if (std::sscanf(line.c_str(), "<hideGroup >%1023s</hideGroup >", argument) == 1 && !isClosingTag(argument))
                action.hideGroup = unquote(argument);
            continue;
        }
        if (startsWith(line, "<showGroup")) {
            if (std::sscanf(line.c_str(), "<showGroup >%1023s</showGroup >", argument) == 1 && !isClosingTag(argument))
                action.showGroup = unquote(argument);
            continue;
        }
        // "<increase" and "<decrease": amount, limit, and the turn-over value when written.
        const bool increase = startsWith(line, "<increase");
        if (increase || startsWith(line, "<decrease")) {
            // Decides both the pattern and the expected count. For example, amount=1 limit=4
            // turnOverVal=0 followed by the word row scans four values and gives amount 1, limit
            // 4, turnOver 1, turnOverVal 0 and the parameter row. The numbers are written without
            // quotes.
            const bool turnOver = line.find("turnOverVal") != std::string::npos;
            int scanned = 0;
            int32_t amount = 0, limit = 0, turnOverVal = 0;
            if (turnOver)
                scanned = std::sscanf(line.c_str(),
                                      increase ? "<increase amount=%d limit=%d turnOverVal=%d >%1023s"
                                               : "<decrease amount=%d limit=%d turnOverVal=%d >%1023s",
                                      &amount, &limit, &turnOverVal, argument);
            else
                scanned = std::sscanf(line.c_str(),
                                      increase ? "<increase amount=%d limit=%d >%1023s" : "<decrease amount=%d limit=%d >%1023s",
                                      &amount, &limit, argument);
            // As with the text commands below, false here leaves complete true: only this action
            // is lost, and the page continues with the next line.
            if (scanned != (turnOver ? 4 : 3) || isClosingTag(argument))
                return false;
            action.command = increase ? COMMAND_INCREASE : COMMAND_DECREASE;
            action.amount = amount;
            action.limit = limit;
            action.turnOver = turnOver ? 1 : 0;
            action.turnOverVal = turnOverVal;
            action.parameter = unquote(argument);
            action.hasParameter = true;
            continue;
        }
        bool known = false;
        for (const tCommandForm& form : PLAIN_COMMANDS)
            if (startsWith(line, form.prefix)) {
                action.command = form.command;
                // Clears what an earlier command in the same action may have left, so that its
                // parameter is not passed on with this one.
                action.parameter.clear();
                action.hasParameter = false;
                known = true;
                // Leaves only this loop; known keeps the next loop from searching for the line
                // again.
                break;
            }
        for (const tCommandForm& form : TEXT_COMMANDS) {
            if (known || !startsWith(line, form.prefix))
                continue;
            // A command without its argument drops the action; its remaining lines are read as
            // lines of the page.
            if (std::sscanf(line.c_str(), form.pattern, argument) != 1 || isClosingTag(argument))
                return false;
            action.command = form.command;
            action.parameter = unquote(argument);
            action.hasParameter = true;
            break;
        }
    }
    return false;
}

bool cCindervaleMenuReader::readLoadSequence(tCindervaleMenuModel& model)
{
    tCindervaleLoadSequence sequence;
    char name[LINE_SIZE];
    // A first line without a name is allowed and gives the unnamed sequence, which
    // findLoadSequence finds when it is asked with null.
    if (std::sscanf(line.c_str(), "<loadSequence name=%1023s>", name) == 1) {
        sequence.named = true;
        sequence.name = unquote(name);
    }
    while (nextLine()) {
        if (startsWithNoCase(line, "</loadSequence >")) {
            if (roomFor(model.loadSequences, "nLoadSequence < 255"))
                model.loadSequences.push_back(std::move(sequence));
            return true;
        }
        const int32_t code = elementCode(line);
        // Keeps the index into EVENT_OF_CODE within its table. It passes over page elements,
        // closing tags and unknown words, whose code 255 lies above the range.
        if (code < CODE_FIRST_EVENT || code >= NUM_ELEMENTS)
            continue;
        tCindervaleMenuEvent event;
        // An event that does not scan is left out on its own, and the sequence goes on without it.
        if (readEvent(code, event) && roomFor(sequence.events, "nEvent < 255"))
            sequence.events.push_back(std::move(event));
    }
    return false;
}

// code must be from 10 to 30. For sleep it is 16, which gives entry 6 of the table, EVENT_SLEEP.
// False means the line lacks something the event needs, and the caller then drops the event.
bool cCindervaleMenuReader::readEvent(int32_t code, tCindervaleMenuEvent& event)
{
    event.type = EVENT_OF_CODE[code - CODE_FIRST_EVENT];
    char a[LINE_SIZE], b[LINE_SIZE];
    float seconds = 0.0f;
    // Shared by the events that need one text: an empty element gives false, so the event is
    // dropped and not stored without its text.
    auto textArgument = [&](const char* pattern) {
        if (std::sscanf(line.c_str(), pattern, a) != 1 || isClosingTag(a))
            return false;
        event.text = unquote(a);
        event.hasText = true;
        return true;
    };
    switch (event.type) {
    case EVENT_LOADIMAGE:
        return textArgument("<loadImage >%1023s</loadImage >");
    case EVENT_LOADPAGE:
        return textArgument("<loadPage >%1023s</loadPage >");
    case EVENT_PLAYMUSIC:
        return textArgument("<playMusic >%1023s</playMusic >");
    case EVENT_SLEEP:
        // The time is written without quotes, as %f cannot read past one, while the flag needs
        // them for isTrue.
        if (std::sscanf(line.c_str(), "<sleep time=%f canSkip=%1023s />", &seconds, b) != 2)
            return false;
        event.seconds = seconds;
        event.flag = isTrue(b) ? 1 : 0;
        return true;
    case EVENT_FADEOUT:
    case EVENT_FADEIN:
        if (std::sscanf(line.c_str(), event.type == EVENT_FADEOUT ? "<fadeOut time=%f volumeChange=%1023s />"
                                                                   : "<fadeIn time=%f volumeChange=%1023s />",
                        &seconds, b) != 2)
            return false;
        // The stored time is half the written one.
        event.seconds = seconds * 0.5f;
        event.flag = isTrue(b) ? 1 : 0;
        return true;
    case EVENT_VIDEOPLAY:
        if (std::sscanf(line.c_str(), "<videoPlay filename=%1023s canSkip=%1023s>", a, b) != 2)
            return false;
        event.text = unquote(a);
        event.hasText = true;
        event.flag = isTrue(b) ? 1 : 0;
        return true;
    case EVENT_CREATE_ANIMATED_RACE_LOADING_SCREEN:
        // The picture is stored as written; an empty element has none.
        if (std::sscanf(line.c_str(), "<createRaceLoaing >%1023s", a) == 1) {
            if (!isClosingTag(a)) {
                event.text = a;
                event.hasText = true;
            }
            return true;
        }
        return false;
    case EVENT_FADEOUT_NITRO_FLAME:
        return matchesForm(line, "<fadeOutNitroFlame />");
    case EVENT_EXIT:
        return matchesForm(line, "<exit >");
    default: {
        // The remaining events carry no data, so the opening and closing tags must stand on the
        // same line with nothing but blanks between them. The form is built from the word table,
        // whose spelling and case the line must match.
        const std::string word = ELEMENT_WORDS[code];
        return matchesForm(line, ("<" + word + "> </" + word + ">").c_str());
    }
    }
}

// ---- look-ups ----------------------------------------------------------------------------------

tCindervaleMenuPoint* tCindervaleMenuPage::findPoint(const std::string& id)
{
    for (tCindervaleMenuPoint& point : points)
        if (point.id == id)
            return &point;
    return nullptr;
}

tCindervaleMenuLabel* tCindervaleMenuPage::findLabel(const std::string& labelName)
{
    for (tCindervaleMenuLabel& label : labels)
        if (label.name == labelName)
            return &label;
    return nullptr;
}

// Names are compared with case, and null means that there is no such page. The pointer holds only
// until the list of pages grows.
tCindervaleMenuPage* tCindervaleMenuModel::findPage(const std::string& name)
{
    for (tCindervaleMenuPage& page : pages)
        if (page.name == name)
            return &page;
    return nullptr;
}

// Null asks for the first sequence without a name. An empty string is a name like any other and
// does not find the unnamed one.
tCindervaleLoadSequence* tCindervaleMenuModel::findLoadSequence(const char* name)
{
    for (tCindervaleLoadSequence& sequence : loadSequences) {
        if (!name && !sequence.named)
            return &sequence;
        if (name && sequence.named && sequence.name == name)
            return &sequence;
    }
    return nullptr;
}

// Returns the position in the list, which labels store as a byte, so the order of the sets must
// not change once labels have been read. The result is -1 when no set has the name.
int32_t tCindervaleMenuModel::findCharacterSet(const std::string& name) const
{
    for (size_t i = 0; i < characterSets.size(); ++i)
        if (characterSets[i].name == name)
            return static_cast<int32_t>(i);
    return -1;
}
