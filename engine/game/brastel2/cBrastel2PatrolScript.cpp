/*
 * Walks a patrol along a path graph and lets it strike the player's capture line. init prepares
 * the figure, its animations and the first leg. After that step runs the death animation, the
 * movement and the body animation in that order. startLeg stores the two end nodes and the squared
 * length of a leg, and stepMovement reads them to notice when the leg is done and asks for the
 * next one. What a patrol remembers between calls is in its environment block, so init has to fill
 * that block before step can move anything.
 */
#include "engine/game/brastel2/cBrastel2PatrolScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cGraph.h"
#include "engine/base/cTransform.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <tuple>
#include <utility>

namespace {

constexpr const char* BRASTEL2_PATROL_STRUCT_NAME = "cBrastel2PatrolScriptNativeStruct";

// The position starts as zeros, so a node that writes nothing reads as the origin. The node is
// dereferenced unchecked, so callers must pass a non-null one.
glm::vec4 positionOf(IGraphNode* node)
{
    glm::vec4 position(0.0f);
    node->getPosition(position);
    return position;
}

} // namespace

// The rows follow the declaration order of tBrastel2PatrolScriptData. The type strings are written
// by hand, so a field that is added, moved or retyped there needs its row changed here too.
cBrastel2PatrolScriptNativeStruct::cBrastel2PatrolScriptNativeStruct()
    : NativeStruct(BRASTEL2_PATROL_STRUCT_NAME, sizeof(tBrastel2PatrolScriptData))
{
    using T = tBrastel2PatrolScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, currWaypoint, "IGraphNode*");
    NATIVE_STRUCT_MEMBER(T, nextWaypoint, "IGraphNode*");
    NATIVE_STRUCT_MEMBER(T, patrolDistanceSquare, "float");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, isMovingForwardInGraph, "int8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationWidth, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationHeight, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, canBeKilledByPowerup, "uint8");
    // Six single bytes follow the two uint16 sizes, 10 bytes together; these two make it 12 and
    // keep the next float on a four-byte boundary.
    NATIVE_STRUCT_MEMBER(T, padding, "char[2]");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFps, "float");
    addTailPadding();
}

cBrastel2PatrolScript::cBrastel2PatrolScript() : cBrastel2ActorScript(BRASTEL2_PATROL_STRUCT_NAME) {}

cBrastel2PatrolScript::tData* cBrastel2PatrolScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_PATROL_STRUCT_NAME);
}

// The heading is taken from where the figure stands now, not from the node it left, because a leg
// can begin slightly off its node.
void cBrastel2PatrolScript::headToward(tData* stmp, float x, float y)
{
    const glm::vec2 d = directionOf(x - stmp->objectPos[0], y - stmp->objectPos[1]);
    turnObject(stmp->object, headingOf(d.x, d.y));
}

void cBrastel2PatrolScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->gameScriptEnvironment = levelScriptEnvironment(stmp->level);
    const tBrastel2GameScriptData* game = gameOf(stmp->gameScriptEnvironment);
    // Looked up through the game block, so the line above has to run first. Without a game block
    // the patrol keeps a null player environment.
    stmp->playerScriptEnvironment = game ? game->playerControlScriptEnvironment : nullptr;
    stmp->difficulty = difficultyOf(stmp->gameScriptEnvironment);
    if (!KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return;
    showObject(stmp->level, stmp->object, true);
    // Registered before the first placeObject, so that the placements below can already reach
    // objectPos, which headToward and stepMovement read.
    if (cTransform* transform = stmp->object->getTransform())
        transform->registerUpdatePointer(stmp->objectPos, cTransform::UPDATE_WORLD_POSITION);
    stmp->initPosition[2] = PATROL_Z;
    placeObject(stmp->object, stmp->initPosition[0], stmp->initPosition[1], PATROL_Z);
    turnObject(stmp->object, headingOf(stmp->initRotation[0], stmp->initRotation[1]));

    stmp->uvData = attachUvData(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    createDeathAnimation(stmp, "dragonDeath");

    stmp->deathAnimationActiveFrameId = 0;
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->animationTimer = 0.0f;
    stmp->canBeKilledByPowerup = 1;
    cConfig config("ini/config/patrol.ini");
    castleReadBodyConfig(stmp, config);
    // A count missing from the file becomes 0, and then the frame total that step multiplies out
    // is 0 as well.
    stmp->deathAnimationFramesX = config.getByte("deathAnimationFramesX", 0);
    stmp->deathAnimationFramesY = config.getByte("deathAnimationFramesY", 0);
    stmp->deathAnimationFps = config.getFloat("deathAnimationFps", 30.0f);
    castleRandomBodyFrame(stmp);

    unsigned number = 0;
    const char* name = stmp->object->getObjectName();
    // An object named "patrol.7" yields 7 and so the graph "graph.path.0007". With any other form
    // of name init ends here and the patrol keeps the place set from initPosition.
    if (!name || std::sscanf(name, "patrol.%u", &number) != 1 || !stmp->level)
        return;
    char graphName[32];
    std::snprintf(graphName, sizeof(graphName), "graph.path.%04u", number);
    cGraph* graph = stmp->level->getGraph(graphName);
    // A leg needs two ends, so a graph of one node counts as no graph.
    if (!graph || graph->getNumNodes() <= 1)
        return;
    // The first node goes into nextWaypoint because startLeg begins by moving that pointer into
    // currWaypoint.
    stmp->nextWaypoint = graph->getNodes()[0];
    const glm::vec4 start = positionOf(stmp->nextWaypoint);
    placeObject(stmp->object, start.x, start.y, PATROL_Z);
    stmp->isMovingForwardInGraph = 1;
    startLeg(stmp);
}

void cBrastel2PatrolScript::startLeg(tData* stmp)
{
    stmp->currWaypoint = stmp->nextWaypoint;
    IGraphNode* from = stmp->currWaypoint;
    if (!from)
        return;
    // Count and array are fetched as a pair from the same side of the node, so the count is the
    // bound of the array it comes with.
    auto links = [from](bool forward) {
        return forward ? std::make_pair(from->getNumLinks(), from->getLinks())
                       : std::make_pair(from->getNumLinkedNodes(), from->getLinkedNodes());
    };
    auto [count, nodes] = links(stmp->isMovingForwardInGraph != 0);
    if (count == 0) {
        // A dead end sends the patrol back the way it came.
        stmp->isMovingForwardInGraph = stmp->isMovingForwardInGraph ? 0 : 1;
        std::tie(count, nodes) = links(stmp->isMovingForwardInGraph != 0);
    }
    if (count == 0 || !nodes) {
        // A node without any link: the patrol stops there.
        stmp->nextWaypoint = nullptr;
        return;
    }
    // The cast to unsigned comes before the remainder, so the index cannot be negative: a draw of
    // 7 among 3 links picks index 1.
    stmp->nextWaypoint = nodes[static_cast<uint32_t>(kvRand()) % count];
    const glm::vec4 a = positionOf(from);
    const glm::vec4 b = positionOf(stmp->nextWaypoint);
    const glm::vec3 leg = glm::vec3(b) - glm::vec3(a);
    // Kept squared so that stepMovement can compare without a square root: a leg of 30 by 40 is
    // stored as 2500.
    stmp->patrolDistanceSquare = glm::dot(leg, leg);
    headToward(stmp, b.x, b.y);
}

void cBrastel2PatrolScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, stmp->object))
        return;
    const float dt = frameSeconds();
    if (leftPlayNow(stmp))
        startDeathAnimation(stmp);
    // This stands ahead of the pause test, so a death animation goes on while the game is paused.
    if (!stmp->active)
        stepDeathAnimation(stmp, stmp->deathAnimationFramesX * stmp->deathAnimationFramesY, stmp->deathAnimationFramesX,
                           dt);
    if (game->paused)
        return;
    stepMovement(stmp, game, dt);
    // Only timeStopped freezes the body frames. Under monsterStop alone the patrol stands still
    // but stays animated.
    if (stmp->active && !game->timeStopped)
        castleStepBodySheet(stmp, dt);
}

