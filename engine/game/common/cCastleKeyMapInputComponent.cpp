/*
 * Keeps two parallel arrays, key codes and target floats, where one index names the same key in
 * both. A script binds its floats by key code, and write later reaches them by entry index.
 */
#include "engine/game/common/cCastleKeyMapInputComponent.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

cCastleKeyMapInputComponent::cCastleKeyMapInputComponent(const uint16_t* codes, uint16_t count)
    : keyCodes(codes, codes + count), boundFloats(count, nullptr)
{
    classId = ClassID::INPUT_COMPONENT;
    setName("");
    valid = 1;
}

void cCastleKeyMapInputComponent::insert(cDependencyGraph* graph, int word)
{
    if (IDependencyNode* input = kernelSingleton<IDependencyNode>(ClassID::INPUT); graph && input)
        graph->queueLink(input, this, word, 0);
}

void cCastleKeyMapInputComponent::remove(cDependencyGraph* graph)
{
    if (IDependencyNode* input = kernelSingleton<IDependencyNode>(ClassID::INPUT); graph && input)
        graph->removeLink(input, this);
}

uint16_t cCastleKeyMapInputComponent::getKeymapCode(uint16_t index)
{
    if (!KV_ASSERT_AS(GAME, index < keyCodes.size(), "index < nKeymap"))
        return 0;
    return keyCodes[index];
}

uint8_t cCastleKeyMapInputComponent::getControlState(uint16_t index)
{
    // The check only reports a bad index; a valid one answers 0 as well.
    if (!KV_ASSERT_AS(GAME, index < keyCodes.size(), "index < nKeymap"))
        return 0;
    return 0;
}

void cCastleKeyMapInputComponent::bindKey(uint16_t keyCode, float* target)
{
    // With codes {30, 31, 30}, binding 30 sets entry 0 and leaves entry 2 alone; a code not in the
    // map changes nothing.
    for (size_t i = 0; i < keyCodes.size(); ++i)
        if (keyCodes[i] == keyCode) {
            boundFloats[i] = target;
            return;
        }
}

void cCastleKeyMapInputComponent::write(uint16_t index, float value)
{
    // The floats are not owned here, so a target must outlive its binding or be unbound first.
    if (index < boundFloats.size() && boundFloats[index])
        *boundFloats[index] = value;
}
