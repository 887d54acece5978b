#pragma once

// A renderer fixture with the script and base modules installed and a file manager rooted in
// a temporary folder, for objects that take their shaders from the shader manager by name:
// tests write "shaders/<name>.shader" into the folder first.

#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IFileManager.h"

#include "render/renderTargetTestSupport.h"
#include "support/cTempFolder.h"

namespace rendertest {

class RenderModuleTest : public RenderTargetTest {
protected:
    void SetUp() override
    {
        RenderTargetTest::SetUp();
        if (HasFatalFailure())
            return;
        files.setRootDirectory(folder.path.c_str());
        registry.kernel.instance(ClassID::FILE_MANAGER) = &files;
        installScriptModule();
        installBaseModule();
        modulesInstalled = true;
    }
    // Tests release what they made before this runs.
    void TearDown() override
    {
        if (modulesInstalled) {
            uninstallBaseModule();
            uninstallScriptModule();
            registry.kernel.instance(ClassID::FILE_MANAGER) = nullptr;
        }
        RenderTargetTest::TearDown();
    }

    cTempFolder folder;
    cWin32FileManager files;
    bool modulesInstalled = false;
};

} // namespace rendertest
