/*
 * Reads a sound project in text form and turns its cues into lists of waves and presets with a
 * gain. The section table drives the reading: entering a section can append a record, and its
 * property lines then fill the newest record of that kind. References between records are looked
 * up by name while reading, so a record must come before the lines that name it. Once the file is
 * closed, buildResults converts the records into what getCue answers. The line reader holds at
 * most one line back, which lets the parser look ahead to see whether a block follows.
 */
#include "engine/base/cSoundBank.h"

#include "engine/base/cFileWave.h"
#include "engine/base/cRpcPreset.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

constexpr int MAX_LINE = 1024;
// Stands as the parent of sections that are not inside another one.
constexpr const char* TOP = "-";

// Curve types of the project's points, until a "Curve = " line sets one.
constexpr int32_t CURVE_TYPE_UNSET = 4;
// The one type that becomes a fast-start segment in buildResults; other values, the unset one
// included, become linear.
constexpr int32_t CURVE_TYPE_FAST_START = 3;
// The index a curve gets when its name starts with "Sound".
constexpr uint8_t SOUND_CURVE_INDEX = 250;

// Callers pass the key with its " = ", so "Name = " matches neither "Names = " nor "RPC Name = ".
bool startsWith(const char* text, const char* prefix)
{
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

// The value of a property line: what follows the property name, up to the first ";".
std::string readCharProperty(const char* line, const char* property)
{
    // The search takes the first occurrence; callers have checked that the line starts with the
    // property, so that is the key itself. "Volume = -600;" with "Volume = " gives "-600".
    const char* start = std::strstr(line, property);
    if (!KV_ASSERT(BASE, start != NULL))
        return std::string();
    start += std::strlen(property);
    const char* end = std::strchr(start, ';');
    // Without a ";" the rest of the line is the value.
    return end ? std::string(start, end) : std::string(start);
}

// Text that does not start with a number gives 0, so a malformed value is not reported.
int readIntProperty(const char* line, const char* property)
{
    return std::atoi(readCharProperty(line, property).c_str());
}

// atof follows the C locale, so the decimal point is read as a point only where the locale uses
// one.
float readFloatProperty(const char* line, const char* property)
{
    return static_cast<float>(std::atof(readCharProperty(line, property).c_str()));
}

// A line of the form "Key = value;".
bool isKeyValue(const std::string& line)
{
    // The "=" must not be the first character, and the ";" must come after it.
    const size_t equals = line.find('=');
    return equals != std::string::npos && equals > 0 && line.find(';', equals) != std::string::npos;
}

// With duplicate names the first record wins. The pointer stays good while more records are added,
// because the vector holds owning pointers and growing it does not move the records themselves.
template <class T> T* findByName(const std::vector<std::unique_ptr<T>>& records, const std::string& name)
{
    for (const std::unique_ptr<T>& record : records)
        if (record->name == name)
            return record.get();
    return nullptr;
}

} // namespace

