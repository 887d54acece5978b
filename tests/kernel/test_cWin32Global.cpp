/*
 * Sends window messages to the window singleton and checks which window and perspective become
 * active, what the input system is pointed at, and how often the main loop and the solver are
 * called. Messages arrive either as SDL events that pumpMessages delivers or straight through
 * windowProc, which lets a test set the message fields itself. The input system shares the
 * fixture's registry because focus changes hand it the perspective and window to serve. The kernel
 * pointer, the hooks and the focus flags are global, so TearDown puts them back after each test.
 */
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/kernel/kernelHelpers.h"
#include "inputDoubles.h"
#include "support/cCaptureLog.h"
#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <csignal>
#include <filesystem>

namespace {

// The hook lambdas capture nothing, so their counters have to live outside the fixture; SetUp
// zeroes them because they outlast each test.
int quits = 0;
int pauses = 0;
int resumes = 0;

// The window singleton and the input system in a class registry of their own, with the main
// loop's and the solver's calls counted.
class WindowGlobal : public ::testing::Test {
protected:
    void SetUp() override
    {
        previousKernel = gKernel;
        // Swapped in before the singletons are made, so that a lookup through gKernel during their
        // construction finds this registry.
        gKernel = &kernel;
        quits = pauses = resumes = 0;
        gWindowHooks.quit = [] { ++quits; };
        gWindowHooks.pauseSolver = [] { ++pauses; };
        gWindowHooks.resumeSolver = [] { ++resumes; };
        global = new cWin32Global;
        // Placed in the registry's slot by hand; from here on the registry destroys it, and the
        // fixture's pointer is only for access.
        kernel.instance(ClassID::GLOBAL) = global;
        input = new cWin32Input;
        kernel.instance(ClassID::INPUT) = input;
        window = platform::createWindow("main", 0, 0, 640, 480, 0);
        ASSERT_NE(window, nullptr);
        // Drains the events that creating the window caused, so that a test sees only those it
        // pushes.
        pumpMessages();
    }
    void TearDown() override
    {
        // The windows go first, then the input, then the window singleton, all while gKernel still
        // names this registry. secondWindow is null unless a test made one.
        platform::destroyWindow(window);
        platform::destroyWindow(secondWindow);
        kernel.destroySingleton(ClassID::INPUT);
        kernel.destroySingleton(ClassID::GLOBAL);
        gKernel = previousKernel;
        // An empty set of hooks also removes the mayClose that one of the tests adds.
        gWindowHooks = tWindowHooks{};
        gDebuggerAttached = false;
        gPauseOnFocusLoss = 1;
    }

    // Fills in only kind, window and code; the other fields keep their defaults, and a test that
    // needs minimised or a size sets it afterwards.
    platform::tWindowMessage message(platform::tMessageKind kind, uint32_t code = 0)
    {
        platform::tWindowMessage m;
        m.kind = kind;
        m.window = window;
        m.code = code;
        return m;
    }

    cCaptureLog log;
    cKernel kernel;
    cKernel* previousKernel = nullptr;
    cWin32Global* global = nullptr;
    cWin32Input* input = nullptr;
    platform::tWindow* window = nullptr;
    platform::tWindow* secondWindow = nullptr;
    cRecordingPerspective perspective;
};

} // namespace

TEST_F(WindowGlobal, KeepsAndLogsTheStartDirectory)
{
    const std::string current = std::filesystem::current_path().string();
    EXPECT_EQ(global->getStartDirectory(), current);
    EXPECT_TRUE(log.contains("DBG StartDir: " + current + "\n"));
    EXPECT_NE(global->getHiddenWindow(), nullptr);
    EXPECT_FALSE(global->isFullScreen());
    EXPECT_EQ(gPauseOnFocusLoss, 1);
}

TEST_F(WindowGlobal, WithoutWindowsTheActivePerspectiveIsReported)
{
    // Without perspectives the answer is null plus a report. The first perspective added becomes
    // active at once, with no focus event needed.
    EXPECT_EQ(global->getActivePerspective(), nullptr);
    EXPECT_TRUE(log.contains("ASSERT aPerspective < nPerspective"));
    EXPECT_EQ(global->getActiveWindow(), nullptr);
    global->addPerspective(&perspective, window);
    EXPECT_EQ(global->getActivePerspective(), &perspective);
    EXPECT_EQ(global->getActiveWindow(), window);
}

