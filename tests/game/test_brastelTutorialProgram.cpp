// The first castle game's tutorial played from its first message to its last with the keys, as
// a new player meets it: Play, Yes, then each message confirmed with Return and each task done
// by walking the knight, watched in the picture: the first piece of land, the fort, the dragon,
// the trigger whose catapult destroys the tower (with SPACE held, the game's own key that keeps
// the knight from the tower's shots), the power-up and the rest of the field; Yes at the end
// marks the tutorial done and leads to the map.

// gtest first: Xlib's macros (None, Bool) would break its headers.
#include <gtest/gtest.h>

#include "brastelProgramSupport.h"

#include <cmath>
#include <string>

namespace brastelTutorialProgramTests {

using namespace brastelprogram;

// A message with its OK button, which is lit: the gold of the button.
int okGold(const cXvfbDisplay::tShot& s)
{
    return countIn(s, 41, 34, 980, HEIGHT - 145, [](uint32_t p) {
        return red(p) > 215 && green(p) > 160 && green(p) < 200 && blue(p) > 40 && blue(p) < 90;
    });
}
bool dialogOpen(const cXvfbDisplay::tShot& s) { return okGold(s) > 1200; }

// The messages' parchment: its bounding box tells one message from the next.
bool messageParchment(uint32_t p) { return red(p) > 225 && green(p) > 205 && blue(p) > 155 && blue(p) < 185; }

struct tBox {
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool operator==(const tBox& other) const
    {
        return x0 == other.x0 && y0 == other.y0 && x1 == other.x1 && y1 == other.y1;
    }
};
tBox messageBox(const cXvfbDisplay::tShot& s)
{
    tBox box{WIDTH, HEIGHT, 0, 0};
    for (int y = 34; y < HEIGHT - 145; y += 2)
        for (int x = 41; x < 980; x += 2) {
            if (messageParchment(s.at(x, y))) {
                box.x0 = std::min(box.x0, x);
                box.y0 = std::min(box.y0, y);
                box.x1 = std::max(box.x1, x);
                box.y1 = std::max(box.y1, y);
            }
        }
    return box;
}

TEST(BrastelTutorialProgram, PlayedFromItsFirstMessageToItsLastWithTheKeys)
{
    tBrastelRun run({"-report"}, false);
    if (!run.unavailable.empty())
        GTEST_SKIP() << run.unavailable;
    ASSERT_NE(run.window, 0u) << run.program->text;
    cRunningProgram& program = *run.program;
    float x = 0.0f, y = 0.0f;
    int step = 0;
    char name[32];
    // Return on the open message; the next message (another parchment) or none follows.
    const auto confirm = [&](bool another) {
        const tBox before = messageBox(run.shot);
        run.press(XK_Return);
        return run.shows([&](const cXvfbDisplay::tShot& s) {
            return another ? dialogOpen(s) && !(messageBox(s) == before) : !dialogOpen(s);
        });
    };
    // Walks with the key until the knight is where the test says, in taps: each one waits for
    // the knight to have moved, so that on a slow machine it stops within two frames' walk of
    // the place (a key held while the picture is looked at would walk on for several frames).
    const auto walk = [&](KeySym key, auto there) {
        for (int taps = 0; taps < 400; ++taps) {
            if (!run.shows([&](const cXvfbDisplay::tShot& s) { return knightAt(s, x, y); }))
                return false;
            if (there())
                return true;
            const float fromX = x, fromY = y;
            // Held over two frames the program drew: a shorter tap can fall between two
            // frames of a busy machine and be lost.
            run.display.sendKey(run.window, key, true);
            run.display.drewSince();
            run.display.waitFrames(2, std::chrono::milliseconds(40), std::chrono::seconds(20));
            run.display.sendKey(run.window, key, false);
            if (!run.shows([&](const cXvfbDisplay::tShot& s) {
                    return knightAt(s, x, y) && (std::fabs(x - fromX) >= 1.0f || std::fabs(y - fromY) >= 1.0f);
                }, 20))
                return false;
        }
        return false;
    };
    // Walks with the key until the task's message comes up.
    const auto walkUntilMessage = [&](KeySym key) {
        const bool shown = run.hold(key, dialogOpen);
        std::snprintf(name, sizeof(name), "tutorial-%02d", ++step);
        keep(run.shot, name);
        return shown;
    };

    // The main menu: Play, then Yes to the tutorial.
    ASSERT_TRUE(run.shows([](const cXvfbDisplay::tShot& s) { return backdrop(s.at(200, 200)); })) << program.text;
    run.display.movePointer(run.window, 1000, 20);
    run.press(XK_Return);
    ASSERT_TRUE(run.shows([](const cXvfbDisplay::tShot& s) { return paper(s.at(512, 300)); })) << "the question";
    keep(run.shot, "tutorial-question");
    run.press(XK_Return);
    ASSERT_TRUE(waitFor([&] { return program.count("Level <levels/tutorial.kvl> started.") > 0 || program.poll(); }))
        << program.text;

    // The choice of control, Keyboard; its message tells how to walk and draw.
    ASSERT_TRUE(run.shows([](const cXvfbDisplay::tShot& s) { return countIn(s, 340, 228, 684, 372, messageParchment) > 20000; }))
        << program.text;
    keep(run.shot, "tutorial-00");
    ASSERT_TRUE(confirm(true)) << "the keyboard's message";
    ASSERT_TRUE(confirm(false));

    // The first piece: right past the blinking path's corner, down to the edge.
    ASSERT_TRUE(walk(XK_Right, [&] { return x >= 150.0f; })) << program.text;
    ASSERT_TRUE(walkUntilMessage(XK_Down)) << "the first capture " << program.text;
    ASSERT_TRUE(confirm(true));
    ASSERT_TRUE(confirm(true));
    ASSERT_TRUE(confirm(false)) << "\"Now capture the fort\"";

    // The fort, x 300 to 370 and y 420 to 480: up beside it from the lower edge, over it and
    // down on its other side.
    ASSERT_LT(x, 280.0f);
    ASSERT_TRUE(walk(XK_Up, [&] { return y >= 495.0f; })) << program.text;
    ASSERT_TRUE(walk(XK_Right, [&] { return x >= 400.0f; })) << program.text;
    ASSERT_TRUE(walkUntilMessage(XK_Down)) << "the fort " << program.text;
    ASSERT_TRUE(confirm(true));
    ASSERT_TRUE(confirm(true)) << "the dragon's part opens";
    ASSERT_TRUE(confirm(false));

    // The dragon, shut in its corner: one line down to the lower edge encloses it.
    ASSERT_TRUE(walkUntilMessage(XK_Down)) << "the dragon " << program.text;
    ASSERT_TRUE(confirm(true));
    ASSERT_TRUE(confirm(true)) << "the tower's part opens";
    ASSERT_TRUE(confirm(false));

    // The trigger, in the box of the blinking path; the catapult then destroys the tower.
    run.display.sendKey(run.window, XK_space, true);
    ASSERT_TRUE(walk(XK_Right, [&] { return x >= 730.0f; })) << program.text;
    ASSERT_TRUE(walk(XK_Down, [&] { return y <= 414.0f; })) << program.text;
    const bool destroyed = walkUntilMessage(XK_Left);
    run.display.sendKey(run.window, XK_space, false);
    ASSERT_TRUE(destroyed) << "the tower " << program.text;
    ASSERT_TRUE(confirm(true)) << "the last part opens";
    ASSERT_TRUE(confirm(false));

    // The power-up at (720, 238): a box round it from the upper edge.
    ASSERT_TRUE(walk(XK_Down, [&] { return y <= 226.0f; })) << program.text;
    ASSERT_TRUE(walk(XK_Right, [&] { return x >= 748.0f; })) << program.text;
    ASSERT_TRUE(walkUntilMessage(XK_Up)) << "the power-up " << program.text;
    ASSERT_TRUE(confirm(true));
    ASSERT_TRUE(confirm(true));
    ASSERT_TRUE(confirm(false)) << "\"Now capture the rest of the field\"";

    // The rest: along the upper edge, then down across what is left.
    ASSERT_TRUE(walk(XK_Right, [&] { return x >= 860.0f; })) << program.text;
    ASSERT_TRUE(walkUntilMessage(XK_Down)) << "the last message " << program.text;

    // Yes, lit: the tutorial is done, the map comes.
    run.press(XK_Return);
    ASSERT_TRUE(run.shows([](const cXvfbDisplay::tShot& s) { return parchment(s.at(1010, 100)); })) << program.text;
    keep(run.shot, "tutorial-map");
    {
        cBrastelProfile saved;
        saved.load("profiles.dat");
        EXPECT_TRUE(saved.getTutorialCompleted());
    }
    ASSERT_TRUE(run.closeWithAltF4()) << program.text;
    EXPECT_EQ(program.exitCode, 0) << program.text;
    EXPECT_EQ(program.count("ASSERT"), 0) << program.text;
    EXPECT_EQ(program.count("crash report"), 0) << program.text;
}

} // namespace brastelTutorialProgramTests
