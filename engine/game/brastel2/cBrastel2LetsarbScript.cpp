/*
 * Runs the Letsarb monster, which walks the field, fires volleys of lightnings and splits into
 * replicas that are further instances of this same script. init sets up the master, which creates
 * the replicas; step then moves lightnings and body, tests them against the player's capturing
 * line and drives the replication cycle. Each instance keeps its state in its own data block, and
 * the master reaches the replicas through replicaData and through named calls to callFunction. A
 * capture enters by handlePlayerCapture, which may clear active. kill must leave no pointer
 * between master and replica.
 */
#include "engine/game/brastel2/cBrastel2LetsarbScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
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
#include <cstdio>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_LETSARB_STRUCT_NAME = "cBrastel2LetsarbScriptNativeStruct";
// An eighth of a full turn, in radians; each lightning of a volley heads this much further round
// than the one before, so k = 3 flies at 135 degrees.
constexpr float RING_STEP = 0.7853981633974483f;
constexpr float BLUR_OPACITY = 0.6f;

} // namespace

cBrastel2LetsarbScriptNativeStruct::cBrastel2LetsarbScriptNativeStruct()
    : NativeStruct(BRASTEL2_LETSARB_STRUCT_NAME, sizeof(tBrastel2LetsarbScriptData))
{
    using T = tBrastel2LetsarbScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, rot, "float");
    NATIVE_STRUCT_MEMBER(T, rotationSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, replicationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, maxTimeBetweenReplication, "float");
    NATIVE_STRUCT_MEMBER(T, shootingTimer, "float");
    NATIVE_STRUCT_MEMBER(T, shootingTimeInterval, "float");
    NATIVE_STRUCT_MEMBER(T, firingSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, replicatingSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, isMovingClockwise, "int8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, isReplica, "int8");
    NATIVE_STRUCT_MEMBER(T, lightningActive, "int8[NUM_LIGHTNINGS]");
    NATIVE_STRUCT_MEMBER(T, lightningObject, "IObject*[NUM_LIGHTNINGS]");
    NATIVE_STRUCT_MEMBER(T, lightningPosX, "float[NUM_LIGHTNINGS]");
    NATIVE_STRUCT_MEMBER(T, lightningPosY, "float[NUM_LIGHTNINGS]");
    NATIVE_STRUCT_MEMBER(T, lightningRot, "float[NUM_LIGHTNINGS]");
    NATIVE_STRUCT_MEMBER(T, lightningSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, lightningRadius, "float");
    NATIVE_STRUCT_MEMBER(T, replicaBlur, "IObject*");
    NATIVE_STRUCT_MEMBER(T, replicaGlow, "IObject*");
    NATIVE_STRUCT_MEMBER(T, replicaGlowUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, replicaData, "cBrastel2LetsarbScriptNativeStruct::tStruct*[NUM_REPLICAS]");
    NATIVE_STRUCT_MEMBER(T, firstBreakPoint, "tBreakPoint*");
    NATIVE_STRUCT_MEMBER(T, lastBreakPoint, "tBreakPoint*");
    NATIVE_STRUCT_MEMBER(T, currentBreakPoint, "tBreakPoint*");
    NATIVE_STRUCT_MEMBER(T, replicaGlowPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, replicaGlowFrameTimer, "float");
    NATIVE_STRUCT_MEMBER(T, maxLifeTime, "float");
    NATIVE_STRUCT_MEMBER(T, maxDistanceToCover, "float");
    NATIVE_STRUCT_MEMBER(T, replicationState, "uint8");
    NATIVE_STRUCT_MEMBER(T, isTurningClockwise, "uint8");
    NATIVE_STRUCT_MEMBER(T, replicaGlowFrameId, "int8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesPerLine, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesTotal, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationObj, "IObject*");
    addTailPadding();
}

cBrastel2LetsarbScript::cBrastel2LetsarbScript() : cBrastel2ActorScript(BRASTEL2_LETSARB_STRUCT_NAME) {}

cBrastel2LetsarbScript::tData* cBrastel2LetsarbScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_LETSARB_STRUCT_NAME);
}

