#pragma once

// The engine as the launcher sets it up for the first castle game, in this process: a window of
// 1024 x 768, the working folder a copy of the game's sample content, frames of a fixed step,
// and the logs captured. Tests make the game, start a level and drive frames one pass at a time.

#include "engine/base/IScriptComponent.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelHudScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"

#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace brasteltest {

using tPlayer = tBrastelPlayerControlScriptData;
using tRules = tBrastelGameScriptData;
using tHud = cBrastelHudScript::tData;

inline tPlayer* player(cBrastel& game)
{
    IScriptComponent* component = game.getPlayerControlScriptComponent();
    return component ? cBrastelPlayerControlScript::dataOf(component->getEnvironment()) : nullptr;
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

class cBrastelTestEngine : public cEngineSetup {
public:
    cBrastelTestEngine()
    {
        if (const char* source = std::getenv("KV_SOURCE_DIR"))
            std::filesystem::copy(std::filesystem::path(source) / "data" / "brastel", folder.path,
                                  std::filesystem::copy_options::recursive);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        ready = open(cBrastel::WIDTH, cBrastel::HEIGHT);
        if (!ready)
            return;
        perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        perspective->setViewPosition(static_cast<uint8_t>(0), 0, 0);
        // Frames of 0.1 s: a walk across the field takes few passes.
        if (auto* timer = gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(10.0f);
    }

    ~cBrastelTestEngine()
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

    // The game's picture is no longer drawn: the rules run at the speed of the scripts alone.
    void stopDrawing(cBrastel& game)
    {
        if (game.getCamera() && game.getMainRenderTarget())
            graph->removeLink(game.getCamera(), game.getMainRenderTarget());
    }

    // Holds the key down (writes its bound float before every pass) until the condition holds;
    // false when it does not within the passes.
    template <class F> bool hold(cBrastel& game, float tPlayer::*key, F until, int maxPasses = 400)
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

class cBrastelEngineTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
    }

    cBrastelTestEngine engine;
};

} // namespace brasteltest

#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/cTimer.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"

namespace brasteltest {

// A class registry of its own with the script module, the frame timer and the game made in it:
// every script and native struct of the game registered, nothing else of the engine.
class cBrastelScriptKernel {
public:
    cBrastelScriptKernel() : previous(gKernel)
    {
        gKernel = &kernel;
        installScriptModule();
        kernel.install(ClassID::TIMER, kernelFactory<cTimer>, true);
        game = new cBrastel();
    }
    ~cBrastelScriptKernel()
    {
        delete game;
        kernel.uninstall(ClassID::TIMER);
        uninstallScriptModule();
        gKernel = previous;
    }
    cBrastelScriptKernel(const cBrastelScriptKernel&) = delete;
    cBrastelScriptKernel& operator=(const cBrastelScriptKernel&) = delete;

    IScript* script(const char* name)
    {
        auto* system = kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
        IScriptResource* resource = system ? system->findScriptResource(name) : nullptr;
        return resource ? resource->getScript() : nullptr;
    }

    cCaptureLog log;
    cKernel kernel;
    cBrastel* game = nullptr;

private:
    cKernel* previous;
};

} // namespace brasteltest
