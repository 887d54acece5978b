#pragma once

// The engine as the launcher sets it up for the second castle game, in this process: a window of
// 1280 x 800, the working folder a copy of the game's sample content, frames of a fixed 1/60 s,
// and the logs captured. Tests make the game, start a level and drive frames one pass at a time.

#include "engine/base/ILevel.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IText.h"
#include "engine/base/cText.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2TowerScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"

#include "castleTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace brastel2test {

inline tBrastel2PlayerControlScriptData* player(cBrastel2& game)
{
    return castletest::playerOf<cBrastel2PlayerControlScript>(game);
}

class cBrastel2TestEngine : public castletest::cCastleTestEngine<cBrastel2, cBrastel2PlayerControlScript> {
public:
    static constexpr uint16_t WIDTH = 1280;
    static constexpr uint16_t HEIGHT = 800;

    // Main-loop passes, each a fixed 1/60 s.
    cBrastel2TestEngine() : cCastleTestEngine("brastel2", WIDTH, HEIGHT, 60.0f) {}
};

// The words a text shows.
inline std::string textOf(IText* text)
{
    const auto* shown = dynamic_cast<cText*>(text);
    return shown && shown->getText() ? shown->getText() : "";
}

// Tests on the engine with frames of a fixed 0.1 s, so that a walk across the field takes few
// passes; skipped without a window and graphics device.
class cBrastel2EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
        if (auto* timer = gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(10.0f);
    }

    cBrastel2TestEngine engine;
};

// A game started on a castle for a player made beforehand, its picture no longer drawn.
class cBrastel2GameTest : public cBrastel2EngineTest {
protected:
    // The player, kept in "profiles.dat" for the game to find.
    void makePlayer(int32_t gender, int32_t difficulty = 0)
    {
        cBrastel2Profile setup;
        setup.load("profiles.dat");
        setup.createProfile("Tester", gender);
        setup.setDifficulty(difficulty);
    }
    void startGame(const char* commandLine)
    {
        game = std::make_unique<cBrastel2>();
        game->init(commandLine, engine.perspective, engine.view);
        engine.stopDrawing(*game);
        engine.passes(2);
    }
    bool shown(IObject* object) const { return castletest::shownIn(*game, object); }

    std::unique_ptr<cBrastel2> game;
};

// Scripts' environments are made and their named calls sent as the script system would.
using cBrastel2ScriptKernel = castletest::cCastleScriptKernel<cBrastel2>;

inline tBrastel2GameScriptData* levelRules(cBrastel2& game)
{
    IScriptComponent* component = game.getLevelScriptComponent();
    return component ? cBrastel2GameScript::dataOf(component->getEnvironment()) : nullptr;
}

// The level's towers shoot no more, for tests of long lines that a tower's ball would cut at a
// moment of its own drawing. Answers how many were silenced.
inline uint32_t silenceTowers(cBrastel2& game)
{
    auto* level = dynamic_cast<ILevel*>(game.getLevel());
    const uint32_t count = level ? level->getNScriptComponents("brastel2TowerScript") : 0;
    for (uint32_t i = 0; i < count; ++i) {
        IScriptComponent* component = level->getScriptComponent("brastel2TowerScript", i);
        if (auto* tower = component ? cBrastel2TowerScript::dataOf(component->getEnvironment()) : nullptr)
            tower->shootingEnabled = 0;
    }
    return count;
}

} // namespace brastel2test
