#pragma once

// The engine as the launcher sets it up for the second castle game, in this process: a window of
// 1280 x 800, the working folder a copy of the game's sample content, frames of a fixed 1/60 s,
// and the logs captured. Tests make the game, start a level and drive frames one pass at a time.

#include "engine/base/IScriptComponent.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cTimer.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"

#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

namespace brastel2test {

inline void quitPass()
{
    gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit();
}

inline tBrastel2PlayerControlScriptData* player(cBrastel2& game)
{
    IScriptComponent* component = game.getPlayerControlScriptComponent();
    return component ? cBrastel2PlayerControlScript::dataOf(component->getEnvironment()) : nullptr;
}

class cBrastel2TestEngine : public cEngineSetup {
public:
    static constexpr uint16_t WIDTH = 1280;
    static constexpr uint16_t HEIGHT = 800;

    cBrastel2TestEngine()
    {
        if (const char* source = std::getenv("KV_SOURCE_DIR"))
            std::filesystem::copy(std::filesystem::path(source) / "data" / "brastel2", folder.path,
                                  std::filesystem::copy_options::recursive);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        ready = open(WIDTH, HEIGHT);
        if (!ready)
            return;
        perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        perspective->setViewPosition(static_cast<uint8_t>(0), 0, 0);
        if (auto* timer = gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(60.0f);
    }

    ~cBrastel2TestEngine()
    {
        close();
        std::filesystem::current_path(previousFolder);
    }

    // Main-loop passes, each a fixed 1/60 s.
    void passes(int count)
    {
        for (int i = 0; i < count; ++i) {
            scheduler->addCallbackEvent(0, quitPass, false);
            scheduler->run();
        }
    }

    // The game's picture is no longer drawn: the rules run at the speed of the scripts alone.
    void stopDrawing(cBrastel2& game)
    {
        if (game.getCamera() && game.getMainRenderTarget())
            graph->removeLink(game.getCamera(), game.getMainRenderTarget());
    }

    // Holds the key down (writes its bound float before every pass) until the condition holds;
    // false when it does not within the passes.
    template <class F>
    bool hold(cBrastel2& game, float tBrastel2PlayerControlScriptData::*key, F until, int maxPasses = 400)
    {
        for (int i = 0; i < maxPasses; ++i) {
            tBrastel2PlayerControlScriptData* me = player(game);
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

// A class registry of its own with the script module, the frame timer and the game made in it:
// every script and native struct of the game registered, nothing else of the engine. Scripts'
// environments are made and their named calls sent as the script system would.
class cBrastel2ScriptKernel {
public:
    cBrastel2ScriptKernel() : previous(gKernel)
    {
        gKernel = &kernel;
        installScriptModule();
        kernel.install(ClassID::TIMER, kernelFactory<cTimer>, true);
        game = new cBrastel2();
    }
    ~cBrastel2ScriptKernel()
    {
        delete game;
        kernel.uninstall(ClassID::TIMER);
        uninstallScriptModule();
        gKernel = previous;
    }
    cBrastel2ScriptKernel(const cBrastel2ScriptKernel&) = delete;
    cBrastel2ScriptKernel& operator=(const cBrastel2ScriptKernel&) = delete;

    IScript* script(const char* name)
    {
        auto* system = kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
        IScriptResource* resource = system ? system->findScriptResource(name) : nullptr;
        return resource ? resource->getScript() : nullptr;
    }

    cCaptureLog log;
    cKernel kernel;
    cBrastel2* game = nullptr;

private:
    cKernel* previous;
};

inline tBrastel2GameScriptData* levelRules(cBrastel2& game)
{
    IScriptComponent* component = game.getLevelScriptComponent();
    return component ? cBrastel2GameScript::dataOf(component->getEnvironment()) : nullptr;
}

} // namespace brastel2test
