/*
 * Simulates a car as one rigid body carried by the four suspension rays of Bullet's raycast
 * vehicle. Attaching to a physics world builds both from the stored handling values. Before a step
 * the car's script runs and its variables, found by name and cached as pointers, set engine force,
 * brakes, steering and grip; after it, contacts, slips and speeds go back into them and the scene
 * objects are moved. The body's origin is the centre of mass, while callers and scene objects use
 * the car's own origin, so poses are converted both ways.
 */
#include "physics/cCarPhysicsComponent.h"

#include "engine/base/IGeometry.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cDependencyGraph.h"
#include "physics/cPhysicsComponent.h"
#include "physics/physicsBody.h"
#include "physics/physicsConvert.h"
#include "platform/crash/platformCrash.h"

#include <BulletCollision/CollisionShapes/btConvexHullShape.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The index is the wheel number: w / 2 gives the axle (0 front, 1 rear), and an even w is a left
// wheel. The strings are pieces of script variable names.
const char* const WHEEL_NAMES[cCarPhysicsComponent::NUM_WHEELS] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};

// Below this speed over the ground (m/s, walking pace) a wheel has no slip angle: the direction
// a standing car jitters in is noise, and read as a slide it drifted (and scored) a car held
// against a barrier.
constexpr float LEAST_SLIP_ANGLE_SPEED = 1.0f;

// The suspension rays: the nearest body that the car's own filter lets it touch, never the car.
class cCarRaycaster : public btVehicleRaycaster {
public:
    cCarRaycaster(btDynamicsWorld* world, btRigidBody* chassis) : world(world), chassis(chassis) {}

    // Null tells the vehicle that the wheel hangs in the air; otherwise the fraction gives the
    // spring length. With a rest length of 0.25 and a radius of 0.35 the ray is 0.6 long, so a
    // fraction of 0.75 is a hit at 0.45 and a spring of 0.10.
    void* castRay(const btVector3& from, const btVector3& to, btVehicleRaycasterResult& result) override
    {
        struct tCallback : btCollisionWorld::ClosestRayResultCallback {
            tCallback(const btVector3& from, const btVector3& to, const btCollisionObject* self)
                : ClosestRayResultCallback(from, to), self(self) {}
            bool needsCollision(btBroadphaseProxy* proxy) const override
            {
                const auto* object = static_cast<const btCollisionObject*>(proxy->m_clientObject);
                return object != self && ClosestRayResultCallback::needsCollision(proxy);
            }
            const btCollisionObject* self;
        } callback(from, to, chassis);
        if (btBroadphaseProxy* proxy = chassis->getBroadphaseHandle()) {
            callback.m_collisionFilterGroup = proxy->m_collisionFilterGroup;
            callback.m_collisionFilterMask = proxy->m_collisionFilterMask;
        }
        {
            const platform::cMaskedFloatScope masked;
            world->rayTest(from, to, callback);
        }
        if (!callback.hasHit())
            return nullptr;
        // If the nearest hit is not a rigid body that pushes back, the ray counts as a miss and
        // does not look further.
        const btRigidBody* hitBody = btRigidBody::upcast(callback.m_collisionObject);
        if (!hitBody || !hitBody->hasContactResponse())
            return nullptr;
        result.m_hitPointInWorld = callback.m_hitPointWorld;
        result.m_hitNormalInWorld = callback.m_hitNormalWorld.normalized();
        result.m_distFraction = callback.m_closestHitFraction;
        return const_cast<btRigidBody*>(hitBody);
    }

private:
    btDynamicsWorld* world;
    btRigidBody* chassis;
};

// Gives the address of a script variable, or null when it is missing or smaller than size bytes,
// so callers test the pointer before use. A three-float vector passes its full size, since
// sizeof(T) covers one float.
template <class T> T* member(IScriptEnvironment* environment, const char* name, uint32_t size = sizeof(T))
{
    if (!environment->hasParameter(name) || environment->getParameterSize(name) < size)
        return nullptr;
    return static_cast<T*>(environment->getParameter(name));
}

template <class T> T* wheelMember(IScriptEnvironment* environment, const char* prefix, int wheel, const char* suffix)
{
    char name[96];
    std::snprintf(name, sizeof(name), "%s%s%s", prefix, WHEEL_NAMES[wheel], suffix);
    return member<T>(environment, name);
}

void storeRows(const btMatrix3x3& basis, float* rows9)
{
    float rows[12];
    rowsFromBasis(basis, rows);
    for (int k = 0; k < 3; ++k)
        for (int c = 0; c < 3; ++c)
            rows9[k * 3 + c] = rows[k * 4 + c];
}

} // namespace

cCarPhysicsComponent::cCarPhysicsComponent()
{
    classId = ClassID::PHYSICS_CAR_COMPONENT;
    info.component = this;
    info.car = this;
    info.group = cPhysics::GROUP_CAR;
}

// Unregistering needs physics, which detach sets to null, so it comes first. The collision
// geometry is owned and freed here.
cCarPhysicsComponent::~cCarPhysicsComponent()
{
    const platform::cMaskedFloatScope masked;
    if (physics)
        physics->unregisterComponent(this);
    detach();
    delete collisionGeometry;
    if (carStruct.contactObjects && carStruct.nContactObjects)
        *carStruct.nContactObjects = 0;
}

void cCarPhysicsComponent::insert(cDependencyGraph* graph, int word)
{
    (void)word;
    linkBody(graph, physics, this, chassis);
    // The wheels move with every step too: their parts follow them only when they resolve.
    for (IObject* wheel : wheels)
        if (graph && physics && wheel)
            graph->queueLink(this, wheel, 1, 0);
}

