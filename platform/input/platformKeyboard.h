#pragma once

#include <cstdint>

namespace platform {

// Keyboard keys are numbered as the DirectInput scan codes that key maps, hot keys and key
// names use (1 escape, 2..11 the digits, 28 enter, 30 A, 57 space, 200 up, ...; 0 = no key).
// The state table holds one byte per code, bit 0x80 set while the key is down; it follows the
// key events that the message pump reads, so injected events move it too.
constexpr int NUM_KEY_CODES = 256;
constexpr uint8_t KEY_DOWN = 0x80;

// The code of an SDL scancode, 0 for a key without one.
uint8_t keyCodeFromScancode(int scancode);
// The SDL scancode of a code, 0 (SDL_SCANCODE_UNKNOWN) for a code without a key.
int scancodeFromKeyCode(uint8_t code);

// Copies the state table, as the engine reads it once a frame. A key pressed since the last read
// counts as down even when it was released again before this read: a tap shorter than a frame
// is seen for one frame, and released in the next. A key down at the last read that was released
// and pressed again since reads as released, and as pressed in the next read: a release shorter
// than a frame is no hold. The keys pressed since the last read go to `pressed` (when given) in
// the order they were first pressed, each once; returns their number. Keys typed faster than the
// frame rate come in one read, and their order is what text needs.
int readKeyboardState(uint8_t state[NUM_KEY_CODES], uint8_t pressed[NUM_KEY_CODES] = nullptr);
// Whether the key is down now.
bool isKeyDown(uint8_t code);

} // namespace platform
