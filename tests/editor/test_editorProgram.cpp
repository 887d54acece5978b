// The level editor as a content creator starts it: the built program with the start-up command
// "initEditor" in a castle game's folder, on a virtual display of its own. Every step waits for
// what it shows: a log line, or the picture it changes.

// Xlib's macros would break the test framework's names: it comes first.
#include <gtest/gtest.h>

#include "game/runningProgram.h"
#include "game/xvfbDisplay.h"
#include "standInDialog.h"
#include "support/cTempFolder.h"
#include "support/sampleContentCopy.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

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
            if (x >= 0 && y >= 0 && x < a.width && y < a.height && x < b.width && y < b.height &&
                differs(a.at(x, y), b.at(x, y)))
                ++changed;
    return changed;
}

// The window's picture once it holds the condition; the last capture when it does not within
// the wait (or when the program ends).
cXvfbDisplay::tShot waitForShot(cXvfbDisplay& display, Window window, cRunningProgram& program,
                                const std::function<bool(const cXvfbDisplay::tShot&)>& condition)
{
    cXvfbDisplay::tShot shot;
    waitFor([&] {
        shot = display.capture(window);
        return (shot.width > 0 && condition(shot)) || program.poll();
    });
    return shot;
}

// The picture of a frame the program began after the call: what came before (the level opened, a
// click, a key the log says was taken) is drawn in it. A picture that looks the same twice says
// nothing: a busy machine may draw nothing for seconds in the middle of a change, and a window
// that grew shows black where no frame has been drawn into it yet. Fails the test when no frame
// comes within the wait.
cXvfbDisplay::tShot drawnFromNow(cXvfbDisplay& display, Window window)
{
    EXPECT_TRUE(display.settle(2, std::chrono::seconds(WAIT_SECONDS)))
        << "no frame drawn within " << WAIT_SECONDS << " s";
    return display.capture(window);
}

// A copy of the game's content in the folder, with the built program started as the editor.
std::string copyGameWithEditor(const cTempFolder& folder, const char* source, const char* binary, const char* name)
{
    const std::string game = folder / name;
    copySampleContent(std::filesystem::path(source) / "data" / name, game);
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

// What a level file holds of each instance, by name: its group, its object or graph file
// (without an extension, which the level does not need) and its frame, to a thousandth.
std::map<std::string, std::string> instancesOf(const std::string& level)
{
    std::map<std::string, std::string> instances;
    static const std::regex INSTANCE("<instance\\b([^>]*)>([\\s\\S]*?)</instance>");
    static const std::regex NAME("\\sname=\"([^\"]*)\"");
    static const std::regex GROUP("\\sgroup=\"([^\"]*)\"");
    static const std::regex REF("<(objectref|graphref) set=\"([^\"]*)\" filename=\"([^\"]*?)(\\.kv[ob])?\"");
    static const std::regex NUMBER("=\"(-?[0-9.]+)\"");
    static const std::regex FRAME("<frame[^>]*>([\\s\\S]*?)</frame>");
    for (std::sregex_iterator i(level.begin(), level.end(), INSTANCE), end; i != end; ++i) {
        const std::string head = (*i)[1], body = (*i)[2];
        std::smatch match;
        std::string name = std::regex_search(head, match, NAME) ? match[1].str() : "";
        std::string text = std::regex_search(head, match, GROUP) ? "group " + match[1].str() : "no group";
        if (std::regex_search(body, match, REF))
            text += " " + match[1].str() + " " + match[2].str() + "/" + match[3].str();
        if (std::regex_search(body, match, FRAME)) {
            const std::string frame = match[1];
            for (std::sregex_iterator n(frame.begin(), frame.end(), NUMBER); n != std::sregex_iterator(); ++n) {
                char number[32];
                const double value = std::stod((*n)[1]);
                std::snprintf(number, sizeof(number), " %.3f", std::fabs(value) < 0.0005 ? 0.0 : value);
                text += number;
            }
        }
        while (instances.count(name))
            name += "'";
        instances[name] = text;
    }
    return instances;
}

// The editor started in a copy of the game's folder on the level, and its window.
struct tEditorRun {
    tEditorRun(cXvfbDisplay& display, const cTempFolder& folder, const char* source, const char* binary,
               const char* game, const std::string& level)
        : folder(copyGameWithEditor(folder, source, binary, game)),
          program(this->folder, display.name, {std::string("-game=") + game, "-level=\"" + level + "\""})
    {
        // "Stop": the level is open and the game stopped for editing.
        started = waitFor([&] { return program.poll() || program.count("\nStop") > 0; }) && program.exitCode == -2 &&
                  waitFor([&] { return (window = display.findWindow("Kovrane Editor")) != 0 || program.poll(); }) &&
                  window != 0;
        // The frames the program draws from now on show the level opened.
        if (started)
            display.watchFrames(window);
    }
    // Closes the window as the window's close button does; true when the program then ends.
    bool close(cXvfbDisplay& display)
    {
        display.closeWindow(window);
        return waitFor([&] { return program.poll(); });
    }

    std::string folder;
    cRunningProgram program;
    Window window = 0;
    bool started = false;
};

class EditorProgram : public ::testing::Test {
protected:
    void SetUp() override
    {
        binary = std::getenv("KV_BINARY_DIR");
        source = std::getenv("KV_SOURCE_DIR");
        if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
            GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
        if (!display.display)
            GTEST_SKIP() << "no virtual framebuffer server";
    }

    void pressKeys(Window window, std::initializer_list<KeySym> keys)
    {
        // Held for a few frames: the program reads the keyboard once a frame.
        display.press(window, keys, std::chrono::milliseconds(200));
    }

    const char* binary = nullptr;
    const char* source = nullptr;
    cXvfbDisplay display{1920, 1080};
    // Closed with changes not saved, the editor asks whether to save them: no.
    cStandInDialog dialog{1};
};

} // namespace

