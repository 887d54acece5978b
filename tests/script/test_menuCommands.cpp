// The menu's command language: block text and single calls, sequences over frames, functions,
// fades, waits, deferred calls, images, and commands handed on to the item, page and menu
// scripts.

#include "script/menuTestSupport.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/script/cScriptComponent.h"

#include "support/cRecordingRenderTarget.h"

namespace {

using namespace menutest;

using tBlocks = std::vector<cMenu::tCommandBlock>;

// "name: a(1) b()" for each block.
std::vector<std::string> describe(const tBlocks& blocks)
{
    std::vector<std::string> out;
    for (const cMenu::tCommandBlock& block : blocks) {
        std::string text = block.name + ":";
        for (size_t i = 0; i < block.commands.size(); ++i)
            text += " " + block.commands[i] + "(" + block.parameters[i] + ")";
        out.push_back(text);
    }
    return out;
}

TEST(MenuBlockText, SequencesAndFunctionsAreReadWithTheirCommands)
{
    const struct {
        const char* text;
        std::vector<std::string> sequences;
        std::vector<std::string> functions;
        const char* logged;   // a text the log must hold, or NULL for a quiet parse
    } cases[] = {
        {"sequence intro() { fadeIn(1.0, true); wait(2.0, true); setPage('main'); }",
         {"intro: fadeIn(1.0, true) wait(2.0, true) setPage('main')"}, {}, nullptr},
        // Functions are searched from the start again, after every sequence.
        {"function f() { a(); } sequence s() { b(x); }", {"s: b(x)"}, {"f: a()"}, nullptr},
        {"sequence s(){\n\ta();\r\n  b( 2 );}", {"s: a() b( 2 )"}, {}, nullptr},
        {"sequence () { a(); }", {": a()"}, {}, nullptr},
        // A keyword inside a name starts a block too; here it is followed by "()" at once.
        {"function mysequence() { a(); }", {}, {"mysequence: a()"}, "Malformed sequence block"},
        {"sequence", {}, {}, "Malformed sequence block"},
        // Any "()" later on ends the name, even one inside the commands.
        {"sequence x { a(); }", {"x { a:"}, {}, "ASSERT scriptStart != NULL && scriptStart[0] == '{'"},
        {"sequence() { a(); } sequence ok() { b(); }", {"ok: b()"}, {}, "Malformed sequence block"},
        // A block without both braces has no commands; the search goes on behind its "()".
        {"sequence a() b(); sequence c() { d(); }", {"a: d()"}, {}, nullptr},
        {"sequence a() b();", {"a:"}, {}, "ASSERT scriptStart != NULL && scriptStart[0] == '{'"},
        {"sequence a() { b();", {"a:"}, {}, "ASSERT scriptEnd != NULL && scriptEnd[0] == '}'"},
        // A bad command ends its block, keeping what was read.
        {"sequence a() { b(1) c(); }", {"a:"}, {}, "Missing ';' after ')' in script"},
        {"sequence a() { b(); (x); }", {"a: b()"}, {}, "Bad function name in script"},
        {"sequence a() { b(; }", {"a:"}, {}, "Missing ')' after function parameters in script"},
        {"sequence a() { b(); c }", {"a: b()"}, {}, "Bad function name in script"},
    };
    for (const auto& c : cases) {
        cCaptureLog log;
        tBlocks sequences, functions;
        cMenu::parseBlocks(c.text, sequences, functions);
        EXPECT_EQ(describe(sequences), c.sequences) << c.text;
        EXPECT_EQ(describe(functions), c.functions) << c.text;
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.text << "\n" << log.all();
        } else {
            EXPECT_TRUE(log.lines.empty()) << c.text << "\n" << log.all();
        }
    }
}

