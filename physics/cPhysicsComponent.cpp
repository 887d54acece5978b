/*
 * Keeps one Bullet rigid body in step with a level object. The setters store what they are given
 * and work without a world, since rebuild does nothing until attach has set physics. From then on
 * a change of shape goes through rebuild, which drops the old body, lets makeShape choose a shape,
 * makes a new body and ends with setMaterial, applyDamping and refilter; only refilter adds the
 * body to the world. A change of placement goes through restart, and writeBack carries the
 * simulated pose to the object. Both directions depend on basis, scale and centre, and inWorld
 * records whether the world holds the body.
 */
#include "physics/cPhysicsComponent.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "physics/cPhysicsMaterial.h"
#include "physics/physicsBody.h"
#include "physics/physicsConvert.h"
#include "platform/crash/platformCrash.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>

cPhysicsComponent::cPhysicsComponent(ClassID id)
{
    classId = id;
    info.component = this;
}

cPhysicsComponent::~cPhysicsComponent()
{
    const platform::cMaskedFloatScope masked;
    // The world that lists the body, which a detached body no longer names.
    if (cPhysics* world = listedIn ? listedIn : physics)
        world->unregisterComponent(this);
    // Comes last because it clears physics, which the choice of world above may fall back on.
    detach();
}

void cPhysicsComponent::insert(cDependencyGraph* graph, int word)
{
    (void)word;
    linkBody(graph, physics, this, object);
}

// Must run while physics is still set: after detach the pointer is null and unlinkBody returns
// without removing a link.
void cPhysicsComponent::remove(cDependencyGraph* graph)
{
    unlinkBody(graph, physics, this, object);
}

bool cPhysicsComponent::resolve()
{
    valid = 1;
    return true;
}

void cPhysicsComponent::setBoxHalfExtents(const glm::vec4& value)
{
    halfExtents = value;
    // Never set back to false, so from here on makeShape takes the box and no longer looks at the
    // geometry.
    hasBox = true;
    rebuild();
}

void cPhysicsComponent::setBoxOffset(const glm::vec4& offset)
{
    boxOffset = offset;
    rebuild();
}

void cPhysicsComponent::setCollisionGeometry(IGeometry* value)
{
    geometry = value;
    rebuild();
}

void cPhysicsComponent::setDynamic(uint8_t value)
{
    dynamic = value != 0;
    rebuild();
}

void cPhysicsComponent::setWorld(IPhysics* world, int32_t group)
{
    const platform::cMaskedFloatScope masked;
    (void)world;
    // Only the group is taken from this call; the world pointer itself comes from attach.
    info.group = group;
    refilter();
}

void cPhysicsComponent::setMode(int32_t group)
{
    info.group = group;
    refilter();
}

void cPhysicsComponent::setExtraSetting(int32_t value)
{
    const platform::cMaskedFloatScope masked;
    extraSetting = value;
    if (body)
        body->forceActivationState(extraSetting == EXTRA_MAY_SLEEP ? ACTIVE_TAG : DISABLE_DEACTIVATION);
}

// Moves the body as a teleport: restart also clears its velocities and forces. Without a body the
// position just waits in origin for the next rebuild.
void cPhysicsComponent::setPosition(const float* position)
{
    const platform::cMaskedFloatScope masked;
    origin = toBullet(position);
    restart();
}

void cPhysicsComponent::setRotation(const float* rows)
{
    const platform::cMaskedFloatScope masked;
    // The length of each row is the scale of that axis, and dividing by it leaves a unit axis. A
    // first row of (3, 4, 0) gives scale 5 and axis (0.6, 0.8, 0). A zero length would divide by
    // zero, so such a call is dropped before any member changes.
    const btVector3 newScale(toBullet(rows).length(), toBullet(rows + 4).length(), toBullet(rows + 8).length());
    if (newScale.x() <= 0.0f || newScale.y() <= 0.0f || newScale.z() <= 0.0f) {
        LOG_WRN(PHYSICS, "A body rotation with a zero axis is ignored.");
        return;
    }
    float unit[12];
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 4; ++c)
            unit[k * 4 + c] = rows[k * 4 + c] / newScale[k];
    basis = basisFromRows(unit);
    // The shape is built for one scale, so a new scale needs a rebuild, while a plain turn only
    // moves the existing body. basis is already set by now, so a rebuilt body starts in the new
    // orientation.
    if (newScale != scale) {
        scale = newScale;
        rebuild();
    }
    restart();
}

