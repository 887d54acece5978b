#pragma once

// A race without the game: the loop script run by its component through the script system,
// five car blocks with scoring and effect environments, the HUD, the summary, the game window
// and the menu blocks. The blocks of scripts the front end owns (summary, game window,
// scoring, effects) are registered here with the members the race reads, under their own
// names, so that the race reaches them exactly as it reaches the real ones.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/game/cindervale/cCindervaleGameWindowScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervalePackageControlScript.h"
#include "engine/game/cindervale/cCindervalePause.h"
#include "engine/game/cindervale/cCindervaleScoringScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/script/cScriptComponent.h"

#include <array>
#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace racetest {

using tLoop = cCindervaleLoopScript::tStruct;
using tCar = cCindervaleCarControlScriptNativeStruct::tStruct;
using tHud = cCindervaleHudScriptNativeStruct::tStruct;
using tAi = cCindervaleAiControlScriptNativeStruct::tStruct;

using tSummary = cCindervaleSummaryScreenScriptNativeStruct::tStruct;
using tWindow = cCindervaleGameWindowScriptNativeStruct::tStruct;

using tScoring = cCindervaleScoringScriptNativeStruct::tStruct;
using tEffect = cCindervaleCarEffectControlScriptNativeStruct::tStruct;

// The game window's stand-in script: an environment with the window block, nothing per frame.
class cWindowScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override
    {
        return createNativeStructEnvironment("cCindervaleGameWindowScriptNativeStruct");
    }
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }
};

inline IScriptResource* makeWindowResource()
{
    return new IScriptResource(new cWindowScript);
}

// One block in an environment of its own.
template <class T> struct tBlock {
    cScriptEnvironment environment;
    T* data = nullptr;
    void add(const char* name)
    {
        environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, name);
        data = static_cast<T*>(environment.getParameter(name));
    }
};

class cRaceTest : public cScriptTest {
protected:
    static constexpr int CARS = 5;

    cRaceTest()
    {
        structs.registerStruct(new cCindervaleLoopScriptNativeStruct, cCindervaleLoopScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptRaceNativeStruct, cCindervaleLoopScriptRaceNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptKnockoutNativeStruct, cCindervaleLoopScriptKnockoutNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptRunOutNativeStruct, cCindervaleLoopScriptRunOutNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptSuddenDeathNativeStruct,
                               cCindervaleLoopScriptSuddenDeathNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptTimeTrialNativeStruct, cCindervaleLoopScriptTimeTrialNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptNeverGiveUpNativeStruct,
                               cCindervaleLoopScriptNeverGiveUpNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptMarathonNativeStruct, cCindervaleLoopScriptMarathonNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptTimeWindowNativeStruct,
                               cCindervaleLoopScriptTimeWindowNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptDeliveryNativeStruct, cCindervaleLoopScriptDeliveryNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptHitThePolesNativeStruct,
                               cCindervaleLoopScriptHitThePolesNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptTutorialNativeStruct, cCindervaleLoopScriptTutorialNativeStruct::NAME);
        structs.registerStruct(new cCindervalePackageControlScriptNativeStruct,
                               cCindervalePackageControlScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleCarControlScriptNativeStruct, "cCindervaleCarControlScriptNativeStruct");
        structs.registerStruct(new cCindervaleAiControlScriptNativeStruct, cCindervaleAiControlScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleMenuScriptNativeStruct, "cCindervaleMenuScriptNativeStruct");
        structs.registerStruct(new cCindervaleSummaryScreenScriptNativeStruct, cCindervaleSummaryScreenScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleScoringScriptNativeStruct, cCindervaleScoringScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleCarEffectControlScriptNativeStruct,
                               cCindervaleCarEffectControlScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleGameWindowScriptNativeStruct, cCindervaleGameWindowScriptNativeStruct::NAME);
        hud.add(cCindervaleHudScriptNativeStruct::NAME);
        summary.add("cCindervaleSummaryScreenScriptNativeStruct");
        menu.add("cCindervaleMenuScriptNativeStruct");
        for (int c = 0; c < CARS; ++c) {
            cars[c].add("cCindervaleCarControlScriptNativeStruct");
            scoring[c].add("cCindervaleScoringScriptNativeStruct");
            effects[c].add("cCindervaleCarEffectControlScriptNativeStruct");
            ai[c].add(cCindervaleAiControlScriptNativeStruct::NAME);
            cars[c].data->scoringEnvironment = &scoring[c].environment;
            cars[c].data->effectScriptEnvironment = &effects[c].environment;
            scoring[c].data->knockoutLapScoreModifier = 1.0f;
            scoring[c].data->runOutScroreDecreaseModifier = 1.0f;
            effects[c].data->carFlashingTime = 100.0f;
            names[c] = "driver" + std::to_string(c);
        }
        // These blocks have no HUD level or render target for the front end's windows: a race
        // here has none unless a test gives its own.
        cCindervaleLoopScript::gameWindowResourceMaker = nullptr;
        cCindervaleLoopScript::messageBoxResourceMaker = nullptr;
    }
    ~cRaceTest() override
    {
        component.reset();
        resource.reset();
        cCindervaleLoopScript::gameWindowResourceMaker = cCindervaleLoopScript::newGameWindowResource;
        cCindervaleLoopScript::messageBoxResourceMaker = cCindervaleLoopScript::newMessageBoxResource;
    }