// Passes a null replica through as null, because a slot of replicaData stays empty when init could
// not create the replica or after leaveMaster cleared it.
IScriptComponent* cBrastel2LetsarbScript::replicaComponent(const tData* replica)
{
    return replica ? scriptComponentOf(replica->object) : nullptr;
}

// Sets up master and replica alike, then splits: a replica gets its glow and blur and returns, a
// master creates the replicas. isReplica must be set before this runs for a replica, or it would
// count itself a master and create replicas of its own without end.
void cBrastel2LetsarbScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!linkToLevel(stmp))
        return;
    // From here the transform keeps objectPos up to date, so the rest of the code moves the object
    // and only reads objectPos. kill has to unregister the pointer.
    if (cTransform* transform = stmp->object->getTransform())
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    colourObject(stmp->object, 0.0f, 0.0f, 0.0f, 1.0f);
    if (stmp->isReplica) {
        showObject(stmp->level, stmp->object, false);
    } else {
        showObject(stmp->level, stmp->object, true);
        stmp->rot = headingOf(stmp->initRotation[0], stmp->initRotation[1]);
        if (cTransform* transform = stmp->object->getTransform()) {
            const float* r = stmp->initRotation;
            const glm::vec4 rows[3] = {glm::vec4(r[0], r[1], r[2], 0.0f), glm::vec4(r[3], r[4], r[5], 0.0f),
                                       glm::vec4(r[6], r[7], r[8], 0.0f)};
            transform->setRotationMatrix(rows);
        }
        stmp->initPosition[2] = LETSARB_Z;
        placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], LETSARB_Z);
    }

    for (int k = 0; k < tData::NUM_LIGHTNINGS; ++k) {
        char name[32];
        std::snprintf(name, sizeof(name), "letsarbLightning_%u", static_cast<unsigned>(k));
        stmp->lightningObject[k] =
            createInstance(stmp->level, "/characters/letsarb/letsarb_lighting/letsarbLightning.kvo", name);
        showObject(stmp->level, stmp->lightningObject[k], false);
    }
    stmp->firingSound = createSound("letsarb_fire");
    stmp->replicatingSound = createSound("letsarb_mirrorEffect");

    stmp->uvData = attachUvData(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    createDeathAnimation(stmp, nullptr);
    stmp->deathAnimationActiveFrameId = 0;

    cConfig config("ini/config/letsarb.ini");
    // The difficulty factor scales the walk and the lightnings but not the turning speed. With no
    // lightningSpeed in the file and a factor of 1.5, the lightnings fly at 300 * 1.5 = 450.
    const float factor = speedFactor(stmp->difficulty);
    stmp->speed = config.getFloat("speed", 0.0f) * factor;
    stmp->rotationSpeed = config.getFloat("rotationSpeed", 0.0f);
    stmp->radius = config.getFloat("radius", 19.0f);
    stmp->lightningRadius = config.getFloat("lightningRadius", 4.0f);
    stmp->lightningSpeed = config.getFloat("lightningSpeed", 300.0f) * factor;
    stmp->shootingTimeInterval = config.getFloat("shootingTimeInterval", 5.0f);
    stmp->animationFramesX = config.getByte("animationFramesX", 0);
    stmp->animationFramesY = config.getByte("animationFramesY", 0);
    stmp->animationFps = config.getFloat("animationFps", 10.0f);
    stmp->maxTimeBetweenReplication = config.getFloat("maxTimeBetweenReplication", 30.0f);
    stmp->maxLifeTime = config.getFloat("lifeTime", 15.0f);
    stmp->maxDistanceToCover = config.getFloat("maxDistanceToCover", 256.0f);
    stmp->deathAnimationFramesPerLine = config.getByte("deathAnimationFramesPerLine", 0);
    stmp->deathAnimationFramesTotal = config.getByte("deathAnimationFramesTotal", 0);
    stmp->deathAnimationFps = config.getFloat("deathAnimationFps", 10.0f);
    castleRandomBodyFrame(stmp);
    stmp->animationTimer = 0.0f;
    for (int8_t& lightning : stmp->lightningActive)
        lightning = 0;
    stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2);
    stmp->replicationTimer = 0.3f;
    stmp->replicationState = tData::REPLICATION_WAITING;

    if (stmp->isReplica) {
        stmp->replicaGlow = createInstance(stmp->level, "/characters/letsarb/fission_glow", nullptr);
        if (!stmp->replicaGlow) {
            LOG_DBG(GAME, 1, "Failed to duplicate /characters/letsarb/fission_glow");
        } else {
            showObject(stmp->level, stmp->replicaGlow, false);
            stmp->replicaGlowUvData = attachUvData(stmp->replicaGlow);
            if (cTransform* transform = stmp->replicaGlow->getTransform())
                transform->registerUpdatePointer(stmp->replicaGlowPos, cTransform::UPDATE_WORLD_POSITION);
        }
        stmp->replicaBlur = createInstance(stmp->level, "/characters/letsarb/fission_blur", nullptr);
        if (!stmp->replicaBlur) {
            LOG_DBG(GAME, 1, "Failed to duplicate /characters/letsarb/fission_blur");
        } else {
            showObject(stmp->level, stmp->replicaBlur, false);
            fadeObject(stmp->replicaBlur, BLUR_OPACITY);
        }
        // No death animation until the cycle sends the replica out.
        stmp->deathAnimationActiveFrameId = stmp->deathAnimationFramesTotal;
        // A replica leaves here, so it creates no replicas and init does not make it active.
        return;
    }

    stmp->deathAnimationActiveFrameId = 0;
    stmp->shootingTimer = stmp->shootingTimeInterval;
    stmp->lastActive = 1;
    stmp->active = 1;
    for (int i = 0; i < tData::NUM_REPLICAS; ++i) {
        IObject* replica = createInstance(stmp->level, LETSARB_FILE, nullptr);
        KV_ASSERT_AS(GAME, stmp->replicaData[i] == nullptr, "stmp->replicaData[i] == NULL");
        IScriptComponent* replicaScriptComponent = scriptComponentOf(replica);
        // On failure the slot keeps its null and Letsarb plays with fewer replicas; the loops over
        // replicaData allow for that.
        if (!KV_ASSERT_AS(GAME, replicaScriptComponent != nullptr, "replicaScriptComponent != NULL"))
            continue;
        IScriptEnvironment* replicaScriptEnvironment = environmentOf(replicaScriptComponent);
        if (!KV_ASSERT_AS(GAME, replicaScriptEnvironment != nullptr, "replicaScriptEnvironment != NULL"))
            continue;
        // The master keeps the address of the replica's own block and marks it here, after
        // createInstance has returned, so the replica's init must run later than this.
        stmp->replicaData[i] = dataOf(replicaScriptEnvironment);
        if (stmp->replicaData[i])
            stmp->replicaData[i]->isReplica = 1;
    }
    relistCapturables(stmp);
}

