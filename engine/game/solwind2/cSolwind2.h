#pragma once

#include "engine/game/IGame.h"
#include "engine/game/cGlowDisplays.h"

#include <cstdint>

class ICarPhysicsComponent;
class IInput;
class IDisplay;
class IObject;
class IRenderTarget;
class IScriptComponent;
class cCameraBase;
class cCameraContainer;
class cCarControlScriptComponent;
class cLevel;
class cLight;
class cParticleEmitter;
class cSolwind2CarControlScriptResource;
class cSolwind2SkidMarkScriptResource;
class cSolwind2SmokeScriptResource;

// The car test scene (start-up type 3): a car driven with the arrow keys through the car control
// script component and its script, with smoke and skid marks at its driven wheels, seen by a
// follow camera (also a wheel, a free, a cube-map and a cascaded sun camera), lit by a
// directional and three coloured point lights, in the level "levels/level_01.kvl" configured by
// "ini\level_01.ini", drawn through a glow and colour-correction pipeline. The car and the level
// are bodies of the physics singleton.
class cSolwind2 : public IGame {
public:
    static constexpr const char* LEVEL_FILE = "levels/level_01.kvl";
    static constexpr const char* LEVEL_CONFIG = "ini\\level_01.ini";
    static constexpr const char* FOLLOW_CAMERA_CONFIG = "ini\\camera_follow.ini";
    static constexpr const char* CAR_FOLDER = "cars";
    static constexpr const char* CAR_NAME = "car_Solwind";
    static constexpr const char* WHEEL_NAME = "std";
    // Where the car starts: a locator of the level.
    static constexpr const char* CAR_START = "car_start";

    cSolwind2() = default;
    // Closes the sound system, then takes the scene down so that nothing outlives the game.
    ~cSolwind2() override;

    void print() override {}
    void echo() override {}
    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    // Closes the sound system.
    void kill() override;

    cCameraContainer* cameraContainer = nullptr;

    ICarPhysicsComponent* getCar() const { return car; }
    cCarControlScriptComponent* getCarControl() const { return carControl; }
    IRenderTarget* getMainTarget() const { return targets[TARGET_MAIN]; }
    IRenderTarget* getTarget(int target) const { return targets[target]; }
    cCameraBase* getCamera(int camera) const { return cameras[camera]; }
    cCameraBase* getFollowCamera() const { return cameras[CAMERA_FOLLOW]; }
    cLevel* getLevel() const { return level; }
    IObject* getSmokeObject(int wheel) const;
    IObject* getSkidMarkObject(int wheel) const;

    enum tCamera { CAMERA_FIXED, CAMERA_FREE, CAMERA_FOLLOW, CAMERA_SUN, CAMERA_WHEEL, CAMERA_CUBE, NUM_CAMERAS };
    enum tTarget { TARGET_MAIN, TARGET_DOWNSAMPLE, TARGET_GAUSSIAN1, TARGET_GAUSSIAN2, TARGET_SHADOW, TARGET_DEPTH,
                   TARGET_CUBE, NUM_TARGETS };

private:
    struct tWheelEffect {
        cParticleEmitter* emitter = nullptr;
        IScriptComponent* script = nullptr;
    };

    void makeTargetsAndCameras(IInput* input);
    void makeLights();
    void makeCar();
    void makeWheelEffects();
    void registerReplay();

    IRenderTarget* viewTarget = nullptr;
    IPerspective* perspectiveCopy = nullptr;
    cCameraBase* cameras[NUM_CAMERAS] = {};
    IRenderTarget* targets[NUM_TARGETS] = {};
    cGlowDisplays glow;
    cLight* light = nullptr;
    cLight* pointLights[3] = {};
    cLevel* level = nullptr;
    ICarPhysicsComponent* car = nullptr;
    cCarControlScriptComponent* carControl = nullptr;
    cSolwind2CarControlScriptResource* carResource = nullptr;
    cSolwind2SmokeScriptResource* smokeResource = nullptr;
    cSolwind2SkidMarkScriptResource* skidResource = nullptr;
    tWheelEffect smoke[4];
    tWheelEffect skidMarks[4];
    IBase* levelConfig = nullptr;
    bool soundOpen = false;
};
