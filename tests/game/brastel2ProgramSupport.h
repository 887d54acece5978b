#pragma once

// The second castle game's folder for a run of the built program: the sample content and the
// program copied into a temporary folder, which is also the root of this process's file manager,
// so that a test writes and reads "profiles.dat" there. Started by "initBrastel2();".

#include "runningProgram.h"
#include "programOnDisplay.h"
#include "xvfbDisplay.h"

#include "support/cLocalKernel.h"

#include "engine/game/brastel2/cBrastel2Profile.h"

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace brastel2program {
// A castle's field: the ground under the cover is green once captured; the cover is bluish.
inline bool green(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return g > r + 30 && g > b + 30;
}
inline bool bluish(uint32_t pixel)
{
    const int r = (pixel >> 16) & 0xFF, g = (pixel >> 8) & 0xFF, b = pixel & 0xFF;
    return b > r + 15 && b > g + 10;
}
// The cover around the window point: the field's balls (about 20 pixels across) roam it and may
// stand on the point itself, but leave most of the square around it bluish. A captured part
// shows none of it.
inline bool coveredAround(const cXvfbDisplay::tShot& shot, int x, int y)
{
    int n = 0;
    for (int dy = -20; dy <= 20; ++dy)
        for (int dx = -20; dx <= 20; ++dx)
            n += bluish(shot.at(x + dx, y + dy)) ? 1 : 0;
    return n * 10 > 41 * 41 * 6;
}
} // namespace brastel2program

// The game on a display of its own for one test: the display, the prepared folder (the root of
// this process's file manager, so that the test can write "profiles.dat" first) and, once
// started, the program and its window. `unavailable` says why it cannot run here.
class cBrastel2OnDisplay {
public:
    cBrastel2OnDisplay() : display(1920, 1080)
    {
        if (!display.display)
            unavailable = "no virtual framebuffer server";
        else if (!prepareGameFolder(local.tmp, "brastel2", "initBrastel2();"))
            unavailable = "kovrane is not built (KV_BINARY_DIR)";
    }

    // "profiles.dat" in the folder with one player, "Tester", who plays in a window; with
    // `firstTerritoryMet`, the first territory's monster has been met, so its level starts at once.
    void addWindowedTester(bool firstTerritoryMet = false)
    {
        cBrastel2Profile profile;
        profile.load("profiles.dat");
        profile.createProfile("Tester", IBrastel2Profile::GENDER_MALE);
        if (firstTerritoryMet)
            profile.setTerritoryCompleted(0);
        profile.setFullScreen(0);
    }

    // What the program plays from its start on goes into "heard.wav" in the folder.
    void hearSound()
    {
        heard = local.tmp.path + "/heard.wav";
        local.tmp.write("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = " + heard + "\n");
        launcher = {"env", "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + local.tmp.path + "/alsoft.conf"};
    }
    // How far the sound file has come (bytes): what plays from now on lies behind it.
    size_t heardSoFar() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(heard, error);
        return error ? 0 : static_cast<size_t>(size);
    }

    // Starts the program; true once its output holds the ready line (when one is given) and
    // its window shows, false when it ends first (its output says why).
    bool start(std::vector<std::string> arguments = {}, const char* readyLine = nullptr)
    {
        program = std::make_unique<cRunningProgram>(local.tmp.path, display.name, std::move(arguments), launcher);
        if (readyLine && (!waitFor([&] { return program->poll() || program->count(readyLine) > 0; }) ||
                          program->exitCode != -2))
            return false;
        if (!waitFor([&] { return (window = display.findWindow("Brastel 2")) != 0 || program->poll(); }) || !window)
            return false;
        // A display server kept waiting under load repeats a key the tests hold for a few
        // frames, and a letter typed twice breaks a typed code: the tests' keys do not repeat.
        XAutoRepeatOff(display.display);
        XSync(display.display, False);
        // The key helpers count the frames the program draws.
        display.watchFrames(window);
        return true;
    }

    // Alt+F4 on the window; true when the program then ends.
    bool closeWithAltF4()
    {
        display.sendKey(window, XK_Alt_L, true);
        display.sendKey(window, XK_F4, true);
        display.sendKey(window, XK_F4, false);
        display.sendKey(window, XK_Alt_L, false);
        return waitFor([&] { return program->poll(); });
    }

    // The picture under the build folder ("screenshots/brastel2"), for a person to look at.
    void keep(const cXvfbDisplay::tShot& shot, const char* name) const { keepShot(shot, "brastel2", name); }

    cXvfbDisplay display;
    cFileTestKernel local;
    std::unique_ptr<cRunningProgram> program;
    Window window = 0;
    std::string unavailable;
    std::string heard;
    std::vector<std::string> launcher;
};
