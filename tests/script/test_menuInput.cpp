// The menu as an input component: keys and joystick along the tab order, the mouse picking
// items by their quads through the menu camera, and typed key sequences.

#include "script/menuTestSupport.h"

#include "engine/base/ICursor.h"

namespace {

using namespace menutest;

constexpr uint16_t KEY_ESCAPE = 1;
constexpr uint16_t KEY_ENTER = 28;
constexpr uint16_t KEY_UP = 200;
constexpr uint16_t KEY_DOWN = 208;
constexpr uint16_t KEY_LSHIFT = 42;
constexpr uint16_t KEY_A = 30;
constexpr uint16_t KEY_B = 48;

class MenuInput : public MenuTest {
protected:
    void SetUp() override
    {
        MenuTest::SetUp();
        run("setPage", "main");
        script.journal.clear();
    }
    // The journal's "record" calls, without the ids: the items' commands in order.
    std::vector<std::string> commands() const
    {
        std::vector<std::string> out;
        for (const std::string& entry : script.journal) {
            const size_t at = entry.find(": record(");
            if (at != std::string::npos)
                out.push_back(entry.substr(at + 9, entry.size() - at - 10));
        }
        return out;
    }
    cMenu::tPage* main() { return page("main"); }
};

TEST_F(MenuInput, KeyMapTakesEveryKeyTheMouseAndTheJoystick)
{
    ASSERT_EQ(menu->getNumKeys(), 6);
    const uint16_t codes[] = {255, 240, 241, 243, 244, 299};
    for (uint16_t i = 0; i < 6; ++i) {
        EXPECT_EQ(menu->getKeymapCode(i), codes[i]);
        EXPECT_EQ(menu->getControlState(i), 0);
    }
    EXPECT_EQ(menu->getKeymapCode(6), 0);
    EXPECT_TRUE(log.contains("ASSERT index < nKeymap"));
    // Loading made the menu the active input component of scope 0.
    EXPECT_EQ(input->getScope(0)->activeInputComponent, menu->getInputIndex());
}

TEST_F(MenuInput, ArrowsWalkTheTabOrderEnterClicksAndEscapeGoesToTheBackItem)
{
    press(KEY_DOWN);
    press(KEY_UP);
    press(KEY_UP);
    press(KEY_ENTER);
    press(KEY_DOWN);
    press(KEY_ESCAPE);
    EXPECT_EQ(commands(), (std::vector<std::string>{
                              "leave first", "enter second",   // Down
                              "leave second", "enter first",   // Up
                              "leave first", "enter third",    // Up from the first: the last
                              "click third",                   // Enter
                              "leave third", "enter first",    // Down from the last: the first
                              "leave first", "click third",    // Escape: the back item
                          }));
    EXPECT_EQ(main()->activeItem, 2);
    // Releases and held keys do not navigate.
    script.journal.clear();
    menu->handleKeyevent(KEY_DOWN, IInput::EVENT_HELD);
    menu->handleKeyevent(KEY_DOWN, IInput::EVENT_RELEASE);
    EXPECT_TRUE(commands().empty());
}

TEST_F(MenuInput, EnterWithoutAnyFocusedItemDoesNothing)
{
    main()->activeItem = cMenu::NONE;
    main()->currentItem = cMenu::NONE;
    press(KEY_ENTER);
    press(KEY_DOWN);
    EXPECT_TRUE(script.journal.empty());
    // With only a current item, Enter makes it active and clicks it.
    main()->currentItem = 1;
    press(KEY_ENTER);
    EXPECT_EQ(commands(), (std::vector<std::string>{"click second"}));
}

TEST_F(MenuInput, TheWalkSkipsItemsThatRefuseTheFocus)
{
    menu->runCommand("setActiveItem", "third");
    script.answers["first: onMouseEnter"] = -1;
    script.journal.clear();
    press(KEY_DOWN);
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave third", "enter second"}));

    // When every other item refuses, the walk comes back and asks the item it started from.
    script.answers["first: onMouseEnter"] = -1;
    script.answers["third: onMouseEnter"] = -1;
    menu->runCommand("setActiveItem", "second");
    script.journal.clear();
    script.answers["second: onMouseEnter"] = 1;
    press(KEY_DOWN);
    EXPECT_EQ(script.entriesWith("onMouseEnter(").size(), 3u);
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave second", "enter second"}));
}

TEST_F(MenuInput, AWalkThatNeverComesBackStops)
{
    // first -> second -> third -> second ...: a loop that does not pass the first item.
    main()->items[2].next = 1;
    script.answers["second: onMouseEnter"] = -1;
    script.answers["third: onMouseEnter"] = -1;
    press(KEY_DOWN);
    EXPECT_TRUE(log.contains("does not lead back")) << log.all();
    EXPECT_LE(script.entriesWith("onMouseEnter(").size(), main()->items.size() + 1);
    // 255 stays on the same item.
    main()->items[0].next = cMenu::NONE;
    menu->runCommand("setActiveItem", "first");
    script.journal.clear();
    press(KEY_DOWN);
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave first", "enter first"}));
}

TEST_F(MenuInput, OnKeyGetsKeyEventAndModifiersAndAPositiveAnswerConsumesTheKey)
{
    menu->runCommand("setActiveItem", "third");
    script.journal.clear();
    press(KEY_LSHIFT);
    EXPECT_EQ(menu->getModifiers(), cMenu::MODIFIER_SHIFT);
    press(KEY_A);
    menu->handleKeyevent(KEY_LSHIFT, IInput::EVENT_RELEASE);
    press(KEY_A);
    EXPECT_EQ(script.entriesWith("keyed"), (std::vector<std::string>{"third: keyed(30, 1, 4)", "main: keyed(30, 1, 4)",
                                                                     "third: keyed(30, 1, 0)", "main: keyed(30, 1, 0)"}));
    script.answers["third: keyed"] = 1;
    press(KEY_DOWN);
    EXPECT_TRUE(commands().empty());
    EXPECT_EQ(main()->activeItem, 2);
}

TEST_F(MenuInput, JoystickAxesRepeatAsDirectionKeys)
{
    // Held down (Y positive): a press at once, held events for 0.2 seconds, then a press.
    const float times[] = {1.0f, 1.1f, 1.15f, 1.25f};
    for (float t : times) {
        timer.seconds = t;
        menu->handleAxisEvent(301, 1.0f);
    }
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave first", "enter second", "leave second", "enter third"}));
    // Inside the dead zone and on other axes nothing happens.
    script.journal.clear();
    timer.seconds = 5.0f;
    menu->handleAxisEvent(301, 0.75f);
    menu->handleAxisEvent(302, 1.0f);
    EXPECT_TRUE(script.journal.empty());
    // X negative goes backwards.
    menu->handleAxisEvent(300, 0.0f);
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave third", "enter second"}));
}

TEST_F(MenuInput, AClickOnAnItemsPlaceOnTheScreenClicksIt)
{
    click(pixelOf(-3.0f, -1.0f));
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave first", "enter second", "click second"}));
    EXPECT_EQ(script.entriesWith("onMouseClick").size(), 1u);
    // The third item stands on its label's text.
    script.journal.clear();
    click(pixelOf(3.0f, -2.0f));
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave second", "enter third", "click third"}));
    // Next to the items the focus goes, and a click does nothing.
    script.journal.clear();
    click(pixelOf(0.0f, 0.0f));
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave third"}));
    EXPECT_EQ(main()->activeItem, cMenu::NONE);
    EXPECT_EQ(main()->currentItem, 2);
}

TEST_F(MenuInput, MouseDetailsSubPixelMovesRefusedClicksOverlapsAndTheCursor)
{
    auto* cursor = kernelNew<ICursor>(ClassID::CURSOR);
    cursor->setVisible(0);
    menu->setCursor(cursor);
    const glm::vec2 second = pixelOf(-3.0f, -1.0f);
    moveMouse(second);
    EXPECT_EQ(cursor->isVisible(), 1);
    script.journal.clear();
    menu->handleMouseevent(1, std::floor(second.x) + 0.9f);
    EXPECT_TRUE(script.journal.empty());

    script.answers["second: onMouseClick"] = -1;
    click(second);
    EXPECT_TRUE(commands().empty());

    // Two items on one place: the earlier one takes the hover, and keeps it.
    for (int i = 0; i < 4; ++i) {
        main()->items[0].normals[i] = main()->items[1].normals[i];
        main()->items[0].offsets[i] = main()->items[1].offsets[i];
    }
    script.journal.clear();
    moveMouse(second + glm::vec2(2.0f, 0.0f));
    moveMouse(second + glm::vec2(4.0f, 0.0f));
    EXPECT_EQ(commands(), (std::vector<std::string>{"leave second", "enter first"}));

    // While a sequence runs the cursor hides and the mouse does nothing.
    menu->runCommand("runSequence", "quit");
    pass(0.125f);
    EXPECT_EQ(cursor->isVisible(), 0);
    script.journal.clear();
    click(pixelOf(3.0f, -2.0f));
    EXPECT_TRUE(script.journal.empty());
    pass(0.125f);
    EXPECT_EQ(cursor->isVisible(), 1);
    menu->setCursor(nullptr);
    releaseObject(cursor);
}

int cheatCalls = 0;
int otherCheatCalls = 0;
void countCheat(void* argument)
{
    ++*static_cast<int*>(argument);
}

TEST_F(MenuInput, TypedSequencesCallTheirCallbackOnceTyped)
{
    cheatCalls = 0;
    otherCheatCalls = 0;
    menu->addCheat("AB", countCheat, &otherCheatCalls);
    menu->addCheat("AB", countCheat, &cheatCalls);
    EXPECT_EQ(menu->getNumCheats(), 1u);
    // A A B does not complete it: the second A is not tried against the first letter again.
    for (uint16_t key : {KEY_A, KEY_A, KEY_B})
        press(key);
    EXPECT_EQ(cheatCalls, 0);
    // Keys that type nothing leave the progress alone; releases are not typing.
    for (uint16_t key : {KEY_A, KEY_UP, KEY_ENTER}) {
        press(key);
        menu->handleKeyevent(key, IInput::EVENT_RELEASE);
    }
    press(KEY_B);
    EXPECT_EQ(cheatCalls, 1);
    for (uint16_t key : {KEY_A, KEY_B})
        press(key);
    EXPECT_EQ(cheatCalls, 2);
    EXPECT_EQ(otherCheatCalls, 0);
    // Digits count as well, and only 30 characters are kept.
    menu->addCheat("K2", countCheat, &otherCheatCalls);
    for (uint16_t key : {uint16_t(37), uint16_t(3)})
        press(key);
    EXPECT_EQ(otherCheatCalls, 1);
}

TEST_F(MenuInput, TheTwoHundredFiftySixthSequenceIsRefused)
{
    for (int i = 0; i < 255; ++i)
        menu->addCheat(("Q" + std::to_string(i)).c_str(), countCheat, &cheatCalls);
    EXPECT_FALSE(log.contains("nCheat < 255"));
    menu->addCheat("LAST", countCheat, &cheatCalls);
    EXPECT_EQ(menu->getNumCheats(), 255u);
    EXPECT_TRUE(log.contains("ASSERT nCheat < 255")) << log.all();
}

} // namespace
