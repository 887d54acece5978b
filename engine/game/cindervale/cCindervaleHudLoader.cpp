/*
 * Turns the HUD layout text into tables and loaded levels. load() drives it: readFile fills the
 * text, readHeader and readHud walk it through readLine, and the element readers append to the
 * tables with sscanf patterns that rely on the spacing normaliseLine produces. Then loadScene and
 * loadCharacterSet bring in the levels, and the script block receives plain pointers to the
 * tables. The script environment has to be set before load(), and the loader has to outlive the
 * block's use of the tables.
 */
#include "engine/game/cindervale/cCindervaleHudLoader.h"

#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cInstancePool.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/files/platformFiles.h"

#include <glm/glm.hpp>

#include <cfloat>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <strings.h>

namespace {

// An attribute value is at most 127 characters: every "%s" of a pattern is bounded by it.
#define HUD_VALUE "%127s"
// The 127 characters plus the terminating zero sscanf adds. Raise it together with the width in
// HUD_VALUE, or sscanf writes past the buffers.
constexpr size_t VALUE_SIZE = 128;

// The null entry ends the list, as loadScene passes no count.
const char* const HUD_GROUPS[] = {"hud", "achi", "yes_no", "air_lines", "pause", "wrongway", "summary_screen",
                                  "sumscr_contrest", "tutorial_finished", "tutorial_screen", "trophy",
                                  "award_header", "award_medal", "award_achi", "award_cars", "award_track",
                                  "award_buttons", nullptr};

// Ignores case and looks at the prefix only. Closing tags are tested with a blank before '>'
// because normaliseLine puts one there: "</hud>" arrives as "</hud >".
bool beginsWith(const char* line, const char* prefix)
{
    return strncasecmp(line, prefix, std::strlen(prefix)) == 0;
}

// The element kind: the first token after '<', up to a blank or '>'.
void elementKind(const char* line, char (&kind)[32])
{
    // A line that does not start with '<' keeps this empty kind and so matches no element. "<label
    // name=" gives "label", "</hud >" gives "/hud".
    kind[0] = '\0';
    if (*line != '<')
        return;
    ++line;
    size_t n = 0;
    // The last condition keeps one byte for the terminating zero, so a kind is cut at 31
    // characters.
    while (line[n] && line[n] != ' ' && line[n] != '\t' && line[n] != '>' && n + 1 < sizeof(kind)) {
        kind[n] = line[n];
        ++n;
    }
    kind[n] = '\0';
}

// The old text is freed before the new one is copied, so value must not point into field. A
// repeated element thus replaces the earlier one without a leak.
void replaceText(char*& field, const char* value)
{
    std::free(field);
    field = value ? cCindervaleHudLoader::stripQuotes(value) : nullptr;
}

// Adds one zero-filled entry at the end; the caller finds it at count - 1. The table may move, so
// references to its entries taken earlier are stale afterwards, and T has to be plain data that
// can be moved as bytes. On failure the old table and count stay as they were.
template <class T> bool appendEntry(T*& table, uint8_t& count)
{
    // The count is 8 bits wide: past 255 it would wrap to 0 and lose the table's entries.
    if (count >= cCindervaleHudLoader::MAX_ENTRIES)
        return false;
    auto* grown = static_cast<T*>(std::realloc(table, (count + 1u) * sizeof(T)));
    if (!grown)
        return false;
    table = grown;
    std::memset(&table[count], 0, sizeof(T));
    ++count;
    return true;
}

// The world position of the object, as its transform writes it.
glm::vec3 worldPosition(IObject* object)
{
    float position[3] = {0.0f, 0.0f, 0.0f};
    if (cTransform* transform = object ? object->getTransform() : nullptr) {
        // Nothing runs between the two calls, so the position has to be written during
        // registration. Unregistering at once matters because the array is local: the transform
        // must not keep a pointer to it.
        transform->registerUpdatePointer(position, cTransform::UPDATE_WORLD_POSITION);
        transform->unRegisterUpdatePointer(position);
    }
    return glm::vec3(position[0], position[1], position[2]);
}

IRenderComponent* cindervaleHudLoaderRenderOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

} // namespace

