/*
 * Moves an enemy along the level's border from corner to corner, marks the player as hit when the
 * two come close, and takes the enemy out of play when a capture leaves it off the border. The
 * state lives in the block that createEnvironment makes and dataOf finds again. init sets up an
 * already finished stretch, and the first step lets fly choose the real one. A capture message
 * leads to testCapture, which either finds the bat's place on the new border or clears active; the
 * next step then hides the object.
 */
#include "engine/game/brastel/cBrastelBloodBatScript.h"

#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/brastelActors.h"

#include <cstring>

namespace {


constexpr const char* BRASTEL_BLOOD_BAT_STRUCT_NAME = "cBrastelBloodBatScriptNativeStruct";

// The distinct corners of the level edge (stored closed: the last point repeats the first).
uint32_t cornerCount(ICaptureArea* area)
{
    // A square is stored as five points, so m = 5 gives 4 corners. No area, no points or a single
    // point gives 0.
    const uint32_t m = area ? area->getNumLevelEdgePoints() : 0;
    return m > 1 ? m - 1 : 0;
}

// Goes one corner on in flyingDirection and wraps at both ends. Adding n keeps the sum from going
// negative: with n = 4 and direction -1, corner 0 gives (0 - 1 + 4) % 4 = 3. n must not be 0; both
// callers make sure of at least two corners first.
uint32_t cornerAfter(const tBrastelBloodBatScriptData* stmp, uint32_t corner, uint32_t n)
{
    return static_cast<uint32_t>((static_cast<int32_t>(corner % n) + stmp->flyingDirection + static_cast<int32_t>(n)) %
                                 static_cast<int32_t>(n));
}

ICaptureArea* captureAreaOf(const tBrastelBloodBatScriptData* stmp)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    return game ? game->captureArea : nullptr;
}

} // namespace

// Mirrors the struct in the header, in the same order and with matching type names, so a field
// that is added, moved or retyped there needs the same change here.
cBrastelBloodBatScriptNativeStruct::cBrastelBloodBatScriptNativeStruct() : NativeStruct(BRASTEL_BLOOD_BAT_STRUCT_NAME, sizeof(tBrastelBloodBatScriptData))
{
    using T = tBrastelBloodBatScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, startPos, "float[2]");
    NATIVE_STRUCT_MEMBER(T, moveDirVec, "float[2]");
    NATIVE_STRUCT_MEMBER(T, distSquareToCover, "float");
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
    NATIVE_STRUCT_MEMBER(T, currLevelEdgePoint, "uint16");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, flyingDirection, "int8");
    NATIVE_STRUCT_MEMBER(T, canBeKilledByPowerup, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    addTailPadding();
}

cBrastelBloodBatScript::tData* cBrastelBloodBatScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tBrastelBloodBatScriptData>(environment, BRASTEL_BLOOD_BAT_STRUCT_NAME);
}

IScriptEnvironment* cBrastelBloodBatScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL_BLOOD_BAT_STRUCT_NAME);
}

void cBrastelBloodBatScript::init(IScriptEnvironment* environment)
{
    tBrastelBloodBatScriptData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!brastelActor::showMovingBody(stmp))
        return;
    // The height that came with the start position is replaced, so it agrees with the Z that fly
    // uses for each later move.
    stmp->initPosition[2] = Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], Z);
    turnObject(stmp->object, 0.0f);
    brastelActor::initSprite(stmp);
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->animationTimer = 0.0f;
    stmp->canBeKilledByPowerup = 1;
    stmp->startPos[0] = stmp->startPos[1] = 0.0f;
    stmp->moveDirVec[0] = stmp->moveDirVec[1] = 0.0f;
    stmp->distSquareToCover = 0.0f;
    // The first step ends this empty stretch: the bat starts on corner 1 toward corner 0.
    stmp->currLevelEdgePoint = 2;
    // -1 walks the corner list backwards. The value must not be 0, or cornerAfter would return the
    // corner it was given.
    stmp->flyingDirection = -1;
    cCastleConfig config(CONFIG_FILE);
    castleReadBodyConfig(stmp, config);
    castleRandomBodyFrame(stmp);
}

void cBrastelBloodBatScript::kill(IScriptEnvironment* environment)
{
    if (tBrastelBloodBatScriptData* stmp = dataOf(environment))
        brastelActor::killBody(stmp);
}

