#pragma once

// What the first castle game's level actors (towers, dragons, blood bat, Letsarb) share: their
// blocks name the same members alike, so these take any of them.

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel/cBrastelGameScript.h"
#include "engine/game/brastel/cBrastelPlayerControlScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <cmath>
#include <cstdio>

namespace brastelActor {

constexpr float Z = 39.0f;
// Flight is integrated in sub-steps of at most this many seconds.
constexpr float MAX_SUB_STEP = CASTLE_LONGEST_SUB_STEP;
constexpr float DEGREE = CASTLE_DEGREE;
constexpr float TWO_PI = CASTLE_TWO_PI;
constexpr float HALF_PI = CASTLE_HALF_PI;
// While homing, a heading this close to straight at (or away from) the player is kept.
constexpr float HOMING_DEAD_BAND = CASTLE_STEERING_DEAD_BAND;

// The links to the level rules and the player, and the profile's difficulty.
template <class T> void linkToGame(T* stmp)
{
    IScriptComponent* rules = stmp->level ? stmp->level->getLevelScript() : nullptr;
    stmp->gameScriptEnvironment = environmentOf(rules);
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    stmp->playerScriptEnvironment = game ? game->playerControlScriptEnvironment : nullptr;
    stmp->difficulty = static_cast<int8_t>(game && game->profile ? game->profile->getDifficulty() : 0);
}

// The links and the object shown. False (asserted) without an object: the actor stays out of
// play.
template <class T> bool showBody(T* stmp)
{
    linkToGame(stmp);
    if (!KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return false;
    showInLevel(stmp->level, stmp->object, true);
    return true;
}

// The same for an actor that moves: its object's world position kept in objectPos from now on.
template <class T> bool showMovingBody(T* stmp)
{
    if (!showBody(stmp))
        return false;
    if (cTransform* transform = stmp->object->getTransform())
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    return true;
}

// A flying body: shown, moving, placed with a random heading. False without an object.
template <class T> bool initBody(T* stmp)
{
    if (!showMovingBody(stmp))
        return false;
    stmp->rot = static_cast<float>(kvRand() % 360) * DEGREE;
    turnObject(stmp->object, stmp->rot);
    stmp->initPosition[2] = Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], Z);
    return true;
}

// The sprite sheet's frame record and sizes.
template <class T> void initSprite(T* stmp)
{
    stmp->uvData = attachUvData(stmp->object);
    tSpriteSize size;
    if (!readSpriteSize(stmp->object, size))
        KV_ASSERT_AS(GAME, false, "material->getTextureNumber() > 0");
    stmp->textureWidth = size.textureWidth;
    stmp->textureHeight = size.textureHeight;
    stmp->width = size.width;
    stmp->height = size.height;
}

// The keys every dragon's file has.
template <class T> void readConfig(T* stmp, cCastleConfig& config)
{
    castleReadBodyConfig(stmp, config);
    stmp->rotationSpeed = config.getFloat("rotationSpeed", 0.0f);
}

template <class T> void killBody(T* stmp)
{
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->unRegisterUpdatePointer(stmp->objectPos);
    detachUvData(stmp->object, stmp->uvData);
}

// Hides a dragon that has just been caught.
template <class T> void hideWhenCaught(T* stmp)
{
    if (!stmp->active && stmp->lastActive) {
        stmp->lastActive = 0;
        if (stmp->level && stmp->object)
            stmp->level->hideObject(stmp->object);
    }
}

