#include "platform/window/platformWindow.h"

#include "platform/crash/platformCrash.h"
#include "platform/input/inputEvents.h"
#include "platform/input/platformKeyboard.h"

#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <string>
#include <vector>

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#include <link.h>
#endif

namespace platform {

namespace {

int videoUsers = 0;
// Set from signal handlers: the only state they touch.
std::atomic<bool> quitPosted{false};
static_assert(std::atomic<bool>::is_always_lock_free);
// Messages made from one event beyond the first, and close requests from the default procedure.
std::deque<tWindowMessage> pendingMessages;
// The X display the windows are on, once one is made there.
Display* x11Display = nullptr;
bool keyRepeatsIgnored = false;
// Set by a dropped repeat: the text it typed comes as the next event.
bool droppingRepeatText = false;

constexpr uint8_t KEY_F4 = 0x3E;
constexpr uint8_t KEY_F10 = 0x44;
constexpr uint8_t KEY_LALT = 0x38;
constexpr uint8_t KEY_RALT = 0xB8;

SDL_Window* sdlWindow(tWindow* window)
{
    return reinterpret_cast<SDL_Window*>(window);
}

tWindow* windowFromId(uint32_t id)
{
    return reinterpret_cast<tWindow*>(SDL_GetWindowFromID(id));
}

tWindowMessage makeMessage(tMessageKind kind, tWindow* window)
{
    tWindowMessage message;
    message.kind = kind;
    message.window = window;
    return message;
}

// Under the leak checker only: the video and GL drivers that SDL loads are unloaded again when
// it closes them, and what they still hold in their globals would then be reported as leaked
// (with no module left to name). Called before SDL may unload anything: every module loaded
// so far stays loaded instead, so the check sees through the drivers and needs no suppression.
void keepLoadedModules()
{
#if defined(__SANITIZE_ADDRESS__)
    std::vector<std::string> modules;
    dl_iterate_phdr(
        [](dl_phdr_info* info, size_t, void* names) {
            if (info->dlpi_name && info->dlpi_name[0])
                static_cast<std::vector<std::string>*>(names)->push_back(info->dlpi_name);
            return 0;
        },
        &modules);
    // Each handle is kept: the module stays for the life of the process.
    for (const std::string& module : modules)
        dlopen(module.c_str(), RTLD_NOW | RTLD_NOLOAD | RTLD_NODELETE);
#endif
}

bool isMinimised(tWindow* window)
{
    return (SDL_GetWindowFlags(sdlWindow(window)) & SDL_WINDOW_MINIMIZED) != 0;
}

void translateWindowEvent(const SDL_WindowEvent& event)
{
    tWindow* window = windowFromId(event.windowID);
    if (!window)
        return;
    tWindowMessage message;
    switch (event.event) {
    case SDL_WINDOWEVENT_CLOSE:
        message = makeMessage(MESSAGE_CLOSE, window);
        break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
    case SDL_WINDOWEVENT_FOCUS_LOST:
        message = makeMessage(MESSAGE_ACTIVATE, window);
        message.code = event.event == SDL_WINDOWEVENT_FOCUS_GAINED ? 1 : 0;
        message.minimised = isMinimised(window);
        break;
    case SDL_WINDOWEVENT_SIZE_CHANGED:
        message = makeMessage(MESSAGE_SIZE, window);
        message.code = (SDL_GetWindowFlags(sdlWindow(window)) & SDL_WINDOW_MAXIMIZED) ? 2 : 0;
        message.width = event.data1;
        message.height = event.data2;
        break;
    case SDL_WINDOWEVENT_MINIMIZED:
        message = makeMessage(MESSAGE_SIZE, window);
        message.code = 1;
        break;
    case SDL_WINDOWEVENT_MAXIMIZED:
        message = makeMessage(MESSAGE_SIZE, window);
        message.code = 2;
        SDL_GetWindowSize(sdlWindow(window), &message.width, &message.height);
        break;
    case SDL_WINDOWEVENT_MOVED:
        message = makeMessage(MESSAGE_MOVE, window);
        message.x = event.data1;
        message.y = event.data2;
        SDL_GetWindowSize(sdlWindow(window), &message.width, &message.height);
        break;
    default:
        return;
    }
    pendingMessages.push_back(message);
}

// Decodes UTF-8 into code points; a broken sequence loses its first byte and decoding goes on.
void translateText(const SDL_TextInputEvent& event)
{
    tWindow* window = windowFromId(event.windowID);
    const auto* text = reinterpret_cast<const unsigned char*>(event.text);
    size_t i = 0;
    while (i < sizeof(event.text) && text[i] != 0) {
        const unsigned char lead = text[i];
        int length = lead < 0x80 ? 1 : (lead >> 5) == 0x6 ? 2 : (lead >> 4) == 0xE ? 3 : (lead >> 3) == 0x1E ? 4 : 0;
        uint32_t code = length == 1 ? lead : length == 2 ? (lead & 0x1F) : length == 3 ? (lead & 0x0F) : (lead & 0x07);
        bool valid = length != 0 && i + length <= sizeof(event.text);
        for (int k = 1; valid && k < length; ++k) {
            valid = (text[i + k] & 0xC0) == 0x80;
            code = (code << 6) | (text[i + k] & 0x3F);
        }
        if (!valid) {
            ++i;
            continue;
        }
        i += length;
        tWindowMessage message = makeMessage(MESSAGE_CHAR, window);
        message.code = code;
        pendingMessages.push_back(message);
    }
}

// The keys that type a control character rather than text.
uint32_t controlCharacter(SDL_Scancode scancode)
{
    switch (scancode) {
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    default: return 0;
    }
}

void translateKeyDown(const SDL_KeyboardEvent& event)
{
    tWindow* window = windowFromId(event.windowID);
    const uint8_t code = keyCodeFromScancode(event.keysym.scancode);
    const bool altDown = (event.keysym.mod & KMOD_ALT) != 0;
    if (altDown || code == KEY_F10 || code == KEY_LALT || code == KEY_RALT) {
        tWindowMessage message = makeMessage(MESSAGE_SYSKEYDOWN, window);
        message.code = code;
        message.altDown = altDown;
        pendingMessages.push_back(message);
        return;
    }
    if (const uint32_t character = controlCharacter(event.keysym.scancode)) {
        tWindowMessage message = makeMessage(MESSAGE_CHAR, window);
        message.code = character;
        pendingMessages.push_back(message);
    }
}

void translate(const SDL_Event& event)
{
    switch (event.type) {
    case SDL_QUIT:
        pendingMessages.push_back(makeMessage(MESSAGE_QUIT, nullptr));
        break;
    case SDL_WINDOWEVENT:
        translateWindowEvent(event.window);
        break;
    case SDL_TEXTINPUT:
        translateText(event.text);
        break;
    case SDL_KEYDOWN:
        translateKeyDown(event.key);
        break;
    default:
        break;
    }
}

// A repeat of a held key, or the text it typed.
bool isDroppedRepeat(const SDL_Event& event)
{
    if (event.type == SDL_KEYDOWN) {
        droppingRepeatText = event.key.repeat != 0;
        return droppingRepeatText;
    }
    const bool dropped = event.type == SDL_TEXTINPUT && droppingRepeatText;
    droppingRepeatText = false;
    return dropped;
}

void postQuitOnSignal(int)
{
    quitPosted.store(true);
}

} // namespace

void postQuitOnStopSignals()
{
    platform::catchStopSignals(postQuitOnSignal);
}

bool openVideo()
{
    const cMaskedFloatScope masked;
    // The video library would put its own stop handlers in place (where none stands) and take
    // them away when it closes, leaving the end of the program to the default action: ours stay.
    SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
    postQuitOnStopSignals();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
        return false;
    if (videoUsers++ == 0) {
        pendingMessages.clear();
        x11Display = nullptr;
        clearKeyboardState();
        clearMouseState();
    }
    return true;
}

void useVideoWithoutDisplay()
{
    // The display drivers tried in turn would only complain of a display that is not needed.
    if (!SDL_getenv("SDL_VIDEODRIVER"))
        SDL_SetHint(SDL_HINT_VIDEODRIVER, "offscreen");
}

void closeVideo()
{
    const cMaskedFloatScope masked;
    if (videoUsers == 0)
        return;
    if (--videoUsers == 0)
        x11Display = nullptr;
    keepLoadedModules();
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
}

const char* getVideoDriverName()
{
    const cMaskedFloatScope masked;
    const char* driver = SDL_GetCurrentVideoDriver();
    return driver ? driver : "none";
}

const char* getWindowSystemName(tWindow* window)
{
    const cMaskedFloatScope masked;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window || !SDL_GetWindowWMInfo(sdlWindow(window), &info))
        return "none";
    switch (info.subsystem) {
    case SDL_SYSWM_X11: return "X11";
    case SDL_SYSWM_WAYLAND: return "Wayland";
    case SDL_SYSWM_KMSDRM: return "KMS/DRM";
    case SDL_SYSWM_VIVANTE: return "Vivante";
    case SDL_SYSWM_DIRECTFB: return "DirectFB";
    default: return "unknown";
    }
}