void cPhysicsComponent::setMass(float value)
{
    const platform::cMaskedFloatScope masked;
    // Zero, negative and NaN values all become 1, because Bullet takes mass 0 to mean a static
    // body. A static component keeps the value for the day it turns dynamic.
    mass = value > 0.0f ? value : 1.0f;
    if (body && dynamic) {
        btVector3 inertia(0.0f, 0.0f, 0.0f);
        shape->calculateLocalInertia(mass, inertia);
        body->setMassProps(mass, inertia);
        // setMassProps changes only the local inertia; the world-space tensor the solver reads is
        // stored separately and has to be refreshed.
        body->updateInertiaTensor();
    }
}

void cPhysicsComponent::setMaterial(IPhysicsMaterial* material)
{
    const platform::cMaskedFloatScope masked;
    // Null, or a material of another class, leaves info.material null, and the world's default
    // material then supplies the values. Without a body the choice is kept and rebuild applies it.
    info.material = dynamic_cast<cPhysicsMaterial*>(material);
    if (body) {
        const cPhysicsMaterial* used = info.material ? info.material : physics ? physics->getDefaultMaterial() : nullptr;
        if (used) {
            body->setFriction(used->getFriction());
            body->setRestitution(used->getRestitution());
        }
        if (physics)
            physics->keyContacts(*body, info);
    }
}

void cPhysicsComponent::addForceAtLocalPos(const glm::vec4& force, const glm::vec4& localPoint)
{
    const platform::cMaskedFloatScope masked;
    if (!body || !dynamic)
        return;
    const btVector3 arm = basis * ((toBullet(localPoint) - centre) * scale);
    // applyForce does not wake a sleeping body, so it is activated first.
    body->activate(true);
    body->applyForce(toBullet(force), arm);
}

void cPhysicsComponent::setSleepMode(int32_t mode, float linearSpeed, float angularSpeed)
{
    setExtraSetting(mode);
    if (!body || !dynamic)
        return;
    if (mode == EXTRA_MAY_SLEEP) {
        // Leftover forces are dropped so that they do not disturb a body meant to come to rest.
        // Speeds of zero or less select the defaults: (0, 2) gives thresholds of 0.8 and 2.
        body->clearForces();
        body->setSleepingThresholds(linearSpeed > 0.0f ? linearSpeed : SLEEP_LINEAR_SPEED,
                                    angularSpeed > 0.0f ? angularSpeed : SLEEP_ANGULAR_SPEED);
    }
}

void cPhysicsComponent::setCollisionGroups(uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3)
{
    storeCollisionWords(collisionWords, mask, word1, word2, word3);
    refilter();
}

void cPhysicsComponent::getCollisionGroups(uint32_t* words)
{
    // The caller's array must have room for four words.
    std::copy(collisionWords, collisionWords + 4, words);
}

void cPhysicsComponent::attach(cPhysics* world)
{
    const platform::cMaskedFloatScope masked;
    // A component without a body goes on even for the same world, so a body that failed for want
    // of a shape gets another try.
    if (physics == world && body)
        return;
    detach();
    physics = world;
    info.physics = world;
    rebuild();
}

void cPhysicsComponent::detach()
{
    const platform::cMaskedFloatScope masked;
    // The body leaves the world before it is freed, as Bullet's world holds plain pointers. The
    // resets then run from user to used: the body points at the shape, and a triangle shape points
    // at the mesh.
    if (body && inWorld && physics)
        physics->getWorld()->removeRigidBody(body.get());
    inWorld = false;
    body.reset();
    shape.reset();
    mesh.reset();
    physics = nullptr;
    info.physics = nullptr;
}

btTransform cPhysicsComponent::bodyPlacement() const
{
    const platform::cMaskedFloatScope masked;
    // The body's origin is the shape's centre, not the object's origin. With a box offset of (0,
    // 1, 0), centre is (0, -1, 0); at scale 2 and no rotation the body sits 2 below the object's
    // origin.
    return btTransform(basis, origin + basis * (centre * scale));
}

