/*
 * Checks the two-way mapping between one-byte key codes and SDL scancodes. A table of known pairs
 * pins the numbering in both directions, then a sweep over the code range checks that each mapped
 * code survives the round trip. Zero stands for "no key" on both sides.
 */
#include "platform/input/platformKeyboard.h"

#include <SDL.h>
#include <gtest/gtest.h>

TEST(KeyCodes, FollowTheDirectInputScanCodeNumbering)
{
    // Several keys differ from a partner only by 0x80: Return is 0x1C and keypad Enter 0x9C, left
    // Ctrl 0x1D and right Ctrl 0x9D.
    const struct { uint8_t code; SDL_Scancode scancode; } cases[] = {
        {0x01, SDL_SCANCODE_ESCAPE}, {0x02, SDL_SCANCODE_1}, {0x0B, SDL_SCANCODE_0},
        {0x0E, SDL_SCANCODE_BACKSPACE}, {0x10, SDL_SCANCODE_Q}, {0x1C, SDL_SCANCODE_RETURN},
        {0x1D, SDL_SCANCODE_LCTRL}, {0x1E, SDL_SCANCODE_A}, {0x2A, SDL_SCANCODE_LSHIFT},
        {0x2C, SDL_SCANCODE_Z}, {0x32, SDL_SCANCODE_M}, {0x36, SDL_SCANCODE_RSHIFT},
        {0x38, SDL_SCANCODE_LALT}, {0x39, SDL_SCANCODE_SPACE}, {0x3B, SDL_SCANCODE_F1},
        {0x44, SDL_SCANCODE_F10}, {0x47, SDL_SCANCODE_KP_7}, {0x53, SDL_SCANCODE_KP_PERIOD},
        {0x57, SDL_SCANCODE_F11}, {0x58, SDL_SCANCODE_F12}, {0x9C, SDL_SCANCODE_KP_ENTER},
        {0x9D, SDL_SCANCODE_RCTRL}, {0xB5, SDL_SCANCODE_KP_DIVIDE}, {0xB8, SDL_SCANCODE_RALT},
        {0xC7, SDL_SCANCODE_HOME}, {0xC8, SDL_SCANCODE_UP}, {0xC9, SDL_SCANCODE_PAGEUP},
        {0xCB, SDL_SCANCODE_LEFT}, {0xCD, SDL_SCANCODE_RIGHT}, {0xCF, SDL_SCANCODE_END},
        {0xD0, SDL_SCANCODE_DOWN}, {0xD1, SDL_SCANCODE_PAGEDOWN}, {0xD2, SDL_SCANCODE_INSERT},
        {0xD3, SDL_SCANCODE_DELETE},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(platform::keyCodeFromScancode(c.scancode), c.code) << SDL_GetScancodeName(c.scancode);
        EXPECT_EQ(platform::scancodeFromKeyCode(c.code), c.scancode) << int(c.code);
    }
}

TEST(KeyCodes, EveryMappedCodeMapsBackAndOthersAreZero)
{
    int mapped = 0;
    for (int code = 0; code < platform::NUM_KEY_CODES; ++code) {
        const int scancode = platform::scancodeFromKeyCode(static_cast<uint8_t>(code));
        if (scancode == 0)
            continue;
        ++mapped;
        // Two codes sharing one scancode would fail here, since the scancode can lead back to only
        // one of them.
        EXPECT_EQ(platform::keyCodeFromScancode(scancode), code);
    }
    // Without this an empty table would pass, as the loop would skip every code.
    EXPECT_GT(mapped, 100);
    EXPECT_EQ(platform::scancodeFromKeyCode(0), 0);
    EXPECT_EQ(platform::keyCodeFromScancode(SDL_SCANCODE_UNKNOWN), 0);
    // The values just outside the scancode range, -1 and SDL_NUM_SCANCODES, must give 0 as well.
    EXPECT_EQ(platform::keyCodeFromScancode(-1), 0);
    EXPECT_EQ(platform::keyCodeFromScancode(SDL_NUM_SCANCODES), 0);
}
