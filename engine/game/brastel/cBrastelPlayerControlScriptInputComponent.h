#pragma once

#include "engine/game/common/cCastleKeyMapInputComponent.h"

// The first castle game player's key map: the mouse axes and left button, the arrows, Escape
// and W S A D. A key held writes 1.0 every frame (Escape 0.0, so that one press opens one pause
// dialog); a release writes 0.0. Its resolve answers whether anything came in since the last.
class cBrastelPlayerControlScriptInputComponent : public cCastleKeyMapInputComponent {
public:
    static constexpr uint16_t nKeymap = 12;
    static constexpr uint16_t KEY_ESCAPE_INDEX = 7;

    cBrastelPlayerControlScriptInputComponent();

    bool resolve() override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    void setControlValue(uint16_t index, float value) override;
    void handleAxisEvent(uint16_t, float) override { changed = 1; }

private:
    uint8_t changed = 0;
};
