/*
 * Replaces the physics interfaces with fakes that turn each recorded call into a line of text, so
 * a test can compare a whole sequence of calls with a list of strings. The singleton and the
 * components write to the same process-wide list, which keeps the order of calls across objects.
 * Materials are the exception: they store their settings in themselves and are handed out by name
 * from the singleton. The list outlives the objects that write to it, so a test has to clear it
 * before it records.
 */
#pragma once

#include "engine/base/IGeometry.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A stand-in for an outside physics module: the singleton and the components write every call
// they receive, in order, into one shared list.
class cPhysicsCalls {
public:
    // The function-local static is created on first use, and because the function is inline, every
    // source file that includes this header gets the same list. The reference is live: clearing it
    // empties the journal for everyone.
    static std::vector<std::string>& list()
    {
        static std::vector<std::string> calls;
        return calls;
    }
    static void add(const std::string& call) { list().push_back(call); }
    // %g drops trailing zeros, so (2, 1, 0, 0) becomes "(2 1 0 0)". A float takes at most 12
    // characters in this format, such as -3.40282e+38, so four of them with spaces and brackets
    // need 53 and fit the buffer.
    static std::string vec(const glm::vec4& v)
    {
        char text[96];
        std::snprintf(text, sizeof(text), "(%g %g %g %g)", v.x, v.y, v.z, v.w);
        return text;
    }
};

// A material that records its settings; it counts as configured once anything was set.
class cFakePhysicsMaterial : public IPhysicsMaterial {
public:
    explicit cFakePhysicsMaterial(std::string name) : name(std::move(name)) {}
    bool isConfigured() override { return configured; }
    // Booleans are stored as 1 or 0 to share the float list. Passing false still makes the
    // material configured.
    void setAnisotropic(bool value) override { set("anisotropic", value ? 1.0f : 0.0f); }
    // One call leaves three entries, and v.w is dropped.
    void setDirOfAnisotropy(const glm::vec4& v) override
    {
        set("dirX", v.x);
        set("dirY", v.y);
        set("dirZ", v.z);
    }
    void setDynamicFriction(float value) override { set("dynamicFriction", value); }
    void setStaticFriction(float value) override { set("staticFriction", value); }
    void setDynamicFrictionV(float value) override { set("dynamicFrictionV", value); }
    void setStaticFrictionV(float value) override { set("staticFrictionV", value); }
    void setRestitution(float value) override { set("restitution", value); }
    void setFrictionCombineMode(int32_t mode) override { set("frictionCombine", static_cast<float>(mode)); }
    void setRestitutionCombineMode(int32_t mode) override { set("restitutionCombine", static_cast<float>(mode)); }

    std::string name;
    bool configured = false;
    // Setting name -> value, in the order of the calls.
    std::vector<std::pair<std::string, float>> settings;

private:
    // Each call appends, so setting the same value twice leaves two entries instead of replacing
    // the first.
    void set(const char* setting, float value)
    {
        configured = true;
        settings.push_back({setting, value});
    }
};

// The physics singleton of the double. Its register and unregister lines do not say which
// component was passed, so a test can check their number and order but not the identity.
class cFakePhysics : public IPhysics {
public:
    cFakePhysics() { classId = ClassID::PHYSICS; }
    bool resolve() override { return true; }
    void registerComponent(IComponent*) override { cPhysicsCalls::add("register"); }
    void unregisterComponent(IComponent*) override { cPhysicsCalls::add("unregister"); }
    void setReplay(bool replay) override { cPhysicsCalls::add(replay ? "replay on" : "replay off"); }
    // The same name gives the same material each time, so settings made through one pointer show
    // up through the next. The name must not be null, because it becomes a std::string key.
    IPhysicsMaterial* getMaterial(const char* name) override
    {
        // operator[] inserts an empty pointer for an unknown name, which the next test then fills.
        auto& material = materials[name];
        if (!material)
            material = std::make_unique<cFakePhysicsMaterial>(name);
        return material.get();
    }

    // Owns the materials; the pointers from getMaterial are valid only as long as this object
    // lives.
    std::map<std::string, std::unique_ptr<cFakePhysicsMaterial>> materials;
};