// Which keyword opens which section inside which, what it makes and what reads its lines.
const cSoundBank::tSection cSoundBank::sections[] = {
    {"Signature", TOP, nullptr, nullptr},
    {"Version", TOP, nullptr, nullptr},
    {"Options", TOP, nullptr, nullptr},
    {"Global Settings", TOP, nullptr, nullptr},
    {"Category", "Global Settings", &cSoundBank::newCategory, &cSoundBank::categoryProperty},
    {"Category Entry", "Category", nullptr, nullptr},
    {"Instance Limit", "Category", nullptr, nullptr},
    {"Crossfade", "Instance Limit", nullptr, nullptr},
    {"Variable", "Global Settings", &cSoundBank::newVariable, &cSoundBank::variableProperty},
    {"RPC", "Global Settings", &cSoundBank::newRpc, &cSoundBank::rpcProperty},
    {"RPC Curve", "RPC", &cSoundBank::newRpcCurve, &cSoundBank::rpcCurveProperty},
    {"Variable Entry", "RPC Curve", nullptr, &cSoundBank::variableEntryProperty},
    {"RPC Point", "RPC Curve", nullptr, &cSoundBank::rpcPointProperty},
    {"Effect Parameter Entry", "RPC Curve", nullptr, nullptr},
    {"Effect Entry", "RPC", nullptr, nullptr},
    {"Effect", "Global Settings", nullptr, nullptr},
    {"Effect Parameter", "Effect", nullptr, nullptr},
    {"Wave Bank", TOP, nullptr, nullptr},
    {"Wave", "Wave Bank", &cSoundBank::newWaveEntry, &cSoundBank::waveProperty},
    {"Cache", "Wave", nullptr, &cSoundBank::cacheProperty},
    {"Sound Bank", TOP, nullptr, &cSoundBank::soundBankProperty},
    {"Sound", "Sound Bank", &cSoundBank::newSound, &cSoundBank::soundProperty},
    {"RPC Entry", "Sound", nullptr, &cSoundBank::rpcEntryProperty},
    {"Category Entry", "Sound", nullptr, &cSoundBank::soundCategoryEntryProperty},
    {"Effect Entry", "Sound", nullptr, nullptr},
    {"Track", "Sound", &cSoundBank::newTrack, &cSoundBank::trackProperty},
    {"RPC Curve Entry", "Track", nullptr, nullptr},
    {"Play Wave Event", "Track", nullptr, nullptr},
    {"Event Header", "Play Wave Event", nullptr, nullptr},
    {"Wave Entry", "Play Wave Event", nullptr, &cSoundBank::waveEntryProperty},
    {"Cue", "Sound Bank", &cSoundBank::newCue, &cSoundBank::cueProperty},
    {"Variation", "Cue", nullptr, nullptr},
    {"Sound Entry", "Cue", nullptr, &cSoundBank::soundEntryProperty},
};

// The wave exists from the moment the entry does, so the loop flag can be set on it before its
// file path is known. The entry owns it, and getWave and the cue results only lend it out.
cSoundBank::tWaveEntry::tWaveEntry() : wave(new cFileWave) {}

cSoundBank::tWaveEntry::~tWaveEntry()
{
    delete wave;
}

cSoundBank::cSoundBank()
{
    classId = ClassID::SOUND_BANK;
}

cSoundBank::~cSoundBank() = default;

// Gives a path to the entries read so far, so it has to be called after loading, and again after a
// further load. Directory "sounds" and file "a.wav" give "sounds/a.wav".
void cSoundBank::setWaveDirectory(const char* directory)
{
    waveDirectory = directory ? directory : "";
    for (const std::unique_ptr<tWaveEntry>& entry : waveEntries) {
        const std::string path = waveDirectory + "/" + entry->file;
        entry->wave->setFileName(path.c_str());
    }
}

// A name without ".xap" in it is ignored without a message.
void cSoundBank::load(const char* name)
{
    if (name && std::strstr(name, ".xap"))
        loadXAP(name);
}

// NULL stands for an unknown cue and also for one whose sound was not found. The result belongs to
// the cue and is replaced by the next load that opens its file, so callers must not keep it across
// one.
const cSoundBank::tCueResult* cSoundBank::getCue(const char* name)
{
    if (!name)
        return nullptr;
    tCue* cue = findByName(cues, name);
    return cue ? cue->result.get() : nullptr;
}

cFileWave* cSoundBank::getWave(const char* name)
{
    if (!name)
        return nullptr;
    tWaveEntry* entry = findByName(waveEntries, name);
    return entry ? entry->wave : nullptr;
}

// Gives the next line that is not blank, without its line end and leading tabs or spaces. A line
// handed out therefore has at least one character, which is why callers may test line[0] directly.
bool cSoundBank::readLine(std::string& line)
{
    // A line held back comes first and brings its own number with it, so messages still name the
    // right place.
    if (hasPendingLine) {
        hasPendingLine = false;
        line = pendingLine;
        lineCount = pendingLineNumber;
        return true;
    }
    char buffer[MAX_LINE + 1];
    while (file->readLine(buffer, sizeof(buffer))) {
        // linesRead counts what came from the file, blank lines included, while lineCount is the
        // number of the line being worked on. They differ while a line is held back.
        lineCount = ++linesRead;
        buffer[std::strcspn(buffer, "\r\n")] = '\0';
        const char* start = buffer + std::strspn(buffer, "\t ");
        if (*start == '\0')
            continue;
        line = start;
        return true;
    }
    return false;
}