// The order in a frame is level fade, moment of death, death animation, pause, then movement. The
// death animation is stepped before the pause check and so runs on while the game is paused.
void cBrastel2LetsarbScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, {stmp->object}))
        return;
    const float dt = frameSeconds();
    // Swaps the body for the death animation. A replica not yet sent out has its frame index at
    // the total, so no animation appears for it.
    if (leftPlayNow(stmp)) {
        if (stmp->deathAnimationActiveFrameId < stmp->deathAnimationFramesTotal) {
            showObject(stmp->level, stmp->deathAnimationObj, true);
            placeObject(stmp->deathAnimationObj, stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2]);
            stmp->animationTimer = 0.0f;
        }
        showObject(stmp->level, stmp->object, false);
        // A dead replica counts as expired for the cycle.
        stmp->replicationTimer = stmp->maxLifeTime;
        showObject(stmp->level, stmp->replicaGlow, false);
        showObject(stmp->level, stmp->replicaBlur, false);
    }
    if (!stmp->active)
        stepDeathAnimation(stmp, stmp->deathAnimationFramesTotal, stmp->deathAnimationFramesPerLine, dt);
    if (game->paused) {
        pauseSound(stmp->replicatingSound);
        return;
    }
    // Comes before the body so that hitTest sees the lightnings' new positions. They are moved
    // even when their owner is dead, so a volley in the air flies on to its end.
    stepLightnings(stmp, game, dt);
    stepLetsarb(stmp, game, dt);
    if (stmp->isReplica)
        stepReplicaSpeed(stmp, dt);
    else
        stepReplication(stmp, dt);
    stepBodySheet(stmp, dt);
}

