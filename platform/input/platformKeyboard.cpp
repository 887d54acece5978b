#include "platform/input/platformKeyboard.h"

#include "platform/input/inputEvents.h"

#include <SDL.h>

#include <array>
#include <cstring>

namespace platform {

namespace {

struct tKeyPair {
    uint8_t code;
    SDL_Scancode scancode;
};

// The scan-code numbering of a PC keyboard as DirectInput reports it; keys it has no code for
// (and codes SDL has no key for) are left out.
constexpr tKeyPair keyPairs[] = {
    {0x01, SDL_SCANCODE_ESCAPE},
    {0x02, SDL_SCANCODE_1}, {0x03, SDL_SCANCODE_2}, {0x04, SDL_SCANCODE_3}, {0x05, SDL_SCANCODE_4},
    {0x06, SDL_SCANCODE_5}, {0x07, SDL_SCANCODE_6}, {0x08, SDL_SCANCODE_7}, {0x09, SDL_SCANCODE_8},
    {0x0A, SDL_SCANCODE_9}, {0x0B, SDL_SCANCODE_0},
    {0x0C, SDL_SCANCODE_MINUS}, {0x0D, SDL_SCANCODE_EQUALS}, {0x0E, SDL_SCANCODE_BACKSPACE},
    {0x0F, SDL_SCANCODE_TAB},
    {0x10, SDL_SCANCODE_Q}, {0x11, SDL_SCANCODE_W}, {0x12, SDL_SCANCODE_E}, {0x13, SDL_SCANCODE_R},
    {0x14, SDL_SCANCODE_T}, {0x15, SDL_SCANCODE_Y}, {0x16, SDL_SCANCODE_U}, {0x17, SDL_SCANCODE_I},
    {0x18, SDL_SCANCODE_O}, {0x19, SDL_SCANCODE_P},
    {0x1A, SDL_SCANCODE_LEFTBRACKET}, {0x1B, SDL_SCANCODE_RIGHTBRACKET}, {0x1C, SDL_SCANCODE_RETURN},
    {0x1D, SDL_SCANCODE_LCTRL},
    {0x1E, SDL_SCANCODE_A}, {0x1F, SDL_SCANCODE_S}, {0x20, SDL_SCANCODE_D}, {0x21, SDL_SCANCODE_F},
    {0x22, SDL_SCANCODE_G}, {0x23, SDL_SCANCODE_H}, {0x24, SDL_SCANCODE_J}, {0x25, SDL_SCANCODE_K},
    {0x26, SDL_SCANCODE_L},
    {0x27, SDL_SCANCODE_SEMICOLON}, {0x28, SDL_SCANCODE_APOSTROPHE}, {0x29, SDL_SCANCODE_GRAVE},
    {0x2A, SDL_SCANCODE_LSHIFT}, {0x2B, SDL_SCANCODE_BACKSLASH},
    {0x2C, SDL_SCANCODE_Z}, {0x2D, SDL_SCANCODE_X}, {0x2E, SDL_SCANCODE_C}, {0x2F, SDL_SCANCODE_V},
    {0x30, SDL_SCANCODE_B}, {0x31, SDL_SCANCODE_N}, {0x32, SDL_SCANCODE_M},
    {0x33, SDL_SCANCODE_COMMA}, {0x34, SDL_SCANCODE_PERIOD}, {0x35, SDL_SCANCODE_SLASH},
    {0x36, SDL_SCANCODE_RSHIFT}, {0x37, SDL_SCANCODE_KP_MULTIPLY}, {0x38, SDL_SCANCODE_LALT},
    {0x39, SDL_SCANCODE_SPACE}, {0x3A, SDL_SCANCODE_CAPSLOCK},
    {0x3B, SDL_SCANCODE_F1}, {0x3C, SDL_SCANCODE_F2}, {0x3D, SDL_SCANCODE_F3}, {0x3E, SDL_SCANCODE_F4},
    {0x3F, SDL_SCANCODE_F5}, {0x40, SDL_SCANCODE_F6}, {0x41, SDL_SCANCODE_F7}, {0x42, SDL_SCANCODE_F8},
    {0x43, SDL_SCANCODE_F9}, {0x44, SDL_SCANCODE_F10},
    {0x45, SDL_SCANCODE_NUMLOCKCLEAR}, {0x46, SDL_SCANCODE_SCROLLLOCK},
    {0x47, SDL_SCANCODE_KP_7}, {0x48, SDL_SCANCODE_KP_8}, {0x49, SDL_SCANCODE_KP_9},
    {0x4A, SDL_SCANCODE_KP_MINUS},
    {0x4B, SDL_SCANCODE_KP_4}, {0x4C, SDL_SCANCODE_KP_5}, {0x4D, SDL_SCANCODE_KP_6},
    {0x4E, SDL_SCANCODE_KP_PLUS},
    {0x4F, SDL_SCANCODE_KP_1}, {0x50, SDL_SCANCODE_KP_2}, {0x51, SDL_SCANCODE_KP_3},
    {0x52, SDL_SCANCODE_KP_0}, {0x53, SDL_SCANCODE_KP_PERIOD},
    {0x56, SDL_SCANCODE_NONUSBACKSLASH}, {0x57, SDL_SCANCODE_F11}, {0x58, SDL_SCANCODE_F12},
    {0x64, SDL_SCANCODE_F13}, {0x65, SDL_SCANCODE_F14}, {0x66, SDL_SCANCODE_F15},
    {0x70, SDL_SCANCODE_INTERNATIONAL2}, {0x73, SDL_SCANCODE_INTERNATIONAL1},
    {0x79, SDL_SCANCODE_INTERNATIONAL4}, {0x7B, SDL_SCANCODE_INTERNATIONAL5},
    {0x7D, SDL_SCANCODE_INTERNATIONAL3}, {0x8D, SDL_SCANCODE_KP_EQUALS},
    {0x90, SDL_SCANCODE_AUDIOPREV}, {0x99, SDL_SCANCODE_AUDIONEXT},
    {0x9C, SDL_SCANCODE_KP_ENTER}, {0x9D, SDL_SCANCODE_RCTRL},
    {0xA0, SDL_SCANCODE_AUDIOMUTE}, {0xA2, SDL_SCANCODE_AUDIOPLAY}, {0xA4, SDL_SCANCODE_AUDIOSTOP},
    {0xAE, SDL_SCANCODE_VOLUMEDOWN}, {0xB0, SDL_SCANCODE_VOLUMEUP}, {0xB2, SDL_SCANCODE_AC_HOME},
    {0xB3, SDL_SCANCODE_KP_COMMA}, {0xB5, SDL_SCANCODE_KP_DIVIDE}, {0xB7, SDL_SCANCODE_PRINTSCREEN},
    {0xB8, SDL_SCANCODE_RALT},
    {0xC5, SDL_SCANCODE_PAUSE}, {0xC7, SDL_SCANCODE_HOME}, {0xC8, SDL_SCANCODE_UP},
    {0xC9, SDL_SCANCODE_PAGEUP}, {0xCB, SDL_SCANCODE_LEFT}, {0xCD, SDL_SCANCODE_RIGHT},
    {0xCF, SDL_SCANCODE_END}, {0xD0, SDL_SCANCODE_DOWN}, {0xD1, SDL_SCANCODE_PAGEDOWN},
    {0xD2, SDL_SCANCODE_INSERT}, {0xD3, SDL_SCANCODE_DELETE},
    {0xDB, SDL_SCANCODE_LGUI}, {0xDC, SDL_SCANCODE_RGUI}, {0xDD, SDL_SCANCODE_APPLICATION},
    {0xDE, SDL_SCANCODE_POWER}, {0xDF, SDL_SCANCODE_SLEEP},
};

struct tKeyTables {
    std::array<uint8_t, SDL_NUM_SCANCODES> codeOfScancode{};
    std::array<int, NUM_KEY_CODES> scancodeOfCode{};
    tKeyTables()
    {
        for (const tKeyPair& pair : keyPairs) {
            codeOfScancode[pair.scancode] = pair.code;
            scancodeOfCode[pair.code] = pair.scancode;
        }
    }
};

const tKeyTables& keyTables()
{
    static const tKeyTables tables;
    return tables;
}

uint8_t keyState[NUM_KEY_CODES];
// KEY_DOWN for each key pressed since the last read of the table.
uint8_t pressedSinceRead[NUM_KEY_CODES];
// Set for each key released since the last read.
bool releasedSinceRead[NUM_KEY_CODES];
// What the last read gave.
uint8_t lastRead[NUM_KEY_CODES];
// Those keys in the order of their first press since the last read.
uint8_t pressOrder[NUM_KEY_CODES];
int nPressOrder = 0;

} // namespace

uint8_t keyCodeFromScancode(int scancode)
{
    if (scancode <= 0 || scancode >= SDL_NUM_SCANCODES)
        return 0;
    return keyTables().codeOfScancode[scancode];
}

int scancodeFromKeyCode(uint8_t code)
{
    return keyTables().scancodeOfCode[code];
}

int readKeyboardState(uint8_t state[NUM_KEY_CODES], uint8_t pressed[NUM_KEY_CODES])
{
    // A key that was down at the last read and was released and pressed again since would read
    // as held, and its new press would be lost: it reads as released now, and its press is kept
    // for the next read.
    bool pressKept[NUM_KEY_CODES] = {};
    for (int code = 0; code < NUM_KEY_CODES; ++code) {
        if (lastRead[code] && releasedSinceRead[code]) {
            state[code] = 0;
            pressKept[code] = pressedSinceRead[code] != 0;
        } else {
            state[code] = keyState[code] | pressedSinceRead[code];
        }
        lastRead[code] = state[code];
    }
    int nPressed = 0;
    int nKept = 0;
    for (int i = 0; i < nPressOrder; ++i) {
        const uint8_t code = pressOrder[i];
        if (pressKept[code])
            pressOrder[nKept++] = code;
        else if (pressed)
            pressed[nPressed++] = code;
        else
            ++nPressed;
    }
    std::memset(releasedSinceRead, 0, sizeof(releasedSinceRead));
    for (int code = 0; code < NUM_KEY_CODES; ++code)
        if (!pressKept[code])
            pressedSinceRead[code] = 0;
    nPressOrder = nKept;
    return nPressed;
}

bool isKeyDown(uint8_t code)
{
    return (keyState[code] & KEY_DOWN) != 0;
}

void handleKeyboardEvent(const SDL_Event& event)
{
    if (event.type != SDL_KEYDOWN && event.type != SDL_KEYUP)
        return;
    const uint8_t code = keyCodeFromScancode(event.key.keysym.scancode);
    if (code == 0)
        return;
    keyState[code] = event.type == SDL_KEYDOWN ? KEY_DOWN : 0;
    if (event.type == SDL_KEYUP)
        releasedSinceRead[code] = true;
    // The system repeats a held key: no new press. Taken for one, a repeat shortly before the
    // key's release read as a press after it, and a held menu key moved twice.
    if (event.type == SDL_KEYDOWN && event.key.repeat)
        return;
    if (event.type == SDL_KEYDOWN && !pressedSinceRead[code]) {
        pressedSinceRead[code] = KEY_DOWN;
        pressOrder[nPressOrder++] = code;
    }
}

void settleKeyboardState(const uint8_t* heldNow, int nScancodes)
{
    for (int code = 0; code < NUM_KEY_CODES; ++code) {
        const int scancode = keyTables().scancodeOfCode[code];
        const bool held = heldNow && scancode > 0 && scancode < nScancodes && heldNow[scancode];
        // A key pressed while the dialog was open would read as a new press: it is not down.
        keyState[code] = held && lastRead[code] ? KEY_DOWN : 0;
    }
    std::memset(pressedSinceRead, 0, sizeof(pressedSinceRead));
    std::memset(releasedSinceRead, 0, sizeof(releasedSinceRead));
    nPressOrder = 0;
}

void clearKeyboardState()
{
    std::memset(keyState, 0, sizeof(keyState));
    std::memset(pressedSinceRead, 0, sizeof(pressedSinceRead));
    std::memset(releasedSinceRead, 0, sizeof(releasedSinceRead));
    std::memset(lastRead, 0, sizeof(lastRead));
    nPressOrder = 0;
}

} // namespace platform
