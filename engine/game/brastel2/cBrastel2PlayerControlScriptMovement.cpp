// cBrastel2PlayerControlScript: input, movement on the edge and across the field, and the
// capture line.

#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2HudScriptNativeStruct.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleEdgePath.h"
#include "engine/game/common/castleLineWalk.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/sound/ISoundInstance.h"
#include "engine/window/IWindowComponent.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {


constexpr float PI = 3.14159265f;
constexpr float RAD_TO_DEG = 57.2957795f;

void showCursor(const tBrastel2PlayerControlScriptData* stmp, bool shown)
{
    if (stmp->cursor)
        stmp->cursor->setVisible(shown ? 1 : 0);
}

// Field y points up, so DIR_UP is +1, while the mouse's y grows downwards. DIR_NONE and unknown
// values give the zero vector.
glm::vec4 directionVector(int32_t direction)
{
    switch (direction) {
    case tBrastel2PlayerControlScriptData::DIR_UP: return glm::vec4(0, 1, 0, 0);
    case tBrastel2PlayerControlScriptData::DIR_DOWN: return glm::vec4(0, -1, 0, 0);
    case tBrastel2PlayerControlScriptData::DIR_LEFT: return glm::vec4(-1, 0, 0, 0);
    case tBrastel2PlayerControlScriptData::DIR_RIGHT: return glm::vec4(1, 0, 0, 0);
    default: return glm::vec4(0);
    }
}

// stepMoving uses this to tell a turn, which adds a corner to the line, from a step straight back,
// which does not.
bool isReverse(int32_t a, int32_t b)
{
    return (a == tBrastel2PlayerControlScriptData::DIR_UP && b == tBrastel2PlayerControlScriptData::DIR_DOWN) || (a == tBrastel2PlayerControlScriptData::DIR_DOWN && b == tBrastel2PlayerControlScriptData::DIR_UP) ||
           (a == tBrastel2PlayerControlScriptData::DIR_LEFT && b == tBrastel2PlayerControlScriptData::DIR_RIGHT) || (a == tBrastel2PlayerControlScriptData::DIR_RIGHT && b == tBrastel2PlayerControlScriptData::DIR_LEFT);
}

bool sameCell(const glm::vec4& a, const glm::vec4& b)
{
    return truncateCoordinate(a.x) == truncateCoordinate(b.x) && truncateCoordinate(a.y) == truncateCoordinate(b.y);
}

glm::vec4 rounded(const glm::vec4& point)
{
    return glm::vec4(roundFloat(point.x), roundFloat(point.y), point.z, 0.0f);
}

// Limits compared with it must be squared too: stepMoving's 16 stands for a distance of 4.
float squaredDistance(const glm::vec4& a, const glm::vec4& b)
{
    const float dx = a.x - b.x, dy = a.y - b.y;
    return dx * dx + dy * dy;
}

// The answer of an obstacle test at the point: a gate's call, or a wall polygon.
template <class F> bool obstacleAt(F test, float x, float y)
{
    return test(glm::vec4(x, y, cBrastel2PlayerControlScript::PLAYER_Z, 0.0f));
}

} // namespace

