#pragma once

#include "engine/base/ICursor.h"
#include "engine/base/IMaterial.h"
#include "engine/base/cLineGeometry.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleEdgePath.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScreen.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/script/IScript.h"

#include <glm/glm.hpp>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <vector>

class IDependencyNode;
class IObject;
class IRenderTarget;
class IWindowComponent;

// What the players of the first and third castle games share: the line and walk point buffers,
// placing the figure, dropping and closing the capture line, the mouse (a click walks round the
// edge, a drag steers), the line's pulse and the blink after a death. Their blocks name these
// members alike, so each routine takes either block.
namespace castlePlayer {

enum : int32_t { DIR_UP = 0, DIR_DOWN = 1, DIR_LEFT = 2, DIR_RIGHT = 3, DIR_NONE = 4 };
enum : int32_t { CAPTURE_FREE = 0, CAPTURE_CLOSED = 1, CAPTURE_DONE = 2 };
constexpr uint32_t MAX_LINE_POINTS = 1000;

// What a player reads of the level rules: the pause and the field (NULL without rules).
struct tRules {
    bool paused = false;
    ICaptureArea* captureArea = nullptr;
};

// Room for MAX_LINE_POINTS points of 16 bytes, aligned to 16; capacity 0 when memory runs out.
void allocatePoints(IScript::tArray& array);
void freePoints(IScript::tArray& array);
void requestMouse(bool exclusive);

// The script side of the player: its dependents with link code 3 (the level rules), whose
// node pointers the script keeps beside the codes.
class cPlayerScript : public IScript {
public:
    IDependencyNode* getUserDefinedBlocker(uint32_t index) override;
    IDependencyNode* getUserDefinedDependent(uint32_t index) override;
    void addUserDefinedDependent(IDependencyNode* node);
    // Removes the first dependent whose code is 3 or whose node is the node; the last entry
    // takes its place.
    void removeUserDefinedDependent(IDependencyNode* node);

private:
    std::vector<IDependencyNode*> dependentNodes;
};

inline glm::vec4* linePoints(IScript::tArray& array)
{
    return static_cast<glm::vec4*>(array.data);
}

// The figure's object at the point. The object's transform writes objectPos at once; without an
// object it is kept here.
template <class T> void moveFigure(T* stmp, float x, float y, float z)
{
    placeObject(stmp->object, x, y, z);
    if (!stmp->object) {
        stmp->objectPos[0] = x;
        stmp->objectPos[1] = y;
        stmp->objectPos[2] = z;
    }
}

// posX, posY exact, the object at the rounded point; the line's moving end (or its start) there.
template <class T> void placePlayer(T* stmp, const glm::vec4& point, float z)
{
    stmp->posX = point.x;
    stmp->posY = point.y;
    const glm::vec4 q(roundFloat(point.x), roundFloat(point.y), z, 0.0f);
    moveFigure(stmp, q.x, q.y, q.z);
    if (glm::vec4* line = linePoints(stmp->capturingLinePointArray)) {
        if (stmp->isCapturing) {
            line[stmp->capturingLinePointArray.nElem] = q;
            stmp->updateCapturingLineGeometry = 1;
        } else {
            line[0] = q;
        }
    }
    stmp->lastMovedDir = DIR_NONE;
    stmp->prevMovingDir = DIR_NONE;
}

// The line's corners and, while it is drawn, its moving end.
template <class T> void rebuildLine(T* stmp)
{
    ILineGeometry* geometry = stmp->capturingLineGeometry;
    const glm::vec4* line = linePoints(stmp->capturingLinePointArray);
    if (!geometry || !line)
        return;
    geometry->clearLines();
    const uint32_t k = stmp->capturingLinePointArray.nElem + (stmp->playerCapturedState == CAPTURE_FREE ? 1 : 0);
    for (uint32_t i = 1; i < k && i < MAX_LINE_POINTS; ++i)
        geometry->addLine(line[i - 1], line[i]);
}

// Drops the line and any walk; a drag ends with the system pointer on the figure.
template <class T> void cancelLine(T* stmp, IRenderTarget* target)
{
    stmp->isCapturing = 0;
    stmp->capturingLinePointArray.nElem = 0;
    if (stmp->capturingLineGeometry)
        stmp->capturingLineGeometry->clearLines();
    stmp->updateCapturingLineGeometry = 0;
    stmp->pathPointArray.nElem = 0;
    stmp->movingDir = DIR_NONE;
    if (stmp->mouseControlState != 0) {
        requestMouse(false);
        moveSystemPointerTo(target, stmp->view,
                            glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f));
        stmp->mouseControlState = 0;
    }
}

