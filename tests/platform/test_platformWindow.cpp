/*
 * Checks how SDL events become the platform layer's window messages and keyboard state, and that a
 * window can carry an OpenGL 3.3 core context. Apart from the context check, the tests push events
 * into the queue, poll them out with drain and compare the messages or the key table. Polling is
 * what moves the key table, so a drain has to come between pushing keys and reading them. Each
 * keyboard read also closes one period of presses and starts the next, which is why some tests
 * read once before they push.
 */
#include "platform/dialog/platformDialog.h"
#include "platform/input/platformKeyboard.h"
#include "platform/input/platformMouse.h"
#include "platform/window/platformWindow.h"
#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <functional>
#include <vector>

namespace {

using platform::tWindowMessage;

// Gives each test a hidden 320 by 240 window and an empty message queue.
class PlatformWindow : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(platform::openVideo());
        window = platform::createWindow("test", 0, 0, 320, 240, platform::WINDOW_HIDDEN);
        ASSERT_NE(window, nullptr);
        // Making the window can queue messages of its own, which would upset the tests that expect
        // an exact number of them.
        drain();
    }
    void TearDown() override
    {
        // The window goes before the video it was made under.
        platform::destroyWindow(window);
        platform::closeVideo();
    }

    // Polls until no message is left and returns them in the order they came. Several tests ignore
    // the result and call it only so that the pushed key events reach the key table.
    std::vector<tWindowMessage> drain()
    {
        std::vector<tWindowMessage> messages;
        tWindowMessage message;
        while (platform::pollMessage(message))
            messages.push_back(message);
        return messages;
    }

    platform::tWindow* window = nullptr;
};

using tGetString = const unsigned char* (*)(unsigned);
using tGetIntegerv = void (*)(unsigned, int*);

} // namespace

TEST_F(PlatformWindow, WindowsGiveAnOpenGL33CoreContext)
{
    platform::tGLContext* context = platform::createGLContext(window);
    ASSERT_NE(context, nullptr);
    // The function is looked up after the context is made, and the queries below then ask about
    // that context.
    auto getIntegerv = reinterpret_cast<tGetIntegerv>(platform::getGLProcAddress("glGetIntegerv"));
    ASSERT_NE(getIntegerv, nullptr);
    int major = 0, minor = 0, profile = 0;
    getIntegerv(0x821B, &major);   // GL_MAJOR_VERSION
    getIntegerv(0x821C, &minor);   // GL_MINOR_VERSION
    getIntegerv(0x9126, &profile); // GL_CONTEXT_PROFILE_MASK
    // Puts the version in one number, so 3.3 gives 33 and 4.6 gives 46, and a later version passes
    // too.
    EXPECT_GE(major * 10 + minor, 33);
    // The lowest bit of the profile mask stands for the core profile.
    EXPECT_TRUE(profile & 1) << "not a core profile";
    platform::destroyGLContext(context);
}

TEST_F(PlatformWindow, QuitAndCloseBecomeTheirMessages)
{
    sdlEvents::pushQuit();
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_CLOSE);
    const std::vector<tWindowMessage> messages = drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, platform::MESSAGE_QUIT);
    // Quitting concerns the whole program, so its message names no window, unlike the close
    // message after it.
    EXPECT_EQ(messages[0].window, nullptr);
    EXPECT_EQ(messages[1].kind, platform::MESSAGE_CLOSE);
    EXPECT_EQ(messages[1].window, window);
}

