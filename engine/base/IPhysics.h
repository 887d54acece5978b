#pragma once

#include "engine/kernel/IComponent.h"
#include "engine/kernel/IDependencyNode.h"

#include <glm/glm.hpp>

#include <cstdint>

class ICarPhysicsComponent;
class ICarRegistry;
class IGeometry;
class IKernelTimer;
class IObject;
class IPhysicsMaterial;
class IScriptComponent;
class IScriptEnvironment;
class IScriptSystem;

// Rigid-body physics comes from outside the engine: a module that installs the PHYSICS
// singleton and the factories of PHYSICS_COMPONENT .. PHYSICS_CHARACTER_COMPONENT. No module
// here installs them, so every caller goes through the helpers below, which skip the calls when
// they are absent. The interfaces fix only what the engine passes and relies on.
//
// Conventions of every physics call: vectors are 4 floats (w ignored), rotations 3 rows of 4
// floats as the transforms hold them (row k is the local axis k in world space).
//
// What the numbers mean (the games pass them as they stand):
// - Group (setWorld, setMode, setPhysics): the body's collision group, 0..31; 0 takes the body
//   out of the simulation. 1 static level geometry, 2 the player's car, 3 other cars, 4 "_sound",
//   5 "ai_", 6 "_side", 7 dynamic objects, 9 bodies that cars pass through, 10 characters.
//   Every two groups collide unless a pair switch says otherwise; 9 never collides with 2 or 3.
// - Ray mask (raycast): bit g for group g. A ray sees every body of the groups in its mask,
//   whatever the bodies collide with (108 = cars 2 and 3, "ai_" and "_side"; 100 the same
//   without other cars; 96 "ai_" and "_side"; 64 "_side"; 16 "_sound"; 4 the player's car).
// - Pair switch setGroupFlag (a, b, flag): flag 0 lets bodies of groups a and b pass through
//   each other (their rays still see both), any other flag makes them collide again.
// - setGroupParameters (group, linear, angular): damping rates per second: a free body's speed
//   falls as e^(-rate x seconds). Dynamic bodies of the group take both; a car of the group
//   takes only the angular rate, and only while no wheel touches the ground (it steadies a car
//   in the air and never slows it on the road).
// - setGroupPairResponse (a, b, friction, restitution): factors on the friction and the
//   restitution that the two bodies' materials give a contact between the groups (0 slides or
//   does not bounce, 1 keeps the materials' value); a negative factor keeps the materials' one.
// - resetGroups (first, last, what): groups first..last back to the defaults in what: 1 pair
//   switches, 2 damping, 4 pair responses, 0 all three. (0, 0, 0) touches group 0 only.
// - A body's four collision words (setCollisionGroups, setCollisionGroupMask) are the caller's
//   own, kept and answered; they never narrow what a body collides with (a car's first word is
//   the bit of its place in the race, 2 to the power n+1).
// - Car kind (setCarKind): 1 this machine's player, whose touches of dynamic objects the race
//   hears about; 2 another car driven here (split screen, AI); 3 a car driven elsewhere (LAN),
//   whose pose and speeds the network sets. The kind never changes the car's group.
// - Registry flags (registerCar): 1 the car's control script runs every step; 2 its contacts
//   are kept in its car struct; 4 it is this machine's player (as kind 1). A car that was only
//   added (addCar) has 1 | 2.
// - registerEnvironment (environment, flags): flags 128 make the environment hear of dynamic
//   objects the player's car touches (below); every environment with an int32 parameter
//   "physicsContacts" gets the number of contacts of each step.
// - setSleepMode (mode, linearSpeed, angularSpeed): mode 3 lets a body go: its pending forces
//   are dropped and it falls asleep once it rests below the two speeds (0: the world's
//   defaults); any other mode keeps it awake.
// - Tyres: the lateral extremum value is the sideways grip (a friction coefficient), divided
//   per wheel by the car struct's lateral stiffness divider. The longitudinal extremum value
//   caps the drive or brake force a wheel passes to the road at grip x its load, the asymptote
//   value once the wheel slides; the car struct's longitudinal divider divides that cap. The
//   slip values and stiffnesses are kept as given (the wheels have no slip curve). Scalar
//   setting: a factor on every grip.

