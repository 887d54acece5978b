/*
 * Turns key values, wall measurements and the animation now playing into the next animation, a
 * step offset and a movement for the physics character. setResource provides the parameter block,
 * setObject finds the skin animation and setCamera keeps cameraMatrix following the camera;
 * resolve brings the three together each time it runs. Without a block or a skin animation resolve
 * only marks itself valid.
 */
#include "engine/game/vosk/cCharacterControlScriptComponent.h"

#include "engine/base/ICamera.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cSkinAnimComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cModuleScript.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScript.h"

#include <cmath>
#include <cstring>

namespace {

// A null name matches nothing, so the tests in resolve also hold when no animation is playing.
bool is(const char* name, const char* text)
{
    return name && std::strcmp(name, text) == 0;
}

// A missing parameter reads as 0, which for a key means not pressed but for "distanceToWall" means
// a wall right ahead.
float valueOf(IScriptEnvironment* environment, const char* name)
{
    const float* value = floatParameter(environment, name);
    return value ? *value : 0.0f;
}

} // namespace

cCharacterControlScriptComponent::cCharacterControlScriptComponent()
{
    classId = ClassID::CHARACTER_SCRIPT_COMPONENT;
}

cCharacterControlScriptComponent::~cCharacterControlScriptComponent()
{
    // The camera's transform was given the address of a member of this object, so it has to forget
    // it before the object goes.
    if (camera && camera->getTransform())
        camera->getTransform()->unRegisterUpdatePointer(&cameraMatrix);
    endScriptComponent(this, script, environment);
}

void cCharacterControlScriptComponent::insert(cDependencyGraph* graph, int word)
{
    linkScriptNodes(graph, script, this, object, word);
}

