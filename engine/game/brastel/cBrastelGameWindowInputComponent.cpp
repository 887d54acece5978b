#include "engine/game/brastel/cBrastelGameWindowInputComponent.h"

#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"

namespace {

constexpr uint16_t KEY_CODES[cBrastelGameWindowInputComponent::nKeymap] = {
    200, 208, 203, 205, 28,                          // arrows, Return
    240, 241, 243,                                   // mouse x, y, left button
    1, 17, 31, 30, 32, 156,                          // Escape, W S A D, pad Enter
    480, 482, 483, 481, 488, 457, 455, 454, 456, 463,   // game pad codes
    450, 453, 452, 451,                              // point of view
    300, 301, 400, 401,                              // stick axes, buttons 0 and 1
};

} // namespace

cBrastelGameWindowInputComponent::cBrastelGameWindowInputComponent() : cCastleKeyMapInputComponent(KEY_CODES, nKeymap) {}

void cBrastelGameWindowInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    switch (eventType) {
    case IInput::EVENT_PRESS:
        write(index, 1.0f);
        break;
    case IInput::EVENT_HELD:
    case IInput::EVENT_RELEASE:
        write(index, 0.0f);
        break;
    case 9:
        LOG_ASSERT_TEXT(GAME, "FAILED");
        break;
    default:
        break;
    }
}
