/*
 * Flies a bat round the closed outline of the playing field, one straight leg at a time. A leg is
 * described by startPos, moveDirVec, distSquareToCover and currLevelEdgePoint, and the methods
 * that start or change a leg must keep these four in step. A bat from a cave begins in
 * stepSeeking, which hands over to stepEdgeFlight once the outline is reached. Captures reshape
 * the outline, so callFunction either fits the leg to the new points, picks a new goal or takes
 * the bat out of play, after which step runs the death animation.
 */
#include "engine/game/brastel2/cBrastel2BloodBatScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_BLOOD_BAT_STRUCT_NAME = "cBrastel2BloodBatScriptNativeStruct";

float squaredXY(float ax, float ay, float bx, float by)
{
    return (ax - bx) * (ax - bx) + (ay - by) * (ay - by);
}

} // namespace

cBrastel2BloodBatScriptNativeStruct::cBrastel2BloodBatScriptNativeStruct()
    : NativeStruct(BRASTEL2_BLOOD_BAT_STRUCT_NAME, sizeof(tBrastel2BloodBatScriptData))
{
    using T = tBrastel2BloodBatScriptData;
    // The entries follow the declaration order of the struct, so a new field has to be added at
    // the same place in both.
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, nearestLinePos, "float[2]");
    NATIVE_STRUCT_MEMBER(T, startPos, "float[2]");
    NATIVE_STRUCT_MEMBER(T, moveDirVec, "float[2]");
    NATIVE_STRUCT_MEMBER(T, distSquareToCover, "float");
    NATIVE_STRUCT_MEMBER(T, scale, "float");
    NATIVE_STRUCT_MEMBER(T, maxStepDistance, "float");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationActiveFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, currLevelEdgePoint, "uint16");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, flyingDirection, "int8");
    NATIVE_STRUCT_MEMBER(T, isSeakingLevelEdge, "uint8");
    NATIVE_STRUCT_MEMBER(T, canBeKilledByPowerup, "uint8");
    addTailPadding();
}

cBrastel2BloodBatScript::cBrastel2BloodBatScript() : cBrastel2ActorScript(BRASTEL2_BLOOD_BAT_STRUCT_NAME) {}

cBrastel2BloodBatScript::tData* cBrastel2BloodBatScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_BLOOD_BAT_STRUCT_NAME);
}

uint32_t cBrastel2BloodBatScript::nextEdgePoint(uint32_t i, int8_t direction, uint32_t m)
{
    // Direction -1 becomes a huge unsigned number that wraps round to a subtraction, and adding m
    // keeps point 0 from going below zero. With m 4, point 0 and direction -1 give 3, while point
    // 3 and direction 1 give 8 % 4 = 0. An m of 0 gives 0 instead of a division by zero.
    return m ? static_cast<uint32_t>(i + static_cast<uint32_t>(static_cast<int32_t>(direction)) + m) % m : 0;
}

void cBrastel2BloodBatScript::updateOrientation(tData* stmp)
{
    // The quarter turn is taken off because the unturned sprite faces along +y: flying along +y
    // gives an angle of 0. The scale goes along in the same call, so a growing bat keeps its
    // current size when it turns.
    const float angle = headingOf(stmp->moveDirVec[0], stmp->moveDirVec[1]) - HALF_PI;
    turnObject(stmp->object, angle, stmp->scale, stmp->scale);
}