tWindow* createWindow(const char* title, int x, int y, int width, int height, uint32_t flags)
{
    const cMaskedFloatScope masked;
    // The context attributes apply to the windows made after them: set them every time.
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
    // The device draws into surfaces of its own and copies the back buffer over the window:
    // the window needs no depth or stencil buffer, which the driver would allocate and clear.
    SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 0);
    SDL_GL_SetAttribute(SDL_GL_STENCIL_SIZE, 0);
    uint32_t sdlFlags = SDL_WINDOW_OPENGL;
    sdlFlags |= (flags & WINDOW_HIDDEN) ? SDL_WINDOW_HIDDEN : SDL_WINDOW_SHOWN;
    if (flags & WINDOW_RESIZABLE)
        sdlFlags |= SDL_WINDOW_RESIZABLE;
    SDL_Window* window = SDL_CreateWindow(title ? title : "", x, y, width, height, sdlFlags);
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window && SDL_GetWindowWMInfo(window, &info) && info.subsystem == SDL_SYSWM_X11)
        x11Display = info.info.x11.display;
    return reinterpret_cast<tWindow*>(window);
}

void destroyWindow(tWindow* window)
{
    const cMaskedFloatScope masked;
    if (!window)
        return;
    // The last GL window takes the GL library with it.
    keepLoadedModules();
    SDL_DestroyWindow(sdlWindow(window));
}

