#pragma once

// The built program run as a user runs it: a copy of it beside the sample content, in a folder
// of its own, started with a start-up command on a virtual display of its own.

#include "runningProgram.h"
#include "support/sampleContentCopy.h"
#include "xvfbDisplay.h"

#include "support/cTempFolder.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The picture as a binary PPM under the build folder ("screenshots/<game>/<name>.ppm"), for a
// person to look at.
inline void keepShot(const cXvfbDisplay::tShot& shot, const char* game, const char* name)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    if (!binary)
        return;
    const std::filesystem::path folder = std::filesystem::path(binary) / "screenshots" / game;
    std::filesystem::create_directories(folder);
    std::ofstream out(folder / (std::string(name) + ".ppm"), std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    for (uint32_t pixel : shot.pixels) {
        const char rgb[3] = {static_cast<char>(pixel >> 16), static_cast<char>(pixel >> 8), static_cast<char>(pixel)};
        out.write(rgb, 3);
    }
}

// A folder for a run of the built program as a new user starts it: the game's sample content
// from data/<content> without its players' file, and the program with its start-up command
// beside it; false when the program is not built (KV_BINARY_DIR, KV_SOURCE_DIR).
inline bool prepareGameFolder(cTempFolder& folder, const char* content, const char* command)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
        return false;
    copySampleContent(std::filesystem::path(source) / "data" / content, folder.path);
    std::filesystem::copy_file(std::string(binary) + "/kovrane", folder / "kovrane");
    folder.write("init", command);
    return true;
}

class cProgramOnDisplay {
public:
    // Prepares the folder (a copy of the sample content under `content`) and the display;
    // `unavailable` says why the program cannot run here.
    explicit cProgramOnDisplay(const char* command, const char* content = "data") : display(1920, 1080)
    {
        const char* binary = std::getenv("KV_BINARY_DIR");
        const char* source = std::getenv("KV_SOURCE_DIR");
        if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane")) {
            unavailable = "kovrane is not built (KV_BINARY_DIR)";
            return;
        }
        if (!display.display) {
            unavailable = "no virtual framebuffer server";
            return;
        }
        copySampleContent(std::filesystem::path(source) / content, folder.path);
        std::filesystem::copy_file(std::string(binary) + "/kovrane", folder / "kovrane");
        folder.write("init", command);
    }

    // Starts the program (with one argument, or none) and waits until its output holds the line
    // and its window of the title shows; false when the program ends first or either does not
    // come (its output says why).
    bool start(const char* readyLine, const char* argument = nullptr, const char* title = "Kovrane")
    {
        return start(readyLine, argument ? std::vector<std::string>{argument} : std::vector<std::string>{}, title);
    }
    // The same with the arguments given, waiting up to that many seconds for each.
    bool start(const char* readyLine, std::vector<std::string> arguments, const char* title, int seconds = WAIT_SECONDS)
    {
        launch(std::move(arguments));
        return started(readyLine, title, seconds);
    }
    // The two halves of a start, for starting programs side by side: the program runs, and its
    // output holds the line and its window shows.
    void launch(std::vector<std::string> arguments)
    {
        program = std::make_unique<cRunningProgram>(folder.path, display.name, std::move(arguments), launcher);
    }
    bool started(const char* readyLine, const char* title, int seconds = WAIT_SECONDS)
    {
        if (!waitFor([&] { return program->poll() || program->count(readyLine) > 0; }, seconds) || program->exitCode != -2)
            return false;
        waitFor([&] { return (window = display.findWindow(title)) != 0 || program->poll(); }, seconds);
        // The key helpers count the frames the program draws.
        if (window)
            display.watchFrames(window);
        return window != 0;
    }
    const std::string& output() const { return program->text; }

    // Presses the key and holds it until the output holds the line once more (for at most that
    // many seconds), then releases it; false when the line does not come or the program ends. A
    // slow frame of a busy machine would miss a short press; the display does not repeat the held
    // key. The release lasts two frames the program drew (at most 0.7 s), so that the next press
    // is a new one.
    bool pressUntil(KeySym key, const std::string& line, int seconds = WAIT_SECONDS)
    {
        const int before = program->count(line);
        return holdUntil(key, [&] { return program->count(line) > before; }, seconds);
    }
    // The same, held until the condition holds (a picture that shows the key's effect).
    template <class F> bool holdUntil(KeySym key, F condition, int seconds = WAIT_SECONDS)
    {
        XAutoRepeatOff(display.display);
        display.sendKey(window, key, true);
        const bool seen = waitFor([&] { return program->poll() || condition(); }, seconds);
        display.sendKey(window, key, false);
        display.settle(2, std::chrono::milliseconds(700));
        return seen && !program->poll();
    }

    std::string unavailable;
    // The command the program is started through, when it is not started directly.
    std::vector<std::string> launcher;
    cXvfbDisplay display;
    cTempFolder folder;
    std::unique_ptr<cRunningProgram> program;
    Window window = 0;
};
