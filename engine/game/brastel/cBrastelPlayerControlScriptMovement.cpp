// cBrastelPlayerControlScript: the walk along the edge and through the field, the capture line,
// and the walk, death and blink animations.

#include "engine/game/brastel/cBrastelPlayerControlScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/cBrastelGameScript.h"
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


// Approximately normalised, as the game's direction vectors are.
glm::vec4 approximatelyNormalised(const glm::vec4& v)
{
    // Only x and y count, and z and w of the result are 0: (3, 4) becomes (0.6, 0.8). A zero
    // length returns the zero vector instead of dividing by it.
    const float lengthSquared = v.x * v.x + v.y * v.y;
    if (!(lengthSquared > 0.0f))
        return glm::vec4(0.0f);
    return glm::vec4(v.x, v.y, 0.0f, 0.0f) * (1.0f / std::sqrt(lengthSquared));
}

// Gives false when either array is null. The bound of 255 keeps the eight-bit counter from
// wrapping to 0 and looping without end on a larger n.
bool insideAnyPolygon(const glm::vec4& point, glm::vec4** polygons, const uint32_t* counts, uint32_t n)
{
    // The counters of the game are eight bits wide.
    for (uint8_t i = 0; polygons && counts && i < n && i < 255; ++i)
        if (pointInPolygon(point, polygons[i], counts[i], false))
            return true;
    return false;
}

// Frames are numbered row by row. With 4 in a row, frame 5 is column 1 of row 1, which for frames
// of 64 in a texture of 256 gives the offset (0.25, 0.25). A zero that would end up as a divisor
// leaves the picture unchanged.
void setUvFrame(cUvData* uvData, uint32_t frame, uint32_t framesX, uint16_t width, uint16_t height, uint16_t textureWidth,
                uint16_t textureHeight)
{
    if (!framesX || !textureWidth || !textureHeight)
        return;
    setUvOffset(uvData, static_cast<float>((frame % framesX) * width) / textureWidth,
                static_cast<float>((frame / framesX) * height) / textureHeight);
}

} // namespace