void cCarPhysicsComponent::remove(cDependencyGraph* graph)
{
    unlinkBody(graph, physics, this, chassis);
    for (IObject* wheel : wheels)
        if (graph && physics && wheel)
            graph->removeLink(this, wheel);
}

bool cCarPhysicsComponent::resolve()
{
    valid = 1;
    return true;
}

// Takes ownership. Setting the geometry already held must do nothing, since the delete would free
// it while it stays in use. A new shape reaches the body at the next build.
void cCarPhysicsComponent::setCollisionGeometry(IGeometry* geometry)
{
    if (geometry == collisionGeometry)
        return;
    delete collisionGeometry;
    collisionGeometry = geometry;
}

void cCarPhysicsComponent::setWorld(IPhysics* world, int32_t kind)
{
    info.group = kind;
    if (auto* ours = dynamic_cast<cPhysics*>(world))
        ours->addCar(this);
    refilter();
}

// Moves the car at once and also stops it: placeAtStart clears speeds, wheel spin and controls.
void cCarPhysicsComponent::setPosition(const float* position)
{
    startOrigin = toBullet(position);
    placeAtStart();
}

void cCarPhysicsComponent::setRotation(const float* rows)
{
    startBasis = basisFromRows(rows);
    placeAtStart();
}

// A null or foreign material falls back to the car's own, so build can rely on chassisMaterial.
// The body keeps copies of friction and restitution, which must be set again.
void cCarPhysicsComponent::setMaterial(IPhysicsMaterial* material)
{
    const platform::cMaskedFloatScope masked;
    auto* ours = dynamic_cast<cPhysicsMaterial*>(material);
    chassisMaterial = ours ? ours : &ownMaterial;
    info.material = chassisMaterial;
    if (body) {
        body->setFriction(chassisMaterial->getFriction());
        body->setRestitution(chassisMaterial->getRestitution());
        if (physics)
            physics->keyContacts(*body, info);
    }
}

// Group 0 takes the car out of the world while its body and vehicle live on.
void cCarPhysicsComponent::setMode(int32_t group)
{
    info.group = group;
    refilter();
}

// The force is in world axes, the point in the car's frame. Bullet wants the arm from the centre
// of mass: with that at (0, 0.4, 0), the point (1, 0.4, 0) gives (1, 0, 0), then turned into world
// axes.
void cCarPhysicsComponent::addForceAtLocalPos(const glm::vec4& force, const glm::vec4& localPoint)
{
    const platform::cMaskedFloatScope masked;
    if (!body)
        return;
    const btMatrix3x3& basis = body->getWorldTransform().getBasis();
    body->activate(true);
    body->applyForce(toBullet(force), basis * (toBullet(localPoint) - handling.centreOfMass));
}

void cCarPhysicsComponent::setCollisionGroups(uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3)
{
    storeCollisionWords(collisionWords, mask, word1, word2, word3);
    refilter();
}

void cCarPhysicsComponent::getCollisionGroups(uint32_t* words)
{
    std::copy(collisionWords, collisionWords + 4, words);
}

void cCarPhysicsComponent::setWheel(uint8_t wheelNumber, IObject* wheel)
{
    if (wheelNumber < NUM_WHEELS)
        wheels[wheelNumber] = wheel;
}

void cCarPhysicsComponent::setScriptComponent(IScriptSystem* system, IScriptComponent* component)
{
    scriptSystem = system;
    scriptComponent = component;
    carStruct = tCarStruct();
}

// These objects follow the wheel's hub and steering but not its spin; adding one twice keeps it
// twice.
void cCarPhysicsComponent::attachObjectToWheel(IObject* object, uint8_t wheel)
{
    if (object && wheel < NUM_WHEELS)
        attachedObjects.push_back({object, wheel});
}

void cCarPhysicsComponent::setPose(const float* position, const float* rows)
{
    startOrigin = toBullet(position);
    startBasis = basisFromRows(rows);
    placeAtStart();
}

void cCarPhysicsComponent::getLinearVelocity(float* velocity)
{
    const platform::cMaskedFloatScope masked;
    writeVector(body ? body->getLinearVelocity() : btVector3(0, 0, 0), velocity);
}

void cCarPhysicsComponent::getAngularVelocity(float* velocity)
{
    const platform::cMaskedFloatScope masked;
    writeVector(body ? body->getAngularVelocity() : btVector3(0, 0, 0), velocity);
}

void cCarPhysicsComponent::setLinearVelocity(const float* velocity)
{
    const platform::cMaskedFloatScope masked;
    if (body) {
        body->setLinearVelocity(toBullet(velocity));
        body->activate(true);
    }
}

void cCarPhysicsComponent::setAngularVelocity(const float* velocity)
{
    const platform::cMaskedFloatScope masked;
    if (body) {
        body->setAngularVelocity(toBullet(velocity));
        body->activate(true);
    }
}

// Undoes the shift to the centre of mass made in build and placeAtStart: an unrotated body at
// height 0.9 with the centre 0.4 up has its origin at 0.5. Without a body the start pose is the
// answer.
btTransform cCarPhysicsComponent::carPlacement() const
{
    const platform::cMaskedFloatScope masked;
    if (!body)
        return btTransform(startBasis, startOrigin);
    const btTransform& placed = body->getWorldTransform();
    return btTransform(placed.getBasis(), placed.getOrigin() - placed.getBasis() * handling.centreOfMass);
}

void cCarPhysicsComponent::getPosition(float* position)
{
    const platform::cMaskedFloatScope masked;
    const btVector3 origin = carPlacement().getOrigin();
    writeVector(origin, position);
    position[3] = 1.0f;
}

void cCarPhysicsComponent::getRotation(float* rows)
{
    const platform::cMaskedFloatScope masked;
    rowsFromBasis(carPlacement().getBasis(), rows);
}

