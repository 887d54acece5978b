#pragma once

// A racing car's script, component and block without the game: the native structs registered,
// the car control script run through the script system once per step.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"

#include <memory>

// A rear-driven car of 1200 units of mass with five forward gears, as the sample cars have.
inline void setDrivableCar(cCindervaleCarControlScriptNativeStruct::tStruct& car)
{
    car.maxTorque = 1500.0f;
    car.maxRpm = 7000.0f;
    car.minRpm = 1000.0f;
    car.idleRpm = 1000.0f;
    car.upShiftRpm = 6200.0f;
    car.downShiftRpm = 3000.0f;
    car.shiftTime = 0.4f;
    car.wheelRpmMod = 4.2f;
    car.differentialLock = 0.3f;
    car.drive = 2.0f;
    car.nTorquePoints = 3.0f;
    const float xs[] = {0.0f, 4500.0f, 7100.0f};
    const float ys[] = {0.7f, 1.0f, 0.8f};
    for (int i = 0; i < 3; i++) {
        car.torquePointX[i] = xs[i];
        car.torquePointY[i] = ys[i];
    }
    car.nGears = 6.0f;
    const float gears[] = {-3.0f, 3.0f, 2.1f, 1.55f, 1.2f, 1.0f};
    for (int g = 0; g < 6; g++)
        car.gear(g) = gears[g];
    car.brakeForce = 3000.0f;
    car.handbrakeForce = 4000.0f;
    car.wheelDistribution = 0.6f;
    car.steerSense = 2.0f;
    car.maxSteerAngle = 0.5f;
    car.speedSteerCoeff = 15.0f;
    car.maxSpeed = 180.0f;
    car.wheelRadius = 0.35f;
    car.mass = 1200.0f;
    car.springmultiplier = 1.0f;
    car.resetEngine = 1;
}

class cCindervaleCarTest : public cScriptTest {
protected:
    using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;

    cCindervaleCarTest()
    {
        structs.registerStruct(new cCindervaleCarControlScriptNativeStruct, cCindervaleCarControlScript::STRUCT_NAME);
        structs.registerStruct(new cCindervaleAiControlScriptNativeStruct, cCindervaleAiControlScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleFollowCameraNativeStruct, cCindervaleFollowCameraNativeStruct::NAME);
    }

    // A component holding a fresh car block; its init has run.
    std::unique_ptr<cCindervaleScriptComponent> makeCar(cCindervaleCarControlScriptResource& resource)
    {
        auto component = std::make_unique<cCindervaleScriptComponent>();
        component->setResource(&resource);
        scriptSystem.execute(component.get());
        return component;
    }
    static tStruct& carOf(cCindervaleScriptComponent& component) { return *component.getCarData(); }
    static cCindervaleCarControlScript& scriptOf(cCindervaleCarControlScriptResource& resource)
    {
        return *static_cast<cCindervaleCarControlScript*>(resource.getScript());
    }
};
