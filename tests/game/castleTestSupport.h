#pragma once

// The engine as the launcher sets it up for a castle game, in this process: a window of the
// game's size, the working folder a copy of the game's sample content, frames of a fixed step,
// and the logs captured. Tests make the game, start a level and drive frames one pass at a time.
// Also a class registry of its own with only the game's scripts and structs.

#include "engine/base/IScriptComponent.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cTimer.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"

#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cTempFolder.h"
#include "support/sampleContentCopy.h"

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <type_traits>

namespace castletest {

inline void quitPass()
{
    gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit();
}

// The object is drawn: it stands in the game's main render target (levels show and hide objects
// by adding them to it and taking them out) and is not hidden.
template <class tGame> bool shownIn(tGame& game, IObject* object)
{
    cRenderComponent* render = renderComponentOf(object);
    auto* target = dynamic_cast<cRenderTarget*>(game.getMainRenderTarget());
    return render && target && (render->membershipMask & target->getTargetBit()) != 0 && !render->isHidden();
}

// The game's player-control block, through the player script's dataOf.
template <class tPlayerScript, class tGame> auto* playerOf(tGame& game)
{
    IScriptComponent* component = game.getPlayerControlScriptComponent();
    return component ? tPlayerScript::dataOf(component->getEnvironment()) : nullptr;
}

template <class tGame, class tPlayerScript> class cCastleTestEngine : public cEngineSetup {
public:
    using tPlayerData = std::remove_pointer_t<decltype(tPlayerScript::dataOf(nullptr))>;

    // dataFolder names the game's folder under data/; stepsPerSecond the fixed frame step.
    cCastleTestEngine(const char* dataFolder, uint16_t width, uint16_t height, float stepsPerSecond)
    {
        if (const char* source = std::getenv("KV_SOURCE_DIR"))
            copySampleContent(std::filesystem::path(source) / "data" / dataFolder, folder.path);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        ready = open(width, height);
        if (!ready)
            return;
        perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        perspective->setViewPosition(static_cast<uint8_t>(0), 0, 0);
        if (auto* timer = gKernel->getInstance<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(stepsPerSecond);
    }

    ~cCastleTestEngine()
    {
        close();
        std::filesystem::current_path(previousFolder);
    }

    // Main-loop passes, each one fixed step.
    void passes(int count)
    {
        for (int i = 0; i < count; ++i) {
            scheduler->addCallbackEvent(0, quitPass, false);
            scheduler->run();
        }
    }

    // The game's picture is no longer drawn: the rules run at the speed of the scripts alone.
    void stopDrawing(tGame& game)
    {
        if (game.getCamera() && game.getMainRenderTarget())
            graph->removeLink(game.getCamera(), game.getMainRenderTarget());
    }

    // Holds the key down (writes its bound float before every pass) until the condition holds;
    // false when it does not within the passes.
    template <class F> bool hold(tGame& game, float tPlayerData::*key, F until, int maxPasses = 400)
    {
        for (int i = 0; i < maxPasses; ++i) {
            tPlayerData* me = playerOf<tPlayerScript>(game);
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

// A class registry of its own with the script module, the frame timer and the game made in it:
// every script and native struct of the game registered, nothing else of the engine.
template <class tGame> class cCastleScriptKernel {
public:
    cCastleScriptKernel() : previous(gKernel)
    {
        gKernel = &kernel;
        installScriptModule();
        kernel.install(ClassID::TIMER, kernelFactory<cTimer>, true);
        game = new tGame();
    }
    ~cCastleScriptKernel()
    {
        delete game;
        kernel.uninstall(ClassID::TIMER);
        uninstallScriptModule();
        gKernel = previous;
    }
    cCastleScriptKernel(const cCastleScriptKernel&) = delete;
    cCastleScriptKernel& operator=(const cCastleScriptKernel&) = delete;

    IScript* script(const char* name)
    {
        auto* system = kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
        IScriptResource* resource = system ? system->findScriptResource(name) : nullptr;
        return resource ? resource->getScript() : nullptr;
    }

    cCaptureLog log;
    cKernel kernel;
    tGame* game = nullptr;

private:
    cKernel* previous;
};

} // namespace castletest
