#pragma once

#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/IXmlProcessor.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ICamera;
class ICursor;
class ILevel;
class IObject;
class IRenderTarget;
class IScriptComponent;
class IText;
class IWindowComponent;
class cDependencyGraph;

// The menu (kernel singleton MENU): runs XML-described menu screens on a 3-D menu level. A menu
// is a set of pages; a page shows a group of the level's objects, a list of items (the
// selectable elements, usually buttons standing on level objects), a list of labels (3-D texts
// of localised, formatted texts) and has a script. Items and pages run script components; a
// small command language (sequences over several frames, functions, page switches, fades,
// waits, sounds) drives them, and every command the menu does not know goes to the item, page
// and menu scripts. Keyboard, mouse and joystick reach the menu as an input component of input
// scope 0.
//
// A game sets the view, the camera, the cursor and the menu script, adds the render targets the
// level draws into, reads the menu file, inserts the menu into the graph and loads it, then
// switches to a first page ("setPage").
//
// The menu file:                        A page file:
//   <menu>                                <page id="main" groupName="main" source="levels/menu.kvl"
//     <page source="menus/main.xml" />          script="defaultPageScript">
//     <script> blocks </script>               <item id="start" object="button1" initItem=""
//   </menu>                                       onClick="setPage('options')"> <label .../> </item>
//                                             <label font="sans" object="title" align="middle"
//                                                    colorR="1" colorG="1" colorB="1" spacing="1">
//                                               REF_TITLE </label>
//                                             <script> blocks </script>
//                                           </page>
// Block text: "sequence intro() { fadeIn(1.0, true); wait(2.0, true); setPage('main'); }" and
// "function name() { ... }"; item events ("onMouseEnter", "onMouseLeave", "onClick", "onKey")
// hold one command, "name(parameters)".
class cMenu : public IInputComponent {
public:
    // At most this many pages, items and labels per page, blocks of one kind per owner, typed
    // key sequences, render targets: their counts are 8 bits wide.
    static constexpr size_t MAX_COUNT = 255;
    static constexpr uint8_t NONE = 255;
    static constexpr int KEYMAP_SIZE = 6;
    // A typed key sequence holds at most this many characters.
    static constexpr size_t MAX_CHEAT_LENGTH = 30;
    // Label texts expand into this many bytes; formats and parameter names are at most 15 and
    // 127 characters long.
    static constexpr size_t LABEL_TEXT_SIZE = 1024;
    static constexpr size_t FORMAT_SIZE = 16;
    static constexpr size_t PARAMETER_NAME_SIZE = 128;
    // Names and parameters of one item event command are shorter than this.
    static constexpr size_t CALL_BUFFER_SIZE = 64;
    // Name parameters: sequences, functions and pages, and items, sounds, music and images.
    static constexpr size_t SHORT_NAME_LENGTH = 31;
    static constexpr size_t LONG_NAME_LENGTH = 63;
    // Functions that run functions stop at this depth.
    static constexpr int MAX_FUNCTION_DEPTH = 16;

    // What a command answers.
    enum tCommandResult : int {
        COMMAND_FAILED = -1,
        COMMAND_UNKNOWN = 0,
        COMMAND_DONE = 1,
        COMMAND_RUNNING = 2,
    };
    // The modifier bits the menu tracks.
    enum tModifier : uint32_t { MODIFIER_CTRL = 1, MODIFIER_ALT = 2, MODIFIER_SHIFT = 4 };

    using tCheatCallback = void (*)(void* argument);

    // A sequence or a function: a name and its commands with their parameter texts.
    struct tCommandBlock {
        std::string name;
        std::vector<std::string> commands;
        std::vector<std::string> parameters;
    };
    struct tLabel {
        IXmlProcessor::IXmlNode* node = nullptr;
        IText* text = nullptr;
    };
    struct tItem {
        IScriptComponent* script = nullptr;
        IXmlProcessor::IXmlNode* node = nullptr;
        // Index into the page's labels, or -1.
        int label = -1;
        // The item's screen quad, normalised to the view (y up): inside lies where
        // normal . p < offset for all four edges.
        glm::vec3 normals[4] = {};
        float offsets[4] = {};
        uint8_t previous = NONE;
        uint8_t next = NONE;
        uint8_t dynamic = 0;
        uint8_t quadValid = 0;
    };
    struct tPage {
        IScriptComponent* script = nullptr;
        IXmlProcessor::IXmlNode* root = nullptr;
        const char* groupName = nullptr;
        // Indices into items, or NONE.
        uint8_t initItem = NONE;
        uint8_t backItem = NONE;
        uint8_t activeItem = NONE;
        uint8_t currentItem = NONE;
        std::vector<tCommandBlock> sequences;
        std::vector<tCommandBlock> functions;
        std::vector<tItem> items;
        std::vector<tLabel> labels;
        // Handed to the page script ("labelNodes", "labelTexts").
        std::vector<IXmlProcessor::IXmlNode*> labelNodes;
        std::vector<IText*> labelTexts;
    };
    struct tCheat {
        char sequence[MAX_CHEAT_LENGTH + 1] = {};
        uint8_t progress = 0;
        void* argument = nullptr;
        tCheatCallback callback = nullptr;
    };

