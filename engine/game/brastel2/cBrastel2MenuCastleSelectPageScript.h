#pragma once

#include "engine/game/brastel2/brastel2ScriptHelpers.h"

// The castle choice beside a territory already won ("castleSelect"): one item per castle of the
// territory, a crown on each castle won perfectly; "startCastle" starts the chosen one. The page's
// level group is moved next to the territory's halberd each time it shows.
class cBrastel2MenuCastleSelectPageScript : public IScript {
public:
    // The group stands this far right of the halberd.
    static constexpr float OFFSET_X = 20.0f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

private:
    static void onShow(IScriptEnvironment* environment);
    static void translatePage(IScriptEnvironment* environment, uint8_t territory);
};

// The announcement of a new kind of land ("newLandType"): the world marker shows the picture of
// the land type in "newLandType", one marker width along its texture per type.
class cBrastel2MenuNewLandTypePageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

using cBrastel2MenuCastleSelectPageScriptResource = tBrastel2ScriptResource<cBrastel2MenuCastleSelectPageScript>;
using cBrastel2MenuNewLandTypePageScriptResource = tBrastel2ScriptResource<cBrastel2MenuNewLandTypePageScript>;
