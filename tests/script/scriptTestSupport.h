#pragma once

#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cTimer.h"
#include "engine/script/IScript.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptComponent.h"
#include "engine/script/cScriptSystem.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

class IObject;
class IText;
class ILevel;
struct cUvData;

// The record of the test script: one member of every kind the environment tells apart.
struct tTestScriptRecord {
    IObject* object;
    int32_t counter;
    float speed;
    IScript::tArray items;
    uint8_t enabled;
};

class cTestScriptNativeStruct : public NativeStruct {
public:
    cTestScriptNativeStruct() : NativeStruct("cTestScriptNativeStruct", sizeof(tTestScriptRecord))
    {
        NATIVE_STRUCT_MEMBER(tTestScriptRecord, object, "IObject *");
        NATIVE_STRUCT_MEMBER(tTestScriptRecord, counter, "int32");
        NATIVE_STRUCT_MEMBER(tTestScriptRecord, speed, "float");
        NATIVE_STRUCT_MEMBER(tTestScriptRecord, items, "IScript::tArray");
        NATIVE_STRUCT_MEMBER(tTestScriptRecord, enabled, "uint8");
        addTailPadding();
    }
};

// A script that writes what happens to it into a journal. Its environment: the native struct,
// then "pos" and "rot". step counts in the record; callFunction answers "known" with 1,
// "refuse" with -1 and everything else with 0. One blocker, the frame timer, unless a test
// sets other link codes.
class cTestScript : public IScript {
public:
    static constexpr uint32_t MAX_ITEMS = 4;

    cTestScript() { blockers.push_back(LINK_TIMER); }
    ~cTestScript() override { ++deleted; }

    IScriptEnvironment* createEnvironment() override
    {
        IScriptEnvironment* environment = createNativeStructEnvironment("cTestScriptNativeStruct");
        if (!environment)
            return nullptr;
        if (auto* record = static_cast<tTestScriptRecord*>(environment->getParameter("cTestScriptNativeStruct"))) {
            record->items.data = new int32_t[MAX_ITEMS]();
            record->items.nAllocatedElem = MAX_ITEMS;
            record->items.elemSize = sizeof(int32_t);
        }
        environment->addParameter(SCRIPT_PARAMETER_POSITION, "pos");
        environment->addParameter(SCRIPT_PARAMETER_ROTATION, "rot");
        return environment;
    }
    void deleteEnvironment(IScriptEnvironment* environment) override
    {
        if (auto* record = static_cast<tTestScriptRecord*>(environment->getParameter("cTestScriptNativeStruct")))
            delete[] static_cast<int32_t*>(record->items.data);
        IScript::deleteEnvironment(environment);
    }
    int isSuspended() override { return suspended; }
    void init(IScriptEnvironment*) override { journal.push_back("init"); }
    void step(IScriptEnvironment* environment) override
    {
        journal.push_back("step");
        if (auto* record = static_cast<tTestScriptRecord*>(environment->getParameter("cTestScriptNativeStruct")))
            record->counter++;
        if (onStep)
            onStep(environment);
    }
    void kill(IScriptEnvironment*) override { journal.push_back("kill"); }
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override
    {
        journal.push_back(std::string(name) + "(" + (parameters ? parameters : "NULL") + ")");
        lastEnvironment = environment;
        if (std::strcmp(name, "known") == 0)
            return 1;
        if (std::strcmp(name, "refuse") == 0)
            return -1;
        return 0;
    }
    IDependencyNode* getUserDefinedBlocker(uint32_t) override { return userBlocker; }
    IDependencyNode* getUserDefinedDependent(uint32_t) override { return userDependent; }

    void setLinks(std::vector<uint32_t> newBlockers, std::vector<uint32_t> newDependents)
    {
        blockers = std::move(newBlockers);
        dependents = std::move(newDependents);
    }

    static inline int deleted = 0;
    std::vector<std::string> journal;
    int suspended = 0;
    IScriptEnvironment* lastEnvironment = nullptr;
    IDependencyNode* userBlocker = nullptr;
    IDependencyNode* userDependent = nullptr;
    std::function<void(IScriptEnvironment*)> onStep;
};

class cTestScriptResource : public IScriptResource {
public:
    cTestScriptResource() : IScriptResource(new cTestScript) {}
    cTestScript* testScript() { return static_cast<cTestScript*>(getScript()); }
};

// The class registry of one test with the script module installed as the launcher installs it,
// the frame timer root node, and a log that records every line. The test script's resource
// and native struct are registered as a game registers them.
class cScriptTest : public ::testing::Test {
protected:
    cScriptTest() : previousKernel(gKernel)
    {
        gKernel = &kernel;
        installScriptModule();
        kernel.install(ClassID::TIMER, kernelFactory<cTimer>, true);
    }
    ~cScriptTest() override
    {
        kernel.uninstall(ClassID::TIMER);
        uninstallScriptModule();
        gKernel = previousKernel;
    }

    cScriptSystem* scriptSystem() { return kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM); }
    cNativeStructContainer* container()
    {
        return kernel.getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    }
    IDependencyNode* timer() { return kernel.getInstance<cTimer>(ClassID::TIMER); }

    // Registers the test script as "testScript" and its struct; answers the script.
    cTestScript* registerTestScript()
    {
        container()->registerStruct(new cTestScriptNativeStruct, "cTestScriptNativeStruct");
        auto* resource = new cTestScriptResource;
        scriptSystem()->registerScriptResource(resource, "testScript");
        return resource->testScript();
    }

    // A component made through the class registry and given the registered test script.
    cScriptComponent* newTestComponent()
    {
        auto* component = kernel.create<cScriptComponent>(ClassID::SCRIPT_COMPONENT);
        component->setResource(scriptSystem()->findScriptResource("testScript"));
        return component;
    }

    static tTestScriptRecord* record(IScriptEnvironment* environment)
    {
        return static_cast<tTestScriptRecord*>(environment->getParameter("cTestScriptNativeStruct"));
    }

    cKernel* previousKernel;
    cKernel kernel;
    cCaptureLog log;
};

// A record laid out like the menu button script's: four pointers, a flag, then padding.
struct tButtonRecord {
    ILevel* level;
    IObject* object;
    IText* text;
    cUvData* uvData;
    uint8_t enabled;
};

class cButtonNativeStruct : public NativeStruct {
public:
    cButtonNativeStruct() : NativeStruct("cDefaultButtonScriptNativeStruct", sizeof(tButtonRecord))
    {
        NATIVE_STRUCT_MEMBER(tButtonRecord, level, "ILevel*");
        NATIVE_STRUCT_MEMBER(tButtonRecord, object, "IObject *");
        NATIVE_STRUCT_MEMBER(tButtonRecord, text, "IText *");
        NATIVE_STRUCT_MEMBER(tButtonRecord, uvData, "cUvData *");
        NATIVE_STRUCT_MEMBER(tButtonRecord, enabled, "uint8");
        addTailPadding();
    }
};
