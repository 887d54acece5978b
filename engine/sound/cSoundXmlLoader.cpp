#include "engine/sound/cSoundXmlLoader.h"

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "platform/files/platformFiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

// "%s" reads at most this many characters.
constexpr int MAX_VALUE = 127;

// Drops one leading and one trailing double quote.
std::string unquote(const char* value)
{
    std::string text = value;
    if (!text.empty() && text.front() == '"')
        text.erase(0, 1);
    if (!text.empty() && text.back() == '"')
        text.pop_back();
    return text;
}

// Spaces around quoted values, underscores for the spaces inside them, and a space before
// every ">", so that the patterns can read values with "%s".
std::string normalise(const std::string& raw)
{
    std::string out;
    out.reserve(raw.size() + 16);
    bool inside = false;
    bool justClosed = false;
    for (const char c : raw) {
        if (justClosed && c != ' ')
            out.push_back(' ');
        justClosed = false;
        if (c == '"') {
            if (!inside && !out.empty() && out.back() != ' ')
                out.push_back(' ');
            justClosed = inside;
            inside = !inside;
        } else if (c == '>' && (out.empty() || out.back() != ' ')) {
            out.push_back(' ');
        }
        out.push_back(inside && c == ' ' ? '_' : c);
    }
    return out;
}

} // namespace

void cSoundXmlLoader::scramble(std::string& bytes)
{
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ KEY[i % 16]);
}

void cSoundXmlLoader::load(const char* path)
{
    if (loaded)
        LOG_ASSERT_TEXT(SOUND, "sourceFilename == NULL");
    if (!path)
        return;
    bool fromCache = false;
    bool readAll = false;
    if (!readText(path, text, fromCache, readAll))
        return;
    sourceFilename = path;
    loaded = true;
    position = 0;
    headerFound = true;
    const bool parsed = parse();
    if (!parsed)
        LOG_ERR(SOUND, "Sound config load failed from <%s>!", path);
    else if (!readAll)
        LOG_ERR(SOUND, "Sound config <%s> could not be read to its end!", path);
    // Only a file read whole and parsed to its end is kept as the cache: one made from a damaged
    // text would keep the damage after the file is mended.
    if (!fromCache && parsed && readAll && headerFound)
        writeCache(path, text);
    text.clear();
    text.shrink_to_fit();
}

void cSoundXmlLoader::reload()
{
    if (!loaded)
        return;
    cues.clear();
    // The path is copied whole: a long one is reported, never cut or overrun.
    if (sourceFilename.size() + 1 >= 128)
        LOG_ASSERT_TEXT(SOUND, "strlen(sourceFilename) + 1 < 128");
    const std::string path = sourceFilename;
    sourceFilename.clear();
    loaded = false;
    load(path.c_str());
}

const cSoundXmlLoader::tCue* cSoundXmlLoader::find(const char* name) const
{
    if (!name)
        return nullptr;
    for (const tCue& cue : cues)
        if (cue.name == name)
            return &cue;
    return nullptr;
}

bool cSoundXmlLoader::readText(const std::string& path, std::string& out, bool& fromCache, bool& readAll)
{
    IFileManager* files = getFileManager();
    if (!files)
        return false;
    // The cache stands in for a missing cue file only: beside the file it may have been made
    // from another text (the file put back with its old time after a damaged one was read).
    fromCache = false;
    cBinaryFile* file = files->openBinaryFile(path.c_str(), IFile::READ);
    if (!file) {
        fromCache = true;
        file = files->openBinaryFile((path + ".bin").c_str(), IFile::READ);
    }
    if (!file)
        return false;
    const int64_t size = std::max<int64_t>(file->getSize(), 0);
    out.assign(static_cast<size_t>(size), '\0');
    out.resize(file->read(out.data(), out.size()));
    files->closeFile(file);
    readAll = static_cast<int64_t>(out.size()) == size;
    if (fromCache)
        scramble(out);
    return true;
}

void cSoundXmlLoader::writeCache(const std::string& path, const std::string& plain)
{
    std::string copy = plain;
    scramble(copy);
    // A plain file of its own, not through the file manager: the cache sits beside the source.
    // A cache cut short is removed: read in place of a missing source, it would be another cue list.
    platform::writeWholeFile((path + ".bin").c_str(), copy.data(), copy.size());
}

