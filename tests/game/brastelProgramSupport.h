#pragma once

// The first castle game's program on a display of its own, as a user plays it: the sample
// content and the program copied into a folder of their own with a player, "Tester", who plays
// in a window; the colours its pictures are told by; and the player's knight found in a picture.

#include "brastelLevelCopy.h"
#include "programOnDisplay.h"
#include "runningProgram.h"
#include "xvfbDisplay.h"

#include "engine/game/brastel/cBrastelProfile.h"

#include "support/cLocalKernel.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace brastelprogram {

constexpr char READY_LINE[] = "Level <levels/level01_1.kvl> started.";
constexpr int WIDTH = 1024;
constexpr int HEIGHT = 768;

// Window pixels (y down) of field points left and right of the line the player walks up from
// (512, 145), both below the castle and beside the win dialog (192 to 832).
constexpr int LEFT_X = 150, RIGHT_X = 880, FIELD_Y = HEIGHT - 300;
// The middle of the dialogs, and a corner of the menu's backdrop and of the map.
constexpr int DIALOG_X = 512, DIALOG_Y = HEIGHT - 440;

inline int red(uint32_t pixel) { return (pixel >> 16) & 0xFF; }
inline int green(uint32_t pixel) { return (pixel >> 8) & 0xFF; }
inline int blue(uint32_t pixel) { return pixel & 0xFF; }

// Grass in the clear, and grass under the fog of the field not yet captured.
inline bool clearGrass(uint32_t p) { return green(p) > red(p) + 45 && green(p) > blue(p) + 45; }
inline bool foggedGrass(uint32_t p) { return green(p) > red(p) + 5 && green(p) < red(p) + 40 && green(p) > blue(p); }
// The menu's dark wooden backdrop, the map's parchment and the dialogs' paper.
inline bool backdrop(uint32_t p) { return red(p) > green(p) + 10 && green(p) > blue(p) && red(p) < 90; }
inline bool parchment(uint32_t p) { return red(p) > 200 && green(p) > 180 && blue(p) > 130 && blue(p) < 170; }
inline bool paper(uint32_t p) { return red(p) > 225 && green(p) > 210 && blue(p) > 170 && blue(p) < 200; }

// Dialog words: the light captions of the buttons and the dark red ink of titles and signs.
inline bool caption(uint32_t p) { return red(p) > 235 && green(p) > 220 && blue(p) > 170; }
inline bool ink(uint32_t p) { return red(p) > 80 && red(p) < 170 && green(p) < 80 && blue(p) < 60; }
// The capture line's red.
inline bool lineRed(uint32_t p) { return red(p) > 180 && green(p) < 110 && blue(p) < 110; }
// The menu's white pointer.
inline bool pointer(uint32_t p) { return red(p) > 240 && green(p) > 240 && blue(p) > 240; }
// A menu button's caption under the pointer.
inline bool golden(uint32_t p) { return red(p) > 220 && green(p) > 170 && green(p) < 240 && blue(p) < 130; }
// The plain buttons of the menu pages.
inline bool button(uint32_t p) { return red(p) > 130 && red(p) < 170 && green(p) > 45 && green(p) < 75 && blue(p) < 55; }
// The knight's blue cloak.
inline bool knight(uint32_t p) { return blue(p) > 170 && red(p) < 90 && green(p) < 130; }

// How many pixels of the box differ between the two pictures.
inline int changedIn(const cXvfbDisplay::tShot& a, const cXvfbDisplay::tShot& b, int x0, int y0, int x1, int y1)
{
    int n = 0;
    for (int y = y0; y < y1; ++y)
        for (int x = x0; x < x1; ++x)
            n += differs(a.at(x, y), b.at(x, y)) ? 1 : 0;
    return n;
}

// The picture under the build folder ("screenshots/brastel"), for a person to look at.
inline void keep(const cXvfbDisplay::tShot& shot, const char* name) { keepShot(shot, "brastel", name); }

