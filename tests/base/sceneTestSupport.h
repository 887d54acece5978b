/*
 * Builds small scenes for tests without a renderer or a script system. A scoped registry replaces
 * the global one and supplies real factories for objects, transforms and related components, while
 * fakes take the place of render, light, script and LOD parts. The fakes mostly store what they
 * are handed in public fields, which the test then reads, or answer from fields the test filled
 * beforehand. Pointers given to them are borrowed, so whatever they point to has to outlive its
 * use. The registry should be created before the objects that need it and destroyed after them.
 */
#pragma once

#include "engine/base/ILightComponent.h"
#include "engine/base/ILodData.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cBone.h"
#include "engine/base/cMaterial.h"
#include "engine/base/cNearData.h"
#include "engine/base/cObject.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cSkinAnimComponent.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cTimer.h"

#include "support/cRecordingGraph.h"
#include "support/cTestKernelTimer.h"

#include <glm/glm.hpp>

#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A class registry with the scene factories, a frame clock, the timer root and the shared near
// data. Puts back the previous registry and near data when it goes.
class cSceneTestKernel {
public:
    // The old globals are captured in the initializer list, before the body overwrites them.
    // Nested kernels therefore restore correctly if they are destroyed in reverse order.
    cSceneTestKernel() : previous(gKernel), previousNearData(gDefaultNearData)
    {
        kernel.factory(ClassID::TRANSFORM) = kernelFactory<cTransform>;
        kernel.factory(ClassID::OBJECT) = kernelFactory<cObject>;
        kernel.factory(ClassID::SPACE_PARTITION_COMPONENT) = kernelFactory<cSpacePartitionComponent>;
        kernel.factory(ClassID::OBJECT_TREE_COMPONENT) = kernelFactory<cObjectTreeComponent>;
        kernel.factory(ClassID::BONE) = kernelFactory<cBone>;
        kernel.factory(ClassID::SKINANIM_COMPONENT) = kernelFactory<cSkinAnimComponent>;
        // The registry receives addresses of members, so these instances are valid only while this
        // object lives.
        kernel.instance(ClassID::KERNEL_TIMER) = &timer;
        kernel.instance(ClassID::TIMER) = &timerRoot;
        gKernel = &kernel;
        gDefaultNearData = &defaultNearData;
    }
    ~cSceneTestKernel()
    {
        // The globals are put back before the members are destroyed, so neither is left pointing
        // into a dead kernel.
        gKernel = previous;
        gDefaultNearData = previousNearData;
    }

    cKernel kernel;
    cTestKernelTimer timer;
    cTimer timerRoot;
    cNearData defaultNearData;

private:
    cKernel* previous;
    cNearData* previousNearData;
};

// Stand-ins for the renderer's components: they keep what the object hands them.
class cFakeRenderComponent : public IRenderComponent {
public:
    cFakeRenderComponent() { classId = ClassID::RENDER_COMPONENT; }
    bool resolve() override { return true; }
    void setObject(IObject* owner) override { object = owner; }
    // Hands out the component's own storage: whoever writes through the pointer changes the matrix
    // field a test reads.
    float* getMatrixPointer() override { return matrix; }
    void setHistoryComponent(IComponent* component) override { history = component; }
    void setSkinData(tSkinData* data) override { skinData = data; }
    // Only the address is kept and nothing is deleted here, so one LOD data object can serve many
    // components.
    void setLodData(ILodData* data) override { lodData = data; }
    ILodData* getLodData() override { return lodData; }
    void setLightData(cNearData* data) override { lightData = data; }
    void setHidden(bool value) override { hidden = value; }
    bool isHidden() override { return hidden; }
    void setColor(float r, float g, float b, float a) override { color = glm::vec4(r, g, b, a); }