// Reads one line ahead and holds it back, so the following readLine returns it again. At the end
// of the file nothing is held and the answer is false.
bool cSoundBank::nextLineOpensBlock()
{
    const int current = lineCount;
    std::string next;
    if (!readLine(next))
        return false;
    pendingLine = next;
    pendingLineNumber = lineCount;
    hasPendingLine = true;
    // The caller is still working on the earlier line, and messages should give that line's
    // number.
    lineCount = current;
    return next[0] == '{';
}

// Called when the next line opens a block. Nested blocks are counted: the lines "{", "{", "}", "}"
// give depths 1, 2, 1, 0, and the zero ends the skip. False means the file ended first.
bool cSoundBank::skipBlock()
{
    int depth = 0;
    std::string line;
    while (readLine(line)) {
        if (line[0] == '{')
            ++depth;
        else if (line[0] == '}' && --depth == 0)
            return true;
    }
    return false;
}

// The parent takes part in the match because a keyword can appear in two places: "Category Entry"
// inside "Sound" has a reader, while inside "Category" it has none. NULL means the line opens no
// listed section here.
const cSoundBank::tSection* cSoundBank::matchSection(const std::string& line, const char* parent) const
{
    for (const tSection& section : sections) {
        if (std::strcmp(section.parent, parent) != 0)
            continue;
        // These two carry their value on the keyword's own line and have no block, so they match
        // by prefix; the others must match the whole line.
        const bool lineKeyword = !std::strcmp(section.keyword, "Signature") || !std::strcmp(section.keyword, "Version");
        if (lineKeyword ? startsWith(line.c_str(), section.keyword) : line == section.keyword)
            return &section;
    }
    return nullptr;
}

// Reads from the line after the keyword to the closing "}". False means a malformed header line or
// a file that ended too early, and it passes up through the enclosing sections to loadXAP.
bool cSoundBank::readSection(const tSection& section, const std::string& first)
{
    if (!std::strcmp(section.keyword, "Signature")) {
        char value[MAX_LINE + 1];
        // The width of 1024 leaves room for the terminator in the buffer. Only the form is
        // checked; the value is not kept.
        return std::sscanf(first.c_str(), "Signature = %1024s", value) == 1;
    }
    if (!std::strcmp(section.keyword, "Version")) {
        int value = 0;
        return std::sscanf(first.c_str(), "Version = %d", &value) == 1;
    }
    // The record must exist before the section's lines are read, because the property functions
    // write to the last one. A section without a create function fills the record of the section
    // around it.
    if (section.create)
        (this->*section.create)();
    std::string line;
    // The section's own "{" also passes through this loop. It opens no section and matches no
    // property, so it has no effect.
    while (readLine(line)) {
        if (line[0] == '}')
            return true;
        // Sections nest only as the table allows, so this goes a few levels deep at most.
        if (const tSection* inner = matchSection(line, section.keyword)) {
            // The inner call consumes its own "}", so the next "}" seen here closes this section.
            if (!readSection(*inner, line))
                return false;
        } else if (!isKeyValue(line) && nextLineOpensBlock()) {
            // A block of the tool's that the table does not list, within this section.
            if (!skipBlock())
                return false;
        } else if (section.property) {
            (this->*section.property)(line.c_str());
        }
    }
    return false;
}

// Records of an earlier load stay and the new ones follow them, so a name used in both still finds
// the earlier record.
void cSoundBank::loadXAP(const char* name)
{
    IFileManager* files = getFileManager();
    file = files ? files->openTextFile(name, IFile::READ) : nullptr;
    if (!file)
        return;
    fileName = name;
    lineCount = 0;
    linesRead = 0;
    hasPendingLine = false;
    std::string line;
    bool failed = false;
    while (!failed && readLine(line)) {
        // Besides the sections of the table, the tool writes lines of its own at the top
        // ("Content Version = 46;") and may write blocks the table does not list: both are
        // passed over. Anything else is not a project file.
        if (const tSection* section = matchSection(line, TOP))
            failed = !readSection(*section, line);
        else if (isKeyValue(line))
            continue;
        else
            failed = !nextLineOpensBlock() || !skipBlock();
    }
    // A parse error stops the reading but not the load: records made up to that line are kept and
    // built below.
    if (failed)
        LOG_WRN(BASE, "%s:%d parse error", fileName.c_str(), lineCount);
    files->closeFile(file);
    file = nullptr;
    buildResults();
}