TEST_F(WindowGlobal, TheTitleGoesToTheActiveWindowAndTheScreenHasASize)
{
    global->addPerspective(&perspective, window);
    global->setWindowTitle("Kovrane");
    // The platform's window handle is the SDL window itself under another type, so it can be cast
    // to read the title back.
    EXPECT_STREQ(SDL_GetWindowTitle(reinterpret_cast<SDL_Window*>(window)), "Kovrane");
    uint16_t width = 0, height = 0;
    global->getScreenSize(width, height);
    EXPECT_GT(width, 0);
    EXPECT_GT(height, 0);
}

TEST_F(WindowGlobal, LosingTheFocusPausesAndRegainingItResumes)
{
    global->addPerspective(&perspective, window);
    // Gaining the focus does three things: the input gets the perspective and window, the
    // perspective is told, and the solver resumes. Losing it undoes all three.
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    pumpMessages();
    EXPECT_EQ(input->getPerspective(), &perspective);
    EXPECT_EQ(input->getWindow(), window);
    EXPECT_EQ(perspective.activations, 1);
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(pauses, 0);

    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    pumpMessages();
    EXPECT_EQ(input->getPerspective(), nullptr);
    EXPECT_EQ(input->getWindow(), nullptr);
    EXPECT_EQ(perspective.deactivations, 1);
    EXPECT_EQ(pauses, 1);
    EXPECT_EQ(resumes, 1);
}

TEST_F(WindowGlobal, FocusChangesLeaveTheSolverAloneUnderADebuggerOrWhenTold)
{
    global->addPerspective(&perspective, window);
    gDebuggerAttached = true;
    // Code 1 activates and 0 deactivates. Under a debugger only the solver calls are left out; the
    // perspective is still told both times.
    global->windowProc(message(platform::MESSAGE_ACTIVATE, 1));
    global->windowProc(message(platform::MESSAGE_ACTIVATE, 0));
    EXPECT_EQ(pauses + resumes, 0);
    EXPECT_EQ(perspective.activations, 1);
    EXPECT_EQ(perspective.deactivations, 1);

    gDebuggerAttached = false;
    // This setting holds back the pause only: the activation that follows still resumes the
    // solver, so the count goes to 1.
    global->setPauseOnFocusLoss(false);
    global->windowProc(message(platform::MESSAGE_ACTIVATE, 0));
    EXPECT_EQ(pauses, 0);
    global->windowProc(message(platform::MESSAGE_ACTIVATE, 2));   // activated by a click
    EXPECT_EQ(resumes, 1);
    EXPECT_EQ(input->getWindow(), window);
}

TEST_F(WindowGlobal, AMinimisedWindowsActivationChangesNothing)
{
    global->addPerspective(&perspective, window);
    platform::tWindowMessage activate = message(platform::MESSAGE_ACTIVATE, 1);
    // The code still says activate; the minimised flag alone makes the message count for nothing.
    activate.minimised = true;
    global->windowProc(activate);
    EXPECT_EQ(perspective.activations, 0);
    EXPECT_EQ(resumes, 0);
    EXPECT_EQ(input->getWindow(), nullptr);
}

TEST_F(WindowGlobal, FocusMovesTheActivePairAndTheInputBetweenWindows)
{
    cRecordingPerspective second;
    secondWindow = platform::createWindow("second", 0, 0, 320, 240, 0);
    global->addPerspective(&perspective, window);
    global->addPerspective(&second, secondWindow);
    sdlEvents::pushWindowEvent(secondWindow, SDL_WINDOWEVENT_FOCUS_GAINED);
    pumpMessages();
    EXPECT_EQ(global->getActivePerspective(), &second);
    EXPECT_EQ(input->getPerspective(), &second);
    // The first window's deactivation leaves the input with the second.
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    pumpMessages();
    // A focus loss also makes its window the active pair, so the first perspective is active
    // again. The input is released only by the window it serves, and therefore stays with the
    // second.
    EXPECT_EQ(global->getActivePerspective(), &perspective);
    EXPECT_EQ(input->getPerspective(), &second);
}

TEST_F(WindowGlobal, QuitAndCloseEndTheMainLoop)
{
    global->addPerspective(&perspective, window);
    sdlEvents::pushQuit();
    pumpMessages();
    EXPECT_EQ(quits, 1);
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    pumpMessages();
    EXPECT_EQ(quits, 2);
}

// A close the application refuses (work not saved) leaves the loop running; a quit is not asked.
TEST_F(WindowGlobal, ACloseTheApplicationRefusesKeepsTheLoopRunning)
{
    // Static, so that the hook can reach them without capturing. They survive a repeated run:
    // asked is reset below, and answer is false again when the test ends.
    static int asked = 0;
    static bool answer = false;
    asked = 0;
    gWindowHooks.mayClose = [] {
        ++asked;
        return answer;
    };
    global->addPerspective(&perspective, window);
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    // Alt+F4 asks the same question as the close button, hence two questions and no quit.
    sdlEvents::pushKey(window, SDL_SCANCODE_F4, true, KMOD_LALT);
    pumpMessages();
    EXPECT_EQ(asked, 2);
    EXPECT_EQ(quits, 0);
    answer = true;
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    pumpMessages();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(quits, 1);
    answer = false;
    sdlEvents::pushQuit();
    pumpMessages();
    EXPECT_EQ(asked, 3);
    EXPECT_EQ(quits, 2);
}

