#pragma once

#include "engine/game/IGame.h"

class IDisplay;
class IObject;
class IRenderTarget;
class IScriptComponent;
class cCameraBase;
class cLevel;
class cLight;
class cOstraneAnubisScriptResource;

// The space-flight scene (start-up type 0): the ship "anubis Object" flown with the arrow keys
// by its script, seen by a follow camera into an 800 by 600 target that a flat display shows in
// the main view. The ship and the asteroids around it come from "levels/ostrane.kvl".
class cOstrane : public IGame {
public:
    static constexpr const char* LEVEL_FILE = "levels/ostrane.kvl";
    static constexpr const char* SHIP_NAME = "anubis Object";

    cOstrane() = default;
    // Takes the scene down again, so that nothing of it outlives the game.
    ~cOstrane() override;

    void print() override {}
    void echo() override {}
    void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) override;
    void kill() override {}

    IObject* getShip() const { return ship; }
    IRenderTarget* getMainTarget() const { return mainTarget; }
    IScriptComponent* getScriptComponent() const { return scriptComponent; }
    cCameraBase* getFollowCamera() const { return followCamera; }

private:
    IRenderTarget* viewTarget = nullptr;
    IRenderTarget* mainTarget = nullptr;
    cCameraBase* fixedCamera = nullptr;
    cCameraBase* followCamera = nullptr;
    IDisplay* display = nullptr;
    cLight* light = nullptr;
    cLevel* level = nullptr;
    IObject* ship = nullptr;
    IScriptComponent* scriptComponent = nullptr;
    cOstraneAnubisScriptResource* resource = nullptr;
};