void cBrastelBloodBatScript::step(IScriptEnvironment* environment)
{
    tBrastelBloodBatScriptData* stmp = dataOf(environment);
    if (!stmp || !stmp->object)
        return;
    // The level is called only when active has changed. This comes before the pause test, so a bat
    // that was just caught disappears even while the game is paused.
    if (stmp->active != stmp->lastActive) {
        stmp->lastActive = stmp->active;
        if (stmp->level && stmp->active)
            stmp->level->showObject(stmp->object);
        else if (stmp->level)
            stmp->level->hideObject(stmp->object);
    }
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    if (game && game->paused)
        return;
    const float dt = frameSeconds();
    // fly tests for stopped time and stopped monsters itself; the animation and the touch test
    // below do not, so a bat hanging still can still hit the player.
    fly(stmp, dt);
    brastelActor::animate(stmp, dt);
    auto* player = cBrastelPlayerControlScript::dataOf(stmp->playerScriptEnvironment);
    if (!player || player->isInvulnerable || player->playerInvulnerableAfterDieTime > 0.0f || !stmp->active)
        return;
    // Both heights are set to 0, so the bat's Z of 50 plays no part and radius is measured in the
    // plane.
    const glm::vec4 me(player->objectPos[0], player->objectPos[1], 0.0f, 0.0f);
    const glm::vec4 bat(stmp->objectPos[0], stmp->objectPos[1], 0.0f, 0.0f);
    if (isWithinDistance(me, bat, stmp->radius))
        player->collidedWithEnemy = 1;
}

// Answers handlePlayerCapture with 1 whether or not the bat was caught. Another name, a null name
// or a missing block gives 0.
int cBrastelBloodBatScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tBrastelBloodBatScriptData* stmp = dataOf(environment);
    if (!stmp || !name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    testCapture(stmp);
    return 1;
}

// Moves the bat by speed * dt from corner currLevelEdgePoint toward the next one and sets up the
// following stretch at the end. One call passes at most one corner: the bat is put exactly on it
// and any distance left over is dropped.
void cBrastelBloodBatScript::fly(tBrastelBloodBatScriptData* stmp, float dt)
{
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = captureAreaOf(stmp);
    const uint32_t n = cornerCount(area);
    // A border without two corners has no stretch to fly.
    if (!stmp->active || (game && (game->timeStopped || game->monsterStop)) || n < 2)
        return;
    const glm::vec4* p = area->getLevelEdgePoints();
    const uint32_t c = stmp->currLevelEdgePoint % n;
    const uint32_t d = cornerAfter(stmp, c, n);
    glm::vec4 q(stmp->objectPos[0] + stmp->moveDirVec[0] * stmp->speed * dt,
                stmp->objectPos[1] + stmp->moveDirVec[1] * stmp->speed * dt, Z, 0.0f);
    const float sx = q.x - stmp->startPos[0], sy = q.y - stmp->startPos[1];
    // Either test can end the stretch. From (0, 0) to (300, 0) the squared length is 90000, so q.x
    // = 304 gives 92416 and is too far. pointOnSegment also ends it where a capture has put a
    // nearer corner in the way, because distSquareToCover still holds the old length.
    if (!(sx * sx + sy * sy <= stmp->distSquareToCover && pointOnSegment(p[c], p[d], q))) {
        // The stretch is done: the bat stands on its end corner, heading for the next.
        stmp->currLevelEdgePoint = static_cast<uint16_t>(d);
        const uint32_t e = cornerAfter(stmp, d, n);
        q = glm::vec4(p[d].x, p[d].y, Z, 0.0f);
        glm::vec2 v(p[e].x - p[d].x, p[e].y - p[d].y);
        stmp->distSquareToCover = v.x * v.x + v.y * v.y;
        // Two equal neighbouring points have length 0; the direction then stays zero instead of
        // being divided by zero.
        if (stmp->distSquareToCover > 0.0f)
            v *= 1.0f / std::sqrt(stmp->distSquareToCover);
        stmp->moveDirVec[0] = v.x;
        stmp->moveDirVec[1] = v.y;
        stmp->startPos[0] = p[d].x;
        stmp->startPos[1] = p[d].y;
    }
    placeObject(stmp->object, q.x, q.y, Z);
    stmp->objectPos[0] = q.x;
    stmp->objectPos[1] = q.y;
}

// Returns true when the bat is caught. The search starts at corner 0 and walks in flight
// direction, so the index it finds is the start of a stretch in the same sense as in fly. With
// fewer than two corners the loop does not run and the bat counts as caught.
bool cBrastelBloodBatScript::testCapture(tBrastelBloodBatScriptData* stmp)
{
    if (!stmp->active)
        return false;
    ICaptureArea* area = captureAreaOf(stmp);
    const uint32_t n = cornerCount(area);
    const glm::vec4 at(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    uint32_t i = 0;
    for (uint32_t walked = 0; n >= 2 && walked < n; ++walked) {
        const uint32_t next = cornerAfter(stmp, i, n);
        if (pointOnSegment(area->getLevelEdgePoints()[i], area->getLevelEdgePoints()[next], at)) {
            // The corners may be numbered differently after a capture, so the index is set anew.
            // Direction, startPos and distSquareToCover stay as they are until fly ends the
            // stretch.
            stmp->currLevelEdgePoint = static_cast<uint16_t>(i);
            return false;
        }
        i = next;
    }
    castleReportPosition(stmp->level, "bloodBatCapturedAtPosition", stmp->objectPos[0], stmp->objectPos[1]);
    // step notices the change against lastActive and hides the object. Later captures return at
    // the top, so the catch is reported once.
    stmp->active = 0;
    return true;
}
