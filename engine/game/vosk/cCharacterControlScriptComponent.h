#pragma once

#include "engine/base/IScriptComponent.h"

#include <glm/glm.hpp>

#include <cstdint>

class ICamera;
class ICharacterPhysicsComponent;
class cSkinAnimComponent;

// Drives the third-person character: once per frame it reads the key floats and the wall probes
// ("distanceToWall", "wallHeight") of its script's parameter block, chooses the next animation
// from the one playing, sets "stepOffset" and hands the physics character a movement along the
// camera's forward axis on the ground, as fast as the animation's speed curve says.
//
// Animations: "idle", "idle-to-run", "run-start", "move-forward", "move-backward", "jump",
// "climb", "kneel", "on-kneel". Accelerating walks idle -> idle-to-run -> run-start ->
// move-forward; braking moves "move-backward"; a low obstacle close ahead (under 3.35, lower
// than 0.9) is jumped, one of 1.8 to 2.2 under 5.1 ahead is climbed, both along the direction
// they started in; the kneel key kneels within 4 of an obstacle, and once knelt the character
// stays down until it accelerates. Without keys it falls back to "idle" when the animation ends.
class alignas(16) cCharacterControlScriptComponent : public IScriptComponent {
public:
    // Speeds above this are not movement (the curve's value is not a speed there).
    static constexpr float MAX_SPEED = 100.0f;

    cCharacterControlScriptComponent();
    // State kill, commit, kill through the script system, then the script deletes the block.
    ~cCharacterControlScriptComponent() override;

    void print() override {}
    void echo() override {}
    // Links the script's own blockers and dependents, as a script component does.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph*) override {}
    bool resolve() override;
    // The skin animation is the object's own, or that of the second of exactly two children.
    void setObject(IObject* newObject) override;
    IScriptEnvironment* setResource(IScriptResource* newResource) override;
    IScriptResource* getResource() override { return resource; }
    IScriptEnvironment* getEnvironment() override { return environment; }
    int32_t getState() override { return state; }
    void setState(int32_t newState) override { state = newState; }
    IObject* getObject() override { return object; }
    IScript* getScript() override { return script; }

    // Must come before the first frame: the direction of movement is the camera's.
    void setCamera(ICamera* newCamera);
    void setPhysicsCharacterComponent(ICharacterPhysicsComponent* component) { physicsCharacter = component; }
    cSkinAnimComponent* getSkinAnim() const { return skinAnim; }
    const glm::vec4& getJumpDirection() const { return jumpDirection; }

private:
    alignas(16) glm::mat4 cameraMatrix{1.0f};
    alignas(16) glm::vec4 jumpDirection{0.0f};
    IScriptResource* resource = nullptr;
    IScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    IObject* object = nullptr;
    ICharacterPhysicsComponent* physicsCharacter = nullptr;
    cSkinAnimComponent* skinAnim = nullptr;
    ICamera* camera = nullptr;
    int32_t state = STATE_INIT;
};
