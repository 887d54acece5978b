#pragma once

#include "engine/kernel/IComponent.h"
#include "engine/kernel/IDependencyNode.h"

#include <glm/glm.hpp>

#include <cstdint>

class IGeometry;
class IObject;
class IPhysicsMaterial;

// Rigid-body physics comes from outside the engine: a module that installs the PHYSICS
// singleton and the factories of PHYSICS_COMPONENT .. PHYSICS_CHARACTER_COMPONENT. No module
// here installs them, so every caller goes through the helpers below, which skip the calls when
// they are absent. The interfaces fix only what the engine passes and relies on.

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
    // Seconds simulated by the last step; 0 before the first (the attached camera's clock).
    virtual float getStepTime() { return 0.0f; }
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
};

// The drivable body of a car; the car loader hands it the body object, the collision hull and
// the four wheel objects.
class IPhysicsCarComponent : public IPhysicsComponent {
public:
    virtual void setWheel(uint8_t wheelNumber, IObject* wheel) = 0;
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
