// The level editor as a content creator starts it: the built program with the start-up command
// "initEditor" in the second castle game's folder, on a virtual display of its own.

// Xlib's macros would break the test framework's names: it comes first.
#include <gtest/gtest.h>

#include "game/runningProgram.h"
#include "game/xvfbDisplay.h"
#include "support/cTempFolder.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <thread>

namespace {

// Writes the picture as a 24-bit BMP, for a person to look at.
void writeBmp(const std::string& path, const cXvfbDisplay::tShot& shot)
{
    const uint32_t rowBytes = (static_cast<uint32_t>(shot.width) * 3 + 3) & ~3u;
    const uint32_t size = 54 + rowBytes * static_cast<uint32_t>(shot.height);
    std::string bytes(54, '\0');
    auto put = [&bytes](size_t at, uint32_t value, int count) {
        for (int i = 0; i < count; ++i)
            bytes[at + i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    };
    bytes[0] = 'B';
    bytes[1] = 'M';
    put(2, size, 4);
    put(10, 54, 4);
    put(14, 40, 4);
    put(18, static_cast<uint32_t>(shot.width), 4);
    put(22, static_cast<uint32_t>(shot.height), 4);
    put(26, 1, 2);
    put(28, 24, 2);
    for (int y = shot.height - 1; y >= 0; --y) {
        std::string row(rowBytes, '\0');
        for (int x = 0; x < shot.width; ++x) {
            const uint32_t pixel = shot.at(x, y);
            row[x * 3] = static_cast<char>(pixel & 0xFF);
            row[x * 3 + 1] = static_cast<char>((pixel >> 8) & 0xFF);
            row[x * 3 + 2] = static_cast<char>((pixel >> 16) & 0xFF);
        }
        bytes += row;
    }
    std::ofstream(path, std::ios::binary) << bytes;
}

// How many pixels of the square around the point differ between the two pictures.
int changedAround(const cXvfbDisplay::tShot& a, const cXvfbDisplay::tShot& b, int cx, int cy, int radius)
{
    int changed = 0;
    for (int y = cy - radius; y <= cy + radius; ++y)
        for (int x = cx - radius; x <= cx + radius; ++x)
            if (x >= 0 && y >= 0 && x < a.width && y < a.height && differs(a.at(x, y), b.at(x, y)))
                ++changed;
    return changed;
}

// A copy of the game's content in the folder, with the built program started as the editor.
std::string copyGameWithEditor(const cTempFolder& folder, const char* source, const char* binary, const char* name)
{
    const std::string game = folder / name;
    std::filesystem::copy(std::filesystem::path(source) / "data" / name, game, std::filesystem::copy_options::recursive);
    std::filesystem::copy_file(std::string(binary) + "/kovrane", game + "/kovrane");
    std::ofstream(game + "/init") << "initEditor";
    return game;
}

std::string readFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// How many instances of each name a level file holds.
std::map<std::string, int> instanceNames(const std::string& level)
{
    std::map<std::string, int> names;
    static const std::regex INSTANCE("<instance[^>]*\\sname=\"([^\"]*)\"");
    for (std::sregex_iterator i(level.begin(), level.end(), INSTANCE), end; i != end; ++i)
        ++names[(*i)[1]];
    return names;
}

} // namespace

// The editor opens its window on the level, a click selects the gate under the pointer (the
// level is drawn again with the gate tinted) and the editor's pointer is drawn where the mouse is.
TEST(EditorProgram, ShowsTheLevelWithTheSelectedObjectAndItsPointer)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
        GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
    cXvfbDisplay display(1920, 1080);
    if (!display.display)
        GTEST_SKIP() << "no virtual framebuffer server";
    cTempFolder folder;
    const std::string game = copyGameWithEditor(folder, source, binary, "brastel2");

    cRunningProgram program(game, display.name,
                            {"-game=brastel2", "-level=\"levels/green/02/green_level_02.kvl\""});
    ASSERT_TRUE(waitFor([&] { return program.poll() || program.count("\nStop") > 0; })) << program.text;
    ASSERT_EQ(program.exitCode, -2) << program.text;
    Window window = 0;
    ASSERT_TRUE(waitFor([&] { return (window = display.findWindow("Kovrane Editor")) != 0 || program.poll(); }))
        << program.text;
    // A few frames for the level's first picture.
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const cXvfbDisplay::tShot before = display.capture(window);