// Spin speed in radians per second. Bullet keeps the angle turned in one step: 0.5 rad with a step
// of 1/60 s would be 30 rad/s.
float cCarPhysicsComponent::getWheelValueA(uint8_t wheel)
{
    if (!vehicle || wheel >= NUM_WHEELS)
        return 0.0f;
    return vehicle->getWheelInfo(wheel).m_deltaRotation / cPhysics::TIME_STEP;
}

float cCarPhysicsComponent::getWheelValueB(uint8_t wheel)
{
    if (!vehicle || wheel >= NUM_WHEELS)
        return 0.0f;
    return vehicle->getWheelInfo(wheel).m_rotation;
}

// Lasts only while the wheel is off the ground; on the ground Bullet works the value out afresh
// from the car's speed.
void cCarPhysicsComponent::setWheelValueA(float value, uint8_t wheel)
{
    if (vehicle && wheel < NUM_WHEELS)
        vehicle->getWheelInfo(wheel).m_deltaRotation = value * cPhysics::TIME_STEP;
}

void cCarPhysicsComponent::setWheelValueB(float value, uint8_t wheel)
{
    if (vehicle && wheel < NUM_WHEELS)
        vehicle->getWheelInfo(wheel).m_rotation = value;
}

const tCarContact* cCarPhysicsComponent::getContact(uint8_t index)
{
    return index < contacts.size() ? &contacts[index] : nullptr;
}

// Rebuilds so that stored handling values take effect. Build already places the car; the second
// call serves a car without a world, whose chassis object still moves to the start.
void cCarPhysicsComponent::reset()
{
    if (physics)
        build();
    placeAtStart();
}

// Full edge lengths. All three must be above zero for the box to replace the hull made from the
// geometry; the sizes feed the inertia either way.
void cCarPhysicsComponent::setBodyDimension(float x, float y, float z)
{
    handling.bodyDimension = btVector3(x, y, z);
    handling.bodyDimensionSet = x > 0.0f && y > 0.0f && z > 0.0f;
}

// Refuses zero and less, because torques are divided by the radius.
void cCarPhysicsComponent::setWheelRadius(float radius)
{
    if (radius > 0.0f)
        handling.wheelRadius = radius;
}

void cCarPhysicsComponent::setSuspensionFront(float damper, float spring, float targetValue, float travel)
{
    handling.suspension[0] = {damper, spring, targetValue, travel};
}

void cCarPhysicsComponent::setSuspensionRear(float damper, float spring, float targetValue, float travel)
{
    handling.suspension[1] = {damper, spring, targetValue, travel};
}

void cCarPhysicsComponent::setLateralTireFront(float extremumSlip, float extremumValue, float asymptoteSlip,
                                               float asymptoteValue, float stiffness)
{
    handling.lateral[0] = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness};
}

void cCarPhysicsComponent::setLateralTireRear(float extremumSlip, float extremumValue, float asymptoteSlip,
                                              float asymptoteValue, float stiffness)
{
    handling.lateral[1] = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness};
}

void cCarPhysicsComponent::setLongitudalTireFront(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                  float asymptoteValue, float stiffness)
{
    handling.longitudal[0] = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness};
}

void cCarPhysicsComponent::setLongitudalTireRear(float extremumSlip, float extremumValue, float asymptoteSlip,
                                                 float asymptoteValue, float stiffness)
{
    handling.longitudal[1] = {extremumSlip, extremumValue, asymptoteSlip, asymptoteValue, stiffness};
}

// Lets grip vary with speed: the factor goes from 1 at rest to multiplier at maxSpeed, in km/h.
// Function 0 switches this off.
void cCarPhysicsComponent::setLateralTireFunctionFront(uint8_t function, float multiplier, float maxSpeed)
{
    handling.lateralFunction[0] = {function, multiplier, maxSpeed};
}

void cCarPhysicsComponent::setLateralTireFunctionRear(uint8_t function, float multiplier, float maxSpeed)
{
    handling.lateralFunction[1] = {function, multiplier, maxSpeed};
}

// The early return keeps a driving car's motion, which a rebuild would reset. physics is set
// between detach, which clears it, and build, which does nothing without it.
void cCarPhysicsComponent::attach(cPhysics* world)
{
    const platform::cMaskedFloatScope masked;
    if (physics == world && vehicle)
        return;
    detach();
    physics = world;
    info.physics = world;
    build();
    placeAtStart();
}

// Bullet holds plain pointers, so the order is fixed: out of the world first, then vehicle, ray
// caster, body, compound and child shape, each freed before what it points to. physics goes last
// because the removal needs it.
void cCarPhysicsComponent::detach()
{
    const platform::cMaskedFloatScope masked;
    if (physics && inWorld) {
        physics->getWorld()->removeAction(vehicle.get());
        physics->getWorld()->removeRigidBody(body.get());
    }
    inWorld = false;
    manifolds.clear();
    vehicle.reset();
    raycaster.reset();
    body.reset();
    shape.reset();
    chassisShape.reset();
    physics = nullptr;
    info.physics = nullptr;
}

