#pragma once

#include "engine/kernel/IInputComponent.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <glm/glm.hpp>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class IAction;
class ICursor;
class ILevel;
class IObject;
class IRenderTarget;
class IWindowComponent;
class ILineGeometry;

// The editor data block: the whole state of the editor script, in its environment under the
// name "cEditorScriptNativeStruct". The key members are bound to the editor's input component
// and read 1.0 for one frame after a press (the Ctrl keys while held).
struct tEditorScriptData {
    ILevel* level;
    ICursor* cursor;
    IWindowComponent* view;
    IRenderTarget* renderTarget;
    uint32_t* frozenInstanceIds;
    IAction* selectAction;
    IAction* moveAction;
    IAction* rotateAction;
    char levelFileName[260];
    char** graphNames;
    ILineGeometry** graphLineGeometries;
    IObject** graphLineObjects;
    uint32_t nGraphs;
    float keyUp, keyDown, keyLeft, keyRight, keyEsc;
    float mouseX, mouseY, prevMouseX, prevMouseY;
    float keyControlDown;
    float key1, key2, key3, key4;
    float keyE, keyF, keyG, keyH, keyL, keyQ, keyW;
    float keyInsert, keyDelete;
    float keyCtrlD, keyCtrlN, keyCtrlS, keyCtrlY, keyCtrlZ, keyCtrlShiftS, keyShiftF;
    uint16_t nFrozenInstanceIds;
    uint16_t defaultNumOfFrozenInstances;
    char** objectNamesNotToSave;
    float graphLineGeometryWidth;
    uint8_t actionEnabled;
    uint8_t editorIsActive;
    uint8_t inputComponentIndex;
    uint8_t state;
    int8_t graphType;
    uint8_t prevMouseButtonState;
    uint8_t isGraphLineArrowsEnabled;
    char padding[1];
};

class cEditorScriptNativeStruct : public NativeStruct {
public:
    enum tState : uint8_t { STATE_SELECT = 0, STATE_MOVE = 1, STATE_ROTATE = 2, STATE_GRAPH = 3 };
    static constexpr int8_t NUM_GRAPH_TYPES = 4;
    // The kinds as the games read them from the graphs' names: "graph.path.%04u" is a patrol's
    // path, water, swamp and wall graphs mark the field.
    static constexpr const char* graphTypeNames[NUM_GRAPH_TYPES] = {"path", "water", "swamp", "wall"};

    cEditorScriptNativeStruct();
};

// Registered for the editor's right panel; no script uses it.
struct tEditorRightPanelScriptData {
    float lastMouseX;
    float lastMouseY;
};

class cEditorRightPanelScriptNativeStruct : public NativeStruct {
public:
    cEditorRightPanelScriptNativeStruct();
};

// The editor's 27 keys, active in input scope 1 (the editing scope). Every key but the two Ctrl
// keys is a one-frame pulse: held reads 0.0.
class cEditorScriptInputComponent : public IInputComponent {
public:
    static constexpr uint16_t NUM_KEYS = 27;

    cEditorScriptInputComponent();

    bool resolve() override;
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return NUM_KEYS; }
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t index, float value) override;
    void handleAxisEvent(uint16_t index, float value) override { setControlValue(index, value); }
    // Every entry of that key code and modifier mask writes into the float.
    void bindKey(uint16_t keyCode, float* value, uint8_t modifiers);

private:
    struct tEntry {
        uint16_t keyCode;
        uint8_t modifiers;
        float* value;
    };
    tEntry keymap[NUM_KEYS];
};

// The level editor's script ("editorScript"): modes (select, move, rotate, graph), picking and
// dragging with the mouse, the level operations of its keys and graph editing. Every change is
// an action on the action queue, so that Ctrl+Z and Ctrl+Y undo and redo it.
class cEditorScript : public IScript {
public:
    static constexpr const char* STRUCT_NAME = "cEditorScriptNativeStruct";
    static constexpr const char* GRAPH_NODE_BOX = "/editor/box";
    static constexpr float PLACING_Z = 89.0f;
    static constexpr const char* WINDOW_TITLE = "Kovrane Editor";

