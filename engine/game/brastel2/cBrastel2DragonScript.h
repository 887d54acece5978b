#pragma once

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"
#include "engine/script/NativeStruct.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

class ILevel;
class IObject;
struct cUvData;

// What the three dragons share: flight at a constant speed, turning by rotationSpeed, bouncing
// off the level edge by 90 to 269 degrees, steering toward a drawing player (black and bone),
// the body's looping frames, and a one-shot death animation where the dragon died. The blocks
// differ (the black dragon carries its fireballs in the middle of its block), so the shared
// steps are templates over the block, whose members are named alike.

// The block of the green (and red) and the bone dragon; one layout, two struct names.
struct tBrastel2DragonScriptData {
    IScriptEnvironment* gameScriptEnvironment;
    IScriptEnvironment* playerScriptEnvironment;
    ILevel* level;
    IObject* object;
    float speed;
    float radius;
    float objectPos[3];
    float initPosition[3];
    float initRotation[9];
    float rot;
    float rotationSpeed;
    cUvData* uvData;
    float animationFps;
    float animationTimer;
    uint8_t animationFramesX;
    uint8_t animationFramesY;
    uint16_t activeFrameId;
    uint16_t textureWidth;
    uint16_t textureHeight;
    uint16_t width;
    uint16_t height;
    uint8_t canBeKilledByPowerup;
    uint8_t deathAnimationFramesX;
    uint8_t deathAnimationFramesY;
    uint8_t deathAnimationActiveFrameId;
    uint16_t deathAnimationTextureWidth;
    uint16_t deathAnimationTextureHeight;
    uint16_t deathAnimationWidth;
    uint16_t deathAnimationHeight;
    float deathAnimationFps;
    cUvData* deathAnimationUvData;
    IObject* deathAnimationObj;
    int8_t active;
    int8_t lastActive;
    int8_t difficulty;
    int8_t isMovingClockwise;
};

// The member table of the green and the bone dragon's block, under either struct name.
class cBrastel2DragonScriptNativeStruct : public NativeStruct {
public:
    explicit cBrastel2DragonScriptNativeStruct(const char* structName);
};

// The green (and red) and the bone dragon: they fly, bounce and die alike and hurt only the
// capture line with their bodies; the bone dragon steers toward a drawing player, the green one
// circles. A captured dragon reports its message ("dragon...CapturedAtPosition"); one killed by
// clearing active (the kill powerup, a cheat) reports nothing.
//
// Named calls: "handlePlayerCapture" (the capture test; 1).
class cBrastel2DragonScript : public cBrastel2ActorScript {
public:
    using tData = tBrastel2DragonScriptData;

    cBrastel2DragonScript(const char* structName, const char* configFile, float steering);

    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    tData* dataOf(IScriptEnvironment* environment) const;

protected:
    // The message a capture of this dragon reports.
    virtual const char* capturedMessage(const tData* stmp) const = 0;

private:
    const char* configFile;
    float steering;
};

namespace brastel2dragon {

constexpr float DRAGON_Z = 39.0f;
// Steering toward a drawing player: turning factors and the dead band straight ahead/behind.
constexpr float BLACK_STEERING = CASTLE_BLACK_DRAGON_STEERING;
constexpr float BONE_STEERING = CASTLE_BONE_DRAGON_STEERING;
constexpr float STEERING_DEAD_BAND = CASTLE_STEERING_DEAD_BAND;

using tActor = cBrastel2ActorScript;

// Init steps shared by the dragons: links, the object shown at its start with a random body
// angle, the body's frame record and the death animation.
template <class T> bool initBody(T* stmp)
{
    if (!linkToLevel(stmp))
        return false;
    tActor::showObject(stmp->level, stmp->object, true);
    if (cTransform* transform = stmp->object->getTransform())
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    stmp->rot = static_cast<float>(kvRand() % 360) * tActor::DEGREE;
    turnObject(stmp->object, stmp->rot);
    stmp->initPosition[2] = DRAGON_Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], DRAGON_Z);
    return true;
}

