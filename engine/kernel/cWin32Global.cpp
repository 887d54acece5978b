/*
 * Pairs windows with perspectives and turns platform messages into calls on the perspectives, the
 * input, the solver and the main loop. pumpMessages polls the messages and hands each to
 * windowProc, which finds the global object through the kernel and matches the message's window
 * against the pairs. One window may appear in several pairs, so the loops visit the whole list
 * instead of stopping at the first match. Perspectives and visible windows are held by pointer and
 * not freed here, while the hidden window and the video system are opened and closed by this
 * object.
 */
#include "engine/kernel/cWin32Global.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/IPerspective.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/input/platformMouse.h"
#include "platform/window/platformWindow.h"

#include <filesystem>
#include <system_error>

uint8_t gPauseOnFocusLoss = 1;
tWindowHooks gWindowHooks;

namespace {

constexpr uint8_t KEY_F4 = 62;

cWin32Global* theGlobal()
{
    return gKernel ? gKernel->getInstance<cWin32Global>(ClassID::GLOBAL) : nullptr;
}

cWin32Input* theInput()
{
    return gKernel ? gKernel->getInstance<cWin32Input>(ClassID::INPUT) : nullptr;
}

void quitMainLoop()
{
    if (gWindowHooks.quit)
        gWindowHooks.quit();
}

void pauseSolver()
{
    if (gWindowHooks.pauseSolver)
        gWindowHooks.pauseSolver();
}

void resumeSolver()
{
    if (gWindowHooks.resumeSolver)
        gWindowHooks.resumeSolver();
}

} // namespace

cWin32Global::cWin32Global()
{
    classId = ClassID::GLOBAL;
    videoOpen = platform::openVideo();
    // The hidden window is tried only once the video system is open. Either failure is logged and
    // construction goes on, with hiddenWindow null.
    if (!videoOpen)
        LOG_ERR(KERNEL, "Cannot open the video system.");
    else if (!(hiddenWindow = platform::createWindow("Kovrane D3D - Hidden Window", 0, 0, 1, 1, platform::WINDOW_HIDDEN)))
        LOG_ERR(KERNEL, "Cannot create the hidden window.");
    platform::setCursorVisible(false);

    // The error_code form reports failure without throwing; the path, and so the start directory,
    // is then empty.
    std::error_code error;
    startDirectory = std::filesystem::current_path(error).string();
    LOG_DBG(KERNEL, 0, "StartDir: %s", startDirectory.c_str());
    fullScreen = 0;
    gPauseOnFocusLoss = 1;
}

cWin32Global::~cWin32Global()
{
    // Forgets the pairs without deleting what they point to. The hidden window goes before the
    // video system is closed.
    perspectives.clear();
    platform::destroyWindow(hiddenWindow);
    if (videoOpen)
        platform::closeVideo();
}

void cWin32Global::setWindowTitle(const char* text)
{
    platform::setWindowTitle(getActiveWindow(), text);
}

void cWin32Global::addPerspective(IPerspective* perspective, platform::tWindow* window)
{
    // The count and the active index are 8-bit.
    if (perspectives.size() == 0xFF) {
        LOG_ASSERT_TEXT(KERNEL, "nPerspective < 0xFF");
        return;
    }
    perspectives.push_back({window, perspective});
}

IPerspective* cWin32Global::getActivePerspective()
{
    // Holds until the first addPerspective, as the index starts at 0 and the list is empty.
    if (aPerspective >= perspectives.size()) {
        LOG_ASSERT_TEXT(KERNEL, "aPerspective < nPerspective");
        return nullptr;
    }
    return perspectives[aPerspective].perspective;
}

platform::tWindow* cWin32Global::getActiveWindow()
{
    return aPerspective < perspectives.size() ? perspectives[aPerspective].window : nullptr;
}

void cWin32Global::getScreenSize(uint16_t& width, uint16_t& height)
{
    int w = 0, h = 0;
    platform::getScreenSize(w, h);
    width = static_cast<uint16_t>(w);
    height = static_cast<uint16_t>(h);
}