TEST_F(WindowGlobal, TerminationSignalsEndTheMainLoop)
{
    struct sigaction current;
    // A null new action only reads the current one. With the default action the raise below would
    // end the test program, and an ignored signal would never reach the loop, so both cases skip.
    sigaction(SIGTERM, nullptr, &current);
    if (current.sa_handler == SIG_DFL || current.sa_handler == SIG_IGN)
        GTEST_SKIP() << "the video system installed no signal handler";
    // The handler's effect is seen at the next pump, where the signal arrives as a quit.
    std::raise(SIGTERM);
    pumpMessages();
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowGlobal, AltF4ClosesWhileF10AndAltAloneDoNothing)
{
    global->addPerspective(&perspective, window);
    sdlEvents::pushKey(window, SDL_SCANCODE_F10, true);
    sdlEvents::pushKey(window, SDL_SCANCODE_LALT, true, KMOD_LALT);
    pumpMessages();
    EXPECT_EQ(quits, 0);
    sdlEvents::pushKey(window, SDL_SCANCODE_F4, true, KMOD_LALT);
    pumpMessages();
    EXPECT_EQ(quits, 1);
}

TEST_F(WindowGlobal, SizeAndMoveReachThePerspectivesOfTheirWindow)
{
    cRecordingPerspective other;
    secondWindow = platform::createWindow("second", 0, 0, 320, 240, 0);
    global->addPerspective(&perspective, window);
    global->addPerspective(&other, secondWindow);

    // A size change reports the size alone; the position call must not come with it.
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    pumpMessages();
    EXPECT_EQ(perspective.sizeCalls, 1);
    EXPECT_EQ(perspective.windowWidth, 800);
    EXPECT_EQ(perspective.windowHeight, 600);
    EXPECT_EQ(perspective.positionCalls, 0);

    // Minimising must not pass on a size, so the count stays at 1.
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    pumpMessages();
    EXPECT_EQ(perspective.sizeCalls, 1);

    // Code 2 marks a maximised window: its perspective ends up at 0, 0 with the size carried by
    // the message.
    platform::tWindowMessage maximised = message(platform::MESSAGE_SIZE, 2);
    maximised.width = 1024;
    maximised.height = 768;
    global->windowProc(maximised);
    EXPECT_EQ(perspective.windowX, 0);
    EXPECT_EQ(perspective.windowY, 0);
    EXPECT_EQ(perspective.windowWidth, 1024);

    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_MOVED, 40, 30);
    pumpMessages();
    EXPECT_EQ(perspective.windowX, 40);
    EXPECT_EQ(perspective.windowY, 30);
    // A move reports the window's real size along with the new position. The 800x600 and 1024x768
    // above were only messages and never resized the window, so 640x480 comes back.
    EXPECT_EQ(perspective.windowWidth, 640);
    EXPECT_EQ(perspective.windowHeight, 480);
    EXPECT_EQ(other.sizeCalls + other.positionCalls, 0);
}

TEST_F(WindowGlobal, TypedCharactersReachThePerspectiveThroughTheInput)
{
    global->addPerspective(&perspective, window);
    // The focus comes first: without it the input has no perspective to pass characters to.
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    sdlEvents::pushKey(window, SDL_SCANCODE_LCTRL, true);
    sdlEvents::pushText(window, "\xC3\xA9");
    pumpMessages();
    // Characters wait in the input until resolve hands them on. The UTF-8 bytes C3 A9 decode to (3
    // << 6) + 0x29 = 0xE9, and the Ctrl key still held down comes along as the modifier.
    input->resolve();
    ASSERT_EQ(perspective.characters.size(), 1u);
    EXPECT_EQ(perspective.characters[0], (cRecordingPerspective::tCharacter{0xE9, IInput::MODIFIER_CTRL}));

    // A code beyond 16 bits is reported and dropped rather than cut short.
    sdlEvents::pushText(window, "\xF0\x9F\x98\x80");
    pumpMessages();
    input->resolve();
    // These four bytes decode to 0x1F600, above the limit, so the perspective still has just the
    // one character from before.
    EXPECT_TRUE(log.contains("ASSERT wParam < 0xFFFF"));
    EXPECT_EQ(perspective.characters.size(), 1u);
}
