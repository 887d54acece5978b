#pragma once

#include "engine/kernel/IInput.h"

#include <cstdint>

// The developer keys every game module binds as hot keys of input scope 0. Each function
// ignores the hot key's argument; the game modules choose which of them to bind to which key.

void quitKey(void* unused);
// The renderer alone: the window keeps its size and the view is not letterboxed.
void fullScreenKey(void* unused);
// "screenshot.bmp" in the working folder.
void screenshotKey(void* unused);
// Writes the crash report with the call stack where the key was read; the game goes on.
void crashReportKey(void* unused);
// Every frame advances 1/30 s from now on, whatever the real time, and is saved as a picture.
void startFrameCaptureKey(void* unused);
void stopFrameCaptureKey(void* unused);
// Takes the mouse exclusively on the first press, gives it back on the next.
void toggleInputModeKey(void* unused);
void reloadShadersKey(void* unused);
void reloadTexturesKey(void* unused);
// Visibility lists, config resources, LOD settings, sound configuration and physics, in order.
void reloadResourcesKey(void* unused);
void replayRecordNewKey(void* unused);
void replayRecordReplayKey(void* unused);
void replayPlayKey(void* unused);
void replayPauseKey(void* unused);
void replayStopKey(void* unused);
void replayRewindKey(void* unused);
// One frame either way, only while the replay is paused.
void replayFrameForwardKey(void* unused);
void replayFrameBackKey(void* unused);

// The process-wide flag of toggleInputModeKey (false at start).
bool isInputModeToggled();
void resetInputModeToggle();

// DirectInput keyboard codes of the keys the modules bind.
namespace debugKey {
constexpr uint16_t ESC = 1;
constexpr uint16_t F = 0x21;
constexpr uint16_t F1 = 0x3B;
constexpr uint16_t F2 = 0x3C;
constexpr uint16_t F3 = 0x3D;
constexpr uint16_t F4 = 0x3E;
constexpr uint16_t F5 = 0x3F;
constexpr uint16_t F6 = 0x40;
constexpr uint16_t F7 = 0x41;
constexpr uint16_t F8 = 0x42;
constexpr uint16_t F9 = 0x43;
constexpr uint16_t NUM_1 = 0x4F;
constexpr uint16_t NUM_0 = 0x52;
// Codes past the keyboard's the minimal game binds besides F7 and F9.
constexpr uint16_t RELOAD_RESOURCES_EXTRA = 458;
constexpr uint16_t RELOAD_SHADERS_EXTRA = 461;
} // namespace debugKey

// One binding of the developer set: scope 0, on press.
struct tDebugHotkey {
    uint16_t keyCode;
    uint8_t modifierMask;
    tHotkeyCallback callback;
};

// The set the racing-test, character-test and car-test modules share (ESC quits).
extern const tDebugHotkey DEBUG_HOTKEYS[];
extern const int NUM_DEBUG_HOTKEYS;

// Registers each binding in scope 0 with the event mask "press" and no argument; a key
// already bound in the scope keeps its first binding.
void registerDebugHotkeys(IInput* input, const tDebugHotkey* bindings, int count);
