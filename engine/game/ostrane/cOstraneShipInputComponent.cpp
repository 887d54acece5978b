/*
 * Ties the ship's six keys to float values through its base class and places the component in the
 * dependency graph after the timer and the input system.
 */
#include "engine/game/ostrane/cOstraneShipInputComponent.h"

#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

namespace {

const uint16_t SHIP_KEYS[] = {cOstraneShipInputComponent::KEY_UP, cOstraneShipInputComponent::KEY_DOWN,
                              cOstraneShipInputComponent::KEY_LEFT, cOstraneShipInputComponent::KEY_RIGHT,
                              cOstraneShipInputComponent::KEY_Y, cOstraneShipInputComponent::KEY_H};

IDependencyNode* node(ClassID id)
{
    return gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(id)) : nullptr;
}

} // namespace

cOstraneShipInputComponent::cOstraneShipInputComponent() : cKeyFloatInputComponent(SHIP_KEYS, 6) {}

void cOstraneShipInputComponent::insert(cDependencyGraph* graph, int word)
{
    if (!graph)
        return;
    // A singleton that comes back null is skipped, and the other link is still queued. remove
    // walks the same two ids, so a change here belongs there too.
    for (ClassID id : {ClassID::TIMER, ClassID::INPUT})
        if (IDependencyNode* blocker = node(id))
            graph->queueLink(blocker, this, word, 0);
}

void cOstraneShipInputComponent::remove(cDependencyGraph* graph)
{
    if (!graph)
        return;
    for (ClassID id : {ClassID::TIMER, ClassID::INPUT})
        if (IDependencyNode* blocker = node(id))
            graph->removeLink(blocker, this);
}