// The editor opens its 1280 by 800 window on the level, a click selects the gate under the
// pointer (the level is drawn again with the gate tinted) and the editor's pointer is drawn
// where the mouse is; in graph mode a click in empty space draws a new node's box.
TEST_F(EditorProgram, ShowsTheLevelWithTheSelectedObjectAndItsPointer)
{
    cTempFolder folder;
    tEditorRun editor(display, folder, source, binary, "brastel2", "levels/green/02/green_level_02.kvl");
    ASSERT_TRUE(editor.started) << editor.program.text;
    const cXvfbDisplay::tShot before = drawnFromNow(display, editor.window);
    EXPECT_EQ(before.width, 1280);
    EXPECT_EQ(before.height, 800);

    // The game view keeps the game's 1280 x 800 at the window's corner; the gate of this level
    // stands at (700, 400) of it.
    const int gateX = 700, gateY = 400;
    ASSERT_TRUE(display.click(editor.window, gateX, gateY));
    const cXvfbDisplay::tShot after = waitForShot(display, editor.window, editor.program, [&](const auto& shot) {
        return changedAround(before, shot, gateX, gateY, 30) > 100 && changedAround(before, shot, gateX + 5, gateY + 5, 6) > 5;
    });
    // Left in the build folder for a person to look at.
    writeBmp(std::string(binary) + "/editor-screenshot.bmp", after);
    EXPECT_GT(changedAround(before, after, gateX, gateY, 30), 100) << "the selected gate is drawn tinted";
    // The pointer's top-left corner sits at the mouse.
    EXPECT_GT(changedAround(before, after, gateX + 5, gateY + 5, 6), 5) << "the editor's pointer";

    // In graph mode a click on the empty field at (1100, 450) makes a graph with its first
    // node, whose box (orange, or tinted red while selected) is drawn there: new nodes stand
    // just in front of the camera.
    pressKeys(editor.window, {XK_g});
    ASSERT_TRUE(waitFor([&] { return editor.program.poll() || editor.program.count("Graph mode") > 0; }))
        << editor.program.text;
    const int nodeX = 1100, nodeY = 450;
    auto boxPixels = [&](const cXvfbDisplay::tShot& shot) {
        int count = 0;
        for (int y = nodeY - 12; y <= nodeY + 12; ++y)
            for (int x = nodeX - 12; x <= nodeX + 12; ++x) {
                const uint32_t pixel = shot.at(x, y);
                count += ((pixel >> 16) & 0xFF) > 150 && (pixel & 0xFF) < 90;
            }
        return count;
    };
    ASSERT_TRUE(display.click(editor.window, nodeX, nodeY));
    const cXvfbDisplay::tShot graph =
        waitForShot(display, editor.window, editor.program, [&](const auto& shot) { return boxPixels(shot) > 20; });
    EXPECT_GT(boxPixels(graph), 20) << "the new node's box";
    EXPECT_TRUE(editor.close(display));
    EXPECT_EQ(editor.program.exitCode, 0) << editor.program.text;
}

