#include "engine/game/IGameDescriptor.h"
#include "engine/implementation/kernel/cMain.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

TEST(Launcher, WindowAndViewLayout)
{
    const struct {
        uint16_t desktopWidth, desktopHeight, width, height;
        bool fullScreen;
        cMain::tLayout expected;
    } cases[] = {
        // A windowed game is centred across, a quarter of the free height from the top.
        {1920, 1080, 1280, 800, false, {1280, 800, 320, 70, 1280, 800, 0, 0}},
        {1920, 1080, 1024, 768, false, {1024, 768, 448, 78, 1024, 768, 0, 0}},
        // Full screen: the window covers the desktop, the view keeps the game's aspect, centred.
        {1920, 1080, 1280, 800, true, {1920, 1080, 0, 0, 1728, 1080, 96, 0}},
        {1280, 1024, 1024, 768, true, {1280, 1024, 0, 0, 1280, 960, 0, 32}},
        {1600, 1200, 1024, 768, true, {1600, 1200, 0, 0, 1600, 1200, 0, 0}},
        // A desktop smaller than the window places it off the top left.
        {800, 600, 1024, 768, false, {1024, 768, -112, -42, 1024, 768, 0, 0}},
    };
    for (const auto& c : cases) {
        const cMain::tLayout l = cMain::computeLayout(c.desktopWidth, c.desktopHeight, c.width, c.height, c.fullScreen);
        const cMain::tLayout& e = c.expected;
        SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + (c.fullScreen ? " full" : " windowed"));
        EXPECT_EQ(l.windowWidth, e.windowWidth);
        EXPECT_EQ(l.windowHeight, e.windowHeight);
        EXPECT_EQ(l.windowX, e.windowX);
        EXPECT_EQ(l.windowY, e.windowY);
        EXPECT_EQ(l.viewWidth, e.viewWidth);
        EXPECT_EQ(l.viewHeight, e.viewHeight);
        EXPECT_EQ(l.viewX, e.viewX);
        EXPECT_EQ(l.viewY, e.viewY);
    }
}

TEST(Launcher, DescriptorsByGameNumber)
{
    const struct {
        int number;
        const char* title;
        uint16_t width, height;
        bool network;
    } cases[] = {
        {4, "Brastel", 1024, 768, false},
        {5, "Brastel 2", 1280, 800, false},
        {6, "Brastel 2", 1280, 800, false},
        {7, "Torvex", 1024, 768, true},
    };
    // Only the racing game's descriptor answers the start-up flag with true.
    for (const auto& c : cases) {
        std::unique_ptr<IGameDescriptor> d(cMain::createDescriptor(c.number));
        ASSERT_NE(d, nullptr) << c.number;
        EXPECT_EQ(d->classId, ClassID::GAME_DESCRIPTOR);
        EXPECT_STREQ(d->getTitle(), c.title);
        EXPECT_EQ(d->getWidth(), c.width);
        EXPECT_EQ(d->getHeight(), c.height);
        EXPECT_FALSE(d->getFullScreen());
        EXPECT_EQ(d->usesNetwork(), c.network);
        EXPECT_EQ(d->queryStartupFlag(), c.number == 7);
    }
    for (int number : {0, 1, 2, 3, 8, 9, 10})
        EXPECT_EQ(cMain::createDescriptor(number), nullptr) << number;
    // Type 9 has no game at all.
    EXPECT_EQ(cMain::createGame(9), nullptr);
}

TEST(Launcher, CommandLineIsCopied)
{
    cMain launcher(9);
    EXPECT_EQ(launcher.classId, ClassID::MAIN);
    std::string text = "kovrane -logdaemon";
    launcher.setCommandLine(text.c_str());
    text[0] = 'X';
    EXPECT_STREQ(launcher.commandLine, "kovrane -logdaemon");
    launcher.setCommandLine(nullptr);
    EXPECT_STREQ(launcher.commandLine, "kovrane -logdaemon");
}
