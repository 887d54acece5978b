#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

// The main menu and the final-win page of the first castle game's menu.

// The page "main_menu": greets the current player by title and name and sets the new-game
// button's caption; without a chosen player it sends the menu to the profile page.
class cBrastelMenuMainMenuPageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The page "final_win": three congratulation lines fade in, rise and fade out over 12 seconds,
// then the credits lines (labels 3 on) scroll up through a band until the page is left.
class cBrastelMenuFinalWinPageScript : public IScript {
public:
    static constexpr int NUM_CONGRAT_LINES = 3;
    static constexpr int NUM_CREDITS_LINES = 12;
    static constexpr float CONGRAT_SECONDS = 12.0f;
    static constexpr float START_POSITION = 368.0f;
    static constexpr float CREDITS_START = 8.0f;
    static constexpr float LINE_SPACING = 45.0f;
    static constexpr float BAND_BOTTOM = 38.0f;
    static constexpr float BAND_TOP = 513.0f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // One frame of dt seconds.
    static void advance(IScriptEnvironment* environment, float dt);
    // The alpha of a credits line at height y inside the band: a 20-unit fade at either end.
    static float creditsAlpha(float y);
};

class cBrastelMenuMainMenuPageScriptResource : public IScriptResource {
public:
    cBrastelMenuMainMenuPageScriptResource() : IScriptResource(new cBrastelMenuMainMenuPageScript) {}
};
class cBrastelMenuFinalWinPageScriptResource : public IScriptResource {
public:
    cBrastelMenuFinalWinPageScriptResource() : IScriptResource(new cBrastelMenuFinalWinPageScript) {}
};
