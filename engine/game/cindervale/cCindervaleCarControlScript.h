#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>
#include <memory>

class cCindervaleCarControlScriptInputComponent;
class cCindervaleCarEngine;

// The driver of one racing car, run once per physics step by the car physics component: turns
// the keys, joystick, game pad or AI pedals into a torque, a brake force and a steering angle per
// wheel, a downforce and tyre stiffness dividers, and keeps the car's block up to date for the
// cameras, effects, scoring and GPS. Every car has its own script object: the smoothed pedals,
// the engine and the key map live here, not in the block.
class cCindervaleCarControlScript : public cModuleScript {
public:
    using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;
    static constexpr const char* STRUCT_NAME = "cCindervaleCarControlScriptNativeStruct";

    cCindervaleCarControlScript();
    ~cCindervaleCarControlScript() override;

    IScriptEnvironment* createEnvironment() override;
    // Frees the block's paint configuration texts, which the car's ini gave it as copies.
    void deleteEnvironment(IScriptEnvironment* environment) override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    // Frees the block's arrays, not the objects in them.
    void kill(IScriptEnvironment* environment) override;

    // The car block of a car control environment, NULL for none.
    static tStruct* dataOf(IScriptEnvironment* environment);

    cCindervaleCarControlScriptInputComponent* getInputComponent() { return inputComponent.get(); }
    cCindervaleCarEngine* getEngine() { return engine.get(); }
    float getSteer() const { return steer; }
    float getGas() const { return gas; }
    float getBrake() const { return brake; }

private:
    void stepControls(tStruct& car);
    void stepDrive(IScriptEnvironment* environment, tStruct& car);
    void loadDriveTables(IScriptEnvironment* environment, tStruct& car);
    void stepCollisions(tStruct& car);
    void stepCameras(tStruct& car);
    void stepEffects(tStruct& car);
    void stepScoring(tStruct& car);
    void stepTyreStiffness(tStruct& car);
    void stepDraftingLines(tStruct& car);

    std::unique_ptr<cCindervaleCarControlScriptInputComponent> inputComponent;
    std::unique_ptr<cCindervaleCarEngine> engine;
    float steer = 0.0f;
    float gas = 0.0f;
    float brake = 0.0f;
    float handbrake = 0.0f;
    uint8_t lastGear = 1;
};

// One per car: the racing game makes one resource for each car's script object.
class cCindervaleCarControlScriptResource : public IScriptResource {
public:
    cCindervaleCarControlScriptResource() : IScriptResource(new cCindervaleCarControlScript) {}
};
