// The player's key map: what each key writes into its float, the keys that pulse, the controls
// that fire while running, and the typed cheat sequences.

#include "brastel2TestSupport.h"

#include "engine/game/brastel2/cBrastel2PlayerControlScriptInputComponent.h"
#include "engine/kernel/IInput.h"

#include <gtest/gtest.h>


namespace cBrastel2PlayerControlScriptInputComponentTests {

using tKeys = cBrastel2PlayerControlScriptInputComponent;

// The control index of a key code and modifier mask.
uint16_t control(tKeys& keys, uint16_t code, uint8_t mask = 0)
{
    for (uint16_t i = 0; i < keys.getNumKeys(); ++i)
        if (keys.getKeymapCode(i) == code && keys.getControlState(i) == mask)
            return i;
    return 0xFFFF;
}

TEST(Brastel2PlayerKeys, HeldKeysStayAndEscapeAndReturnPulse)
{
    tKeys keys;
    float up = -1.0f, escape = -1.0f, enter = -1.0f, running = -1.0f;
    keys.bindControl(200, &up);
    keys.bindControl(17, &up);
    keys.bindControl(1, &escape);
    keys.bindControl(28, &enter);
    keys.bindControl(29, &running);
    struct tCase {
        uint16_t code;
        uint8_t mask;
        float* target;
        uint32_t event;
        float value;
    } cases[] = {
        {200, 0, &up, IInput::EVENT_PRESS, 1.0f},
        {200, 0, &up, IInput::EVENT_HELD, 1.0f},
        {200, 0, &up, IInput::EVENT_RELEASE, 0.0f},
        {200, IInput::MODIFIER_CTRL, &up, IInput::EVENT_HELD, 1.0f},   // steering while running
        {17, IInput::MODIFIER_CTRL, &up, IInput::EVENT_PRESS, 1.0f},
        {1, 0, &escape, IInput::EVENT_PRESS, 1.0f},
        {1, 0, &escape, IInput::EVENT_HELD, 0.0f},
        {28, 0, &enter, IInput::EVENT_PRESS, 1.0f},
        {28, 0, &enter, IInput::EVENT_HELD, 0.0f},
        {29, 0, &running, IInput::EVENT_HELD, 1.0f},
    };
    for (const tCase& c : cases) {
        const uint16_t index = control(keys, c.code, c.mask);
        ASSERT_LT(index, keys.getNumKeys()) << c.code;
        *c.target = -1.0f;
        keys.handleKeyevent(index, c.event);
        EXPECT_EQ(*c.target, c.value) << "key " << c.code << " mask " << int(c.mask) << " event " << c.event;
    }
    EXPECT_EQ(keys.getNumKeys(), 82);
    // The mouse axes take their values as given.
    float mouseX = 0.0f;
    keys.bindControl(240, &mouseX);
    keys.handleAxisEvent(control(keys, 240), 321.0f);
    EXPECT_EQ(mouseX, 321.0f);
}

TEST(Brastel2PlayerKeys, LetterKeysAreTheKeyboardsScanCodes)
{
    // Each row's first and last letter, and the codes around the rows.
    const struct {
        uint16_t code;
        char letter;
    } cases[] = {
        {16, 'Q'}, {17, 'W'}, {20, 'T'}, {25, 'P'},
        {30, 'A'}, {31, 'S'}, {35, 'H'}, {38, 'L'},
        {44, 'Z'}, {46, 'C'}, {50, 'M'},
        {0, 0}, {1, 0}, {2, 0}, {15, 0}, {26, 0}, {28, 0}, {29, 0}, {39, 0}, {43, 0}, {51, 0},
        {57, 0}, {200, 0}, {0xFFFF, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(tKeys::letterOf(c.code), c.letter) << "code " << c.code;
}

TEST(Brastel2PlayerKeys, LettersAdvanceTheTypedSequences)
{
    brastel2test::cBrastel2ScriptKernel registry;   // a completed sequence calls the game
    tKeys keys;
    keys.addCheat("PLUMTREES", "cheatKillEveryEnemy");
    keys.addCheat("PLUMTREES", "second name");   // the entry is taken over, not doubled
    keys.addCheat("AB1", "never");
    ASSERT_EQ(keys.nCheat(), 2);
    EXPECT_STREQ(keys.getCheat(0).name, "second name");

    auto type = [&keys](const char* letters) {
        for (const char* c = letters; *c; ++c) {
            uint16_t code = 0;
            for (uint16_t k = 0; k < 240 && !code; ++k)
                if (tKeys::letterOf(k) == *c)
                    code = k;
            if (*c == '^')
                code = 200;   // an arrow in between
            keys.handleKeyevent(control(keys, code), IInput::EVENT_PRESS);
        }
    };
    struct tCase {
        const char* typed;
        uint8_t progress;
    } cases[] = {
        {"PLUMTREES", 0},      // complete: back to the start
        {"PLU^M^TRE", 7},      // arrows do not break a sequence
        {"PLUX", 0},           // a wrong letter does
        {"PPLUMTREES", 0},     // the letter that broke it does not start it again
        {"PPLU", 0},
    };
    for (const tCase& c : cases) {
        type("QQ");   // clear any progress
        type(c.typed);
        EXPECT_EQ(keys.getCheat(0).progress, c.progress) << c.typed;
    }
    // A sequence with a character no key types never completes.
    type("AB");
    EXPECT_EQ(keys.getCheat(1).progress, 2);
    type("B");
    EXPECT_EQ(keys.getCheat(1).progress, 0);
}

} // namespace cBrastel2PlayerControlScriptInputComponentTests
