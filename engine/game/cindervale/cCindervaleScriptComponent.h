#pragma once

#include "engine/game/solwind2/cCarControlScriptComponent.h"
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
class cCindervaleScriptComponent : public cCarControlScriptComponent {
public:
    using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;
    using tAiStruct = cCindervaleAiControlScriptNativeStruct::tStruct;

    cCindervaleScriptComponent();
    // The AI script deletes its environment; the car's script then goes as the base's does.
    ~cCindervaleScriptComponent() override;

    // The frame timer and the input system are linked before the component.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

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

    IScript* aiScript = nullptr;
    IScriptEnvironment* aiEnvironment = nullptr;
    IScriptEnvironment* loopEnvironment = nullptr;
    ICarPhysicsComponent* car = nullptr;
};