// The code tells apart events that share a kind: 1 and 0 for focus gained and lost in
// MESSAGE_ACTIVATE, 0 and 1 for a new size and a minimized window in MESSAGE_SIZE.
TEST_F(PlatformWindow, FocusSizeAndMoveBecomeWindowMessages)
{
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_LOST);
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_SIZE_CHANGED, 800, 600);
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_MINIMIZED);
    sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_MOVED, 40, 30);
    const std::vector<tWindowMessage> m = drain();
    ASSERT_EQ(m.size(), 5u);
    EXPECT_EQ(m[0].kind, platform::MESSAGE_ACTIVATE);
    EXPECT_EQ(m[0].code, 1u);
    EXPECT_EQ(m[1].kind, platform::MESSAGE_ACTIVATE);
    EXPECT_EQ(m[1].code, 0u);
    EXPECT_EQ(m[2].kind, platform::MESSAGE_SIZE);
    EXPECT_EQ(m[2].code, 0u);
    EXPECT_EQ(m[2].width, 800);
    EXPECT_EQ(m[2].height, 600);
    EXPECT_EQ(m[3].kind, platform::MESSAGE_SIZE);
    EXPECT_EQ(m[3].code, 1u);
    EXPECT_EQ(m[4].kind, platform::MESSAGE_MOVE);
    EXPECT_EQ(m[4].x, 40);
    EXPECT_EQ(m[4].y, 30);
    // A move message carries a size as well: the 320 by 240 the window was created with, not the
    // 800 by 600 of the size event pushed before.
    EXPECT_EQ(m[4].width, 320);
    EXPECT_EQ(m[4].height, 240);
    for (const tWindowMessage& message : m)
        EXPECT_EQ(message.window, window);
}

TEST_F(PlatformWindow, TypedTextBecomesOneCharacterPerCodePoint)
{
    sdlEvents::pushText(window, "a\xC3\xA9\xE2\x82\xAC\xF0\x9F\x98\x80");   // a, e acute, euro, emoji
    // The literal is split because a hex escape takes every hex digit that follows, so the b would
    // otherwise become part of it.
    sdlEvents::pushText(window, "\xFF" "b");                                 // a broken byte is skipped
    sdlEvents::pushKey(window, SDL_SCANCODE_RETURN, true);
    sdlEvents::pushKey(window, SDL_SCANCODE_BACKSPACE, true);
    std::vector<uint32_t> codes;
    for (const tWindowMessage& message : drain())
        if (message.kind == platform::MESSAGE_CHAR)
            codes.push_back(message.code);
    // The UTF-8 sequences of two, three and four bytes each give one code: C3 A9 becomes 0xE9, E2
    // 82 AC becomes 0x20AC and F0 9F 98 80 becomes 0x1F600. Return and Backspace were pushed as
    // keys without text, yet add the characters 13 and 8.
    EXPECT_EQ(codes, (std::vector<uint32_t>{'a', 0xE9, 0x20AC, 0x1F600, 'b', 13, 8}));
}

// Both keys arrive as MESSAGE_SYSKEYDOWN, and the close request appears only once the message is
// handed to defaultWindowProc, which queues it for the next poll. A program that handles the key
// itself and does not pass it on gets no close request.
TEST_F(PlatformWindow, AltF4BecomesACloseRequestAndF10DoesNot)
{
    sdlEvents::pushKey(window, SDL_SCANCODE_F10, true);
    sdlEvents::pushKey(window, SDL_SCANCODE_F4, true, KMOD_LALT);
    std::vector<tWindowMessage> messages = drain();
    ASSERT_EQ(messages.size(), 2u);
    EXPECT_EQ(messages[0].kind, platform::MESSAGE_SYSKEYDOWN);
    EXPECT_EQ(messages[0].code, 0x44u);
    EXPECT_FALSE(messages[0].altDown);
    EXPECT_EQ(messages[1].kind, platform::MESSAGE_SYSKEYDOWN);
    EXPECT_EQ(messages[1].code, 0x3Eu);
    EXPECT_TRUE(messages[1].altDown);

    platform::defaultWindowProc(messages[0]);
    EXPECT_TRUE(drain().empty());
    platform::defaultWindowProc(messages[1]);
    messages = drain();
    ASSERT_EQ(messages.size(), 1u);
    EXPECT_EQ(messages[0].kind, platform::MESSAGE_CLOSE);
    EXPECT_EQ(messages[0].window, window);
}

TEST_F(PlatformWindow, KeyEventsMoveTheKeyTable)
{
    sdlEvents::pushKey(window, SDL_SCANCODE_A, true);
    sdlEvents::pushKey(window, SDL_SCANCODE_UP, true);
    drain();
    uint8_t state[platform::NUM_KEY_CODES];
    platform::readKeyboardState(state);
    // The table is indexed by the platform's key codes and not by SDL scancodes: 30 is A and 200
    // is Up. A key that is down reads 0x80, and its neighbour 31 stays 0.
    EXPECT_EQ(state[30], 0x80);
    EXPECT_EQ(state[200], 0x80);
    EXPECT_EQ(state[31], 0);

    sdlEvents::pushKey(window, SDL_SCANCODE_A, false);
    sdlEvents::pushKey(window, SDL_SCANCODE_UP, false);
    drain();
    platform::readKeyboardState(state);
    EXPECT_EQ(state[30], 0);
    EXPECT_EQ(state[200], 0);
}

