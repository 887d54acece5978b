#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <glm/glm.hpp>

class ICamera;
class ICharacterPhysicsComponent;
class IObject;
class IScriptEnvironment;

// What the character knows of the obstacle ahead. Every frame, before the character's control
// component, it casts a ray from just above the character's feet along the camera's forward
// axis on the ground: "distanceToWall" becomes the distance to the first static or movable body
// (NO_WALL when none is within it), "wallHeight" how high that body's top stands above the feet.
// It also gives the physics character the step height the control component last chose
// ("stepOffset"), so that a jump or a climb gets the character onto the obstacle.
class alignas(16) cVoskWallProbe : public IDependencyNode {
public:
    static constexpr float NO_WALL = 20.0f;
    static constexpr float PROBE_HEIGHT = 0.3f;
    // The tops are looked for from this high above the feet.
    static constexpr float MAX_HEIGHT = 10.0f;

    cVoskWallProbe();
    ~cVoskWallProbe() override;

    void print() override {}
    void echo() override {}
    bool resolve() override;

    void setCharacter(IObject* object, ICharacterPhysicsComponent* physics);
    void setCamera(ICamera* camera);
    void setEnvironment(IScriptEnvironment* newEnvironment) { environment = newEnvironment; }

private:
    alignas(16) glm::mat4 cameraMatrix{1.0f};
    alignas(16) glm::mat4 characterMatrix{1.0f};
    IObject* character = nullptr;
    ICharacterPhysicsComponent* physicsCharacter = nullptr;
    ICamera* camera = nullptr;
    IScriptEnvironment* environment = nullptr;
};
