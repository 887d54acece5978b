#include "platform/input/inputEvents.h"
#include "platform/input/platformMouse.h"

#include <SDL.h>
#include <gtest/gtest.h>

namespace {

void button(bool down)
{
    SDL_Event event{};
    event.type = down ? SDL_MOUSEBUTTONDOWN : SDL_MOUSEBUTTONUP;
    event.button.button = SDL_BUTTON_LEFT;
    event.button.x = 10;
    event.button.y = 20;
    platform::handleMouseEvent(event);
}

} // namespace

// The game reads the buttons once a frame: a click that begins and ends within one slow frame
// must still be seen once, and a held button stays down until it is let go.
TEST(MouseButtons, AClickBetweenTwoReadsIsSeenOnceAndAHeldButtonStaysDown)
{
    platform::clearMouseState();
    button(true);
    button(false);
    EXPECT_EQ(platform::getMouseButtons(), platform::MOUSE_LEFT);
    EXPECT_EQ(platform::getMouseButtons(), 0);

    button(true);
    EXPECT_EQ(platform::getMouseButtons(), platform::MOUSE_LEFT);
    EXPECT_EQ(platform::getMouseButtons(), platform::MOUSE_LEFT);
    button(false);
    EXPECT_EQ(platform::getMouseButtons(), 0);

    button(true);
    button(false);
    platform::clearMouseState();
    EXPECT_EQ(platform::getMouseButtons(), 0);
}

// A double click quicker than the frames: each press is seen, with a release between them, as
// is a click that follows a held button's release before the next read.
TEST(MouseButtons, TwoClicksBetweenReadsAreTwoPresses)
{
    platform::clearMouseState();
    button(true);
    button(false);
    button(true);
    button(false);
    const uint8_t expected[] = {platform::MOUSE_LEFT, 0, platform::MOUSE_LEFT, 0, 0};
    for (uint8_t buttons : expected)
        EXPECT_EQ(platform::getMouseButtons(), buttons);

    button(true);
    EXPECT_EQ(platform::getMouseButtons(), platform::MOUSE_LEFT);
    button(false);
    button(true);
    EXPECT_EQ(platform::getMouseButtons(), 0);
    EXPECT_EQ(platform::getMouseButtons(), platform::MOUSE_LEFT);
    EXPECT_EQ(platform::getMouseButtons(), platform::MOUSE_LEFT);
    platform::clearMouseState();
}