// Walks or flies the body for one frame, testing for the capturing line along the way, and lets
// the master start a volley. The position is worked out in p and written to the object once, after
// the loop.
void cBrastel2LetsarbScript::stepLetsarb(tData* stmp, tBrastel2GameScriptData* game, float dt)
{
    if (!stmp->active)
        return;
    glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    const uint8_t state = stmp->replicationState;
    const bool standing = state == tData::REPLICATION_TURNING || state == tData::REPLICATION_TREMBLING ||
                          state == tData::REPLICATION_GATHERING;
    const bool flying = state == tData::REPLICATION_SPLITTING || state == tData::REPLICATION_MERGING;
    // A body that stands still is tested too, because the player can draw the line into it. The
    // master stands while splitting and merging; only the replicas fly then.
    if (game->timeStopped || game->monsterStop || standing || (!stmp->isReplica && flying)) {
        hitTest(stmp, p);
        return;
    }
    const bool wandering = !flying;
    // Cuts a long frame into short moves with a hit test after each, so that a fast body does not
    // jump across the line. If the limit were 0.02, a frame of 0.05 would go as 0.02, 0.02 and
    // 0.01.
    for (float d = dt; d > 0.0f;) {
        const float s = std::min(d, LONGEST_SUB_STEP);
        if (wandering) {
            stmp->rot += (stmp->isMovingClockwise ? 1.0f : -1.0f) * stmp->rotationSpeed * s;
            if (stmp->rot > TWO_PI)
                stmp->rot -= TWO_PI;
            else if (stmp->rot < 0.0f)
                stmp->rot += TWO_PI;
        }
        // rot is a quarter turn behind the heading: at rot 0 the body moves along +y, at a quarter
        // turn along -x.
        const glm::vec2 direction = unitOrZero(std::cos(stmp->rot + HALF_PI), std::sin(stmp->rot + HALF_PI));
        glm::vec4 delta(direction * (stmp->speed * s), 0.0f, 0.0f);
        const glm::vec4 c = p + delta;
        // A merging replica is exempt, so the edge cannot stop it on its way.
        if (state != tData::REPLICATION_MERGING && isNearLevelEdge(game->captureArea, c, stmp->radius)) {
            stmp->isMovingClockwise = (kvRand() & 1) ? 1 : 0;
            if (wandering) {
                // Turns by 90 to 269 degrees: a remainder of 0 gives 90, one of 179 gives 269. The
                // sum may pass a full circle, which the wrap in the next wandering pass puts
                // right.
                stmp->rot += static_cast<float>(kvRand() % 180 + 90) * DEGREE;
            } else {
                stmp->rot += PI;
                if (stmp->rot > TWO_PI)
                    stmp->rot -= TWO_PI;
            }
            // The refused move is dropped, so the body spends this sub-step in place and tries the
            // new heading in the next.
            delta = glm::vec4(0.0f);
            // A splitting replica records each turn at the edge, in order, as the point c it was
            // refused. The first one also becomes currentBreakPoint. The points stay allocated
            // until freeBreakPoints deletes them.
            if (stmp->isReplica && state == tData::REPLICATION_SPLITTING) {
                auto* point = new tBreakPoint{c.x, c.y, nullptr};
                if (stmp->lastBreakPoint)
                    stmp->lastBreakPoint->next = point;
                stmp->lastBreakPoint = point;
                if (!stmp->firstBreakPoint) {
                    stmp->firstBreakPoint = point;
                    KV_ASSERT_AS(GAME, stmp->currentBreakPoint == nullptr, "stmp->currentBreakPoint == NULL");
                    stmp->currentBreakPoint = point;
                }
            }
        }
        // Without speed a flying replica has nowhere to go in this frame. The test is a negation
        // so that a speed that is not a number ends the loop too.
        if (flying && !(stmp->speed > 0.0f))
            break;
        p += delta;
        d -= s;
        // p is passed because the object, and with it objectPos, is moved only after the loop.
        hitTest(stmp, p);
    }
    placeObject(stmp->object, p.x, p.y, p.z);
    turnObject(stmp->object, wandering ? stmp->rot : 0.0f);

    // Only the master times volleys, and only while waiting or roaming; the replicas fire when it
    // calls them.
    if (stmp->isReplica || (state != tData::REPLICATION_WAITING && state != tData::REPLICATION_ROAMING))
        return;
    stmp->shootingTimer -= dt;
    // While a lightning is still in the air the timer simply stays below zero, and the volley goes
    // off in the first frame in which nobody holds it back.
    if (!(stmp->shootingTimer < 0.0f) || !canCastLightnings(stmp))
        return;
    // A dead replica with no lightning flying answers 1 and does not block the volley; the
    // castLightnings call below then does nothing for it.
    for (tData* replica : stmp->replicaData) {
        IScriptComponent* component = replicaComponent(replica);
        if (component && callScript(component, "canCastLightnings") != 1)
            return;
    }
    castLightnings(stmp);
    for (tData* replica : stmp->replicaData)
        callScript(replicaComponent(replica), "castLightnings");
}