// Presets come first, because the cue results store their addresses. The presets of a previous
// load are replaced here too, and so each cue gets a new result as well.
void cSoundBank::buildResults()
{
    for (const std::unique_ptr<tRpc>& rpc : rpcs) {
        rpc->preset = std::make_unique<cRpcPreset>();
        for (const std::unique_ptr<tRpcCurve>& curve : rpc->curves) {
            cRpcPresetCurve* presetCurve = new cRpcPresetCurve;
            presetCurve->setIndex(curve->index);
            // A curve whose variable was not found passes NULL as its name.
            presetCurve->setName(curve->variable ? curve->variable->name.c_str() : nullptr);
            presetCurve->setParameterKind(curve->property == 0 || curve->property == 1
                                              ? curve->property
                                              : static_cast<int32_t>(cRpcPresetCurve::PARAMETER_DEFAULT));
            // x, y and curveTypes run in parallel; rpcPointProperty keeps them at the same length.
            for (size_t i = 0; i < curve->x.size(); ++i)
                presetCurve->addPoint(curve->x[i], curve->y[i],
                                      curve->curveTypes[i] == CURVE_TYPE_FAST_START ? cRpcPresetCurve::SEGMENT_FAST_START
                                                                                    : cRpcPresetCurve::SEGMENT_LINEAR);
            rpc->preset->addCurve(presetCurve);
        }
    }
    for (const std::unique_ptr<tCue>& cue : cues) {
        // Cleared before the test below, so a cue without a sound answers NULL from getCue.
        cue->result.reset();
        // A cue whose sound was never found plays nothing.
        if (!cue->sound)
            continue;
        auto result = std::make_unique<tCueResult>();
        const tSound& sound = *cue->sound;
        result->categoryName = sound.categoryName;
        for (tRpc* rpc : sound.rpcs)
            result->rpcPresets.push_back(rpc->preset.get());
        // A track whose wave was not found is left out, so nTrack can be lower than the number of
        // tracks the sound has.
        for (const std::unique_ptr<tTrack>& track : sound.tracks)
            if (track->wave)
                result->waves.push_back(track->wave->wave);
        result->nRpc = static_cast<uint8_t>(result->rpcPresets.size());
        result->nTrack = static_cast<uint8_t>(result->waves.size());
        // The volume is in hundredths of a decibel: times 0.01 gives decibels, and times 0.05
        // divides by 20 for an amplitude. A volume of -600 is -6 dB, and 10 to the power -0.3 is
        // about 0.5; a volume of 0 gives 1.
        result->gain = std::pow(10.0f, static_cast<float>(sound.volume) * 0.01f * 0.05f);
        cue->result = std::move(result);
    }
}

// Reports a name that matched no record and answers false, so the caller leaves its reference as
// it was. This is not a parse error, and reading goes on with the next line.
bool cSoundBank::found(const void* record, const char* assertion, const char* value)
{
    if (record)
        return true;
    LOG_ASSERT_TEXT(BASE, assertion);
    LOG_WRN(BASE, "%s:%d names <%s>, which does not exist: line skipped", fileName.c_str(), lineCount, value);
    return false;
}

void cSoundBank::newCategory()
{
    categories.push_back(std::make_unique<tCategory>());
}

void cSoundBank::newVariable()
{
    variables.push_back(std::make_unique<tVariable>());
}

void cSoundBank::newRpc()
{
    rpcs.push_back(std::make_unique<tRpc>());
}

// The table allows a curve only inside an RPC, so there is a last RPC to attach it to.
void cSoundBank::newRpcCurve()
{
    auto curve = std::make_unique<tRpcCurve>();
    // A plain pointer back to the owner; it stays good because the RPC is held by pointer and does
    // not move when the list grows.
    curve->rpc = rpcs.back().get();
    rpcs.back()->curves.push_back(std::move(curve));
}