// The line's last segment reaching the edge closes it (capture requested) or, when its start
// left the edge, drops it; a line back on its own start is dropped. True when the line ended.
template <class T> bool checkLineEnd(T* stmp, ICaptureArea* area, IRenderTarget* target, float z)
{
    glm::vec4* line = linePoints(stmp->capturingLinePointArray);
    const uint32_t m = stmp->capturingLinePointArray.nElem;
    if (!line || m == 0)
        return false;
    if (m == 1 && truncateCoordinate(line[1].x) == truncateCoordinate(line[0].x) &&
        truncateCoordinate(line[1].y) == truncateCoordinate(line[0].y)) {
        placePlayer(stmp, line[0], z);
        cancelLine(stmp, target);
        return true;
    }
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = edge ? area->getNumLevelEdgePoints() : 0;
    bool found = false;
    glm::vec4 best(0.0f);
    float bestDistance = FLT_MAX;
    const float startX = static_cast<float>(truncateCoordinate(line[0].x));
    const float startY = static_cast<float>(truncateCoordinate(line[0].y));
    for (uint32_t i = 1; i < n; ++i) {
        glm::vec4 crossing;
        if (!segmentsIntersect(line[m - 1], line[m], edge[i - 1], edge[i], &crossing))
            continue;
        // The line's own start is no end.
        if (roundFloat(crossing.x) == startX && roundFloat(crossing.y) == startY)
            continue;
        const float dx = crossing.x - line[m - 1].x, dy = crossing.y - line[m - 1].y;
        const float distance = dx * dx + dy * dy;
        if (!found || distance < bestDistance) {
            found = true;
            bestDistance = distance;
            best = crossing;
        }
    }
    if (!found)
        return false;
    placePlayer(stmp, best, z);
    if (edgeSegmentOf(edge, n, line[0]) == 0) {
        cancelLine(stmp, target);
        return true;
    }
    stmp->isCapturing = 0;
    stmp->playerCapturedState = CAPTURE_CLOSED;
    requestMouse(false);
    return true;
}

// The direction of the first key held of left, right, up and down; DIR_NONE without one.
template <class T> int32_t keyDirection(const T* stmp)
{
    if (stmp->keyLeft != 0.0f)
        return DIR_LEFT;
    if (stmp->keyRight != 0.0f)
        return DIR_RIGHT;
    if (stmp->keyUp != 0.0f)
        return DIR_UP;
    if (stmp->keyDown != 0.0f)
        return DIR_DOWN;
    return DIR_NONE;
}

inline void showCursor(ICursor* cursor, bool visible)
{
    if (cursor)
        cursor->setVisible(visible ? 1 : 0);
}