// Makes shape, body and vehicle afresh from handling, so a running car loses its speeds and ends
// at the start pose.
void cCarPhysicsComponent::build()
{
    const platform::cMaskedFloatScope masked;
    if (!physics)
        return;
    btDiscreteDynamicsWorld* world = physics->getWorld();
    if (inWorld) {
        world->removeAction(vehicle.get());
        world->removeRigidBody(body.get());
        inWorld = false;
    }
    vehicle.reset();
    raycaster.reset();
    body.reset();
    shape.reset();
    chassisShape.reset();

    const tHandling& h = handling;
    // The body's frame sits at the centre of mass: the chassis shape hangs off it.
    shape = std::make_unique<btCompoundShape>();
    std::vector<float> positions;
    std::vector<int> indices;
    btVector3 shapeCentre = h.bodyLocalPose;
    // An explicit size wins over the geometry. Hull points are already in the car's frame, hence
    // the zero centre; the box, also the fallback when no triangles can be read, sits at
    // bodyLocalPose.
    if (!h.bodyDimensionSet && readTriangles(collisionGeometry, positions, indices)) {
        auto hull = std::make_unique<btConvexHullShape>();
        // false puts off the bounding box update, which recalcLocalAabb then does once for all
        // points. optimizeConvexHull keeps just the corners of the hull.
        for (size_t i = 0; i + 2 < positions.size(); i += 3)
            hull->addPoint(btVector3(positions[i], positions[i + 1], positions[i + 2]), false);
        hull->recalcLocalAabb();
        hull->optimizeConvexHull();
        chassisShape = std::move(hull);
        shapeCentre = btVector3(0.0f, 0.0f, 0.0f);
    } else {
        chassisShape = std::make_unique<btBoxShape>(h.bodyDimension * 0.5f);
    }
    // A shape centred at height 0.6 with the centre of mass at 0.4 hangs 0.2 above the body's
    // origin.
    shape->addChildShape(btTransform(btMatrix3x3::getIdentity(), shapeCentre - h.centreOfMass), chassisShape.get());

    btVector3 inertia(0.0f, 0.0f, 0.0f);
    // The inertia of the box around the centre of mass, whatever the shape.
    btBoxShape(h.bodyDimension * 0.5f).calculateLocalInertia(h.mass, inertia);
    btRigidBody::btRigidBodyConstructionInfo construction(h.mass, nullptr, shape.get(), inertia);
    construction.m_startWorldTransform = btTransform(startBasis, startOrigin + startBasis * h.centreOfMass);
    body = std::make_unique<btRigidBody>(construction);
    body->setUserPointer(&info);
    // A sleeping body would not answer to engine forces, so the car must stay awake while
    // standing.
    body->setActivationState(DISABLE_DEACTIVATION);
    body->setCollisionFlags(body->getCollisionFlags() | btCollisionObject::CF_CUSTOM_MATERIAL_CALLBACK);
    info.material = chassisMaterial;
    body->setFriction(chassisMaterial->getFriction());
    body->setRestitution(chassisMaterial->getRestitution());

    raycaster = std::make_unique<cCarRaycaster>(world, body.get());
    vehicle = std::make_unique<btRaycastVehicle>(tuning, body.get(), raycaster.get());
    // Right is +z, the axle; up +y; forward +x.
    vehicle->setCoordinateSystem(2, 1, 0);
    const btVector3 down(0.0f, -1.0f, 0.0f);
    const btVector3 axle(0.0f, 0.0f, 1.0f);
    for (int w = 0; w < NUM_WHEELS; ++w) {
        const int axleIndex = w / 2;
        const bool front = axleIndex == 0;
        const bool left = w % 2 == 0;
        const tSuspension& s = h.suspension[axleIndex];
        const float travel = s.travel > 0.0f ? s.travel : 0.25f;
        // The mount sits travel above the car's origin and the relaxed spring is travel long, so a
        // hanging wheel's centre is level with the origin. A wheelbase of 2.6 puts the mounts at x
        // = 1.3 and -1.3.
        const btVector3 hub((front ? 0.5f : -0.5f) * h.wheelbase, travel, (left ? 0.5f : -0.5f) * h.track[axleIndex]);
        btWheelInfo& wheel = vehicle->addWheel(hub - h.centreOfMass, down, axle, travel, h.wheelRadius, tuning, front);
        // Bullet's suspension works per unit of chassis mass.
        const float stiffness = std::max(s.spring, 1.0f) / h.mass;
        // A spring of 35000 on a mass of 1400 gives 25. The floor of 1 keeps it above zero when no
        // spring is set.
        wheel.m_suspensionStiffness = stiffness;
        // At least a third of critical damping, so that a soft setting does not bounce forever.
        const float damping = std::max(s.damper / h.mass, 0.66f * std::sqrt(stiffness));
        // Critical damping is 2 * sqrt(stiffness) here, 10 for a stiffness of 25. The floor is
        // then 0.66 * 5 = 3.3, so a damper of 2800 on a mass of 1400, which gives 2, is raised to
        // it.
        wheel.m_wheelsDampingCompression = damping;
        wheel.m_wheelsDampingRelaxation = damping;
        wheel.m_maxSuspensionTravelCm = travel * 100.0f;
        wheel.m_maxSuspensionForce = h.mass * 9.81f * 4.0f;
        wheel.m_frictionSlip = axleGrip(axleIndex);
        // Sideways tyre forces act at a tenth of their height arm, which keeps the car from
        // tipping over easily.
        wheel.m_rollInfluence = 0.1f;
    }
    refilter();
    placeAtStart();
}

// Sideways grip, scaled by speed when a function is set. Grip 1.2 with multiplier 0.5 and maxSpeed
// 200 at 100 km/h: the share is 0.5, the factor 1 - 0.5 * 0.5 = 0.75 and the result 0.9 before
// gripScale. Beyond maxSpeed the factor stays at multiplier.
float cCarPhysicsComponent::axleGrip(int axle) const
{
    const platform::cMaskedFloatScope masked;
    float grip = handling.lateral[axle].extremumValue > 0.0f ? handling.lateral[axle].extremumValue : 1.2f;
    const tTyreFunction& f = handling.lateralFunction[axle];
    if (f.function != 0 && f.maxSpeed > 0.0f && body) {
        const float speed = body->getLinearVelocity().length() * 3.6f;
        grip *= 1.0f + (f.multiplier - 1.0f) * std::min(speed / f.maxSpeed, 1.0f);
    }
    return grip * gripScale;
}

