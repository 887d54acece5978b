#pragma once

#include <cstdint>

namespace platform {

// A top-level window and an OpenGL context, both opaque to the engine.
struct tWindow;
struct tGLContext;

// Opens (and closes) the video system and with it the event queue. Counted: every user that
// opens it closes it once. Opening answers false when no video driver works.
bool openVideo();
// For a program that shows no window (a converter): the video system opens without a display,
// unless SDL_VIDEODRIVER names a driver. Called before it first opens.
void useVideoWithoutDisplay();
void closeVideo();
// For the log: the video driver in use ("x11", "wayland", "offscreen"; "none" while closed) and
// the window system under a window ("X11", "Wayland", ...; "none" for off-screen windows).
const char* getVideoDriverName();
const char* getWindowSystemName(tWindow* window);

enum tWindowFlags : uint32_t {
    WINDOW_HIDDEN = 1,
    WINDOW_RESIZABLE = 2,
};

// Every window can carry an OpenGL 3.3 core context (createGLContext). NULL on failure.
tWindow* createWindow(const char* title, int x, int y, int width, int height, uint32_t flags);
void destroyWindow(tWindow* window);
void setWindowTitle(tWindow* window, const char* title);
// The window's outer position and the size of its client area.
bool getWindowRect(tWindow* window, int& x, int& y, int& clientWidth, int& clientHeight);
// The primary display's size in pixels.
void getScreenSize(int& width, int& height);
// Places the window: its outer position and the size of its client area (the desktop adds
// the frame around it).
void setWindowRect(tWindow* window, int x, int y, int clientWidth, int clientHeight);
// A sizing frame, or a fixed frame with a caption.
void setWindowResizable(tWindow* window, bool resizable);
// The whole primary display in its current mode, or back to a framed window; false when the
// desktop refuses.
bool setWindowFullscreen(tWindow* window, bool fullscreen);
void showWindow(tWindow* window);
void hideWindow(tWindow* window);
// Raises the window and gives it the keyboard focus, where the desktop lets it.
void focusWindow(tWindow* window);

// An OpenGL 3.3 core context for the window, made current on this thread; NULL on failure.
tGLContext* createGLContext(tWindow* window);
void destroyGLContext(tGLContext* context);
// The address of a GL entry point of the current context, NULL when unknown.
void* getGLProcAddress(const char* name);
// Makes the context draw into the window (any window made by createWindow); false on failure.
bool makeGLContextCurrent(tWindow* window, tGLContext* context);
// Shows what the context drew into the window's back buffer.
void swapGLWindow(tWindow* window);
// 0: swaps do not wait; 1: swaps wait for the display's refresh.
void setGLSwapInterval(int interval);
// The size in pixels of the window's GL back buffer.
void getGLDrawableSize(tWindow* window, int& width, int& height);
// The primary display's mode: size in pixels and refresh rate in Hz (0 when unknown).
bool getScreenMode(int& width, int& height, int& refreshRate);

// What the engine's window procedure receives: the events of the desktop, in the words of the
// window messages the engine handles.
enum tMessageKind : uint8_t {
    MESSAGE_NONE,
    MESSAGE_CLOSE,       // the user asked to close the window
    MESSAGE_QUIT,        // the program is asked to end (also SIGINT and SIGTERM)
    MESSAGE_ACTIVATE,    // code: 0 inactive, 1 active; minimised: the window is minimised
    MESSAGE_SIZE,        // code: 0 restored, 1 minimised, 2 maximised; width, height: client size
    MESSAGE_MOVE,        // a move or resize has ended: x, y outer position, width, height client size
    MESSAGE_CHAR,        // code: a typed character (Unicode code point)
    MESSAGE_SYSKEYDOWN,  // code: key code (see platformKeyboard.h) of F10, Alt, or a key pressed with Alt
};

struct tWindowMessage {
    tMessageKind kind = MESSAGE_NONE;
    tWindow* window = nullptr;   // NULL for MESSAGE_QUIT
    uint32_t code = 0;
    bool minimised = false;
    bool altDown = false;
    int32_t x = 0;
    int32_t y = 0;
    int32_t width = 0;
    int32_t height = 0;
};

// Takes the next waiting message; false when none is waiting. Never waits.
bool pollMessage(tWindowMessage& message);
// Makes the next pollMessage answer MESSAGE_QUIT, as the terminal's SIGINT does. Safe to call
// from a signal handler, also before the video system is open.
void postQuitMessage();
// From now on SIGINT and SIGTERM post the quit message (see platform::catchStopSignals: the
// first of them; the next ends the program). The program's start calls it before anything else,
// and opening the video system again, for a process that opens it without that start.
void postQuitOnStopSignals();
// A dialog of the program has just closed (platformDialog.h): its windows took no input while
// it was open. What the keyboard and the mouse buttons sent them meanwhile, and what was still
// waiting when it opened, is dropped; a key or button held across the dialog stays held, one let
// go is up, and one pressed meanwhile is not pressed. Pointer moves are kept.
void dropInputQueuedDuringDialog();
// Waits until the X display has handled every request the program sent it (what was drawn is
// on the display) and has handed over every event it made until then, which the next
// pollMessage calls read. Does nothing without a window on an X display.
void syncWithDisplay();
// With `ignore` set, the system's repeats of a held key are dropped whole (no press, character
// or system key): a key held over frames that a driver grants comes down once, whatever the
// display's repeat makes of the time it is held.
void ignoreKeyRepeats(bool ignore);
// What the desktop does with a message the engine passes on: Alt+F4 becomes a close request;
// everything else needs nothing more.
void defaultWindowProc(const tWindowMessage& message);

} // namespace platform