void cSoundBank::newWaveEntry()
{
    waveEntries.push_back(std::make_unique<tWaveEntry>());
}

void cSoundBank::newSound()
{
    sounds.push_back(std::make_unique<tSound>());
}

void cSoundBank::newTrack()
{
    tSound* sound = sounds.back().get();
    auto track = std::make_unique<tTrack>();
    track->sound = sound;
    // Taken before the track is added, so the first track of a sound gets index 0.
    track->index = static_cast<uint8_t>(sound->tracks.size());
    sound->tracks.push_back(std::move(track));
}

void cSoundBank::newCue()
{
    cues.push_back(std::make_unique<tCue>());
}

void cSoundBank::categoryProperty(const char* line)
{
    if (startsWith(line, "Name = "))
        categories.back()->name = readCharProperty(line, "Name = ");
}

// The values are stored as they are read, in whatever order the lines come, and the initial value
// is not checked against the limits.
void cSoundBank::variableProperty(const char* line)
{
    tVariable& variable = *variables.back();
    if (startsWith(line, "Name = "))
        variable.name = readCharProperty(line, "Name = ");
    else if (startsWith(line, "Initial Value = "))
        variable.initialValue = readFloatProperty(line, "Initial Value = ");
    else if (startsWith(line, "Min = "))
        variable.minimum = readFloatProperty(line, "Min = ");
    else if (startsWith(line, "Max = "))
        variable.maximum = readFloatProperty(line, "Max = ");
}

void cSoundBank::rpcProperty(const char* line)
{
    if (startsWith(line, "Name = "))
        rpcs.back()->name = readCharProperty(line, "Name = ");
}

void cSoundBank::rpcCurveProperty(const char* line)
{
    tRpcCurve& curve = *rpcs.back()->curves.back();
    if (startsWith(line, "Name = ")) {
        curve.name = readCharProperty(line, "Name = ");
        // The scan succeeds once a number is read, whether or not the colon follows it. A name of
        // neither form leaves the index as it was.
        int number = 0;
        // "3: Volume" is the curve of index 2; the sound's own curves take index 250.
        if (std::sscanf(curve.name.c_str(), "%d:", &number) == 1)
            curve.index = static_cast<uint8_t>(number - 1);
        else if (startsWith(curve.name.c_str(), "Sound"))
            curve.index = SOUND_CURVE_INDEX;
    } else if (startsWith(line, "Property = ")) {
        const int property = readIntProperty(line, "Property = ");
        // Other property numbers are ignored and leave the value the curve was created with.
        if (property == 0 || property == 1)
            curve.property = property;
    }
}

void cSoundBank::variableEntryProperty(const char* line)
{
    if (!startsWith(line, "Name = "))
        return;
    const std::string name = readCharProperty(line, "Name = ");
    // The variable has to be listed before the curve that names it, since the lookup sees only
    // what has been read so far.
    tVariable* variable = findByName(variables, name);
    if (found(variable, "variable != NULL", name.c_str()))
        rpcs.back()->curves.back()->variable = variable;
}

// An X line opens a point, and the Y and Curve lines after it fill that same point. "X = 0;", "Y =
// -600;", "Curve = 3;" make the point (0, -600) with a fast-start segment.
void cSoundBank::rpcPointProperty(const char* line)
{
    tRpcCurve& curve = *rpcs.back()->curves.back();
    if (startsWith(line, "X = ")) {
        curve.x.push_back(readFloatProperty(line, "X = "));
        // All three lists grow together, so a point without a Y or Curve line still has an entry
        // in each: height 0 and a type that ends up linear.
        curve.y.push_back(0.0f);
        curve.curveTypes.push_back(CURVE_TYPE_UNSET);
        return;
    }
    const bool isY = startsWith(line, "Y = ");
    const bool isCurve = startsWith(line, "Curve = ");
    if (!isY && !isCurve)
        return;
    // A value of a point whose "X = " line has not come yet has no point to go to.
    if (curve.x.empty()) {
        LOG_WRN(BASE, "%s:%d point value before the point's X: line skipped", fileName.c_str(), lineCount);
        return;
    }
    if (isY) {
        curve.y.back() = readFloatProperty(line, "Y = ");
    } else {
        const int type = readIntProperty(line, "Curve = ");
        // A type outside 0 to 3 leaves the point's type unchanged.
        if (type >= 0 && type <= 3)
            curve.curveTypes.back() = type;
    }
}