// Keys typed faster than the reads come in one read; their first presses keep their order.
TEST_F(PlatformWindow, TheKeysPressedSinceTheLastReadComeInTheOrderTheyWerePressed)
{
    uint8_t state[platform::NUM_KEY_CODES];
    uint8_t pressed[platform::NUM_KEY_CODES];
    // Closes the current period of presses, so that the next read reports just the keys pushed
    // below.
    platform::readKeyboardState(state);
    for (SDL_Scancode scancode : {SDL_SCANCODE_T, SDL_SCANCODE_E, SDL_SCANCODE_S, SDL_SCANCODE_T}) {
        sdlEvents::pushKey(window, scancode, true);
        sdlEvents::pushKey(window, scancode, false);
    }
    sdlEvents::pushKey(window, SDL_SCANCODE_UP, true);
    drain();
    // Five presses were pushed, but T came twice and is listed once, at its first place: T, E, S,
    // Up. The three letters are already up again and still count.
    ASSERT_EQ(platform::readKeyboardState(state, pressed), 4);
    EXPECT_EQ(std::vector<int>(pressed, pressed + 4), (std::vector<int>{0x14, 0x12, 0x1F, 200}));
    // A key still held is no new press.
    EXPECT_EQ(platform::readKeyboardState(state, pressed), 0);
    EXPECT_EQ(state[200], 0x80);
}

TEST_F(PlatformWindow, AKeyTappedBetweenTwoReadsIsDownForTheNextReadOnly)
{
    uint8_t state[platform::NUM_KEY_CODES];
    platform::readKeyboardState(state);
    sdlEvents::pushKey(window, SDL_SCANCODE_A, true);
    sdlEvents::pushKey(window, SDL_SCANCODE_A, false);
    drain();
    // isKeyDown gives the state after the last polled event, so the tap is already over for it,
    // while the read below still reports the key down once.
    EXPECT_FALSE(platform::isKeyDown(30));
    platform::readKeyboardState(state);
    EXPECT_EQ(state[30], 0x80);
    platform::readKeyboardState(state);
    EXPECT_EQ(state[30], 0);
}

// The system's repeats of a held key, last of all one just before its release, are no presses:
// the key is pressed once.
TEST_F(PlatformWindow, TheSystemsRepeatsOfAHeldKeyAreNoPresses)
{
    uint8_t state[platform::NUM_KEY_CODES];
    uint8_t pressed[platform::NUM_KEY_CODES];
    sdlEvents::pushKey(window, SDL_SCANCODE_DOWN, true);
    drain();
    ASSERT_EQ(platform::readKeyboardState(state, pressed), 1);
    for (int i = 0; i < 3; ++i) {
        sdlEvents::pushKey(window, SDL_SCANCODE_DOWN, true, KMOD_NONE, true);
        drain();
        EXPECT_EQ(platform::readKeyboardState(state, pressed), 0);
        EXPECT_EQ(state[208], 0x80);
    }
    // The repeat and the release reach the table in one drain, where a down followed by an up
    // could pass for a fresh tap.
    sdlEvents::pushKey(window, SDL_SCANCODE_DOWN, true, KMOD_NONE, true);
    sdlEvents::pushKey(window, SDL_SCANCODE_DOWN, false);
    drain();
    // Reads twice because a press taken for new could also show up one read late.
    for (int read = 0; read < 2; ++read) {
        EXPECT_EQ(platform::readKeyboardState(state, pressed), 0) << "read " << read;
        EXPECT_EQ(state[208], 0) << "read " << read;
    }
}

