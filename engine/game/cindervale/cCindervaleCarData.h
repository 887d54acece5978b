#pragma once

#include "engine/game/cindervale/cCindervale.h"

#include <cstdint>

class ICarPhysicsComponent;
class IConfigResource;
class IScriptComponent;
class cCindervaleFollowCamera;
class cCindervaleScriptComponent;

// One car of a race or of the menu's car display: what car construction builds and car teardown
// frees. Wheel order: front left, front right, rear left, rear right.
struct cCindervale::tCarData {
    ICarPhysicsComponent* car;
    IConfigResource* carConfigResource;
    IConfigResource* effectConfigResource;
    IConfigResource* chassisMaterialConfigResource;
    cCindervaleScriptComponent* controlComponent;
    IScriptComponent* effectComponent;
    IScriptComponent* scoringComponent;
    IBase* sparkEmitters[4];
    IScriptComponent* sparkComponents[4];
    IBase* smokeEmitters[4];
    IScriptComponent* smokeComponents[4];
    IBase* skidmarkEmitters[4];
    IScriptComponent* skidmarkComponents[4];
    cCindervaleFollowCamera* followCameras[2];
    IConfigResource* followCameraConfigResources[2];
    uint8_t startPoint;
};
