// The level editor closed by its user with changes not saved, as the built program on a virtual
// display: it asks whether to save them, with a stand-in for the dialog programs that answers.

// Xlib's macros would break the test framework's names: it comes first.
#include <gtest/gtest.h>

#include "game/runningProgram.h"
#include "game/xvfbDisplay.h"
#include "standInDialog.h"
#include "support/cTempFolder.h"
#include "support/sampleContentCopy.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

const char kCloseLevel[] = "levels/green/02/green_level_02.kvl";

std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

} // namespace

// A gate deleted, then the window closed, by its close button or by Alt+F4: the editor asks
// whether to save the change. No leaves the level file as it was, byte for byte; yes saves it.
// Either way the editor then ends, with exit code 0.
TEST(EditorCloseProgram, ClosingWithAChangeNotSavedAsksWhetherToSaveIt)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    const char* source = std::getenv("KV_SOURCE_DIR");
    if (!binary || !source || !std::filesystem::exists(std::string(binary) + "/kovrane"))
        GTEST_SKIP() << "kovrane is not built (KV_BINARY_DIR)";
    const struct {
        const char* how;
        bool altF4;
        int answer;   // the stand-in's exit code: 0 yes, 1 no
    } cases[] = {
        {"close button, no", false, 1},
        {"Alt+F4, yes", true, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        cXvfbDisplay display(1920, 1080);
        if (!display.display)
            GTEST_SKIP() << "no virtual framebuffer server";
        cStandInDialog dialog(c.answer);
        cTempFolder folder;
        const std::string game = folder / "brastel2";
        copySampleContent(std::filesystem::path(source) / "data" / "brastel2", game);
        std::filesystem::copy_file(std::string(binary) + "/kovrane", game + "/kovrane");
        std::ofstream(game + "/init") << "initEditor";
        const std::string level = game + "/" + kCloseLevel;
        const std::string before = fileBytes(level);

        cRunningProgram program(game, display.name, {"-game=brastel2", std::string("-level=") + kCloseLevel});
        Window window = 0;
        ASSERT_TRUE(waitFor([&] { return program.poll() || program.count("\nStop") > 0; })) << program.text;
        ASSERT_TRUE(waitFor([&] { return (window = display.findWindow("Kovrane Editor")) != 0 || program.poll(); }));
        ASSERT_NE(window, 0u) << program.text;
        display.watchFrames(window);
        // The gate stands at (700, 400) of the window: selected by a click and deleted, again until
        // the log says it was (a busy program may take the key before the click).
        ASSERT_TRUE(waitFor([&] {
            display.click(window, 700, 400);
            display.press(window, {XK_Delete});
            return program.poll() || program.count("Delete object") > 0;
        })) << program.text;

        if (c.altF4)
            display.press(window, {XK_Alt_L, XK_F4});
        else
            display.closeWindow(window);
        ASSERT_TRUE(waitFor([&] { return program.poll(); })) << program.text;
        EXPECT_EQ(program.exitCode, 0) << program.text;
        EXPECT_NE(dialog.asked().find("--question"), std::string::npos) << dialog.asked();
        EXPECT_NE(dialog.asked().find(std::string("The level ") + kCloseLevel + " has changes that are not saved."),
                  std::string::npos)
            << dialog.asked();
        if (c.answer == 1) {
            EXPECT_EQ(fileBytes(level), before);
            EXPECT_EQ(program.count("The editor closes without saving the changes to <" + std::string(kCloseLevel) + ">."), 1)
                << program.text;
        } else {
            EXPECT_EQ(program.count("Level saved: " + std::string(kCloseLevel)), 1) << program.text;
            EXPECT_EQ(fileBytes(level).find("gate.001"), std::string::npos) << "the deleted gate";
            EXPECT_NE(fileBytes(level).find("tower1"), std::string::npos);
        }
    }
}