// The zeros matter: null tables let realloc act as the first allocation, and position and
// lineNumber both at 0 tell readLine that nothing has been read yet.
cCindervaleHudLoader::cCindervaleHudLoader()
    : text(nullptr), length(0), position(0), line(lineBuffer), xmlVersion(nullptr), hudVersion(nullptr),
      hudScriptEnvironment(nullptr), sceneName(nullptr), cameraName(nullptr), wideScreenDisplacementX(0.0f),
      characterSets(nullptr), labels(nullptr), objects(nullptr), nCharacterSet(0), nLabel(0), nObject(0),
      hudLevel(nullptr), lineNumber(0)
{
    std::memset(lineBuffer, 0, sizeof(lineBuffer));
}

// Frees the tables and removes the levels. The script block holds pointers to these same tables,
// so it must no longer be used by then. Scene objects in the object table are only referred to, so
// they are not freed here.
cCindervaleHudLoader::~cCindervaleHudLoader()
{
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    std::free(text);
    std::free(xmlVersion);
    std::free(hudVersion);
    std::free(sceneName);
    std::free(cameraName);
    for (uint8_t i = 0; i < nCharacterSet; ++i) {
        tCharacterSet& set = characterSets[i];
        if (set.level && loader)
            loader->removeLevel(set.level);
        std::free(set.name);
        std::free(set.objectDir);
        for (char* name : set.characterObjectNames)
            std::free(name);
    }
    for (uint8_t i = 0; i < nLabel; ++i) {
        std::free(labels[i].name);
        std::free(labels[i].text);
    }
    for (uint8_t i = 0; i < nObject; ++i) {
        std::free(objects[i].name);
        for (uint8_t m = 0; m < objects[i].modifierCount; ++m) {
            std::free(objects[i].modifiers[m].refValue);
            std::free(objects[i].modifiers[m].type);
        }
        std::free(objects[i].modifiers);
    }
    std::free(characterSets);
    std::free(labels);
    std::free(objects);
    if (hudLevel && loader)
        loader->removeLevel(hudLevel);
}

ILevel* cCindervaleHudLoader::getHudLevel()
{
    return hudLevel;
}

// XOR undoes itself, so one routine serves both directions, provided it starts at the first byte
// of the text: byte 20 uses key byte 5 (20 mod 15). The key's last byte is its terminating zero,
// so bytes 14, 29 and so on stay unchanged.
void cCindervaleHudLoader::scramble(char* bytes, size_t count)
{
    for (size_t i = 0; i < count; ++i)
        bytes[i] = static_cast<char>(bytes[i] ^ KEY[i % KEY_LENGTH]);
}

// The caller frees the copy with std::free. For "middle" in quotes, 8 characters, begin is 1 and
// end is 7, which leaves 6 bytes.
char* cCindervaleHudLoader::stripQuotes(const char* value)
{
    size_t begin = 0;
    size_t end = std::strlen(value);
    if (end > 0 && value[0] == '"')
        begin = 1;
    // Comparing with begin keeps a lone quote from being counted twice: it yields an empty string
    // rather than a negative length.
    if (end > begin && value[end - 1] == '"')
        --end;
    char* copy = static_cast<char*>(std::malloc(end - begin + 1));
    std::memcpy(copy, value + begin, end - begin);
    copy[end - begin] = '\0';
    return copy;
}

bool cCindervaleHudLoader::readFile()
{
    auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER);
    if (!files)
        return false;
    char cacheName[256];
    std::snprintf(cacheName, sizeof(cacheName), "%s.bin", FILE_NAME);
    // The cache stands in for a missing layout file only: beside the file, a cache newer by its
    // time may have been made from another text (a file put back with its old time), and one
    // made from the file as it is holds nothing more than the file.
    const bool fromCache = files->getFileTime(FILE_NAME) == -1 && files->getFileTime(cacheName) != -1;
    cBinaryFile* file = files->openBinaryFile(fromCache ? cacheName : FILE_NAME, IFile::READ);
    if (!file)
        return false;
    const int64_t size = file->getSize();
    // A length that does not fit the 32-bit count is no layout file.
    if (size < 0 || size >= static_cast<int64_t>(UINT32_MAX)) {
        files->closeFile(file);
        return false;
    }
    std::free(text);
    // One zeroed byte more than the file keeps the text terminated. The length is what read()
    // returned, not the file size, so a short read is not parsed beyond its end.
    text = static_cast<char*>(std::calloc(static_cast<size_t>(size) + 1, 1));
    length = text ? static_cast<uint32_t>(file->read(text, static_cast<size_t>(size))) : 0;
    files->closeFile(file);
    // Both are reset together, since readLine takes the pair of zeros as the start of the text.
    position = 0;
    lineNumber = 0;
    if (!text)
        return false;
    if (fromCache)
        scramble(text, length);
    return true;
}