// Walks once round the outline in the flying direction, keeps the closest point found on a segment
// or at a corner, and starts a straight leg from the bat's present position to it.
void cBrastel2BloodBatScript::findNearestPosition(tData* stmp, ICaptureArea* area)
{
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    KV_ASSERT_AS(GAME, n > 4, "nLevelEdgePoints > 4");
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const float px = stmp->objectPos[0];
    const float py = stmp->objectPos[1];
    stmp->startPos[0] = px;
    stmp->startPos[1] = py;
    stmp->currLevelEdgePoint = 1;
    // The edge repeats its first point at the end: m distinct points.
    const uint32_t m = n > 0 ? n - 1 : 0;
    // With a single distinct point the index would never come back to 1 and the loop below would
    // not end. The bat then keeps its old direction and distance.
    if (!edge || m < 2)
        return;
    float best = LARGEST_FLOAT;
    uint32_t i = 1;
    do {
        const glm::vec4& a = edge[i];
        const glm::vec4& b = edge[nextEdgePoint(i, stmp->flyingDirection, m)];
        const glm::vec3 ab = glm::vec3(b) - glm::vec3(a);
        // t is how far along the segment the foot of the perpendicular lies. For a (0, 0), b (10,
        // 0) and a bat at (4, 3) it is 40 / 100 = 0.4, the foot is (4, 0) and the squared distance
        // 9. A segment of zero length gives no usable t, fails the test below and leaves the
        // corner to decide.
        const float t = ((px - a.x) * ab.x + (py - a.y) * ab.y) / glm::dot(ab, ab);
        if (t > 0.0f && t < 1.0f) {
            const float cx = a.x + t * ab.x;
            const float cy = a.y + t * ab.y;
            const float distance = squaredXY(cx, cy, px, py);
            if (distance < best) {
                best = distance;
                stmp->nearestLinePos[0] = cx;
                stmp->nearestLinePos[1] = cy;
                // Stores the point where the segment begins in the flying direction, so the first
                // leg on the edge runs to the point after it.
                stmp->currLevelEdgePoint = static_cast<uint16_t>(i);
            }
        }
        // Corners need their own test because the closest point may be one where no perpendicular
        // foot falls inside a neighbouring segment.
        const float corner = squaredXY(a.x, a.y, px, py);
        if (corner < best) {
            best = corner;
            stmp->nearestLinePos[0] = a.x;
            stmp->nearestLinePos[1] = a.y;
            stmp->currLevelEdgePoint = static_cast<uint16_t>(i);
        }
        i = nextEdgePoint(i, stmp->flyingDirection, m);
    } while (i != 1);
    // Distances stay squared here and in the steps, so comparing them needs no square root.
    stmp->distSquareToCover = squaredXY(stmp->nearestLinePos[0], stmp->nearestLinePos[1], px, py);
    const glm::vec2 direction = unitOrZero(stmp->nearestLinePos[0] - px, stmp->nearestLinePos[1] - py);
    stmp->moveDirVec[0] = direction.x;
    stmp->moveDirVec[1] = direction.y;
    updateOrientation(stmp);
}

void cBrastel2BloodBatScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!linkToLevel(stmp))
        return;
    showObject(stmp->level, stmp->object, true);
    // The transform gets objectPos as the place for its world position. The methods here read that
    // field but do not write it; they move the bat through placeObject.
    if (cTransform* transform = stmp->object->getTransform())
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    stmp->initPosition[2] = BAT_Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], BAT_Z);
    turnObject(stmp->object, 0.0f);

    stmp->uvData = attachUvData(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    createDeathAnimation(stmp, "dragonDeath");
    stmp->deathAnimationActiveFrameId = 0;
    turnObject(stmp->deathAnimationObj, 0.0f, DEATH_SCALE, DEATH_SCALE);

    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->animationTimer = 0.0f;
    stmp->canBeKilledByPowerup = 1;
    // Zero start, direction and distance make the first leg of a placed bat count as finished: at
    // (30, 40) the squared distance 2500 is above 0, so stepEdgeFlight goes straight to the next
    // corner.
    stmp->startPos[0] = stmp->startPos[1] = 0.0f;
    stmp->moveDirVec[0] = stmp->moveDirVec[1] = 0.0f;
    stmp->distSquareToCover = 0.0f;
    if (stmp->isSeakingLevelEdge) {
        findNearestPosition(stmp, captureAreaOf(stmp->gameScriptEnvironment));
        stmp->scale = SEEKING_SCALE;
        // Replaces the turn made by the search above, which still used the former scale. step
        // restores the heading while the bat grows.
        turnObject(stmp->object, 0.0f, SEEKING_SCALE, SEEKING_SCALE);
    } else {
        // A bat placed in the level takes its first leg at once: it joins the edge at point 0.
        stmp->currLevelEdgePoint = 1;
        stmp->flyingDirection = -1;
        stmp->scale = 1.0f;
    }

    cConfig config("ini/config/bloodBat.ini");
    castleReadBodyConfig(stmp, config);
    stmp->deathAnimationFramesX = config.getByte("deathAnimationFramesX", 0);
    stmp->deathAnimationFramesY = config.getByte("deathAnimationFramesY", 0);
    stmp->deathAnimationFps = config.getFloat("deathAnimationFps", 10.0f);
    // Despite its name this is a time: the seconds the bat needs to fly twice its radius. Radius
    // 10 and speed 50 give 0.4. It depends on the radius and speed read from the settings, so it
    // has to come after them.
    stmp->maxStepDistance = stmp->radius / stmp->speed * 2.0f;
    castleRandomBodyFrame(stmp);
}

