/*
 * Moves an upright capsule through the physics world with Bullet's kinematic controller and keeps
 * an object standing at its foot. Registration with the world calls attach(), which builds shape,
 * ghost and controller; until then the setters only store values for it to use. In each step the
 * world calls beforeStep() to hand over the walk, steps Bullet, then calls writeBack() to place
 * the object. Facing never reaches Bullet: it is kept in the basis and joined to the ghost's
 * position on the way out.
 */
#include "physics/cCharacterPhysicsComponent.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "physics/physicsBody.h"
#include "physics/physicsConvert.h"
#include "platform/crash/platformCrash.h"

#include <algorithm>

cCharacterPhysicsComponent::cCharacterPhysicsComponent()
{
    classId = ClassID::PHYSICS_CHARACTER_COMPONENT;
    info.component = this;
    info.group = cPhysics::GROUP_CHARACTER;
}

cCharacterPhysicsComponent::~cCharacterPhysicsComponent()
{
    const platform::cMaskedFloatScope masked;
    // Leaving the world's list first keeps its next step from calling a destroyed component. That
    // already detaches, and a second detach() finds nothing to do.
    if (physics)
        physics->unregisterComponent(this);
    detach();
}

void cCharacterPhysicsComponent::insert(cDependencyGraph* graph, int word)
{
    (void)word;
    linkBody(graph, physics, this, object);
}

void cCharacterPhysicsComponent::remove(cDependencyGraph* graph)
{
    unlinkBody(graph, physics, this, object);
}

bool cCharacterPhysicsComponent::resolve()
{
    valid = 1;
    return true;
}

void cCharacterPhysicsComponent::setObject(IObject* value)
{
    const platform::cMaskedFloatScope masked;
    object = value;
    // Only the first object joins the world; a later one just takes over the pose the capsule
    // writes.
    if (!physics)
        if (cPhysics* world = physicsWorld())
            world->registerComponent(this);
}

void cCharacterPhysicsComponent::setMovement(const glm::vec4& value)
{
    const platform::cMaskedFloatScope masked;
    // Height is dropped, so climbing and falling stay with the controller. The value holds for
    // every step until it is replaced or restart() clears it.
    movement = btVector3(value.x, 0.0f, value.z);
}

void cCharacterPhysicsComponent::setFacing(const glm::vec4& direction)
{
    const platform::cMaskedFloatScope masked;
    btVector3 forward(direction.x, 0.0f, direction.z);
    // A direction with no horizontal part, such as straight up, cannot be normalized: the old
    // facing stays.
    if (forward.length2() < 1e-12f)
        return;
    forward.normalize();
    // Rows: the facing direction is the object's z axis, y stays up.
    const btVector3 up(0.0f, 1.0f, 0.0f);
    // Facing (1, 0, 0) gives side (0, 0, -1); facing (0, 0, 1) gives (1, 0, 0), the identity
    // basis.
    const btVector3 side = up.cross(forward);
    float rows[12] = {side.x(), side.y(), side.z(), 0.0f, 0.0f, 1.0f, 0.0f, 0.0f,
                      forward.x(), forward.y(), forward.z(), 0.0f};
    basis = basisFromRows(rows);
}

void cCharacterPhysicsComponent::setStepHeight(float height)
{
    const platform::cMaskedFloatScope masked;
    stepHeight = std::max(height, 0.0f);
    if (controller)
        controller->setStepHeight(stepHeight);
}

bool cCharacterPhysicsComponent::isOnGround()
{
    const platform::cMaskedFloatScope masked;
    return controller && controller->onGround();
}

void cCharacterPhysicsComponent::setWorld(IPhysics* world, int32_t group)
{
    const platform::cMaskedFloatScope masked;
    (void)world;
    setMode(group);
}

void cCharacterPhysicsComponent::setMode(int32_t group)
{
    info.group = group;
    refilter();
}

void cCharacterPhysicsComponent::setPosition(const float* position)
{
    const platform::cMaskedFloatScope masked;
    startFoot = toBullet(position);
    // Placing also stops the walk, but keeps the facing.
    restart();
}

