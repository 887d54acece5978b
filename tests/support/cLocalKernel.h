#pragma once

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"

#include "support/cTempFolder.h"

// Installs a class registry of its own as gKernel while it lives, with the file manager (or
// none) as its FILE_MANAGER singleton; puts the previous registry back when it goes.
class cLocalKernel {
public:
    explicit cLocalKernel(IFileManager* files = nullptr) : previous(gKernel)
    {
        kernel.instance(ClassID::FILE_MANAGER) = files;
        gKernel = &kernel;
    }
    ~cLocalKernel() { gKernel = previous; }
    cLocalKernel(const cLocalKernel&) = delete;
    cLocalKernel& operator=(const cLocalKernel&) = delete;

    cKernel kernel;

private:
    cKernel* previous;
};

// A local registry whose file manager is rooted in a fresh temporary folder. Tests add the
// factories and singletons they need to `kernel`.
class cFileTestKernel : public cLocalKernel {
public:
    cFileTestKernel()
    {
        manager.setRootDirectory(tmp.path.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &manager;
    }
    ~cFileTestKernel() { kernel.instance(ClassID::FILE_MANAGER) = nullptr; }

    cTempFolder tmp;
    cWin32FileManager manager;
};