void cBrastel2PatrolScript::stepMovement(tData* stmp, tBrastel2GameScriptData* game, float dt)
{
    if (!stmp->active)
        return;
    glm::vec4 p(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    // A halted patrol still tests the line, so drawing into a standing patrol counts as a hit.
    if (game->timeStopped || game->monsterStop) {
        hitTest(stmp, p);
        return;
    }
    if (!stmp->currWaypoint || !stmp->nextWaypoint)
        return;
    // A long frame is cut into slices, each with its own hit test, so the line is tested along the
    // way and not just at the end. A frame of 2.5 times LONGEST_SUB_STEP takes three passes: two
    // full and one half.
    for (float d = dt; d > 0.0f;) {
        const float s = std::min(d, LONGEST_SUB_STEP);
        d -= s;
        // A leg begun in an earlier slice may have found no next node; the remaining slices then
        // only test the line.
        if (!stmp->currWaypoint || !stmp->nextWaypoint) {
            hitTest(stmp, p);
            continue;
        }
        glm::vec4 target = positionOf(stmp->nextWaypoint);
        target.z = p.z;
        target.w = 0.0f;
        glm::vec4 from = positionOf(stmp->currWaypoint);
        from.z = p.z;
        const glm::vec3 walked = glm::vec3(p) - glm::vec3(from);
        if (target.x == p.x && target.y == p.y && target.z == p.z) {
            startLeg(stmp);
        } else if (glm::dot(walked, walked) >= stmp->patrolDistanceSquare) {
            startLeg(stmp);
        } else {
            const glm::vec2 direction = unitOrZero(target.x - p.x, target.y - p.y);
            const glm::vec4 c = p + glm::vec4(direction * (stmp->speed * s), 0.0f, 0.0f);
            // The candidate point is tested before it is taken, so a refused step leaves both p
            // and the figure where they were.
            if (isNearLevelEdge(game->captureArea, c, stmp->radius)) {
                stmp->isMovingForwardInGraph = stmp->isMovingForwardInGraph ? 0 : 1;
                startLeg(stmp);
            } else {
                p = c;
                placeObject(stmp->object, p.x, p.y, p.z);
            }
        }
        hitTest(stmp, p);
    }
}

void cBrastel2PatrolScript::hitTest(tData* stmp, const glm::vec4& point)
{
    if (!stmp->active)
        return;
    const tCircle body = {point, stmp->radius};
    hitCaptureLine(playerOf(stmp->playerScriptEnvironment), &body, 1);
}

int cBrastel2PatrolScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!isCaptureCall(name))
        return 0;
    // The member pointers tell the shared helper where this block keeps its game environment and
    // position.
    reportCapture(dataOf(environment), &tData::gameScriptEnvironment, &tData::objectPos, "patrolCapturedAtPosition");
    return 1;
}

void cBrastel2PatrolScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    killEnemyBody(stmp);
}