    // ---- the menu itself: pages, loading, labels, per-frame work (cMenu.cpp) ----------------
    // Registers the default menu scripts and their structs.
    cMenu();
    // Frees the pages, blocks, key sequences and the documents; unload first to drop the
    // scripts, texts and levels.
    ~cMenu() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Runs the sequence, refreshes the active page's labels and computes the item quads.
    bool resolve() override;

    virtual void loadMenuXml(const char* fileName);
    virtual void setMenuScript(IScriptComponent* component) { menuScript = component; }
    virtual void setCursor(ICursor* cursor) { this->cursor = cursor; }
    virtual void setView(IWindowComponent* view) { this->view = view; }
    virtual void setCamera(ICamera* camera) { this->camera = camera; }
    virtual void addRenderTarget(IRenderTarget* target);
    // Takes the target out of the list; a game that goes away takes its targets with it.
    virtual void removeRenderTarget(IRenderTarget* target);
    // The script component of the first page, or of the first item of that page, with the id.
    virtual IScriptComponent* findItemById(const char* id);
    virtual void load();
    virtual void unload();

    // ---- the command language (cMenuCommands.cpp) ----------------------------------------------
    // A command with no item.
    virtual int runCommand(const char* name, const char* parameters);

    // ---- input (cMenuInput.cpp) --------------------------------------------------------------
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return KEYMAP_SIZE; }
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t key, uint32_t eventType) override;
    void setControlValue(uint16_t index, float value) override { handleMouseevent(index, value); }
    void handleAxisEvent(uint16_t key, float value) override;
    // The mouse controls: 1 x, 2 y (pixels of the window), 3 left and 4 right button.
    virtual void handleMouseevent(uint16_t index, float value);
    // Calls the callback with the argument when the player types the sequence (capital letters
    // and digits); the same sequence again replaces its callback.
    virtual void addCheat(const char* sequence, tCheatCallback callback, void* argument);

    // What tests and games read.
    size_t getNumPages() const { return pages.size(); }
    tPage* getPage(size_t index) const { return index < pages.size() ? pages[index].get() : nullptr; }
    tPage* getActivePage() const { return activePage; }
    const std::vector<tCommandBlock>& getGlobalSequences() const { return globalSequences; }
    const std::vector<tCommandBlock>& getGlobalFunctions() const { return globalFunctions; }
    const tCommandBlock* getRunningSequence() const { return runningSequence; }
    ILevel* getMenuLevel() const { return menuLevel; }
    uint8_t getInputIndex() const { return inputIndex; }
    uint32_t getModifiers() const { return modifiers; }
    size_t getNumCheats() const { return cheats.size(); }
    bool isSkipSet() const { return skip != 0; }
    IObject* getImage() const { return image; }

    // Text forms, exposed for their tests.
    // Appends the blocks of the text: every sequence first, then every function.
    static void parseBlocks(const char* text, std::vector<tCommandBlock>& sequences,
                            std::vector<tCommandBlock>& functions);
    // "name(parameters)" into the two; false (reported) when it is not a call or a part does not
    // fit CALL_BUFFER_SIZE.
    static bool splitCall(const char* text, std::string& name, std::string& parameters);
    // A name parameter, bare or between apostrophes; false (reported when too long) when it is
    // not one or longer than maxLength.
    static bool readName(const char* parameters, size_t maxLength, std::string& name);
    // Expands the "%<format>$(<parameter>)" sequences of a text with the active page's script
    // parameters; false when the text is left as it was.
    bool formatLabelText(const char* text, std::string& expanded);