bool cBrastel2LetsarbScript::canCastLightnings(const tData* stmp) const
{
    for (int8_t flying : stmp->lightningActive)
        if (flying)
            return false;
    return true;
}

// Starts a volley without showing it: stepLightnings makes each lightning visible when it first
// places it.
void cBrastel2LetsarbScript::castLightnings(tData* stmp)
{
    stmp->shootingTimer = stmp->shootingTimeInterval;
    playOnce(stmp->firingSound);
    const float c = std::cos(stmp->rot);
    const float s = std::sin(stmp->rot);
    for (int k = 0; k < tData::NUM_LIGHTNINGS; ++k) {
        stmp->lightningActive[k] = 1;
        // This is the vector (1, 1) times LIGHTNING_OFFSET, turned by rot. At rot 0 it lies at
        // (+offset, +offset) from the body, after a quarter turn at (-offset, +offset). The whole
        // volley starts there and parts by heading.
        stmp->lightningPosX[k] = stmp->objectPos[0] + LIGHTNING_OFFSET * (c - s);
        stmp->lightningPosY[k] = stmp->objectPos[1] + LIGHTNING_OFFSET * (s + c);
        stmp->lightningRot[k] = static_cast<float>(k) * RING_STEP;
    }
}

// Moves each flying lightning and retires it near the level edge or outside the field. While time
// is stopped they hang where they are and keep their active flags, which also holds back the next
// volley.
void cBrastel2LetsarbScript::stepLightnings(tData* stmp, tBrastel2GameScriptData* game, float dt)
{
    if (game->timeStopped)
        return;
    bool flying = false;
    for (int k = 0; k < tData::NUM_LIGHTNINGS; ++k) {
        if (!stmp->lightningActive[k])
            continue;
        const glm::vec2 heading = unitOrZero(std::cos(stmp->lightningRot[k]), std::sin(stmp->lightningRot[k]));
        const glm::vec4 q(stmp->lightningPosX[k] + heading.x * stmp->lightningSpeed * dt,
                          stmp->lightningPosY[k] + heading.y * stmp->lightningSpeed * dt, stmp->objectPos[2] + 0.5f,
                          0.0f);
        stmp->lightningPosX[k] = q.x;
        stmp->lightningPosY[k] = q.y;
        if (isNearLevelEdge(game->captureArea, q, stmp->lightningRadius) || q.x < 0.0f || q.x > FIELD_WIDTH ||
            q.y < 0.0f || q.y > FIELD_HEIGHT) {
            stmp->lightningActive[k] = 0;
            showObject(stmp->level, stmp->lightningObject[k], false);
        } else {
            placeObject(stmp->lightningObject[k], q.x, q.y, q.z);
            showObject(stmp->level, stmp->lightningObject[k], true);
            flying = true;
        }
    }
    // The one firing sound serves the whole volley, so it is cut only when the last lightning has
    // gone.
    if (stmp->firingSound && !flying)
        stopSound(stmp->firingSound);
}