void cBrastel2BloodBatScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, stmp->object))
        return;
    const float dt = frameSeconds();
    // callFunction merely clears active when the bat is captured; the animation and the sound
    // start here, in the step that notices the change.
    if (leftPlayNow(stmp)) {
        startDeathAnimation(stmp);
        playCue("bloodBat_death");
    }
    // Stands before the pause test, so a death animation goes on while the game is paused.
    if (!stmp->active)
        stepDeathAnimation(stmp, stmp->deathAnimationFramesX * stmp->deathAnimationFramesY, stmp->deathAnimationFramesX,
                           dt);
    if (game->paused)
        return;
    if (stmp->isSeakingLevelEdge)
        stepSeeking(stmp, game, dt);
    else
        stepEdgeFlight(stmp, game, dt);

    // A missing parameter counts as time running. A bat out of play, stopped time or a sheet
    // without frames skips the growth below as well as the animation.
    const uint8_t* timeStopped = parameterOf<uint8_t>(stmp->gameScriptEnvironment, "timeStopped");
    const uint32_t count = stmp->animationFramesX * stmp->animationFramesY;
    if (!stmp->active || (timeStopped && *timeStopped) || count == 0)
        return;
    castleStepBodySheet(stmp, dt);
    if (stmp->scale < 1.0f) {
        // The scale gains 0.08 for each unit the speed would cover, so growing from 0.1 to 1 takes
        // 0.9 / 0.08 = 11.25 units, or 0.225 seconds at speed 50. Growth may continue after the
        // bat has reached the edge.
        stmp->scale = std::min(1.0f, stmp->scale + stmp->speed * dt * 0.08f);
        updateOrientation(stmp);
    }
}

// Flies the straight leg set by findNearestPosition. There is no hit test on this way, so a
// seeking bat does not hurt the player.
void cBrastel2BloodBatScript::stepSeeking(tData* stmp, tBrastel2GameScriptData* game, float dt)
{
    if (!stmp->active || game->timeStopped || game->monsterStop)
        return;
    glm::vec4 q(stmp->objectPos[0] + stmp->moveDirVec[0] * stmp->speed * dt,
                stmp->objectPos[1] + stmp->moveDirVec[1] * stmp->speed * dt, BAT_Z, 0.0f);
    // Measuring from the start detects an overshoot of any size: with the goal 5 units away, a
    // step to 5.2 gives 27.04 > 25 and the bat is put back on the goal itself.
    if (squaredXY(q.x, q.y, stmp->startPos[0], stmp->startPos[1]) > stmp->distSquareToCover) {
        // On the edge: the first leg runs to the point after the one found.
        ICaptureArea* area = game->captureArea;
        const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
        const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
        stmp->startPos[0] = stmp->nearestLinePos[0];
        stmp->startPos[1] = stmp->nearestLinePos[1];
        q = glm::vec4(stmp->nearestLinePos[0], stmp->nearestLinePos[1], BAT_Z, 0.0f);
        if (edge && n > 1) {
            const glm::vec4& next = edge[nextEdgePoint(stmp->currLevelEdgePoint, stmp->flyingDirection, n - 1)];
            // This leg usually begins partway along a segment, so its length runs from the goal to
            // the next corner and not from corner to corner.
            stmp->distSquareToCover = squaredXY(next.x, next.y, q.x, q.y);
            const glm::vec2 direction = unitOrZero(next.x - q.x, next.y - q.y);
            stmp->moveDirVec[0] = direction.x;
            stmp->moveDirVec[1] = direction.y;
        }
        // From the next step on stepEdgeFlight moves the bat, using the leg prepared here.
        stmp->isSeakingLevelEdge = 0;
        updateOrientation(stmp);
    }
    placeObject(stmp->object, q.x, q.y, q.z);
}