// Scrambles a copy, so the text itself stays readable. After a load from the cache this writes the
// same bytes back.
void cCindervaleHudLoader::writeCache()
{
    char cacheName[256];
    std::snprintf(cacheName, sizeof(cacheName), "%s.bin", FILE_NAME);
    // Beside the working folder, as the file manager's root may lie elsewhere.
    if (char* copy = static_cast<char*>(std::malloc(length + 1))) {
        std::memcpy(copy, text, length);
        scramble(copy, length);
        // A cache cut short is removed: read in place of a missing HUD file, it would be another HUD.
        platform::writeWholeFile(cacheName, copy, length);
        std::free(copy);
    }
}

// Rewrites one raw line into the spacing the sscanf patterns need: no leading blanks, a blank
// before an opening quote, after a closing one and before '>'. "%127s" reads up to the next blank,
// so without the one after the closing quote a value would swallow what follows it. For the same
// reason a value must hold no blank itself. <camera name="cam"> becomes <camera name= "cam" >.
void cCindervaleHudLoader::normaliseLine(const char* raw, size_t count)
{
    std::memset(lineBuffer, 0, sizeof(lineBuffer));
    size_t start = 0;
    while (start < count && (raw[start] == ' ' || raw[start] == '\t'))
        ++start;
    size_t out = 0;
    bool open = false;
    bool fits = true;
    auto put = [&](char c) {
        // Leaves the last byte for the terminating zero, so 1023 characters fit, added blanks
        // included.
        if (out + 1 >= LINE_SIZE) {
            fits = false;
            return;
        }
        lineBuffer[out++] = c;
    };
    for (size_t i = start; i < count && fits; ++i) {
        const char c = raw[i];
        if (c == '"') {
            // The flag open tells the two kinds of quote apart: an opening quote gets its blank in
            // front, a closing one behind, and neither gets a second blank.
            if (!open && out > 0 && lineBuffer[out - 1] != ' ')
                put(' ');
            put(c);
            if (open && i + 1 < count && raw[i + 1] != ' ')
                put(' ');
            open = !open;
            continue;
        }
        if (c == '>' && out > 0 && lineBuffer[out - 1] != ' ')
            put(' ');
        put(c);
    }
    if (!fits) {
        LOG_WRN(GAME, "Line %u of <%s> is longer than %u characters: skipped.", lineNumber, FILE_NAME,
                static_cast<unsigned>(LINE_SIZE - 1));
        // A cut line could still match a pattern with a wrong value, so it is emptied; callers
        // then see an element of no kind and pass over it.
        std::memset(lineBuffer, 0, sizeof(lineBuffer));
    }
    line = lineBuffer;
}

// Moves to the next line and leaves it normalised in line. Only text ended by a newline counts as
// a line, so the closing hud tag needs one after it. False means the text is used up.
bool cCindervaleHudLoader::readLine()
{
    if (!text)
        return false;
    // position is the newline that ended the last line, so the next line starts one further. The
    // line number is tested too because an empty first line also leaves position at 0; without it
    // that line would be read again and again.
    const uint32_t begin = lineNumber == 0 && position == 0 ? 0 : position + 1;
    std::memset(lineBuffer, 0, sizeof(lineBuffer));
    if (begin >= length)
        return false;
    const char* feed = static_cast<const char*>(std::memchr(text + begin, '\n', length - begin));
    if (!feed)
        return false;
    ++lineNumber;
    position = static_cast<uint32_t>(feed - text);
    normaliseLine(text + begin, position - begin);
    return true;
}