    // The game view keeps the game's 1280 x 800 inside the window (the hosted game may take the
    // whole screen), centred; the gate of this level stands at (700, 400) of it.
    const float scale = std::min(before.width / 1280.0f, before.height / 800.0f);
    const int gateX = static_cast<int>((before.width - 1280 * scale) / 2 + 700 * scale);
    const int gateY = static_cast<int>((before.height - 800 * scale) / 2 + 400 * scale);
    ASSERT_TRUE(display.click(window, gateX, gateY));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const cXvfbDisplay::tShot after = display.capture(window);
    // Left in the build folder for a person to look at.
    writeBmp(std::string(binary) + "/editor-screenshot.bmp", after);
    program.poll();

    EXPECT_GT(changedAround(before, after, gateX, gateY, 30), 100) << "the selected gate is drawn tinted";
    // The pointer's top-left corner sits at the mouse.
    EXPECT_GT(changedAround(before, after, gateX + 5, gateY + 5, 6), 5) << "the editor's pointer";

    // In graph mode a click on the empty field at (1100, 450) makes a graph with its first
    // node, whose box (orange, or tinted red while selected) is drawn there: new nodes stand
    // just in front of the camera.
    display.sendKey(window, XK_g, true);
    display.sendKey(window, XK_g, false);
    ASSERT_TRUE(waitFor([&] { return program.poll() || program.count("Graph mode") > 0; })) << program.text;
    const int nodeX = static_cast<int>((before.width - 1280 * scale) / 2 + 1100 * scale);
    const int nodeY = static_cast<int>((before.height - 800 * scale) / 2 + 450 * scale);
    ASSERT_TRUE(display.click(window, nodeX, nodeY));
    std::this_thread::sleep_for(std::chrono::seconds(2));
    const cXvfbDisplay::tShot graph = display.capture(window);
    int boxPixels = 0;
    for (int y = nodeY - 12; y <= nodeY + 12; ++y)
        for (int x = nodeX - 12; x <= nodeX + 12; ++x) {
            const uint32_t pixel = graph.at(x, y);
            boxPixels += ((pixel >> 16) & 0xFF) > 150 && (pixel & 0xFF) < 90;
        }
    EXPECT_GT(boxPixels, 20) << "the new node's box";
    program.poll();
    EXPECT_EQ(program.exitCode, -2) << program.text;
}

// Ctrl+S right after opening writes the level back with the instances it was opened with: the
// objects the game's scripts make (shots, effects, texts, the player's pieces) stay out, as the
// games' editor settings list them, or each save would add them again. (The third game makes its
// sparkles from the object file its levels place as their template: the settings cannot tell
// those apart, so it is not among the cases.)
TEST(EditorProgram, SavingALevelKeepsOnlyItsOwnInstances)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
        GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
    cXvfbDisplay display(1920, 1080);
    if (!display.display)
        GTEST_SKIP() << "no virtual framebuffer server";
    const struct {
        const char* game;
        const char* level;
    } cases[] = {
        {"brastel", "levels/level01_1.kvl"},
        {"brastel2", "levels/green/02/green_level_02.kvl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        cTempFolder folder;
        const std::string game = copyGameWithEditor(folder, source, binary, c.game);
        const std::string file = game + "/" + c.level;
        const std::map<std::string, int> before = instanceNames(readFile(file));
        ASSERT_FALSE(before.empty());

        cRunningProgram program(game, display.name,
                                {std::string("-game=") + c.game, std::string("-level=\"") + c.level + "\""});
        ASSERT_TRUE(waitFor([&] { return program.poll() || program.count("\nStop") > 0; })) << program.text;
        Window window = 0;
        ASSERT_TRUE(waitFor([&] { return (window = display.findWindow("Kovrane Editor")) != 0 || program.poll(); }))
            << program.text;
        std::this_thread::sleep_for(std::chrono::seconds(1));
        display.sendKey(window, XK_Control_L, true);
        display.sendKey(window, XK_s, true);
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        display.sendKey(window, XK_s, false);
        display.sendKey(window, XK_Control_L, false);
        ASSERT_TRUE(waitFor([&] { return program.poll() || program.count("Saving level file to: ") > 0; }))
            << program.text;
        std::this_thread::sleep_for(std::chrono::seconds(1));

        EXPECT_EQ(instanceNames(readFile(file)), before);
        display.closeWindow(window);
        waitFor([&] { return program.poll(); });
    }
}
