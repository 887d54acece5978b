#pragma once

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"

#include "support/cCaptureLog.h"
#include "support/cTempFolder.h"

// A class registry of its own for sound tests: a file manager rooted in a fresh temporary
// folder, and a logger that keeps every line. Puts back the previous registry when it goes.
class cSoundTestKernel {
public:
    cSoundTestKernel() : previous(gKernel)
    {
        manager.setRootDirectory(tmp.path.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &manager;
        gKernel = &kernel;
    }
    ~cSoundTestKernel()
    {
        kernel.instance(ClassID::FILE_MANAGER) = nullptr;
        gKernel = previous;
    }

    cCaptureLog log;
    cTempFolder tmp;
    cWin32FileManager manager;
    cKernel kernel;

private:
    cKernel* previous;
};