TEST(MenuBlockText, AtMost255BlocksOfAKindAreKept)
{
    cCaptureLog log;
    std::string text;
    for (int i = 0; i < 300; ++i)
        text += "sequence s" + std::to_string(i) + "() { a(); } ";
    tBlocks sequences, functions;
    cMenu::parseBlocks(text.c_str(), sequences, functions);
    EXPECT_EQ(sequences.size(), 255u);
    EXPECT_EQ(sequences.back().name, "s254");
    EXPECT_TRUE(log.contains("At most 255 sequence blocks")) << log.all();
}

TEST(MenuCallText, ItemEventsSplitIntoNameAndParameters)
{
    const std::string longName(64, 'n');
    const struct {
        std::string text;
        bool ok;
        std::string name;
        const char* parameters;
        const char* logged;
    } cases[] = {
        {"setPage('main')", true, "setPage", "'main'", nullptr},
        {"exit()", true, "exit", "", nullptr},
        {"noParentheses", false, "", "", "Invalid function call: noParentheses"},
        {"a)b(", false, "", "", "Invalid function call: a)b("},
        {longName + "()", false, "", "", "Buffer too small!"},
        {longName.substr(1) + "()", true, longName.substr(1), "", nullptr},
        {"f(" + longName + ")", false, "", "", "Buffer too small!"},
    };
    for (const auto& c : cases) {
        cCaptureLog log;
        std::string name, parameters;
        EXPECT_EQ(cMenu::splitCall(c.text.c_str(), name, parameters), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(name, c.name) << c.text;
            EXPECT_EQ(parameters, c.parameters) << c.text;
        }
        if (c.logged) {
            EXPECT_TRUE(log.contains(c.logged)) << c.text << "\n" << log.all();
        }
    }
}

TEST(MenuCallText, NamesStandBareOrBetweenApostrophes)
{
    const struct {
        std::string parameters;
        size_t maxLength;
        bool ok;
        const char* name;
    } cases[] = {
        {"intro", 31, true, "intro"},
        {"'intro'", 31, true, "intro"},
        {"'intro", 31, false, ""},
        {"x 'a b' y", 31, true, "a b"},
        {"'it's'", 31, true, "it's"},
        {std::string(31, 'n'), 31, true, ""},
        {std::string(32, 'n'), 31, false, ""},
        {"'" + std::string(63, 'n') + "'", 63, true, ""},
    };
    for (const auto& c : cases) {
        cCaptureLog log;
        std::string name;
        EXPECT_EQ(cMenu::readName(c.parameters.c_str(), c.maxLength, name), c.ok) << c.parameters;
        if (c.ok && *c.name) {
            EXPECT_EQ(name, c.name) << c.parameters;
        }
        if (c.parameters.size() > c.maxLength + 2) {
            EXPECT_TRUE(log.contains("Buffer too small!")) << c.parameters;
        }
    }
}

class MenuCommands : public MenuTest {
protected:
    static constexpr float FRAME = 0.125f;   // exact in binary: timers add up without rounding

    // The recording script as the menu script, taken away again at the end of the test.
    void useRecordingMenuScript()
    {
        menuScript = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
        menuScript->setResource(gKernel->getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM)
                                    ->findScriptResource("recordingItemScript"));
        menu->setMenuScript(menuScript);
    }
    void TearDown() override
    {
        if (menuScript) {
            menu->setMenuScript(nullptr);
            releaseObject(menuScript);
        }
        MenuTest::TearDown();
    }

    IScriptComponent* menuScript = nullptr;
};