// The file name is only stored here; setWaveDirectory joins it with the directory and passes it to
// the wave.
void cSoundBank::waveProperty(const char* line)
{
    tWaveEntry& entry = *waveEntries.back();
    if (startsWith(line, "Name = "))
        entry.name = readCharProperty(line, "Name = ");
    else if (startsWith(line, "File = "))
        entry.file = readCharProperty(line, "File = ");
}

void cSoundBank::cacheProperty(const char* line)
{
    // Only whether the length is zero matters: a length of 0 turns looping off and another value
    // turns it on. The length itself is not kept.
    if (startsWith(line, "Loop Region Length = "))
        waveEntries.back()->wave->setLoop(readIntProperty(line, "Loop Region Length = ") != 0);
}

void cSoundBank::soundBankProperty(const char* line)
{
    if (startsWith(line, "Name = "))
        readCharProperty(line, "Name = ");
}

// Sees only the sound's own lines. A "Volume = " line inside a track goes to trackProperty,
// because the innermost section reads its lines.
void cSoundBank::soundProperty(const char* line)
{
    tSound& sound = *sounds.back();
    if (startsWith(line, "Name = "))
        sound.name = readCharProperty(line, "Name = ");
    else if (startsWith(line, "Volume = "))
        sound.volume = readIntProperty(line, "Volume = ");
    else if (startsWith(line, "Pitch = "))
        sound.pitch = readIntProperty(line, "Pitch = ");
    else if (startsWith(line, "Priority = "))
        sound.priority = readIntProperty(line, "Priority = ");
}

void cSoundBank::rpcEntryProperty(const char* line)
{
    if (!startsWith(line, "RPC Name = "))
        return;
    const std::string name = readCharProperty(line, "RPC Name = ");
    tRpc* rpc = findByName(rpcs, name);
    // Presets reach the cue in the order of these lines, and an RPC named twice is listed twice.
    if (found(rpc, "rpc != NULL", name.c_str()))
        sounds.back()->rpcs.push_back(rpc);
}

// The category stays a name and is not looked up among the categories, so an unknown one is not
// reported here.
void cSoundBank::soundCategoryEntryProperty(const char* line)
{
    if (startsWith(line, "Name = "))
        sounds.back()->categoryName = readCharProperty(line, "Name = ");
}

void cSoundBank::trackProperty(const char* line)
{
    if (startsWith(line, "Volume = "))
        sounds.back()->tracks.back()->volume = readIntProperty(line, "Volume = ");
}

void cSoundBank::waveEntryProperty(const char* line)
{
    if (!startsWith(line, "Entry Name = "))
        return;
    const std::string name = readCharProperty(line, "Entry Name = ");
    tWaveEntry* wave = findByName(waveEntries, name);
    // Each name that resolves replaces the track's wave, so with several wave entries in one track
    // the last one found stays.
    if (found(wave, "wave != NULL", name.c_str()))
        sounds.back()->tracks.back()->wave = wave;
}

void cSoundBank::cueProperty(const char* line)
{
    if (startsWith(line, "Name = "))
        cues.back()->name = readCharProperty(line, "Name = ");
}

void cSoundBank::soundEntryProperty(const char* line)
{
    if (!startsWith(line, "Name = "))
        return;
    const std::string name = readCharProperty(line, "Name = ");
    tSound* sound = findByName(sounds, name);
    // A cue keeps one sound: with several sound entries, the last one found is used. The pointer
    // is not owning; the sound belongs to the bank's list.
    if (found(sound, "sound != NULL", name.c_str()))
        cues.back()->sound = sound;
}

// Answers NULL when there is no memory for the bank object.
IBase* newSoundBank()
{
    return new (std::nothrow) cSoundBank;
}