// Bullet reads a body's filter when it is added, so a new group means taking body and vehicle out
// and adding them again. Pose and speeds stay.
void cCarPhysicsComponent::refilter()
{
    const platform::cMaskedFloatScope masked;
    if (!physics || !body)
        return;
    physics->keyContacts(*body, info);
    btDiscreteDynamicsWorld* world = physics->getWorld();
    if (inWorld) {
        world->removeAction(vehicle.get());
        world->removeRigidBody(body.get());
    }
    // detach, build and the next refilter remove the car only when this is set, so it must match
    // whether the car is in the world.
    inWorld = info.group != 0;
    if (!inWorld)
        return;
    int filterGroup = 0, filterMask = 0;
    physics->filterOf(info.group, filterGroup, filterMask);
    world->addRigidBody(body.get(), filterGroup, filterMask);
    world->addAction(vehicle.get());
}

void cCarPhysicsComponent::placeAtStart()
{
    const platform::cMaskedFloatScope masked;
    if (!body) {
        // Not in a world yet: the objects already stand where the car will start.
        if (chassis)
            placeTransform(chassis->getTransform(), btTransform(startBasis, startOrigin));
        return;
    }
    body->setWorldTransform(btTransform(startBasis, startOrigin + startBasis * handling.centreOfMass));
    body->setInterpolationWorldTransform(body->getWorldTransform());
    body->setLinearVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body->setAngularVelocity(btVector3(0.0f, 0.0f, 0.0f));
    body->clearForces();
    // Without this the broadphase box would stay at the old place until the next step, and rays
    // would miss the car.
    if (inWorld)
        physics->getWorld()->updateSingleAabb(body.get());
    vehicle->resetSuspension();
    for (int w = 0; w < NUM_WHEELS; ++w) {
        btWheelInfo& wheel = vehicle->getWheelInfo(w);
        wheel.m_deltaRotation = 0.0f;
        wheel.m_rotation = 0.0f;
        wheel.m_engineForce = 0.0f;
        wheel.m_brake = 0.0f;
        wheel.m_steering = 0.0f;
        // writeObjects reads the wheel's world transform, so it has to be worked out for the new
        // pose first.
        vehicle->updateWheelTransform(w, false);
    }
    writeObjects();
}

// Caches the addresses of the script's variables, so the lookups by name run only when the
// environment changes. This relies on the variables staying where they are as long as the
// environment does.
void cCarPhysicsComponent::bindStruct()
{
    IScriptEnvironment* environment = scriptComponent ? scriptComponent->getEnvironment() : nullptr;
    if (environment == carStruct.environment)
        return;
    carStruct = tCarStruct();
    carStruct.environment = environment;
    sceneStruct = tSceneCarStruct();
    if (!environment)
        return;
    // This one name tells the two layouts apart. The scene layout fills sceneStruct and leaves
    // carStruct with just its environment.
    if (environment->hasParameter("wheel1SteerAngle")) {
        bindSceneStruct(environment);
        return;
    }
    tCarStruct& s = carStruct;
    for (int w = 0; w < NUM_WHEELS; ++w) {
        s.torque[w] = wheelMember<float>(environment, "wheel", w, "Torque");
        s.brakeForce[w] = wheelMember<float>(environment, "wheel", w, "BrakeForce");
        s.lateralDivider[w] = wheelMember<float>(environment, "lateralStiffnessDivider", w, "");
        s.longitudalDivider[w] = wheelMember<float>(environment, "longitudalStiffnessDivider", w, "");
        s.rotationSpeed[w] = wheelMember<float>(environment, "wheel", w, "RotationSpeed");
        s.lateralSlip[w] = wheelMember<float>(environment, "lateralSlipAngle", w, "");
        s.longitudalSlip[w] = wheelMember<float>(environment, "longitudalSlipAngle", w, "");
        s.wheelSlip[w] = wheelMember<float>(environment, "wheelSlip", w, "");
        s.haveContact[w] = wheelMember<int32_t>(environment, "wheelHaveContact", w, "");
        s.contactForce[w] = wheelMember<float>(environment, "wheelContactForce", w, "");
    }
    s.steer[0] = member<float>(environment, "wheelFrontLeftSteer");
    s.steer[1] = member<float>(environment, "wheelFrontRightSteer");
    s.additionalForce = member<float>(environment, "additionalForceAddToChasis", 3 * sizeof(float));
    s.velocity = member<float>(environment, "velocity");
    s.nContactPosition = member<int32_t>(environment, "nContactPosition");
    for (int c = 0; c < MAX_STRUCT_CONTACTS; ++c) {
        char name[32];
        std::snprintf(name, sizeof(name), "contact%dPosition", c);
        s.contactPosition[c] = member<float>(environment, name, 3 * sizeof(float));
        std::snprintf(name, sizeof(name), "contact%dNormal", c);
        s.contactNormal[c] = member<float>(environment, name, 3 * sizeof(float));
        std::snprintf(name, sizeof(name), "contact%dForce", c);
        s.contactForceVector[c] = member<float>(environment, name, 3 * sizeof(float));
    }
    s.nContactObjects = member<int32_t>(environment, "nContactObjets");
    s.nAllocatedContactObjects = member<int32_t>(environment, "nAllocatedContactObjects");
    s.contactObjects = member<void*>(environment, "contactObjects");
}