void setWindowTitle(tWindow* window, const char* title)
{
    const cMaskedFloatScope masked;
    if (window)
        SDL_SetWindowTitle(sdlWindow(window), title ? title : "");
}

bool getWindowRect(tWindow* window, int& x, int& y, int& clientWidth, int& clientHeight)
{
    const cMaskedFloatScope masked;
    if (!window)
        return false;
    SDL_GetWindowPosition(sdlWindow(window), &x, &y);
    SDL_GetWindowSize(sdlWindow(window), &clientWidth, &clientHeight);
    return true;
}

void getScreenSize(int& width, int& height)
{
    const cMaskedFloatScope masked;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        width = height = 0;
        return;
    }
    width = mode.w;
    height = mode.h;
}

void setWindowRect(tWindow* window, int x, int y, int clientWidth, int clientHeight)
{
    const cMaskedFloatScope masked;
    if (!window)
        return;
    SDL_SetWindowSize(sdlWindow(window), clientWidth > 0 ? clientWidth : 1, clientHeight > 0 ? clientHeight : 1);
    SDL_SetWindowPosition(sdlWindow(window), x, y);
}

void setWindowResizable(tWindow* window, bool resizable)
{
    const cMaskedFloatScope masked;
    if (window)
        SDL_SetWindowResizable(sdlWindow(window), resizable ? SDL_TRUE : SDL_FALSE);
}

bool setWindowFullscreen(tWindow* window, bool fullscreen)
{
    const cMaskedFloatScope masked;
    if (!window)
        return false;
    // The desktop's own mode: switching the display's mode would move every other window.
    return SDL_SetWindowFullscreen(sdlWindow(window), fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) == 0;
}

void showWindow(tWindow* window)
{
    const cMaskedFloatScope masked;
    if (window)
        SDL_ShowWindow(sdlWindow(window));
}

void hideWindow(tWindow* window)
{
    const cMaskedFloatScope masked;
    if (window)
        SDL_HideWindow(sdlWindow(window));
}

