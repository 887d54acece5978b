#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

// How a game is entered from the first castle game's menu: the new-game button (its caption
// offers a new or a continued game; its click goes to the map, or first offers the tutorial),
// the tutorial message box, and the change-difficulty page with its five buttons.

// The item "button_new_game".
class cBrastelMenuNewGameButtonScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The page "messageBoxSelectTutorial".
class cBrastelMenuMsgBoxSelectTutorialScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The page "changeDifficulty".
class cBrastelMenuChangeDifficultyPageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The items "changeDifficulty%d" (0 easy to 3 impossible, 4 cancel): a highlight object each.
class cBrastelMenuDifficultyButtonScript : public IScript {
public:
    static constexpr const char* HIGHLIGHT_OBJECTS[5] = {"changeDifficulty_easy", "changeDifficulty_normal",
                                                         "changeDifficulty_hard", "changeDifficulty_impossible",
                                                         "changeDifficulty_cancel"};

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

class cBrastelMenuNewGameButtonScriptResource : public IScriptResource {
public:
    cBrastelMenuNewGameButtonScriptResource() : IScriptResource(new cBrastelMenuNewGameButtonScript) {}
};
class cBrastelMenuMsgBoxSelectTutorialScriptResource : public IScriptResource {
public:
    cBrastelMenuMsgBoxSelectTutorialScriptResource() : IScriptResource(new cBrastelMenuMsgBoxSelectTutorialScript) {}
};
class cBrastelMenuChangeDifficultyPageScriptResource : public IScriptResource {
public:
    cBrastelMenuChangeDifficultyPageScriptResource() : IScriptResource(new cBrastelMenuChangeDifficultyPageScript) {}
};
class cBrastelMenuDifficultyButtonScriptResource : public IScriptResource {
public:
    cBrastelMenuDifficultyButtonScriptResource() : IScriptResource(new cBrastelMenuDifficultyButtonScript) {}
};
