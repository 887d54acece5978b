// cBrastel3PlayerControlScript: the walk in 4-pixel steps along the edge and through the field,
// the capture line, and the walk, death and blink animations.

#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"

#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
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
#include "engine/sound/ISound.h"

#include <cfloat>
#include <cmath>

namespace {


// Moves the player along the field's edge or through the field, builds the capture line behind it
// and plays its animations. Two positions work together: posX and posY gather the exact way, while
// the object follows in whole steps of 4 pixels. During a capture the line array holds the fixed
// corners in its first nElem places and the moving end at index nElem, one past the count.
// stepMoving takes movingDir from the input or from a click path and resets it after a completed
// step. A collision stops the walk until stepAnimations has played the death to its end.
glm::vec4 normalised2d(const glm::vec4& v)
{
    const float lengthSquared = v.x * v.x + v.y * v.y;
    if (!(lengthSquared > 0.0f))
        return glm::vec4(0.0f);
    return glm::vec4(v.x, v.y, 0.0f, 0.0f) * (1.0f / std::sqrt(lengthSquared));
}

// Leaves z out, since points of the path and the figure may lie at different depths.
float length2d(const glm::vec4& v)
{
    return std::sqrt(v.x * v.x + v.y * v.y);
}

// Cut towards zero to a multiple of the step.
float toStep(float value, float step)
{
    // 7 becomes 4, 9 becomes 8 and -7 becomes -4, so a step never goes further than the exact
    // position.
    return std::trunc(value / step) * step;
}

// Index i names the segment by its end point. Index 0 and indices from n on give false, so callers
// can pass neighbours without checking them.
bool onSegment(const glm::vec4* edge, uint32_t n, uint32_t i, const glm::vec4& point)
{
    return i >= 1 && i < n && pointOnSegment(edge[i - 1], edge[i], point);
}

} // namespace

