/*
 * Turns key events into floats that scripts read: an event arrives with the index of a binding,
 * and the float bound there becomes 1 or 0. The three vectors run in parallel and have nKeymap
 * entries, so one index serves them all. Bindings start without a float and stay silent until
 * bindKey gives them an address.
 */
#include "engine/game/cKeyFloatInputComponent.h"

#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

namespace {

IDependencyNode* inputNode()
{
    return gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(ClassID::INPUT)) : nullptr;
}

} // namespace

// Copies the codes, so the caller's array may go afterwards; it must hold at least count entries.
cKeyFloatInputComponent::cKeyFloatInputComponent(const uint16_t* keyCodes, uint16_t count)
    : nKeymap(count), keymapCode(keyCodes, keyCodes + count), controlState(count, 0), boundFloats(count, nullptr)
{
}

bool cKeyFloatInputComponent::resolve()
{
    valid = 1;
    return true;
}

uint16_t cKeyFloatInputComponent::getKeymapCode(uint16_t index)
{
    if (!KV_ASSERT(GAME, index < nKeymap))
        return 0;
    return keymapCode[index];
}

uint8_t cKeyFloatInputComponent::getControlState(uint16_t index)
{
    if (!KV_ASSERT(GAME, index < nKeymap))
        return 0;
    return controlState[index];
}

void cKeyFloatInputComponent::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (index >= nKeymap || !boundFloats[index])
        return;
    // Any event type other than press and held counts as a release and writes 0.
    const bool down = eventType == IInput::EVENT_PRESS || eventType == IInput::EVENT_HELD;
    *boundFloats[index] = down ? 1.0f : 0.0f;
}

// Only the address is kept, so the float must live as long as events can arrive. Passing NULL
// unbinds the key.
void cKeyFloatInputComponent::bindKey(uint16_t keyCode, float* value)
{
    for (uint16_t i = 0; i < nKeymap; ++i)
        if (keymapCode[i] == keyCode)
            boundFloats[i] = value;
}

void linkAfterInputSystem(cDependencyGraph* graph, IDependencyNode* node, int word)
{
    if (graph && inputNode())
        graph->queueLink(inputNode(), node, word, 0);
}

void unlinkFromInputSystem(cDependencyGraph* graph, IDependencyNode* node)
{
    if (graph && inputNode())
        graph->removeLink(inputNode(), node);
}
