#pragma once

#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cTransform.h"
#include "engine/base/cReplaySystem.h"
#include "engine/kernel/IFileManager.h"
#include "networkTestSupport.h"
#include "support/cTempFolder.h"

#include <cstring>
#include <string>
#include <vector>

// The transform's position, from its matrix.
inline glm::vec3 positionOf(cTransform& transform)
{
    float m[16];
    transform.getMatrix(m);
    return glm::vec3(m[12], m[13], m[14]);
}

// A float parameter of the environment, read and written in place.
inline float floatParameter(IScriptEnvironment& environment, const char* name)
{
    float value;
    std::memcpy(&value, environment.getParameter(name), sizeof(value));
    return value;
}

inline void setFloatParameter(IScriptEnvironment& environment, const char* name, float value)
{
    std::memcpy(environment.getParameter(name), &value, sizeof(value));
}

// The replay render component's behaviour: while frozen, its own hide calls do nothing.
class cTestRenderComponent : public IRenderComponent {
public:
    cTestRenderComponent() { classId = ClassID::RENDER_COMPONENT; }
    bool resolve() override { return true; }
    void setObject(IObject*) override {}
    float* getMatrixPointer() override { return matrix; }
    void setHistoryComponent(IComponent*) override {}
    void setSkinData(tSkinData*) override {}
    void setLodData(ILodData*) override {}
    ILodData* getLodData() override { return nullptr; }
    void setLightData(cNearData*) override {}
    void setHidden(bool value) override
    {
        if (!frozen)
            hidden = value;
    }
    bool isHidden() override { return hidden; }
    void setColor(float, float, float, float) override {}
    void setFrozen(bool value) override { frozen = value; }

    float matrix[16] = {};
    bool hidden = false;
    bool frozen = false;
};

// The physics service as far as replays switch it.
class cTestPhysics : public IPhysics {
public:
    cTestPhysics() { classId = ClassID::PHYSICS; }
    bool resolve() override { return true; }
    void registerComponent(IComponent*) override {}
    void unregisterComponent(IComponent*) override {}
    void setReplay(bool value) override { switches.push_back(value); }
    IPhysicsMaterial* getMaterial(const char*) override { return nullptr; }

    std::vector<bool> switches;
};

// Replay file bytes, field by field: little-endian and packed.
class cReplayBytes {
public:
    cReplayBytes& u32(uint32_t value)
    {
        for (int i = 0; i < 4; ++i)
            bytes.push_back(static_cast<char>(value >> (8 * i)));
        return *this;
    }
    cReplayBytes& f32(float value)
    {
        uint32_t word;
        std::memcpy(&word, &value, sizeof(word));
        return u32(word);
    }
    cReplayBytes& text(const std::string& name)
    {
        bytes += name;
        bytes.push_back('\0');
        return *this;
    }
    cReplayBytes& raw(const std::string& data)
    {
        bytes += data;
        return *this;
    }
    cReplayBytes& byte(uint8_t value)
    {
        bytes.push_back(static_cast<char>(value));
        return *this;
    }
    // A transform's frame data: identity rotation at the position, then the rotation input.
    cReplayBytes& transform(float x, float y, float z, const float* rotationInput = nullptr)
    {
        const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1};
        for (float value : matrix)
            f32(value);
        for (int i = 0; i < 3; ++i)
            f32(rotationInput ? rotationInput[i] : 0.0f);
        return *this;
    }

    std::string bytes;
};

// A class registry with the test clock, a file manager rooted in a fresh folder and a
// capturing log, for one replay test.
class cReplayTest : public cNetworkTest {
protected:
    cReplayTest()
    {
        manager.setRootDirectory(tmp.path.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &manager;
    }
    ~cReplayTest() override
    {
        kernel.instance(ClassID::FILE_MANAGER) = nullptr;
        kernel.instance(ClassID::PHYSICS) = nullptr;
    }

    // One main-loop pass of the given length.
    void frame(cReplaySystem& system, float seconds)
    {
        clock.advance(seconds);
        system.step();
    }

    cTempFolder tmp;
    cWin32FileManager manager;
};
