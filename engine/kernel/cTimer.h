#pragma once

#include "engine/kernel/ITimer.h"

// The root timer node: it always reports a change, so every pass continues below it.
class cTimer : public ITimer {
public:
    cTimer() { setName("timer"); }

    bool resolve() override
    {
        valid = 1;
        return true;
    }
};