    // Starts as all zeros, not as identity, so a matrix that was never written is easy to tell
    // from one that was.
    float matrix[16] = {};
    glm::vec4 color{1.0f};
    IObject* object = nullptr;
    cNearData* lightData = nullptr;
    IComponent* history = nullptr;
    tSkinData* skinData = nullptr;
    ILodData* lodData = nullptr;
    bool hidden = false;
};

// LOD data with one material for the keys it is given (the scene manager keeps only shadow
// casters, key -3 or -8, in its shadow tree); no geometry.
class cFakeLodData : public ILodData {
public:
    // The default key makes the object a shadow caster for the scene manager. An empty list gives
    // no material for any key.
    explicit cFakeLodData(std::vector<float> keys = {-3.0f}) : keys(std::move(keys)) {}
    // A distance far beyond any test scene, so the object is not switched off for being too far
    // away.
    float getOffDistance() override { return 1e30f; }
    IGeometry* getGeometry(float) override { return nullptr; }
    IMaterial* getMaterial(float key) override
    {
        // A stored key of 0 acts as a wildcard: {0} answers for every key, while {-3} answers for
        // -3 and returns null for -8. The comparison is exact, so keys must be given as the same
        // float values.
        for (float k : keys)
            if (k == key || k == 0.0f)
                return &material;
        return nullptr;
    }

    std::vector<float> keys;
    cMaterial material;
};

// Named objects on the ground, each with a space partition component holding a cube and a
// render component whose LOD data has a shadow material (so that it casts shadows).
class cGroundScene {
public:
    // Adds an object centred at height 0 and returns its partition component for the test to work
    // with. A halfSize of 2 gives a box from -2 to 2 on each axis, so an edge of 4. Names are not
    // checked for duplicates.
    cSpacePartitionComponent* add(const std::string& name, float x, float z, float halfSize)
    {
        auto object = std::make_unique<cObject>();
        auto* render = new cFakeRenderComponent;
        render->setLodData(&lodData);
        object->setComponent(IObject::RENDER_COMPONENT_SLOT, render);
        auto* partition = new cSpacePartitionComponent;
        partition->setBoundingBox(glm::vec4(-halfSize, -halfSize, -halfSize, 0),
                                  glm::vec4(halfSize, halfSize, halfSize, 0));
        object->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
        object->getTransform()->setPosition(glm::vec4(x, 0, z, 0));
        object->setObjectName(name.c_str());
        // Moving the unique_ptr does not move the object, so the returned partition pointer stays
        // valid even when the vector grows later.
        objects.push_back(std::move(object));
        return partition;
    }

    // Shared by every object of the scene and declared before them, so it is destroyed after them.
    // The render components hold its address, so the scene must stay in place while its objects
    // live.
    cFakeLodData lodData;
    std::vector<std::unique_ptr<cObject>> objects;
};

// Stores the settings a light receives. Attenuation, colour and energy getters answer zero
// whatever was set, so tests read the fields instead; specular is the one getter that returns the
// stored value.
class cFakeLightComponent : public ILightComponent {
public:
    cFakeLightComponent() { classId = ClassID::LIGHT_COMPONENT; }
    bool resolve() override { return true; }
    void setObject(IObject* owner) override { object = owner; }
    float* getMatrixPointer() override { return matrix; }
    void getAttenuation(float* out) override { out[0] = out[1] = out[2] = out[3] = 0.0f; }
    void getColor(float* out) override { out[0] = out[1] = out[2] = out[3] = 0.0f; }
    float getEnergy() override { return 0.0f; }
    uint8_t getSpecular() override { return specular; }
    void setType(int32_t value) override { type = value; }
    // Copies sizeof(color), which is 16 bytes, so the caller must pass at least four floats.
    void setColor(const float* values) override { std::memcpy(color, values, sizeof(color)); }
    void setEnergy(float value) override { energy = value; }
    void setSpecular(uint8_t value) override { specular = value; }
    void setShadowCaster(uint8_t value) override { shadowCaster = value; }

