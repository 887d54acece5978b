#pragma once

// What the window tests share: a renderer that records what the perspective asks of it (and
// makes real windows only when a test wants them), render targets that are plain nodes, a
// script that records its calls, and a class registry holding them.

#include "engine/kernel/cKernel.h"
#include "engine/render/IScreenObject.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptComponent.h"
#include "engine/script/cScriptSystem.h"
#include "engine/window/tPerspWindowData.h"

#include "support/cRecordingRenderTarget.h"

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace windowtest {

// The renderer with the perspective's calls recorded as text. Without makeWindows, the window
// calls only record; render targets are test targets owned by the renderer.
class cRecordingRender : public cWin32DX9Render {
public:
    explicit cRecordingRender(bool windows = false) : makeWindows(windows) {}

    void createRenderWindow(tPerspectiveWindowData* window, IPerspective* perspective) override
    {
        record("createRenderWindow");
        if (makeWindows)
            cWin32DX9Render::createRenderWindow(window, perspective);
    }
    void updateRenderWindow(tPerspectiveWindowData* window) override
    {
        record("updateRenderWindow " + size(window->width, window->height) + " at " + position(window->x, window->y) +
               (window->visible ? " visible" : ""));
        if (makeWindows)
            cWin32DX9Render::updateRenderWindow(window);
    }
    void destroyRenderWindow(tPerspectiveWindowData* window) override
    {
        record("destroyRenderWindow");
        if (makeWindows)
            cWin32DX9Render::destroyRenderWindow(window);
    }
    IRenderTarget* createRenderTarget(int32_t x, int32_t y, uint16_t width, uint16_t height, uint8_t type) override
    {
        record("createRenderTarget " + size(width, height) + " at " + position(x, y) + " type " + std::to_string(type));
        targets.push_back(std::make_unique<cRecordingRenderTarget>());
        return targets.back().get();
    }
    void resizeRenderTarget(IRenderTarget* target, int32_t x, int32_t y, uint16_t width, uint16_t height) override
    {
        record("resizeRenderTarget " + name(target) + " " + size(width, height) + " at " + position(x, y));
    }
    void unBindRenderTarget(IRenderTarget* target) override { record("unBindRenderTarget " + name(target)); }
    void releaseRenderTarget(IRenderTarget* target) override { record("releaseRenderTarget " + name(target)); }
    void beginRenderWindow(tPerspectiveWindowData* window) override
    {
        record("beginRenderWindow");
        cWin32DX9Render::beginRenderWindow(window);
    }
    void displayRenderTarget(IRenderTarget* target) override { record("displayRenderTarget " + name(target)); }
    void drawScreenObject(IScreenObject* object) override
    {
        record("drawScreenObject");
        screenObject = object;
    }
    void presentFrame() override
    {
        record("presentFrame");
        cWin32DX9Render::presentFrame();
    }

    // "target<n>": the n-th target made, from 0.
    std::string name(IRenderTarget* target) const
    {
        for (size_t i = 0; i < targets.size(); ++i)
            if (targets[i].get() == target)
                return "target" + std::to_string(i);
        return "unknown target";
    }
    std::vector<std::string> take()
    {
        std::vector<std::string> taken;
        taken.swap(calls);
        return taken;
    }

    bool makeWindows;
    IScreenObject* screenObject = nullptr;
    std::vector<std::string> calls;
    std::vector<std::unique_ptr<cRecordingRenderTarget>> targets;

private:
    void record(const std::string& call) { calls.push_back(call); }
    static std::string size(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
    static std::string position(int x, int y) { return "(" + std::to_string(x) + ", " + std::to_string(y) + ")"; }
};

// A script that records every call as "name(parameters)" and answers from a table (0 for
// names it does not list).
class cRecordingScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override { return nullptr; }
    void deleteEnvironment(IScriptEnvironment*) override {}
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char* name, const char* parameters) override
    {
        calls.push_back(std::string(name) + "(" + (parameters ? parameters : "NULL") + ")");
        const auto answer = answers.find(name);
        return answer == answers.end() ? 1 : answer->second;
    }

    std::vector<std::string> calls;
    std::map<std::string, int> answers;
};

// A script component running a recording script of its own.
class cRecordingScriptComponent {
public:
    cRecordingScriptComponent() : resource(script = new cRecordingScript) { component.setResource(&resource); }

    cRecordingScript* script;
    IScriptResource resource;
    cScriptComponent component;
};

// A class registry of the test's own, installed as gKernel while it lives, with the script
// system; tests add the renderer and the window global they need.
class cWindowTestKernel {
public:
    cWindowTestKernel() : previous(gKernel)
    {
        gKernel = &kernel;
        kernel.install(ClassID::SCRIPT_SYSTEM, kernelFactory<cScriptSystem>, true);
    }
    ~cWindowTestKernel()
    {
        kernel.uninstall(ClassID::SCRIPT_SYSTEM);
        kernel.clear();
        gKernel = previous;
    }
    cWindowTestKernel(const cWindowTestKernel&) = delete;
    cWindowTestKernel& operator=(const cWindowTestKernel&) = delete;

    cKernel kernel;

private:
    cKernel* previous;
};

} // namespace windowtest