// The physics singleton: the world every body lives in, a dependency node of its own.
class IPhysics : public IDependencyNode {
public:
    // The component takes part in the simulation from now on.
    virtual void registerComponent(IComponent* component) = 0;
    // Called when the instance goes, before its object is deleted.
    virtual void unregisterComponent(IComponent* component) = 0;
    // On while a replay plays: the bodies follow the recorded objects instead of simulating.
    virtual void setReplay(bool replay) = 0;
    // Reads its settings again (the developers' resource reload key).
    virtual void reload() {}
    // The material of the name, made on first request: never NULL.
    virtual IPhysicsMaterial* getMaterial(const char* name) = 0;

    // The clock whose frame delta drives the fixed steps.
    virtual void setTimer(IKernelTimer* timer) { (void)timer; }
    // A paused world keeps every body where it is and drops the time that passes meanwhile.
    virtual void setPaused(bool paused) { (void)paused; }
    // Every body and car back to where it was last placed, at rest; time left over is dropped.
    virtual void reset() {}
    // Looks again at bodies whose group or switches changed, and wakes the sleeping ones.
    virtual void refresh() {}
    // Seconds of one simulation step.
    virtual float getTimeStep() { return 0.0f; }
    // The segment from origin to origin + direction against the bodies of the groups in the
    // mask: true on a hit, with the nearest hit point and, when hitComponent is not NULL, the
    // body's component.
    virtual bool raycast(const glm::vec4& origin, const glm::vec4& direction, glm::vec4* hitPoint,
                         IComponent** hitComponent, uint32_t groupMask)
    {
        (void)origin, (void)direction, (void)hitPoint, (void)hitComponent, (void)groupMask;
        return false;
    }

    // Cars step with the world from addCar to removeCar.
    virtual void addCar(ICarPhysicsComponent* car) { (void)car; }
    virtual void removeCar(ICarPhysicsComponent* car) { (void)car; }
    // Where a game hands its new cars with their flags (the registry flags above).
    virtual ICarRegistry* getCarRegistry() { return nullptr; }

    // The group calls, with the meanings given above.
    virtual void setGroupFlag(int32_t groupA, int32_t groupB, uint32_t flag) { (void)groupA, (void)groupB, (void)flag; }
    virtual void setGroupParameters(int32_t group, float linearDamping, float angularDamping)
    {
        (void)group, (void)linearDamping, (void)angularDamping;
    }
    virtual void setGroupPairResponse(int32_t groupA, int32_t groupB, float friction, float restitution)
    {
        (void)groupA, (void)groupB, (void)friction, (void)restitution;
    }
    virtual void resetGroups(int32_t first, int32_t last, uint32_t what) { (void)first, (void)last, (void)what; }

    // Environments told of what the bodies touch. An environment registered with flags 128 hears,
    // after every step, of each dynamic body (group 7) that the player's car newly touched: its
    // object is appended to the environment's "collidedObjectArray" (an IScript::tArray of object
    // pointers) unless it is there already, with the kernel clock's seconds in the parallel
    // "objectCollisionTimeArray" (floats) and 0 in "objectPathModifyTimeArray" (floats) where the
    // environment has them; a full array takes no more.
    virtual void registerEnvironment(IScriptEnvironment* environment, uint32_t flags) { (void)environment, (void)flags; }
    virtual void unregisterEnvironment(IScriptEnvironment* environment) { (void)environment; }
    // The dynamic-object script, run through the script system after the touches were told. With
    // an environment that has a "dynamicObject" parameter (a pointer), once for every dynamic
    // body a car touched in the step, the body's object in the parameter during the run;
    // otherwise once every step. NULL for none.
    virtual void setDynamicObjectComponent(IScriptComponent* component) { (void)component; }
    virtual void setDynamicObjectEnvironment(IScriptEnvironment* environment) { (void)environment; }
};

// The cars a game runs, with the flags it gave each.
class ICarRegistry : public IBase {
public:
    virtual void registerCar(uint32_t flags, ICarPhysicsComponent* car) = 0;
};