// Under the frame grants the system's repeats are dropped whole: the text a repeat typed (which
// comes right after it), a repeated Backspace's character, a repeated F10; the first press of
// each key, and its text, stay. Without it the repeats make their messages as ever.
TEST_F(PlatformWindow, IgnoredKeyRepeatsMakeNoMessages)
{
    // Pushes the same keys for both settings and returns the codes of the messages they made. S is
    // held through two repeats, each followed by its text, then Backspace and F10 are pressed and
    // repeated once, and T is typed.
    auto typeHeld = [&] {
        sdlEvents::pushKey(window, SDL_SCANCODE_S, true);
        sdlEvents::pushText(window, "s");
        for (int i = 0; i < 2; ++i) {
            sdlEvents::pushKey(window, SDL_SCANCODE_S, true, KMOD_NONE, true);
            sdlEvents::pushText(window, "s");
        }
        sdlEvents::pushKey(window, SDL_SCANCODE_S, false);
        sdlEvents::pushKey(window, SDL_SCANCODE_BACKSPACE, true);
        sdlEvents::pushKey(window, SDL_SCANCODE_BACKSPACE, true, KMOD_NONE, true);
        sdlEvents::pushKey(window, SDL_SCANCODE_F10, true);
        sdlEvents::pushKey(window, SDL_SCANCODE_F10, true, KMOD_NONE, true);
        sdlEvents::pushKey(window, SDL_SCANCODE_T, true);
        sdlEvents::pushText(window, "t");
        std::vector<uint32_t> codes;
        // Adding 1000 keeps system keys apart from characters: F10's code 0x44 is 68 and is listed
        // as 1068, where a plain 68 would be the letter D.
        for (const tWindowMessage& message : drain())
            codes.push_back(message.kind == platform::MESSAGE_SYSKEYDOWN ? 1000 + message.code : message.code);
        return codes;
    };
    platform::ignoreKeyRepeats(true);
    EXPECT_EQ(typeHeld(), (std::vector<uint32_t>{'s', 8, 1000 + 0x44, 't'}));
    uint8_t state[platform::NUM_KEY_CODES];
    uint8_t pressed[platform::NUM_KEY_CODES];
    // S, Backspace, F10 and T were each pressed once; the repeats add nothing to the count.
    EXPECT_EQ(platform::readKeyboardState(state, pressed), 4);
    // The setting lies outside the fixture and outlasts a test, so it is turned off here for the
    // second run and for the tests that follow.
    platform::ignoreKeyRepeats(false);
    EXPECT_EQ(typeHeld(), (std::vector<uint32_t>{'s', 's', 's', 8, 8, 1000 + 0x44, 1000 + 0x44, 't'}));
}