// Sets collidedWithEnemy when the line being drawn comes within radius of the body or within
// lightningRadius of a lightning. Nothing is tested while the player is invulnerable or not
// capturing. The first hit ends the search, since one is enough.
void cBrastel2LetsarbScript::hitTest(tData* stmp, const glm::vec4& point)
{
    tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    if (!isVulnerable(player) || !player->isCapturing)
        return;
    const glm::vec4* line = player->linePoints();
    const uint32_t n = player->capturingLinePointArray.nElem;
    for (uint32_t i = 1; line && i <= n; ++i) {
        if (stmp->active && pointNearSegment(line[i - 1], line[i], point, stmp->radius)) {
            player->collidedWithEnemy = 1;
            return;
        }
        for (int k = 0; k < tData::NUM_LIGHTNINGS; ++k) {
            if (!stmp->lightningActive[k] || !stmp->lightningObject[k])
                continue;
            const glm::vec4 lightning(stmp->lightningPosX[k], stmp->lightningPosY[k], 0.0f, 0.0f);
            if (pointNearSegment(line[i - 1], line[i], lightning, stmp->lightningRadius)) {
                player->collidedWithEnemy = 1;
                // The lightning is used up by the hit; the others of the volley fly on.
                stmp->lightningActive[k] = 0;
                showObject(stmp->level, stmp->lightningObject[k], false);
                return;
            }
        }
    }
}

// Decides who dies when captured ground takes in this Letsarb. A replica simply becomes inactive.
// A master first looks for a living replica to take its place, and dies if there is none or if the
// replicas are in flight.
void cBrastel2LetsarbScript::handlePlayerCapture(tData* stmp)
{
    if (!isCapturedNow(captureAreaOf(stmp->gameScriptEnvironment), stmp->objectPos[0], stmp->objectPos[1], stmp->radius))
        return;
    bool survived = false;
    if (!stmp->isReplica) {
        const bool flying = stmp->replicationState == tData::REPLICATION_SPLITTING ||
                            stmp->replicationState == tData::REPLICATION_MERGING;
        for (tData* replica : stmp->replicaData) {
            IScriptComponent* replicaScriptComponent = replicaComponent(replica);
            if (!KV_ASSERT_AS(GAME, replicaScriptComponent != nullptr, "replicaScriptComponent != NULL"))
                continue;
            // Each replica settles its own capture first, so one caught in the same ground is
            // inactive by the next line and cannot stand in for the master.
            callScript(replicaScriptComponent, "handlePlayerCapture");
            if (!replica->active)
                continue;
            if (flying) {
                // Replicas on their way out or back die with Letsarb.
                replica->active = 0;
                continue;
            }
            // A roaming replica dies in Letsarb's place.
            const glm::vec3 master(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2]);
            // Both positions are copied before either object moves, because objectPos follows the
            // transform. Each keeps its own z: with the master at (100, 50) and the replica at
            // (300, 80), the replica dies at (100, 50) and the master goes on at (300, 80).
            const glm::vec3 other(replica->objectPos[0], replica->objectPos[1], replica->objectPos[2]);
            placeObject(replica->object, master.x, master.y, other.z);
            placeObject(stmp->object, other.x, other.y, master.z);
            replica->active = 0;
            survived = true;
            break;
        }
    }
    if (!survived)
        stmp->active = 0;
    reportPosition(stmp->level, "letsarbCapturedAtPosition", stmp->objectPos[0], stmp->objectPos[1]);
}