bool cCindervaleHudLoader::readHeader()
{
    char value[VALUE_SIZE];
    // The result of sscanf counts converted values only, so anything after the last value goes
    // unchecked. The value still has its quotes here, as it does not pass through stripQuotes.
    if (!readLine() || std::sscanf(line, "<?xml version=" HUD_VALUE "?>", value) != 1)
        return false;
    std::free(xmlVersion);
    xmlVersion = duplicateString(value);
    return true;
}

// Succeeds only on reaching the closing hud tag; running out of lines fails the load. Unknown
// elements are passed over. A malformed scene, camera or wide-screen element fails the whole
// layout, while a malformed label costs only itself.
bool cCindervaleHudLoader::readHud()
{
    char value[VALUE_SIZE];
    if (!readLine() || std::sscanf(line, "<hud version=" HUD_VALUE ">", value) != 1)
        return false;
    std::free(hudVersion);
    hudVersion = duplicateString(value);
    for (;;) {
        if (!readLine())
            return false;
        if (beginsWith(line, "</hud >"))
            return true;
        char kind[32];
        elementKind(line, kind);
        if (strcasecmp(kind, "loadScene") == 0) {
            if (std::sscanf(line, "<loadScene name=" HUD_VALUE " />", value) != 1)
                return false;
            replaceText(sceneName, value);
        } else if (strcasecmp(kind, "camera") == 0) {
            if (std::sscanf(line, "<camera name=" HUD_VALUE " />", value) != 1)
                return false;
            replaceText(cameraName, value);
        } else if (strcasecmp(kind, "wideScreen") == 0) {
            float displacement = 0.0f;
            // "%f" accepts no quote, so numbers stand bare in the layout, unlike text values.
            if (std::sscanf(line, "<wideScreen displacementX=%f />", &displacement) != 1)
                return false;
            wideScreenDisplacementX = displacement;
        } else if (strcasecmp(kind, "characterset") == 0) {
            if (!readCharacterSet())
                return false;
        } else if (strcasecmp(kind, "label") == 0) {
            // Labels look up their character set among those read so far, so a set has to come
            // before the labels that use it.
            readLabel();
        } else if (strcasecmp(kind, "object") == 0) {
            if (!readObject())
                return false;
        }
    }
}

// False only when the text ends inside the block. If the opening line does not match, true is
// returned and readHud passes over the block's lines as unknown elements.
bool cCindervaleHudLoader::readCharacterSet()
{
    char name[VALUE_SIZE];
    char folder[VALUE_SIZE];
    if (std::sscanf(line, "<characterSet name=" HUD_VALUE " objectDir=" HUD_VALUE " >", name, folder) != 2)
        return true;
    if (!KV_ASSERT_AS(GAME, nCharacterSet < 255, "nCharacterSet < 255") || !appendEntry(characterSets, nCharacterSet))
        return true;
    // Taken after the append, which may have moved the table; it stays valid through the loop
    // because nothing there adds another set.
    tCharacterSet& set = characterSets[nCharacterSet - 1];
    set.name = stripQuotes(name);
    set.objectDir = stripQuotes(folder);
    // The zero fill is not enough here, because 0 counts as a valid object key.
    for (uint32_t& id : set.characterObjectIDs)
        id = NO_GLYPH;
    for (;;) {
        if (!readLine())
            return false;
        if (beginsWith(line, "</characterSet >"))
            return true;
        if (!beginsWith(line, "<char"))
            continue;
        char code = 0;
        char objectName[VALUE_SIZE];
        // "%c" takes exactly one byte and does not skip blanks, so the space character can have a
        // glyph too.
        if (std::sscanf(line, "<char code= \"%c\" objectname=" HUD_VALUE " />", &code, objectName) != 2)
            continue;
        // char may be signed: byte 0xE9 would be -23 as an index, and the cast makes it 233. The
        // 256-entry tables cover the whole range.
        const auto index = static_cast<uint8_t>(code);
        replaceText(set.characterObjectNames[index], objectName);
        set.characterObjectIDs[index] = NO_GLYPH;
        set.characterAdvance[index] = 0.0f;
        set.characterHeight[index] = 0.0f;
    }
}