// The flight: a constant speed along rot + pi/2 in sub-steps; each sub-step turns steadily (or,
// with homing above 0 while the player draws a line, toward the player at homing times the
// turning speed), and one whose end would come within the radius of the level edge is spent
// turning away at random. The position ends in the dragon's object.
template <class T> void fly(T* stmp, float homing, float dt)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    if (!stmp->active || (game && (game->timeStopped || game->monsterStop)))
        return;
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    const auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerScriptEnvironment);
    const bool homes = homing > 0.0f && player && player->isCapturing;
    glm::vec4 position(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    for (float remaining = dt; remaining > 0.0f;) {
        const float h = remaining < MAX_SUB_STEP ? remaining : MAX_SUB_STEP;
        if (homes) {
            glm::vec2 u(player->objectPos[0] - position.x, player->objectPos[1] - position.y);
            u *= 1.0f / std::sqrt(u.x * u.x + u.y * u.y);
            const float s = u.x * std::cos(stmp->rot) + u.y * std::sin(stmp->rot);
            if (std::fabs(s) > HOMING_DEAD_BAND)
                stmp->rot += stmp->rotationSpeed * homing * h * (s < 0.0f ? 1.0f : -1.0f);
        } else {
            stmp->rot += stmp->rotationSpeed * h * (stmp->isMovingClockwise ? 1.0f : -1.0f);
        }
        if (stmp->rot > TWO_PI)
            stmp->rot -= TWO_PI;
        else if (stmp->rot < -TWO_PI)
            stmp->rot += TWO_PI;
        glm::vec4 direction(std::cos(stmp->rot + HALF_PI), std::sin(stmp->rot + HALF_PI), 0.0f, 0.0f);
        direction *= 1.0f / std::sqrt(direction.x * direction.x + direction.y * direction.y);
        glm::vec4 d = direction * (stmp->speed * h);
        for (uint32_t i = 1; edge && n >= 2 && i < n; ++i) {
            if (!pointNearSegment(edge[i - 1], edge[i], position + d, stmp->radius))
                continue;
            stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2 != 0);
            stmp->rot += static_cast<float>(kvRand() % 180 + 90) * DEGREE;
            d = glm::vec4(0.0f);
            break;
        }
        position += d;
        remaining -= h;
    }
    placeObject(stmp->object, position.x, position.y, position.z);
    turnObject(stmp->object, stmp->rot);
    // The transform writes objectPos back; kept here too so the rest of the frame sees it.
    stmp->objectPos[0] = position.x;
    stmp->objectPos[1] = position.y;
}

// The dragon's own frames, while it flies and time runs.
template <class T> void animate(T* stmp, float dt)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    const uint32_t frames = static_cast<uint32_t>(stmp->animationFramesX) * stmp->animationFramesY;
    if (!stmp->active || (game && game->timeStopped) || frames == 0)
        return;
    castleStepBodySheet(stmp, dt);
}

// The player who can be hurt by a touch on the line being drawn, or NULL.
inline tBrastelPlayerControlScriptData* vulnerablePlayer(IScriptEnvironment* playerEnvironment)
{
    auto* player = cBrastelPlayerControlScript::dataOf(playerEnvironment);
    if (!player || player->isInvulnerable || player->playerInvulnerableAfterDieTime > 0.0f || !player->isCapturing)
        return nullptr;
    return player;
}

// Whether the segment i of the player's line comes within the radius of the point.
inline bool lineSegmentNear(const tBrastelPlayerControlScriptData* player, uint32_t i, const glm::vec4& at, float radius)
{
    const glm::vec4* line = player->linePoints();
    return line && pointNearSegment(line[i - 1], line[i], at, radius);
}

// The number of segments of the player's line, the moving end's included.
inline uint32_t lineSegments(const tBrastelPlayerControlScriptData* player)
{
    const uint32_t n = player->capturingLinePointArray.nElem;
    return n < tBrastelPlayerControlScriptData::MAX_LINE_POINTS ? n : tBrastelPlayerControlScriptData::MAX_LINE_POINTS - 1;
}

// The capture test: a flying dragon inside the newest captured polygon or within its radius of
// it is caught, leaves play and is reported to the level rules by the call.
template <class T> bool testCapture(T* stmp, const char* call)
{
    if (!stmp->active)
        return false;
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* captured = area ? area->getCapturedPoints() : nullptr;
    const uint32_t n = area ? area->getNumCapturedPoints() : 0;
    const glm::vec4 at(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    if (!castleIsCapturedBy(captured, n, at, stmp->radius))
        return false;
    stmp->active = 0;
    castleReportPosition(stmp->level, call, stmp->objectPos[0], stmp->objectPos[1]);
    return true;
}

} // namespace brastelActor