// The first castle game's 1024 x 768 view keeps its 4:3 in the editor's 1280 x 800 window: drawn
// 1067 x 800 in the middle with black bars beside it, and its round towers (dark red discs in a
// grey ring) drawn round, not 1.25 times as wide as high.
TEST_F(EditorProgram, TheFirstCastleGameKeepsItsAspectInTheWindow)
{
    cTempFolder folder;
    tEditorRun editor(display, folder, source, binary, "brastel", "levels/level03_1.kvl");
    ASSERT_TRUE(editor.started) << editor.program.text;
    // Once the level shows (the window is black before its first frame), a frame drawn after it:
    // a window that grew to its size shows black beside what a frame drew before.
    waitForShot(display, editor.window, editor.program,
                [](const cXvfbDisplay::tShot& shot) { return (shot.at(640, 400) & 0xFFFFFF) != 0; });
    const cXvfbDisplay::tShot shot = drawnFromNow(display, editor.window);
    writeBmp(std::string(binary) + "/editor-brastel-screenshot.bmp", shot);
    ASSERT_EQ(shot.width, 1280);
    ASSERT_EQ(shot.height, 800);

    auto blackColumns = [&](int from, int to) {
        int black = 0;
        for (int x = from; x < to; ++x) {
            bool allBlack = true;
            for (int y = 0; y < shot.height && allBlack; ++y)
                allBlack = (shot.at(x, y) & 0xFFFFFF) == 0;
            black += allBlack;
        }
        return black;
    };
    EXPECT_EQ(blackColumns(0, 100), 100) << "a bar left of the game";
    EXPECT_EQ(blackColumns(1180, 1280), 100) << "a bar right of the game";
    EXPECT_EQ(blackColumns(110, 1170), 0) << "the game drawn between the bars";

    // Each disc of tower red, as a connected patch, fits a square box.
    auto towerRed = [&](int x, int y) {
        const uint32_t p = shot.at(x, y);
        const int r = int((p >> 16) & 0xFF), g = int((p >> 8) & 0xFF), b = int(p & 0xFF);
        return r > 95 && r < 150 && g > 20 && g < 65 && b > 10 && b < 55;
    };
    std::vector<char> seen(static_cast<size_t>(shot.width) * shot.height, 0);
    int discs = 0;
    for (int y = 0; y < shot.height; ++y)
        for (int x = 0; x < shot.width; ++x) {
            if (seen[size_t(y) * shot.width + x] || !towerRed(x, y))
                continue;
            int left = x, right = x, top = y, bottom = y, pixels = 0;
            std::vector<std::pair<int, int>> open{{x, y}};
            seen[size_t(y) * shot.width + x] = 1;
            while (!open.empty()) {
                const auto [px, py] = open.back();
                open.pop_back();
                ++pixels;
                left = std::min(left, px), right = std::max(right, px);
                top = std::min(top, py), bottom = std::max(bottom, py);
                for (const auto& [dx, dy] : {std::pair{1, 0}, {-1, 0}, {0, 1}, {0, -1}}) {
                    const int nx = px + dx, ny = py + dy;
                    if (nx >= 0 && ny >= 0 && nx < shot.width && ny < shot.height &&
                        !seen[size_t(ny) * shot.width + nx] && towerRed(nx, ny)) {
                        seen[size_t(ny) * shot.width + nx] = 1;
                        open.push_back({nx, ny});
                    }
                }
            }
            if (pixels < 200)
                continue;
            ++discs;
            const float aspect = float(right - left + 1) / float(bottom - top + 1);
            EXPECT_NEAR(aspect, 1.0f, 0.08f) << "a tower at (" << left << ", " << top << ") is "
                                             << right - left + 1 << " x " << bottom - top + 1;
        }
    EXPECT_GE(discs, 2) << "the level's towers";
    EXPECT_TRUE(editor.close(display));
    EXPECT_EQ(editor.program.exitCode, 0) << editor.program.text;
}