// The mouse: during a drag the dominant axis of its movement steers (a wobble of 5 pixels or
// less across the way does not turn); otherwise a click walks round the edge to the point
// nearest it, and moving with the button held starts a drag.
template <class T>
void stepMouse(T* stmp, ICaptureArea* area, IRenderTarget* target, uint16_t fieldWidth, uint16_t fieldHeight, float z)
{
    const auto dx = static_cast<int16_t>(static_cast<int32_t>(stmp->mouseX - stmp->prevMouseX));
    const auto dy = static_cast<int16_t>(static_cast<int32_t>(stmp->mouseY - stmp->prevMouseY));
    if (dx > 0 || dy > 0)
        showCursor(stmp->cursor, true);
    const bool buttonDown = stmp->mouseButton0 != 0.0f;

    if (stmp->mouseControlState == 1) {
        if (!buttonDown && !stmp->isCapturing) {
            requestMouse(false);
            stmp->mouseControlState = 0;
            showCursor(stmp->cursor, true);
        } else {
            stmp->waitForMouseButtonRelease = 1;
            showCursor(stmp->cursor, false);
            requestMouse(true);
            if (std::abs(dx) > 1 || std::abs(dy) > 1) {
                int32_t direction;
                int32_t along;
                if (std::abs(dx) >= std::abs(dy)) {
                    direction = dx >= 0 ? DIR_RIGHT : DIR_LEFT;
                    along = std::abs(dx);
                } else {
                    direction = dy >= 0 ? DIR_DOWN : DIR_UP;
                    along = std::abs(dy);
                }
                if (stmp->prevMovingDir != DIR_NONE && direction != stmp->prevMovingDir && along <= 5)
                    direction = stmp->prevMovingDir;
                stmp->movingDir = direction;
            }
            // Holding the button keeps the figure going.
            if (buttonDown && stmp->movingDir == DIR_NONE)
                stmp->movingDir = stmp->prevMovingDir;
        }
    } else if (!stmp->isCapturing) {
        const bool click = buttonDown && stmp->lastMouseButton0 == 0.0f;
        if (click) {
            glm::vec4 k = worldPointAtPixel(target, stmp->view, stmp->mouseX, stmp->mouseY);
            k.z = z;
            const glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
            glm::vec4* path = linePoints(stmp->pathPointArray);
            const uint32_t count = area && path ? planEdgePath(area->getLevelEdgePoints(), area->getNumLevelEdgePoints(), p,
                                                               k, fieldWidth, fieldHeight, path,
                                                               stmp->pathPointArray.nAllocatedElem)
                                                : 0;
            if (count > 0) {
                stmp->pathPointArray.nElem = count;
                stmp->currPathPoint = 0;
            }
        } else if (!stmp->waitForMouseButtonRelease && buttonDown && stmp->currPathPoint >= stmp->pathPointArray.nElem &&
                   (std::abs(dx) > 1 || std::abs(dy) > 1)) {
            showCursor(stmp->cursor, false);
            requestMouse(true);
            placePlayer(stmp, glm::vec4(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f), z);
            stmp->mouseControlState = 1;
        }
    }

    stmp->prevMouseX = stmp->mouseX;
    stmp->prevMouseY = stmp->mouseY;
    stmp->lastMouseButton0 = stmp->mouseButton0;
    if (stmp->waitForMouseButtonRelease && !buttonDown)
        stmp->waitForMouseButtonRelease = 0;
}

// A value running up and down between 0 and 1 at the rate, turning at the ends.
inline void pulse(float& value, uint8_t& rising, float step)
{
    value += rising ? step : -step;
    if (value >= 1.0f) {
        value = 1.0f;
        rising = 0;
    } else if (value <= 0.0f) {
        value = 0.0f;
        rising = 1;
    }
}

// The line's green pulses while it is drawn.
template <class T> void stepLineFlash(T* stmp, float dt)
{
    if (!stmp->isCapturing)
        return;
    pulse(stmp->capturingLineFlashTimer, stmp->isCapturingLineFlashInc, dt);
    if (stmp->capturingLineMaterial)
        stmp->capturingLineMaterial->setDiffuseG(stmp->capturingLineFlashTimer);
}

// The end of a death: no collision, the death animation back at its start, and the protection
// that follows it for the seconds.
template <class T> void endDeath(T* stmp, float protection)
{
    stmp->collidedWithEnemy = 0;
    stmp->deathAnimationTimer = 0.0f;
    stmp->activeDeathAnimationFrameId = 0;
    stmp->playerInvulnerableAfterDieTime = protection;
}

// The protection after a death counts down; meanwhile (or while invulnerable) the figure blinks.
template <class T> void stepBlink(T* stmp, float dt)
{
    if (stmp->playerInvulnerableAfterDieTime > 0.0f)
        stmp->playerInvulnerableAfterDieTime = std::max(0.0f, stmp->playerInvulnerableAfterDieTime - dt);
    if (!stmp->isInvulnerable && !(stmp->playerInvulnerableAfterDieTime > 0.0f)) {
        colourObject(stmp->object, 1.0f, 1.0f, 1.0f, 1.0f);
        return;
    }
    pulse(stmp->playerFlashTime, stmp->isPlayerFlashIncreasing, 3.0f * dt);
    colourObject(stmp->object, 1.0f, 1.0f, 1.0f, stmp->playerFlashTime);
}