void cPhysicsComponent::writeBack()
{
    const platform::cMaskedFloatScope masked;
    if (!body || !dynamic || !object || !body->isActive())
        return;
    // The placement stays as given: reset comes back to it.
    const btTransform& placed = body->getWorldTransform();
    const btMatrix3x3& now = placed.getBasis();
    // Undoes bodyPlacement with the current rotation, giving the object's origin back. The rows
    // below get their lengths back too, since the body's basis carries no scale.
    const btVector3 at = placed.getOrigin() - now * (centre * scale);
    float rows[12];
    rowsFromBasis(now, rows);
    const glm::vec4 axes[3] = {glm::vec4(rows[0], rows[1], rows[2], 0.0f) * scale.x(),
                               glm::vec4(rows[4], rows[5], rows[6], 0.0f) * scale.y(),
                               glm::vec4(rows[8], rows[9], rows[10], 0.0f) * scale.z()};
    if (cTransform* transform = object->getTransform()) {
        transform->setRotationMatrix(axes);
        transform->setPosition(toEngine(at, 1.0f));
    }
}

void cPhysicsComponent::prefetchMembers() const
{
    __builtin_prefetch(&body);
    __builtin_prefetch(&object);
    __builtin_prefetch(&scale);
    __builtin_prefetch(&centre);
}

void cPhysicsComponent::prefetchBodyAndObject() const
{
    // The pose and the activation state lie in the first lines of a body.
    if (const char* bytes = reinterpret_cast<const char*>(body.get()))
        for (size_t line = 0; line < 320; line += 64)
            __builtin_prefetch(bytes + line);
    // An object's transform pointer lies past its component slots, two lines in.
    if (const char* bytes = reinterpret_cast<const char*>(object))
        for (size_t line = 0; line < 192; line += 64)
            __builtin_prefetch(bytes + line);
}

void cPhysicsComponent::prefetchTransform() const
{
    // Static bodies are passed over because writeBack does nothing for them.
    if (!object || !dynamic)
        return;
    if (const cTransform* transform = object->getTransform()) {
        __builtin_prefetch(transform);
        __builtin_prefetch(reinterpret_cast<const char*>(transform) + 64);
    }
}

void cPhysicsComponent::restart()
{
    const platform::cMaskedFloatScope masked;
    if (!body)
        return;
    body->setWorldTransform(bodyPlacement());
    // Bullet keeps a second transform for interpolation; left alone, it would still hold the pose
    // from before the jump.
    body->setInterpolationWorldTransform(body->getWorldTransform());
    body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body->clearForces();
    if (inWorld) {
        // Refreshes the bounds in the broadphase at once, so that queries before the next step
        // find the body in its new place.
        physics->getWorld()->updateSingleAabb(body.get());
        if (dynamic)
            body->activate(true);
    }
}

void cPhysicsComponent::refilter()
{
    const platform::cMaskedFloatScope masked;
    if (!physics || !body)
        return;
    physics->keyContacts(*body, info);
    int filterGroup = 0, filterMask = 0;
    physics->filterOf(info.group, filterGroup, filterMask);
    btDiscreteDynamicsWorld* world = physics->getWorld();
    // Bullet takes the filter group and mask when a body is added, so a change means removing it
    // and adding it again. Group 0 keeps the body out of the world altogether, though it still
    // exists.
    if (inWorld)
        world->removeRigidBody(body.get());
    inWorld = info.group != 0;
    if (inWorld) {
        world->addRigidBody(body.get(), filterGroup, filterMask);
        if (dynamic)
            body->activate(true);
    }
}

void cPhysicsComponent::applyDamping()
{
    const platform::cMaskedFloatScope masked;
    if (!body || !physics)
        return;
    float linear = 0.0f, angular = 0.0f;
    physics->dampingOf(info.group, linear, angular);
    body->setDamping(cPhysics::bulletDamping(linear), cPhysics::bulletDamping(angular));
}