// Ctrl+S right after opening writes the level back as it was: the same instances, in their groups,
// of the same files, each where it was placed and as it was turned, whatever the game's scripts
// did to them when they started (towers, patrols and dragons stand at depths of their own, dragons
// turn as they fly) and without what those scripts make (shots, texts, the player's pieces, the
// third game's sparkles). The graph files stay the files they were.
TEST_F(EditorProgram, OpenedAndSavedWithoutAnEditALevelStaysTheSame)
{
    const struct {
        const char* game;
        const char* level;
    } cases[] = {
        {"brastel", "levels/level03_1.kvl"},
        {"brastel2", "levels/green/02/green_level_02.kvl"},
        {"brastel3", "levels/level1.kvl"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.game);
        cTempFolder folder;
        tEditorRun editor(display, folder, source, binary, c.game, c.level);
        ASSERT_TRUE(editor.started) << editor.program.text;
        const std::string file = editor.folder + "/" + c.level;
        const std::string before = readFile(file);
        std::vector<std::string> filesBefore;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(editor.folder))
            filesBefore.push_back(entry.path().string());

        pressKeys(editor.window, {XK_Control_L, XK_s});
        ASSERT_TRUE(waitFor([&] { return editor.program.poll() || editor.program.count("Level saved: ") > 0; }))
            << editor.program.text;
        EXPECT_NE(readFile(file), before) << "written anew";
        EXPECT_EQ(instancesOf(readFile(file)), instancesOf(before));
        std::vector<std::string> filesAfter;
        for (const auto& entry : std::filesystem::recursive_directory_iterator(editor.folder))
            filesAfter.push_back(entry.path().string());
        std::sort(filesBefore.begin(), filesBefore.end());
        std::sort(filesAfter.begin(), filesAfter.end());
        EXPECT_EQ(filesAfter, filesBefore) << "no second copy of a graph";
        EXPECT_TRUE(editor.close(display));
        EXPECT_EQ(editor.program.exitCode, 0) << editor.program.text;
    }
}

