#pragma once

#include "engine/base/IScriptComponent.h"

#include <cstdint>

class cScriptSystem;

// The standard script component. Its links in the dependency graph come from the script's
// link codes; once per frame its resolve feeds the object's world position into the position
// parameters, runs the script through the script system and writes changed position and
// rotation parameters back to the object's transform.
class cScriptComponent : public IScriptComponent {
public:
    cScriptComponent();
    // Runs the script's kill (state 2, through the script system), then lets the script delete
    // the environment; withdraws the world matrix from the object's transform.
    ~cScriptComponent() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setObject(IObject* object) override;
    IScriptEnvironment* setResource(IScriptResource* resource) override;
    IScriptResource* getResource() override { return resource; }
    IScriptEnvironment* getEnvironment() override { return environment; }
    int32_t getState() override { return state; }
    void setState(int32_t newState) override { state = newState; }
    IObject* getObject() override { return object; }
    IScript* getScript() override { return script; }

    // Four rows of four floats, kept current by the object's transform.
    const float* getWorldMatrix() const { return worldMatrix; }

private:
    // The node a link code stands for; NULL (reported) when the code names none.
    IDependencyNode* getBlockerNode(uint32_t index);
    IDependencyNode* getDependentNode(uint32_t index);
    static cScriptSystem* getScriptSystem();

    IScriptResource* resource = nullptr;
    IScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    IObject* object = nullptr;
    int32_t state = STATE_INIT;
    alignas(16) float worldMatrix[16];
};