// Works out a direction and a tentative position, next, and tests that against the line, the walls
// and the edge. The position is taken over at the very end, so most refusals simply return before
// it. The tests use rounded positions, while posX and posY carry the exact one.
void cBrastelPlayerControlScript::stepMoving(tBrastelPlayerControlScriptData* stmp, float dt)
{
    // A dying player stays put until stepAnimations has finished the death.
    if (stmp->collidedWithEnemy)
        return;
    dt = walkSeconds(dt);
    tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    ICaptureArea* area = game ? game->captureArea : nullptr;
    const glm::vec4* edge = area ? area->getLevelEdgePoints() : nullptr;
    const uint32_t n = area ? area->getNumLevelEdgePoints() : 0;
    glm::vec4* line = stmp->linePoints();
    glm::vec4* path = stmp->pathPoints();
    if (!line || !path)
        return;
    const glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    bool sameDir = stmp->movingDir == stmp->lastMovedDir;
    // Puts the exact position back on the drawn one, so that fractions do not build up against an
    // obstacle.
    auto refuse = [stmp, &p] {
        stmp->posX = p.x;
        stmp->posY = p.y;
    };

    // The direction: along a click path, or from the keys and the drag.
    const bool walkingPath = stmp->currPathPoint < stmp->pathPointArray.nElem;
    glm::vec4 d(0.0f);
    glm::vec4 target(0.0f);
    if (walkingPath) {
        target = path[stmp->currPathPoint];
        const float dx = roundFloat(target.x - stmp->posX);
        const float dy = roundFloat(target.y - stmp->posY);
        const float length = std::sqrt(dx * dx + dy * dy);
        // When this frame's travel exceeds what is left, the figure lands exactly on the point and
        // the surplus is dropped; the next point is taken up in the following frame.
        if (stmp->speed * dt > length) {
            castlePlayer::moveFigure(stmp, target.x, target.y, PLAYER_Z);
            ++stmp->currPathPoint;
            stmp->posX = target.x;
            stmp->posY = target.y;
            if (stmp->isCapturing) {
                // The early return skips the line handling further down, so the moving end of the
                // line is set and the closing is checked here.
                line[stmp->capturingLinePointArray.nElem] = glm::vec4(target.x, target.y, PLAYER_Z, 0.0f);
                stmp->updateCapturingLineGeometry = 1;
                checkCapturingLineEnd(stmp);
            }
            return;
        }
        d = approximatelyNormalised(glm::vec4(dx, dy, 0.0f, 0.0f));
        stmp->movingDir = castlePlayer::pathDirection(d);
        if (stmp->movingDir == tBrastelPlayerControlScriptData::DIR_NONE)
            return;
    } else {
        // A true answer clears sameDir. That lets the edge test below start a line where it would
        // otherwise begin the corner wait over again.
        if (castlePlayer::stepCornerHold(stmp, dt))
            sameDir = false;
        if (stmp->movingDir == tBrastelPlayerControlScriptData::DIR_NONE) {
            if (stmp->textureWidth)
                setUvOffset(stmp->uvData, static_cast<float>(stmp->width * STANDING_FRAME) / stmp->textureWidth, 0.0f);
            // Forgetting the last direction means that the next key pressed does not count as the
            // same one, so a line begun from standing skips the corner wait.
            stmp->lastMovedDir = tBrastelPlayerControlScriptData::DIR_NONE;
            stmp->activeFrameId = STANDING_FRAME;
            return;
        }
        d = castlePlayer::unitOf(stmp->movingDir);
    }

    turnObject(stmp->object, castlePlayer::angleOf(stmp->movingDir));

    // The walk animation runs at animationFps frames a second at the normal speed.
    const uint32_t frames = static_cast<uint32_t>(stmp->animationFramesX) * stmp->animationFramesY;
    // The factor is 1 / 110, so the rate equals animationFps at a speed of 110 and halves at 55.
    const float rate = stmp->animationFps * stmp->speed * 0.009090909f;
    if (frames > 0 && rate > 0.0f) {
        const float period = 1.0f / rate;
        stmp->animationTimer += dt;
        // A long frame may advance several pictures, and the rest is kept. With a period of 0.1, a
        // timer of 0.25 advances two and leaves 0.05.
        while (stmp->animationTimer >= period) {
            stmp->animationTimer -= period;
            stmp->activeFrameId = static_cast<uint16_t>((stmp->activeFrameId + 1) % frames);
            setUvFrame(stmp->uvData, stmp->activeFrameId, stmp->animationFramesX, stmp->width, stmp->height,
                       stmp->textureWidth, stmp->textureHeight);
        }
    }

    // Water slows to 0.7, a swamp to 0.5; water wins where both lie.
    float ground = 1.0f;
    const glm::vec4 here(stmp->posX, stmp->posY, PLAYER_Z, 0.0f);
    if (game && insideAnyPolygon(here, game->waterPoints, game->nWaterPoints, game->nWaters))
        ground = 0.7f;
    else if (game && insideAnyPolygon(here, game->swampPoints, game->nSwampPoints, game->nSwamps))
        ground = 0.5f;

    float step = stmp->speed * ground * dt;
    glm::vec4 next(roundFloat(stmp->posX + d.x * step), roundFloat(stmp->posY + d.y * step), PLAYER_Z, 0.0f);
    if (walkingPath) {
        const float tx = target.x - stmp->posX, ty = target.y - stmp->posY;
        const float distance = std::sqrt(tx * tx + ty * ty);
        // The arrival test above used rounded distances. If 1.6 is left and rounds to 2, a step of
        // 1.8 is no arrival there but would overshoot here, so it is cut to end on the target.
        if (step > distance) {
            step = distance;
            next = glm::vec4(target.x, target.y, PLAYER_Z, target.w);
        }
        KV_ASSERT_AS(GAME, distance > 0.0001f, "dist > 0.0001f");
    }

    // The line never crosses itself: every fixed segment but the last against the segment from
    // the last corner to one unit past the new position. A step back along the line retraces it
    // instead, and stops on its corner.
    uint32_t m = stmp->capturingLinePointArray.nElem;
    const tLineWalkBack back = stmp->isCapturing ? walkBackAlongLine(line, m, p, d, next) : tLineWalkBack{};
    // With four corners the fixed segments are 0-1, 1-2 and 2-3. The last is left out because it
    // shares its end with the segment being drawn and would touch it every time.
    if (stmp->isCapturing && m > 1 && !back.walkingBack) {
        for (uint32_t i = 1; i + 1 < m; ++i)
            if (segmentsIntersect(line[i - 1], line[i], line[m - 1], next + d, nullptr)) {
                refuse();
                return;
            }
    }

    // Walls: a step into one tries one unit; when that is inside too, the figure is blocked.
    for (uint32_t w = 0; game && game->wallPoints && game->nWallPoints && w < game->nWalls; ++w) {
        if (!pointInPolygon(next, game->wallPoints[w], game->nWallPoints[w], false))
            continue;
        // Lets the figure close up to the wall when a whole step would enter it but one unit does
        // not.
        const glm::vec4 unit(roundFloat(stmp->posX + d.x), roundFloat(stmp->posY + d.y), PLAYER_Z, 0.0f);
        if (pointInPolygon(unit, game->wallPoints[w], game->nWallPoints[w], false)) {
            // Drops the click path, so that the figure does not go on pushing against the wall in
            // later frames.
            if (stmp->mouseControlState != 1)
                stmp->pathPointArray.nElem = 0;
            refuse();
            return;
        }
        // Both must change together: next is what the tests and the line use, step is what moves
        // posX and posY at the end.
        next = unit;
        step = 1.0f;
    }

    bool startsLine = false;
    if (!stmp->isCapturing) {
        // Slot 0 follows the figure while no line is being drawn, so it holds the place where a
        // line would begin.
        line[0] = p;
        bool alongEdge = false;
        bool crossed = false;
        for (uint32_t i = 1; edge && i < n; ++i) {
            // Measured from one unit ahead of the figure. A step straight into the field has then
            // already left the segment it stands on and does not count as touching it, whereas a
            // step along the edge does.
            if (!segmentsIntersect(edge[i - 1], edge[i], p + d, next, nullptr))
                continue;
            crossed = true;
            if (pointOnSegment(edge[i - 1], edge[i], next)) {
                alongEdge = true;
            } else {
                // Onto the corner, one unit at a time.
                const glm::vec4 one = p + d;
                // The step would overshoot the end of the segment, so the figure moves a single
                // unit and the frame ends there; later frames repeat this until the corner is
                // reached.
                castlePlayer::moveFigure(stmp, one.x, one.y, PLAYER_Z);
                stmp->posX = one.x;
                stmp->posY = one.y;
                return;
            }
            break;
        }
        if (!crossed) {
            // The edge cannot be left outwards; along it, a corner turning away waits first.
            if (!pointInPolygon(next, edge, n, true))
                return;
            // The figure was already walking this way when the edge turned aside. It is held for
            // CORNER_WAIT, 0.15 seconds, before stepCornerHold can let it leave the edge; a
            // direction newly chosen starts the line at once.
            if (sameDir) {
                stmp->overrideDirection = stmp->movingDir;
                stmp->waitAtCornerTimer = CORNER_WAIT;
                return;
            }
            startsLine = true;
        }
        (void)alongEdge;
    }

    if (startsLine || stmp->isCapturing) {
        if (startsLine) {
            // The line begins with one fixed corner, the place on the edge; the moving end goes
            // into slot 1 below.
            line[0] = p;
            m = 1;
            stmp->isCapturing = 1;
        } else if (back.takesCornerBack) {
            // The player has retraced the last segment, so its corner is dropped and that slot
            // serves as the moving end again.
            --m;
        } else if (stmp->movingDir != stmp->prevMovingDir) {
            // A change of direction fixes the present position as a corner.
            line[m] = p;
            stmp->updateCapturingLineGeometry = 1;
            // Running straight back along the last segment adds no corner.
            if (!castlePlayer::isReverse(stmp->movingDir, stmp->prevMovingDir)) {
                ++m;
                if (m > 2) {
                    // Drops a needless corner after the player has come back to b and turned. With
                    // a at (0, 0), b and the figure at (10, 0), a step right to (11, 0) or left to
                    // (9, 0) runs along a-b, so b and the new corner both go and the line
                    // continues from a.
                    const glm::vec4 a = line[m - 3], b = line[m - 2];
                    const glm::vec4 u = approximatelyNormalised(b - a);
                    if (pointOnSegment(a, b - u, p + d) || pointOnSegment(b + u, b + 10.0f * u, p + d))
                        m -= 2;
                }
            }
        }
        // The moving end needs a slot of its own. With 1000 slots the count stops at 999 and the
        // step is not taken.
        if (m >= stmp->capturingLinePointArray.nAllocatedElem) {
            stmp->capturingLinePointArray.nElem = stmp->capturingLinePointArray.nAllocatedElem - 1;
            return;
        }
        stmp->capturingLinePointArray.nElem = m;
        line[m] = next;
        stmp->updateCapturingLineGeometry = 1;
        // Once the line has closed, the rest of the step must not move the figure on.
        if (checkCapturingLineEnd(stmp))
            return;
        // On the first segment the player can turn back past its start and out of the field. The
        // figure is then put back on the start and the line given up.
        if (m == 1 && !pointInPolygon(next, edge, n, true)) {
            placePlayer(stmp, line[0]);
            cancelCapturingLine(stmp);
            return;
        }
    }

    // The fraction is kept here: 10.4 plus 0.2 gives 10.6, and only then does the rounded position
    // change from 10 to 11.
    stmp->posX += d.x * step;
    stmp->posY += d.y * step;
    if (back.endsOnCorner)
        standOnCorner(stmp, next);
    const float x = roundFloat(stmp->posX), y = roundFloat(stmp->posY);
    // lastMovedDir changes only with a visible move, so a step too small to show leaves it alone.
    if (x != p.x || y != p.y) {
        castlePlayer::moveFigure(stmp, x, y, p.z);
        stmp->lastMovedDir = stmp->movingDir;
    }
    stmp->prevMovingDir = stmp->movingDir;
    // The direction holds for one step; keys, drag or path must supply it again in the next frame.
    stmp->movingDir = tBrastelPlayerControlScriptData::DIR_NONE;
}

