#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"

class IBrastel2Profile;

// The current player's page ("profile_settings"): name, gender, the map progress at each
// difficulty with its delete button, and five statistics, all as plain named parameters for the
// page's labels. "deleteProgress" asks the delete question for one difficulty; after the final
// victory another page sets "isComingFromFinalWin", and the page then suggests another
// difficulty.
class cBrastel2MenuProfileSettingsPageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The share of the campaign's castles won at the profile's difficulty, in percent.
    static uint8_t progressOf(IBrastel2Profile* profile);

private:
    static void onShow(IScriptEnvironment* environment, IBrastel2Profile* profile);
};

// A difficulty button of the player's page ("profileSettings_difficulty0" to "...3"): selected
// with its highlight in the difficulty's colour and the leaf beside it.
class cBrastel2MenuDifficultyButtonScript : public IScript {
public:
    static constexpr float HIGHLIGHT_V = 0.12890625f;
    static constexpr float COLOURS[4][4] = {{0.564706f, 0.768627f, 0.0f, 1.0f},
                                            {1.0f, 0.611765f, 0.0f, 1.0f},
                                            {1.0f, 0.301961f, 0.0f, 1.0f},
                                            {0.0f, 0.0f, 0.0f, 1.0f}};

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

// The difficulty choice on its own ("changeDifficulty").
class cBrastel2MenuChangeDifficultyPageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

using cBrastel2MenuProfileSettingsPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuProfileSettingsPageScript>;
using cBrastel2MenuDifficultyButtonScriptResource = tBrastel2ScriptResource<cBrastel2MenuDifficultyButtonScript>;
using cBrastel2MenuChangeDifficultyPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuChangeDifficultyPageScript>;
