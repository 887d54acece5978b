#pragma once

// Stand-ins for the singletons the game framework drives: each records its calls as text into
// one shared list, so that a test sees what happened and in which order.

#include "engine/base/IPhysics.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/cWin32Global.h"
#include "support/cNullSound.h"
#include "window/windowTestSupport.h"

#include <string>
#include <vector>

namespace gametest {

using tCalls = std::vector<std::string>;

// The renderer of the window tests, with the full-screen, screenshot and frame-dump switches
// recorded too.
class cGameRecordingRender : public windowtest::cRecordingRender {
public:
    explicit cGameRecordingRender(tCalls& log) : shared(log) {}

    void setFullscreen(bool on) override { note(std::string("setFullscreen ") + (on ? "on" : "off")); }
    void takeScreenshot(const char* name) override { note(std::string("takeScreenshot ") + (name ? name : "NULL")); }
    void setFrameDump(bool on) override { note(std::string("setFrameDump ") + (on ? "on" : "off")); }

    // Into the shared list, and among the perspective's calls to show the order.
    void note(const std::string& call)
    {
        shared.push_back(call);
        calls.push_back(call);
    }

    tCalls& shared;
};

// A window global on a desktop of a chosen size.
class cTestGlobal : public cWin32Global {
public:
    cTestGlobal(uint16_t width, uint16_t height) : desktopWidth(width), desktopHeight(height) {}
    void getScreenSize(uint16_t& width, uint16_t& height) override
    {
        width = desktopWidth;
        height = desktopHeight;
    }
    uint16_t desktopWidth, desktopHeight;
};

class cRecordingTimer : public IKernelTimer {
public:
    explicit cRecordingTimer(tCalls& log) : shared(log) {}
    void update() override {}
    void setFixedStep(float steps) override { shared.push_back("setFixedStep " + std::to_string(int(steps))); }
    void setTimeScale(float) override {}
    uint32_t getMilliseconds() override { return 0; }
    uint64_t getMicroseconds() override { return 0; }
    float getSeconds() override { return 0.0f; }
    uint32_t getDeltaMilliseconds() override { return 0; }
    uint64_t getDeltaMicroseconds() override { return 0; }
    float getDeltaSeconds() override { return 0.0f; }
    void setWrapTime(float) override {}
    tCalls& shared;
};

// Input without devices: hot keys and components as the real system keeps them.
class cRecordingInput : public IInput {
public:
    explicit cRecordingInput(tCalls& log) : shared(log) {}
    bool resolve() override { return true; }
    void onCharacter(IPerspective*, uint16_t) override {}
    void captureMouse() override { shared.push_back("captureMouse"); }
    void releaseMouse() override { shared.push_back("releaseMouse"); }
    void setWindow(IPerspective*, platform::tWindow*) override {}
    uint8_t getNumJoysticks() override { return 0; }
    cWin32Joystick* getJoystick(uint8_t) override { return nullptr; }
    void setActiveJoystick(cWin32Joystick*) override {}
    void setCursorPosition(uint16_t, uint16_t) override {}
    // The hot key of the key code and modifier in scope 0, or NULL.
    const tHotkey* findHotkey(uint16_t keyCode, uint8_t modifierMask)
    {
        cInputScope* scope = getScope(0);
        for (const tHotkey& hotkey : scope->hotkeys)
            if (hotkey.keyCode == keyCode && hotkey.modifierMask == modifierMask)
                return &hotkey;
        return nullptr;
    }
    tCalls& shared;
};

class cRecordingReplaySystem : public cReplaySystem {
public:
    explicit cRecordingReplaySystem(tCalls& log) : cReplaySystem(1024), shared(log) {}
    void recordNew() override { shared.push_back("recordNew"); }
    void recordReplay() override { shared.push_back("recordReplay"); }
    void play() override { shared.push_back("play"); }
    void pause() override { shared.push_back("pause"); }
    void stop() override { shared.push_back("stop"); }
    void rewind() override { shared.push_back("rewind"); }
    void stepForward(uint32_t n) override { shared.push_back("stepForward " + std::to_string(n)); }
    void stepBackward(uint32_t n) override { shared.push_back("stepBackward " + std::to_string(n)); }
    tCalls& shared;
};

class cRecordingSceneManager : public cQuadTreeSceneManager {
public:
    explicit cRecordingSceneManager(tCalls& log) : shared(log) {}
    void resetVisibility() override { shared.push_back("resetVisibility"); }
    tCalls& shared;
};

class cRecordingPhysics : public IPhysics {
public:
    explicit cRecordingPhysics(tCalls& log) : shared(log) {}
    bool resolve() override { return true; }
    void registerComponent(IComponent*) override {}
    void unregisterComponent(IComponent*) override {}
    void setReplay(bool) override {}
    IPhysicsMaterial* getMaterial(const char*) override { return nullptr; }
    void reload() override { shared.push_back("physics reload"); }
    tCalls& shared;
};

class cRecordingSound : public cNullSound {
public:
    explicit cRecordingSound(tCalls& log) : shared(log) {}
    void reloadSoundConfig() override { shared.push_back("reloadSoundConfig"); }
    tCalls& shared;
};

} // namespace gametest
