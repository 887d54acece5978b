#pragma once

#include "engine/game/cModuleScript.h"
#include "engine/game/ostrane/cOstraneRigidBody.h"
#include "engine/script/IScriptResource.h"

#include <cstdint>
#include <memory>

class IInputComponent;
class cOstraneShipInputComponent;

// The ship: every frame four key floats become a pitch push and a roll push, a constant thrust
// drives it along its z axis, and the rigid body's rotation and position go into "rot" and
// "pos", which the script component carries to the ship's transform. A distance test against a
// target script (the first ship-kind-2 script of the script system, else the last script) keeps
// "state" with hysteresis: the ship flies only while the target is near enough.
//
// Parameters: "rot", "pos", "state" (int32), the floats "keyTurnUp", "keyTurnDown",
// "keyTurnLeft", "keyTurnRight", "keyAccelerate", "keyBrake".
class cOstraneAnubisScript : public cModuleScript {
public:
    static constexpr float PITCH_FORCE = 50000.0f;
    static constexpr float ROLL_FORCE = 40000.0f;
    static constexpr float THRUST = 50000.0f;
    // "state" 0 turns to 1 closer than this to the target, 1 to 0 this far or farther.
    static constexpr float NEAR_DISTANCE = 5000.0f;
    static constexpr float FAR_DISTANCE = 20000.0f;

    cOstraneAnubisScript();
    ~cOstraneAnubisScript() override;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;

    cOstraneShipInputComponent* getInputComponent() { return inputComponent.get(); }
    cOstraneRigidBody& getRigidBody() { return *rigidBody; }

private:
    std::unique_ptr<cOstraneShipInputComponent> inputComponent;
    std::unique_ptr<cOstraneRigidBody> rigidBody;
};

// The ship script's resource (kind 0). A kind 2 resource marks a script the ships measure their
// distance to.
class cOstraneAnubisScriptResource : public IScriptResource {
public:
    explicit cOstraneAnubisScriptResource(int32_t kind = 0);

    int getResourceType() override { return type; }
    // The ship script's key map; NULL for other kinds.
    IInputComponent* getInputComponent();
    int32_t getKind() const { return kind; }

private:
    int32_t kind;
    int32_t type = 0;
};
