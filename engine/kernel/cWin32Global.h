#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <string>
#include <vector>

class IPerspective;
namespace platform {
struct tWindow;
struct tWindowMessage;
}

// Whether losing the focus pauses the solver; the window's constructor sets it.
extern uint8_t gPauseOnFocusLoss;

// What window messages ask of the main loop and the solver: end the loop, pause and resume
// the per-frame work. Whoever owns those sets the calls; an unset call is skipped.
// mayClose is asked when the user closes a window (its close button, Alt+F4): false keeps the
// program running (an application with work not saved asks first). A quit the program is sent
// (a termination signal) is not asked.
struct tWindowHooks {
    void (*quit)() = nullptr;
    void (*pauseSolver)() = nullptr;
    void (*resumeSolver)() = nullptr;
    bool (*mayClose)() = nullptr;
};
extern tWindowHooks gWindowHooks;

// The engine's hold on the desktop: the hidden window, the visible windows with the
// perspective that fills each, which one is active, and the window procedure that turns
// window messages into engine calls. The renderer creates the visible windows and registers
// them with addPerspective.
class cWin32Global : public IBase {
public:
    cWin32Global();
    ~cWin32Global() override;

    virtual void setWindowTitle(const char* text);
    virtual void setFullScreen(bool flag) { fullScreen = flag ? 1 : 0; }
    virtual bool isFullScreen() { return fullScreen != 0; }
    virtual void addPerspective(IPerspective* perspective, platform::tWindow* window);
    virtual IPerspective* getActivePerspective();
    virtual platform::tWindow* getActiveWindow();
    virtual void getScreenSize(uint16_t& width, uint16_t& height);
    virtual void setPauseOnFocusLoss(bool flag) { gPauseOnFocusLoss = flag ? 1 : 0; }
    virtual const char* getStartDirectory() { return startDirectory.c_str(); }

    // The engine's window procedure: what a message does to the windows' perspectives, the
    // input system, the solver and the main loop.
    static void windowProc(const platform::tWindowMessage& message);

    platform::tWindow* getHiddenWindow() const { return hiddenWindow; }
    uint8_t nPerspective() const { return static_cast<uint8_t>(perspectives.size()); }

private:
    struct tWindowPair {
        platform::tWindow* window;
        IPerspective* perspective;
    };

    void onActivate(const platform::tWindowMessage& message);

    bool videoOpen = false;
    platform::tWindow* hiddenWindow = nullptr;
    std::vector<tWindowPair> perspectives;
    uint8_t aPerspective = 0;
    uint8_t fullScreen = 0;
    std::string startDirectory;
};

// Takes every waiting window message, hands each to the window procedure and returns when
// none is left; it never waits. The main loop calls it once per pass.
void pumpMessages();
