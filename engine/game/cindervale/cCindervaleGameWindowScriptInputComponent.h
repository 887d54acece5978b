#pragma once

#include "engine/game/cKeyFloatInputComponent.h"

#include <cstdint>

// The nine keys of the racing game's in-race windows and of the tutorial message box: arrows,
// Enter, the mouse axes and left button, Esc. A press writes 1.0, a held key or a release 0.0,
// so that every press acts once; the mouse writes its values as they come.
class cCindervaleGameWindowScriptInputComponent : public cKeyFloatInputComponent {
public:
    enum tKeyIndex : uint16_t {
        KEY_UP = 0,
        KEY_DOWN = 1,
        KEY_LEFT = 2,
        KEY_RIGHT = 3,
        KEY_ENTER = 4,
        MOUSE_X = 5,
        MOUSE_Y = 6,
        MOUSE_BUTTON_LEFT = 7,
        KEY_ESC = 8,
        NUM_KEYS = 9,
    };
    static const uint16_t KEYMAP[NUM_KEYS];

    cCindervaleGameWindowScriptInputComponent();

    void insert(cDependencyGraph* graph, int word) override { insertAfterInputSystem(graph, word); }
    void remove(cDependencyGraph* graph) override { removeFromInputSystem(graph); }
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t index, float value) override;
};
