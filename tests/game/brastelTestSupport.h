#pragma once

// The engine as the launcher sets it up for the first castle game, in this process: a window of
// 1024 x 768, the working folder a copy of the game's sample content, frames of a fixed step,
// and the logs captured. Tests make the game, start a level and drive frames one pass at a time.

#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelHudScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"

#include "castleTestSupport.h"

#include <gtest/gtest.h>

namespace brasteltest {

using tPlayer = tBrastelPlayerControlScriptData;
using tRules = tBrastelGameScriptData;
using tHud = cBrastelHudScript::tData;

inline tPlayer* player(cBrastel& game)
{
    return castletest::playerOf<cBrastelPlayerControlScript>(game);
}

inline tRules* levelRules(cBrastel& game)
{
    IScriptComponent* component = game.getLevelScriptComponent();
    return component ? cBrastelGameScript::dataOf(component->getEnvironment()) : nullptr;
}

inline tHud* hud(cBrastel& game)
{
    IScriptComponent* component = game.getHudScriptComponent();
    return component ? cBrastelHudScript::dataOf(component->getEnvironment()) : nullptr;
}

class cBrastelTestEngine : public castletest::cCastleTestEngine<cBrastel, cBrastelPlayerControlScript> {
public:
    // Frames of 0.1 s: a walk across the field takes few passes.
    cBrastelTestEngine() : cCastleTestEngine("brastel", cBrastel::WIDTH, cBrastel::HEIGHT, 10.0f) {}
};

class cBrastelEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
    }

    cBrastelTestEngine engine;
};

// A level that describes its monsters first waits, paused, until each description is closed:
// Return on every one, as the player presses it.
inline void closeDescriptions(cBrastelTestEngine& engine, cBrastel& game)
{
    for (int i = 0; i < 10 && hud(game) && hud(game)->dialogType == tHud::DIALOG_MONSTER; ++i) {
        hud(game)->keyReturn = 1.0f;
        engine.passes(2);
    }
}

using cBrastelScriptKernel = castletest::cCastleScriptKernel<cBrastel>;

} // namespace brasteltest