// Works out the step from p to q, then tests it against the path's end, the line and the edge. An
// early return leaves the object at p, except at a corner of the edge or where
// checkCapturingLineEnd or a cancelled line decides its place.
void cBrastel3PlayerControlScript::stepMoving(tBrastel3PlayerControlScriptData* stmp, float dt)
{
    if (stmp->collidedWithEnemy)
        return;
    dt = walkSeconds(dt);
    const tBrastel3GameScriptData* game = cBrastel3GameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = edge ? area->getNumLevelEdgePoints() : 0;
    glm::vec4* line = stmp->linePoints();
    glm::vec4* path = stmp->pathPoints();
    if (!line || !path)
        return;
    const glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    bool sameDir = stmp->movingDir == stmp->lastMovedDir;

    // The direction: along a click path, or from the keys and the drag.
    const bool walkingPath = stmp->currPathPoint < stmp->pathPointArray.nElem;
    glm::vec4 u(0.0f);
    if (walkingPath) {
        const glm::vec4 target = path[stmp->currPathPoint];
        const glm::vec4 d(roundFloat(target.x - p.x), roundFloat(target.y - p.y), 0.0f, 0.0f);
        // Both differences are rounded, so a point less than half a pixel away counts as reached.
        // Moving on to the next point uses up this call.
        if (length2d(d) < 0.1f) {
            ++stmp->currPathPoint;
            return;
        }
        u = normalised2d(d);
        stmp->movingDir = castlePlayer::pathDirection(u);
        if (stmp->movingDir == tBrastel3PlayerControlScriptData::DIR_NONE)
            return;
    } else {
        // A true answer drops sameDir, which lets the step below leave the edge in the direction
        // that was being held.
        if (castlePlayer::stepCornerHold(stmp, dt))
            sameDir = false;
        if (stmp->movingDir == tBrastel3PlayerControlScriptData::DIR_NONE) {
            // After a release the same direction counts as new, so pressing it again can leave the
            // edge without the corner wait.
            stmp->lastMovedDir = tBrastel3PlayerControlScriptData::DIR_NONE;
            return;
        }
        u = castlePlayer::unitOf(stmp->movingDir);
    }

    turnObject(stmp->object, castlePlayer::angleOf(stmp->movingDir));
    // The axis across the walk is set back to the object's own position, so leftover fractions
    // cannot make it drift sideways.
    if (stmp->movingDir == tBrastel3PlayerControlScriptData::DIR_UP || stmp->movingDir == tBrastel3PlayerControlScriptData::DIR_DOWN)
        stmp->posX = p.x;
    else
        stmp->posY = p.y;

    // Five walk frames, twelve a second.
    stmp->animationTimer += dt;
    while (stmp->animationTimer >= WALK_FRAME_SECONDS) {
        stmp->animationTimer -= WALK_FRAME_SECONDS;
        stmp->activeFrameId = (stmp->activeFrameId + 1) % WALK_FRAMES;
        if (stmp->textureWidth)
            setUvOffset(stmp->uvData, static_cast<float>(stmp->activeFrameId * stmp->width) / stmp->textureWidth, 0.0f);
    }

    // The exact position moves on; the object follows in steps of 4 pixels.
    const glm::vec4 exact = glm::vec4(stmp->posX, stmp->posY, PLAYER_Z, 0.0f) + stmp->speed * dt * u;
    // At speed 110 and 1/60 s the exact position gains 1.83 a call: from 0 it rounds to 2 and the
    // object waits, then 3.67 rounds to 4 and the object takes one step.
    float ix = std::trunc(roundFloat(exact.x) - p.x), iy = std::trunc(roundFloat(exact.y) - p.y);
    if (std::fabs(ix) < STEP_PIXELS && std::fabs(iy) < STEP_PIXELS)
        ix = iy = 0.0f;
    else {
        ix = toStep(ix, STEP_PIXELS);
        iy = toStep(iy, STEP_PIXELS);
    }
    glm::vec4 q(p.x + ix, p.y + iy, p.z, 0.0f);

    if (walkingPath && stmp->currPathPoint + 1 == stmp->pathPointArray.nElem) {
        const glm::vec4 target = path[stmp->currPathPoint];
        const float a = length2d(target - q), b = length2d(target - p);
        // Ends the path when the step would pass the last point or come within 4 pixels of it. The
        // player stays at p and does not jump onto the target.
        if (a > b || a < STEP_PIXELS) {
            stmp->pathPointArray.nElem = 0;
            return;
        }
    }

    // The line never crosses itself; a step back along it retraces it (and stops on its corner).
    uint32_t m = stmp->capturingLinePointArray.nElem;
    const tLineWalkBack back = stmp->isCapturing ? walkBackAlongLine(line, m, p, u, q) : tLineWalkBack{};
    if (stmp->isCapturing && m > 2 && !back.walkingBack) {
        // The newest fixed segment is left out because it shares its corner with the moving one.
        // Testing to q + u stops the player one pixel before it touches the line.
        for (uint32_t i = 1; i + 1 < m; ++i)
            if (segmentsIntersect(line[i - 1], line[i], line[m - 1], q + u, nullptr)) {
                // Without this the exact position would run on while the player is blocked and
                // make it leap once the way is free.
                stmp->posX = p.x;
                stmp->posY = p.y;
                return;
            }
    }

    bool leavesEdge = false;
    if (!stmp->isCapturing) {
        line[0] = p;
        // The test starts at p + u, leaving out the pixel the player stands on, so a full step off
        // the edge meets nothing. While q still equals p it reaches back to the edge, and the
        // exact position can go on gathering.
        bool crossed = false;
        for (uint32_t i = 1; i < n; ++i) {
            // The edge segment goes first: a step along it (the two lying on one line) meets it
            // only when tested this way round, as for the second game's player.
            if (!segmentsIntersect(edge[i], edge[i - 1], p + u, q, nullptr))
                continue;
            crossed = true;
            if (pointOnSegment(edge[i - 1], edge[i], q))
                break;
            // The step would cut a corner: onto it one pixel at a time.
            const uint32_t previous = i == 1 ? n - 2 : i - 2;
            const uint32_t next = (i + 1) % n;
            glm::vec4 k = p;
            // At most four single pixels, the length of one step. With the corner 2 pixels ahead,
            // the third pixel lies on no segment and k stays on the corner.
            for (int s = 0; s < 4; ++s) {
                const glm::vec4 further = k + u;
                if (!onSegment(edge, n, previous, further) && !onSegment(edge, n, i - 1, further) &&
                    !onSegment(edge, n, i, further) && !onSegment(edge, n, next, further))
                    break;
                k = further;
            }
            castlePlayer::moveFigure(stmp, k.x, k.y, PLAYER_Z);
            stmp->posX = k.x;
            stmp->posY = k.y;
            return;
        }
        if (!crossed) {
            // A step out of the field, or without any edge, is refused.
            if (!edge || !pointInPolygon(q, edge, n, true))
                return;
            // Someone walking along the edge and still holding the key is stopped at the corner
            // for 0.15 s, so a line is not started by accident. A changed direction leaves at
            // once.
            if (sameDir) {
                stmp->overrideDirection = stmp->movingDir;
                stmp->waitAtCornerTimer = CORNER_WAIT;
                return;
            }
            leavesEdge = true;
        }
    }

    if (leavesEdge || stmp->isCapturing) {
        if (leavesEdge) {
            line[0] = p;
            m = 1;
            stmp->isCapturing = 1;
        } else if (back.takesCornerBack) {
            --m;
        } else if (stmp->prevMovingDir != stmp->movingDir) {
            // Turning makes p a fixed corner and moves the end one place on. For a plain reversal
            // m stays, so q overwrites this entry below and the end just draws back.
            line[m] = p;
            if (!castlePlayer::isReverse(stmp->movingDir, stmp->prevMovingDir)) {
                ++m;
                if (m > 2) {
                    // A corner that folds back onto the line drops the two last corners.
                    const glm::vec4 a = line[m - 3], b = line[m - 2];
                    const glm::vec4 along = normalised2d(b - a);
                    const glm::vec4 s = p + u;
                    // With a at (0,0), the player turns up at b (20,0) and right again before
                    // taking a step. The new corner equals b, s is (21,0), m falls from 3 to 1 and
                    // the line runs straight on.
                    if (pointOnSegment(a, b - along, s) || pointOnSegment(b + along, b + 10.0f * along, s))
                        m -= 2;
                }
            }
            // line[m] is written below, so m has to stay under the allocated count. A full line
            // refuses the turn.
            if (m >= tBrastel3PlayerControlScriptData::MAX_LINE_POINTS || m >= stmp->capturingLinePointArray.nAllocatedElem) {
                stmp->capturingLinePointArray.nElem = tBrastel3PlayerControlScriptData::MAX_LINE_POINTS - 1;
                return;
            }
        }
        // Stored before checkCapturingLineEnd, which gets only the block and has to find the
        // current line there. When it returns true, the rest of the step is skipped.
        stmp->capturingLinePointArray.nElem = m;
        line[m] = q;
        stmp->updateCapturingLineGeometry = 1;
        if (checkCapturingLineEnd(stmp))
            return;
        // A first stretch that ends outside the field encloses nothing, so the player goes back to
        // the start of the line and the line is dropped.
        if (m == 1 && (!edge || !pointInPolygon(q, edge, n, true))) {
            placePlayer(stmp, line[0]);
            cancelCapturingLine(stmp);
            return;
        }
    }

    // Keeps the part of the way not yet turned into a step for the next call.
    stmp->posX = exact.x;
    stmp->posY = exact.y;
    if (back.endsOnCorner)
        standOnCorner(stmp, q);
    if (std::trunc(q.x) != std::trunc(p.x) || std::trunc(q.y) != std::trunc(p.y)) {
        castlePlayer::moveFigure(stmp, q.x, q.y, PLAYER_Z);
        // Changes only when the object really moved, so sameDir compares with the last step taken
        // and not with the last key.
        stmp->lastMovedDir = stmp->movingDir;
    }
    stmp->prevMovingDir = stmp->movingDir;
    // Used up here; without new input or a click path the player stands still in the next call.
    stmp->movingDir = tBrastel3PlayerControlScriptData::DIR_NONE;
}