// Turns keys, stick and mouse into the movingDir that stepMoving walks. While mouseControlState is
// 1 the mouse is dragging and the queued stretches lead; otherwise a fresh press plans a click
// path, and a held, moving button starts a drag. The previous mouse values are stored last,
// because the tests above compare against them.
void cBrastel2PlayerControlScript::stepInput(tBrastel2PlayerControlScriptData* stmp, tBrastel2GameScriptData* game)
{
    stmp->movingDir = castlePlayer::keyDirection(stmp);
    if (stmp->movingDir == tBrastel2PlayerControlScriptData::DIR_NONE) {
        // The axes rest at 0.5 and are stretched to -1 to 1. The stronger one wins and must pass
        // 0.6: a reading of 0.85 becomes 0.7 and moves right, 0.75 becomes 0.5 and is ignored.
        const float x = (stmp->joyAxisX - 0.5f) * 2.0f;
        const float y = (stmp->joyAxisY - 0.5f) * 2.0f;
        if (std::fabs(x) >= std::fabs(y) && std::fabs(x) > 0.6f)
            stmp->movingDir = x < 0.0f ? tBrastel2PlayerControlScriptData::DIR_LEFT : tBrastel2PlayerControlScriptData::DIR_RIGHT;
        else if (std::fabs(y) > std::fabs(x) && std::fabs(y) > 0.6f)
            stmp->movingDir = y < 0.0f ? tBrastel2PlayerControlScriptData::DIR_UP : tBrastel2PlayerControlScriptData::DIR_DOWN;
    }
    const bool chosen = stmp->movingDir != tBrastel2PlayerControlScriptData::DIR_NONE;
    // Moving the next point to the path's end drops the click path, since stepMoving follows
    // points only while the index is below the count.
    if (chosen || stmp->mouseButton1 != 0.0f)
        stmp->currPathPoint = stmp->pathPointArray.nElem;
    if (chosen)
        showCursor(stmp, false);

    // Running only on the edge.
    stmp->runningModifier =
        stmp->isCapturing ? 1.0f : (stmp->defaultRunningModifier - 1.0f) * stmp->keyRunning + 1.0f;

    if (stmp->keyEsc != 0.0f) {
        game->paused = 1;
        IScriptEnvironment* hud = stmp->hudScriptEnvironment;
        setParameter<int8_t>(hud, "visible", 1);
        setParameter<uint8_t>(hud, "dialogType", tBrastel2HudScriptData::DIALOG_PAUSE);
        setParameter<float>(hud, "mousePosX", stmp->mouseX);
        setParameter<float>(hud, "lastMousePosX", stmp->mouseX);
        setParameter<float>(hud, "mousePosY", stmp->mouseY);
        setParameter<float>(hud, "lastMousePosY", stmp->mouseY);
    }
    // The key map writes these again on every frame a key is held.
    stmp->keyUp = stmp->keyDown = stmp->keyLeft = stmp->keyRight = 0.0f;
    stmp->keyEsc = 0.0f;
    stmp->keyRunning = 0.0f;

    const auto dx = static_cast<int16_t>(stmp->mouseX - stmp->prevMouseX);
    const auto dy = static_cast<int16_t>(stmp->mouseY - stmp->prevMouseY);
    if (dx > 0 || dy > 0)
        showCursor(stmp, true);
    IInput* input = inputSystem();
    const bool button = stmp->mouseButton0 != 0.0f;
    const bool wasDown = stmp->lastMouseButton0 != 0.0f;
    // A difference of one pixel is no movement, so a slightly shaky click does not turn into a
    // drag.
    const bool moved = std::abs(dx) > 1 || std::abs(dy) > 1;

    if (stmp->mouseControlState == 1) {
        // Letting go of the button ends the drag on the edge, but not while a line is being drawn.
        if (!button && !stmp->isCapturing) {
            if (input)
                input->releaseMouse();
            stmp->mouseControlState = 0;
            stmp->pathPointArray.nElem = stmp->currPathPoint = 0;
            showCursor(stmp, true);
            putMouseOnPlayer(stmp);
        } else {
            // While this is set, a button still held cannot start another drag after this one
            // ends. The end of the method clears it on a frame with the button up.
            stmp->waitForMouseButtonRelease = 1;
            showCursor(stmp, false);
            if (input)
                input->captureMouse();
            // A key takes over from what the drag still had to walk.
            if (chosen || stmp->mouseButton1 != 0.0f)
                stmp->pathPointArray.nElem = stmp->currPathPoint = 0;
            if (moved)
                followMouse(stmp, dx, dy);
            else if (stmp->prevMouseMoved != 0) {
                stmp->movingDir = stmp->prevMovingDir;
                stmp->prevMouseMoved = 0;
            }
            // The player walks the drag's whole path at its own pace, however quickly the mouse
            // went: the stretches the mouse moved and not yet walked lead.
            if (stmp->pathPointArray.nElem > 0)
                stmp->movingDir = static_cast<int32_t>(stmp->pathPoints()[0].x);
        }
    } else if (!stmp->isCapturing) {
        if (button && !wasDown) {
            // From window pixels to the view's own origin, then to normalized and then to field
            // coordinates. Each conversion takes the result of the one before, so the order
            // matters.
            float click[3] = {stmp->mouseX, stmp->mouseY, 0.0f};
            if (IWindowComponent* view = stmp->view) {
                click[0] -= view->x;
                click[1] -= view->y;
                view->toNormalized(click);
            }
            if (stmp->mainRenderTarget)
                stmp->mainRenderTarget->unproject(click);
            planClickPath(stmp, glm::vec4(click[0], click[1], PLAYER_Z, 0.0f));
        } else if (button && wasDown && !stmp->waitForMouseButtonRelease &&
                   stmp->currPathPoint >= stmp->pathPointArray.nElem && moved) {
            // The click path must have been walked to its end first, so holding the button after a
            // click does not cut the path short.
            showCursor(stmp, false);
            if (input)
                input->captureMouse();
            setPosition(stmp, glm::vec4(stmp->alignedPos[0], stmp->alignedPos[1], PLAYER_Z, 0.0f));
            stmp->mouseControlState = 1;
            // The move that started the drag is part of its path.
            stmp->pathPointArray.nElem = stmp->currPathPoint = 0;
            followMouse(stmp, dx, dy);
        }
    }
    stmp->prevMouseX = stmp->mouseX;
    stmp->prevMouseY = stmp->mouseY;
    stmp->lastMouseButton0 = stmp->mouseButton0;
    if (!button)
        stmp->waitForMouseButtonRelease = 0;
}

