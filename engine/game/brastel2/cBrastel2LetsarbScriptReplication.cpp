/*
 * Runs the cycle in which Letsarb splits into three and becomes one again. stepReplication is the
 * master's state machine: it drives tint, glow and blur, and hands each replica its heading,
 * flight distance and state. stepReplicaSpeed runs on a replica's own block and answers through
 * speed and active, which the master polls to learn that a flight has ended. A launched replica
 * starts with speed 0, so stepReplicaSpeed must run on it before the master's next step, or the
 * split counts as finished at once. Null replicas are skipped throughout.
 */
#include "engine/game/brastel2/cBrastel2LetsarbScript.h"

#include "engine/base/IObject.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cRenderComponent.h"

#include <algorithm>
#include <cmath>

namespace {


// The tint of the split: full orange is (1, 0.635294, 0).
constexpr float TINT_GREEN = 0.635294f;
// Trembling: a new shake every 0.0875 s, ten of them.
constexpr float SHAKES_PER_SECOND = 11.428572f;
// Sideways shifts in x. They come in opposite pairs and add up to 0.
constexpr float SHAKE_OFFSETS[10] = {1, -1, 1, -1, 2, -2, 3, -3, 3, -3};
// Ten shakes of 0.0875 s. TREMBLING_TINT_RATE is the inverse of this time, so the tint is full
// just as the trembling ends.
constexpr float TREMBLING_TIME = 0.875f;
constexpr float TREMBLING_TINT_RATE = 1.1428572f;
// One over the 0.3 s of a flight: used for the tint's fade and for the even speed of the glow.
constexpr float FADE_RATE = 3.3333333f;
constexpr float GLOW_FADE_TIME = 0.25f;
// Half of a 0.3 s flight: the glow's frames count up before it and down after it.
constexpr float GLOW_CLIMB_TIME = 0.15f;
constexpr float GLOW_ABOVE = 0.7f;
constexpr float BLUR_BELOW = 0.6f;
// A body flies along rot plus a quarter turn, so replica 0 (pi/2) leaves toward negative x and
// replica 1 (3 pi/2) toward positive x.
constexpr float REPLICA_HEADINGS[tBrastel2LetsarbScriptData::NUM_REPLICAS] = {1.5707964f, 4.712389f};

float clampLevel(float value)
{
    return clampFloat(value, 0.0f, 1.0f);
}

} // namespace

void cBrastel2LetsarbScript::setTint(tBrastel2LetsarbScriptData* stmp, float level)
{
    // Level 0.5 gives (0.5, 0.317647, 0) with alpha 1: the level scales the colour and leaves the
    // alpha alone.
    colourObject(stmp->object, level, level * TINT_GREEN, 0.0f, 1.0f);
}

void cBrastel2LetsarbScript::setGlowSize(IObject* glow, float size)
{
    // Sets the turn back to 0 along with the size, so a glow that needs a heading must be turned
    // after this call.
    turnObject(glow, 0.0f, size, size);
}

// Takes the shorter way round: a rot above pi climbs to a full turn, any other falls to 0. At rot
// 4, a rate of 1 and factor 2, a sub-step of 0.01 s gives 4.02. Expects rot between 0 and a full
// turn.
bool cBrastel2LetsarbScript::turnToZero(tBrastel2LetsarbScriptData* stmp, float factor, float dt)
{
    // With no time passed nothing turns, and the caller stays in its state even if rot is already
    // 0.
    if (dt <= 0.0f)
        return false;
    for (float remaining = dt; remaining > 0.0f;) {
        const float s = std::min(remaining, LONGEST_SUB_STEP);
        remaining -= s;
        const bool up = static_cast<double>(stmp->rot) > 3.14159265358979323846;
        stmp->rot += (up ? 1.0f : -1.0f) * stmp->rotationSpeed * s * factor;
        const bool ended = up ? stmp->rot >= TWO_PI : stmp->rot <= 0.0f;
        // Snapping to exactly 0 drops the overshoot and lets callers compare rot with 0.0f.
        if (ended)
            stmp->rot = 0.0f;
        turnObject(stmp->object, stmp->rot);
        if (ended)
            return true;
    }
    return false;
}