void cBrastelPlayerControlScript::stepAnimations(tBrastelPlayerControlScriptData* stmp, float dt)
{
    castlePlayer::stepLineFlash(stmp, dt);

    if (stmp->collidedWithEnemy) {
        ILevel* level = stmp->level;
        // True only on entering the death, so the sound and the exchange of figure for death
        // sprite happen once. Both values must be back at 0 before another death.
        if (stmp->deathAnimationTimer == 0.0f && stmp->activeDeathAnimationFrameId == 0) {
            if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND))
                sound->playSound("player_die");
            if (level && stmp->object)
                level->hideObject(stmp->object);
            setObjectHidden(stmp->deathAnimationObject, false);
            placeObject(stmp->deathAnimationObject, stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2]);
        }
        stmp->deathAnimationTimer += dt;
        const float period = 1.0f / stmp->deathAnimationFps;
        const uint32_t frames = static_cast<uint32_t>(stmp->deathAnimationFramesX) * stmp->deathAnimationFramesY;
        // The flag is tested again on each round, so that a long frame does not run on past the
        // end of the death. At 25 frames a second the period is 0.04, and 0.1 seconds advance two
        // pictures.
        while (stmp->collidedWithEnemy && stmp->deathAnimationTimer >= period) {
            ++stmp->activeDeathAnimationFrameId;
            stmp->deathAnimationTimer -= period;
            if (stmp->activeDeathAnimationFrameId >= frames) {
                // The end of the death: one life fewer (not in the tutorial), back to the start
                // of the line, two seconds of protection.
                KV_ASSERT_AS(GAME, stmp->life > 0, "stmp->life > 0");
                tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
                // A missing game block counts as an ordinary level, so the life is lost there too.
                if (!game || !game->tutorialScriptEnvironment) {
                    if (stmp->life > 0)
                        --stmp->life;
                    if (game)
                        game->playerHasLostALife = 1;
                }
                setObjectHidden(stmp->deathAnimationObject, true);
                // Done while the figure is still hidden, so it reappears at the start of the line
                // and not where it died.
                returnToLineStart(stmp);
                if (level && stmp->object)
                    level->showObject(stmp->object);
                castlePlayer::endDeath(stmp, PROTECTION_AFTER_DEATH);
            } else {
                setUvFrame(stmp->deathAnimationUvData, stmp->activeDeathAnimationFrameId, stmp->deathAnimationFramesX,
                           stmp->deathAnimationWidth, stmp->deathAnimationHeight, stmp->deathAnimationTextureWidth,
                           stmp->deathAnimationTextureHeight);
            }
        }
    }

    castlePlayer::stepBlink(stmp, dt);
}
