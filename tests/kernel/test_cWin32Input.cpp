/*
 * Feeds made-up SDL keyboard, mouse and joystick events to an input system on a hidden window and
 * checks what comes out at its key maps, hot keys and perspective. Events are queued first, then a
 * pass pumps the messages and lets the input resolve; nothing is delivered until that happens. A
 * key map component records its calls, with 1 for a press, 2 for a key still held and 4 for a
 * release, and keeps the latest value of each binding. The joystick tests build on the same
 * fixture, with a virtual pad that has to exist before the input system is made.
 */
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/kernel/cWin32Joystick.h"
#include "inputDoubles.h"
#include "support/cCaptureLog.h"
#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

using tCall = cKeymapComponent::tCall;

// An input system attached to a window, with scope 0 active; events are injected on SDL's
// queue and read by the message pump as in the main loop.
class InputDevices : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Video has to be open before a window can be made, and ASSERT ends the set-up early if
        // either step fails.
        ASSERT_TRUE(platform::openVideo());
        window = platform::createWindow("input", 0, 0, 640, 480, platform::WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        // Takes the messages of the window's creation off the queue, so the first pass of a test
        // sees what the test pushed.
        pumpMessages();
        input = std::make_unique<cWin32Input>();
        input->setWindow(&perspective, window);
        input->setActiveScope(0);
    }
    void TearDown() override
    {
        // The input goes first because it is still attached to the window, then the window, then
        // the video it was made under.
        input.reset();
        platform::destroyWindow(window);
        platform::closeVideo();
    }

    // One pass of the main loop as far as input goes: the messages, then the input's read.
    bool pass()
    {
        // The pump has to come before the read: pushed events sit in SDL's queue until then, and
        // resolve would see the state of the pass before.
        pumpMessages();
        return input->resolve();
    }
    // Queues a change without applying it, so several calls before one pass() fall into the same
    // frame.
    void key(SDL_Scancode scancode, bool down) { sdlEvents::pushKey(window, scancode, down); }
    // A scope can hold several components, told apart by the index that registration returns.
    // Being registered is not enough for these tests: the component is also made the active one of
    // its scope.
    void activate(cKeymapComponent& component, uint8_t scope = 0)
    {
        const uint8_t index = input->registerInputComponent(&component, scope);
        input->setActiveInputComponent(scope, index);
    }

    // Made before SetUp builds the input, so it also holds what the input logs while it looks for
    // joysticks.
    cCaptureLog log;
    platform::tWindow* window = nullptr;
    cRecordingPerspective perspective;
    std::unique_ptr<cWin32Input> input;
};

// Counts the firings of one hot key. Its address travels through the registration as the untyped
// argument, so several hot keys can share one callback and still be counted apart.
struct tHotkeyCounter {
    int calls = 0;
    static void count(void* argument) { ++static_cast<tHotkeyCounter*>(argument)->calls; }
};

} // namespace

TEST_F(InputDevices, KeyPressDrivesTheBoundFloatThroughTheKeyMap)
{
    // Each pair is a key code and the modifier mask it needs. A pair's place in the list is the
    // index used by values and keyEvents, so A is binding 1 here.
    cKeymapComponent component({{17, 0}, {30, 0}});   // W, A
    activate(component);
    key(SDL_SCANCODE_A, true);
    pass();
    EXPECT_EQ(component.values[1], 1.0f);
    EXPECT_EQ(component.values[0], 0.0f);
    pass();
    pass();
    key(SDL_SCANCODE_A, false);
    pass();
    EXPECT_EQ(component.values[1], 0.0f);
    // The down event was pushed once, yet the two passes without news gave a 2 each, since the key
    // was still held. The release gave the 4 and set the float back to 0.
    EXPECT_EQ(component.keyEvents(1), (std::vector<uint32_t>{1, 2, 2, 4}));
    pass();
    // A released key falls silent: this further pass adds no fifth event.
    EXPECT_EQ(component.keyEvents(1).size(), 4u);
    EXPECT_TRUE(component.keyEvents(0).empty());
}