void cCindervaleHudLoader::readLabel()
{
    char name[VALUE_SIZE], dynamic[VALUE_SIZE], align[VALUE_SIZE], charset[VALUE_SIZE], material[VALUE_SIZE];
    char value[VALUE_SIZE];
    float fixSize = 0.0f;
    // The last attribute decides where the text comes from: with refValue the label stores a name
    // to look up in the environment, with value the text itself. Both patterns convert seven
    // values in the same order, so one call handles either.
    const bool fromEnvironment = std::strstr(line, "refValue") != nullptr;
    const char* pattern = fromEnvironment
        ? "<label name=" HUD_VALUE " dynamic=" HUD_VALUE " align=" HUD_VALUE " fixSize=%f charset=" HUD_VALUE
          " material=" HUD_VALUE " refValue=" HUD_VALUE " />"
        : "<label name=" HUD_VALUE " dynamic=" HUD_VALUE " align=" HUD_VALUE " fixSize=%f charset=" HUD_VALUE
          " material=" HUD_VALUE " value=" HUD_VALUE " />";
    if (std::sscanf(line, pattern, name, dynamic, align, &fixSize, charset, material, value) != 7)
        return;
    int32_t alignment = 0;
    // The values still carry their quotes, so the comparisons include them.
    if (std::strcmp(align, "\"left\"") == 0) {
        alignment = ALIGN_LEFT;
    } else if (std::strcmp(align, "\"right\"") == 0) {
        alignment = ALIGN_RIGHT;
    } else if (std::strcmp(align, "\"middle\"") == 0) {
        alignment = ALIGN_MIDDLE;
    } else {
        LOG_WRN(GAME, "Label alignment <%s> is not supported!", align);
        return;
    }
    char* setName = stripQuotes(charset);
    // An int, so that -1 can mean not found while 0 to 254 remain usable indices. The first set
    // with the name wins.
    int set = -1;
    for (uint8_t i = 0; i < nCharacterSet && set < 0; ++i)
        if (std::strcmp(characterSets[i].name, setName) == 0)
            set = i;
    std::free(setName);
    if (set < 0) {
        LOG_WRN(GAME, "Invalid characterSet name: <%s>!", charset);
        return;
    }
    // The entry is appended only after the checks above, so a rejected label leaves no half-filled
    // row.
    if (!KV_ASSERT_AS(GAME, nLabel < 255, "nLabel < 255") || !appendEntry(labels, nLabel))
        return;
    tLabel& label = labels[nLabel - 1];
    label.name = stripQuotes(name);
    label.text = stripQuotes(value);
    label.alignment = alignment;
    label.fixSize = fixSize;
    label.characterSet = static_cast<uint8_t>(set);
    label.refValueFromEnvironment = fromEnvironment ? 1 : 0;
    label.dynamic = std::strcmp(dynamic, "\"true\"") == 0 ? 1 : 0;
    label.visible = 1;

    char* materialName = stripQuotes(material);
    char path[VALUE_SIZE + 8];
    std::snprintf(path, sizeof(path), "custom/%s", materialName);
    std::free(materialName);
    // The material is needed just for its diffuse colour and is released at once. Without it the
    // colour stays at the zeros of appendEntry.
    if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER)) {
        if (IMaterial* found = materials->getMaterial(path, -1.0f)) {
            label.color[0] = found->getDiffuseR();
            label.color[1] = found->getDiffuseG();
            label.color[2] = found->getDiffuseB();
            materials->releaseMaterial(found);
        }
    }
}

