#pragma once

#include "engine/application/IApplication.h"
#include "engine/application/editor/cLevelPicture.h"

#include <cstdint>
#include <string>
#include <vector>

class ICursor;
class IGame;
class IMaterial;
class IScriptComponent;
class IBase;
class cKernelTimerNode;
class cPausableKernelTimerNode;

// The level editor (tool type 0): hosts one of the castle games in its window, loads a level
// into it and switches between editing (the game's per-frame work stopped, the editor script
// and its keys active) and play-testing (the game running with its own keys). F1 switches,
// F2 resets the level's objects, Ctrl+O opens another level. The one editor is held in a global.
class cEditor : public IApplication {
public:
    static constexpr uint16_t GAME_VIEW_WIDTH = 1280;
    static constexpr uint16_t GAME_VIEW_HEIGHT = 800;
    static constexpr int LEVEL_NAME_SIZE = 256;
    static constexpr uint8_t GAME_SCOPE = 0;
    static constexpr uint8_t EDITOR_SCOPE = 1;

    // Logs "Multiple editor instances." when one exists; the first stays the one.
    cEditor();
    ~cEditor() override;

    // Reads "-game=%s" and "-level=%s" and starts in the editing state; quits through the
    // scheduler when the game is not supported or no level is chosen.
    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;

    // False, with the game's level left as it was, for a file that does not read whole.
    bool loadLevel(const char* levelFileName);
    // The data folder, or a folder inside it, from the root as it lies on disk: for messages.
    static std::string dataFolderOnDisk(const char* inside = nullptr);
    // Whether the file reads as a level to its end (not missing, not cut short).
    static bool isWholeLevelFile(const char* levelFileName);
    // The level chosen in the open dialog: relative to the data folder when it lies inside it,
    // else its whole path; empty when the dialog was cancelled or the name does not fit. buffer
    // holds LEVEL_NAME_SIZE.
    void getLevelFileName(char* buffer);
    void initEditorScript(const char* levelFileName);
    void killEditorScript();
    void openLevel();
    // Edits the level anew from its file: the selection, saved selection and undo history go.
    void reopenLevel(const char* levelFileName);

    // Hot-key call-backs.
    static void pauseGame(void* = nullptr);
    static void unpauseGame(void* = nullptr);
    static void resetGame(void* = nullptr);
    static void requestOpenLevel(void* = nullptr);

    static cEditor* getInstance() { return instance; }

    // Whether the level has changes a save has not written: the undo history's newest change
    // still done is not the one the last save (or the opening) found there.
    bool hasUnsavedChanges() const;
    // Called when the level was written whole: what is done of its history is saved.
    void noteLevelSaved();
    // Asked when the user closes the window (its close button, Alt+F4): with changes not saved,
    // whether to save them (yes saves, and the editor stays open when the save fails; no leaves
    // them); true when the editor may close. Where no dialog can ask, the first close is refused
    // with the reason, and the next one closes.
    static bool mayCloseWindow();

    // The data folder and game of a "-game=" value, compared without regard to case; false for
    // one that is not supported.
    static bool findHostedGame(const char* value, const char** dataFolder, int* gameIndex);
    // "-level=" value: one pair of double quotes removed, cut to LEVEL_NAME_SIZE - 1.
    static std::string levelArgument(const char* commandLine);

    IGame* getGame() const { return game; }
    IScriptComponent* getEditorScriptComponent() const { return editorScriptComponent; }
    IWindowComponent* getGameView() const { return gameView; }
    bool isEditing() const;
    // The shader the hosted game draws a level's picture with ("simple" before a game is hosted).
    const char* getPictureShader() const;
    // How the hosted game lays a level's picture over its field; NULL before a game is hosted.
    const cLevelPicture::tLayout* getPictureLayout() const;
    // A set of objects the hosted game gives only some of its levels (the second castle game's
    // lands): the folder of its objects under objects/, one of them the game loads for each level
    // of the set (what tells such a level), and the set's name.
    struct tObjectSet {
        const char* folder;
        const char* marker;
        const char* name;
    };
    // The hosted game's sets; none before a game is hosted, or for a game without sets.
    std::vector<tObjectSet> getObjectSets() const;
    // Objects the hosted game gives a partner as the level starts, by their order (the first
    // castle game's catapults their triggers): the object's file, the group of the partners, the
    // script parameter that holds the partner, the partner's file, and what both are called.
    struct tPairing {
        const char* object;
        const char* group;
        const char* parameter;
        const char* partner;
        const char* objectName;
        const char* partnerName;
    };
    std::vector<tPairing> getPairings() const;

    ICursor* cursor = nullptr;
    IWindowComponent* toolView = nullptr;
    IWindowComponent* gameView = nullptr;
    IPerspective* perspective = nullptr;
    IGame* game = nullptr;
    IScriptComponent* editorScriptComponent = nullptr;
    IMaterial* lineMaterial = nullptr;
    std::vector<int32_t> savedSelection;

private:
    void installTimerNodes();
    void removeTimerNodes();
    // Sizes and places the game view in the window, at the hosted game's aspect.
    void placeGameView();
    void registerHotkeys();
    static void quitScheduler();
    static void quitWithFailure();
    static void openLevelEvent();

    static cEditor* instance;
    cKernelTimerNode* kernelTimerNode = nullptr;
    cPausableKernelTimerNode* gameTimerNode = nullptr;
    // The engine's own timer and its factory, in their slot again when the editor goes.
    IBase* engineTimer = nullptr;
    IBase* (*engineTimerFactory)() = nullptr;
    // The index of the hosted game in the editor's table, -1 before one is hosted.
    int hostedGame = -1;
    // The serial of the level being edited: the game's next level may lie where it lay.
    uint64_t editedLevelSerial = 0;
    // What was done of the undo history when the level was last saved or opened.
    uint64_t savedChangeMark = 0;
    // A close was refused for want of a dialog to ask with: the next one closes.
    bool closeWithoutAsking = false;
    // The user chose to close without saving (said then, not again as the editor goes).
    bool closeAnswered = false;
    // The window's close call the editor found set, back in place when it goes.
    bool (*previousMayClose)() = nullptr;
};

// The application of tool type 0.
IApplication* createEditorApplication();
