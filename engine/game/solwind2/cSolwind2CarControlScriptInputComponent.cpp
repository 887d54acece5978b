#include "engine/game/solwind2/cSolwind2CarControlScriptInputComponent.h"

#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

namespace {

const uint16_t CAR_KEYS[] = {cSolwind2CarControlScriptInputComponent::KEY_UP,
                             cSolwind2CarControlScriptInputComponent::KEY_DOWN,
                             cSolwind2CarControlScriptInputComponent::KEY_LEFT,
                             cSolwind2CarControlScriptInputComponent::KEY_RIGHT,
                             cSolwind2CarControlScriptInputComponent::KEY_R,
                             cSolwind2CarControlScriptInputComponent::KEY_X};

IDependencyNode* inputSystem()
{
    return gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(ClassID::INPUT)) : nullptr;
}

} // namespace

cSolwind2CarControlScriptInputComponent::cSolwind2CarControlScriptInputComponent() : cKeyFloatInputComponent(CAR_KEYS, 6)
{
}

void cSolwind2CarControlScriptInputComponent::insert(cDependencyGraph* graph, int word)
{
    if (graph && inputSystem())
        graph->queueLink(inputSystem(), this, word, 0);
}

void cSolwind2CarControlScriptInputComponent::remove(cDependencyGraph* graph)
{
    if (graph && inputSystem())
        graph->removeLink(inputSystem(), this);
}