// Entry point for calls by name; the last argument is ignored. An unknown name or a missing block
// gives 0. Orders to a dead Letsarb return 1 without effect, while canCastLightnings returns its
// answer as 1 or 0.
int cBrastel2LetsarbScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!name || !stmp)
        return 0;
    if (std::strcmp(name, "castLightnings") == 0) {
        if (stmp->active)
            castLightnings(stmp);
        return 1;
    }
    if (std::strcmp(name, "canCastLightnings") == 0)
        return canCastLightnings(stmp) ? 1 : 0;
    if (std::strcmp(name, "handlePlayerCapture") == 0) {
        if (stmp->active)
            handlePlayerCapture(stmp);
        return 1;
    }
    return 0;
}

void cBrastel2LetsarbScript::freeBreakPoints(tData* stmp)
{
    for (tBreakPoint* point = stmp->firstBreakPoint; point;) {
        // Read before the delete, after which point may not be followed.
        tBreakPoint* next = point->next;
        delete point;
        point = next;
    }
    stmp->firstBreakPoint = nullptr;
    stmp->lastBreakPoint = nullptr;
    stmp->currentBreakPoint = nullptr;
}

// Searches the Letsarb scripts of the level and empties the slot that holds this block, so that no
// master keeps a pointer to a replica killed on its own. When the master does the killing, it has
// already emptied the slot and nothing is found.
void cBrastel2LetsarbScript::leaveMaster(tData* replica)
{
    ILevel* level = replica->level;
    const uint32_t n = level ? level->getNScriptComponents(LETSARB_SCRIPT) : 0;
    for (uint32_t i = 0; i < n; ++i)
        if (tData* master = dataOf(environmentOf(level->getScriptComponent(LETSARB_SCRIPT, i))))
            for (tData*& held : master->replicaData)
                if (held == replica)
                    held = nullptr;
}

// Both init and kill of a master call this, because each changes which Letsarb scripts exist and
// the game's list has to follow.
void cBrastel2LetsarbScript::relistCapturables(const tData* master)
{
    // A game that was killed holds no list (the level's clear kills it first): nothing to mend.
    const tBrastel2GameScriptData* game = gameOf(master->gameScriptEnvironment);
    if (game && game->capturableEntityScriptComponents)
        reportToLevel(master->level, "collectCapturableObjectScriptComponents", nullptr);
}

// Cuts the links to other objects first, then deletes the instances, points and sounds this block
// holds. The update pointers are unregistered while the block still exists, as the transform could
// otherwise write into freed memory.
void cBrastel2LetsarbScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (stmp->isReplica)
        leaveMaster(stmp);
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->unRegisterUpdatePointer(stmp->objectPos);
    detachUvData(stmp->object, stmp->uvData);
    if (stmp->replicaGlow) {
        if (cTransform* transform = stmp->replicaGlow->getTransform())
            transform->unRegisterUpdatePointer(stmp->replicaGlowPos);
    }
    detachUvData(stmp->replicaGlow, stmp->replicaGlowUvData);
    deleteInstance(stmp->level, stmp->replicaGlow);
    deleteInstance(stmp->level, stmp->replicaBlur);
    for (tData*& replica : stmp->replicaData) {
        // Deleting the replica runs its own kill, which frees its block: take the object first.
        IObject* object = replica ? replica->object : nullptr;
        replica = nullptr;
        deleteInstance(stmp->level, object);
    }
    for (IObject*& lightning : stmp->lightningObject)
        deleteInstance(stmp->level, lightning);
    // Done after the replicas are deleted, so the new list cannot name them.
    if (!stmp->isReplica)
        relistCapturables(stmp);
    freeBreakPoints(stmp);
    releaseSound(stmp->firingSound);
    releaseSound(stmp->replicatingSound);
    if (stmp->deathAnimationObj)
        killDeathAnimation(stmp);
}
