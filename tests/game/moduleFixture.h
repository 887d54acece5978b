#pragma once

// The small game modules in a real engine: the launcher's set-up (cEngineSetup) with a view of
// the launcher's size, the working folder a copy of their sample content (data/modules), and a
// main loop that runs a given number of passes at a fixed 1/30 s each. Logs are captured.

#include "engine/base/IRenderTarget.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/outsideModules.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include "support/cCaptureLog.h"
#include "support/cEngineSetup.h"
#include "support/cTempFolder.h"
#include "support/sampleContentCopy.h"

#include <glm/glm.hpp>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

class cModuleEngine : public cEngineSetup {
public:
    cModuleEngine(uint16_t width = 1024, uint16_t height = 768)
    {
        const char* source = std::getenv("KV_SOURCE_DIR");
        if (source)
            copySampleContent(std::filesystem::path(source) / "data" / "modules", folder.path);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);
        if (!open(width, height))
            return;
        // The physics world, as the launcher installs it beside the engine.
        installOutsideModules("");
        perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        perspective->setViewPosition(static_cast<uint8_t>(0), 0, 0);
        // Every frame is 1/30 s, whatever the machine.
        if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(30.0f);
    }
    ~cModuleEngine()
    {
        if (renderTarget)
            uninstallOutsideModules();
        close();
        std::filesystem::current_path(previousFolder);
    }

    bool ready() const { return renderTarget != nullptr; }
    platform::tWindow* window() const
    {
        const tPerspectiveWindowData* data = perspective ? perspective->getWindowData() : nullptr;
        return data && data->renderWindowData ? data->renderWindowData->hwnd : nullptr;
    }

    // Runs the main loop for that many passes; everyPass runs at the start of each.
    void run(int passes, const std::function<void(int)>& everyPass = nullptr)
    {
        current = this;
        remaining = passes;
        pass = 0;
        hook = everyPass;
        // Periodic events live as long as the scheduler: one serves every run.
        if (!counting)
            scheduler->addCallbackEvent(0, onPass, true);
        counting = true;
        scheduler->run();
    }

    // The picture of a render target as 0xAARRGGBB, row by row from the top.
    static std::vector<uint32_t> readTarget(IRenderTarget* target, uint32_t* width = nullptr)
    {
        auto* data = target ? static_cast<cWin32DX9RenderTargetData*>(target->getRenderData()) : nullptr;
        std::vector<uint8_t> bgra;
        if (!data || !data->surface || !data->surface->readPixels(bgra))
            return {};
        if (width)
            *width = data->surface->getWidth();
        std::vector<uint32_t> pixels(bgra.size() / 4);
        std::memcpy(pixels.data(), bgra.data(), pixels.size() * 4);
        return pixels;
    }

    // How many pixels of two pictures differ by more than a little, in the rectangle.
    static int countDiffering(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b, uint32_t width,
                              glm::ivec4 box = glm::ivec4(0, 0, 1 << 20, 1 << 20))
    {
        if (a.size() != b.size() || width == 0)
            return -1;
        const int height = static_cast<int>(a.size() / width);
        int count = 0;
        for (int y = std::max(box.y, 0); y < std::min(box.w, height); ++y)
            for (int x = std::max(box.x, 0); x < std::min<int>(box.z, static_cast<int>(width)); ++x) {
                const uint32_t p = a[y * width + x], q = b[y * width + x];
                int d = 0;
                for (int shift = 0; shift < 24; shift += 8)
                    d += std::abs(static_cast<int>((p >> shift) & 0xFF) - static_cast<int>((q >> shift) & 0xFF));
                count += d > 24;
            }
        return count;
    }

    // Writes the picture as a PPM file (for looking at a failing test's frame).
    static void savePicture(const std::vector<uint32_t>& pixels, uint32_t width, const std::string& file)
    {
        if (width == 0)
            return;
        std::ofstream out(file, std::ios::binary);
        out << "P6\n" << width << " " << pixels.size() / width << "\n255\n";
        for (uint32_t p : pixels) {
            const char rgb[3] = {static_cast<char>(p >> 16), static_cast<char>(p >> 8), static_cast<char>(p)};
            out.write(rgb, 3);
        }
    }

    cCaptureLog log{ILog::FIELD_KIND | ILog::FIELD_TEXT | ILog::FIELD_FUNCTION | ILog::FIELD_LINE};
    cTempFolder folder;
    std::filesystem::path previousFolder;

private:
    static void onPass()
    {
        cModuleEngine* engine = current;
        if (engine->hook)
            engine->hook(engine->pass);
        ++engine->pass;
        if (--engine->remaining <= 0)
            engine->scheduler->quit();
    }

    static inline cModuleEngine* current = nullptr;
    bool counting = false;
    int remaining = 0;
    int pass = 0;
    std::function<void(int)> hook;
};