TEST_F(MenuCommands, TheIntroSequenceFadesInWaitsThenSwitchesThePageOverItsFrames)
{
    EXPECT_EQ(run("runSequence", "'intro'"), cMenu::COMMAND_DONE);
    std::vector<float> fades, volumes;
    std::vector<bool> mainActive;
    for (int frame = 1; frame <= 8; ++frame) {
        pass(FRAME);
        fades.push_back(fade());
        volumes.push_back(sound.volume);
        mainActive.push_back(menu->getActivePage() == page("main"));
    }
    // fadeIn(0.5, true): four frames to 1. wait(0.5) starts in the fourth and ends in the
    // seventh, where setPage follows at once.
    EXPECT_EQ(fades, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    // The sound follows the fade from the volume the last fadeOut remembered (1 before any).
    EXPECT_EQ(volumes, (std::vector<float>{0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f, 1.0f, 1.0f}));
    EXPECT_EQ(mainActive, (std::vector<bool>{false, false, false, false, false, false, true, true}));
    EXPECT_EQ(menu->getRunningSequence(), nullptr);
}

TEST_F(MenuCommands, FadeOutRemembersTheVolumeAndTakesTheSoundOnlyWithTrue)
{
    EXPECT_EQ(run("fadeOut", "0.25"), cMenu::COMMAND_FAILED);
    timer.delta = FRAME;
    EXPECT_EQ(run("fadeOut", "0.25, maybe"), cMenu::COMMAND_RUNNING);
    EXPECT_EQ(fade(), 0.5f);
    EXPECT_EQ(run("fadeOut", "0.25, maybe"), cMenu::COMMAND_DONE);
    EXPECT_EQ(fade(), 0.0f);
    EXPECT_EQ(sound.volume, 0.8f);

    EXPECT_EQ(run("fadeOut", "0.25, true"), cMenu::COMMAND_RUNNING);
    EXPECT_EQ(sound.volume, 0.4f);
    EXPECT_EQ(run("fadeOut", "0.25, true"), cMenu::COMMAND_DONE);
    EXPECT_EQ(sound.volume, 0.0f);
    EXPECT_EQ(run("fadeIn", "0.25, true"), cMenu::COMMAND_RUNNING);
    EXPECT_EQ(sound.volume, 0.4f);
}

TEST_F(MenuCommands, WaitsCountTimeOrFramesAndASkippableWaitEndsAtAKey)
{
    timer.delta = FRAME;
    EXPECT_EQ(run("waitFrame", "0"), cMenu::COMMAND_DONE);
    EXPECT_EQ(run("waitFrame", "2"), cMenu::COMMAND_RUNNING);
    EXPECT_EQ(run("waitFrame", "2"), cMenu::COMMAND_RUNNING);
    EXPECT_EQ(run("waitFrame", "2"), cMenu::COMMAND_DONE);

    EXPECT_EQ(run("wait", "nothing"), cMenu::COMMAND_FAILED);
    EXPECT_EQ(run("wait", "3.0, true"), cMenu::COMMAND_RUNNING);
    // The skippable wait makes the menu the active input component, so that it gets the keys.
    EXPECT_EQ(input->getScope(0)->activeInputComponent, menu->getInputIndex());
    press(57);
    EXPECT_TRUE(menu->isSkipSet());
    EXPECT_EQ(run("wait", "3.0, true"), cMenu::COMMAND_DONE);
    EXPECT_FALSE(menu->isSkipSet());
    // A left click skips as well.
    EXPECT_EQ(run("wait", "3.0, true"), cMenu::COMMAND_RUNNING);
    menu->handleMouseevent(3, 1.0f);
    EXPECT_EQ(run("wait", "3.0, true"), cMenu::COMMAND_DONE);

    // Without the word the wait runs its full time.
    EXPECT_EQ(run("wait", "3.0"), cMenu::COMMAND_RUNNING);
    press(57);
    for (int i = 0; i < 22; ++i)
        EXPECT_EQ(run("wait", "3.0"), cMenu::COMMAND_RUNNING) << i;
    EXPECT_EQ(run("wait", "3.0"), cMenu::COMMAND_DONE);
}

TEST_F(MenuCommands, SequencesAndFunctionsAreFoundOnTheActivePageFirst)
{
    EXPECT_EQ(run("runSequence", "intro"), cMenu::COMMAND_DONE);
    EXPECT_EQ(menu->getRunningSequence(), &menu->getGlobalSequences()[0]);
    EXPECT_EQ(run("runSequence", "'intro"), cMenu::COMMAND_FAILED);
    EXPECT_EQ(run("runSequence", "nowhere"), cMenu::COMMAND_FAILED);
    EXPECT_TRUE(log.contains("Sequence not found with name: nowhere"));

    run("setPage", "main");
    EXPECT_EQ(run("runSequence", "intro"), cMenu::COMMAND_DONE);
    EXPECT_EQ(menu->getRunningSequence(), &page("main")->sequences[0]);
    pass();
    EXPECT_EQ(script.entriesWith("record(page intro)").size(), 1u);

    // Functions run at once, with the active item.
    EXPECT_EQ(run("runFunction", "greet"), cMenu::COMMAND_DONE);
    EXPECT_EQ(script.journal, (std::vector<std::string>{"first: record(hello)", "first: record('again')"}));
    EXPECT_EQ(run("runFunction", "nowhere"), cMenu::COMMAND_FAILED);
    EXPECT_TRUE(log.contains("Function not found with name: nowhere"));
}

TEST_F(MenuCommands, CommandsThatRunThemselvesStayBounded)
{
    run("setPage", "main");
    // A function that runs itself stops at a fixed depth.
    EXPECT_EQ(run("runFunction", "loop"), cMenu::COMMAND_DONE);
    EXPECT_EQ(script.entriesWith("record(loop)").size(), size_t(cMenu::MAX_FUNCTION_DEPTH));
    EXPECT_TRUE(log.contains("nest at most")) << log.all();
    // A sequence that starts itself again takes one round per frame.
    run("runSequence", "again");
    passes(3);
    EXPECT_EQ(script.entriesWith("record(again)").size(), 3u);
}

TEST_F(MenuCommands, SetPageAndSetActiveItemRefuseBadParameters)
{
    EXPECT_EQ(run("setActiveItem", "first"), cMenu::COMMAND_FAILED);
    EXPECT_EQ(run("setPage", "main, maybe"), cMenu::COMMAND_FAILED);
    EXPECT_TRUE(log.contains("Bad parameters: setPage(main, maybe);"));
    EXPECT_EQ(run("setPage", "'main"), cMenu::COMMAND_FAILED);
    EXPECT_EQ(run("setPage", "nowhere"), cMenu::COMMAND_FAILED);
    EXPECT_TRUE(log.contains("Page not found: nowhere"));
    EXPECT_EQ(menu->getActivePage(), nullptr);

    run("setPage", "main");
    EXPECT_EQ(run("setActiveItem", "nothing"), cMenu::COMMAND_FAILED);
    EXPECT_EQ(run("setActiveItem", "'third'"), cMenu::COMMAND_DONE);
    EXPECT_EQ(script.journal, (std::vector<std::string>{"first: record(leave first)", "third: record(enter third)"}));
    EXPECT_EQ(page("main")->activeItem, 2);
    EXPECT_EQ(page("main")->currentItem, 2);
}

TEST_F(MenuCommands, SoundsAndMusicPlayByName)
{
    EXPECT_EQ(run("playSound", "'click'"), cMenu::COMMAND_DONE);
    EXPECT_EQ(run("playMusic", "theme"), cMenu::COMMAND_DONE);
    EXPECT_EQ(run("playSound", std::string(64, 'x').c_str()), cMenu::COMMAND_FAILED);
    EXPECT_EQ(sound.played, (std::vector<std::string>{"sound click", "music theme"}));
    gKernel->instance(ClassID::SOUND) = nullptr;
    EXPECT_EQ(run("playSound", "click"), cMenu::COMMAND_FAILED);
}

TEST_F(MenuCommands, UnknownCommandsGoToTheItemThenThePageThenTheMenuScript)
{
    useRecordingMenuScript();
    run("setPage", "main");
    menu->handleKeyevent(28, IInput::EVENT_PRESS);   // Enter: the first item's onClick

    script.journal.clear();
    script.answers["main: custom"] = -1;
    menu->handleKeyevent(208, IInput::EVENT_PRESS);   // Down: enter second
    script.journal.clear();
    EXPECT_EQ(run("custom", "1"), -1);
    // Without an item the command starts at the page.
    EXPECT_EQ(script.journal, (std::vector<std::string>{"main: custom(1)"}));
    script.answers["main: custom"] = 0;
    EXPECT_EQ(run("custom", "2"), 0);
    EXPECT_EQ(script.journal, (std::vector<std::string>{"main: custom(2)", "menu: custom(2)"}));
    script.answers["menu: custom"] = 1;
    EXPECT_EQ(run("custom", "3"), 1);

    // An item command goes to the item first; a non-zero answer stops there.
    script.answers["second: record"] = 0;
    script.answers["main: record"] = -1;
    script.journal.clear();
    menu->handleKeyevent(28, IInput::EVENT_PRESS);
    EXPECT_EQ(script.journal, (std::vector<std::string>{"second: record(click second)", "main: record(click second)"}));
}

TEST_F(MenuCommands, DeferredCallsReachTheMenuScriptThroughTheScheduler)
{
    EXPECT_EQ(run("initGame", ""), cMenu::COMMAND_FAILED);
    useRecordingMenuScript();
    run("runSequence", "start");
    pass();
    EXPECT_TRUE(script.journal.empty());
    pass();
    // The scheduler called first, and the sequence went on in the same frame.
    EXPECT_EQ(script.journal, (std::vector<std::string>{"menu: initGame(0)", "menu: record(after)"}));
}

// A game's start unloads the menu half-way through the menu file's sequence, which still has the
// game to start; a page's sequence ends with its page.
TEST_F(MenuCommands, UnloadingKeepsAMenuFileSequenceAndEndsAPageSequence)
{
    useRecordingMenuScript();
    run("runSequence", "start");
    pass();
    menu->unload();
    EXPECT_NE(menu->getRunningSequence(), nullptr);
    passes(2);
    EXPECT_EQ(script.journal, (std::vector<std::string>{"menu: initGame(0)", "menu: record(after)"}));
    EXPECT_EQ(menu->getRunningSequence(), nullptr);

    menu->load();
    run("setPage", "main");
    run("runSequence", "intro");
    ASSERT_EQ(menu->getRunningSequence(), &page("main")->sequences[0]);
    menu->unload();
    EXPECT_EQ(menu->getRunningSequence(), nullptr);
}

TEST_F(MenuCommands, ImagesAreAQuadInTheViewsTarget)
{
    cRecordingRenderTarget target;
    view.setRenderTarget(&target);
    EXPECT_EQ(run("deleteImage", ""), cMenu::COMMAND_DONE);
    EXPECT_EQ(run("loadImage", "'splash'"), cMenu::COMMAND_DONE);
    IObject* image = menu->getImage();
    ASSERT_NE(image, nullptr);
    ASSERT_EQ(target.components.size(), 1u);
    EXPECT_EQ(target.components[0], image->getComponent(IObject::RENDER_COMPONENT_SLOT));
    // A second image replaces the first.
    EXPECT_EQ(run("loadImage", "splash2"), cMenu::COMMAND_DONE);
    EXPECT_NE(menu->getImage(), nullptr);
    EXPECT_EQ(target.components.size(), 2u);
    EXPECT_EQ(run("deleteImage", ""), cMenu::COMMAND_DONE);
    EXPECT_EQ(menu->getImage(), nullptr);
    view.setRenderTarget(nullptr);
    menu->setView(nullptr);
    EXPECT_EQ(run("loadImage", "splash"), cMenu::COMMAND_FAILED);
    EXPECT_TRUE(log.contains("ASSERT view != NULL")) << log.all();
    menu->setView(&view);
}

} // namespace