// One frame of a player script: a handled capture drops the line; nothing more while the level
// is paused or the lives are gone; otherwise keys and mouse, the walk, the line's picture, the
// walk's destination marker and the animations.
template <class Script, class T> void stepFrame(Script* script, T* stmp, bool paused, float dt, float markerZ)
{
    if (stmp->playerCapturedState == CAPTURE_DONE) {
        script->cancelCapturingLine(stmp);
        stmp->playerCapturedState = CAPTURE_FREE;
    }
    if (paused || stmp->life == 0)
        return;
    if (stmp->playerCapturedState == CAPTURE_FREE) {
        script->stepInputHandling(stmp);
        script->stepMoving(stmp, dt);
    }
    if (stmp->updateCapturingLineGeometry) {
        stmp->updateCapturingLineGeometry = 0;
        rebuildLine(stmp);
    }
    if (IObject* marker = stmp->destinationCursorObj) {
        const bool walking = stmp->currPathPoint < stmp->pathPointArray.nElem;
        setObjectHidden(marker, !walking);
        if (walking) {
            const glm::vec4& last = linePoints(stmp->pathPointArray)[stmp->pathPointArray.nElem - 1];
            placeObject(marker, last.x, last.y, markerZ);
        }
    }
    script->stepAnimations(stmp, dt);
}

// Unit steps and facings of the four walking directions.
inline glm::vec4 unitOf(int32_t direction)
{
    switch (direction) {
    case DIR_UP: return glm::vec4(0.0f, 1.0f, 0.0f, 0.0f);
    case DIR_DOWN: return glm::vec4(0.0f, -1.0f, 0.0f, 0.0f);
    case DIR_LEFT: return glm::vec4(-1.0f, 0.0f, 0.0f, 0.0f);
    case DIR_RIGHT: return glm::vec4(1.0f, 0.0f, 0.0f, 0.0f);
    default: return glm::vec4(0.0f);
    }
}

// The figure's turn about z: 0 up, pi down, pi/2 left, -pi/2 right.
inline float angleOf(int32_t direction)
{
    constexpr float PI = 3.14159265358979f;
    switch (direction) {
    case DIR_DOWN: return PI;
    case DIR_LEFT: return PI * 0.5f;
    case DIR_RIGHT: return -PI * 0.5f;
    default: return 0.0f;
    }
}

inline bool isReverse(int32_t a, int32_t b)
{
    return (a == DIR_UP && b == DIR_DOWN) || (a == DIR_DOWN && b == DIR_UP) || (a == DIR_LEFT && b == DIR_RIGHT) ||
           (a == DIR_RIGHT && b == DIR_LEFT);
}

// The walking direction of a walk step along the unit vector: within 2 degrees of an axis, or
// DIR_NONE (reported as an invalid direction) otherwise.
inline int32_t pathDirection(const glm::vec4& unit)
{
    float angle = std::acos(clampFloat(unit.x, -1.0f, 1.0f)) * 57.29578f;
    if (unit.y < 0.0f)
        angle = 360.0f - angle;
    if (angle < 2.0f || angle > 358.0f)
        return DIR_RIGHT;
    if (std::fabs(angle - 90.0f) < 2.0f)
        return DIR_UP;
    if (std::fabs(angle - 180.0f) < 2.0f)
        return DIR_LEFT;
    if (std::fabs(angle - 270.0f) < 2.0f)
        return DIR_DOWN;
    LOG_WRN(GAME, "Invalid direction!");
    return DIR_NONE;
}

// The hold at a corner: while it lasts the held-back direction does not move the figure. True
// when the hold has just ended (the next step counts as a new direction).
template <class T> bool stepCornerHold(T* stmp, float dt)
{
    if (!(stmp->waitAtCornerTimer > 0.0f))
        return false;
    stmp->waitAtCornerTimer -= dt;
    if (stmp->waitAtCornerTimer > 0.0f && stmp->movingDir == stmp->overrideDirection) {
        stmp->movingDir = DIR_NONE;
        return false;
    }
    stmp->waitAtCornerTimer = 0.0f;
    stmp->overrideDirection = DIR_NONE;
    return true;
}

} // namespace castlePlayer