// Friction and restitution of the surfaces that use it; the physics material configuration
// ("ini\physics_material\<name>.ini") sets them once.
class IPhysicsMaterial : public IBase {
public:
    // How two touching materials' values combine.
    enum tCombineMode : int32_t { COMBINE_AVERAGE = 0, COMBINE_MIN = 1, COMBINE_MULTIPLY = 2, COMBINE_MAX = 3 };

    // Whether a configuration has been applied to it.
    virtual bool isConfigured() = 0;
    virtual void setAnisotropic(bool anisotropic) = 0;
    // x, y, z, 0.
    virtual void setDirOfAnisotropy(const glm::vec4& direction) = 0;
    virtual void setDynamicFriction(float value) = 0;
    virtual void setStaticFriction(float value) = 0;
    virtual void setDynamicFrictionV(float value) = 0;
    virtual void setStaticFrictionV(float value) = 0;
    virtual void setRestitution(float value) = 0;
    virtual void setFrictionCombineMode(int32_t mode) = 0;
    virtual void setRestitutionCombineMode(int32_t mode) = 0;
};

// A body in slot 0 of an object. It inserts itself into the dependency graph when its object
// is inserted.
class IPhysicsComponent : public IComponent {
public:
    // A box in place of the collision mesh: its half extents and the offset of its centre.
    virtual void setBoxHalfExtents(const glm::vec4& halfExtents) = 0;
    virtual void setBoxOffset(const glm::vec4& offset) = 0;
    virtual void setCollisionGeometry(IGeometry* geometry) = 0;
    virtual void setDynamic(uint8_t dynamic) = 0;
    virtual void setGround(uint8_t ground) = 0;
    // The world (the physics singleton) and the collision group.
    virtual void setWorld(IPhysics* world, int32_t group) = 0;
    // A further setting of dynamic bodies; the engine always passes 3.
    virtual void setExtraSetting(int32_t value) = 0;
    // 4 floats, and 3 rows of 4 floats.
    virtual void setPosition(const float* position) = 0;
    virtual void setRotation(const float* rotationRows) = 0;
    // From the physics mesh configuration.
    virtual void setMass(float mass) = 0;
    virtual void setMaterial(IPhysicsMaterial* material) = 0;

    // The collision group (0 takes the body out of the simulation), as setWorld sets it.
    virtual void setMode(int32_t group) { (void)group; }
    virtual int32_t getMode() { return 0; }
    // True for a movable body, false for static level geometry.
    virtual bool isDynamic() { return false; }
    virtual float getMass() { return 0.0f; }
    // A force (world axes) at a point in the body's own coordinates, for the next step.
    virtual void addForceAtLocalPos(const glm::vec4& force, const glm::vec4& localPoint) { (void)force, (void)localPoint; }
    // Mode 3 lets the body go (pending forces dropped, asleep once it rests below the speeds;
    // 0 for the world's defaults); any other mode keeps it awake.
    virtual void setSleepMode(int32_t mode, float linearSpeed, float angularSpeed)
    {
        (void)mode, (void)linearSpeed, (void)angularSpeed;
    }
    // Four words kept for the caller (they never narrow what the body collides with). -1 leaves
    // a word as it is.
    virtual void setCollisionGroups(uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3)
    {
        (void)mask, (void)word1, (void)word2, (void)word3;
    }
    virtual void getCollisionGroups(uint32_t* words) { words[0] = words[1] = words[2] = words[3] = 0; }
};

// The geometry component is the plain body of level objects; callers ask it isDynamic.
using IPhysicsGeometryComponent = IPhysicsComponent;

// A contact of a car with another body, as the car reports it after a step.
struct tCarContact {
    IPhysicsComponent* other;       // the other body's component, NULL for none
    float firstPosition[3];         // the car's position
    float secondPosition[3];        // the other body's position
    float firstRotation[9];         // the car's rotation rows
    float secondRotation[9];        // the other body's rotation rows
    float point[3];                 // where they touch
    float normal[3];                // pointing from the other body to the car
};

