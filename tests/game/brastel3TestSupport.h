#pragma once

// The engine as the launcher sets it up for the third castle game, in this process: a window of
// 1280 x 800, the working folder a copy of the game's sample content, frames of a fixed step, the
// random generator seeded and the logs captured.

#include "engine/base/ILevel.h"
#include "engine/base/IScriptComponent.h"
#include "engine/game/brastel3/cBrastel3.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/kvRandom.h"

#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace brastel3test {

using tPlayer = tBrastel3PlayerControlScriptData;
using tRules = tBrastel3GameScriptData;

inline tPlayer* player(cBrastel3& game)
{
    IScriptComponent* component = game.getPlayerControlScriptComponent();
    return component ? cBrastel3PlayerControlScript::dataOf(component->getEnvironment()) : nullptr;
}

inline tRules* levelRules(cBrastel3& game)
{
    IScriptComponent* component = game.getLevelScriptComponent();
    return component ? cBrastel3GameScript::dataOf(component->getEnvironment()) : nullptr;
}

// The block of the index-th level object running the script.
template <class Script> typename Script::tData* actorOf(cBrastel3& game, const char* scriptName, uint32_t index = 0)
{
    auto* level = static_cast<ILevel*>(game.getLevel());
    if (!level || index >= level->getNScriptComponents(scriptName))
        return nullptr;
    return Script::dataOf(environmentOf(level->getScriptComponent(scriptName, index)));
}

class cBrastel3TestEngine : public cEngineSetup {
public:
    // Frames of 1/stepsPerSecond seconds.
    explicit cBrastel3TestEngine(float stepsPerSecond = 10.0f)
    {
        if (const char* source = std::getenv("KV_SOURCE_DIR"))
            std::filesystem::copy(std::filesystem::path(source) / "data" / "brastel3", folder.path,
                                  std::filesystem::copy_options::recursive);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        kvSrand(7);
        ready = open(cBrastel3::WIDTH, cBrastel3::HEIGHT);
        if (!ready)
            return;
        perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        perspective->setViewPosition(static_cast<uint8_t>(0), 0, 0);
        if (auto* timer = gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(stepsPerSecond);
    }

    ~cBrastel3TestEngine()
    {
        close();
        std::filesystem::current_path(previousFolder);
    }

    void passes(int count)
    {
        for (int i = 0; i < count; ++i) {
            scheduler->addCallbackEvent(0, [] { gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit(); }, false);
            scheduler->run();
        }
    }

    // Holds the key (writes its bound float before every pass) until the condition holds.
    template <class F> bool hold(cBrastel3& game, float tPlayer::*key, F until, int maxPasses = 400)
    {
        for (int i = 0; i < maxPasses; ++i) {
            tPlayer* me = player(game);
            if (!me)
                return false;
            if (until(*me))
                return true;
            me->*key = 1.0f;
            passes(1);
        }
        return false;
    }

    cCaptureLog log;
    cTempFolder folder;
    std::filesystem::path previousFolder;
    bool ready = false;
};

class cBrastel3EngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
    }

    cBrastel3TestEngine engine;
};

} // namespace brastel3test