// Moves the bat along its leg in sub-steps and tests for the player after each one, so that a long
// frame cannot carry it across the player unnoticed.
void cBrastel2BloodBatScript::stepEdgeFlight(tData* stmp, tBrastel2GameScriptData* game, float dt)
{
    if (!stmp->active)
        return;
    glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    if (game->timeStopped || game->monsterStop) {
        // A halted bat still hurts a player who runs into it.
        hitTest(stmp, p);
        return;
    }
    ICaptureArea* area = game->captureArea;
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    if (!edge || n < 3)
        return;
    const uint32_t m = n - 1;
    // Without a positive, finite step (no radius or no speed) a sub-step takes the whole delta.
    const float longest = stmp->maxStepDistance > 0.0f && std::isfinite(stmp->maxStepDistance) ? stmp->maxStepDistance
                                                                                                 : LARGEST_FLOAT;
    for (float d = dt; d > 0.0f;) {
        // With a limit of 0.4 seconds, a frame of 0.5 is split into 0.4 and 0.1; at speed 50 the
        // tests fall 20 and 25 units along the way. The last part equals d, so d ends at exactly
        // zero.
        const float s = std::min(d, longest);
        // The remainder keeps the index inside the outline when it has fewer points than when the
        // index was stored.
        const uint32_t i = stmp->currLevelEdgePoint % m;
        const uint32_t j = nextEdgePoint(i, stmp->flyingDirection, m);
        const glm::vec4 q(p.x + stmp->moveDirVec[0] * stmp->speed * s, p.y + stmp->moveDirVec[1] * stmp->speed * s, p.z,
                          0.0f);
        const glm::vec3 fromStart = glm::vec3(q) - glm::vec3(stmp->startPos[0], stmp->startPos[1], BAT_Z);
        // The distance test ends a leg that has been flown. The segment test also ends it when the
        // new position does not lie on the current segment.
        if (glm::dot(fromStart, fromStart) > stmp->distSquareToCover || !pointOnSegment(edge[i], edge[j], q)) {
            // The leg is over: the bat stands on the next corner (the rest of the sub-step goes).
            const glm::vec4& corner = edge[j];
            const glm::vec4& after = edge[nextEdgePoint(j, stmp->flyingDirection, m)];
            stmp->currLevelEdgePoint = static_cast<uint16_t>(j);
            p = glm::vec4(corner.x, corner.y, BAT_Z, 0.0f);
            const glm::vec2 direction = unitOrZero(after.x - corner.x, after.y - corner.y);
            stmp->moveDirVec[0] = direction.x;
            stmp->moveDirVec[1] = direction.y;
            updateOrientation(stmp);
            stmp->startPos[0] = corner.x;
            stmp->startPos[1] = corner.y;
            const glm::vec3 leg = glm::vec3(after) - glm::vec3(corner);
            stmp->distSquareToCover = glm::dot(leg, leg);
        } else {
            p = q;
        }
        d -= s;
        // Uses the local position because the object itself is moved once, after the loop.
        hitTest(stmp, p);
    }
    placeObject(stmp->object, p.x, p.y, p.z);
}

void cBrastel2BloodBatScript::hitTest(tData* stmp, const glm::vec4& point)
{
    tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    if (!isVulnerable(player) || !stmp->active)
        return;
    const glm::vec4 body(player->objectPos[0], player->objectPos[1], player->objectPos[2], 0.0f);
    // Only raises a flag in the player's block; the bat itself flies on unchanged.
    if (isWithinDistance(body, point, stmp->radius))
        player->collidedWithEnemy = 1;
}

// Decides after a capture whether the bat flies on, looks for a new goal or is captured. Any other
// name gives 0, while the capture call gives 1 whatever the outcome.
int cBrastel2BloodBatScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    tData* stmp = dataOf(environment);
    if (!stmp || !stmp->active)
        return 1;
    ICaptureArea* area = captureAreaOf(stmp->gameScriptEnvironment);
    if (!area)
        return 1;
    // A seeking bat is normally away from the outline, so it must be tested against the captured
    // area first. Without this the segment search below would count it as captured wherever the
    // capture took place.
    if (stmp->isSeakingLevelEdge &&
        !isCapturedBy(area->getCapturedPoints(), area->getNumCapturedPoints(), stmp->objectPos[0], stmp->objectPos[1],
                      stmp->radius)) {
        // The capture happened elsewhere: fly to the nearest point of the new edge.
        findNearestPosition(stmp, area);
        return 1;
    }
    const uint32_t n = area->getNumLevelEdgePoints();
    const glm::vec4* edge = area->getLevelEdgePoints();
    const glm::vec4 at(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    if (edge && n > 1) {
        const uint32_t m = n - 1;
        uint32_t b = 0;
        // The capture may have renumbered the points, so the bat's segment is searched afresh from
        // point 0, in the flying direction so that b is the corner behind the bat. The walk ends
        // when it is back at 0.
        do {
            const uint32_t h = nextEdgePoint(b, stmp->flyingDirection, m);
            if (pointOnSegment(edge[b], edge[h], at)) {
                stmp->currLevelEdgePoint = static_cast<uint16_t>(b);
                const glm::vec3 leg = glm::vec3(edge[h]) - glm::vec3(edge[b]);
                // Start and length are taken from the whole segment, and the direction stays as it
                // was. A bat 30 units along a segment of 100 therefore has 70 left before the leg
                // ends.
                stmp->distSquareToCover = glm::dot(leg, leg);
                stmp->startPos[0] = edge[b].x;
                stmp->startPos[1] = edge[b].y;
                return 1;
            }
            b = h;
        } while (b != 0);
    }
    // Reached when no segment holds the bat, or when there is no outline to search. The position
    // is reported while the bat is still in play; clearing active then stops its flight and hit
    // tests.
    reportPosition(stmp->level, "bloodBatCapturedAtPosition", stmp->objectPos[0], stmp->objectPos[1]);
    stmp->active = 0;
    return 1;
}

void cBrastel2BloodBatScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    killEnemyBody(stmp);
}