// Records the calls of a physics component. It serves as the car component itself and as the base
// of the geometry component, and classId tells the two apart at run time.
class cFakePhysicsCarComponent : public ICarPhysicsComponent {
public:
    cFakePhysicsCarComponent() { classId = ClassID::PHYSICS_CAR_COMPONENT; }
    // Deletes only a hull that was taken over in setCollisionGeometry; for a geometry component
    // the pointer stays null and the delete does nothing.
    ~cFakePhysicsCarComponent() override { delete collisionGeometry; }
    bool resolve() override { return true; }
    void setObject(IObject* object) override { cPhysicsCalls::add(std::string("setObject ") + nameOf(object)); }
    void setBoxHalfExtents(const glm::vec4& v) override { cPhysicsCalls::add("setBoxHalfExtents " + cPhysicsCalls::vec(v)); }
    void setBoxOffset(const glm::vec4& v) override { cPhysicsCalls::add("setBoxOffset " + cPhysicsCalls::vec(v)); }
    void setCollisionGeometry(IGeometry* geometry) override
    {
        // The car loader hands over a welded hull it made; the geometry component is lent one.
        if (classId == ClassID::PHYSICS_CAR_COMPONENT)
            collisionGeometry = geometry;
        // The text tells three cases apart: a tight-packed geometry gives its vertex count, such
        // as "1 vertices", another type gives "other", and null gives "none".
        auto* hull = dynamic_cast<cKvoGeometryTightPacked*>(geometry);
        cPhysicsCalls::add("setCollisionGeometry " +
                           (hull ? std::to_string(hull->getNVertex()) + " vertices" : std::string(geometry ? "other" : "none")));
    }
    // std::to_string takes the uint8_t as an integer, so 1 is written as "1" and not as a control
    // character.
    void setDynamic(uint8_t value) override { cPhysicsCalls::add("setDynamic " + std::to_string(value)); }
    void setGround(uint8_t value) override { cPhysicsCalls::add("setGround " + std::to_string(value)); }
    void setWorld(IPhysics* world, int32_t group) override
    {
        cPhysicsCalls::add(std::string("setWorld ") + (world ? "physics " : "none ") + std::to_string(group));
    }
    void setExtraSetting(int32_t value) override { cPhysicsCalls::add("setExtraSetting " + std::to_string(value)); }
    void setPosition(const float* p) override { cPhysicsCalls::add("setPosition " + cPhysicsCalls::vec(glm::vec4(p[0], p[1], p[2], p[3]))); }
    void setRotation(const float* r) override
    {
        // Only the first four floats are written; the dots stand for the rest, so a difference
        // further on does not show in the journal.
        cPhysicsCalls::add("setRotation " + cPhysicsCalls::vec(glm::vec4(r[0], r[1], r[2], r[3])) + "...");
    }
    // std::to_string writes six decimals, unlike vec: 1.5 becomes "1.500000".
    void setMass(float value) override { cPhysicsCalls::add("setMass " + std::to_string(value)); }
    void setMaterial(IPhysicsMaterial* material) override
    {
        // A null material and one of a foreign type both end up as "none".
        auto* fake = dynamic_cast<cFakePhysicsMaterial*>(material);
        cPhysicsCalls::add("setMaterial " + (fake ? fake->name : std::string("none")));
    }
    void setWheel(uint8_t number, IObject* wheel) override
    {
        cPhysicsCalls::add("setWheel " + std::to_string(number) + " " + nameOf(wheel));
    }

    IGeometry* collisionGeometry = nullptr;

private:
    // A null object and an object without a name both give "none", so the result can always be
    // joined to a string.
    static const char* nameOf(IObject* object)
    {
        return object && object->getObjectName() ? object->getObjectName() : "none";
    }
};

// A geometry component of the same double, for the instance pool's calls.
class cFakePhysicsGeometryComponent : public cFakePhysicsCarComponent {
public:
    // Runs after the base constructor and overwrites the car id, which is what keeps
    // setCollisionGeometry from taking ownership.
    cFakePhysicsGeometryComponent() { classId = ClassID::PHYSICS_GEOMETRY_COMPONENT; }
};
