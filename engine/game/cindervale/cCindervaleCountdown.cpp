#include "engine/game/cindervale/cCindervaleCountdown.h"

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScript.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {


cCindervaleCarControlScriptNativeStruct::tStruct* cindervaleCountdownCarOf(IScriptEnvironment* environment)
{
    return cindervaleParameter<cCindervaleCarControlScriptNativeStruct::tStruct>(environment, cCindervaleLoopScript::CAR_STRUCT_NAME);
}

void play(ISoundInstance* sound)
{
    if (sound)
        sound->play(false);
}

} // namespace

cCindervaleCountdown::cCindervaleCountdown()
{
    classId = ClassID::DEPENDENCYNODE;
    setName("");
    kernelTimer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND)) {
        countdownSound = sound->createSoundInstance("countdown");
        goSound = sound->createSoundInstance("countdown_go");
    }
}

cCindervaleCountdown::~cCindervaleCountdown()
{
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        for (ISoundInstance* instance : {countdownSound, goSound})
            if (instance)
                sound->releaseSoundInstance(instance);
}

void cCindervaleCountdown::insert(cDependencyGraph* graph, int)
{
    if (auto* timer = kernelSingleton<IDependencyNode>(ClassID::TIMER); graph && timer)
        graph->queueLink(timer, this, 1, 0);
}

void cCindervaleCountdown::remove(cDependencyGraph* graph)
{
    if (auto* timer = kernelSingleton<IDependencyNode>(ClassID::TIMER); graph && timer)
        graph->removeLink(timer, this);
}

void cCindervaleCountdown::setLoopScriptEnvironment(IScriptEnvironment* environment)
{
    KV_ASSERT_AS(GAME, environment != nullptr, "environment != NULL");
    loopScriptEnvironment = environment;
}

void cCindervaleCountdown::addCarEnvironment(IScriptEnvironment* environment)
{
    carEnvironments.push_back(environment);
}

char* cCindervaleCountdown::startCountText()
{
    auto** hud = cindervaleParameter<IScriptEnvironment*>(loopScriptEnvironment, "hudEnvironment");
    return hud ? cindervaleParameter<char>(*hud, "startCount") : nullptr;
}

void cCindervaleCountdown::setStartCountTime(float seconds)
{
    if (auto** hud = cindervaleParameter<IScriptEnvironment*>(loopScriptEnvironment, "hudEnvironment"))
        cindervaleSetNumber(*hud, "startCountTime", seconds);
}

void cCindervaleCountdown::start()
{
    countdownState = RUNNING;
    countdownTime = LEAD_IN_SECONDS;
    if (onClock)
        clockStart = frameMiddle();
    for (IScriptEnvironment* environment : carEnvironments) {
        auto* haveControl = cindervaleParameter<int32_t>(environment, "haveControl");
        if (KV_ASSERT_AS(GAME, haveControl != nullptr, "haveControl != NULL"))
            *haveControl = 0;
    }
    if (char* text = startCountText())
        text[0] = '\0';
}

void cCindervaleCountdown::countOnClockFrom(uint64_t microseconds)
{
    onClock = true;
    clockStart = microseconds;
}

uint64_t cCindervaleCountdown::frameMiddle() const
{
    if (!kernelTimer)
        return 0;
    const uint64_t now = kernelTimer->getMicroseconds();
    const uint64_t half = kernelTimer->getDeltaMicroseconds() / 2;
    return now > half ? now - half : 0;
}

void cCindervaleCountdown::showNumber(int32_t state, int number)
{
    if (countdownState == state)
        return;
    countdownState = state;
    if (char* text = startCountText())
        std::snprintf(text, 16, "%d", number);
    play(countdownSound);
}

void cCindervaleCountdown::showStart()
{
    if (countdownState == SHOWING_START)
        return;
    countdownState = SHOWING_START;
    if (char* text = startCountText())
        std::snprintf(text, 16, "%s", cindervaleLocText("START"));
    play(goSound);
    if (KV_ASSERT_AS(GAME, loopScriptEnvironment != nullptr, "loopScriptEnvironment != NULL"))
        cindervaleSetNumber(loopScriptEnvironment, "startRace", 1.0f);
    for (IScriptEnvironment* environment : carEnvironments)
        if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleCountdownCarOf(environment)) {
            car->haveControl = 1;
            cindervaleSetNumber(car->scoringEnvironment, "flyingStart", 0.0f);
        }
}

bool cCindervaleCountdown::resolve()
{
    if (countdownState != IDLE && !paused) {
        if (onClock && kernelTimer) {
            // The clock's time while this frame is on screen (its middle, the frame taken as
            // long as the last): a machine whose frames last seconds starts its race in the frame
            // nearest to the moment the others start theirs, neither always before nor after.
            const uint64_t now = kernelTimer->getMicroseconds() + kernelTimer->getDeltaMicroseconds() / 2;
            const double elapsed = now > clockStart ? static_cast<double>(now - clockStart) * 1e-6 : 0.0;
            countdownTime = LEAD_IN_SECONDS + static_cast<float>(elapsed);
        } else {
            // A frame that lasts longer than a step (a busy machine's first frames of a race
            // take seconds) ends just inside the next one, the number standing at its size:
            // every number and "START" is seen, and the race starts with "START" as it does on
            // a quick machine, however the frames come.
            const float next = countdownTime < 0.0f ? 0.0f : std::floor(countdownTime) + 1.0f;
            countdownTime = std::min(countdownTime + (kernelTimer ? kernelTimer->getDeltaSeconds() : 0.0f),
                                     next + SETTLE_SECONDS);
        }
        if (!engineSoundStarted) {
            for (IScriptEnvironment* environment : carEnvironments)
                if (cCindervaleCarControlScriptNativeStruct::tStruct* car = cindervaleCountdownCarOf(environment)) {
                    cindervaleSetNumber(car->effectScriptEnvironment, "startEngineSound", 1.0f);
                    cindervaleSetNumber(car->scoringEnvironment, "flyingStart", 1.0f);
                }
            engineSoundStarted = 1;
        }
        const float t = countdownTime;
        if (t >= 0.0f) {
            if (t < 1.0f) {
                setStartCountTime(t);
                showNumber(SHOWING_3, 3);
            } else if (t < 2.0f) {
                setStartCountTime(t - 1.0f);
                showNumber(SHOWING_2, 2);
            } else if (t < 3.0f) {
                setStartCountTime(t - 2.0f);
                showNumber(SHOWING_1, 1);
            } else if (t < 4.0f) {
                setStartCountTime(t - 3.0f);
                showStart();
            } else if (onClock && countdownState != SHOWING_START) {
                // A frame that passed START on the clock starts the race now, and shows it.
                setStartCountTime(t - 3.0f);
                showStart();
            } else {
                // "START" has had its second and goes; the race started with it (here, should
                // the clock ever have been set past it).
                showStart();
                countdownState = IDLE;
                if (char* text = startCountText())
                    text[0] = '\0';
            }
        }
    }
    valid = 1;
    return true;
}