// The drivable body of a car: a chassis with four wheels (0 front left, 1 front right, 2 rear
// left, 3 rear right). The car's own axes: x forward, y up, z to the left (the third rotation
// row is forward x up). A positive steering angle turns the car to the right.
//
// The car loader hands it the body object, the collision hull and the four wheel objects; the
// car script component hands it the script it runs once per physics step and the handling
// parameters. The wheel values A and B are the wheel's turning speed (radians per second) and
// its rotation angle (radians).
class ICarPhysicsComponent : public IPhysicsComponent {
public:
    virtual void setWheel(uint8_t wheelNumber, IObject* wheel) = 0;

    // The script component whose script runs once per step, through the script system; its
    // environment is the car struct the car reads and fills.
    virtual void setScriptComponent(IScriptSystem* /*scriptSystem*/, IScriptComponent* /*component*/) {}
    virtual IPhysicsMaterial* getChassisPhysicsMaterial() { return nullptr; }
    // A factor on the tyres' grip (1.0 as the handling gives it).
    virtual void setScalarSetting(float /*value*/) {}
    // An object (a wheel's emitter) that follows the wheel's hub, without its spin.
    virtual void attachObjectToWheel(IObject* /*object*/, uint8_t /*wheel*/) {}
    virtual IObject* getChassisObject() { return nullptr; }
    virtual IObject* getWheelObject(uint8_t /*wheel*/) { return nullptr; }
    virtual IGeometry* getCollisionGeometry() { return nullptr; }
    // The car kind (above): 1 this machine's player, 2 another car driven here, 3 a car driven
    // elsewhere. It never changes the group.
    virtual void setCarKind(int32_t /*kind*/) {}
    virtual int32_t getCarKind() { return 0; }
    // A LAN car once the race starts (in a LAN race no kind is given when the car is made):
    // local 1 makes it this machine's player (kind 1, registry flags 7), local 0 a car driven
    // from the network (kind 3, flags 2: its script does not run here, its contacts are kept).
    virtual void startLanCar(uint8_t /*local*/) {}

    // The names the race uses for the calls above.
    void setPhysics(IPhysics* physics, int32_t group) { setWorld(physics, group); }
    void setCollisionGroupMask(uint32_t mask, uint32_t word1, uint32_t word2, uint32_t word3)
    {
        setCollisionGroups(mask, word1, word2, word3);
    }
    void getVelocity(float* velocity) { getLinearVelocity(velocity); }
    void resetTransform(const float* position, const float* rotationRows) { setPose(position, rotationRows); }

    // Places chassis and wheels at once, at rest; reset() comes back here.
    virtual void setPose(const float* /*position*/, const float* /*rotationRows*/) {}
    virtual void getLinearVelocity(float* /*velocity*/) {}
    virtual void getAngularVelocity(float* /*velocity*/) {}
    virtual void setLinearVelocity(const float* /*velocity*/) {}
    virtual void setAngularVelocity(const float* /*velocity*/) {}
    virtual void getPosition(float* /*position*/) {}
    virtual void getRotation(float* /*rotationRows*/) {}
    virtual float getWheelValueA(uint8_t /*wheel*/) { return 0.0f; }
    virtual float getWheelValueB(uint8_t /*wheel*/) { return 0.0f; }
    virtual void setWheelValueA(float /*value*/, uint8_t /*wheel*/) {}
    virtual void setWheelValueB(float /*value*/, uint8_t /*wheel*/) {}
    // The contacts of the last steps, kept until releaseContacts.
    virtual uint8_t getNumContacts() { return 0; }
    virtual const tCarContact* getContact(uint8_t /*index*/) { return nullptr; }
    virtual void releaseContacts() {}