void cCharacterControlScriptComponent::setObject(IObject* newObject)
{
    object = newObject;
    skinAnim = object ? dynamic_cast<cSkinAnimComponent*>(object->getComponent(IObject::SKINANIM_COMPONENT_SLOT))
                      : nullptr;
    if (skinAnim || !object)
        return;
    auto* otmp = dynamic_cast<cObjectTreeComponent*>(object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    // Either failed check leaves skinAnim null, and resolve then chooses no animation.
    if (!KV_ASSERT(GAME, otmp != NULL) || !KV_ASSERT(GAME, otmp->getNChild() == 2))
        return;
    IObject* second = otmp->getChild(1);
    skinAnim = second ? dynamic_cast<cSkinAnimComponent*>(second->getComponent(IObject::SKINANIM_COMPONENT_SLOT))
                      : nullptr;
    KV_ASSERT(GAME, skinAnim != NULL);
}

IScriptEnvironment* cCharacterControlScriptComponent::setResource(IScriptResource* newResource)
{
    resource = newResource;
    return takeScriptResource(newResource, script, environment);
}

void cCharacterControlScriptComponent::setCamera(ICamera* newCamera)
{
    // The old camera is let go first, or two transforms would write into the same matrix.
    if (camera && camera->getTransform())
        camera->getTransform()->unRegisterUpdatePointer(&cameraMatrix);
    camera = newCamera;
    if (camera && camera->getTransform())
        camera->getTransform()->registerUpdatePointer(&cameraMatrix, cTransform::UPDATE_WORLD_MATRIX);
}

bool cCharacterControlScriptComponent::resolve()
{
    if (!skinAnim || !environment) {
        valid = 1;
        return true;
    }
    float A = valueOf(environment, "keyAccelerate");
    float B = valueOf(environment, "keyBrake");
    float K = valueOf(environment, "keyKneel");
    const float D = valueOf(environment, "distanceToWall");
    const float H = valueOf(environment, "wallHeight");
    float* S = floatParameter(environment, "stepOffset");
    float stepOffset = S ? *S : 0.0f;
    uint8_t atEnd = 0;
    const char* cur = skinAnim->getCurrentAnimation(&atEnd);
    const bool finished = atEnd != 0;

    const char* next = "idle";
    bool loop = true;
    float blend = -1.0f;
    glm::vec4 move(0.0f);

    // While the character goes down the keys count as released, so kneeling cannot be broken off
    // or started anew.
    if (is(cur, "kneel"))
        A = B = K = 0.0f;

    // The camera's forward axis on the ground.
    glm::vec4 dir(0.0f);
    // The length is 0 when the camera looks straight up or down. The direction then stays zero,
    // which avoids dividing by zero and gives no movement.
    const float length = std::sqrt(cameraMatrix[2][0] * cameraMatrix[2][0] + cameraMatrix[2][2] * cameraMatrix[2][2]);
    if (length > 0.0f)
        dir = glm::vec4(cameraMatrix[2][0] / length, 0.0f, cameraMatrix[2][2] / length, 0.0f);

    // The clip now playing decides its successor. One that is not listed here, such as "on-kneel",
    // leaves next at "idle", and the run-up begins from there.
    if (A != 0.0f) {
        if (is(cur, "idle")) {
            next = "idle-to-run", move = dir, loop = false, blend = 0.0f;
        } else if (is(cur, "idle-to-run")) {
            next = "run-start", move = dir, loop = false;
        } else if (is(cur, "run-start")) {
            next = "move-forward", move = dir, loop = false;
        } else if (is(cur, "move-forward") || is(cur, "jump")) {
            next = "move-forward", loop = true, move = dir;
        }
    }
    // Tested after the accelerate key, so this choice wins when both are held.
    if (B != 0.0f)
        next = "move-backward", move = dir;
    stepOffset = 0.1f;
    // At distance 3 a wall of height 0.5 is jumped and one of 2.0 is climbed, while one of 1.2
    // fits neither range. The direction is stored because the camera may turn before the animation
    // ends.
    if (D < 3.35f && cur && !is(cur, "jump") && !is(cur, "kneel") && H < 0.9f && K == 0.0f) {
        stepOffset = 0.8f, move = dir, jumpDirection = dir;
        next = "jump", loop = false, blend = 0.0f;
    }
    if (D < 5.1f && cur && !is(cur, "climb") && !is(cur, "kneel") && H > 1.8f && H < 2.2f) {
        move = dir, stepOffset = 2.1f, jumpDirection = dir;
        next = "climb", loop = false, blend = 0.0f;
    }
    // Until the clip ends, this overrides the choices made so far: a null next leaves the
    // animation alone, and the character keeps to the stored direction.
    if (is(cur, "jump") && !finished) {
        stepOffset = 0.8f, move = jumpDirection, blend = 0.0f, next = nullptr, loop = false;
    } else if (is(cur, "climb") && !finished) {
        stepOffset = 2.1f, move = jumpDirection, blend = 0.0f, next = nullptr, loop = false;
    }
    // Read before playAnimation is called below, so the speed belongs to the clip that has been
    // playing up to now.
    float speed = skinAnim->getChannelRate(2);
    // Coming after the jump and climb block, the kneel key also takes effect in the middle of
    // either.
    if (K != 0.0f && cur && !is(cur, "kneel") && D < 4.0f) {
        stepOffset = 0.0f, blend = 0.0f, move = dir;
        next = "kneel", loop = false;
    }
    if (is(cur, "kneel")) {
        move = dir, next = "kneel";
        if (finished)
            stepOffset = 0.0f, next = "on-kneel", blend = 0.0f, loop = true;
    }
    // A character that has knelt keeps this pose whatever was chosen above, until the accelerate
    // key is held.
    if (A == 0.0f && is(cur, "on-kneel")) {
        stepOffset = 0.0f;
        move = glm::vec4(0.0f);
        skinAnim->playAnimation("on-kneel", 0.0f, 1);
    } else if (next) {
        skinAnim->playAnimation(next, blend, loop ? 1 : 0);
    }
    if (S)
        *S = stepOffset;

    speed = std::fabs(speed);
    LOG_DBG(GAME, 1, "%f", speed);
    // The direction has length 1 or 0, so the factor becomes the speed itself: 3 moves at 3, while
    // 120 stops the character.
    const float factor = speed > MAX_SPEED ? 0.0f : speed;
    move *= factor;
    if (physicsCharacter) {
        physicsCharacter->setMovement(move);
        physicsCharacter->setFacing(glm::vec4(0.0f));
    }
    valid = 1;
    return true;
}