    float matrix[16] = {};
    IObject* object = nullptr;
    // -1 marks a type that was not set yet.
    int32_t type = -1;
    float color[4] = {};
    float energy = 0.0f;
    uint8_t specular = 0;
    uint8_t shadowCaster = 0;
};

// Any other component: counts its insertions and removals.
class cFakeComponent : public IComponent {
public:
    // The optional flag lets a test see the destructor run after the component itself is gone. The
    // flag must outlive the component and should start as false, because the constructor does not
    // reset it.
    explicit cFakeComponent(ClassID id = ClassID::COMPONENT, bool* deleted = nullptr) : deleted(deleted)
    {
        classId = id;
    }
    ~cFakeComponent() override
    {
        if (deleted)
            *deleted = true;
    }
    bool resolve() override { return true; }
    void setObject(IObject* owner) override { object = owner; }
    // The graph is ignored, so null will do. Only the last word is kept, while the counter shows
    // how often the call came.
    void insert(cDependencyGraph*, int word) override
    {
        ++nInsert;
        lastWord = word;
    }
    void remove(cDependencyGraph*) override { ++nRemove; }

    bool* deleted;
    IObject* object = nullptr;
    int nInsert = 0;
    int nRemove = 0;
    int lastWord = -1;
};

// A script environment holding float parameters by name.
class cFakeScriptEnvironment : public IScriptEnvironment {
public:
    void* getParameter(const char* name) override
    {
        auto found = parameters.find(name);
        // Returns a pointer into the stored vector, so writes through it change the parameter.
        // Resizing that vector or erasing the entry makes the pointer invalid.
        return found == parameters.end() ? nullptr : found->second.data();
    }
    uint32_t getParameterSize(const char* name) override
    {
        auto found = parameters.find(name);
        // The size is in bytes: a parameter of three floats gives 12. Zero means either an unknown
        // name or an empty vector; hasParameter tells them apart.
        return found == parameters.end() ? 0 : static_cast<uint32_t>(found->second.size() * sizeof(float));
    }
    // Objects only read parameters by name.
    uint32_t getParameterCount() override { return static_cast<uint32_t>(parameters.size()); }
    uint32_t getParameterType(const char*) override { return 15; }
    uint32_t getParameterTypeAt(uint32_t) override { return 15; }
    void* getParameterAt(uint32_t) override { return nullptr; }
    void addParameter(uint32_t, const char*) override {}
    bool isChanged(const char*) override { return false; }
    bool isChanged(uint32_t) override { return false; }
    bool hasParameter(const char* name) override { return parameters.count(name) != 0; }
    void commit() override {}

    // Filled directly by the test, since addParameter does nothing.
    std::map<std::string, std::vector<float>> parameters;
};

// Gives an object a script environment without a script behind it. The environment is a member, so
// pointers to it end with the component, and a test fills environment.parameters before the object
// reads them.
class cFakeScriptComponent : public IScriptComponent {
public:
    cFakeScriptComponent() { classId = ClassID::SCRIPT_COMPONENT; }
    bool resolve() override { return true; }
    void setObject(IObject*) override {}
    IScriptEnvironment* getEnvironment() override { return &environment; }
    // Objects only read the environment.
    IScriptEnvironment* setResource(IScriptResource*) override { return &environment; }
    IScriptResource* getResource() override { return nullptr; }
    // Reports a running script at all times; setState has no effect on it.
    int32_t getState() override { return STATE_RUNNING; }
    void setState(int32_t) override {}
    IObject* getObject() override { return nullptr; }
    IScript* getScript() override { return nullptr; }

    cFakeScriptEnvironment environment;
};

// A row-major matrix (row k = glm column k) from sixteen floats written row by row.
inline glm::mat4 rowsToMatrix(const float* values)
{
    glm::mat4 m;
    // glm stores columns one after another, so a plain copy turns row k into column k. For
    // example, values[12] to values[14] land in m[3], where glm keeps a translation. The source
    // must hold sixteen floats.
    std::memcpy(&m[0][0], values, sizeof(m));
    return m;
}
