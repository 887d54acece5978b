#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>
#include <vector>

class IKernelTimer;
class IScriptEnvironment;
class ISoundInstance;

// The start sequence of a race: a 3-second lead-in with the engines started, then 3, 2 and 1 on
// the HUD one second each, then "START", when the cars get control and the loop hears that the
// race has started. It counts only while the race is not paused, so it begins when the pause
// node first releases the race.
class cCindervaleCountdown : public IDependencyNode {
public:
    enum tState : int32_t { IDLE = 0, RUNNING = 1, SHOWING_3 = 2, SHOWING_2 = 3, SHOWING_1 = 4, SHOWING_START = 5 };
    static constexpr float LEAD_IN_SECONDS = -3.0f;
    // How far one frame carries the clock into the step after the one it began in: as long as
    // the HUD takes to zoom a number in to its size.
    static constexpr float SETTLE_SECONDS = 0.25f;

    cCindervaleCountdown();
    ~cCindervaleCountdown() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

    void setLoopScriptEnvironment(IScriptEnvironment* environment);
    void addCarEnvironment(IScriptEnvironment* environment);
    // Starts (or restarts) the sequence: the cars lose control until "START".
    void start();
    // A LAN race: from now on the sequence follows the clock from the moment given (the kernel
    // clock's microseconds; a restart's start() takes its own moment), the same on every machine,
    // so that every machine's race starts at the same moment however its frames come. Each frame
    // shows the step the clock is in while the frame is on screen; one that passes START still
    // starts the race and shows "START".
    void countOnClockFrom(uint64_t microseconds);
    // The middle of the frame being run, on the kernel clock: where something that came during the
    // frame before it came, as near as this machine can tell.
    uint64_t frameMiddle() const;

    IScriptEnvironment* loopScriptEnvironment = nullptr;
    std::vector<IScriptEnvironment*> carEnvironments;
    IKernelTimer* kernelTimer = nullptr;
    ISoundInstance* countdownSound = nullptr;
    ISoundInstance* goSound = nullptr;
    float countdownTime = LEAD_IN_SECONDS;
    int32_t countdownState = IDLE;
    uint8_t engineSoundStarted = 0;
    uint8_t paused = 1;
    // countOnClockFrom: the clock's moment at which the lead-in began.
    bool onClock = false;
    uint64_t clockStart = 0;

private:
    // The HUD's startCount and startCountTime, NULL without a HUD.
    char* startCountText();
    void setStartCountTime(float seconds);
    void showNumber(int32_t state, int number);
    void showStart();
};