void cWin32Global::onActivate(const platform::tWindowMessage& message)
{
    // A minimised window's activation changes nothing.
    if (message.minimised)
        return;
    cWin32Input* input = theInput();
    for (size_t i = 0; i < perspectives.size(); ++i) {
        // A copy, taken by index: if a call below registers another perspective, the vector may
        // move its elements, and a reference or iterator would dangle.
        const tWindowPair pair = perspectives[i];
        if (pair.window != message.window)
            continue;
        // Set on deactivation too, so the window that lost the focus still counts as active until
        // another one is activated.
        aPerspective = static_cast<uint8_t>(i);
        if (message.code == 0) {
            // Another window may already have taken the input; it is released only if this
            // perspective still holds it.
            if (input && input->getPerspective() == pair.perspective)
                input->setWindow(nullptr, nullptr);
            if (pair.perspective)
                pair.perspective->deactivate();
            if (!gDebuggerAttached && gPauseOnFocusLoss)
                pauseSolver();
        } else if (message.code == 1 || message.code == 2) {
            if (input)
                input->setWindow(pair.perspective, pair.window);
            if (pair.perspective)
                pair.perspective->activate();
            // Not tied to gPauseOnFocusLoss: a solver paused before that flag was cleared must
            // still be resumed.
            if (!gDebuggerAttached)
                resumeSolver();
        }
    }
}

void cWin32Global::windowProc(const platform::tWindowMessage& message)
{
    // May be null: size, move, activation and character messages then reach no perspective, but
    // close and quit still work.
    cWin32Global* global = theGlobal();
    switch (message.kind) {
    case platform::MESSAGE_SIZE:
        // A minimised window keeps its perspectives' sizes.
        if (global && message.code != 1) {
            for (const tWindowPair& pair : global->perspectives) {
                if (pair.window != message.window || !pair.perspective)
                    continue;
                // Code 2 also puts the perspective at 0, 0, ahead of the new size.
                if (message.code == 2)
                    pair.perspective->setWindowPosition(0, 0);
                pair.perspective->setWindowSize(static_cast<uint16_t>(message.width), static_cast<uint16_t>(message.height));
            }
        }
        // Returning skips defaultWindowProc below; the cases that break still reach it.
        return;
    case platform::MESSAGE_MOVE:
        if (global) {
            for (const tWindowPair& pair : global->perspectives) {
                if (pair.window != message.window || !pair.perspective)
                    continue;
                pair.perspective->setWindowPosition(message.x, message.y);
                pair.perspective->setWindowSize(static_cast<uint16_t>(message.width), static_cast<uint16_t>(message.height));
            }
        }
        return;
    case platform::MESSAGE_ACTIVATE:
        if (global)
            global->onActivate(message);
        break;
    case platform::MESSAGE_CLOSE:
        // With no mayClose set, the close goes ahead unasked.
        if (gWindowHooks.mayClose && !gWindowHooks.mayClose())
            break;
        quitMainLoop();
        break;
    case platform::MESSAGE_QUIT:
        quitMainLoop();
        break;
    case platform::MESSAGE_CHAR:
        if (global) {
            cWin32Input* input = theInput();
            for (const tWindowPair& pair : global->perspectives) {
                if (pair.window != message.window)
                    continue;
                // Codes beyond 16 bits would reach the input cut short: they are dropped.
                if (message.code >= 0xFFFF) {
                    // The largest code passed on is 0xFFFE.
                    LOG_ASSERT_TEXT(KERNEL, "wParam < 0xFFFF");
                    continue;
                }
                if (input)
                    input->onCharacter(pair.perspective, static_cast<uint16_t>(message.code));
            }
        }
        break;
    case platform::MESSAGE_SYSKEYDOWN:
        // Only Alt+F4 goes on (and closes the window); F10 and Alt alone do nothing.
        if (!(message.altDown && message.code == KEY_F4))
            return;
        break;
    default:
        break;
    }
    platform::defaultWindowProc(message);
}

void pumpMessages()
{
    platform::tWindowMessage message;
    // A quit message does not stop the draining: the messages queued behind it are still handled
    // in this call.
    while (platform::pollMessage(message))
        cWin32Global::windowProc(message);
}