// Plans the way along the level edge from the aligned position to the click, straight into the
// points stepMoving follows. Without a route the count and the next point stay as they were.
void cBrastel2PlayerControlScript::planClickPath(tBrastel2PlayerControlScriptData* stmp, const glm::vec4& click)
{
    const tBrastel2GameScriptData* game = cBrastel2GameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t count = area ? area->getNumLevelEdgePoints() : 0;
    glm::vec4* path = stmp->pathPoints();
    const glm::vec4 player(stmp->alignedPos[0], stmp->alignedPos[1], PLAYER_Z, 0.0f);
    const uint32_t n = planEdgePath(edge, count, player, click, 1280.0f, 800.0f, path,
                                    tBrastel2PlayerControlScriptData::MAX_LINE_POINTS);
    if (n == 0)
        return;
    stmp->pathPointArray.nElem = n;
    stmp->currPathPoint = 0;
}

// Takes the axis on which the mouse moved further, a tie going to the horizontal one, and queues
// that movement as a stretch to walk. The smaller movement is dropped.
void cBrastel2PlayerControlScript::followMouse(tBrastel2PlayerControlScriptData* stmp, int16_t dx, int16_t dy)
{
    int32_t direction;
    int16_t delta;
    if (std::abs(dx) >= std::abs(dy)) {
        direction = dx >= 0 ? tBrastel2PlayerControlScriptData::DIR_RIGHT : tBrastel2PlayerControlScriptData::DIR_LEFT;
        delta = dx;
    } else {
        direction = dy >= 0 ? tBrastel2PlayerControlScriptData::DIR_DOWN : tBrastel2PlayerControlScriptData::DIR_UP;
        delta = dy;
    }
    // A small wobble of the mouse does not turn the player away.
    if (stmp->prevMovingDir != tBrastel2PlayerControlScriptData::DIR_NONE && direction != stmp->prevMovingDir && std::abs(delta) <= 5) {
        // Nothing is queued here. With DIR_RIGHT before, dx 2 and dy -4 would choose DIR_UP, but 4
        // is within the limit of 5, so the direction stays right.
        stmp->movingDir = stmp->prevMovingDir;
        return;
    }
    stmp->movingDir = direction;
    stmp->prevMouseMoved = delta;
    queueDragLeg(stmp, direction, dragDistance(stmp, direction, delta));
}

// Converts two points one pixel apart on both axes; their difference along the direction is the
// size of a pixel. If that is 0.8 units, a delta of -10 gives 8. A zero or non-finite size is
// replaced by 1.
float cBrastel2PlayerControlScript::dragDistance(const tBrastel2PlayerControlScriptData* stmp, int32_t direction, int16_t delta)
{
    // Window pixels to field units, by the view and the main target (1 without them).
    float origin[3] = {0.0f, 0.0f, 0.0f}, unit[3] = {1.0f, 1.0f, 0.0f};
    if (IWindowComponent* view = stmp->view) {
        view->toNormalized(origin);
        view->toNormalized(unit);
    }
    if (stmp->mainRenderTarget) {
        stmp->mainRenderTarget->unproject(origin);
        stmp->mainRenderTarget->unproject(unit);
    }
    const bool across = direction == tBrastel2PlayerControlScriptData::DIR_LEFT || direction == tBrastel2PlayerControlScriptData::DIR_RIGHT;
    const float scale = std::fabs(across ? unit[0] - origin[0] : unit[1] - origin[1]);
    return std::abs(delta) * (scale > 0.0f && std::isfinite(scale) ? scale : 1.0f);
}

// Lengthens the last stretch while the direction is unchanged: 12 to the right and 5 more become
// 17, and 6 up then open a second. With the array full, the distance goes onto the last stretch
// whatever its direction, so nothing is written past the limit.
void cBrastel2PlayerControlScript::queueDragLeg(tBrastel2PlayerControlScriptData* stmp, int32_t direction, float distance)
{
    // While dragging, the click path's points hold the stretches still to walk: the direction
    // in x, the distance in y. The click path itself is over before a drag starts, and it stays
    // so (its next point is past its end), so that no point of it is walked to or marked.
    uint32_t& n = stmp->pathPointArray.nElem;
    glm::vec4* legs = stmp->pathPoints();
    if (!legs)
        return;
    if (n > 0 && (static_cast<int32_t>(legs[n - 1].x) == direction || n == tBrastel2PlayerControlScriptData::MAX_LINE_POINTS))
        legs[n - 1].y += distance;
    else
        legs[n++] = glm::vec4(static_cast<float>(direction), distance, 0.0f, 0.0f);
    stmp->currPathPoint = n;
}