void cCharacterPhysicsComponent::setRotation(const float* rows)
{
    const platform::cMaskedFloatScope masked;
    basis = basisFromRows(rows);
}

void cCharacterPhysicsComponent::setCollisionGroups(uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3)
{
    storeCollisionWords(collisionWords, mask, word1, word2, word3);
    refilter();
}

void cCharacterPhysicsComponent::getCollisionGroups(uint32_t* words)
{
    std::copy(collisionWords, collisionWords + 4, words);
}

void cCharacterPhysicsComponent::attach(cPhysics* world)
{
    const platform::cMaskedFloatScope masked;
    // Registering again with the same world must not throw the capsule back to its start.
    if (physics == world && ghost)
        return;
    detach();
    physics = world;
    info.physics = world;
    shape = std::make_unique<btCapsuleShape>(RADIUS, HEIGHT);
    ghost = std::make_unique<btPairCachingGhostObject>();
    ghost->setCollisionShape(shape.get());
    ghost->setCollisionFlags(btCollisionObject::CF_CHARACTER_OBJECT);
    ghost->setUserPointer(&info);
    // The start is a foot position while Bullet places capsules by their centre, 1.0 / 2 + 0.4 =
    // 0.9 higher.
    ghost->setWorldTransform(btTransform(btMatrix3x3::getIdentity(), startFoot + footToCentre()));
    controller = std::make_unique<btKinematicCharacterController>(ghost.get(), shape.get(), stepHeight,
                                                                   btVector3(0.0f, 1.0f, 0.0f));
    controller->setGravity(btVector3(0.0f, -9.81f * 3.0f, 0.0f));
    controller->setMaxSlope(btRadians(50.0f));
    refilter();
}

void cCharacterPhysicsComponent::detach()
{
    const platform::cMaskedFloatScope masked;
    if (physics && inWorld) {
        physics->getWorld()->removeAction(controller.get());
        physics->getWorld()->removeCollisionObject(ghost.get());
    }
    inWorld = false;
    // The controller holds plain pointers to the ghost and the shape, and the ghost one to the
    // shape, so they go in this order.
    controller.reset();
    ghost.reset();
    shape.reset();
    physics = nullptr;
    info.physics = nullptr;
}

void cCharacterPhysicsComponent::refilter()
{
    const platform::cMaskedFloatScope masked;
    if (!physics || !ghost)
        return;
    // The contact key encodes the group, so it has to follow each group change.
    physics->keyContacts(*ghost, info);
    btDiscreteDynamicsWorld* world = physics->getWorld();
    // Bullet takes the filter when an object is added, so a new one needs removal and adding
    // again.
    if (inWorld) {
        world->removeAction(controller.get());
        world->removeCollisionObject(ghost.get());
    }
    // Group 0 takes the capsule out of the world but keeps it built, so a later group brings it
    // back where it stood.
    inWorld = info.group != 0;
    if (!inWorld)
        return;
    int filterGroup = 0, filterMask = 0;
    physics->filterOf(info.group, filterGroup, filterMask);
    world->addCollisionObject(ghost.get(), filterGroup, filterMask);
    world->addAction(controller.get());
}

void cCharacterPhysicsComponent::beforeStep(float seconds)
{
    const platform::cMaskedFloatScope masked;
    // The controller wants the distance of one step, not a speed: 3 units per second over a 0.02 s
    // step is 0.06.
    if (controller)
        controller->setWalkDirection(movement * seconds);
}

void cCharacterPhysicsComponent::writeBack()
{
    const platform::cMaskedFloatScope masked;
    if (!ghost || !object)
        return;
    const btTransform placed(basis, ghost->getWorldTransform().getOrigin() - footToCentre());
    placeTransform(object->getTransform(), placed);
}

void cCharacterPhysicsComponent::restart()
{
    const platform::cMaskedFloatScope masked;
    if (!controller)
        return;
    // Clears the fall speed and the ghost's old overlaps before the jump, so neither carries over
    // to the start position.
    controller->reset(physics->getWorld());
    controller->warp(startFoot + footToCentre());
    movement = btVector3(0.0f, 0.0f, 0.0f);
    // Shows the new place at once, even when no step follows, as while paused.
    writeBack();
}