void cBrastel2LetsarbScript::stepGlowFrames(tBrastel2LetsarbScriptData* stmp)
{
    // Moves on by one frame per call at most; time left over stays in the timer for the next call.
    if (!(stmp->replicaGlowFrameTimer > GLOW_FRAME_TIME))
        return;
    stmp->replicaGlowFrameTimer -= GLOW_FRAME_TIME;
    // Needs replicationTimer to count from the start of the flight. At 0.0273 s a frame, the id
    // climbs to about 5 by 0.15 s and is back down when the flight ends at 0.3 s.
    stmp->replicaGlowFrameId += stmp->replicationTimer < GLOW_CLIMB_TIME ? 1 : -1;
    // The id may run past either end, below 0 at the end of a flight for example; the last valid
    // frame then stays on show.
    if (stmp->replicaGlowFrameId < 0 || stmp->replicaGlowFrameId >= GLOW_FRAMES)
        return;
    for (tBrastel2LetsarbScriptData* replica : stmp->replicaData)
        if (replica)
            setUvOffset(replica->replicaGlowUvData, stmp->replicaGlowFrameId * GLOW_FRAME_WIDTH, 0.0f);
}

// Moves glow and blur evenly over maxDistanceToCover in 0.3 s. The replica itself starts about
// 1.57 times as fast and slows down, which is why they trail behind it.
void cBrastel2LetsarbScript::stepTrail(tBrastel2LetsarbScriptData* master, tBrastel2LetsarbScriptData* replica, float dt)
{
    if (!replica->active)
        return;
    // For a distance of 60 and a step of 0.02 s this is 4 units.
    const float step = replica->maxDistanceToCover * FADE_RATE * dt;
    float reach = step;
    if (replica->currentBreakPoint) {
        float r2 = step * step;
        bool passed = false;
        // Takes up the recorded bounces in order, moving the glow onto each one within reach; one
        // step can pass several. Lengths are compared squared, so a root is needed only once a
        // point was passed.
        while (replica->currentBreakPoint) {
            const tBreakPoint* point = replica->currentBreakPoint;
            const float dx = point->x - replica->replicaGlowPos[0];
            const float dy = point->y - replica->replicaGlowPos[1];
            const float distance = dx * dx + dy * dy;
            if (!(r2 > distance))
                break;
            r2 -= distance;
            replica->replicaGlowPos[0] = point->x;
            replica->replicaGlowPos[1] = point->y;
            replica->currentBreakPoint = point->next;
            passed = true;
        }
        if (passed)
            reach = std::sqrt(r2);
    }
    // What is left of the reach goes along the replica's present flight direction, rot plus a
    // quarter turn.
    const float hx = replica->replicaGlowPos[0] + reach * std::cos(replica->rot + HALF_PI);
    const float hy = replica->replicaGlowPos[1] + reach * std::sin(replica->rot + HALF_PI);
    placeObject(replica->replicaGlow, hx, hy, master->objectPos[2] + GLOW_ABOVE);
    placeObject(replica->replicaBlur, hx, hy, master->objectPos[2] - BLUR_BELOW);
}

// Speed is the derivative of d sin(t w), so the distance flown is exactly d when the cosine
// reaches 0 at 0.3 s. For d = 60 it starts near 314 units a second, is about 222 at 0.15 s and
// ends at 0.
void cBrastel2LetsarbScript::stepReplicaSpeed(tBrastel2LetsarbScriptData* stmp, float dt)
{
    const tBrastel2GameScriptData* game = gameOf(stmp->gameScriptEnvironment);
    if (!stmp->active || !game || game->timeStopped || game->monsterStop)
        return;
    // Also counts while roaming, as the replica's age. It runs from the launch, so the split
    // flight is part of the life time.
    stmp->replicationTimer += dt;
    if (stmp->replicationState != tBrastel2LetsarbScriptData::REPLICATION_SPLITTING && stmp->replicationState != tBrastel2LetsarbScriptData::REPLICATION_MERGING)
        return;
    const float t = stmp->replicationTimer;
    stmp->speed = std::cos(t * FLIGHT_RATE) * stmp->maxDistanceToCover * FLIGHT_RATE;
    if (stmp->replicationState == tBrastel2LetsarbScriptData::REPLICATION_MERGING && stmp->speed <= 0.0f) {
        // Home: the replica vanishes without a death animation.
        stmp->active = 0;
        // Marks the death animation as already played through; the launch sets the frame back to
        // 0.
        stmp->deathAnimationActiveFrameId = stmp->deathAnimationFramesTotal;
    }
}