// Here w is the script's own numbering (wheel0Torque), and SCENE_CAR_WHEELS turns it into the
// car's wheel number when the values are used.
void cCarPhysicsComponent::bindSceneStruct(IScriptEnvironment* environment)
{
    tSceneCarStruct& s = sceneStruct;
    s.bound = true;
    for (int w = 0; w < NUM_WHEELS; ++w) {
        char name[64];
        auto wheelFloat = [&](const char* suffix) {
            std::snprintf(name, sizeof(name), "wheel%d%s", w, suffix);
            return member<float>(environment, name);
        };
        s.torque[w] = wheelFloat("Torque");
        s.brakeTorque[w] = wheelFloat("BrakeTorque");
        s.steer[w] = wheelFloat("SteerAngle");
        s.lateralStiffness[w] = wheelFloat("LateralStiffness");
        s.axleSpeed[w] = wheelFloat("AxleSpeed");
    }
    s.carSpeed = member<float>(environment, "carSpeed");
    s.velocity = member<float>(environment, "velocity", 3 * sizeof(float));
    s.orientation = member<float>(environment, "orientation", 3 * sizeof(float));
    s.carReset = member<int32_t>(environment, "carReset");
}

void cCarPhysicsComponent::applySceneStruct(float seconds)
{
    const tSceneCarStruct& s = sceneStruct;
    // The script writes 1 to ask for a reset and finds 2 once it is done, so one request resets
    // once. Placing clears the controls and therefore comes before they are set.
    if (s.carReset && *s.carReset == 1) {
        placeAtStart();
        *s.carReset = 2;
    }
    const float radius = handling.wheelRadius;
    for (int w = 0; w < NUM_WHEELS; ++w) {
        const int wheel = SCENE_CAR_WHEELS[w];
        const float torque = s.torque[w] ? *s.torque[w] : 0.0f;
        const float brake = s.brakeTorque[w] ? std::fabs(*s.brakeTorque[w]) : 0.0f;
        vehicle->applyEngineForce(torque / radius, wheel);
        // Bullet takes the brake as an impulse for one step: 1500 on a 0.3 m wheel is 5000 N, over
        // 1/60 s about 83 Ns.
        vehicle->setBrake(brake / radius * seconds, wheel);
        const float stiffness = s.lateralStiffness[w] ? *s.lateralStiffness[w] : SCENE_STIFFNESS;
        // Half of SCENE_STIFFNESS halves the grip. A missing variable gives 1, and the lower limit
        // leaves some grip at zero stiffness.
        const float share = std::clamp(stiffness / SCENE_STIFFNESS, 0.05f, 1.5f);
        vehicle->getWheelInfo(wheel).m_frictionSlip = axleGrip(wheel / 2) * share;
        // Tests the car's wheel number, not the script's index w, so the front pair steers
        // whatever the script's order.
        if (wheel < 2)
            vehicle->setSteeringValue(s.steer[w] ? *s.steer[w] : 0.0f, wheel);
    }
}

void cCarPhysicsComponent::fillSceneStruct(float seconds)
{
    const tSceneCarStruct& s = sceneStruct;
    // Bullet's wheels roll with the ground: a wheel that slides (its friction used up) is
    // reported as spinning faster, up to three times, so that a wheel losing its grip shows.
    for (int w = 0; w < NUM_WHEELS; ++w)
        if (s.axleSpeed[w]) {
            // m_skidInfo is 1 with full grip and 0 in a full slide. At 20 rad/s and 0.25, slide is
            // 0.75, the factor 2.5 and the reported speed 50.
            const btWheelInfo& wheel = vehicle->getWheelInfo(SCENE_CAR_WHEELS[w]);
            const float slide = 1.0f - std::clamp(wheel.m_skidInfo, 0.0f, 1.0f);
            *s.axleSpeed[w] = wheel.m_deltaRotation / seconds * (1.0f + 2.0f * slide);
        }
    const btVector3 velocity = body->getLinearVelocity();
    if (s.carSpeed)
        *s.carSpeed = velocity.length();
    if (s.velocity)
        writeVector(velocity, s.velocity);
    if (s.orientation)
        writeVector(carPlacement().getBasis() * btVector3(1.0f, 0.0f, 0.0f), s.orientation);
}

uint32_t cCarPhysicsComponent::flags() const
{
    return physics ? physics->getRegistry().getFlags(const_cast<cCarPhysicsComponent*>(this)) : cCarRegistry::ADDED;
}

bool cCarPhysicsComponent::isPlayer() const
{
    return kind == 1 || (flags() & cCarRegistry::PLAYER);
}

void cCarPhysicsComponent::startLanCar(uint8_t local)
{
    kind = local ? 1 : 3;
    if (physics)
        physics->getRegistry().registerCar(local ? cCarRegistry::ADDED | cCarRegistry::PLAYER : cCarRegistry::KEEPS_CONTACTS,
                                           this);
}

// The script runs before its variables are applied, so its controls act in the same step.
// bindStruct comes between the two because the environment may have changed.
void cCarPhysicsComponent::beforeStep(float seconds)
{
    const platform::cMaskedFloatScope masked;
    if (!vehicle)
        return;
    applyGroupDamping();
    if (!(flags() & cCarRegistry::RUNS_SCRIPT)) {
        // Driven from elsewhere: the wheels roll free, the network sets pose and speeds.
        for (int w = 0; w < NUM_WHEELS; ++w) {
            vehicle->applyEngineForce(0.0f, w);
            vehicle->setBrake(0.0f, w);
        }
        return;
    }
    if (scriptSystem && scriptComponent)
        scriptSystem->execute(scriptComponent);
    bindStruct();
    applyStruct(seconds);
}

// Damps turning only while no wheel touches the ground, as the last wheel rays found; the first
// wheel in contact ends the search and sets the damping to 0.
void cCarPhysicsComponent::applyGroupDamping()
{
    float linear = 0.0f, angular = 0.0f;
    physics->dampingOf(info.group, linear, angular);
    bool airborne = true;
    for (int w = 0; w < NUM_WHEELS && airborne; ++w)
        airborne = !vehicle->getWheelInfo(w).m_raycastInfo.m_isInContact;
    body->setDamping(0.0f, airborne ? cPhysics::bulletDamping(angular) : 0.0f);
}

