#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/script/IScriptResource.h"

#include <memory>

class cSolwind2CarControlScriptInputComponent;

// The test car's driver: declares the car's parameter block and, each time it runs, turns the
// six key floats into drive and brake torques, steering, a reset request, a handbrake and skid
// detection, which switches the wheels' smoke and skid-mark emitters. Wheels 0 and 2 are driven
// (torque, handbrake, emitters), 1 and 3 steered. The car reads the drive values and writes the
// axle speeds, the car's speed, its velocity and orientation.
//
// The drive torque falls from 400 at rest to nothing at a car speed of 18 and rises again
// towards 36: ((cos(speed x pi / 18) + 1) / 2)^2 x 400, times each driven wheel's share of its
// pair's speed (held between 0.2 and 1.8).
class cSolwind2CarControlScript : public cModuleScript {
public:
    static constexpr float MAX_DRIVE_TORQUE = 400.0f;
    static constexpr float BRAKE_TORQUE = -800.0f;
    static constexpr float STEER_ANGLE = 0.45f;
    static constexpr float HANDBRAKE_TORQUE = 1000.0f;
    static constexpr float START_STIFFNESS = 10000.0f;

    cSolwind2CarControlScript();
    ~cSolwind2CarControlScript() override;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;

    cSolwind2CarControlScriptInputComponent* getInputComponent() { return inputComponent.get(); }

private:
    std::unique_ptr<cSolwind2CarControlScriptInputComponent> inputComponent;
};

class cSolwind2CarControlScriptResource : public IScriptResource {
public:
    cSolwind2CarControlScriptResource() : IScriptResource(new cSolwind2CarControlScript) {}
};