// Where the knight stands on the field (field units, y upwards), from its cloak's pixels; false
// when it is not to be seen.
inline bool knightAt(const cXvfbDisplay::tShot& shot, float& x, float& y)
{
    long sumX = 0, sumY = 0, n = 0;
    for (int row = 34; row < HEIGHT - 134; ++row)
        for (int column = 30; column < 992; ++column)
            if (knight(shot.at(column, row))) {
                sumX += column;
                sumY += row;
                ++n;
            }
    if (n < 40)
        return false;
    x = static_cast<float>(sumX) / n;
    y = HEIGHT - static_cast<float>(sumY) / n;
    return true;
}

// The game in a folder of its own with a player, "Tester", who plays in a window, started on a
// display of its own with the arguments. `prepare` may change the profile before the start;
// with `hearSound` the program writes what it plays into "heard.wav" in its folder; a level named
// in `withoutMonsters` is played without its towers and dragons.
struct tBrastelRun {
    explicit tBrastelRun(std::vector<std::string> arguments, bool tutorialSeen = true,
                         const std::function<void(cBrastelProfile&)>& prepare = {}, bool hearSound = false,
                         const char* withoutMonsters = nullptr)
        : display(1920, 1080)
    {
        cTempFolder& folder = local.tmp;
        if (!display.display) {
            unavailable = "no virtual framebuffer server";
            return;
        }
        if (!prepareGameFolder(folder, "brastel", "initBrastel();")) {
            unavailable = "kovrane is not built (KV_BINARY_DIR)";
            return;
        }
        {
            cBrastelProfile profile;
            profile.load("profiles.dat");
            profile.createProfile("Tester", cBrastelProfile::GENDER_MALE);
            if (tutorialSeen)
                profile.setTutorialCompleted();
            profile.setFullScreen(0);
            if (prepare)
                prepare(profile);
        }
        if (withoutMonsters)
            removeMonstersFrom((folder / withoutMonsters).c_str());
        std::vector<std::string> launcher;
        if (hearSound) {
            heard = folder.path + "/heard.wav";
            folder.write("alsoft.conf", "[general]\ndrivers = wave\n[wave]\nfile = " + heard + "\n");
            launcher = {"env", "ALSOFT_DRIVERS=wave", "ALSOFT_CONF=" + folder.path + "/alsoft.conf"};
        }
        program = std::make_unique<cRunningProgram>(folder.path, display.name, std::move(arguments), launcher);
        waitFor([&] { return (window = display.findWindow("Brastel")) != 0 || program->poll(); });
        // A display server kept waiting under load repeats a key held for a few frames: the
        // tests' keys do not repeat.
        if (window) {
            XAutoRepeatOff(display.display);
            XSync(display.display, False);
            display.watchFrames(window);
        }
    }

    // Waits until the program has drawn a few frames from now on: it has then taken in what
    // came before (a pointer moved, a key).
    bool settle(int frames = 5)
    {
        display.drewSince();
        return display.waitFrames(frames, std::chrono::milliseconds(200));
    }

    // Waits until the picture of the whole window passes the test.
    template <class F> bool shows(F test, int seconds = WAIT_SECONDS)
    {
        return waitFor(
            [&] {
                shot = display.capture(window);
                return shot.width == WIDTH && shot.height == HEIGHT && test(shot);
            },
            seconds);
    }

    // Held for a few frames, as a finger would: the game reads the keys once a frame.
    void press(KeySym key) { display.press(window, {key}); }

    // Holds the key down until the picture passes the test (or the time is up), then lets it go.
    template <class F> bool hold(KeySym key, F until, int seconds = WAIT_SECONDS)
    {
        display.sendKey(window, key, true);
        const bool reached = shows(until, seconds);
        display.sendKey(window, key, false);
        return reached;
    }

    // Alt+F4 on the window; true when the program then ends.
    bool closeWithAltF4()
    {
        display.pressAltF4(window);
        return waitFor([&] { return program->poll(); });
    }

    // How far the sound file has come (bytes): what plays from now on lies behind it.
    size_t heardSoFar() const
    {
        std::error_code error;
        const auto size = std::filesystem::file_size(heard, error);
        return error ? 0 : static_cast<size_t>(size);
    }

    cXvfbDisplay display;
    cFileTestKernel local;
    std::unique_ptr<cRunningProgram> program;
    Window window = 0;
    cXvfbDisplay::tShot shot;
    std::string unavailable;
    std::string heard;
};

} // namespace brastelprogram
