#pragma once

#include "engine/base/IScriptComponent.h"
#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"

#include <cstdint>

class ICarPhysicsComponent;
class IScript;
class IScriptEnvironment;
class IScriptResource;

// The script component of a racing car ("carControlScriptComponent"). It owns the car's block
// and its AI block and stands between the car and its physics component. The car's control
// script is run by the physics component once per physics step; this component's resolve, once
// per frame, copies the chassis pose into the block, serves the AI and camera keys, runs the AI
// for AI-driven cars with the rubber band, hands the handling to the physics car when the car's
// ini has been loaded, and puts a stuck or fallen car back onto the track's map points.
class cCindervaleScriptComponent : public IScriptComponent {
public:
    using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;
    using tAiStruct = cCindervaleAiControlScriptNativeStruct::tStruct;

    cCindervaleScriptComponent();
    // State kill, commit, the script's kill through the script system; the scripts delete
    // their environments.
    ~cCindervaleScriptComponent() override;

    void print() override {}
    void echo() override {}
    // The frame timer and the input system are linked before the component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    void setObject(IObject* newObject) override { object = newObject; }
    IScriptEnvironment* setResource(IScriptResource* newResource) override;
    IScriptResource* getResource() override { return resource; }
    IScriptEnvironment* getEnvironment() override { return environment; }
    int32_t getState() override { return state; }
    void setState(int32_t newState) override { state = newState; }
    IObject* getObject() override { return object; }
    IScript* getScript() override { return script; }

    void setCar(ICarPhysicsComponent* newCar) { car = newCar; }
    ICarPhysicsComponent* getCar() { return car; }
    void setLoopEnvironment(IScriptEnvironment* value) { loopEnvironment = value; }
    // Creates the AI's environment through the script.
    void setAiScript(IScript* value);
    IScript* getAiScript() { return aiScript; }
    IScriptEnvironment* getAiEnvironment() { return aiEnvironment; }

    // The car block's handling to the physics car, in the order the physics car rebuilds from,
    // and the AI parameters to the AI block.
    void applyHandlingParameters();
    // One AI step: the car's state in, the AI script run, the pedals out.
    void runAiControl();

    tStruct* getCarData();
    tAiStruct* getAiData();

private:
    void stepRubberBand(tStruct& data);
    void resetOntoTrack(tStruct& data);

    IScriptResource* resource = nullptr;
    IScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    IScript* aiScript = nullptr;
    IScriptEnvironment* aiEnvironment = nullptr;
    IScriptEnvironment* loopEnvironment = nullptr;
    IObject* object = nullptr;
    ICarPhysicsComponent* car = nullptr;
    int32_t state = STATE_INIT;
};
