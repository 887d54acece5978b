#pragma once

// What the second castle game's two towers (the green or orc tower and the dark tower) share:
// their blocks name the body, the shot and the ball alike, so these take either. What differs
// (the ball's course, the explosion or the fade, the muzzle flash) stays with each tower.

#include "engine/game/brastel2/cBrastel2ActorScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleTowers.h"
#include "engine/game/common/polygonRoutines.h"

#include <algorithm>
#include <cstdio>

namespace brastel2tower {

using tActor = cBrastel2ActorScript;

// A new ball starts this small and grows to full size as it flies.
constexpr float FIRST_BALL_SCALE = 0.1f;

template <class T> void turnBall(T* stmp)
{
    turnObject(stmp->bulletObject, stmp->bulletRot, stmp->bulletScale, stmp->bulletScale);
}

// The links and the tower shown at its place, at full colour. False without an object.
template <class T> bool initBody(T* stmp, float z)
{
    if (!linkToLevel(stmp))
        return false;
    tActor::showObject(stmp->level, stmp->object, true);
    colourObject(stmp->object, 1.0f, 1.0f, 1.0f, 1.0f);
    stmp->initPosition[2] = z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], z);
    return true;
}

// The ball's frame record and sheet sizes, for a ball sheet with frames.
template <class T> void attachBallSheet(T* stmp)
{
    stmp->bulletUvData = attachUvData(stmp->bulletObject);
    tActor::assertTexture(stmp->bulletObject);
    takeSpriteSize(stmp->bulletObject, stmp->bulletTextureWidth, stmp->bulletTextureHeight, stmp->bulletWidth,
                   stmp->bulletHeight);
    stmp->bulletAnimationTimer = 0.0f;
}

// The state a tower starts in: standing, targetable, shooting on, no ball in flight and a first
// shot drawn for its difficulty.
template <class T> void initShooting(T* stmp)
{
    stmp->bulletScale = FIRST_BALL_SCALE;
    turnBall(stmp);
    stmp->canBeTargeted = 1;
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->shootingTimer = tActor::drawShootingInterval(stmp->difficulty);
    stmp->bulletActive = 0;
    stmp->shootingEnabled = 1;
}

// One frame of a standing tower's shooting (see castleTower::stepShooting); a ball that leaves
// starts small, aimed at (px, py). True when it left.
template <class T> bool stepShooting(T* stmp, bool stopped, bool capturing, float px, float py, float dt)
{
    if (!castleTower::stepShooting(stmp, stopped, capturing, dt))
        return false;
    stmp->bulletScale = FIRST_BALL_SCALE;
    const glm::vec2 d = tActor::directionOf(px - stmp->initPosition[0], py - stmp->initPosition[1]);
    stmp->bulletRot = tActor::headingOf(d.x, d.y);
    turnBall(stmp);
    return true;
}

// The end of a ball's flight step at p: a ball outside the level edge is gone; one still flying
// shows there, moves its sheet of count frames on and grows toward full size.
template <class T> void endBallStep(T* stmp, ICaptureArea* area, const glm::vec4& p, uint32_t count, float speed, float dt)
{
    stmp->bulletPosX = p.x;
    stmp->bulletPosY = p.y;
    if (stmp->bulletActive && area && !pointInPolygon(p, area->getLevelEdgePoints(), area->getNumLevelEdgePoints(), true))
        stmp->bulletActive = 0;
    if (!stmp->bulletActive) {
        tActor::showObject(stmp->level, stmp->bulletObject, false);
        return;
    }
    tActor::showObject(stmp->level, stmp->bulletObject, true);
    placeObject(stmp->bulletObject, p.x, p.y, p.z);
    if (count == 0)
        return;
    castleStepSheetLoop(stmp->bulletActiveFrameId, stmp->bulletAnimationTimer, stmp->bulletAnimationFps, count, dt,
                        {stmp->bulletUvData, stmp->bulletAnimationFramesX, stmp->bulletWidth, stmp->bulletHeight,
                         stmp->bulletTextureWidth, stmp->bulletTextureHeight});
    if (stmp->bulletScale < 1.0f) {
        stmp->bulletScale = std::min(1.0f, stmp->bulletScale + speed * dt * 0.08f);
        turnBall(stmp);
    }
}

// The capture-line test of the tower (while it stands) and its ball (while it flies); a ball
// that touches the line is gone.
template <class T> void hitCaptureLine(T* stmp, tBrastel2PlayerControlScriptData* player, float ballRadius)
{
    tActor::tCircle circles[2];
    int n = 0;
    int ball = -1;
    if (stmp->active)
        circles[n++] = {glm::vec4(stmp->initPosition[0], stmp->initPosition[1], stmp->initPosition[2], 0.0f), stmp->radius};
    if (stmp->bulletObject && stmp->bulletActive) {
        ball = n;
        circles[n++] = {glm::vec4(stmp->bulletPosX, stmp->bulletPosY, stmp->initPosition[2] + 0.5f, 0.0f), ballRadius};
    }
    if (tActor::hitCaptureLine(player, circles, n) == ball && ball >= 0) {
        stmp->bulletActive = 0;
        tActor::showObject(stmp->level, stmp->bulletObject, false);
    }
}

// The capture test; a tower taken reports "towerCapturedAtPosition" with its kind (0 green,
// 1 orc, 2 dark).
template <class T> void testCapture(T* stmp, unsigned kind)
{
    if (!fallsToCapture(stmp, stmp ? stmp->gameScriptEnvironment : nullptr, stmp ? stmp->initPosition : nullptr))
        return;
    char text[32];
    std::snprintf(text, sizeof(text), "%f, %f, %u", stmp->initPosition[0], stmp->initPosition[1], kind);
    tActor::reportToLevel(stmp->level, "towerCapturedAtPosition", text);
}

} // namespace brastel2tower