bool cSoundXmlLoader::readLine()
{
    const size_t end = text.find('\n', position);
    if (end == std::string::npos)
        return false;
    // Lines longer than the line buffer are cut, before and after the spaces go in.
    const size_t length = std::min(end - position, static_cast<size_t>(LINE_SIZE - 1));
    std::string normalised = normalise(text.substr(position, length));
    if (normalised.size() > static_cast<size_t>(LINE_SIZE - 1))
        normalised.resize(LINE_SIZE - 1);
    position = end + 1;
    const size_t start = normalised.find_first_not_of(" \t");
    line = start == std::string::npos ? std::string() : normalised.substr(start);
    return true;
}

bool cSoundXmlLoader::lineStarts(const char* prefix) const
{
    return strncasecmp(line.c_str(), prefix, std::strlen(prefix)) == 0;
}

bool cSoundXmlLoader::parse()
{
    char value[MAX_VALUE + 1];
    if (!readLine())
        return false;
    if (std::sscanf(line.c_str(), "<?xml version=%127s?>", value) == 1)
        xmlVersion = value;
    else {
        headerFound = false;
        LOG_ERR(SOUND, "Header not found in <%s>!", sourceFilename.c_str());
    }
    if (!readLine() || std::sscanf(line.c_str(), "<sound version=%127s>", value) != 1)
        return false;
    soundVersion = value;
    while (readLine()) {
        if (lineStarts("</sound >"))
            return true;
        if (lineStarts("<cue") && !parseCue())
            return false;
    }
    return false;
}

bool cSoundXmlLoader::parseCue()
{
    char value[MAX_VALUE + 1];
    tCue cue;
    if (std::sscanf(line.c_str(), "<cue name=%127s>", value) != 1)
        return true;
    cue.name = unquote(value);
    while (readLine()) {
        if (lineStarts("</cue >")) {
            if (cues.size() >= MAX_COUNT)
                LOG_ASSERT_TEXT(SOUND, "nCueConfig < 255");
            cues.push_back(std::move(cue));
            return true;
        }
        if (lineStarts("<volume")) {
            if (std::sscanf(line.c_str(), "<volume=%f />", &cue.volume) != 1)
                return true;
        } else if (lineStarts("<random")) {
            if (std::sscanf(line.c_str(), "<random name=%127s />", value) != 1)
                return true;
            if (cue.randomNames.size() >= MAX_COUNT)
                LOG_ASSERT_TEXT(SOUND, "cue.nRandom < 255");
            else
                cue.randomNames.push_back(unquote(value));
        } else if (lineStarts("<change")) {
            if (!parseChange(cue))
                return false;
        }
    }
    return false;
}

bool cSoundXmlLoader::parseChange(tCue& cue)
{
    char value[MAX_VALUE + 1];
    tChange change;
    if (std::sscanf(line.c_str(), "<change funciton=%127s>", value) != 1)
        return true;
    change.function = unquote(value);
    struct tRange {
        const char* prefix;
        const char* pattern;
        bool input;
        uint8_t kind;
    };
    static const tRange ranges[] = {
        {"<speed", "<speed min=%f max=%f />", true, INPUT_SPEED},
        {"<force", "<force min=%f max=%f />", true, INPUT_FORCE},
        {"<rpm", "<rpm min=%f max=%f />", true, INPUT_RPM},
        {"<time", "<time min=%f max=%f />", true, INPUT_TIME},
        {"<volume", "<volume min=%f max=%f />", false, OUTPUT_VOLUME},
        {"<pitch", "<pitch min=%f max=%f />", false, OUTPUT_PITCH},
    };
    while (readLine()) {
        if (lineStarts("</change >")) {
            if (cue.changes.size() >= MAX_COUNT)
                LOG_ASSERT_TEXT(SOUND, "cue.nChange < 255");
            else
                cue.changes.push_back(std::move(change));
            return true;
        }
        for (const tRange& range : ranges) {
            if (!lineStarts(range.prefix))
                continue;
            float minimum = 0.0f, maximum = 0.0f;
            if (std::sscanf(line.c_str(), range.pattern, &minimum, &maximum) != 2)
                return true;
            if (range.input) {
                change.inputKind = range.kind;
                change.inputMin = minimum;
                change.inputMax = maximum;
            } else {
                change.outputKind = range.kind;
                change.outputMin = minimum;
                change.outputMax = maximum;
            }
            break;
        }
    }
    return false;
}