// The most force along the road that the tyre passes on: grip 1.0, a load of 3500 N and a divider
// of 2 give 1750 N at a gripScale of 1. A wheel in the air has no load and so no drive. Load and
// skid come from the step before.
float cCarPhysicsComponent::roadForceCap(int wheel, float divider) const
{
    const btWheelInfo& info = vehicle->getWheelInfo(wheel);
    const tTyre& tyre = handling.longitudal[wheel / 2];
    // Bullet's skid info falls below 1 while the wheel slides.
    const float grip = info.m_skidInfo < 1.0f ? tyre.asymptoteValue : tyre.extremumValue;
    // The negated test also turns NaN into 1, as it does zero and negative dividers.
    if (!(divider > 0.0f))
        divider = 1.0f;
    return std::max(grip, 0.0f) * gripScale * info.m_wheelsSuspensionForce / divider;
}

void cCarPhysicsComponent::applyStruct(float seconds)
{
    if (sceneStruct.bound) {
        applySceneStruct(seconds);
        return;
    }
    const tCarStruct& s = carStruct;
    const float radius = handling.wheelRadius;
    for (int w = 0; w < NUM_WHEELS; ++w) {
        btWheelInfo& wheel = vehicle->getWheelInfo(w);
        const float torque = s.torque[w] ? *s.torque[w] : 0.0f;
        const float brake = s.brakeForce[w] ? std::fabs(*s.brakeForce[w]) : 0.0f;
        // With a cap of 1750 N, a torque of 900 on a 0.3 m wheel asks for 3000 N and gets 1750, or
        // -1750 in reverse.
        const float cap = roadForceCap(w, s.longitudalDivider[w] ? *s.longitudalDivider[w] : 1.0f);
        vehicle->applyEngineForce(std::clamp(torque / radius, -cap, cap), w);
        // Bullet's brake caps the rolling impulse of one step.
        vehicle->setBrake(std::min(brake / radius, cap) * seconds, w);
        float divider = s.lateralDivider[w] ? *s.lateralDivider[w] : 1.0f;
        if (!(divider > 0.0f))
            divider = 1.0f;
        // A divider of 2 halves the sideways grip. Starting from axleGrip in each step keeps the
        // dividers from piling up.
        wheel.m_frictionSlip = axleGrip(w / 2) / divider;
    }
    for (int w = 0; w < 2; ++w)
        vehicle->setSteeringValue(s.steer[w] ? *s.steer[w] : 0.0f, w);
    if (s.additionalForce) {
        const btVector3 force(s.additionalForce[0], s.additionalForce[1], s.additionalForce[2]);
        if (!force.isZero())
            body->applyCentralForce(body->getWorldTransform().getBasis() * force);
    }
}

void cCarPhysicsComponent::afterStep(float seconds)
{
    const platform::cMaskedFloatScope masked;
    if (!vehicle)
        return;
    gatherContacts(seconds);
    fillStruct(seconds);
    writeObjects();
}

// Refills this step's lists, where stepContacts and contactForces share one index, and appends to
// contacts, which is kept from step to step. touched holds the scene objects behind the contacts,
// once each.
void cCarPhysicsComponent::gatherContacts(float seconds)
{
    stepContacts.clear();
    contactForces.clear();
    touched.clear();
    const btTransform& own = body->getWorldTransform();
    for (btPersistentManifold* manifold : manifolds) {
        const bool first = manifold->getBody0() == body.get();
        if (!first && manifold->getBody1() != body.get())
            continue;
        const btCollisionObject* other = first ? manifold->getBody1() : manifold->getBody0();
        const auto* otherInfo = static_cast<const tBodyInfo*>(other->getUserPointer());
        bool touching = false;
        for (int p = 0; p < manifold->getNumContacts(); ++p) {
            const btManifoldPoint& point = manifold->getContactPoint(p);
            // Bullet also keeps points whose surfaces are close but still apart.
            if (point.getDistance() > 0.0f)
                continue;
            touching = true;
            tCarContact contact{};
            contact.other = otherInfo ? otherInfo->component : nullptr;
            writeVector(own.getOrigin(), contact.firstPosition);
            writeVector(other->getWorldTransform().getOrigin(), contact.secondPosition);
            storeRows(own.getBasis(), contact.firstRotation);
            storeRows(other->getWorldTransform().getBasis(), contact.secondRotation);
            writeVector(first ? point.getPositionWorldOnB() : point.getPositionWorldOnA(), contact.point);
            // The normal Bullet gives points from body 1 to body 0: towards the car when it is body 0.
            writeVector(first ? point.m_normalWorldOnB : -point.m_normalWorldOnB, contact.normal);
            stepContacts.push_back(contact);
            // Impulse over time gives the mean force of the step: 50 Ns in 1/60 s is 3000 N.
            contactForces.push_back(point.getAppliedImpulse() / seconds);
        }
        if (!touching || !otherInfo || !otherInfo->component)
            continue;
        IObject* object = nullptr;
        if (auto* component = dynamic_cast<cPhysicsComponent*>(otherInfo->component)) {
            object = component->getObject();
            if (object && component->isDynamic())
                physics->noteDynamicContact(object, isPlayer());
        } else if (auto* car = dynamic_cast<ICarPhysicsComponent*>(otherInfo->component)) {
            object = car->getChassisObject();
        }
        if (object && std::find(touched.begin(), touched.end(), object) == touched.end())
            touched.push_back(object);
    }
    for (const tCarContact& contact : stepContacts) {
        if (contacts.size() >= MAX_CONTACTS)
            break;
        contacts.push_back(contact);
    }
}

