#pragma once

#include "engine/kernel/ITimer.h"

// The level editor's timer nodes, installed in place of the root.

// Like the root: always reports a change.
class cKernelTimerNode : public ITimer {
public:
    cKernelTimerNode() { setName("kernelTimerNode"); }

    bool resolve() override
    {
        valid = 1;
        return true;
    }
};

// Reports a change only while running: when stopped, the solver treats the whole branch below
// it as unchanged, so it is validated and none of it runs.
class cPausableKernelTimerNode : public ITimer {
public:
    cPausableKernelTimerNode() { setName("kernelTimerNode"); }

    bool resolve() override
    {
        valid = running;
        return running != 0;
    }
    void start() { running = 1; }
    void stop() { running = 0; }
    bool isRunning() const { return running != 0; }

private:
    uint8_t running = 1;
};
