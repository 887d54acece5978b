#pragma once

// What the level and level loader tests share: a class registry with the base and script
// modules installed over a file manager rooted in a fresh folder holding the level fixture, a
// real dependency graph, a frame clock the test sets, fixed cameras and the render component,
// a render target that records what reaches it, and a script that records its calls.

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLevelLoaderRenderTarget.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cRenderComponent.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"
#include "sceneTestSupport.h"
#include "support/cLocalKernel.h"

#include <filesystem>
#include <string>
#include <vector>

namespace leveltest {

// Records what reaches a real render target; the proxy class supplies every other operation.
class cRecordingTarget : public cLevelLoaderRenderTarget {
public:
    explicit cRecordingTarget(int32_t type = 0) : cLevelLoaderRenderTarget(nullptr), type(type) {}
    void addRenderComponent(IRenderComponent* component) override { added.push_back(component); }
    void removeRenderComponent(IRenderComponent* component) override { removed.push_back(component); }
    void setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance) override
    {
        visibility.push_back({component, visible});
        lastDistance = distance;
    }
    int32_t getType() override { return type; }

    int32_t type;
    std::vector<IRenderComponent*> added;
    std::vector<IRenderComponent*> removed;
    std::vector<IRenderTarget::tRenderComponentVisibility> visibility;
    float lastDistance = 0.0f;
};

// An environment with the pointer parameter "level" and nothing else.
class cLevelScriptEnvironment : public IScriptEnvironment {
public:
    uint32_t getParameterCount() override { return 1; }
    uint32_t getParameterType(const char*) override { return 15; }
    uint32_t getParameterTypeAt(uint32_t) override { return 15; }
    void* getParameterAt(uint32_t) override { return &level; }
    void* getParameter(const char* name) override { return std::string(name) == "level" ? &level : nullptr; }
    uint32_t getParameterSize(const char* name) override
    {
        return std::string(name) == "level" ? sizeof(level) : 0;
    }
    void addParameter(uint32_t, const char*) override {}
    bool isChanged(const char*) override { return false; }
    bool isChanged(uint32_t) override { return false; }
    bool hasParameter(const char* name) override { return std::string(name) == "level"; }
    void commit() override {}

    ILevel* level = nullptr;
};

// Writes every call into a journal shared by all its components.
class cJournalScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override { return new cLevelScriptEnvironment; }
    void init(IScriptEnvironment*) override { journal.push_back("init"); }
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override { journal.push_back("kill"); }
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override
    {
        journal.push_back(std::string(name) + " " + parameters);
        lastLevel = static_cast<cLevelScriptEnvironment*>(environment)->level;
        return 1;
    }

    std::vector<std::string> journal;
    ILevel* lastLevel = nullptr;
};

class cJournalScriptResource : public IScriptResource {
public:
    cJournalScriptResource() : IScriptResource(new cJournalScript) {}
    cJournalScript* journalScript() { return static_cast<cJournalScript*>(script); }
};

// The base and script modules over a fresh folder that holds a copy of fixtures/level.
class cLevelTestKernel : public cFileTestKernel {
public:
    cLevelTestKernel()
    {
        initKernelObjectLists();
        std::filesystem::copy(std::string(KV_TEST_DATA_DIR) + "/fixtures/level", tmp.path,
                              std::filesystem::copy_options::recursive);
        installScriptModule();
        installBaseModule();
        kernel.instance(ClassID::DEPENDENCY_GRAPH) = &graph;
        kernel.instance(ClassID::KERNEL_TIMER) = &timer;
        kernel.factory(ClassID::CAMERA_FIXED) = kernelFactory<cFixedCamera>;
        kernel.factory(ClassID::RENDER_COMPONENT) = kernelFactory<cRenderComponent>;
        timer.delta = 0.016f;
    }
    ~cLevelTestKernel()
    {
        kernel.instance(ClassID::DEPENDENCY_GRAPH) = nullptr;
        kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
        uninstallBaseModule();
        uninstallScriptModule();
        freeKernelObjectLists();
    }

    cScriptSystem* scriptSystem() { return kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM); }
    cLevelLoader* levelLoader() { return kernel.getInstance<cLevelLoader>(ClassID::LEVEL_LOADER); }

    // A registered journal script, owned by the script system.
    cJournalScript* addJournalScript(const char* name)
    {
        auto* resource = new cJournalScriptResource;
        scriptSystem()->registerScriptResource(resource, name);
        return resource->journalScript();
    }

    cDependencyGraph graph;
    cTestKernelTimer timer;
};

} // namespace leveltest
