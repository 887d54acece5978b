#pragma once

// A private X display for running the built program as a user would: a virtual framebuffer
// server on a free display number, looked at and typed into through Xlib.

#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/Xdamage.h>
#include <X11/keysym.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstring>
#include <initializer_list>
#include <string>
#include <thread>

#include <arpa/inet.h>

#include <dlfcn.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

class cXvfbDisplay {
public:
    cXvfbDisplay(int width, int height)
    {
        if (access(SERVER, X_OK) != 0)
            return;
        int fds[2];
        if (pipe(fds) != 0)
            return;
        server = fork();
        if (server == 0) {
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            close(fds[0]);
            const std::string screen = std::to_string(width) + "x" + std::to_string(height) + "x24";
            const std::string fd = std::to_string(fds[1]);
            execl(SERVER, "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", screen.c_str(), "-nolisten", "tcp",
                  "-noreset", static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The server writes its display number once it accepts connections.
        std::string number;
        char c;
        while (read(fds[0], &c, 1) == 1 && c != '\n')
            number += c;
        close(fds[0]);
        if (number.empty())
            return;
        name = ":" + number;
        display = XOpenDisplay(name.c_str());
        // A window that went away between two requests must not end the test process.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
    }

    ~cXvfbDisplay()
    {
        if (display && damage)
            XDamageDestroy(display, damage);
        if (display)
            XCloseDisplay(display);
        if (xtest)
            dlclose(xtest);
        if (server > 0) {
            kill(server, SIGTERM);
            waitpid(server, nullptr, 0);
        }
    }

    cXvfbDisplay(const cXvfbDisplay&) = delete;
    cXvfbDisplay& operator=(const cXvfbDisplay&) = delete;

    // The first viewable window with the title, searched through the whole tree; 0 if none.
    Window findWindow(const char* title) { return display ? find(DefaultRootWindow(display), title) : 0; }

    // The window's pixels as 0xRRGGBB, row by row; empty when it cannot be read.
    struct tShot {
        int width = 0, height = 0;
        std::basic_string<uint32_t> pixels;
        uint32_t at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
        // Pixels above 170 in every channel (white text) inside the rectangle, given in
        // hundredths of the picture's size.
        int brightPixels(int left, int top, int right, int bottom) const
        {
            int bright = 0;
            for (int y = height * top / 100; y < height * bottom / 100; ++y)
                for (int x = width * left / 100; x < width * right / 100; ++x) {
                    const uint32_t p = at(x, y);
                    bright += ((p >> 16) & 255) > 170 && ((p >> 8) & 255) > 170 && (p & 255) > 170 ? 1 : 0;
                }
            return bright;
        }
    };
    // A watched window that has not drawn since it was last captured gives that picture again,
    // without asking the server: the tests look many times a second, and a display server kept
    // busy with copies of a picture that stood still is slower with the program's frames. It is
    // read afresh at least once a second all the same: a change the watch missed stays unseen
    // no longer than that.
    tShot capture(Window window)
    {
        if (damage && window == watched) {
            drewSince();
            const auto now = std::chrono::steady_clock::now();
            if (!changedSinceShot && lastShot.width > 0 && now - lastShotTime < std::chrono::seconds(1))
                return lastShot;
            changedSinceShot = false;
            lastShot = readPicture(window);
            lastShotTime = now;
            return lastShot;
        }
        return readPicture(window);
    }
    // The window's picture as the server has it now.
    tShot readPicture(Window window)
    {
        tShot shot;
        XWindowAttributes attributes;
        if (!display || !XGetWindowAttributes(display, window, &attributes))
            return shot;
        XImage* image = XGetImage(display, window, 0, 0, attributes.width, attributes.height, AllPlanes, ZPixmap);
        if (!image)
            return shot;
        shot.width = attributes.width;
        shot.height = attributes.height;
        shot.pixels.resize(static_cast<size_t>(shot.width) * shot.height);
        // The tests look at a picture many times a second: the virtual display's usual layout
        // (32 bits a pixel, red, green, blue from the high byte down, in this machine's byte
        // order) is read row by row; any other through Xlib's pixel by pixel reader.
        const bool plain = image->bits_per_pixel == 32 && image->red_mask == 0xFF0000 && image->green_mask == 0xFF00 &&
                           image->blue_mask == 0xFF && image->byte_order == (htonl(1) == 1 ? MSBFirst : LSBFirst);
        for (int y = 0; y < shot.height; ++y) {
            uint32_t* row = &shot.pixels[static_cast<size_t>(y) * shot.width];
            if (plain) {
                std::memcpy(row, image->data + static_cast<size_t>(y) * image->bytes_per_line, shot.width * 4u);
                for (int x = 0; x < shot.width; ++x)
                    row[x] &= 0xFFFFFF;
            } else {
                for (int x = 0; x < shot.width; ++x)
                    row[x] = static_cast<uint32_t>(XGetPixel(image, x, y) & 0xFFFFFF);
            }
        }
        XDestroyImage(image);
        return shot;
    }

    // Presses or releases a key with the window focused, through the XTest extension as a
    // keyboard would; false when the extension cannot be reached.
    bool sendKey(Window window, KeySym key, bool press)
    {
        if (!display)
            return false;
        if (!loadXTest() || !fakeKey)
            return false;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        fakeKey(display, XKeysymToKeycode(display, key), press ? True : False, CurrentTime);
        XSync(display, False);
        return true;
    }

    // Keys held as a hand holds them, let go in the other order: at least that long, and until
    // the program has drawn two frames since they went down (at most 3 s). The castle games and
    // the editor read the keyboard's state once a frame, and a busy program's frame may take
    // longer than a short press: one let go before that frame would not be seen.
    void press(Window window, std::initializer_list<KeySym> keys,
               std::chrono::milliseconds least = std::chrono::milliseconds(100))
    {
        if (watched != window)
            watchFrames(window);
        const auto start = std::chrono::steady_clock::now();
        for (KeySym key : keys)
            sendKey(window, key, true);
        settle(2, std::chrono::seconds(3));
        std::this_thread::sleep_until(start + least);
        for (auto key = std::rbegin(keys); key != std::rend(keys); ++key)
            sendKey(window, *key, false);
    }

    // A key pressed over two frames the program drew and let go over two more, as a hand taps
    // it: the programs take a press from their events, whatever the frames' length. Each way
    // lasts at most that long (the window not watched, a program that draws nothing).
    void tap(Window window, KeySym key, std::chrono::milliseconds most = std::chrono::seconds(3))
    {
        sendKey(window, key, true);
        settle(2, most);
        sendKey(window, key, false);
        settle(2, most);
    }

    // Asks the window to close, as the window manager's close button does.
    bool closeWindow(Window window)
    {
        if (!display)
            return false;
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = window;
        event.xclient.message_type = XInternAtom(display, "WM_PROTOCOLS", True);
        event.xclient.format = 32;
        event.xclient.data.l[0] = static_cast<long>(XInternAtom(display, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = CurrentTime;
        const bool sent = XSendEvent(display, window, False, NoEventMask, &event) != 0;
        XSync(display, False);
        return sent;
    }

    // Moves the pointer to a point of the window, as a mouse would.
    bool movePointer(Window window, int x, int y)
    {
        if (!display)
            return false;
        XWarpPointer(display, 0, window, 0, 0, 0, 0, x, y);
        XSync(display, False);
        return true;
    }

    // Gives the window the keyboard focus, as a window manager does with a new window.
    bool focus(Window window)
    {
        if (!display)
            return false;
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XSync(display, False);
        return true;
    }

    // Moves the mouse so that the pointer stands on a point of the window, through the XTest
    // extension as a mouse does (the program sees the mouse's motion, not a warp); false when the
    // extension cannot be reached.
    bool moveMouse(Window window, int x, int y)
    {
        if (!display || !loadXTest() || !fakeMotion)
            return false;
        int screenX = 0, screenY = 0;
        Window child = 0;
        XTranslateCoordinates(display, window, DefaultRootWindow(display), x, y, &screenX, &screenY, &child);
        fakeMotion(display, DefaultScreen(display), screenX, screenY, CurrentTime);
        XSync(display, False);
        return true;
    }

    // Moves the pointer to a point of the window and clicks the left button there, through the
    // XTest extension as a mouse would: the pointer rests there and the button stays down each at
    // least the time given and until the program has drawn two frames (at most 3 s): the program
    // reads the buttons once a frame, and a busy program's frame may take longer than a quick
    // click. False when the extension cannot be reached.
    bool click(Window window, int x, int y, int settleMs = 200, int holdMs = 200)
    {
        if (!display || !loadXTest() || !fakeButton)
            return false;
        if (watched != window)
            watchFrames(window);
        XSetInputFocus(display, window, RevertToParent, CurrentTime);
        XWarpPointer(display, 0, window, 0, 0, 0, 0, x, y);
        XSync(display, False);
        const auto rested = std::chrono::steady_clock::now();
        settle(2, std::chrono::seconds(3));
        std::this_thread::sleep_until(rested + std::chrono::milliseconds(settleMs));
        fakeButton(display, 1, True, CurrentTime);
        XSync(display, False);
        const auto pressed = std::chrono::steady_clock::now();
        settle(2, std::chrono::seconds(3));
        std::this_thread::sleep_until(pressed + std::chrono::milliseconds(holdMs));
        fakeButton(display, 1, False, CurrentTime);
        XSync(display, False);
        return true;
    }

    // The left button pressed or let go where the pointer stands, through the XTest extension as
    // a mouse would; false when the extension cannot be reached.
    bool pressButton(bool down)
    {
        if (!display || !loadXTest() || !fakeButton)
            return false;
        fakeButton(display, 1, down ? True : False, CurrentTime);
        XSync(display, False);
        return true;
    }

    // The pointer moved by so many pixels, as a mouse reports its motion (relative to where it
    // stands); false when the extension cannot be reached.
    bool movePointerBy(int dx, int dy)
    {
        if (!display || !loadXTest() || !fakeRelativeMotion)
            return false;
        fakeRelativeMotion(display, dx, dy, CurrentTime);
        XSync(display, False);
        return true;
    }

    // Alt+F4 on the window, as a user closes it.
    void pressAltF4(Window window)
    {
        sendKey(window, XK_Alt_L, true);
        sendKey(window, XK_F4, true);
        sendKey(window, XK_F4, false);
        sendKey(window, XK_Alt_L, false);
    }

    // Frames the program has shown: the window's contents are watched for changes the program
    // makes (every buffer swap is one), so that a test can tell a picture that stands still from a
    // program that has not drawn since it last looked. Counts from the call on.
    // Each call starts a new watch, also for a window of the same number: a program started again
    // on the same display makes its window under the number its last run's window had, and a
    // watch kept from that window (gone with it) would see no frame again, and its last picture
    // would be given for every capture.
    bool watchFrames(Window window)
    {
        int errorBase = 0;
        if (!display)
            return false;
        if (damage) {
            XDamageDestroy(display, damage);
            damage = 0;
        }
        lastShot = tShot();
        if (!XDamageQueryExtension(display, &damageEvent, &errorBase))
            return false;
        damage = XDamageCreate(display, window, XDamageReportNonEmpty);
        watched = window;
        changedSinceShot = true;
        XSync(display, False);
        return damage != 0;
    }
    bool watching() const { return damage != 0; }
    // Whether the program has drawn into the watched window since the last call (or since the
    // watch began).
    bool drewSince()
    {
        if (!display || !damage)
            return false;
        bool drew = false;
        XSync(display, False);
        XEvent event;
        while (XCheckTypedEvent(display, damageEvent + XDamageNotify, &event))
            drew = true;
        if (drew)
            XDamageSubtract(display, damage, None, None);
        changedSinceShot = changedSinceShot || drew;
        return drew;
    }

    // Waits until the program has drawn that many frames into the watched window and at least
    // that long has passed; false when the frames do not come within the limit.
    bool waitFrames(int frames, std::chrono::milliseconds atLeast,
                    std::chrono::seconds limit = std::chrono::seconds(60))
    {
        const auto start = std::chrono::steady_clock::now();
        for (int drawn = 0; drawn < frames || std::chrono::steady_clock::now() - start < atLeast;) {
            if (std::chrono::steady_clock::now() - start > limit)
                return false;
            usleep(20 * 1000);
            drawn += drewSince() ? 1 : 0;
        }
        return true;
    }

    // Whether every picture of the window passes the test while the program draws that many
    // frames and at least that long passes: what must not show (a clock that runs, a dialog that
    // comes back) over the program's own time, which a busy machine's frames stretch. False at
    // the first picture that fails it, or when the frames do not come within the limit.
    template <class F>
    bool holdsOver(Window window, int frames, std::chrono::milliseconds atLeast, F test,
                   std::chrono::seconds limit = std::chrono::seconds(180))
    {
        const auto start = std::chrono::steady_clock::now();
        drewSince();
        for (int drawn = 0; drawn < frames || std::chrono::steady_clock::now() - start < atLeast;) {
            if (std::chrono::steady_clock::now() - start > limit || !test(capture(window)))
                return false;
            usleep(50 * 1000);
            drawn += drewSince() ? 1 : 0;
        }
        return true;
    }

    // Waits until the program has drawn that many frames after the call, for at most that long
    // (a program that draws nothing while its window is inactive, or a window not watched, takes
    // the whole time); true when the frames came. What was drawn before the call does not count:
    // after a key sent just before, the second frame counted began after the key had come, so
    // the program has read it.
    bool settle(int frames, std::chrono::milliseconds most)
    {
        const auto start = std::chrono::steady_clock::now();
        drewSince();
        for (int drawn = 0; drawn < frames;) {
            if (std::chrono::steady_clock::now() - start >= most)
                return false;
            usleep(10 * 1000);
            drawn += drewSince() ? 1 : 0;
        }
        return true;
    }

    static constexpr const char* SERVER = "/usr/bin/Xvfb";
    pid_t server = -1;
    std::string name;
    Display* display = nullptr;

private:
    using tFakeKey = int (*)(Display*, unsigned int, Bool, unsigned long);
    using tFakeButton = int (*)(Display*, unsigned int, Bool, unsigned long);
    using tFakeMotion = int (*)(Display*, int, int, int, unsigned long);
    void* xtest = nullptr;
    Damage damage = 0;
    Window watched = 0;
    // The watched window's last picture, and whether it has drawn since.
    tShot lastShot;
    std::chrono::steady_clock::time_point lastShotTime;
    bool changedSinceShot = true;
    int damageEvent = 0;
    tFakeKey fakeKey = nullptr;
    tFakeButton fakeButton = nullptr;
    using tFakeRelativeMotion = int (*)(Display*, int, int, unsigned long);
    tFakeRelativeMotion fakeRelativeMotion = nullptr;
    tFakeMotion fakeMotion = nullptr;

    bool loadXTest()
    {
        if (!xtest) {
            xtest = dlopen("libXtst.so.6", RTLD_NOW);
            if (!xtest)
                return false;
            fakeKey = reinterpret_cast<tFakeKey>(dlsym(xtest, "XTestFakeKeyEvent"));
            fakeButton = reinterpret_cast<tFakeButton>(dlsym(xtest, "XTestFakeButtonEvent"));
            fakeRelativeMotion = reinterpret_cast<tFakeRelativeMotion>(dlsym(xtest, "XTestFakeRelativeMotionEvent"));
            fakeMotion = reinterpret_cast<tFakeMotion>(dlsym(xtest, "XTestFakeMotionEvent"));
        }
        return true;
    }

    Window find(Window window, const char* title)
    {
        char* windowName = nullptr;
        XWindowAttributes attributes;
        if (XFetchName(display, window, &windowName) && windowName) {
            const bool same = std::string(windowName) == title;
            XFree(windowName);
            if (same && XGetWindowAttributes(display, window, &attributes) && attributes.map_state == IsViewable)
                return window;
        }
        Window rootReturn, parent;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display, window, &rootReturn, &parent, &children, &count)) {
            for (unsigned int i = 0; i < count && !found; ++i)
                found = find(children[i], title);
            if (children)
                XFree(children);
        }
        return found;
    }
};

// Pixels of the rectangle (window pixels, y down) of the picture that pass the test.
template <class F> int countIn(const cXvfbDisplay::tShot& shot, int x0, int y0, int x1, int y1, F test)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += test(shot.at(x, y)) ? 1 : 0;
    return n;
}