// A tap shorter than a frame: pressed in the pass that follows it, released in the next, for
// key maps and hot keys alike.
TEST_F(InputDevices, AKeyTappedBetweenPassesIsPressedInTheNextPassAndReleasedInTheOneAfter)
{
    cKeymapComponent component({{30, 0}});
    activate(component);
    tHotkeyCounter press, release;
    input->registerHotkey(0, tHotkeyCounter::count, 59, 0, IInput::EVENT_PRESS, &press);
    input->registerHotkey(0, tHotkeyCounter::count, 60, 0, IInput::EVENT_RELEASE, &release);
    pass();
    // Down and up of all three keys wait in the queue together, so by the time of the read the
    // keys are already up again. The tap has to be remembered, not just the final state.
    for (SDL_Scancode tapped : {SDL_SCANCODE_A, SDL_SCANCODE_F1, SDL_SCANCODE_F2}) {
        key(tapped, true);
        key(tapped, false);
    }
    pass();
    EXPECT_EQ(component.values[0], 1.0f);
    EXPECT_EQ(component.keyEvents(0), (std::vector<uint32_t>{1}));
    EXPECT_EQ(press.calls, 1);
    // The release is held back one pass; delivered together with the press, the bound float would
    // never be seen at 1.
    EXPECT_EQ(release.calls, 0);
    pass();
    EXPECT_EQ(component.values[0], 0.0f);
    EXPECT_EQ(component.keyEvents(0), (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(release.calls, 1);
    pass();
    EXPECT_EQ(component.keyEvents(0).size(), 2u);
    EXPECT_EQ(press.calls, 1);
}

TEST_F(InputDevices, ModifiersSelectBindingsExceptForTheModifierKeysThemselves)
{
    // A is bound twice, without modifiers and with mask 1, which is Ctrl. Codes 29 and 42 are the
    // left Ctrl and left Shift keys, bound without modifiers.
    cKeymapComponent component({{30, 0}, {30, 1}, {29, 0}, {42, 0}});
    activate(component);
    key(SDL_SCANCODE_LCTRL, true);
    key(SDL_SCANCODE_LSHIFT, true);
    key(SDL_SCANCODE_A, true);
    pass();
    // Ctrl and Shift held: mask 5 matches neither A binding; both modifier keys still fire.
    EXPECT_TRUE(component.keyEvents(0).empty());
    EXPECT_TRUE(component.keyEvents(1).empty());
    EXPECT_EQ(component.keyEvents(2), (std::vector<uint32_t>{1}));
    EXPECT_EQ(component.keyEvents(3), (std::vector<uint32_t>{1}));
    key(SDL_SCANCODE_LSHIFT, false);
    pass();
    // With Shift up the mask falls from 5 to 1 and the second binding matches. A went down in the
    // pass before, so the binding starts with 2, held, and gets no press.
    EXPECT_EQ(component.keyEvents(1), (std::vector<uint32_t>{2}));
    EXPECT_TRUE(component.keyEvents(0).empty());
}

TEST_F(InputDevices, AnyKeyBindingHearsEveryKeyByItsCode)
{
    // Code 255 binds any key. The recorded call then carries the key's own code where a plain
    // binding's call would carry the binding's index: 57 for Space, 200 for Up.
    cKeymapComponent component({{255, 0}});
    activate(component);
    key(SDL_SCANCODE_SPACE, true);
    key(SDL_SCANCODE_UP, true);
    pass();
    EXPECT_EQ(component.calls, (std::vector<tCall>{{'k', 57, 1}, {'k', 200, 1}}));
}

// Two letters typed within one frame reach an any-key binding (a text field) in the order
// typed, in the places the presses had by code; a release keeps its place by code.
TEST_F(InputDevices, AnyKeyBindingHearsTheKeysOfOnePassInTheOrderTheyWerePressed)
{
    cKeymapComponent component({{255, 0}});
    activate(component);
    key(SDL_SCANCODE_E, true);
    pass();
    // Drops the press of E, so the next comparison starts with its release.
    component.calls.clear();
    key(SDL_SCANCODE_E, false);
    for (SDL_Scancode typed : {SDL_SCANCODE_S, SDL_SCANCODE_T, SDL_SCANCODE_A}) {
        key(typed, true);
        key(typed, false);
    }
    pass();
    // E 0x12 released; S 0x1F, T 0x14 and A 0x1E pressed, in that order.
    EXPECT_EQ(component.calls, (std::vector<tCall>{{'k', 0x12, 4}, {'k', 0x1F, 1}, {'k', 0x14, 1}, {'k', 0x1E, 1}}));
    component.calls.clear();
    pass();
    // Releases come by rising code, 0x14, 0x1E, 0x1F, and not in the order typed, which was 0x1F,
    // 0x14, 0x1E. Order matters for presses alone, as those are what a text field reads.
    EXPECT_EQ(component.calls, (std::vector<tCall>{{'k', 0x14, 4}, {'k', 0x1E, 4}, {'k', 0x1F, 4}}));
}

TEST_F(InputDevices, HotKeysFireOnTheirEventsAndModifiers)
{
    tHotkeyCounter press, release, ctrlPress;
    input->registerHotkey(0, tHotkeyCounter::count, 59, 0, IInput::EVENT_PRESS, &press);
    input->registerHotkey(0, tHotkeyCounter::count, 60, 0, IInput::EVENT_RELEASE, &release);
    input->registerHotkey(0, tHotkeyCounter::count, 59, IInput::MODIFIER_CTRL, IInput::EVENT_PRESS, &ctrlPress);
    key(SDL_SCANCODE_F1, true);
    key(SDL_SCANCODE_F2, true);
    pass();
    // F1 and F2 stay down through a second pass, which must not fire the press hot key again.
    pass();
    EXPECT_EQ(press.calls, 1);
    EXPECT_EQ(release.calls, 0);
    key(SDL_SCANCODE_F1, false);
    key(SDL_SCANCODE_F2, false);
    pass();
    EXPECT_EQ(release.calls, 1);
    key(SDL_SCANCODE_LCTRL, true);
    key(SDL_SCANCODE_F1, true);
    pass();
    // F1 went down a second time, but with Ctrl held the hot key registered without modifiers
    // stays at 1 and the Ctrl one fires instead.
    EXPECT_EQ(press.calls, 1);
    EXPECT_EQ(ctrlPress.calls, 1);
}

TEST_F(InputDevices, OnlyTheActiveScopeHearsTheKeys)
{
    // The same key is bound in two scopes, as a key map and as a hot key in each, so the active
    // scope alone decides who hears it.
    cKeymapComponent game({{30, 0}}), editor({{30, 0}});
    tHotkeyCounter gameKey, editorKey;
    activate(game, 0);
    activate(editor, 1);
    input->registerHotkey(0, tHotkeyCounter::count, 30, 0, IInput::EVENT_PRESS, &gameKey);
    input->registerHotkey(1, tHotkeyCounter::count, 30, 0, IInput::EVENT_PRESS, &editorKey);
    input->setActiveScope(1);
    key(SDL_SCANCODE_A, true);
    pass();
    EXPECT_TRUE(game.calls.empty());
    EXPECT_EQ(editor.keyEvents(0), (std::vector<uint32_t>{1}));
    EXPECT_EQ(gameKey.calls, 0);
    EXPECT_EQ(editorKey.calls, 1);
    input->setActiveScope(0);
    pass();
    // A is still down when scope 0 takes over, so the game hears held, 2, without a press. The
    // editor gets no release for the key it saw pressed and has to cope with that.
    EXPECT_EQ(game.keyEvents(0), (std::vector<uint32_t>{2}));
    EXPECT_EQ(editor.keyEvents(0).size(), 1u);
}

TEST_F(InputDevices, WithoutAScopeOrAWindowNothingIsRead)
{
    cKeymapComponent component({{30, 0}});
    activate(component, 0);
    input->setActiveScope(3);   // past the table: the pass stops before reading keys
    key(SDL_SCANCODE_A, true);
    pass();
    input->setActiveScope(0);
    input->setWindow(nullptr, nullptr);
    pass();
    // Neither pass took the key in: one ended at the scope, the other had no window.
    EXPECT_TRUE(component.calls.empty());
    input->setWindow(&perspective, window);
    pass();
    // The press is still new to the input after the two passes that read nothing, so it arrives as
    // 1 and not as 2.
    EXPECT_EQ(component.keyEvents(0), (std::vector<uint32_t>{1}));
}

TEST_F(InputDevices, TheSystemCursorReachesThePerspectiveAndTheMouseBindings)
{
    // The last binding wants code 240 with Ctrl. No modifier is held, so index 4 is missing from
    // the calls expected below.
    cKeymapComponent component({{240, 0}, {241, 0}, {243, 0}, {244, 0}, {240, 1}});
    activate(component);
    sdlEvents::pushMouseMotion(window, 100, 50, 3, 4);
    sdlEvents::pushMouseButton(window, SDL_BUTTON_LEFT, true, 100, 50);
    pass();
    ASSERT_EQ(perspective.mouse.size(), 1u);
    EXPECT_EQ(perspective.mouse[0], (cRecordingPerspective::tMouse{100, 50, 1}));
    // Codes 240 and 241 give the pointer's x and y, 243 the left button, here 1, and 244 a button
    // that is up, reported as 0.
    EXPECT_EQ(component.calls, (std::vector<tCall>{{'c', 0, 100}, {'c', 1, 50}, {'c', 2, 1}, {'c', 3, 0}}));
    EXPECT_EQ(input->getMouseX(), 100);
    component.calls.clear();
    sdlEvents::pushMouseButton(window, SDL_BUTTON_LEFT, false, 100, 50);
    pass();
    // Every pass reports the buttons, changed or not.
    EXPECT_EQ(component.calls, (std::vector<tCall>{{'c', 0, 100}, {'c', 1, 50}, {'c', 2, 0}, {'c', 3, 0}}));
}

TEST_F(InputDevices, TheExclusiveMouseAddsUpRelativeMotion)
{
    cKeymapComponent component({{240, 0}, {241, 0}, {243, 0}});
    activate(component);
    // Sets the system pointer to 10, 20, the point from which the exclusive mode goes on counting.
    sdlEvents::pushMouseMotion(window, 10, 20, 0, 0);
    pass();
    // Capture is a request that the next pass carries out, hence the two modes checked around that
    // pass.
    input->captureMouse();
    EXPECT_EQ(input->getMouseMode(), cWin32Input::MOUSE_EXCLUSIVE_REQUESTED);
    pass();
    EXPECT_EQ(input->getMouseMode(), cWin32Input::MOUSE_EXCLUSIVE);
    component.calls.clear();
    // The absolute position of these two events is 0, 0 and must not count. The relative parts are
    // added up: 10 + 700 + 5 = 715 and 20 - 5 - 30 = -15.
    sdlEvents::pushMouseMotion(window, 0, 0, 700, -5);
    sdlEvents::pushMouseMotion(window, 0, 0, 5, -30);
    sdlEvents::pushMouseButton(window, SDL_BUTTON_LEFT, true);
    pass();
    // The position runs past the window's edge; the button is reported because it changed.
    EXPECT_EQ(input->getMouseX(), 715);
    EXPECT_EQ(input->getMouseY(), -15);
    EXPECT_EQ(component.calls, (std::vector<tCall>{{'c', 0, 715}, {'c', 1, -15}, {'c', 2, 1}}));
    component.calls.clear();
    pass();
    // The position is reported again though nothing moved, but the button is left out while it
    // stays down. The system mode above reports buttons in every pass.
    EXPECT_EQ(component.calls, (std::vector<tCall>{{'c', 0, 715}, {'c', 1, -15}}));

    input->releaseMouse();
    EXPECT_EQ(input->getMouseMode(), cWin32Input::MOUSE_RELEASE_REQUESTED);
    pass();
    EXPECT_EQ(input->getMouseMode(), cWin32Input::MOUSE_SYSTEM);

    // A release asked before the capture took hold calls the capture off: the system pointer's
    // position is reported from the next pass.
    input->captureMouse();
    input->releaseMouse();
    EXPECT_EQ(input->getMouseMode(), cWin32Input::MOUSE_SYSTEM);
    component.calls.clear();
    sdlEvents::pushMouseMotion(window, 40, 30, 1, 1);
    pass();
    EXPECT_EQ(input->getMouseMode(), cWin32Input::MOUSE_SYSTEM);
    EXPECT_EQ(input->getMouseX(), 40);
    EXPECT_EQ(input->getMouseY(), 30);
}

TEST_F(InputDevices, ACharacterReachesItsPerspectiveInTheNextPassWithTheModifiers)
{
    key(SDL_SCANCODE_RSHIFT, true);
    // Brings the Shift key's state up to date; onCharacter is called by hand and no pass runs
    // before it.
    pumpMessages();
    input->onCharacter(&perspective, 'A');
    input->onCharacter(&perspective, 'B');   // a later character replaces the pending one
    EXPECT_TRUE(perspective.characters.empty());
    input->setWindow(nullptr, nullptr);      // delivered even while detached
    // Calls resolve directly, without the pump of pass(), as the character is already waiting
    // inside the input.
    input->resolve();
    ASSERT_EQ(perspective.characters.size(), 1u);
    EXPECT_EQ(perspective.characters[0], (cRecordingPerspective::tCharacter{'B', IInput::MODIFIER_SHIFT}));
    input->resolve();
    // The character was handed over once and then forgotten.
    EXPECT_EQ(perspective.characters.size(), 1u);
}

TEST_F(InputDevices, GetJoystickPastTheListIsReported)
{
    // The count itself is the first index past the end. The call is reported and answers null
    // instead of stopping the program.
    EXPECT_EQ(input->getJoystick(input->getNumJoysticks()), nullptr);
    EXPECT_TRUE(log.contains("ASSERT idx < nJoysticks"));
}

// Joysticks are found when the input system is made: the virtual pad comes first.
class InputJoystick : public InputDevices {
protected:
    void SetUp() override
    {
        // The pad is a member and so exists before this runs. It is checked before the base
        // set-up, which makes the input and with it the list of joysticks.
        ASSERT_TRUE(pad.ok()) << SDL_GetError();
        InputDevices::SetUp();
        ASSERT_EQ(input->getNumJoysticks(), 1);
        joystick = input->getActiveJoystick();
        ASSERT_NE(joystick, nullptr);
    }

    sdlEvents::cVirtualJoystick pad{"Kovrane Test Pad"};
    cWin32Joystick* joystick = nullptr;
};

TEST_F(InputJoystick, IsFoundAndDescribedWhenAWindowIsAttached)
{
    EXPECT_TRUE(log.contains("DBG Joystick device found: Kovrane Test Pad"));
    EXPECT_STREQ(joystick->getName(), "Kovrane Test Pad");
    EXPECT_EQ(joystick->getNumButtons(), 10);   // of 12
    EXPECT_TRUE(joystick->hasPov());
    ASSERT_EQ(joystick->getAxes().size(), 8u);
    // Axis codes run on from 300 in the order of the axes, so axis i answers to 300 + i.
    const uint16_t codes[] = {300, 301, 302, 303, 304, 305, 306, 307};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(joystick->getAxes()[i].keyCode, codes[i]);
    // X carries the mark for force feedback. For Z the line break is part of the text searched
    // for, which proves that no mark follows the name.
    EXPECT_TRUE(log.contains("DBG Kovrane Test Pad - X Axis (FF)"));
    EXPECT_TRUE(log.contains("DBG Kovrane Test Pad - Z Axis \n"));
}

TEST_F(InputJoystick, ASecondControllerWithAKnownNameIsIgnored)
{
    sdlEvents::cVirtualJoystick twin{"Kovrane Test Pad"};
    // A second input system is needed because the fixture's own made its list before the twin
    // appeared. This one sees two pads of one name and keeps one.
    cWin32Input second;
    EXPECT_EQ(second.getNumJoysticks(), 1);
}

TEST_F(InputJoystick, AxesReachTheirBindingsEveryPass)
{
    cKeymapComponent component({{300, 0}, {301, 0}, {306, 0}, {307, 0}});
    activate(component);
    // The raw range -32768 to 32767 is laid onto 0 to 1. So 32767 gives 1, -32768 gives 0, 16384
    // gives about 0.75, and the untouched axis 6 rests at about 0.5.
    pad.setAxis(0, 32767);
    pad.setAxis(1, -32768);
    pad.setAxis(7, 16384);
    pass();
    EXPECT_EQ(component.values[0], 1.0f);
    EXPECT_EQ(component.values[1], 0.0f);
    EXPECT_NEAR(component.values[2], 0.5f, 1e-4);
    EXPECT_NEAR(component.values[3], 0.75f, 1e-4);
    component.calls.clear();
    pass();
    // One call for each of the four bindings, although no axis moved since the pass before.
    EXPECT_EQ(component.calls.size(), 4u);
}

TEST_F(InputJoystick, ButtonsStepThroughPressHeldAndRelease)
{
    // Button codes start at 400: 403 is button 3, and 410 would be button 10.
    cKeymapComponent component({{403, 0}, {410, 0}});
    activate(component);
    pad.setButton(3, true);
    pad.setButton(10, true);   // past the ten buttons the input reads
    pass();
    pass();
    pass();
    pad.setButton(3, false);
    pass();
    pass();
    // Three passes with the button down give 1, 2, 2, the pass after letting go gives 4, and the
    // last one gives nothing.
    EXPECT_EQ(component.keyEvents(0), (std::vector<uint32_t>{1, 2, 2, 4}));
    EXPECT_TRUE(component.keyEvents(1).empty());
}

TEST_F(InputJoystick, ADiagonalHatHoldsTwoDirections)
{
    cKeymapComponent component({{450, 0}, {451, 0}, {452, 0}, {453, 0}});
    activate(component);
    pad.setHat(SDL_HAT_RIGHTUP);
    pass();
    pad.setHat(SDL_HAT_CENTERED);
    pass();
    pass();
    // Right and up at once count as two keys, 450 and 451. Both are released together when the hat
    // springs back.
    EXPECT_EQ(component.keyEvents(0), (std::vector<uint32_t>{1, 4}));
    EXPECT_EQ(component.keyEvents(1), (std::vector<uint32_t>{1, 4}));
    EXPECT_TRUE(component.keyEvents(2).empty());
    EXPECT_TRUE(component.keyEvents(3).empty());
}

TEST_F(InputJoystick, AnyJoystickBindingHearsEveryInputByItsCode)
{
    cKeymapComponent component({{299, 0}});
    activate(component);
    pad.setButton(1, true);
    pad.setHat(SDL_HAT_LEFT);
    pass();
    std::vector<uint16_t> axes, keys;
    // Code 299 binds any joystick input. Axis calls and key calls are sorted apart because all
    // eight axes report in every pass, moved or not.
    for (const tCall& call : component.calls)
        (call.kind == 'a' ? axes : keys).push_back(call.index);
    EXPECT_EQ(axes, (std::vector<uint16_t>{300, 301, 302, 303, 304, 305, 306, 307}));
    EXPECT_EQ(keys, (std::vector<uint16_t>{401, 452}));
}

TEST_F(InputJoystick, ForceFeedbackRumblesOnTheForceAxesOnly)
{
    // Half strength becomes 0.5 * 65535 = 32767 on the low motor, which stands for axis 0.
    joystick->addForce(0, 0.5f, 0, 0.05f);
    EXPECT_EQ(pad.rumbleCalls, 1);
    EXPECT_EQ(pad.lastLow, 32767);
    EXPECT_EQ(pad.lastHigh, 0);
    // Axis 1 drives the high motor. The sign is dropped, so -1 gives the full 65535, and the low
    // motor keeps the 32767 it had.
    joystick->addForce(1, -1.0f, 1, 0.0f);
    EXPECT_EQ(pad.rumbleCalls, 2);
    EXPECT_EQ(pad.lastLow, 32767);
    EXPECT_EQ(pad.lastHigh, 65535);
    joystick->addForce(2, 1.0f, 0, 0.05f);    // Z has no force feedback
    joystick->addForce(0, 1.0f, 7, 0.05f);    // no such kind
    joystick->addForce(9, 1.0f, 0, 0.05f);    // no such axis
    EXPECT_EQ(pad.rumbleCalls, 2);
}

TEST(InputJoystickWithoutRumble, HasNoForceAxes)
{
    cCaptureLog log;
    sdlEvents::cVirtualJoystick pad{"Quiet Pad", false};
    ASSERT_TRUE(pad.ok());
    ASSERT_TRUE(platform::openVideo());
    // Built by hand and not with the fixture, whose pad can rumble.
    platform::tWindow* window = platform::createWindow("input", 0, 0, 64, 64, platform::WINDOW_HIDDEN);
    {
        // The inner block ends the input's life before the window and the video go, the order
        // TearDown keeps elsewhere.
        cWin32Input input;
        cRecordingPerspective perspective;
        input.setWindow(&perspective, window);
        ASSERT_EQ(input.getNumJoysticks(), 1);
        cWin32Joystick* joystick = input.getJoystick(0);
        for (const cWin32Joystick::tAxis& axis : joystick->getAxes())
            EXPECT_EQ(axis.forceFeedback, 0);
        // Axis 0 would rumble on a pad with force feedback; here the call must not reach the
        // device.
        joystick->addForce(0, 1.0f, 0, 0.05f);
        EXPECT_EQ(pad.rumbleCalls, 0);
    }
    platform::destroyWindow(window);
    platform::closeVideo();
}
