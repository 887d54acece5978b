/*
 * Drives the joystick layer through a virtual pad and checks what callers read back. The fixture
 * opens the joystick system and then the pad's device, and teardown closes them in the reverse
 * order. Tests set raw values on the pad, and pollJoystick has to run before readJoystickState so
 * that the new values are seen. Rumble travels the other way, from the platform call to counters
 * on the pad.
 */
#include "platform/input/platformJoystick.h"
#include "support/sdlEvents.h"

#include <gtest/gtest.h>

namespace {

class PlatformJoystick : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(pad.ok()) << SDL_GetError();
        ASSERT_TRUE(platform::openJoysticks());
        device = platform::openJoystick(pad.deviceIndex);
        ASSERT_NE(device, nullptr);
    }
    void TearDown() override
    {
        // Also runs when SetUp stopped early, in which case device is still null.
        platform::closeJoystick(device);
        platform::closeJoysticks();
    }

    sdlEvents::cVirtualJoystick pad;
    platform::tJoystick* device = nullptr;
};

} // namespace

TEST_F(PlatformJoystick, ListsTheAxesInDirectInputOrder)
{
    platform::tJoystickCaps caps;
    ASSERT_TRUE(platform::getJoystickCaps(device, caps));
    EXPECT_EQ(caps.nButton, 12);
    EXPECT_TRUE(caps.hasPov);
    EXPECT_TRUE(caps.forceFeedback);
    platform::tJoystickAxisInfo axes[platform::MAX_JOYSTICK_AXES];
    ASSERT_EQ(platform::getJoystickAxes(device, axes, platform::MAX_JOYSTICK_AXES), 8);
    const platform::tJoystickAxisType types[] = {
        platform::AXIS_X, platform::AXIS_Y, platform::AXIS_Z, platform::AXIS_RX,
        platform::AXIS_RY, platform::AXIS_RZ, platform::AXIS_SLIDER, platform::AXIS_SLIDER,
    };
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(axes[i].type, types[i]);
        // Only the first two axes, X and Y, are expected to report force feedback.
        EXPECT_EQ(axes[i].forceFeedback, i < 2);
    }
}

TEST_F(PlatformJoystick, ReadsTheStateInDirectInputRanges)
{
    pad.setAxis(0, -32768);
    pad.setAxis(1, 32767);
    pad.setAxis(6, 0);
    pad.setAxis(7, 16384);
    pad.setButton(3, true);
    ASSERT_TRUE(platform::pollJoystick(device));
    platform::tJoystickState state;
    ASSERT_TRUE(platform::readJoystickState(device, state));
    // Raw values are shifted by 32768: -32768 becomes 0, 32767 becomes 65535 and 16384 becomes
    // 49152. Axis 2 was not set and rests at the middle, 32768. Raw axes 6 and 7 arrive as the two
    // sliders.
    EXPECT_EQ(state.axis[0], 0);
    EXPECT_EQ(state.axis[1], 65535);
    EXPECT_EQ(state.axis[2], 32768);
    EXPECT_EQ(state.slider[0], 32768);
    EXPECT_EQ(state.slider[1], 49152);
    EXPECT_EQ(state.buttons[3], 0x80);
    EXPECT_EQ(state.buttons[2], 0);
    EXPECT_EQ(state.pov, 0xFFFFFFFFu);
}

TEST_F(PlatformJoystick, HatDirectionsBecomeHundredthsOfDegrees)
{
    // Angles run clockwise from up, so right-up is 45 degrees, or 4500. Centred needs a value
    // outside the circle because 0 already means up.
    const struct { uint8_t hat; uint32_t pov; } cases[] = {
        {SDL_HAT_UP, 0}, {SDL_HAT_RIGHTUP, 4500}, {SDL_HAT_RIGHT, 9000}, {SDL_HAT_RIGHTDOWN, 13500},
        {SDL_HAT_DOWN, 18000}, {SDL_HAT_LEFTDOWN, 22500}, {SDL_HAT_LEFT, 27000}, {SDL_HAT_LEFTUP, 31500},
        {SDL_HAT_CENTERED, 0xFFFFFFFFu},
    };
    for (const auto& c : cases) {
        pad.setHat(c.hat);
        ASSERT_TRUE(platform::pollJoystick(device));
        platform::tJoystickState state;
        ASSERT_TRUE(platform::readJoystickState(device, state));
        EXPECT_EQ(state.pov, c.pov) << int(c.hat);
    }
}

TEST_F(PlatformJoystick, RumbleReachesTheDevice)
{
    EXPECT_TRUE(platform::rumbleJoystick(device, 1000, 2000, 500));
    EXPECT_EQ(pad.rumbleCalls, 1);
    // The two strengths differ so that swapping them would fail.
    EXPECT_EQ(pad.lastLow, 1000);
    EXPECT_EQ(pad.lastHigh, 2000);
}
