#pragma once

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

// A class registry of its own for sound tests: a file manager rooted in a fresh temporary
// folder, and a logger that keeps every line. Puts back the previous registry when it goes.
class cSoundTestKernel : public cFileTestKernel {
public:
    cCaptureLog log;
};