void cCarPhysicsComponent::fillStruct(float seconds)
{
    const tCarStruct& s = carStruct;
    if (!s.environment)
        return;
    if (sceneStruct.bound) {
        fillSceneStruct(seconds);
        return;
    }
    const btVector3 velocity = body->getLinearVelocity();
    if (s.velocity)
        *s.velocity = velocity.length();
    for (int w = 0; w < NUM_WHEELS; ++w) {
        const btWheelInfo& wheel = vehicle->getWheelInfo(w);
        const bool contact = wheel.m_raycastInfo.m_isInContact;
        // The wheel's own axes: forward along its rolling direction, sideways along its axle.
        const btMatrix3x3& basis = body->getWorldTransform().getBasis();
        const btVector3 forward = basis * btVector3(std::cos(wheel.m_steering), 0.0f, -std::sin(wheel.m_steering));
        const btVector3 side = basis * btVector3(std::sin(wheel.m_steering), 0.0f, std::cos(wheel.m_steering));
        // Velocity of the chassis at the contact point, turning included, so the offset is taken
        // from the centre of mass.
        const btVector3 pointVelocity = body->getVelocityInLocalPoint(
            wheel.m_raycastInfo.m_contactPointWS - body->getCenterOfMassPosition());
        const float along = pointVelocity.dot(forward);
        const float across = pointVelocity.dot(side);
        const float spin = wheel.m_deltaRotation / seconds;
        if (s.rotationSpeed[w])
            *s.rotationSpeed[w] = spin;
        const bool moving = along * along + across * across >= LEAST_SLIP_ANGLE_SPEED * LEAST_SLIP_ANGLE_SPEED;
        // 10 m/s along and 1 m/s across give about 0.1 rad. The absolute value keeps the angle
        // within a quarter turn when the car reverses.
        if (s.lateralSlip[w])
            *s.lateralSlip[w] = contact && moving ? std::atan2(across, std::max(std::fabs(along), 0.1f)) : 0.0f;
        // Rim speed against ground speed: 40 rad/s at 0.3 m is 12 m/s, which over 10 m/s gives
        // 0.2; a locked wheel gives -1. The floor of 0.1 avoids a division by zero at standstill.
        if (s.longitudalSlip[w])
            *s.longitudalSlip[w] = contact ? (spin * handling.wheelRadius - along) / std::max(std::fabs(along), 0.1f) : 0.0f;
        if (s.wheelSlip[w])
            *s.wheelSlip[w] = contact ? 1.0f - wheel.m_skidInfo : 0.0f;
        if (s.haveContact[w])
            *s.haveContact[w] = contact ? 1 : 0;
        if (s.contactForce[w])
            *s.contactForce[w] = contact ? wheel.m_wheelsSuspensionForce : 0.0f;
    }
    // Cars without this flag still get the wheel values above; their contact variables stay
    // untouched.
    if (!(flags() & cCarRegistry::KEEPS_CONTACTS))
        return;
    const int nContact = std::min<int>(static_cast<int>(stepContacts.size()), MAX_STRUCT_CONTACTS);
    if (s.nContactPosition)
        *s.nContactPosition = nContact;
    // Slots past nContact keep what an earlier step wrote, so the count tells which are current.
    for (int c = 0; c < nContact; ++c) {
        const tCarContact& contact = stepContacts[static_cast<size_t>(c)];
        if (s.contactPosition[c])
            std::memcpy(s.contactPosition[c], contact.point, sizeof(contact.point));
        if (s.contactNormal[c])
            std::memcpy(s.contactNormal[c], contact.normal, sizeof(contact.normal));
        if (s.contactForceVector[c])
            for (int k = 0; k < 3; ++k)
                s.contactForceVector[c][k] = contact.normal[k] * contactForces[static_cast<size_t>(c)];
    }
    if (s.nContactObjects && s.nAllocatedContactObjects && s.contactObjects) {
        // The array is the struct's: it grows with malloc's family, and the car script frees it.
        const int32_t needed = static_cast<int32_t>(touched.size());
        // If realloc fails, the old array and its size stay valid: with room for 4 and 6 needed,
        // the first 4 are written.
        if (needed > *s.nAllocatedContactObjects) {
            void* grown = std::realloc(*s.contactObjects, sizeof(IObject*) * static_cast<size_t>(needed));
            if (grown) {
                *s.contactObjects = grown;
                *s.nAllocatedContactObjects = needed;
            }
        }
        const int32_t count = std::min(needed, *s.nAllocatedContactObjects);
        auto** objects = static_cast<IObject**>(*s.contactObjects);
        for (int32_t i = 0; i < count; ++i)
            objects[i] = touched[static_cast<size_t>(i)];
        *s.nContactObjects = count;
    }
}

// The chassis object is placed even without a vehicle, while wheels and attached objects need one.
void cCarPhysicsComponent::writeObjects()
{
    const btTransform car = carPlacement();
    if (chassis)
        placeTransform(chassis->getTransform(), car);
    if (!vehicle)
        return;
    const btMatrix3x3& basis = car.getBasis();
    for (int w = 0; w < NUM_WHEELS; ++w) {
        const btWheelInfo& wheel = vehicle->getWheelInfo(w);
        // Bullet's hub position includes the suspension travel; the rotation is built here from
        // steering and rolled angle.
        const btVector3 hub = wheel.m_worldTransform.getOrigin();
        // Steered about the car's up axis, spun about the axle (rolling forward turns the top forward).
        const btMatrix3x3 steered = basis * btMatrix3x3(btQuaternion(btVector3(0, 1, 0), wheel.m_steering));
        if (wheels[w])
            placeTransform(wheels[w]->getTransform(),
                           btTransform(steered * btMatrix3x3(btQuaternion(btVector3(0, 0, 1), -wheel.m_rotation)), hub));
        for (const auto& [object, index] : attachedObjects)
            if (index == w)
                placeTransform(object->getTransform(), btTransform(steered, hub));
    }
}