// A key copied in the editor and linked to one of two copied gates is that gate's key in the
// game: in a play test the player walks a line up from its start, which captures the field's
// left part with the copied key, and the linked gate opens; the other copy has no key and stays
// shut. What shoots at the line (the towers, the ballista, the dragon) is deleted first: the
// player has one life without a profile. (The field's y runs up the window: a point (x, y) of
// the field shows at (x, 800 - y).)
TEST_F(EditorProgram, ACopiedKeyLinkedToACopiedGateOpensThatGateInThePlayTest)
{
    cTempFolder folder;
    tEditorRun editor(display, folder, source, binary, "brastel2", "levels/green/02/green_level_02.kvl");
    ASSERT_TRUE(editor.started) << editor.program.text;
    cRunningProgram& program = editor.program;
    const Window window = editor.window;
    drawnFromNow(display, window);
    // A click is taken once the picture shows it (a selection tinted, or untinted); the next
    // frame shows all it did.
    auto clickAndWait = [&](int x, int y) {
        const cXvfbDisplay::tShot before = display.capture(window);
        display.click(window, x, y);
        waitForShot(display, window, program, [&](const auto& shot) { return changedAround(before, shot, x, y, 12) > 20; });
        return drawnFromNow(display, window);
    };
    // Keys are taken once the log says so; the next frame shows what they did.
    auto afterKeys = [&](std::initializer_list<KeySym> keys, const char* line) {
        const int before = program.count(line);
        pressKeys(window, keys);
        const bool logged = waitFor([&] { return program.poll() || program.count(line) > before; });
        drawnFromNow(display, window);
        return logged;
    };
    auto copyTo = [&](int fromX, int fromY, int toX, int toY) {
        clickAndWait(fromX, fromY);
        display.movePointer(window, toX, toY);
        return afterKeys({XK_Control_L, XK_d}, "Duplicate instances");
    };
    // The towers, the ballista and the dragon.
    clickAndWait(500, 600);
    display.sendKey(window, XK_Control_L, true);
    for (const auto& [x, y] : {std::pair{1000, 550}, {380, 360}, {900, 350}})
        clickAndWait(x, y);
    display.sendKey(window, XK_Control_L, false);
    ASSERT_TRUE(afterKeys({XK_Delete}, "Delete objects")) << program.text;
    // The key (180, 680) to (150, 600); the gate (700, 400) to (1150, 150) and to (1000, 650).
    ASSERT_TRUE(copyTo(180, 120, 150, 200)) << program.text;
    ASSERT_TRUE(copyTo(700, 400, 1150, 650)) << program.text;
    ASSERT_TRUE(copyTo(700, 400, 1000, 150)) << program.text;
    // The copied key, then with Ctrl the second copied gate; L links them.
    clickAndWait(150, 200);
    display.sendKey(window, XK_Control_L, true);
    clickAndWait(1000, 150);
    display.sendKey(window, XK_Control_L, false);
    ASSERT_TRUE(afterKeys({XK_l}, "Linking key to gate.")) << program.text;
    // Nothing selected: the gates are drawn untinted, as in the game.
    const cXvfbDisplay::tShot shut = clickAndWait(640, 780);

    pressKeys(window, {XK_F1});
    ASSERT_TRUE(waitFor([&] { return program.poll() || program.count("\nStart") > 0; })) << program.text;
    display.sendKey(window, XK_Up, true);
    // On one picture: the linked copy open, the other as it was (what flashes over the whole
    // field for a moment, as a capture does, changes both).
    const cXvfbDisplay::tShot opened = waitForShot(display, window, program, [&](const auto& shot) {
        return changedAround(shut, shot, 1000, 150, 20) > 100 && changedAround(shut, shot, 1150, 650, 20) < 40;
    });
    display.sendKey(window, XK_Up, false);
    writeBmp(std::string(binary) + "/editor-gate-screenshot.bmp", opened);
    EXPECT_GT(changedAround(shut, opened, 1000, 150, 20), 100) << "the linked copy opens";
    EXPECT_LT(changedAround(shut, opened, 1150, 650, 20), 40) << "the copy without a key stays shut";
    EXPECT_EQ(program.count("No lives left"), 0);
    EXPECT_TRUE(editor.close(display));
    EXPECT_EQ(program.exitCode, 0) << program.text;
}

// Closing the editor's window ends the program with exit code 0, every time: the music the
// hosted game streams stops before the sound library's own exit runs (it was not so in about
// one close of five). Twenty closes, two editors at a time on displays of their own.
TEST_F(EditorProgram, ClosingTheWindowEndsTheEditorEveryTime)
{
    cXvfbDisplay second(1920, 1080);
    ASSERT_NE(second.display, nullptr);
    cXvfbDisplay* displays[2] = {&display, &second};
    cTempFolder folder;
    const std::string game = copyGameWithEditor(folder, source, binary, "brastel2");
    for (int round = 0; round < 10; ++round) {
        SCOPED_TRACE(round);
        std::vector<std::unique_ptr<cRunningProgram>> programs;
        for (cXvfbDisplay* on : displays)
            programs.push_back(std::make_unique<cRunningProgram>(
                game, on->name, std::vector<std::string>{"-game=brastel2", "-level=levels/green/02/green_level_02.kvl"}));
        for (int i = 0; i < 2; ++i) {
            cRunningProgram& program = *programs[i];
            Window window = 0;
            ASSERT_TRUE(waitFor([&] { return program.poll() || program.count("\nStop") > 0; })) << program.text;
            ASSERT_TRUE(waitFor([&] { return (window = displays[i]->findWindow("Kovrane Editor")) != 0 || program.poll(); }));
            displays[i]->closeWindow(window);
        }
        for (auto& program : programs) {
            ASSERT_TRUE(waitFor([&] { return program->poll(); })) << program->text;
            EXPECT_EQ(program->exitCode, 0) << program->text;
        }
    }
}