private:
    struct tLoadedLevel {
        std::string source;
        ILevel* level;
    };

    // cMenu.cpp
    void loadPageXml(const char* fileName);
    IXmlProcessor* readDocument(const char* fileName);
    void readPageItems(tPage& page, IXmlProcessor::IXmlNode* root);
    void linkTabOrder(tPage& page);
    void loadLevelOf(const char* source);
    void createLabelText(tLabel& label);
    IScriptComponent* createScriptComponent(const char* scriptName);
    void createItemScript(tPage& page, tItem& item);
    void createPageScript(tPage& page);
    // Takes a script component the menu made out of the graph and deletes it.
    void destroyScriptComponent(IScriptComponent*& component);
    // Frees the pages' scripts and label texts (the pages themselves stay, to be loaded again).
    void releasePages();
    void showPage(tPage& page, bool show, bool notify);
    void refreshLabelText(tLabel* label);

    // cMenuCommands.cpp
    int runCommand(const char* name, const char* parameters, tItem* item);
    int runBlockCommands(const tCommandBlock& block);
    void stepSequence();
    const tCommandBlock* findBlock(const std::vector<tCommandBlock>* pageBlocks,
                                   const std::vector<tCommandBlock>& globalBlocks, const std::string& name) const;
    // The sequence or function a name parameter names, reported when there is none.
    const tCommandBlock* findBlockCommand(const char* parameters, bool sequence);
    int runSequenceCommand(const char* parameters);
    int runFunctionCommand(const char* parameters);
    int setPageCommand(const char* parameters);
    int setActiveItemCommand(const char* parameters);
    int playCommand(const char* parameters, bool music);
    int fadeCommand(const char* parameters, bool out);
    int waitCommand(const char* parameters);
    int waitFrameCommand(const char* parameters);
    int deferredCommand(const char* name);
    int loadImageCommand(const char* parameters);
    int deleteImageCommand();
    int passToScripts(const char* name, const char* parameters, tItem* item);
    void switchPage(tPage* page, bool hideOld);
    // Runs the item's command of the event ("onClick", ...) when it has one; its answer, or 0.
    int runItemEvent(tItem* item, const char* event);
    // The same for the active page's active item.
    int runItemCommand(const char* event);

    // cMenuInput.cpp
    tItem* activeItem() const;
    tItem* itemAt(uint8_t index) const;
    void setActive(uint8_t index);
    bool canHandleItemMouseEvent(tItem* item, const char* event, const glm::vec2& point);
    bool isInside(const tItem& item, const glm::vec2& point) const;
    void updateHover(const glm::vec2& point);
    void navigate(bool forwards);
    void matchCheats(uint16_t key);
    void calculateBoundingBoxes();
    void calculateItemQuad(tItem& item, const glm::mat4& viewProjection);

    tPage* activePage = nullptr;
    const tCommandBlock* runningSequence = nullptr;
    uint32_t sequenceStep = 0;
    // Counts the sequences started, so that stepping notices a sequence that restarts itself.
    uint32_t sequenceGeneration = 0;
    std::vector<std::unique_ptr<tPage>> pages;
    uint8_t inputIndex = NONE;
    std::vector<tCommandBlock> globalSequences;
    std::vector<tCommandBlock> globalFunctions;
    float savedVolume = 1.0f;
    float fadeTimer = 0.0f;
    float waitTimer = 0.0f;
    IScriptComponent* menuScript = nullptr;
    ICursor* cursor = nullptr;
    IWindowComponent* view = nullptr;
    ICamera* camera = nullptr;
    cDependencyGraph* graph = nullptr;
    int mouseX = 0;
    int mouseY = 0;
    float mouseButtons[2] = {0.0f, 0.0f};
    float joystickRepeat[2] = {0.0f, 0.0f};
    uint16_t keymap[KEYMAP_SIZE];
    uint8_t controlStates[KEYMAP_SIZE] = {};
    uint8_t inserted = 0;
    uint32_t frameCounter = 0;
    uint32_t modifiers = 0;
    IObject* image = nullptr;
    std::vector<tLoadedLevel> loadedLevels;
    ILevel* menuLevel = nullptr;
    // NULL-terminated.
    std::vector<IRenderTarget*> renderTargets{nullptr};
    std::vector<IXmlProcessor*> documents;
    // The distinct group names of the pages, NULL-terminated, as the level takes them.
    std::vector<const char*> groupNames;
    uint8_t skip = 0;
    std::vector<tCheat> cheats;
    uint8_t deferredCall = 0;
    int functionDepth = 0;
};
