#pragma once

#include "engine/base/IScriptComponent.h"

#include <cstdint>

class IScriptEnvironment;

// Holds a car's control script and its parameter block (the test car's; the racing car's
// component builds on it). It stands in the dependency
// graph like a script component but never runs its script per frame: the car runs it once per
// physics step through the script system (execute), and the component runs its kill when it
// goes. It hands the wheels' emitter switches to the script.
class cCarControlScriptComponent : public IScriptComponent {
public:
    cCarControlScriptComponent();
    // State kill, commit, kill through the script system, then the script deletes the block.
    ~cCarControlScriptComponent() override;

    void print() override {}
    void echo() override {}
    // Blocker codes 0 (the frame timer) and 2 (the object's input component) are linked before
    // the component and inserted; dependent code 1 (the object) after it. Other codes are
    // reported ("ntmp != NULL") and skipped.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Only marks it valid: the script does not run here.
    bool resolve() override;
    void setObject(IObject* newObject) override { object = newObject; }
    IScriptEnvironment* setResource(IScriptResource* newResource) override;
    IScriptResource* getResource() override { return resource; }
    IScriptEnvironment* getEnvironment() override { return environment; }
    int32_t getState() override { return state; }
    void setState(int32_t newState) override { state = newState; }
    IObject* getObject() override { return object; }
    IScript* getScript() override { return script; }

    // The wheel's "wheel<i>GenerateParticle" (or "...GeneratePolygon") parameter receives the
    // address of the emitter environment's "generate". A NULL environment ("env != NULL") or a
    // wheel above 3 ("wheelID < 4") is reported and changes nothing.
    void setWheelParticleEmitterEnvironment(IScriptEnvironment* env, uint8_t wheelID);
    void setWheelPolygonEmitterEnvironment(IScriptEnvironment* env, uint8_t wheelID);

protected:
    IScriptResource* resource = nullptr;
    IScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    IObject* object = nullptr;
    int32_t state = STATE_INIT;

private:
    void pointAtGenerate(IScriptEnvironment* env, uint8_t wheelID, const char* suffix);
};