void focusWindow(tWindow* window)
{
    const cMaskedFloatScope masked;
    if (window)
        SDL_RaiseWindow(sdlWindow(window));
}

tGLContext* createGLContext(tWindow* window)
{
    const cMaskedFloatScope masked;
    if (!window)
        return nullptr;
    return reinterpret_cast<tGLContext*>(SDL_GL_CreateContext(sdlWindow(window)));
}

void destroyGLContext(tGLContext* context)
{
    const cMaskedFloatScope masked;
    if (context)
        SDL_GL_DeleteContext(reinterpret_cast<SDL_GLContext>(context));
}

void* getGLProcAddress(const char* name)
{
    const cMaskedFloatScope masked;
    return SDL_GL_GetProcAddress(name);
}

bool makeGLContextCurrent(tWindow* window, tGLContext* context)
{
    const cMaskedFloatScope masked;
    if (!window || !context)
        return false;
    return SDL_GL_MakeCurrent(sdlWindow(window), reinterpret_cast<SDL_GLContext>(context)) == 0;
}

void swapGLWindow(tWindow* window)
{
    const cMaskedFloatScope masked;
    if (window)
        SDL_GL_SwapWindow(sdlWindow(window));
}

void setGLSwapInterval(int interval)
{
    const cMaskedFloatScope masked;
    SDL_GL_SetSwapInterval(interval);
}

void getGLDrawableSize(tWindow* window, int& width, int& height)
{
    const cMaskedFloatScope masked;
    width = height = 0;
    if (window)
        SDL_GL_GetDrawableSize(sdlWindow(window), &width, &height);
}

bool getScreenMode(int& width, int& height, int& refreshRate)
{
    const cMaskedFloatScope masked;
    SDL_DisplayMode mode;
    if (SDL_GetDesktopDisplayMode(0, &mode) != 0) {
        width = height = refreshRate = 0;
        return false;
    }
    width = mode.w;
    height = mode.h;
    refreshRate = mode.refresh_rate;
    return true;
}

bool pollMessage(tWindowMessage& message)
{
    const cMaskedFloatScope masked;
    if (quitPosted.exchange(false))
        pendingMessages.push_back(makeMessage(MESSAGE_QUIT, nullptr));
    while (pendingMessages.empty()) {
        SDL_Event event;
        if (!SDL_PollEvent(&event))
            return false;
        if (keyRepeatsIgnored && isDroppedRepeat(event))
            continue;
        handleInputEvent(event);
        translate(event);
    }
    message = pendingMessages.front();
    pendingMessages.pop_front();
    return true;
}

void syncWithDisplay()
{
    const cMaskedFloatScope masked;
    if (x11Display && SDL_WasInit(SDL_INIT_VIDEO))
        XSync(x11Display, False);
}

void ignoreKeyRepeats(bool ignore)
{
    keyRepeatsIgnored = ignore;
    droppingRepeatText = false;
}

void postQuitMessage()
{
    quitPosted.store(true);
}

void dropInputQueuedDuringDialog()
{
    const cMaskedFloatScope masked;
    if (SDL_WasInit(SDL_INIT_VIDEO) == 0)
        return;
    // What the desktop sent while the program waited is fetched first, then dropped.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_TEXTINPUT);
    SDL_FlushEvent(SDL_TEXTEDITING_EXT);
    SDL_FlushEvents(SDL_MOUSEBUTTONDOWN, SDL_MOUSEWHEEL);
    pendingMessages.erase(std::remove_if(pendingMessages.begin(), pendingMessages.end(),
                                         [](const tWindowMessage& message) {
                                             return message.kind == MESSAGE_CHAR || message.kind == MESSAGE_SYSKEYDOWN;
                                         }),
                          pendingMessages.end());
    int nScancodes = 0;
    const Uint8* held = SDL_GetKeyboardState(&nScancodes);
    settleKeyboardState(held, nScancodes);
    settleMouseButtons(SDL_GetMouseState(nullptr, nullptr));
}

void defaultWindowProc(const tWindowMessage& message)
{
    if (message.kind == MESSAGE_SYSKEYDOWN && message.altDown && message.code == KEY_F4)
        pendingMessages.push_back(makeMessage(MESSAGE_CLOSE, message.window));
}

} // namespace platform