void cBrastel3PlayerControlScript::stepAnimations(tBrastel3PlayerControlScriptData* stmp, float dt)
{
    castlePlayer::stepLineFlash(stmp, dt);
    if (stmp->collidedWithEnemy) {
        // Both are zero only before the death's first time is added below, so the sound belongs to
        // its start.
        if (stmp->deathAnimationTimer == 0.0f && stmp->activeDeathAnimationFrameId == 0)
            if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND))
                sound->playSound("player_die");
        stmp->deathAnimationTimer += dt;
        // The flag is tested again each round, so time left over cannot run on into a death that
        // has just ended.
        while (stmp->collidedWithEnemy && stmp->deathAnimationTimer >= DEATH_FRAME_SECONDS) {
            stmp->deathAnimationTimer -= DEATH_FRAME_SECONDS;
            ++stmp->activeDeathAnimationFrameId;
            if (stmp->activeDeathAnimationFrameId < DEATH_FRAMES) {
                const uint16_t frame = stmp->activeDeathAnimationFrameId;
                // Pictures of 64 pixels lie four to a row in a 256-pixel texture: frame 6 is
                // column 2, row 1, giving offsets 0.5 and 0.25. The division by 4 must stay an
                // integer one.
                setUvOffset(stmp->uvData, (frame % 4) * 64.0f / 256.0f, (frame / 4) * 64.0f / 256.0f);
                continue;
            }
            // One life fewer, back to where the line started, two seconds of blinking.
            KV_ASSERT_AS(GAME, stmp->life > 0, "stmp->life > 0");
            // life is unsigned, so taking one from 0 would wrap round to a huge number.
            if (stmp->life > 0)
                --stmp->life;
            setParameter<int8_t>(stmp->gameScriptEnvironment, "playerHasLostALife", 1);
            returnToLineStart(stmp);
            // Back to the first walk picture, as the offset still points at the last death frame.
            setUvOffset(stmp->uvData, 0.0f, 0.0f);
            castlePlayer::endDeath(stmp, PROTECTION_AFTER_DEATH);
        }
    }
    castlePlayer::stepBlink(stmp, dt);
}