template <class T> void initBodyFrames(T* stmp, bool assertBodyTexture)
{
    stmp->uvData = attachUvData(stmp->object);
    if (assertBodyTexture)
        tActor::assertTexture(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    createDeathAnimation(stmp, "dragonDeath");
    stmp->deathAnimationActiveFrameId = 0;
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->animationTimer = 0.0f;
    stmp->isMovingClockwise = (kvRand() & 1) ? 1 : 0;
    stmp->canBeKilledByPowerup = 1;
}

// The keys every dragon's configuration has.
template <class T> void readConfig(T* stmp, tActor::cConfig& config)
{
    castleReadBodyConfig(stmp, config);
    stmp->rotationSpeed = config.getFloat("rotationSpeed", 0.0f);
    stmp->deathAnimationFramesX = config.getByte("deathAnimationFramesX", 0);
    stmp->deathAnimationFramesY = config.getByte("deathAnimationFramesY", 0);
    stmp->deathAnimationFps = config.getFloat("deathAnimationFps", 10.0f);
}

// While the dragon is dead: its death starts once, then plays.
template <class T> void stepDeath(T* stmp, float dt)
{
    if (stmp->active)
        return;
    if (stmp->active != stmp->lastActive) {
        stmp->lastActive = stmp->active;
        startDeathAnimation(stmp);
        tActor::playCue("dragon_death");
    }
    if (!stmp->active)
        stepDeathAnimation(stmp, stmp->deathAnimationFramesX * stmp->deathAnimationFramesY, stmp->deathAnimationFramesX,
                           dt);
}

// The flight of a living dragon. steering is the factor of the turn toward a drawing player (0:
// the dragon never steers); hitTest(p) runs the capture-line hit test after every sub-step. The
// object ends at the new place and angle. Answers false when time or monsters stand still
// (the dragon then only tests the line).
template <class T, class F>
bool stepFlight(T* stmp, tBrastel2GameScriptData* game, float steering, float dt, F hitTest)
{
    if (!stmp->active)
        return false;
    glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    if (game->timeStopped || game->monsterStop) {
        hitTest(p);
        return false;
    }
    const uint8_t* isCapturing = parameterOf<uint8_t>(stmp->playerScriptEnvironment, "isCapturing");
    const auto* playerPos = parameterOf<float[3]>(stmp->playerScriptEnvironment, "objectPos");
    const bool capturing = isCapturing && *isCapturing;
    ICaptureArea* area = game->captureArea;
    for (float remaining = dt; remaining > 0.0f;) {
        const float s = std::min(remaining, tActor::LONGEST_SUB_STEP);
        if (steering > 0.0f && capturing) {
            const glm::vec2 toPlayer =
                playerPos ? tActor::directionOf((*playerPos)[0] - p.x, (*playerPos)[1] - p.y) : glm::vec2(NAN);
            const float d = glm::dot(toPlayer, glm::vec2(std::cos(stmp->rot), std::sin(stmp->rot)));
            if (std::isgreater(std::fabs(d), STEERING_DEAD_BAND))
                stmp->rot += stmp->rotationSpeed * s * steering * (d < 0.0f ? 1.0f : -1.0f);
        } else {
            stmp->rot += stmp->rotationSpeed * s * (stmp->isMovingClockwise ? 1.0f : -1.0f);
        }
        if (stmp->rot > tActor::TWO_PI)
            stmp->rot -= tActor::TWO_PI;
        else if (stmp->rot < -tActor::TWO_PI)
            stmp->rot += tActor::TWO_PI;
        const glm::vec2 direction = tActor::unitOrZero(std::cos(stmp->rot + tActor::HALF_PI),
                                                       std::sin(stmp->rot + tActor::HALF_PI));
        glm::vec4 m(direction.x * stmp->speed * s, direction.y * stmp->speed * s, 0.0f, 0.0f);
        if (tActor::isNearLevelEdge(area, p + m, stmp->radius)) {
            stmp->isMovingClockwise = (kvRand() & 1) ? 1 : 0;
            stmp->rot += static_cast<float>(kvRand() % 180 + 90) * tActor::DEGREE;
            m = glm::vec4(0.0f);
        }
        p += m;
        remaining -= s;
        hitTest(p);
    }
    placeObject(stmp->object, p.x, p.y, p.z);
    turnObject(stmp->object, stmp->rot);
    return true;
}

// The capture test: a captured dragon dies and reports the message.
template <class T> void handleCapture(T* stmp, const char* message)
{
    reportCapture(stmp, &T::gameScriptEnvironment, &T::objectPos, message);
}

} // namespace brastel2dragon
