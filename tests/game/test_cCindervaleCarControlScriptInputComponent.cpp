// The racing car's key map and the split-screen join: pulses and held keys, the joystick pedals
// on one or two axes, the profile's keys moving codes but not bindings, the routing of events.

#include "engine/game/cindervale/cCindervaleCarControlScriptInputComponent.h"
#include "engine/kernel/IInput.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

namespace cCindervaleCarControlScriptInputComponentTests {

using C = cCindervaleCarControlScriptInputComponent;

// Checks how the car's key map turns key and axis events into floats. Each tBound binds every
// default key code to its own slot in values, so values[index] shows what an event for that index
// wrote. The tests send events straight to the component by index, and the last one joins two such
// maps into one for split screen.
struct tBound {
    C keys;
    float values[C::NUM_KEYS] = {};
    tBound()
    {
        // The component keeps these addresses, so a tBound must not be moved or copied after this.
        for (uint16_t i = 0; i < C::NUM_KEYS; i++)
            keys.bindKey(C::DEFAULT_KEYMAP[i], &values[i]);
    }
};

TEST(CindervaleCarInput, DefaultKeyMap)
{
    C keys;
    // Position counts: the order is that of the key indices. A key added without a code here is
    // compared with 0.
    const uint16_t expected[C::NUM_KEYS] = {200, 208, 203, 205, 19, 31, 46, 30, 60, 301,
                                            300, 32,  305, 33,  468, 469, 472, 464, 45};
    ASSERT_EQ(keys.getNumKeys(), C::NUM_KEYS);
    for (uint16_t i = 0; i < C::NUM_KEYS; i++) {
        EXPECT_EQ(keys.getKeymapCode(i), expected[i]) << i;
        EXPECT_EQ(keys.getControlState(i), 0) << i;
    }
}

TEST(CindervaleCarInput, ResetCameraAndAiKeysArePulsesTheOthersHold)
{
    tBound car;
    for (uint16_t index : {C::KEY_RESET, C::KEY_CHANGE_CAMERA, C::KEY_AI_CONTROL, C::KEY_ACCELERATE, C::KEY_HANDBRAKE}) {
        // A pulse key reads 1 on the press and drops to 0 on the first held event; the others stay
        // at 1 until the release.
        const bool pulse = index == C::KEY_RESET || index == C::KEY_CHANGE_CAMERA || index == C::KEY_AI_CONTROL;
        car.keys.handleKeyevent(index, IInput::EVENT_PRESS);
        EXPECT_EQ(car.values[index], 1.0f) << index;
        car.keys.handleKeyevent(index, IInput::EVENT_HELD);
        EXPECT_EQ(car.values[index], pulse ? 0.0f : 1.0f) << index;
        car.keys.handleKeyevent(index, IInput::EVENT_RELEASE);
        EXPECT_EQ(car.values[index], 0.0f) << index;
    }
}

TEST(CindervaleCarInput, PedalsOnOneAxisSplitItAtTheCentre)
{
    tBound car;
    car.keys.setKeymapCode(301, 1);  // the brake on the accelerate axis
    // With both pedals on code 301 the axis is split: 0.25 gives accelerate 1 - 2 * 0.25 = 0.5,
    // and 1 gives brake 2 * 1 - 1 = 1.
    const struct {
        float axis, accelerate, brake;
    } cases[] = {{0.5f, 0.0f, 0.0f}, {0.0f, 1.0f, 0.0f}, {1.0f, 0.0f, 1.0f}, {0.25f, 0.5f, 0.0f}};
    for (const auto& c : cases) {
        car.keys.handleAxisEvent(C::JOY_ACCELERATE, c.axis);
        car.keys.handleAxisEvent(C::JOY_BRAKE, c.axis);
        EXPECT_FLOAT_EQ(car.values[C::JOY_ACCELERATE], c.accelerate) << c.axis;
        EXPECT_FLOAT_EQ(car.values[C::JOY_BRAKE], c.brake) << c.axis;
    }
}

// Each pedal reads 1 - axis, so 0.25 gives 0.75; steering passes unchanged.
TEST(CindervaleCarInput, PedalsOnTwoAxesReadTheInvertedAxis)
{
    tBound car;
    car.keys.handleAxisEvent(C::JOY_ACCELERATE, 0.25f);
    car.keys.handleAxisEvent(C::JOY_BRAKE, 0.75f);
    car.keys.handleAxisEvent(C::JOY_STEERING, 0.75f);
    EXPECT_FLOAT_EQ(car.values[C::JOY_ACCELERATE], 0.75f);
    EXPECT_FLOAT_EQ(car.values[C::JOY_BRAKE], 0.25f);
    EXPECT_FLOAT_EQ(car.values[C::JOY_STEERING], 0.75f);
}

TEST(CindervaleCarInput, ProfileKeysMoveCodesNotBindings)
{
    cCaptureLog log;
    tBound car;
    // The second argument is the profile's control id, not a key index: the handbrake is id 2 here
    // but stands at index 7 in the default map.
    car.keys.setKeymapCode(57, 0);   // accelerate on space
    car.keys.setKeymapCode(304, 3);  // left on a joystick axis: the steering index moves
    car.keys.setKeymapCode(303, 2);  // handbrake on an axis: nothing
    car.keys.setKeymapCode(16, 7);   // change camera on Q
    car.keys.setKeymapCode(16, 10);  // no such control key
    EXPECT_EQ(car.keys.getKeymapCode(C::KEY_ACCELERATE), 57);
    EXPECT_EQ(car.keys.getKeymapCode(C::JOY_STEERING), 304);
    EXPECT_EQ(car.keys.getKeymapCode(C::KEY_HANDBRAKE), 30);
    EXPECT_EQ(car.keys.getKeymapCode(C::KEY_CHANGE_CAMERA), 16);
    EXPECT_EQ(log.count("ASSERT keyId < cCindervaleProfile::NUM_CONTROL_KEY"), 1) << log.all();
    car.keys.handleKeyevent(C::KEY_ACCELERATE, IInput::EVENT_PRESS);
    EXPECT_EQ(car.values[C::KEY_ACCELERATE], 1.0f);
}

TEST(CindervaleCarInput, SplitScreenRoutesEachKeyToItsOwner)
{
    tBound first;
    tBound second;
    cCindervaleSplitScreenCarControlScriptInputComponent joined;
    EXPECT_EQ(joined.getNumKeys(), 0);
    // The second argument fills the lower half: first's keys are 0 to 18 for controller 0,
    // second's are 19 to 37 for controller 1. Index 19 therefore reaches second as index 0.
    joined.join(&second.keys, &first.keys);
    ASSERT_EQ(joined.getNumKeys(), 2 * C::NUM_KEYS);
    EXPECT_EQ(joined.getControllerID(0), 0);
    EXPECT_EQ(joined.getControllerID(C::NUM_KEYS), 1);
    EXPECT_EQ(joined.getKeymapCode(C::NUM_KEYS), 200);
    joined.handleKeyevent(C::NUM_KEYS, IInput::EVENT_PRESS);
    EXPECT_EQ(second.values[C::KEY_ACCELERATE], 1.0f);
    EXPECT_EQ(first.values[C::KEY_ACCELERATE], 0.0f);
    joined.handleKeyevent(C::KEY_LEFT, IInput::EVENT_PRESS);
    EXPECT_EQ(first.values[C::KEY_LEFT], 1.0f);
    joined.handleAxisEvent(C::NUM_KEYS + C::JOY_STEERING, 0.3f);
    EXPECT_FLOAT_EQ(second.values[C::JOY_STEERING], 0.3f);
}

} // namespace cCindervaleCarControlScriptInputComponentTests
