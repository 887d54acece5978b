/*
 * In-memory versions of the script interfaces let a test play the part of the car script: it
 * writes torque, steering or brake values by name, steps the world, then reads back what the car
 * wrote. The component hands out one environment, and both sides reach the same bytes in it
 * through name lookups, so nothing has to be committed or copied. The script system runs nothing
 * when asked to execute; it only counts the request, which leaves the test's values in place
 * between steps.
 */
#pragma once

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptSystem.h"

#include <cstring>
#include <map>
#include <string>
#include <vector>

// The members of the car struct that pass between the car script and the car, in a plain
// environment: floats and int32s of the given sizes by name, zero to start with.
class cCarTestEnvironment : public IScriptEnvironment {
public:
    cCarTestEnvironment()
    {
        // Each pattern is filled with each wheel name, so "wheel%sTorque" and "RearLeft" give
        // wheelRearLeftTorque.
        static const char* const WHEELS[] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};
        for (const char* w : WHEELS) {
            for (const char* pattern : {"wheel%sTorque", "wheel%sBrakeForce", "wheel%sRotationSpeed", "lateralSlipAngle%s",
                                        "longitudalSlipAngle%s", "wheelSlip%s", "wheelHaveContact%s", "wheelContactForce%s",
                                        "lateralStiffnessDivider%s", "longitudalStiffnessDivider%s"}) {
                char name[64];
                std::snprintf(name, sizeof(name), pattern, w);
                // Four zero bytes read as 0 both as a float and as an int32, so one size serves
                // both kinds of member.
                add(name, 4);
            }
        }
        for (const char* name : {"wheelFrontLeftSteer", "wheelFrontRightSteer", "velocity", "nContactPosition",
                                 "nContactObjets", "nAllocatedContactObjects"})
            add(name, 4);
        add("additionalForceAddToChasis", 12);
        // Holds a pointer to an array, null until one is stored here.
        add("contactObjects", sizeof(void*));
        // Makes contact0Position to contact3Force, each with room for three floats.
        for (int c = 0; c < 4; ++c)
            for (const char* kind : {"Position", "Normal", "Force"})
                add("contact" + std::to_string(c) + kind, 12);
    }
    // The environment owns the array stored in contactObjects, so it must come from malloc or
    // realloc. With none stored this frees null, which does nothing.
    ~cCarTestEnvironment() override { std::free(*static_cast<void**>(getParameter("contactObjects"))); }

    // The name must be one that was added, because the lookup result is dereferenced unchecked.
    float& f(const char* name) { return *static_cast<float*>(getParameter(name)); }
    int32_t& i(const char* name) { return *static_cast<int32_t*>(getParameter(name)); }
    // Values go in the order front left, front right, rear left, rear right. The pattern needs
    // exactly one %s, and the members it names must be floats.
    void setWheels(const char* pattern, float a, float b, float c, float d)
    {
        static const char* const WHEELS[] = {"FrontLeft", "FrontRight", "RearLeft", "RearRight"};
        const float values[4] = {a, b, c, d};
        for (int w = 0; w < 4; ++w) {
            char name[64];
            std::snprintf(name, sizeof(name), pattern, WHEELS[w]);
            f(name) = values[w];
        }
    }

    uint32_t getParameterCount() override { return static_cast<uint32_t>(values.size()); }
    uint32_t getParameterType(const char*) override { return 15; }
    uint32_t getParameterTypeAt(uint32_t) override { return 15; }
    void* getParameterAt(uint32_t) override { return nullptr; }
    // Returns the member's own storage, so a write through the pointer is what the next reader
    // sees; an unknown name gives null.
    void* getParameter(const char* name) override
    {
        auto found = values.find(name);
        return found == values.end() ? nullptr : found->second.data();
    }
    uint32_t getParameterSize(const char* name) override
    {
        auto found = values.find(name);
        return found == values.end() ? 0 : static_cast<uint32_t>(found->second.size());
    }
    void addParameter(uint32_t, const char*) override {}
    bool isChanged(const char*) override { return false; }
    bool isChanged(uint32_t) override { return false; }
    bool hasParameter(const char* name) override { return values.count(name) != 0; }
    void commit() override {}

    // A further member of the size, zero to start with.
    void add(const std::string& name, size_t size) { values[name].assign(size, 0); }

private:
    // Map nodes do not move, so adding another member leaves pointers handed out earlier valid.
    std::map<std::string, std::vector<uint8_t>> values;
};

// A script component that only holds the environment.
class cCarTestScriptComponent : public IScriptComponent {
public:
    bool resolve() override { return true; }
    void setObject(IObject*) override {}
    IScriptEnvironment* setResource(IScriptResource*) override { return &environment; }
    IScriptResource* getResource() override { return nullptr; }
    IScriptEnvironment* getEnvironment() override { return &environment; }
    // Stays running whatever setState is given.
    int32_t getState() override { return STATE_RUNNING; }
    void setState(int32_t) override {}
    IObject* getObject() override { return nullptr; }
    IScript* getScript() override { return nullptr; }

    cCarTestEnvironment environment;
};

// Counts the script runs the car asks for.
class cCarTestScriptSystem : public IScriptSystem {
public:
    void addScriptComponent(IScriptComponent*) override {}
    uint32_t getNumScriptComponents() override { return 0; }
    void registerScriptResource(IScriptResource*, const char*) override {}
    IScriptResource* findScriptResource(const char*) override { return nullptr; }
    int initScriptComponent(IScriptComponent*) override { return 0; }
    int killScriptComponent(IScriptComponent*) override { return 0; }
    // At 50 steps a second, one simulated second with one car brings this to 50.
    void execute(IScriptComponent*) override { ++executed; }
    int callFunction(IScriptComponent*, const char*, const char*) override { return 0; }
    IScriptComponent* getScriptComponent(uint32_t) override { return nullptr; }

    int executed = 0;
};
