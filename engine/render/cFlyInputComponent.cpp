/*
 * Fills the shared fly key map and turns a binding's index into a movement. The constructor
 * appends eight keys per modifier, so index % 8 is the key and index / 8 the modifier, which
 * moveByFlyKey relies on; derived classes may only append after these 24.
 */
#include "engine/render/cFlyInputComponent.h"

#include "engine/kernel/IInput.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/render/cCameraBase.h"

cFlyInputComponent::cFlyInputComponent()
{
    static const uint16_t keys[8] = {17, 30, 31, 32, 18, 46, IInput::KEY_MOUSE_X, IInput::KEY_MOUSE_Y};
    static const uint8_t states[3] = {0, IInput::MODIFIER_CTRL, IInput::MODIFIER_SHIFT};
    for (uint8_t state : states)
        for (uint16_t key : keys) {
            keymapCodes.push_back(key);
            controlStates.push_back(state);
        }
}

void cFlyInputComponent::insert(cDependencyGraph* graph, int)
{
    if (inserted)
        return;
    inserted = 1;
    graph->queueLink(cCameraBase::singletonNode(ClassID::INPUT), this, 1, 0);
}

void cFlyInputComponent::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    graph->removeLink(cCameraBase::singletonNode(ClassID::INPUT), this);
}

bool cFlyInputComponent::resolve()
{
    valid = 1;
    return true;
}

// Adds to the offsets, so several keys combine. Index 10, S with Ctrl, at speed 0.4 lowers dz by
// 4. Callers must keep appended bindings out: 24 would act as W with Shift.
void cFlyInputComponent::moveByFlyKey(uint16_t index, float speed, float& dx, float& dy, float& dz)
{
    float step = speed;
    if (index >= 8 && index < 16)
        step *= 10.0f;
    else if (index >= 16)
        step *= 0.1f;
    switch (index % 8) {
    case 0: dz += step; break;
    case 1: dx -= step; break;
    case 2: dz -= step; break;
    case 3: dx += step; break;
    case 4: dy += step; break;
    case 5: dy -= step; break;
    default: break;   // the mouse axes
    }
}
