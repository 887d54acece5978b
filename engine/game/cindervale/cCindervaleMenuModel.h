#pragma once

#include <cstdint>
#include <string>
#include <vector>

class ILevel;
class IObject;
class cNearData;

// The racing menu as "menu.xml" describes it: character sets, pages with their labels, points,
// actions and input fields, and the load sequences. The reader fills it once; the pages' run-time
// parts (active point, glyph pools, current texts) live in the same records.

struct tCindervaleMenuColour {
    float r = 1.0f, g = 1.0f, b = 1.0f, a = 1.0f;
};

// Event types of a load sequence, in the file's numbering.
enum tCindervaleMenuEventType : int32_t {
    EVENT_DO_NOTHING = 0,
    EVENT_LOADIMAGE = 1,
    EVENT_DELETEIMAGE = 2,
    EVENT_LOADPAGE = 3,
    EVENT_KILLMENU = 4,
    EVENT_INITGAME = 5,
    EVENT_KILLGAME = 6,
    EVENT_SLEEP = 7,
    EVENT_FADEOUT = 8,
    EVENT_FADEOUT_NITRO_FLAME = 9,
    EVENT_FADEIN = 10,
    EVENT_EXIT = 11,
    EVENT_VIDEOPLAY = 12,
    EVENT_PLAYMUSIC = 13,
    EVENT_PAUSEGAME = 14,
    EVENT_UNPAUSEGAME = 15,
    EVENT_CREATE_ANIMATED_RACE_LOADING_SCREEN = 16,
    EVENT_DELETE_ANIMATED_RACE_LOADING_SCREEN = 17,
    EVENT_CREATE_ANIMATED_GAME_LOADING_SCREEN = 18,
    EVENT_DELETE_ANIMATED_GAME_LOADING_SCREEN = 19,
    EVENT_CREATE_ANIMATED_MENU_LOADING_SCREEN = 20,
    EVENT_DELETE_ANIMATED_MENU_LOADING_SCREEN = 21,
    NUM_EVENT_TYPES = 22,
};

// Commands of a page action, in the file's numbering (0: the action only plays its sound and
// hides or shows its groups).
enum tCindervaleMenuCommand : int32_t {
    COMMAND_NONE = 0,
    COMMAND_NEXT_POINT = 1,
    COMMAND_NEXT_PAGE = 2,
    COMMAND_NEXT_LOAD_SEQUENCE = 3,
    COMMAND_CHANGE_MAP = 4,
    COMMAND_CHANGE_RACE = 5,
    COMMAND_CHANGE_CAR = 6,
    COMMAND_CHANGE_PAINT = 7,
    COMMAND_CHANGE_TYPE = 8,
    COMMAND_CHANGE_MODEL = 9,
    COMMAND_INCREASE = 10,
    COMMAND_DECREASE = 11,
    COMMAND_SELECT_PROFILE = 12,
    COMMAND_ENTER_CHAT_MESSAGE = 13,
    COMMAND_CANCEL_CHAT_MESSAGE = 14,
    COMMAND_SEND_CHAT_MESSAGE = 15,
    COMMAND_SELECT_MUSIC_TRACK = 16,
    COMMAND_SET_READY_FLAG = 17,
    COMMAND_DEFAULT_SETTINGS = 18,
    COMMAND_REBIND_CONTROL = 19,
    COMMAND_CHANGE_INPUT_DEVICE = 20,
    COMMAND_SHOW_ARE_YOU_SURE_BOX = 21,
};

struct tCindervaleMenuEvent {
    int32_t type = EVENT_DO_NOTHING;
    // Image, page, music, video or picture name; empty when the event has none.
    std::string text;
    bool hasText = false;
    // Sleep: the written seconds; fades: half of them.
    float seconds = 0.0f;
    // canSkip or volumeChange.
    int32_t flag = 0;
};

struct tCindervaleLoadSequence {
    bool named = false;
    std::string name;
    std::vector<tCindervaleMenuEvent> events;
};

struct tCindervaleCharacterSet {
    static constexpr uint32_t NO_GLYPH = 0xFFFFFFFFu;