// Returns the step unchanged when no drag is on or the leading stretch points elsewhere. A stretch
// of 10 walked in steps of 6 gives 6, then 4, and is removed; the rest of the second step is not
// carried over.
float cBrastel2PlayerControlScript::walkDragLeg(tBrastel2PlayerControlScriptData* stmp, float step)
{
    // The stretch leading is walked by this step, which goes no further than the stretch.
    uint32_t& n = stmp->pathPointArray.nElem;
    glm::vec4* legs = stmp->pathPoints();
    if (stmp->mouseControlState != 1 || n == 0 || !legs || static_cast<int32_t>(legs[0].x) != stmp->movingDir)
        return step;
    step = std::min(step, legs[0].y);
    legs[0].y -= step;
    if (legs[0].y <= 0.0f) {
        // Moves the remaining stretches to the front. The index follows the count, so stepMoving
        // does not take a stretch for a path point.
        std::copy(legs + 1, legs + n, legs);
        stmp->currPathPoint = --n;
    }
    return step;
}

// posX and posY gather movement in fractions, while alignedPos, which the tests start from, moves
// in multiples of 4 or is set on a corner or crossing. The order matters: direction, ground and
// speed, the proposed point next, the tests that may refuse or shorten it, the line, and the
// positions last. A refused step can then simply return.
void cBrastel2PlayerControlScript::stepMoving(tBrastel2PlayerControlScriptData* stmp, tBrastel2GameScriptData* game, float dt)
{
    if (stmp->collidedWithEnemy)
        return;
    dt = walkSeconds(dt);
    ICaptureArea* area = game->captureArea;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t edgeCount = area ? area->getNumLevelEdgePoints() : 0;
    glm::vec4* line = stmp->linePoints();
    if (!line)
        return;
    const glm::vec4 cur(stmp->alignedPos[0], stmp->alignedPos[1], PLAYER_Z, 0.0f);

    // The object glides between grid points.
    const glm::vec4 objectAt(stmp->objectPos[0], stmp->objectPos[1], PLAYER_Z, 0.0f);
    // The object follows the aligned position by the length of the last step and lands on it once
    // that is enough. The cells differ here, so the distance used as divisor is not zero.
    if (truncateCoordinate(objectAt.x) != truncateCoordinate(cur.x) ||
        truncateCoordinate(objectAt.y) != truncateCoordinate(cur.y)) {
        const glm::vec4 offset = cur - objectAt;
        const float distance = glm::length(glm::vec2(offset));
        const glm::vec4 to = distance <= stmp->prevMovedAmount ? cur : objectAt + offset / distance * stmp->prevMovedAmount;
        placeObject(stmp->object, to.x, to.y, PLAYER_Z);
    }

    // Taken before a path point may replace the direction; it decides below whether the player has
    // to wait at a corner.
    bool sameDirection = stmp->movingDir == stmp->lastMovedDir;
    const uint32_t pathCount = stmp->pathPointArray.nElem;
    if (stmp->currPathPoint < pathCount) {
        const glm::vec4 offset = rounded(stmp->pathPoints()[stmp->currPathPoint]) - cur;
        const float length = glm::length(glm::vec2(offset));
        if (length < 0.1f) {
            ++stmp->currPathPoint;
            return;
        }
        // acos covers 0 to 180 degrees, so a negative y is mirrored: an offset of (0, -8) gives
        // 90, then 270, which is DIR_DOWN. The clamp keeps rounding errors from giving NaN.
        float angle = std::acos(clampFloat(offset.x / length, -1.0f, 1.0f)) * RAD_TO_DEG;
        if (offset.y < 0.0f)
            angle = 360.0f - angle;
        if (angle <= 2.0f || angle >= 358.0f)
            stmp->movingDir = tBrastel2PlayerControlScriptData::DIR_RIGHT;
        else if (std::fabs(angle - 90.0f) <= 2.0f)
            stmp->movingDir = tBrastel2PlayerControlScriptData::DIR_UP;
        else if (std::fabs(angle - 180.0f) <= 2.0f)
            stmp->movingDir = tBrastel2PlayerControlScriptData::DIR_LEFT;
        else if (std::fabs(angle - 270.0f) <= 2.0f)
            stmp->movingDir = tBrastel2PlayerControlScriptData::DIR_DOWN;
        else {
            LOG_WRN(GAME, "Invalid direction!");
            return;
        }
    } else if (stmp->waitAtCornerTimer > 0.0f) {
        stmp->waitAtCornerTimer -= dt;
        // The wait goes on while the direction that armed it is held; another direction, or none,
        // ends it at once.
        if (stmp->waitAtCornerTimer > 0.0f && stmp->movingDir == stmp->overrideDirection)
            return;
        stmp->waitAtCornerTimer = 0.0f;
        stmp->overrideDirection = tBrastel2PlayerControlScriptData::DIR_NONE;
        // Otherwise the test for leaving the edge would see the same direction again and arm the
        // wait anew.
        sameDirection = false;
    }

    if (stmp->movingDir == tBrastel2PlayerControlScriptData::DIR_NONE) {
        if (stmp->idleTimer == 0.0f)
            showFrame(stmp, STANDING_FRAME, 0);
        stepIdle(stmp, dt);
        pauseWalkingSound(stmp, stmp->currLandType);
        // With the last direction forgotten, a new press counts as a change and can leave the edge
        // without the corner wait.
        stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
        return;
    }

    const glm::vec4 d = directionVector(stmp->movingDir);
    static const float FACING[4] = {0.0f, PI, PI / 2.0f, -PI / 2.0f};
    turnObject(stmp->object, FACING[stmp->movingDir]);
    // The axis not moved along returns to the aligned position, so a fraction gathered before a
    // turn does not shift the path sideways.
    if (stmp->movingDir == tBrastel2PlayerControlScriptData::DIR_UP || stmp->movingDir == tBrastel2PlayerControlScriptData::DIR_DOWN)
        stmp->posX = stmp->alignedPos[0];
    else
        stmp->posY = stmp->alignedPos[1];

    // The ground under the player.
    const uint8_t previousLandType = stmp->currLandType;
    // Flying keeps these defaults. Where swamp and water overlap the swamp's 0.5 applies, since
    // water is then not tested.
    stmp->speedModifier = 1.0f;
    stmp->currLandType = tBrastel2PlayerControlScriptData::LAND_GROUND;
    if (!stmp->isFlying) {
        bool inSwamp = false, inWater = false;
        for (uint32_t i = 0; i < game->nSwamps && !inSwamp; ++i)
            inSwamp = pointInPolygon(cur, game->swampPoints[i], game->nSwampPoints[i], false);
        for (uint32_t i = 0; i < game->nWaters && !inSwamp && !inWater; ++i)
            inWater = pointInPolygon(cur, game->waterPoints[i], game->nWaterPoints[i], false);
        if (inSwamp) {
            stmp->speedModifier = 0.5f;
            if (stmp->multipleSoundsEnabled)
                stmp->currLandType = tBrastel2PlayerControlScriptData::LAND_SWAMP;
        } else if (inWater) {
            stmp->speedModifier = 0.7f;
            const uint8_t t = game->currTerritory;
            // In these territories, water crossed while drawing a line keeps the ground's land
            // type but still slows the player.
            const bool orcWater = stmp->isCapturing && (t == 8 || t == 10 || t == 12 || t == 14);
            if (stmp->multipleSoundsEnabled && !orcWater)
                stmp->currLandType = tBrastel2PlayerControlScriptData::LAND_WATER;
        }
    }
    stmp->movementSpeed = stmp->speed * stmp->speedModifier * stmp->runningModifier;
    stepWalkingAnimation(stmp, dt);
    stepMovementSound(stmp, previousLandType);

    // One grid step of 4 pixels or more, or none.
    float s = walkDragLeg(stmp, stmp->movementSpeed * dt);
    glm::vec4 next = glm::vec4(stmp->posX, stmp->posY, PLAYER_Z, 0.0f) + s * d;
    int32_t fx = static_cast<int32_t>(roundFloat(next.x) - cur.x);
    int32_t fy = static_cast<int32_t>(roundFloat(next.y) - cur.y);
    if (std::abs(fx) > 3 || std::abs(fy) > 3) {
        // Integer division cuts towards zero. With cur.x 100 and next.x 105.7, fx is 6 and becomes
        // 4, so next.x is 104. posX still goes on to 105.7, and the rest counts towards the next
        // grid step.
        fx = fx / 4 * 4;
        fy = fy / 4 * 4;
    } else {
        fx = fy = 0;
    }
    next = cur + glm::vec4(static_cast<float>(fx), static_cast<float>(fy), 0.0f, 0.0f);
    stmp->pixelTravelled += static_cast<uint32_t>(std::abs(fx) + std::abs(fy));

    // (A drag's stretches are no click path: their count may have changed with this step.)
    if (stmp->mouseControlState != 1 && pathCount > 0 && stmp->currPathPoint + 1 == pathCount) {
        const glm::vec4 last = rounded(stmp->pathPoints()[pathCount - 1]);
        // The path is over when this step would lead away from its last point or end less than 4
        // units from it; the step itself is then not taken.
        const float nextDistance = squaredDistance(next, last);
        if (nextDistance > squaredDistance(cur, last) || nextDistance < 16.0f) {
            stmp->pathPointArray.nElem = 0;
            stmp->currPathPoint = 0;
            stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
            return;
        }
    }

    uint32_t& n = stmp->capturingLinePointArray.nElem;
    // A step back along the line retraces it, and a stretch walked back ends on its corner,
    // where the player stands while the same way is held (a corner wait that only a change of
    // direction ends).
    const tLineWalkBack back = stmp->isCapturing ? walkBackAlongLine(line, n, cur, d, next) : tLineWalkBack{};
    if (stmp->isCapturing && n >= 3 && !back.walkingBack) {
        // line[n] is the moving end and line[n - 1] the last corner. The tested stretch reaches
        // one unit past next, so the line is noticed before it is touched. The stretch ending in
        // the last corner is left out, as it shares that point: with n at 4, stretches 0-1 and 1-2
        // are tested.
        const glm::vec4 ahead = next + d;
        for (uint32_t k = 0; k + 2 < n; ++k) {
            if (!segmentsIntersect(line[n - 1], ahead, line[k], line[k + 1], nullptr))
                continue;
            // The player does not walk into its own line.
            stmp->posX = cur.x;
            stmp->posY = cur.y;
            const int32_t cx = truncateCoordinate(cur.x), cy = truncateCoordinate(cur.y);
            // Sound and flash come once for a blocked spot, not on each frame the key is held. A
            // step into another cell clears the remembered spot.
            if (cx != stmp->prevLineIntersectionPoint[0] || cy != stmp->prevLineIntersectionPoint[1]) {
                if (stmp->lineIntersectionSound)
                    stmp->lineIntersectionSound->play(false);
                stmp->capturingLineFlashTimer = 10.0f;
                stmp->prevLineIntersectionPoint[0] = cx;
                stmp->prevLineIntersectionPoint[1] = cy;
            }
            stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
            return;
        }
    }

    bool leaving = false;
    if (!stmp->isCapturing && edge) {
        line[0] = cur;
        // A step too short to change the cell is judged by a point 2 units ahead. The tested
        // stretch starts one unit ahead, so a segment that merely touches the player's own
        // position does not count.
        const glm::vec4 probe = sameCell(next, cur) ? next : cur + 2.0f * d;
        uint32_t crossed = 0;
        for (uint32_t i = 1; i < edgeCount && crossed == 0; ++i)
            if (segmentsIntersect(edge[i], edge[i - 1], cur + d, probe, nullptr))
                crossed = i;
        if (crossed != 0) {
            if (!pointOnSegment(edge[crossed - 1], edge[crossed], next)) {
                // Slides onto the corner it just missed, a pixel at a time. A step longer than
                // the grid's 4 (long frames, running) may have missed it by more: the slide
                // goes as far as the step would have, so the player stands on the corner.
                const uint32_t before = crossed > 1 ? crossed - 1 : edgeCount - 1;
                const uint32_t after = crossed + 1 < edgeCount ? crossed + 1 : 1;
                const int32_t slide = std::max<int32_t>(4, std::abs(fx) + std::abs(fy));
                glm::vec4 at = cur;
                // Goes on while the next unit lies on one of the three segments. With a step of 8
                // and the corner 6 units ahead, slide is 8 but the player halts after 6.
                for (int32_t k = 0; k < slide; ++k) {
                    const glm::vec4 ahead = at + d;
                    if (!pointOnSegment(edge[before - 1], edge[before], ahead) &&
                        !pointOnSegment(edge[crossed - 1], edge[crossed], ahead) &&
                        !pointOnSegment(edge[after - 1], edge[after], ahead))
                        break;
                    at = ahead;
                }
                at = rounded(at);
                placeObject(stmp->object, at.x, at.y, PLAYER_Z);
                stmp->alignedPos[0] = stmp->posX = at.x;
                stmp->alignedPos[1] = stmp->posY = at.y;
                stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
                return;
            }
        } else {
            // About to leave the edge into the territory.
            const int8_t* explained = parameterOf<int8_t>(game->tutorialScriptEnvironment, "conqueringExplained");
            // With a tutorial script, the edge cannot be left until conqueringExplained is set,
            // and a missing parameter counts as not set. Running bars leaving as well.
            if ((game->tutorialScriptEnvironment && !(explained && *explained)) || stmp->runningModifier > 1.0f)
                return;
            if (!pointInPolygon(probe, edge, edgeCount, true)) {
                stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
                return;
            }
            // Walking on in the same direction arms the wait, while a fresh direction leaves at
            // once. Once the timer has run out, sameDirection is false and this branch is passed.
            if (sameDirection) {
                stmp->overrideDirection = stmp->movingDir;
                stmp->waitAtCornerTimer = CORNER_WAIT;
                return;
            }
            leaving = true;
        }
    }

    // Gates and walls: the point itself, or, for a long step, the grid point just ahead.
    stmp->isOverObstacle = 0;
    // True means the step is refused. It may also change s and next: a step of 10 ending in an
    // obstacle is shortened to 4 if the point 4 ahead is free. Flying is not stopped, but
    // isOverObstacle is set. A refusal resets posX and posY, so no movement builds up against the
    // obstacle.
    auto blockedBy = [&](auto test) {
        if (!obstacleAt(test, next.x, next.y))
            return false;
        if (s <= 4.0f) {
            stmp->isOverObstacle = 1;
        } else {
            const float x = roundFloat(stmp->posX + 4.0f * d.x);
            const float y = roundFloat(stmp->posY + 4.0f * d.y);
            if (obstacleAt(test, x, y)) {
                stmp->isOverObstacle = 1;
            } else {
                s = 4.0f;
                next = glm::vec4(x, y, PLAYER_Z, 0.0f);
                return false;
            }
        }
        if (stmp->isFlying)
            return false;
        // In a drag the array holds the stretches still to walk, which a blocked step does not
        // discard.
        if (stmp->mouseControlState != 1)
            stmp->pathPointArray.nElem = 0;
        stmp->posX = cur.x;
        stmp->posY = cur.y;
        return true;
    };

    ILevel* level = game->level;
    if ((stmp->isCapturing || leaving) && level) {
        for (const char* gateScript : {"brastel2GateScript", "brastel2GateDarkScript"}) {
            const bool dark = std::strcmp(gateScript, "brastel2GateDarkScript") == 0;
            for (uint32_t i = 0; i < level->getNScriptComponents(gateScript) && !(stmp->isOverObstacle && stmp->isFlying);
                 ++i) {
                IScriptComponent* gate = level->getScriptComponent(gateScript, i);
                auto test = [gate](const glm::vec4& at) {
                    char text[64];
                    std::snprintf(text, sizeof(text), "%f, %f", at.x, at.y);
                    return callScript(gate, "isGateInTheWay", text) == 1;
                };
                if (blockedBy(test)) {
                    // A dark gate counts as an enemy unless the player is invulnerable; the flag
                    // then stops further steps at the top of this method.
                    if (dark && !stmp->isInvulnerable && !(stmp->playerInvulnerableAfterDieTime > 0.0f))
                        stmp->collidedWithEnemy = 1;
                    stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
                    return;
                }
            }
        }
    }

    const bool onBorder = next.x == game->gameAreaMin[0] || next.x == game->gameAreaMax[0] ||
                          next.y == game->gameAreaMin[1] || next.y == game->gameAreaMax[1];
    // For a player who stays on the edge, walls are tested just where the step lands on a side of
    // the game area.
    if (stmp->isCapturing || leaving || onBorder) {
        for (uint32_t i = 0; i < game->nWalls && !(stmp->isOverObstacle && stmp->isFlying); ++i) {
            const glm::vec4* wall = game->wallPoints[i];
            const uint32_t wallCount = game->nWallPoints[i];
            auto test = [wall, wallCount](const glm::vec4& at) { return pointInPolygon(at, wall, wallCount, false); };
            if (blockedBy(test)) {
                stmp->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
                return;
            }
        }
    }

    if (stmp->isCapturing || leaving) {
        if (leaving) {
            // n is the index of the moving end, so the line holds n + 1 points: line[0] where the
            // edge was left, and line[1] written below.
            line[0] = cur;
            n = 1;
            stmp->isCapturing = 1;
        } else if (back.takesCornerBack) {
            --n;
            stmp->updateCapturingLineGeometry = 1;
        } else if (stmp->movingDir != stmp->prevMovingDir) {
            // The old end becomes a corner at the place of the turn. On a reversal n is not
            // raised, so the point is overwritten below and no corner remains.
            line[n] = cur;
            stmp->updateCapturingLineGeometry = 1;
            if (!isReverse(stmp->movingDir, stmp->prevMovingDir)) {
                ++n;
                if (n >= 3) {
                    // Two turns on one spot fold the line back onto itself: both corners go.
                    const glm::vec4 segment = line[n - 2] - line[n - 3];
                    // Clamping an axis-parallel stretch gives its unit vector: (0, -12) becomes
                    // (0, -1). After a stretch from (60, 40) to (100, 40) and two turns at its
                    // end, a move left has ahead at (99, 40), on the old stretch. n then falls by
                    // 2, and the old stretch's end is the moving end again.
                    const glm::vec4 u(clampFloat(segment.x, -1.0f, 1.0f), clampFloat(segment.y, -1.0f, 1.0f), 0.0f, 0.0f);
                    const glm::vec4 ahead = cur + d;
                    if (pointOnSegment(line[n - 3], line[n - 2] - u, ahead) ||
                        pointOnSegment(line[n - 2] + u, line[n - 2] + 10.0f * u, ahead))
                        n -= 2;
                }
                // line[n] is written next, so n must stay below MAX_LINE_POINTS; at the limit the
                // step is not taken.
                if (n >= tBrastel2PlayerControlScriptData::MAX_LINE_POINTS) {
                    n = tBrastel2PlayerControlScriptData::MAX_LINE_POINTS - 1;
                    return;
                }
            }
        }
        line[n] = next;
        stmp->updateCapturingLineGeometry = 1;
        if (closeLine(stmp, game))
            return;
        // A first stretch that leads out of the territory is no capture, so the player goes back
        // to the line's start.
        if (n == 1 && !pointInPolygon(next, edge, edgeCount, true)) {
            setPosition(stmp, line[0]);
            cancelCapture(stmp);
            return;
        }
    }

    // Advances by the whole s, not by the grid step, so that slow movement adds up over several
    // frames until it makes 4 units.
    stmp->posX += s * d.x;
    stmp->posY += s * d.y;
    if (back.endsOnCorner)
        standOnCorner(stmp, next);
    if (!sameCell(next, cur)) {
        stmp->alignedPos[0] = next.x;
        stmp->alignedPos[1] = next.y;
        stmp->lastMovedDir = stmp->movingDir;
        stmp->prevLineIntersectionPoint[0] = stmp->prevLineIntersectionPoint[1] = 0;
    }
    stmp->prevMovedAmount = s;
    stmp->prevMovingDir = stmp->movingDir;
    stmp->movingDir = tBrastel2PlayerControlScriptData::DIR_NONE;
}

