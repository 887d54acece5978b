// The key map of the second castle game's dialogs: presses pulse for one frame, a stick leaning
// to one side presses its direction every 0.2 seconds, and binding follows the key codes.

#include "engine/game/brastel2/cBrastel2GameWindowInputComponent.h"
#include "engine/kernel/IInput.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"
#include "support/cTestKernelTimer.h"

#include <gtest/gtest.h>

namespace cBrastel2GameWindowInputComponentTests {

using tKeys = cBrastel2GameWindowInputComponent;

uint16_t control(tKeys& keys, uint16_t code)
{
    for (uint16_t i = 0; i < keys.getNumKeys(); ++i)
        if (keys.getKeymapCode(i) == code)
            return i;
    return 0xFFFF;
}

TEST(Brastel2DialogKeys, APressPulsesForOneFrameWhateverTheKey)
{
    cCaptureLog log;
    tKeys keys;
    float confirm = -1.0f, back = -1.0f;
    for (uint16_t code : {28, 156, 400})
        keys.bindControl(code, &confirm);
    keys.bindControl(1, &back);
    struct tCase {
        uint16_t code;
        uint32_t event;
        float value;   // -1: left as it was
    };
    const tCase cases[] = {
        {28, IInput::EVENT_PRESS, 1.0f}, {28, IInput::EVENT_HELD, 0.0f}, {28, IInput::EVENT_HELD, 0.0f},
        {28, IInput::EVENT_RELEASE, 0.0f}, {156, IInput::EVENT_PRESS, 1.0f}, {400, IInput::EVENT_RELEASE, 0.0f},
        {28, 3, -1.0f},   // no event the map knows
    };
    for (const tCase& c : cases) {
        confirm = -1.0f;
        keys.handleKeyevent(control(keys, c.code), c.event);
        EXPECT_EQ(confirm, c.value) << c.code << " event " << c.event;
    }
    keys.handleKeyevent(control(keys, 1), IInput::EVENT_PRESS);
    EXPECT_EQ(back, 1.0f);
    // Unbound controls and indices past the map are left alone.
    keys.handleKeyevent(control(keys, 200), IInput::EVENT_PRESS);
    keys.handleKeyevent(40, IInput::EVENT_PRESS);
    keys.setControlValue(40, 1.0f);
    EXPECT_EQ(log.count("ASSERT"), 0);
    keys.handleKeyevent(control(keys, 28), 9);
    EXPECT_EQ(log.count("ASSERT FAILED"), 1);
    EXPECT_EQ(keys.getKeymapCode(32), 0);
    EXPECT_TRUE(log.contains("index < nKeymap"));
}

TEST(Brastel2DialogKeys, KeyMapHoldsThirtyTwoControlsInOrder)
{
    tKeys keys;
    const uint16_t codes[] = {200, 208, 203, 205, 28,  240, 241, 243, 1,   17,  31,  30,  32,  156, 480, 482,
                              483, 481, 488, 457, 455, 454, 456, 463, 450, 453, 452, 451, 300, 301, 400, 401};
    ASSERT_EQ(keys.getNumKeys(), 32);
    for (uint16_t i = 0; i < 32; ++i) {
        EXPECT_EQ(keys.getKeymapCode(i), codes[i]) << i;
        EXPECT_EQ(keys.getControlState(i), 0) << i;
    }
    // A second binding of a code replaces the first; a code no control carries binds nothing.
    float first = 0.0f, second = 0.0f, stray = 0.0f;
    keys.bindControl(203, &first);
    keys.bindControl(203, &second);
    keys.bindControl(999, &stray);
    keys.handleKeyevent(2, IInput::EVENT_PRESS);
    EXPECT_EQ(first, 0.0f);
    EXPECT_EQ(second, 1.0f);
    for (uint16_t i = 0; i < 32; ++i)
        EXPECT_NE(keys.getBoundFloat(i), &stray);
}

// A stick held fully left presses left at once and then every 0.2 seconds; in between the
// direction reads 0 (held). A stick at 0.75 presses nothing. The axis float takes every value.
TEST(Brastel2DialogKeys, AStickLeaningToOneSidePressesItsDirectionEveryFifthOfASecond)
{
    cLocalKernel local;
    cTestKernelTimer clock;
    local.kernel.instance(ClassID::KERNEL_TIMER) = &clock;
    tKeys keys;
    float left = -1.0f, right = -1.0f, up = -1.0f, axis = -1.0f;
    keys.bindControl(452, &left);
    keys.bindControl(451, &right);
    keys.bindControl(450, &up);
    keys.bindControl(300, &axis);
    struct tStep {
        float seconds;
        float value;
        float left;   // -1: untouched since the step before
    };
    const tStep steps[] = {
        {10.0f, 0.0f, 1.0f}, {10.05f, 0.0f, 0.0f}, {10.15f, 0.0f, 0.0f}, {10.3f, 0.0f, 1.0f},
        {10.35f, 0.1f, 0.0f}, {10.6f, 0.25f, -1.0f},   // d = -0.5: not far enough
        {10.7f, 0.0f, 1.0f},
    };
    for (const tStep& s : steps) {
        clock.seconds = s.seconds;
        left = -1.0f;
        keys.handleAxisEvent(control(keys, 300), s.value);
        EXPECT_EQ(left, s.left) << s.seconds;
        EXPECT_EQ(axis, s.value) << s.seconds;
    }
    EXPECT_EQ(right, -1.0f);
    // The y axis keeps its own clock: pushed up it presses north at once.
    keys.handleAxisEvent(control(keys, 301), 0.0f);
    EXPECT_EQ(up, 1.0f);
    clock.seconds = 10.75f;
    keys.handleAxisEvent(control(keys, 300), 1.0f);
    EXPECT_EQ(right, 0.0f);   // the x axis pressed 0.05 s ago
    // Other controls never press directions.
    left = -1.0f;
    keys.handleAxisEvent(control(keys, 240), 0.0f);
    EXPECT_EQ(left, -1.0f);
    local.kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
}

} // namespace cBrastel2GameWindowInputComponentTests