    std::string name;
    std::string objectDir;
    std::string glyphNames[256];
    uint32_t objectIds[256];
    float widths[256] = {};
    float heights[256] = {};
    float shifts[256] = {};
    ILevel* level = nullptr;

    tCindervaleCharacterSet()
    {
        for (uint32_t& id : objectIds)
            id = NO_GLYPH;
    }
};

struct tCindervaleMenuPoint {
    struct tRecolour {
        std::string target;
        // 0 a label, 1 a level object.
        int32_t kind = 0;
        tCindervaleMenuColour colour;
    };
    struct tVisibility {
        std::string name;
        uint8_t visible = 0;
    };

    std::string id;
    std::string objectName;
    // The screen hit area: four edges, each a distance and a normal.
    float hitDistances[4] = {};
    float hitNormals[4][3] = {};
    std::string cameraTarget;
    bool hasCameraTarget = false;
    std::vector<tRecolour> recolours;
    std::vector<tVisibility> visibilities;
};

struct tCindervaleMenuLabel {
    static constexpr int32_t ALIGN_LEFT = 0;
    static constexpr int32_t ALIGN_RIGHT = 1;
    static constexpr int32_t ALIGN_MIDDLE = 2;
    static constexpr uint8_t TEXT_LENGTH = 128;

    struct tGlyph {
        IObject* object = nullptr;
        cNearData* nearData = nullptr;
        uint8_t inUse = 0;
    };

    std::string name;
    // The value text, or the name of the menu struct member (hasRefValue).
    std::string value;
    bool hasValue = false;
    std::string format;
    bool hasFormat = false;
    // What the glyphs show now.
    std::string currentText;
    // The frame the glyphs stand on (position, then the three axis rows) and each glyph in use
    // with its distance along the frame's X axis: a frame that moves takes its glyphs along.
    struct tPlacedGlyph {
        IObject* object = nullptr;
        float along = 0.0f;
    };
    float anchor[16] = {};
    std::vector<tPlacedGlyph> placed;
    std::vector<tGlyph> glyphs[256];
    int32_t align = ALIGN_LEFT;
    float fixSize = 0.0f;
    tCindervaleMenuColour colour;
    uint8_t characterSet = 255;
    bool hasRefValue = false;
    bool dynamic = false;
    bool colourChanged = false;
    bool disabled = false;
};

struct tCindervaleMenuAction {
    std::string pointId;
    uint16_t key = 0;
    uint8_t turnOver = 0;
    std::string parameter;
    bool hasParameter = false;
    int32_t command = COMMAND_NONE;
    int32_t amount = 0;
    int32_t limit = 0;
    int32_t turnOverVal = 0;
    std::string playSound;
    std::string hideGroup;
    std::string showGroup;
};

struct tCindervaleMenuInputField {
    std::string id;
    std::string refValue;
    uint32_t maxLength = 10;
};

struct tCindervaleMenuPage {
    std::string name;
    std::string groupName;
    std::string initialPoint;
    bool hasInitialPoint = false;
    tCindervaleMenuPoint* activePoint = nullptr;
    std::vector<tCindervaleMenuLabel> labels;
    std::vector<tCindervaleMenuPoint> points;
    std::vector<tCindervaleMenuAction> actions;
    std::vector<tCindervaleMenuInputField> inputFields;

    tCindervaleMenuPoint* findPoint(const std::string& id);
    tCindervaleMenuLabel* findLabel(const std::string& labelName);
};

struct tCindervaleMenuModel {
    // At most this many character sets, pages, load sequences, and entries of one page's lists
    // (their counts are 8-bit).
    static constexpr uint32_t MAX_ENTRIES = 255;

    std::string environmentName;
    std::string levelFileName;
    std::vector<tCindervaleCharacterSet> characterSets;
    std::vector<tCindervaleMenuPage> pages;
    std::vector<tCindervaleLoadSequence> loadSequences;

    tCindervaleMenuPage* findPage(const std::string& name);
    // A NULL name finds the first unnamed sequence.
    tCindervaleLoadSequence* findLoadSequence(const char* name);
    int32_t findCharacterSet(const std::string& name) const;
};