    // Handling: rebuilt from these by reset(). Lengths in units, masses in mass units.
    virtual void reset() {}
    virtual void setCentreOfMass(float /*x*/, float /*y*/, float /*z*/) {}
    // The chassis box: full size along the car's axes, and its centre.
    virtual void setBodyDimension(float /*x*/, float /*y*/, float /*z*/) {}
    virtual void setBodyLocalPose(float /*x*/, float /*y*/, float /*z*/) {}
    virtual void setWheelMass(float /*mass*/) {}
    virtual void setWheelRadius(float /*radius*/) {}
    virtual void setWheelbase(float /*wheelbase*/) {}
    virtual void setTrackFront(float /*track*/) {}
    virtual void setTrackRear(float /*track*/) {}
    // Spring in force per unit of compression, damper in force per unit of speed, the rest
    // position as a share of the travel (0 fully extended), the travel.
    virtual void setSuspensionFront(float /*damper*/, float /*spring*/, float /*targetValue*/, float /*travel*/) {}
    virtual void setSuspensionRear(float /*damper*/, float /*spring*/, float /*targetValue*/, float /*travel*/) {}
    // Tyre curves: the extremum value is the grip (friction coefficient); see "Tyres" above.
    virtual void setLateralTireFront(float /*extremumSlip*/, float /*extremumValue*/, float /*asymptoteSlip*/, float /*asymptoteValue*/, float /*stiffness*/) {}
    virtual void setLateralTireRear(float /*extremumSlip*/, float /*extremumValue*/, float /*asymptoteSlip*/, float /*asymptoteValue*/, float /*stiffness*/) {}
    virtual void setLongitudalTireFront(float /*extremumSlip*/, float /*extremumValue*/, float /*asymptoteSlip*/, float /*asymptoteValue*/, float /*stiffness*/) {}
    virtual void setLongitudalTireRear(float /*extremumSlip*/, float /*extremumValue*/, float /*asymptoteSlip*/, float /*asymptoteValue*/, float /*stiffness*/) {}
    // Function 0: constant grip; any other: the grip moves towards multiplier x grip as the speed
    // (in units per hour / 1000) nears maxSpeed.
    virtual void setLateralTireFunctionFront(uint8_t /*function*/, float /*multiplier*/, float /*maxSpeed*/) {}
    virtual void setLateralTireFunctionRear(uint8_t /*function*/, float /*multiplier*/, float /*maxSpeed*/) {}
};

// The test scene's car struct numbers the wheels otherwise: its driven wheels 0 and 2 are the
// car's rear left and rear right, its steered wheels 1 and 3 the front left and front right.
inline constexpr uint8_t SCENE_CAR_WHEELS[4] = {2, 0, 3, 1};

// A walking character: a capsule moved by the movement it is given once per frame, stopped by
// walls, standing on the ground and climbing steps up to its step height. Its object stands at
// the capsule's foot.
class ICharacterPhysicsComponent : public IPhysicsComponent {
public:
    // Units per second along the ground; y is ignored.
    virtual void setMovement(const glm::vec4& /*movement*/) {}
    // The direction the character faces; a zero vector keeps the current one.
    virtual void setFacing(const glm::vec4& /*direction*/) {}
    virtual void setStepHeight(float /*height*/) {}
    virtual bool isOnGround() { return false; }
};

// The physics singleton, or NULL when no physics module is installed.
IPhysics* getPhysics();
// A new component from the factory of the id, or NULL without a factory or when it makes
// something else.
IPhysicsComponent* newPhysicsComponent(ClassID id);
// Both do nothing without the physics singleton.
void registerPhysicsComponent(IComponent* component);
void unregisterPhysicsComponent(IComponent* component);

// What an instance's physics geometry component receives when the instance pool makes it, in
// this order: a box from the drawn geometry's bounds when the collision geometry is the shared
// error geometry (no collision mesh loaded); the collision geometry; then, for dynamic
// instances, the dynamic flag, the world with group 7 and the further setting 3, and for static
// ones the ground flag ("_ground" in the name) and the world with the group the name selects
// ("ai_" 5, "_sound" 4, "_side" 6, else 1).
void setUpPhysicsGeometryComponent(IPhysicsComponent* component, IGeometry* collisionGeometry,
                                   IGeometry* drawnGeometry, const char* instanceName, bool dynamic);
// Where the level places an instance: the position, then the rotation rows.
void placePhysicsComponent(IPhysicsComponent* component, const float* position, const float* rotationRows);