    cEditorScript();
    ~cEditorScript() override;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* functionName, const char* parameters) override;

    static tEditorScriptData* dataOf(IScriptEnvironment* environment);
    cEditorScriptInputComponent* getInputComponent() { return inputComponent; }

    // ---- cEditorScript.cpp: keys, modes, picking and the mouse ----
    void stepInput(tEditorScriptData* stmp);
    void displayHelp();
    void stepMoveKeys(tEditorScriptData* stmp);
    IObject* pickObject(tEditorScriptData* stmp);
    void selectObject(tEditorScriptData* stmp, IObject* object);
    int onMouseOver(tEditorScriptData* stmp, const char* parameters);
    int onMouseClick(tEditorScriptData* stmp, const char* parameters);
    int onMouseMove(tEditorScriptData* stmp, const char* parameters);
    int onMouseRelease(tEditorScriptData* stmp, const char* parameters);
    int onMouseLeave(tEditorScriptData* stmp, const char* parameters);
    // The mouse point normalised by the view (0..1, y up).
    static glm::vec2 normalisedMouse(tEditorScriptData* stmp, float x, float y);
    // The world point under the mouse at depth 0.
    static glm::vec4 worldPointUnderMouse(tEditorScriptData* stmp);
    // Says of each object (the selection, or with none every placed instance whose saved turn is
    // not the identity) that the game turns itself as it starts (a dragon takes a heading of its
    // own), so the editor draws it otherwise than saved. Once an object in a level.
    static void tellTurnsTheGameMakes(tEditorScriptData* stmp, class cSelectionList* selection);

    // ---- cEditorScriptLevel.cpp: level operations ----
    void insertKvo(tEditorScriptData* stmp);
    // Whether an object file (relative to the objects folder) is one the level cannot hold, said
    // with the reason: one of the objects a level has one of, or of a set the level has not.
    static bool refusedForTheLevel(tEditorScriptData* stmp, const std::string& path, const std::string& object);
    // The partner the game gives an object of the file as the level starts (a catapult its
    // trigger), which its script needs from the start, and the group a new partner joins. False,
    // said with the reason, when the level has no partner left for it.
    struct tPartner {
        const char* parameter = nullptr;
        IObject* object = nullptr;
        int32_t group = -1;
    };
    static bool partnerOf(tEditorScriptData* stmp, const std::string& path, const std::string& object,
                          tPartner& partner);
    void deleteKvo(tEditorScriptData* stmp);
    void duplicateInstance(tEditorScriptData* stmp);
    void linkObjects(tEditorScriptData* stmp);
    void freezeObjects(tEditorScriptData* stmp);
    void resetFrozenObjects(tEditorScriptData* stmp);
    void saveLevel(tEditorScriptData* stmp);
    // Says of each wall, water and swamp graph that is no closed loop that the game will ignore
    // it: saved, it would be found out only when the level is played.
    static void tellOpenTerrainGraphs(tEditorScriptData* stmp);
    void saveLevelAs(tEditorScriptData* stmp);
    // The name a level chosen in a dialog is opened and saved by: a file inside the data folder
    // by its name there, one elsewhere by its whole path. False, and said, when that name does
    // not fit in size - 1 characters: cut short, it would name another file.
    static bool levelNameOfFile(const std::string& path, char* name, size_t size);
    void newLevelFromTga(tEditorScriptData* stmp);
    void loadEditorIni(tEditorScriptData* stmp);
    // The window's title with what the user must know (a save that failed, a damaged level);
    // NULL: the plain title.
    static void showStatus(const char* status);
    // The mouse point placed on the level's plane (z 89).
    static glm::vec4 placingPoint(tEditorScriptData* stmp);

    // ---- cEditorScriptGraph.cpp: graph editing ----
    void addGraphGeometry(tEditorScriptData* stmp, const char* graphName);
    void removeGraphGeometry(tEditorScriptData* stmp, uint32_t graphId);
    void synchronizeBoxesWithNodes(tEditorScriptData* stmp, const char* graphName, class cGraph* graph);
    void updateGraphs(tEditorScriptData* stmp);
    void showGraphs(tEditorScriptData* stmp);
    void hideGraphs(tEditorScriptData* stmp);
    void stepGraphInput(tEditorScriptData* stmp);
    void findGraphNodes(tEditorScriptData* stmp, IObject* first, IObject* second, int32_t* firstGraph,
                        int32_t* firstNode, int32_t* secondGraph, int32_t* secondNode);
    void graphLeftClick(tEditorScriptData* stmp, IObject* clicked);
    void graphRightClick(tEditorScriptData* stmp, IObject* clicked);

private:
    cEditorScriptInputComponent* inputComponent;
};

class cEditorScriptResource : public IScriptResource {
public:
    cEditorScriptResource() : IScriptResource(new cEditorScript) {}
};