// Returns true when the line has ended, cancelled or closed on the edge, and false while it goes
// on. The last stretch is tested against the edge's segments, and the crossing nearest to its
// beginning counts, because a long step may cross several.
bool cBrastel2PlayerControlScript::closeLine(tBrastel2PlayerControlScriptData* stmp, tBrastel2GameScriptData* game)
{
    glm::vec4* line = stmp->linePoints();
    const uint32_t n = stmp->capturingLinePointArray.nElem;
    if (n == 1 && sameCell(line[1], line[0])) {
        setPosition(stmp, line[0]);
        cancelCapture(stmp);
        return true;
    }
    ICaptureArea* area = game->captureArea;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t edgeCount = area ? area->getNumLevelEdgePoints() : 0;
    bool found = false;
    glm::vec4 best(0.0f);
    float bestDistance = FLT_MAX;
    for (uint32_t i = 1; i < edgeCount; ++i) {
        glm::vec4 crossing;
        if (!segmentsIntersect(line[n - 1], line[n], edge[i - 1], edge[i], &crossing))
            continue;
        // The line's own start lies on the edge too.
        if (sameCell(rounded(crossing), line[0]))
            continue;
        const float distance = squaredDistance(line[n - 1], crossing);
        if (distance < bestDistance) {
            bestDistance = distance;
            best = crossing;
            found = true;
        }
    }
    if (!found)
        return false;
    setPosition(stmp, glm::vec4(best.x, best.y, PLAYER_Z, 0.0f));
    // The edge may have moved under the line's start (a capture undone meanwhile).
    bool startOnEdge = false;
    // A capture needs both ends of the line on the edge, so a start no longer on it cancels the
    // line although its end has arrived.
    for (uint32_t i = 1; i < edgeCount && !startOnEdge; ++i)
        startOnEdge = pointOnSegment(edge[i - 1], edge[i], line[0]);
    if (!startOnEdge) {
        cancelCapture(stmp);
        return true;
    }
    stmp->isCapturing = 0;
    stmp->playerCapturedState = tBrastel2PlayerControlScriptData::CAPTURE_CLOSED;
    if (IInput* input = inputSystem())
        input->releaseMouse();
    return true;
}