    // The loop of a race type with nCars cars (slot 0 the player, the others computer-driven).
    void startRace(int32_t raceType, int nCars = CARS)
    {
        component.reset();
        resource = std::make_unique<cCindervaleLoopScriptResource>(raceType);
        component = std::make_unique<cScriptComponent>();
        component->setResource(resource.get());
        loop = cCindervaleLoopScript::structOf(component->getEnvironment());
        ASSERT_NE(loop, nullptr);
        loop->raceMode = raceType;
        loop->hudEnvironment = &hud.environment;
        loop->menuScriptEnvironment = &menu.environment;
        loop->summaryScreenData = summary.data;
        loop->initRace = 1;
        loop->carCameraStarted = 2;
        for (int c = 0; c < nCars; ++c) {
            loop->carControlScriptNativeStructs[c] = cars[c].data;
            loop->playerNames[c] = names[c].c_str();
            cars[c].data->aiControl = c == 0 ? 0 : 1;
            cars[c].data->playerPos = c + 1;
            cars[c].data->haveControl = 1;
        }
        bindMode(nCars);
    }
    // What the game class's race mode set-up binds into the mode's block: the car records and
    // the HUD (the HUD record itself for never give up, time window and poles).
    void bindMode(int nCars)
    {
        static const char* const MODES[] = {
            cCindervaleLoopScriptRaceNativeStruct::NAME,        cCindervaleLoopScriptKnockoutNativeStruct::NAME,
            cCindervaleLoopScriptRunOutNativeStruct::NAME,      nullptr,
            cCindervaleLoopScriptTimeTrialNativeStruct::NAME,   cCindervaleLoopScriptNeverGiveUpNativeStruct::NAME,
            cCindervaleLoopScriptMarathonNativeStruct::NAME,    cCindervaleLoopScriptTimeWindowNativeStruct::NAME,
            cCindervaleLoopScriptDeliveryNativeStruct::NAME,    cCindervaleLoopScriptHitThePolesNativeStruct::NAME,
            cCindervaleLoopScriptTutorialNativeStruct::NAME,    cCindervaleLoopScriptSuddenDeathNativeStruct::NAME};
        const char* name = loop->raceMode >= 0 && loop->raceMode < 12 ? MODES[loop->raceMode] : nullptr;
        void* block = name ? environment()->getParameter(name) : nullptr;
        if (!block)
            return;
        for (const char* member : {"carControlScriptNativeStructs", "carControlScriptEnvironments"})
            if (auto* entries = cindervaleMember<void*>(name, block, member))
                for (int c = 0; c < nCars; ++c)
                    entries[c] = cars[c].data;
        if (auto* hudMember = cindervaleMember<void*>(name, block, "hudScriptEnvironment")) {
            const bool holdsRecord = loop->raceMode == 5 || loop->raceMode == 7 || loop->raceMode == 9;
            *hudMember = holdsRecord ? static_cast<void*>(hud.data) : static_cast<void*>(&hud.environment);
        }
        if (auto* aiEntries = cindervaleMember<IScriptEnvironment*>(name, block, "aiEnvironment"))
            for (int c = 0; c < nCars; ++c)
                aiEntries[c] = &ai[c].environment;
    }
    IScriptEnvironment* environment() { return component->getEnvironment(); }
    template <class T> T* mode(const char* name) { return cindervaleParameter<T>(environment(), name); }
    cCindervaleLoopScript* script() { return static_cast<cCindervaleLoopScript*>(resource->getScript()); }

    // One frame of the given length.
    void frame(float seconds = 0.1f)
    {
        timer.delta = seconds;
        timer.seconds += seconds;
        scriptSystem.execute(component.get());
    }
    // The car crosses the line once more.
    void lap(int c) { ++cars[c].data->laps; }
    // Runs frames until the race has begun: init, the modes' set-up, the cut scene (none
    // here), then the countdown's "START".
    void begin()
    {
        frame();
        frame();
        // What the pause node writes when it first releases the race.
        loop->paused = 0;
        frame();
        loop->startRace = 1;
        frame();
    }

    std::unique_ptr<cCindervaleLoopScriptResource> resource;
    std::unique_ptr<cScriptComponent> component;
    tLoop* loop = nullptr;
    tBlock<tHud> hud;
    tBlock<tSummary> summary;
    tBlock<tCindervaleMenuScriptData> menu;
    std::array<tBlock<tCar>, CARS> cars;
    std::array<tBlock<tScoring>, CARS> scoring;
    std::array<tBlock<tEffect>, CARS> effects;
    std::array<tBlock<tAi>, CARS> ai;
    std::array<std::string, CARS> names;
};

} // namespace racetest