// Each case starts with A held through one read; then the key events between that read and the
// next, and the state and number of presses each of the next three reads gives.
TEST_F(PlatformWindow, AReleaseBetweenTwoReadsOfAHeldKeyIsSeenBeforeItsNextPress)
{
    struct tCase {
        const char* name;
        std::vector<bool> events;   // down or up, in order
        int states[3];
        int presses[3];
    };
    // In the first case A is held, let go and pressed again before the next read. That read gives
    // 0, so the release is seen, the second gives 0x80 with one press, and the third gives 0x80
    // with none. In the last case the downs are pushed without the repeat flag, and the two
    // together count as one press.
    const tCase cases[] = {
        {"released and pressed again", {false, true}, {0, 0x80, 0x80}, {0, 1, 0}},
        {"released, tapped", {false, true, false}, {0, 0x80, 0}, {0, 1, 0}},
        {"released", {false}, {0, 0, 0}, {0, 0, 0}},
        {"repeated while held", {true, true}, {0x80, 0x80, 0x80}, {1, 0, 0}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        uint8_t state[platform::NUM_KEY_CODES];
        uint8_t pressed[platform::NUM_KEY_CODES];
        sdlEvents::pushKey(window, SDL_SCANCODE_A, true);
        drain();
        platform::readKeyboardState(state);
        ASSERT_EQ(state[30], 0x80);
        for (bool down : c.events)
            sdlEvents::pushKey(window, SDL_SCANCODE_A, down);
        drain();
        for (int read = 0; read < 3; ++read) {
            const int nPressed = platform::readKeyboardState(state, pressed);
            EXPECT_EQ(state[30], c.states[read]) << "read " << read;
            EXPECT_EQ(nPressed, c.presses[read]) << "read " << read;
            // The list holds only as many entries as the returned count, so its first entry is
            // looked at only when there is one.
            if (nPressed == 1) {
                EXPECT_EQ(pressed[0], 30);
            }
        }
        sdlEvents::pushKey(window, SDL_SCANCODE_A, false);
        drain();
        // A change can be held back for one read, as the first case shows, so two reads make sure
        // that the next case starts with A up.
        platform::readKeyboardState(state);
        platform::readKeyboardState(state);
    }
}

// While a dialog is open the program reads no input: keys typed and buttons pressed into its
// window meanwhile (and a key let go) are waiting when it closes. They are dropped, for a file
// dialog and for a question alike; the window's own events stay, and the next key acts.
TEST_F(PlatformWindow, WhatTheWindowGotWhileADialogWasOpenIsDroppedWhenItCloses)
{
    // Each entry sets the answer before it opens its dialog, so the same checks can run for both
    // kinds.
    const struct {
        const char* dialog;
        std::function<void()> show;
    } dialogs[] = {
        {"file dialog",
         [] {
             platform::setFileDialogCancel();
             char name[64];
             platform::showFileDialog(platform::tFileDialogRequest(), name, sizeof(name), nullptr);
         }},
        {"question",
         [] {
             platform::setQuestionAnswer(false);
             platform::askYesNo("t", "q", nullptr);
         }},
    };
    uint8_t state[platform::NUM_KEY_CODES];
    uint8_t pressed[platform::NUM_KEY_CODES];
    for (const auto& d : dialogs) {
        SCOPED_TRACE(d.dialog);
        // Ctrl held as the dialog opens.
        sdlEvents::pushKey(window, SDL_SCANCODE_LCTRL, true);
        drain();
        platform::readKeyboardState(state);
        ASSERT_EQ(state[0x1D], 0x80);
        // From here to the dialog nothing is drained, so these events are still waiting in the
        // queue when it opens and stand for input that came meanwhile.
        sdlEvents::pushKey(window, SDL_SCANCODE_LCTRL, false);
        sdlEvents::pushKey(window, SDL_SCANCODE_INSERT, true);
        sdlEvents::pushKey(window, SDL_SCANCODE_INSERT, false);
        sdlEvents::pushKey(window, SDL_SCANCODE_W, true);
        sdlEvents::pushText(window, "w");
        sdlEvents::pushMouseButton(window, SDL_BUTTON_LEFT, true, 10, 10);
        sdlEvents::pushWindowEvent(window, SDL_WINDOWEVENT_FOCUS_GAINED);
        d.show();
        // Removes the answer set beforehand, so that it does not carry over to a later dialog.
        platform::clearFileDialogAnswer();
        const std::vector<tWindowMessage> messages = drain();
        // Of all that was queued only the focus event is left; the keys, the typed w and the mouse
        // button leave no message.
        ASSERT_EQ(messages.size(), 1u);
        EXPECT_EQ(messages[0].kind, platform::MESSAGE_ACTIVATE);
        // The second read would catch a press that was only put off and not dropped. Ctrl, down
        // before the dialog, must read as up although its release came while the dialog was open.
        for (int read = 0; read < 2; ++read) {
            EXPECT_EQ(platform::readKeyboardState(state, pressed), 0) << "read " << read;
            EXPECT_EQ(state[0x1D], 0) << "Ctrl was let go";
            EXPECT_EQ(state[0x11], 0);
            EXPECT_EQ(platform::getMouseButtons(), 0);
        }
        // The press of W was dropped, so its release changes nothing, and Q, code 0x10, is the
        // only press reported.
        sdlEvents::pushKey(window, SDL_SCANCODE_W, false);
        sdlEvents::pushKey(window, SDL_SCANCODE_Q, true);
        drain();
        ASSERT_EQ(platform::readKeyboardState(state, pressed), 1);
        EXPECT_EQ(pressed[0], 0x10);
        // Lets Q go and reads once more, so that the next dialog starts with no key down.
        sdlEvents::pushKey(window, SDL_SCANCODE_Q, false);
        drain();
        platform::readKeyboardState(state);
    }
}
