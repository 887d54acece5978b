#pragma once

#include "engine/game/common/cCastleKeyMapInputComponent.h"

// The key map of the first castle game's dialogs (the HUD's and the tutorial's): arrows,
// Return, Escape, W S A D, the mouse and the joystick. A press writes 1.0 and a held key or a
// release 0.0, so that each press acts once; mouse axes and buttons write their values.
class cBrastelGameWindowInputComponent : public cCastleKeyMapInputComponent {
public:
    static constexpr uint16_t nKeymap = 32;

    cBrastelGameWindowInputComponent();

    bool resolve() override
    {
        valid = 1;
        return true;
    }
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t index, float value) override { write(index, value); }
    void handleAxisEvent(uint16_t index, float value) override { write(index, value); }
};