bool cCindervaleHudLoader::readObject()
{
    char name[VALUE_SIZE];
    if (std::sscanf(line, "<object name=" HUD_VALUE ">", name) != 1)
        return true;
    if (!KV_ASSERT_AS(GAME, nObject < 255, "nObject < 255") || !appendEntry(objects, nObject))
        return true;
    // Holds for the whole block: the loop below grows only this entry's own modifier table, never
    // the object table.
    tObject& entry = objects[nObject - 1];
    entry.name = stripQuotes(name);
    bool open = true;
    for (;;) {
        if (!readLine())
            return false;
        if (beginsWith(line, "</object >"))
            return true;
        if (!open || !beginsWith(line, "<transform"))
            continue;
        char refValue[VALUE_SIZE], type[VALUE_SIZE];
        float low = 0.0f, high = 0.0f;
        if (std::sscanf(line, "<transform refValue=" HUD_VALUE " type=" HUD_VALUE " min=%f max=%f />", refValue, type,
                        &low, &high) != 4) {
            // The object ends here; the rest of its block is skipped.
            open = false;
            continue;
        }
        if (!KV_ASSERT_AS(GAME, entry.modifierCount < 255, "object->modifierCount < 255") ||
            !appendEntry(entry.modifiers, entry.modifierCount))
            continue;
        // Fetched anew for each modifier, as the append may have moved the table.
        tModifier& modifier = entry.modifiers[entry.modifierCount - 1];
        modifier.refValue = stripQuotes(refValue);
        modifier.type = stripQuotes(type);
        modifier.min = low;
        modifier.max = high;
    }
}

void cCindervaleHudLoader::loadScene(cCindervaleHudScriptNativeStruct::tStruct* block)
{
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    char path[VALUE_SIZE + 16];
    std::snprintf(path, sizeof(path), "levels\\%s", sceneName);
    hudLevel = loader ? loader->loadLevelNow(path, nullptr, nullptr) : nullptr;
    if (!hudLevel) {
        LOG_WRN(GAME, "Failed to load the HUD scene <%s>!", path);
        return;
    }
    // A null-terminated list; without a block it is simply empty.
    IRenderTarget* targets[] = {block ? block->renderTarget : nullptr, nullptr};
    if (block)
        hudLevel->setCameraContainer(block->cameraContainer);
    hudLevel->setRenderTargets(targets);
    hudLevel->setActiveGroups(HUD_GROUPS);
    // Camera container, targets and groups are set before this call, and the group index and the
    // objects are looked up after it; keep that order.
    hudLevel->finishLoading();
    if (block) {
        block->level = hudLevel;
        block->hudGroupId = hudLevel->getGroupIndex("hud");
    }
    // If the scene failed to load this is not reached, and the object pointers stay null.
    for (uint8_t i = 0; i < nObject; ++i)
        objects[i].object = hudLevel->getObjectByName(objects[i].name);
}

