#pragma once

#include "engine/game/IGame.h"
#include "engine/game/cGlowDisplays.h"

#include <cstdint>

class ICharacterPhysicsComponent;
class IObject;
class IRenderTarget;
class c3rdCamera;
class cCameraContainer;
class cCharacterControlScriptComponent;
class cFreeCamera;
class cLevel;
class cLight;
class cVoskCharacterControlScriptResource;
class cVoskWallProbe;

// The third-person character test (start-up type 1): a skinned character that runs, jumps,
// climbs and kneels under the character control script component, seen by a third-person
// camera the mouse turns, on the level "levels/level_01.kvl" configured by "ini\level_01.ini",
// drawn through a glow and colour-correction pipeline, walking on the physics world.
class cVosk : public IGame {
public:
    static constexpr const char* LEVEL_FILE = "levels/level_01.kvl";
    static constexpr const char* LEVEL_CONFIG = "ini\\level_01.ini";
    static constexpr const char* CHARACTER_FILE = "/vosk/character";
    static constexpr const char* WEAPON_FILE = "/vosk/weapon";
    static constexpr const char* WEAPON_BONE = "rhd";

    cVosk() = default;
    // Takes the scene down again, so that nothing of it outlives the game.
    ~cVosk() override;

    void print() override {}
    void echo() override {}
    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    void kill() override {}

    IObject* getCharacter() const { return character; }
    IObject* getWeapon() const { return weapon; }
    cCharacterControlScriptComponent* getControl() const { return control; }
    c3rdCamera* getCamera() const { return camera; }
    IRenderTarget* getMainTarget() const { return targets[TARGET_MAIN]; }
    IRenderTarget* getTarget(int which) const { return targets[which]; }
    cCameraContainer* getCameraContainer() const { return cameraContainer; }

    enum tTarget { TARGET_MAIN, TARGET_SHADOW, TARGET_GAUSSIAN1, TARGET_GAUSSIAN2, TARGET_DOWNSAMPLE, NUM_TARGETS };

private:
    void makeCharacter();
    void linkBones(bool on);

    IRenderTarget* viewTarget = nullptr;
    cCameraContainer* cameraContainer = nullptr;
    cFreeCamera* freeCamera = nullptr;
    c3rdCamera* camera = nullptr;
    IRenderTarget* targets[NUM_TARGETS] = {};
    cGlowDisplays glow;
    cLight* light = nullptr;
    IBase* levelConfig = nullptr;
    cLevel* level = nullptr;
    IObject* character = nullptr;
    IObject* weapon = nullptr;
    ICharacterPhysicsComponent* physicsCharacter = nullptr;
    cCharacterControlScriptComponent* control = nullptr;
    cVoskCharacterControlScriptResource* resource = nullptr;
    cVoskWallProbe* probe = nullptr;
};