bool cPhysicsComponent::makeShape()
{
    const platform::cMaskedFloatScope masked;
    centre = btVector3(0.0f, 0.0f, 0.0f);
    if (hasBox) {
        // Each half extent is raised to at least 0.01 before scaling, so a flat (1, 0, 1) becomes
        // (1, 0.01, 1).
        const btVector3 half(std::max(halfExtents.x, 0.01f), std::max(halfExtents.y, 0.01f),
                             std::max(halfExtents.z, 0.01f));
        // The scale is handed to sharedBox, and every box branch returns before setLocalScaling
        // below: a shared shape must not be altered from here.
        shape = physics->sharedBox(half, scale);
        centre = -toBullet(boxOffset);
        return true;
    } else if (readTriangles(geometry, positions, indices)) {
        if (dynamic) {
            btVector3 low(BT_LARGE_FLOAT, BT_LARGE_FLOAT, BT_LARGE_FLOAT), high = -low;
            for (size_t i = 0; i + 2 < positions.size(); i += 3) {
                const btVector3 p(positions[i], positions[i + 1], positions[i + 2]);
                low.setMin(p);
                high.setMax(p);
            }
            // Bullet treats a body's origin as its centre of mass, so the points are shifted to
            // the middle of their bounds. Points from 0 to 4 along x give centre 2 and half extent
            // 2.
            centre = (low + high) * 0.5f;
            auto hull = std::make_unique<btConvexHullShape>();
            for (size_t i = 0; i + 2 < positions.size(); i += 3)
                hull->addPoint(btVector3(positions[i], positions[i + 1], positions[i + 2]) - centre, false);
            // Bullet pads a hull by its margin: a thin one keeps resting bodies on their faces.
            hull->setMargin(HULL_MARGIN);
            // The points were added without updating the bounds, so this does it once for all of
            // them, after the margin is set.
            hull->recalcLocalAabb();
            hull->optimizeConvexHull();
            // A box-shaped mesh (crates, most level props) collides faster as a box.
            const btVector3 half = (high - low) * 0.5f;
            const bool boxShaped = hull->getNumPoints() == 8 && std::all_of(
                hull->getUnscaledPoints(), hull->getUnscaledPoints() + 8, [&half](const btVector3& p) {
                    return btFabs(btFabs(p.x()) - half.x()) < 1e-5f && btFabs(btFabs(p.y()) - half.y()) < 1e-5f &&
                           btFabs(btFabs(p.z()) - half.z()) < 1e-5f;
                });
            if (boxShaped && half.x() > 0.0f && half.y() > 0.0f && half.z() > 0.0f) {
                shape = physics->sharedBox(half, scale);
                return true;
            }
            shape = std::move(hull);
        } else {
            if (indices.empty())
                return false;
            // The array refers to positions and indices without copying them, so neither vector
            // may change while the mesh lives. rebuild therefore frees the mesh before makeShape
            // reads the triangles again.
            mesh = std::make_unique<btTriangleIndexVertexArray>(
                static_cast<int>(indices.size() / 3), indices.data(), 3 * static_cast<int>(sizeof(int)),
                static_cast<int>(positions.size() / 3), positions.data(), 3 * static_cast<int>(sizeof(float)));
            shape = std::make_unique<btBvhTriangleMeshShape>(mesh.get(), true);
        }
    } else if (dynamic) {
        // Nothing to go by: a small box keeps the object in the world.
        shape = physics->sharedBox(btVector3(0.5f, 0.5f, 0.5f), scale);
        return true;
    } else {
        return false;
    }
    shape->setLocalScaling(scale);
    return true;
}

void cPhysicsComponent::rebuild()
{
    const platform::cMaskedFloatScope masked;
    if (!physics)
        return;
    physics->bodyRebuilt();
    if (body && inWorld)
        physics->getWorld()->removeRigidBody(body.get());
    inWorld = false;
    // The old body, shape and mesh go before makeShape runs; if that fails, the component simply
    // stays without a body.
    body.reset();
    shape.reset();
    mesh.reset();
    if (!makeShape()) {
        LOG_WRN(PHYSICS, "The body of <%s> has no collision shape: it is left out of the world.",
                object && object->getObjectName() ? object->getObjectName() : "?");
        return;
    }
    // Mass 0 is what makes the body static in Bullet, and it needs no inertia.
    const float bodyMass = dynamic ? mass : 0.0f;
    btVector3 inertia(0.0f, 0.0f, 0.0f);
    if (dynamic)
        shape->calculateLocalInertia(bodyMass, inertia);
    btRigidBody::btRigidBodyConstructionInfo construction(bodyMass, nullptr, shape.get(), inertia);
    construction.m_startWorldTransform = bodyPlacement();
    body = physics->makeBody(construction);
    // Contact code can get from the Bullet body to this component through info, so the component
    // must stay at the same address while the body exists.
    body->setUserPointer(&info);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    if (dynamic && extraSetting != EXTRA_MAY_SLEEP)
        body->forceActivationState(DISABLE_DEACTIVATION);
    setMaterial(info.material);
    applyDamping();
    // Comes last because it puts the finished body into the world, with its material and damping
    // already in place.
    refilter();
}