// Advances the master by one step. Each state resets the timers its successor relies on, and a
// state change takes effect on the next call.
void cBrastel2LetsarbScript::stepReplication(tBrastel2LetsarbScriptData* stmp, float dt)
{
    const tBrastel2GameScriptData* game = gameOf(stmp->gameScriptEnvironment);
    // Stopped time freezes the whole cycle: no timer moves, so it resumes where it was.
    if (!stmp->active || !game || game->timeStopped || game->monsterStop)
        return;
    const float x = stmp->objectPos[0];
    const float y = stmp->objectPos[1];
    const float z = stmp->objectPos[2];

    switch (stmp->replicationState) {
    case tBrastel2LetsarbScriptData::REPLICATION_WAITING: {
        const float previous = stmp->replicationTimer;
        stmp->replicationTimer += dt;
        // Tests the time before this step, so the step that crosses 0.3 s still runs and clamps
        // the tint to exactly 0. From 0.29 to 0.31 the level is 1 - 1.033, hence 0.
        if (previous < 0.3f)
            setTint(stmp, clampLevel(1.0f - stmp->replicationTimer * FADE_RATE));
        if (tBrastel2LetsarbScriptData* first = stmp->replicaData[0]) {
            if (stmp->replicationTimer < GLOW_FADE_TIME) {
                // At 0.1 s the level is 0.6 and the size 0.8: the glow shrinks to half its size
                // while it fades.
                const float g = clampLevel((GLOW_FADE_TIME - stmp->replicationTimer) * 4.0f);
                fadeObject(first->replicaGlow, g);
                placeObject(first->replicaGlow, x, y, z + GLOW_ABOVE);
                setGlowSize(first->replicaGlow, (g + 1.0f) * 0.5f);
            } else {
                showObject(stmp->level, first->replicaGlow, false);
            }
        }
        if (stmp->replicationTimer >= stmp->maxTimeBetweenReplication) {
            stmp->replicationTimer = stmp->maxTimeBetweenReplication;
            stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_TURNING;
            // Same test as in turnToZero: above pi the short way to 0 is upward.
            stmp->isTurningClockwise = stmp->rot > PI ? 1 : 0;
        }
        break;
    }
    // Turns at twice the usual rate. In the step that reaches 0 it goes straight on to start the
    // trembling.
    case tBrastel2LetsarbScriptData::REPLICATION_TURNING:
        // Without a turning rate a heading other than 0 is never left: no split.
        if (stmp->rot != 0.0f && !turnToZero(stmp, 2.0f, dt))
            break;
        playOnce(stmp->replicatingSound);
        stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_TREMBLING;
        stmp->replicationTimer = 0.0f;
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData) {
            if (!replica)
                continue;
            placeObject(replica->replicaBlur, x, y, z - BLUR_BELOW);
            placeObject(replica->replicaGlow, x, y, z + GLOW_ABOVE);
            showObject(stmp->level, replica->replicaGlow, true);
        }
        break;
    case tBrastel2LetsarbScriptData::REPLICATION_TREMBLING: {
        resumeSound(stmp->replicatingSound);
        const float previous = stmp->replicationTimer;
        stmp->replicationTimer += dt;
        // Counts shakes before and after this step; a change of count triggers the shake just
        // completed. From 0.08 s to 0.09 s the count goes from 0 to 1 and offset 0 is used.
        const int k = static_cast<int>(previous * SHAKES_PER_SECOND);
        const int next = static_cast<int>(stmp->replicationTimer * SHAKES_PER_SECOND);
        // The index can be 10 when the timer stood at exactly 0.875 s, since the state ends only
        // above that; the bound keeps the read inside the table.
        if (k < next)
            placeObject(stmp->object, x + (k >= 0 && k < 10 ? SHAKE_OFFSETS[k] : 0.0f), y, z);
        const float e = clampLevel(stmp->replicationTimer * TREMBLING_TINT_RATE);
        setTint(stmp, e);
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData)
            if (replica) {
                fadeObject(replica->replicaGlow, e);
                setGlowSize(replica->replicaGlow, (e + 1.0f) * 0.5f);
            }
        if (!(stmp->replicationTimer > TREMBLING_TIME))
            break;
        stmp->rot = 0.0f;
        stmp->replicationTimer = 0.0f;
        stmp->replicaGlowFrameId = 0;
        stmp->replicaGlowFrameTimer = 0.0f;
        stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_SPLITTING;
        for (int i = 0; i < tBrastel2LetsarbScriptData::NUM_REPLICAS; ++i) {
            tBrastel2LetsarbScriptData* replica = stmp->replicaData[i];
            if (!replica)
                continue;
            // Makes the replica whole again, even if it was captured or merged away in the last
            // cycle.
            replica->deathAnimationActiveFrameId = 0;
            replica->replicationTimer = 0.0f;
            replica->active = 1;
            replica->speed = 0.0f;
            // Sharing the master's timer makes the replicas cast in time with it.
            replica->shootingTimer = stmp->shootingTimer;
            replica->rot = REPLICA_HEADINGS[i];
            replica->replicationState = tBrastel2LetsarbScriptData::REPLICATION_SPLITTING;
            // Must be set anew for each split, because the return flight overwrites it with the
            // distance home.
            replica->maxDistanceToCover = stmp->maxDistanceToCover;
            // One of the two is drawn in front of the master, at random.
            placeObject(replica->object, stmp->objectPos[0], stmp->objectPos[1],
                        stmp->objectPos[2] + static_cast<float>(kvRand() % 2) - 0.5f);
            showObject(stmp->level, replica->replicaBlur, true);
        }
        break;
    }
    case tBrastel2LetsarbScriptData::REPLICATION_SPLITTING: {
        resumeSound(stmp->replicatingSound);
        stmp->replicaGlowFrameTimer += dt;
        stmp->replicationTimer += dt;
        setTint(stmp, clampLevel(1.0f - stmp->replicationTimer * FADE_RATE));
        stepGlowFrames(stmp);
        bool allStopped = true;
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData) {
            if (!replica)
                continue;
            stepTrail(stmp, replica, dt);
            // Hands on the master's present colour, so the orange fades on all three bodies alike.
            if (cRenderComponent* render = renderComponentOf(stmp->object)) {
                const float* colour = render->getColor();
                colourObject(replica->object, colour[0], colour[1], colour[2], colour[3]);
            }
            // An inactive replica counts as stopped, so a capture in flight does not hold up the
            // cycle. With no replicas at all the split ends at once, and ROAMING then leads back
            // to WAITING.
            if (replica->speed > 0.0f && replica->active)
                allStopped = false;
        }
        if (!allStopped)
            break;
        stmp->replicationTimer += dt;
        stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_ROAMING;
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData) {
            if (!replica)
                continue;
            // The recorded path belongs to the split; the return flight's trail must not follow
            // it.
            freeBreakPoints(replica);
            replica->replicationState = tBrastel2LetsarbScriptData::REPLICATION_ROAMING;
            replica->rot = 0.0f;
            // The flight has brought the replica's speed down to 0, so it needs the master's speed
            // to roam.
            replica->speed = stmp->speed;
            showObject(stmp->level, replica->replicaGlow, false);
            showObject(stmp->level, replica->replicaBlur, false);
        }
        break;
    }
    case tBrastel2LetsarbScriptData::REPLICATION_ROAMING: {
        // The timer runs on from the split and is not reset, so this applies only after a split
        // that ended within 0.25 s.
        if (stmp->replicationTimer < GLOW_FADE_TIME) {
            const float g = clampLevel((GLOW_FADE_TIME - stmp->replicationTimer) * 4.0f);
            stmp->replicationTimer += dt;
            for (tBrastel2LetsarbScriptData* replica : stmp->replicaData)
                if (replica) {
                    if (stmp->replicationTimer < GLOW_FADE_TIME)
                        fadeObject(replica->replicaGlow, g);
                    else
                        showObject(stmp->level, replica->replicaGlow, false);
                }
        }
        bool anyActive = false;
        bool allExpired = true;
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData) {
            if (!replica)
                continue;
            anyActive = anyActive || replica->active;
            // Age is the replica's own timer, but the limit comes from the master's block.
            allExpired = allExpired && replica->replicationTimer >= stmp->maxLifeTime;
        }
        if (!anyActive) {
            // Both captured: the cycle starts over without the merge.
            stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_WAITING;
            // Starting at 0.3 s skips the tint's fade and the afterglow, which belong to a merge.
            stmp->replicationTimer = 0.3f;
            break;
        }
        if (!allExpired)
            break;
        stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_GATHERING;
        stmp->replicationTimer = 0.0f;
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData) {
            if (!replica)
                continue;
            replica->replicationTimer = 0.0f;
            replica->replicationState = tBrastel2LetsarbScriptData::REPLICATION_GATHERING;
            const float vx = x - replica->objectPos[0];
            const float vy = y - replica->objectPos[1];
            // Fixed here for the whole return: stepReplicaSpeed and stepTrail both scale their
            // speed by it.
            replica->maxDistanceToCover = std::sqrt(vx * vx + vy * vy);
            const glm::vec2 u = directionOf(vx, vy);
            // The replica's flight direction, rot plus a quarter turn, points at the master.
            replica->rot = headingOf(u.x, u.y) - HALF_PI;
            // Keeps rot from going negative: a flight along positive x gives -pi/2, which becomes
            // 3 pi/2.
            if (replica->rot < 0.0f)
                replica->rot += TWO_PI;
            fadeObject(replica->replicaGlow, 0.0f);
            showObject(stmp->level, replica->replicaGlow, true);
            placeObject(replica->replicaGlow, replica->objectPos[0], replica->objectPos[1], replica->objectPos[2] + GLOW_ABOVE);
            placeObject(replica->replicaBlur, replica->objectPos[0], replica->objectPos[1], replica->objectPos[2] - BLUR_BELOW);
        }
        break;
    }
    case tBrastel2LetsarbScriptData::REPLICATION_GATHERING: {
        // Turns at six times the usual rate, but the result is ignored: the merge does not wait
        // for the heading and keeps turning the master.
        if (stmp->rot != 0.0f)
            turnToZero(stmp, 6.0f, dt);
        stmp->replicationTimer += dt;
        const float e = clampLevel(stmp->replicationTimer * 4.0f);
        setTint(stmp, e);
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData)
            if (replica && replica->active) {
                fadeObject(replica->replicaGlow, e);
                setGlowSize(replica->replicaGlow, (e + 1.0f) * 0.5f);
            }
        if (!(stmp->replicationTimer > GLOW_FADE_TIME))
            break;
        stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_MERGING;
        stmp->replicationTimer = 0.0f;
        stmp->replicaGlowFrameTimer = 0.0f;
        stmp->replicaGlowFrameId = 0;
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData) {
            if (!replica)
                continue;
            replica->replicationState = tBrastel2LetsarbScriptData::REPLICATION_MERGING;
            replica->replicationTimer = 0.0f;
            if (!replica->active)
                continue;
            // Has to follow the last setGlowSize, which would lay the glow flat at 0 again.
            turnObject(replica->replicaGlow, replica->rot + HALF_PI);
            placeObject(replica->replicaGlow, replica->objectPos[0], replica->objectPos[1], replica->objectPos[2] + 0.6f);
            placeObject(replica->replicaBlur, replica->objectPos[0], replica->objectPos[1], replica->objectPos[2] - 0.7f);
            showObject(stmp->level, replica->replicaBlur, true);
        }
        break;
    }
    case tBrastel2LetsarbScriptData::REPLICATION_MERGING: {
        stmp->replicationTimer += dt;
        stmp->replicaGlowFrameTimer += dt;
        if (stmp->rot != 0.0f)
            turnToZero(stmp, 6.0f, dt);
        stepGlowFrames(stmp);
        bool anyActive = false;
        for (tBrastel2LetsarbScriptData* replica : stmp->replicaData)
            if (replica) {
                stepTrail(stmp, replica, dt);
                anyActive = anyActive || replica->active;
            }
        // A replica drops out by arriving home, where stepReplicaSpeed clears active, or by being
        // captured; the merge is over once none is left.
        if (anyActive)
            break;
        stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_WAITING;
        // Starting from 0, unlike after a capture of both, lets WAITING fade out the full tint and
        // the afterglow.
        stmp->replicationTimer = 0.0f;
        for (int i = 0; i < tBrastel2LetsarbScriptData::NUM_REPLICAS; ++i) {
            tBrastel2LetsarbScriptData* replica = stmp->replicaData[i];
            if (!replica)
                continue;
            replica->replicationState = tBrastel2LetsarbScriptData::REPLICATION_WAITING;
            replica->replicationTimer = 0.0f;
            showObject(stmp->level, replica->replicaBlur, false);
            // Replica 0's glow is the afterglow of the merge.
            showObject(stmp->level, replica->replicaGlow, i == 0);
        }
        break;
    }
    default:
        break;
    }
}
