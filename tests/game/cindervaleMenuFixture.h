#pragma once

// The racing menu in a real engine on its sample content, started with its menu on: keys handed
// over as the menu's input component hands them, passes run until the menu settles.

#include "cindervaleTestSupport.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleFunctor.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <string>
#include <utility>

namespace cindervaleMenuTests {

constexpr uint16_t ESC = 1, ENTER = 28, UP = 200, LEFT = 203, RIGHT = 205, DOWN = 208;

// The scan code of a capital letter or digit as typed on the keyboard.
inline uint16_t scanCode(char c)
{
    static const std::pair<uint16_t, const char*> ROWS[] = {
        {2, "1234567890"}, {16, "QWERTYUIOP"}, {30, "ASDFGHJKL"}, {44, "ZXCVBNM"}};
    for (const auto& [first, characters] : ROWS)
        if (const char* at = std::strchr(characters, c))
            return static_cast<uint16_t>(first + (at - characters));
    ADD_FAILURE() << "no key for " << c;
    return 0;
}

// The sample options with the menu on and its skip off.
inline std::string menuOptions(std::string text)
{
    for (const auto& [from, to] : {std::pair<std::string, std::string>{"menu = 0", "menu = 1"}, {"menuSkip = 1", "menuSkip = 0"}})
        if (const size_t at = text.find(from); at != std::string::npos)
            text.replace(at, from.size(), to);
    return text;
}

// Counts the race starts the menu asks for and reports the race ready at once; the menu's own
// race start is put back when the counter goes.
class cCountingFunctor : public IFunctor {
public:
    explicit cCountingFunctor(tCindervaleMenuScriptData* menu) : menu(menu), kept(menu->applicationInitGameFunctor)
    {
        menu->applicationInitGameFunctor = this;
    }
    ~cCountingFunctor() override { menu->applicationInitGameFunctor = kept; }
    void call(int32_t) override
    {
        ++calls;
        menu->gameInitFinished = 1;
    }
    tCindervaleMenuScriptData* menu;
    IFunctor* kept;
    int calls = 0;
};

class CindervaleMenu : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        engine.folder.write("ini/options.ini", menuOptions(engine.folder.read("ini/options.ini")));
    }
    void start(const char* commandLine = "-autousertest")
    {
        game = engine.start(commandLine);
        script = game->menuScript;
        environment = game->menuScriptComponent ? game->menuScriptComponent->getEnvironment() : nullptr;
        ASSERT_NE(environment, nullptr);
        menu = static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
    }
    // Runs passes until the condition holds; false after the limit.
    bool runUntil(const std::function<bool()>& condition, int limit = 600)
    {
        for (int i = 0; i < limit; ++i) {
            if (condition())
                return true;
            engine.run(1);
        }
        return condition();
    }
    bool idle() { return !script->getActiveSequence() && menu->activeEventType == 0; }
    // Starts the game and waits for the main menu.
    void startOnMainMenu()
    {
        start();
        ASSERT_TRUE(runUntil([&] { return idle() && page() == "MainMenu"; })) << engine.log.all();
    }
    // Main menu, FREE PLAY, down its rows (map, race, type, laps, opponents, difficulty) to
    // START, and on to the car page.
    void openCarPageFromFreePlay()
    {
        for (uint16_t code : {DOWN, ENTER, DOWN, DOWN, DOWN, DOWN, DOWN, DOWN, ENTER})
            key(code);
    }
    // Main menu, LAN GAME, HOST, then down the lobby to the point named (the host's blank READY
    // point is skipped on the way).
    void hostLobbyAndGoTo(const std::string& at)
    {
        for (uint16_t code : {DOWN, DOWN, ENTER, ENTER})
            key(code);
        ASSERT_EQ(page(), "MultiplayerLobby");
        for (int i = 0; i < 8 && point() != at; ++i)
            key(DOWN);
        ASSERT_EQ(point(), at);
    }
    // A text field's member without the blinking cursor at its end.
    static std::string typed(const char* member)
    {
        std::string text = member;
        if (!text.empty() && text.back() == '|')
            text.pop_back();
        return text;
    }
    std::string page() { return script->getActivePage() ? script->getActivePage()->name : std::string(); }
    std::string point()
    {
        const tCindervaleMenuPage* active = script->getActivePage();
        return active && active->activePoint ? active->activePoint->id : std::string();
    }
    // A key as the input component hands it over, then the menu settles.
    void key(uint16_t code)
    {
        script->handleKeyEvent(environment, code, FLT_MAX);
        ASSERT_TRUE(runUntil([&] { return idle(); })) << engine.log.all();
        engine.run(1);
    }

    cCindervaleEngine engine;
    cCindervale* game = nullptr;
    cCindervaleMenuScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    tCindervaleMenuScriptData* menu = nullptr;
};

} // namespace cindervaleMenuTests
