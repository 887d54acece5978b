/*
 * Places the character's input behind the input system in the dependency graph and turns mouse
 * positions into camera rotation. The key list given to the base class fixes the binding numbers
 * that setControlValue switches on.
 */
#include "engine/game/vosk/cVoskCharacterControlScriptInputComponent.h"

#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/c3rdCamera.h"

namespace {

using tKeys = cVoskCharacterControlScriptInputComponent;
// The order matters: MOUSE_X and MOUSE_Y stand at places 4 and 5, the cases in setControlValue.
const uint16_t CHARACTER_KEYS[] = {tKeys::KEY_W,   tKeys::KEY_S,   tKeys::KEY_A,     tKeys::KEY_D,
                                   tKeys::MOUSE_X, tKeys::MOUSE_Y, tKeys::KEY_SPACE, tKeys::KEY_E};

IDependencyNode* inputNode()
{
    return gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(ClassID::INPUT)) : nullptr;
}

} // namespace

cVoskCharacterControlScriptInputComponent::cVoskCharacterControlScriptInputComponent()
    : cKeyFloatInputComponent(CHARACTER_KEYS, 8)
{
}

void cVoskCharacterControlScriptInputComponent::insert(cDependencyGraph* graph, int word)
{
    if (graph && inputNode())
        graph->queueLink(inputNode(), this, word, 0);
}

void cVoskCharacterControlScriptInputComponent::remove(cDependencyGraph* graph)
{
    if (graph && inputNode())
        graph->removeLink(inputNode(), this);
}

void cVoskCharacterControlScriptInputComponent::setControlValue(uint16_t index, float value)
{
    if (!camera)
        return;
    switch (index % nKeymap) {
    case 4:
        // The value is a position, so the last one is subtracted: from 400 to 430 the yaw changes
        // by 30 * 0.001 = 0.03 radians.
        camera->addYaw((value - lastX) * TURN_PER_PIXEL);
        lastX = value;
        break;
    case 5:
        camera->addPitch((value - lastY) * TURN_PER_PIXEL);
        lastY = value;
        break;
    default:
        break;
    }
}