// Loads one set's level and fills the glyph ids and metrics by character code. Codes without an
// object name are passed over, and a level that fails to load leaves the ids at NO_GLYPH.
void cCindervaleHudLoader::loadCharacterSet(tCharacterSet& set, cCindervaleHudScriptNativeStruct::tStruct* block)
{
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    auto* pool = kernelSingleton<cInstancePool>(ClassID::INSTANCE_POOL);
    // The digits are measured when first drawn; every other set carries its metrics in its level.
    const bool measuredLater = std::strcmp(set.name, "lcdnumbers") == 0;
    char path[2 * VALUE_SIZE + 32];
    // For a folder "font" the first form gives levels/font.kvl, the second levels/font/font.kvl.
    if (measuredLater)
        std::snprintf(path, sizeof(path), "levels/%s.kvl", set.objectDir);
    else
        std::snprintf(path, sizeof(path), "levels/%s/%s.kvl", set.objectDir, set.objectDir);
    set.level = loader ? loader->loadLevelNow(path, nullptr, nullptr) : nullptr;
    if (!set.level) {
        LOG_WRN(GAME, "Failed to load the character set <%s> from <%s>!", set.name, path);
        return;
    }
    set.level->finishLoading();
    IRenderTarget* hudTarget = block ? block->renderTarget : nullptr;
    for (int code = 0; code < 256; ++code) {
        const char* glyph = set.characterObjectNames[code];
        if (!glyph)
            continue;
        char file[2 * VALUE_SIZE + 16];
        std::snprintf(file, sizeof(file), "/levels/%s/%s", set.objectDir, glyph);
        if (measuredLater) {
            const int32_t key = set.level->getObject(file);
            set.characterObjectIDs[code] = key < 0 ? NO_GLYPH : static_cast<uint32_t>(key);
            KV_ASSERT_AS(GAME, set.characterObjectIDs[code] != NO_GLYPH,
                         "charSet->characterObjectIDs[chIdx] != 0xffffffff");
            // FLT_MAX marks a metric as not yet measured.
            set.characterAdvance[code] = FLT_MAX;
            set.characterHeight[code] = FLT_MAX;
            continue;
        }
        char objectName[4 * VALUE_SIZE];
        // The level names a placed glyph by folder, code and file: folder "font", code 65 and
        // glyph "a" give font_65(/levels/font/a).
        std::snprintf(objectName, sizeof(objectName), "%s_%d(/levels/%s/%s)", set.objectDir, code, set.objectDir,
                      glyph);
        IObject* object = set.level->getObjectByName(objectName);
        // Only an exact name is accepted; otherwise the code keeps NO_GLYPH and zero metrics.
        if (!object || std::strcmp(object->getObjectName(), objectName) != 0)
            continue;
        const int32_t key = pool ? pool->find(file, set.level) : -1;
        set.characterObjectIDs[code] = key < 0 ? NO_GLYPH : static_cast<uint32_t>(key);
        KV_ASSERT_AS(GAME, set.characterObjectIDs[code] != NO_GLYPH, "charSet->characterObjectIDs[chIdx] != 0xffffffff");
        IRenderComponent* render = cindervaleHudLoaderRenderOf(object);
        // The placed glyph serves for measuring, so it is taken off the HUD's target.
        if (render && hudTarget)
            hudTarget->removeRenderComponent(render);
        ILodData* lod = render ? render->getLodData() : nullptr;
        if (IGeometry* geometry = lod ? lod->getGeometry(-1.0f) : nullptr) {
            glm::vec4 low(0.0f), high(0.0f);
            geometry->getMinMax(low, high);
            set.characterHeight[code] = high.y - low.y;
        }
        const glm::vec3 at = worldPosition(object);
        // The object's position carries the metrics: a glyph placed at x 0.6 and y 0.05 has an
        // advance of 0.6 and a horizontal offset of 0.05.
        set.characterAdvance[code] = at.x;
        set.characterOffsetX[code] = at.y;
    }
}

// Reads the layout, then loads the levels, then fills the block. If reading fails midway, no level
// is loaded and the block is left untouched, though rows read so far stay in the tables until the
// destructor.
void cCindervaleHudLoader::load()
{
    if (!readFile()) {
        LOG_WRN(GAME, "Failed to open file <%s>!", FILE_NAME);
        return;
    }
    // A missing header is only logged. Its line has been consumed either way, so readHud starts on
    // the next one.
    if (!readHeader()) {
        LOG_WRN(GAME, "Header not found in <%s>!", FILE_NAME);
    }
    const bool read = readHud();
    // Only a layout that was read whole is kept for the next race.
    if (read)
        writeCache();
    // The tables hold their own copies of the strings, so the text can go before the levels are
    // loaded.
    std::free(text);
    text = nullptr;
    length = 0;
    position = 0;
    if (!read) {
        LOG_WRN(GAME, "Hud load failed from <%s>!", FILE_NAME);
        return;
    }
    KV_ASSERT_AS(GAME, hudScriptEnvironment != nullptr, "hudScriptEnvironment != NULL");
    auto* block = hudScriptEnvironment ? static_cast<cCindervaleHudScriptNativeStruct::tStruct*>(
                                             hudScriptEnvironment->getParameter(cCindervaleHudScriptNativeStruct::NAME))
                                       : nullptr;
    if (sceneName)
        loadScene(block);
    for (uint8_t i = 0; i < nCharacterSet; ++i)
        loadCharacterSet(characterSets[i], block);
    // Without a block the tables and levels are still there for the getters.
    if (!block)
        return;
    block->wideScreenDisplacementX = wideScreenDisplacementX;
    // The block gets the table pointers themselves, so this has to follow the last append, which
    // could still move a table.
    block->labels = labels;
    block->nLabel = nLabel;
    block->characterSets = characterSets;
    block->nCharacterSet = nCharacterSet;
    block->objectsWithModifier = objects;
    block->nObjectWithModifier = nObject;
}
