#pragma once

#include "engine/game/cindervale/cCindervale.h"

#include <cstdint>

class ICarPhysicsComponent;
class IConfigResource;
class IScriptComponent;
class cCindervaleFollowCamera;
class cCindervaleScriptComponent;
class cParticleEmitter;
class cSparkEmitter;

// One car of a race as createCar built it; destroyCar takes it apart and frees it. Wheel order
// everywhere: 0 front left, 1 front right, 2 rear left, 3 rear right.
struct cCindervale::tCarData {
    static constexpr int NUM_WHEELS = 4;

    ICarPhysicsComponent* car;
    // The car ini loaded into the control environment, the same file into the effect
    // environment, and the chassis physics material.
    IConfigResource* carConfigResource;
    IConfigResource* effectConfigResource;
    IConfigResource* chassisMaterialConfigResource;
    cCindervaleScriptComponent* controlComponent;
    IScriptComponent* effectComponent;
    IScriptComponent* scoringComponent;
    // NULL while particles are off.
    cSparkEmitter* sparkEmitters[NUM_WHEELS];
    IScriptComponent* sparkComponents[NUM_WHEELS];
    cParticleEmitter* smokeEmitters[NUM_WHEELS];
    IScriptComponent* smokeComponents[NUM_WHEELS];
    cParticleEmitter* skidmarkEmitters[NUM_WHEELS];
    IScriptComponent* skidmarkComponents[NUM_WHEELS];
    cCindervaleFollowCamera* followCameras[2];
    IConfigResource* followCameraConfigResources[2];
    // Set by the car-kind set-up or, for the local players, by the race start.
    uint8_t startPoint;
};
