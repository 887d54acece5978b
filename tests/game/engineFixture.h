#pragma once

// The engine as the launcher sets it up for a game (cEngineSetup), with a 3-D view of a chosen
// size in the normal layout; the working folder a copy of the sample content. Logs are captured.

#include "engine/render/IRender.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cTempFolder.h"
#include "support/sampleContentCopy.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class cTestEngine : public cEngineSetup {
public:
    cTestEngine(uint16_t width, uint16_t height)
    {
        const char* source = std::getenv("KV_SOURCE_DIR");
        if (source)
            copySampleContent(std::filesystem::path(source) / "data", folder.path);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);

        if (!open(width, height))
            return;
        perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        perspective->setViewPosition(static_cast<uint8_t>(0), 0, 0);
    }

    ~cTestEngine()
    {
        close();
        std::filesystem::current_path(previousFolder);
    }

    platform::tWindow* window() const
    {
        const tPerspectiveWindowData* data = perspective->getWindowData();
        return data && data->renderWindowData ? data->renderWindowData->hwnd : nullptr;
    }
    IRender* renderer() const { return dynamic_cast<IRender*>(gKernel->instance(ClassID::RENDER)); }

    cCaptureLog log;
    cTempFolder folder;
    std::filesystem::path previousFolder;
};
