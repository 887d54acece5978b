#pragma once

#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"

#include <cstddef>
#include <cstdint>

class ILevel;
class IObject;
class IScriptEnvironment;
class cLevel;

// Reads the racing HUD's layout, "hud.xml" (or its scrambled copy "hud.xml.bin"), a
// line-oriented XML dialect: loads the HUD scene and one glyph level per character set,
// resolves the named scene objects, measures the glyphs and hands the three tables (character
// sets, labels, objects with modifiers) to the HUD script's block. The tables stay the
// loader's: the game class keeps the loader until the race ends.
class cCindervaleHudLoader {
public:
    static constexpr const char* FILE_NAME = "hud.xml";
    // The scramble key: the text and its terminating zero, 15 bytes.
    static constexpr const char KEY[] = "PLOMBA_RIV_KES";
    static constexpr size_t KEY_LENGTH = sizeof(KEY);
    static constexpr size_t LINE_SIZE = 1024;
    static constexpr uint32_t NO_GLYPH = 0xFFFFFFFFu;
    static constexpr uint8_t MAX_ENTRIES = 255;

    struct tCharacterSet {
        char* name;
        char* objectDir;
        char* characterObjectNames[256];
        uint32_t characterObjectIDs[256];
        float characterAdvance[256];
        float characterHeight[256];
        float characterOffsetX[256];
        cLevel* level;
    };

    enum tAlignment : int32_t { ALIGN_LEFT = 0, ALIGN_RIGHT = 1, ALIGN_MIDDLE = 2 };

    struct tLabel {
        char* name;
        char* text;
        int32_t alignment;
        float fixSize;
        float color[3];
        uint8_t characterSet;
        uint8_t refValueFromEnvironment;
        uint8_t dynamic;
        uint8_t redraw;
        uint8_t visible;
    };

    struct tModifier {
        char* refValue;
        char* type;
        float min;
        float max;
    };

    struct tObject {
        char* name;
        IObject* object;
        tModifier* modifiers;
        uint8_t modifierCount;
    };

    cCindervaleHudLoader();
    ~cCindervaleHudLoader();
    cCindervaleHudLoader(const cCindervaleHudLoader&) = delete;
    cCindervaleHudLoader& operator=(const cCindervaleHudLoader&) = delete;

    void setHudScriptEnvironment(IScriptEnvironment* environment) { hudScriptEnvironment = environment; }
    // Reads, builds and hands over everything; failures are logged.
    void load();
    ILevel* getHudLevel();
    const char* getCameraName() const { return cameraName; }

    float getWideScreenDisplacementX() const { return wideScreenDisplacementX; }
    tCharacterSet* getCharacterSets() const { return characterSets; }
    tLabel* getLabels() const { return labels; }
    tObject* getObjects() const { return objects; }
    uint8_t getNCharacterSet() const { return nCharacterSet; }
    uint8_t getNLabel() const { return nLabel; }
    uint8_t getNObject() const { return nObject; }
    const char* getXmlVersion() const { return xmlVersion; }

    // Scrambles or unscrambles the bytes in place (byte i with key byte i mod 15).
    static void scramble(char* bytes, size_t length);
    // A heap copy without one leading and one trailing double quote.
    static char* stripQuotes(const char* text);

private:
    // "hud.xml", or its cache when the file is missing, into the text.
    bool readFile();
    // The text, scrambled, as "hud.xml.bin".
    void writeCache();
    bool readHeader();
    bool readHud();
    bool readCharacterSet();
    void readLabel();
    bool readObject();
    bool readLine();
    void normaliseLine(const char* raw, size_t length);
    void loadScene(cCindervaleHudScriptNativeStruct::tStruct* block);
    void loadCharacterSet(tCharacterSet& set, cCindervaleHudScriptNativeStruct::tStruct* block);

    char* text;
    uint32_t length;
    uint32_t position;
    char lineBuffer[LINE_SIZE];
    char* line;
    char* xmlVersion;
    char* hudVersion;
    IScriptEnvironment* hudScriptEnvironment;
    char* sceneName;
    char* cameraName;
    float wideScreenDisplacementX;
    tCharacterSet* characterSets;
    tLabel* labels;
    tObject* objects;
    uint8_t nCharacterSet;
    uint8_t nLabel;
    uint8_t nObject;
    cLevel* hudLevel;
    // Number of the line last read, for messages.
    uint32_t lineNumber;
};
