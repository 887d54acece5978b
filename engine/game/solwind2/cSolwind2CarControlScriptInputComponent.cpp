/*
 * Hands a fixed set of six key codes to the shared key-to-float component and passes graph
 * insertion and removal on to the input-system helpers of that base.
 */
#include "engine/game/solwind2/cSolwind2CarControlScriptInputComponent.h"

namespace {

const uint16_t CAR_KEYS[] = {cSolwind2CarControlScriptInputComponent::KEY_UP,
                             cSolwind2CarControlScriptInputComponent::KEY_DOWN,
                             cSolwind2CarControlScriptInputComponent::KEY_LEFT,
                             cSolwind2CarControlScriptInputComponent::KEY_RIGHT,
                             cSolwind2CarControlScriptInputComponent::KEY_R,
                             cSolwind2CarControlScriptInputComponent::KEY_X};

} // namespace

// The 6 is the length of CAR_KEYS and has to change together with the table.
cSolwind2CarControlScriptInputComponent::cSolwind2CarControlScriptInputComponent() : cKeyFloatInputComponent(CAR_KEYS, 6)
{
}

void cSolwind2CarControlScriptInputComponent::insert(cDependencyGraph* graph, int word)
{
    insertAfterInputSystem(graph, word);
}

void cSolwind2CarControlScriptInputComponent::remove(cDependencyGraph* graph)
{
    removeFromInputSystem(graph);
}
