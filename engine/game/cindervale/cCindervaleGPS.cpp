/*
 * Keeps track of where cars and other objects are on a closed loop of graph nodes, and derives
 * race data from it. setMap attaches a record to each node it walks, so it comes before
 * setCheckpoints and update. Each update moves the objects and cars along the nodes, then works
 * out places, drafting, checkpoints, the predicted place and optionally the AI pairing, each stage
 * reading what earlier ones stored. Results go straight into the scripts' own parameter blocks.
 * The per-car vectors share one index, and car 0 is treated as the player.
 */
#include "engine/game/cindervale/cCindervaleGPS.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cGraph.h"
#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleAiControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarControlScript.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/script/IScript.h"
#include "engine/sound/ISound.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdlib>

namespace {

using tAiStruct = cCindervaleAiControlScriptNativeStruct::tStruct;

// Value of the loop script's "raceMode" in which the first crossing of the start point hands
// control to the cars.
constexpr int32_t RACE_MODE_RUN_OUT = 2;
// Value of a car's finished field that takes it out of the ranking; any other value, zero or not,
// is still ranked.
constexpr int32_t FINISHED_PLACE = 100;

glm::vec3 positionOf(IGraphNode* node)
{
    glm::vec4 position(0.0f);
    node->getPosition(position);
    return glm::vec3(position);
}

// A zero vector comes back unchanged instead of being divided by zero, so dot products with it
// give 0 and fail the direction thresholds used below.
glm::vec3 cindervaleGPSSafeNormalize(const glm::vec3& v)
{
    const float length = glm::length(v);
    return length > 0.0f ? v / length : v;
}

glm::vec3 vec(const float* v)
{
    return glm::vec3(v[0], v[1], v[2]);
}

// The single node a point links to; reported when there is not exactly one.
IGraphNode* outgoing(IGraphNode* node, const char* text)
{
    if (!KV_ASSERT_AS(GAME, node && node->getNumLinks() == 1, text))
        return nullptr;
    return node->getLinks()[0];
}

// Counterpart of outgoing for stepping backwards. A node reached from several others gives null,
// and the caller then leaves the object where it is.
IGraphNode* incoming(IGraphNode* node)
{
    if (!KV_ASSERT_AS(GAME, node && node->getNumLinkedNodes() == 1, "currentNode->getNLink() == 1"))
        return nullptr;
    return node->getLinkedNodes()[0];
}

// Whether a position lies between two points: the directions to them are opposed.
bool liesBetween(const glm::vec3& position, const glm::vec3& a, const glm::vec3& b)
{
    // Below -0.5 means the two directions are more than 120 degrees apart, so a point somewhat
    // beside the segment still counts. With a at 0 and b at 10, a point halfway and 2 to the side
    // gives -21/29, about -0.72, and matches; 4 to the side gives -9/41, about -0.22, and does
    // not. A point exactly on a or b gives 0 and does not match.
    return glm::dot(cindervaleGPSSafeNormalize(position - a), cindervaleGPSSafeNormalize(position - b)) < -0.5f;
}

IScriptEnvironment* scoringOf(const cCindervaleCarControlScriptNativeStruct::tStruct* car)
{
    return car ? car->scoringEnvironment : nullptr;
}

// Scoring values are looked up by name, so a car without a scoring environment, or one lacking the
// member, yields the fallback rather than an error.
float scoringFloat(IScriptEnvironment* scoring, const char* name, float fallback = 0.0f)
{
    const float* value = scoring ? floatParameter(scoring, name) : nullptr;
    return value ? *value : fallback;
}

// A missing environment or member drops the write silently, so callers need not check first.
void setScoringFloat(IScriptEnvironment* scoring, const char* name, float value)
{
    if (float* member = scoring ? floatParameter(scoring, name) : nullptr)
        *member = value;
}

// The parameter type is checked before the cast; an environment that is null or has no such struct
// gives null, which updateAiPairing takes as a reason to skip the pair.
tAiStruct* aiOf(IScriptEnvironment* environment)
{
    if (!environment ||
        environment->getParameterType(cCindervaleAiControlScriptNativeStruct::NAME) != IScript::SCRIPT_PARAMETER_STRUCT)
        return nullptr;
    return static_cast<tAiStruct*>(environment->getParameter(cCindervaleAiControlScriptNativeStruct::NAME));
}

} // namespace

// The record lives in the node's user data. Null comes back for no node and for a node without a
// record, so callers test the result.
cCindervaleGPS::tMapPoint* cCindervaleGPS::mapPointOf(void* node)
{
    return node ? static_cast<tMapPoint*>(static_cast<IGraphNode*>(node)->getUserData()) : nullptr;
}

// The index is not checked here and must be below the number of cars. The result can be null for a
// car whose environment holds no data, which is why every loop tests it.
cCindervaleGPS::tStruct* cCindervaleGPS::car(int index) const
{
    return cCindervaleCarControlScript::dataOf(carEnvironments[static_cast<size_t>(index)]);
}

void cCindervaleGPS::setMap(cGraph* newGraph, const glm::vec3& startPosition, const glm::vec3& midpointPosition)
{
    graph = newGraph;
    firstMapPoint = nullptr;
    trackLength = 0.0f;
    // The cars' node pointers refer to the old graph, so they are cleared before anything can
    // return; the next update then searches the new graph for the nearest node.
    for (size_t i = 0; i < carEnvironments.size(); i++)
        if (tStruct* c = car(static_cast<int>(i)))
            c->currentMapPoint = c->nextMapPoint = nullptr;
    if (!graph || graph->getNumNodes() == 0)
        return;
    // The loop starts at the node nearest the start position. That node gets index 0, and passing
    // it is what counts a lap.
    float nearest = FLT_MAX;
    for (uint32_t i = 0; i < graph->getNumNodes(); i++) {
        const float distance = glm::length(positionOf(graph->getNodes()[i]) - startPosition);
        if (distance < nearest) {
            nearest = distance;
            firstMapPoint = graph->getNodes()[i];
        }
    }
    IGraphNode* point = firstMapPoint;
    float s = 0.0f;
    int index = 0;
    while (point) {
        IGraphNode* next = outgoing(point, "nLink == 1");
        if (!next)
            break;
        // Zeroed memory matters: checkpoint 0 means none, and a passTime of 0 means that car has
        // not yet left the point.
        auto* record = static_cast<tMapPoint*>(std::calloc(1, sizeof(tMapPoint)));
        if (!record)
            break;
        const glm::vec3 p = positionOf(point);
        const glm::vec3 n = positionOf(next);
        const glm::vec3 direction = cindervaleGPSSafeNormalize(n - p);
        record->index = index;
        record->distanceFromStart = s;
        for (int k = 0; k < 3; k++) {
            record->direction[k] = direction[k];
            record->position[k] = p[k];
        }
        // The plane through the point, square to the direction of travel. Subtracting this offset
        // from dot(direction, position) gives the signed distance past the point, which
        // refreshObjectGraphNodes tests.
        record->planeOffset = glm::dot(direction, p);
        record->isMidpoint = liesBetween(midpointPosition, p, n) ? 1 : 0;
        point->setUserData(record);
        // Added before the closing test, so the stretch from the last node back to the first is
        // part of trackLength. Nodes at 0, 400 and 700 with a closing stretch of 300 give 1000.
        s += glm::length(n - p);
        index++;
        if (next == firstMapPoint)
            break;
        // Bounds the walk when the links never lead back to the first node. The points recorded so
        // far stay in use, and trackLength is the length walked up to here.
        if (!KV_ASSERT_AS(GAME, index != MAX_MAP_POINTS, "nodeIdx != 1000"))
            break;
        point = next;
    }
    trackLength = s;
}

// Needs the records made by setMap, and has to be called again after each setMap because new
// records carry no checkpoints.
void cCindervaleGPS::setCheckpoints(const glm::vec3* positions, uint8_t count)
{
    if (!KV_ASSERT_AS(GAME, firstMapPoint != nullptr, "firstNode != NULL"))
        return;
    IGraphNode* point = firstMapPoint;
    // The guard ends the walk on a graph that loops without returning to the first point.
    for (int guard = 0; point && guard < MAX_MAP_POINTS; guard++) {
        IGraphNode* next = outgoing(point, "nLink == 1");
        tMapPoint* record = mapPointOf(point);
        if (!next || !record)
            break;
        record->checkpoint = 0;
        for (uint8_t c = 0; c < count; c++) {
            if (liesBetween(positions[c], positionOf(point), positionOf(next))) {
                // Stored as the index plus one, since 0 stands for no checkpoint: positions[0]
                // becomes checkpoint 1. If several positions match one stretch, the lowest index
                // wins.
                record->checkpoint = static_cast<uint8_t>(c + 1);
                break;
            }
        }
        point = next;
        if (point == firstMapPoint)
            break;
    }
}

bool cCindervaleGPS::addCar(cCindervaleScriptComponent* component)
{
    if (!component)
        return false;
    // The limit protects the arrays sized or indexed by car, such as drafted in updateDrafting.
    if (carEnvironments.size() >= MAX_CARS) {
        LOG_WRN(GAME, "The GPS follows at most %d cars: car %u is not followed.", MAX_CARS,
                static_cast<unsigned>(carEnvironments.size()));
        return false;
    }
    IScriptEnvironment* environment = component->getEnvironment();
    tStruct* c = cCindervaleCarControlScript::dataOf(environment);
    KV_ASSERT_AS(GAME, c != nullptr, "currentMapPoint != NULL");
    KV_ASSERT_AS(GAME, c != nullptr, "nextMapPoint != NULL");
    if (c)
        c->currentMapPoint = c->nextMapPoint = nullptr;
    // All five vectors grow together, even when the car has no data, so that one index means the
    // same car in each of them.
    carEnvironments.push_back(environment);
    aiEnvironments.push_back(component->getAiEnvironment());
    lastCarPositions.push_back(glm::vec3(0.0f));
    lastCarMapPoints.push_back(nullptr);
    carDistances.push_back(0.0f);
    return true;
}

// An object takes part through named script parameters instead of the car struct. It is stored
// even if a pointer parameter is missing; update checks again and passes over it.
void cCindervaleGPS::addObject(IScriptEnvironment* environment)
{
    if (!environment)
        return;
    for (const char* name : {"currentMapPoint", "nextMapPoint"}) {
        const bool present = environment->getParameterSize(name) >= sizeof(void*);
        if (KV_ASSERT_AS(GAME, present, name[0] == 'c' ? "currentMapPoint != NULL" : "nextMapPoint != NULL"))
            *static_cast<void**>(environment->getParameter(name)) = nullptr;
    }
    objectEnvironments.push_back(environment);
}

// Moves an object by at most one node per call and returns its distance along the track, laps
// included. The node pointers and lap count are references to the script's own values, so they
// change in place; a null current asks for a fresh search.
float cCindervaleGPS::refreshObjectGraphNodes(void*& current, void*& next, const float* position, int32_t& laps)
{
    const glm::vec3 p = vec(position);
    if (!current) {
        float nearest = FLT_MAX;
        for (uint32_t i = 0; graph && i < graph->getNumNodes(); i++) {
            IGraphNode* node = graph->getNodes()[i];
            // A node without a way out cannot serve as current, because there would be no next
            // point to head for.
            if (node->getNumLinks() == 0)
                continue;
            const float distance = glm::length(positionOf(node) - p);
            if (distance < nearest) {
                nearest = distance;
                current = node;
            }
        }
        if (!current)
            return 0.0f;
        next = outgoing(static_cast<IGraphNode*>(current), "currentNode->getNLinkedNodes() == 1");
    } else {
        const tMapPoint* mc = mapPointOf(current);
        const tMapPoint* mn = mapPointOf(next);
        // The 0.1 margin on both sides stops an object near a plane from flipping between nodes.
        // If the next plane is at 50, it is passed at 50.2, and the object steps back only once it
        // drops below 49.9.
        if (mn && glm::dot(vec(mn->direction), p) - mn->planeOffset > 0.1f) {
            IGraphNode* after = outgoing(static_cast<IGraphNode*>(next), "currentNode->getNLinkedNodes() == 1");
            current = next;
            next = after;
            // mn still refers to the point just passed, so index 0 here means that the start point
            // was crossed going forwards.
            if (mn->index == 0) {
                const int32_t* raceMode = loopScriptEnvironment ? intParameter(loopScriptEnvironment, "raceMode") : nullptr;
                // The first such crossing, by whichever car or object makes it, gives control to
                // all cars at once, not just to the one that crossed.
                if (laps == 0 && raceMode && *raceMode == RACE_MODE_RUN_OUT) {
                    for (size_t i = 0; i < carEnvironments.size(); i++)
                        if (tStruct* c = car(static_cast<int>(i)))
                            c->haveControl = 1;
                    LOG_DBG(GAME, 1, "RACE STARTED ! ! !");
                }
                laps++;
            }
        } else if (mc && glm::dot(vec(mc->direction), p) - mc->planeOffset < -0.1f) {
            if (IGraphNode* before = incoming(static_cast<IGraphNode*>(current))) {
                current = before;
                next = outgoing(before, "currentNode->getNLinkedNodes() == 1");
                const tMapPoint* newNext = mapPointOf(next);
                // Backing over the start point takes back the lap that crossing it gave, so
                // driving to and fro gains nothing. The count stops at 0.
                if (newNext && newNext->index == 0 && laps >= 1)
                    laps--;
            }
        }
    }
    const tMapPoint* mr = mapPointOf(current);
    if (!mr)
        return 0.0f;
    // Distance of the point, plus the progress beyond it along its direction, plus whole laps. A
    // point at 300, 12 units of progress, 2 laps and a track of 1000 give 2312. Places and gaps
    // compare this one number.
    return mr->distanceFromStart + glm::dot(p - vec(mr->position), vec(mr->direction)) + laps * trackLength;
}

void cCindervaleGPS::update()
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    const float dt = timer ? timer->getDeltaSeconds() : 0.0f;
    if (!graph)
        return;
    for (IScriptEnvironment* object : objectEnvironments) {
        void** current = object->getParameterSize("currentMapPoint") >= sizeof(void*)
                             ? static_cast<void**>(object->getParameter("currentMapPoint"))
                             : nullptr;
        void** next = object->getParameterSize("nextMapPoint") >= sizeof(void*)
                          ? static_cast<void**>(object->getParameter("nextMapPoint"))
                          : nullptr;
        int32_t* laps = intParameter(object, "laps");
        const float* position =
            object->getParameterSize("worldPosition") >= 3 * sizeof(float) ? floatParameter(object, "worldPosition") : nullptr;
        if (!current || !next || !laps || !position)
            continue;
        const float distance = refreshObjectGraphNodes(*current, *next, position, *laps);
        if (float* fromStart = floatParameter(object, "distanceFromStart"))
            *fromStart = distance;
    }
    const int n = static_cast<int>(carEnvironments.size());
    for (int i = 0; i < n; i++) {
        tStruct* c = car(i);
        if (!c)
            continue;
        // A one-shot request from the car's script: clearing the nodes makes the call below search
        // for the nearest one again. The lap count is kept.
        if (c->resetGPS == 1) {
            c->resetGPS = 0;
            c->currentMapPoint = c->nextMapPoint = nullptr;
        }
        carDistances[i] = refreshObjectGraphNodes(c->currentMapPoint, c->nextMapPoint, c->worldPosition, c->laps);
        // Car 0 stands in for a target id that is out of range. Having the lowest index, its
        // distance has already been refreshed in this pass.
        const uint32_t target = c->targetCarID < static_cast<uint32_t>(n) ? c->targetCarID : 0;
        c->distanceFromPlayerCar = carDistances[i] - carDistances[target];
        // A race of no laps, or a path of no length, is driven in full from the start.
        const float whole = nRaceLap * trackLength;
        // The first crossing of the start raises laps to 1, so one track length is taken off the
        // distance. With 3 laps of 1000 and a distance of 2500, p is (3000 - 1500) / 3000, or 50,
        // and the car has completed 50 percent. Before the first crossing p can exceed 100; the
        // clamp turns that into 0 percent completed.
        float p = cindervaleQuotient(whole - (carDistances[i] - trackLength), whole, 0.0f) * 100.0f;
        p = clampFloat(p, 0.0f, 100.0f);
        c->raceCompletedInPercentage = 100.0f - p;
        // A zero vector marks a car with no earlier position, for which no movement can be worked
        // out.
        if (lastCarPositions[i] != glm::vec3(0.0f) && c->currentMapPoint && c->nextMapPoint) {
            const glm::vec3 moved = vec(c->worldPosition) - lastCarPositions[i];
            const glm::vec3 track = positionOf(static_cast<IGraphNode*>(c->nextMapPoint)) -
                                    positionOf(static_cast<IGraphNode*>(c->currentMapPoint));
            // Steps of 0.01 or less do not count as driving the wrong way, so a standing car's
            // timer runs down. Time builds up against the track and drains otherwise, and the cap
            // of 7 limits how long it takes to clear.
            if (glm::length(moved) > 0.01f && glm::dot(cindervaleGPSSafeNormalize(moved), cindervaleGPSSafeNormalize(track)) < 0.0f)
                c->wrongWayTime += dt;
            else
                c->wrongWayTime -= dt;
            c->wrongWayTime = std::clamp(c->wrongWayTime, 0.0f, 7.0f);
        }
        lastCarPositions[i] = vec(c->worldPosition);
    }
    // A second pass, because the ranking needs every car's distance from this update.
    for (int j = 0; j < n; j++) {
        tStruct* c = car(j);
        if (!c)
            continue;
        if (c->finished == FINISHED_PLACE) {
            c->playerPos = 0;
            continue;
        }
        // A car out of the race (a LAN player who dropped out) stands still where it left: it is
        // ahead of nobody.
        int ahead = 0;
        for (int k = 0; k < n; k++) {
            const tStruct* other = car(k);
            if (carDistances[k] > carDistances[j] && !(other && other->finished == FINISHED_PLACE))
                ahead++;
        }
        // Only strictly greater distances count, so cars level with each other share a place.
        c->playerPos = 1 + ahead;
    }
    // Drafting adds dt to timers, so a NaN, negative or very long frame is brought into 0 to 1
    // second first.
    updateDrafting(std::isnan(dt) ? 0.0f : std::clamp(dt, 0.0f, 1.0f));
    for (int i = 0; i < n; i++) {
        tStruct* c = car(i);
        const tMapPoint* point = c ? mapPointOf(c->currentMapPoint) : nullptr;
        // Written only on stretches that hold a checkpoint, so the car keeps the last id in
        // between.
        if (point && point->checkpoint != 0)
            c->currentCheckpointId = point->checkpoint;
    }
    const float now = timer ? timer->getSeconds() : 0.0f;
    if (n > 0) {
        tStruct* player = car(0);
        const tMapPoint* point = player ? mapPointOf(player->currentMapPoint) : nullptr;
        // The player stays on the midpoint stretch for many updates; the 20 second gap keeps the
        // message and sound from repeating on each of them.
        if (point && point->isMidpoint && now - lastPredictionTime > 20.0f) {
            player->printPredictedPosition = 1;
            lastPredictionTime = now;
            if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
                sound->playSound("position_prediction");
        }
    }
    updatePrediction(now);
    if (aiPairing)
        updateAiPairing();
}

// Works in three passes: clear last update's results, compare each ordered pair of cars, then move
// the draftingActive timers. Both orders of a pair are visited, so each car takes the role of a
// and of b.
void cCindervaleGPS::updateDrafting(float dt)
{
    const int n = static_cast<int>(carEnvironments.size());
    bool drafted[MAX_CARS] = {};
    for (int i = 0; i < n; i++) {
        tStruct* c = car(i);
        if (!c)
            continue;
        setScoringFloat(c->scoringEnvironment, "scoringDraft", 0.0f);
        c->draftingDistance = 0.0f;
        // FLT_MAX means no car within the cone, and lets the std::min calls below keep the
        // smallest distance.
        c->draftDistance = FLT_MAX;
        c->canUseSpeedMatch = 0;
        c->draftingCar = nullptr;
    }
    for (int ia = 0; ia < n; ia++) {
        tStruct* a = car(ia);
        if (!a || a->finished != 0)
            continue;
        for (int ib = 0; ib < n; ib++) {
            tStruct* b = car(ib);
            if (ib == ia || !b || !b->scoringEnvironment || b->finished != 0)
                continue;
            const glm::vec3 pa = vec(a->worldPosition);
            const glm::vec3 pb = vec(b->worldPosition);
            const float d = glm::length(pa - pb);
            // The first row of the rotation is the car's forward axis, so f is near 1 when b is
            // straight behind a, and g is near 1 when b is straight ahead.
            const glm::vec3 axis = vec(a->worldRotation);
            const float f = glm::dot(cindervaleGPSSafeNormalize(pa - pb), axis);
            const float g = glm::dot(cindervaleGPSSafeNormalize(pb - pa), axis);
            // 0.99 is a cone of about 8 degrees behind a; the test for a car ahead, 0.93, is wider
            // at about 22 degrees.
            if (f >= 0.99f) {
                // b rides in a's wake.
                // A score file without a wake's length gives no wake.
                const float reach = scoringFloat(b->scoringEnvironment, "draftingDistance");
                float r = cindervaleQuotient(d, reach, 1.0f);
                r = std::isnan(r) ? 0.0f : std::clamp(r, 0.0f, 1.0f);
                // Strongest close up and fading to nothing at the wake's end: a reach of 20 and a
                // distance of 5 give 0.75, while 20 or more gives 0.
                float draft = 1.0f - r;
                if (draft < 0.001f)
                    draft = 0.0f;
                setScoringFloat(b->scoringEnvironment, "scoringDraft", draft);
                b->draftDistance = std::min(b->draftDistance, d);
            }
            if (g >= 0.93f) {
                a->draftDistance = std::min(a->draftDistance, d);
                a->draftingCar = b;
                a->canUseSpeedMatch = 1;
            }
            // Only pairs that include car 0 count here; two other cars drafting each other do not
            // set the flag.
            if (scoringFloat(b->scoringEnvironment, "scoringDraft") != 0.0f && (ia == 0 || ib == 0))
                drafted[ia] = true;
            // Here 0 means not set yet, as cleared above, so the field ends up as the distance to
            // the nearest unfinished car in any direction.
            if (d < b->draftingDistance || b->draftingDistance == 0.0f)
                b->draftingDistance = d;
            const float sum = a->draftingActive + b->drafting;
            b->drafting = std::isnan(sum) ? 0.0f : std::clamp(sum, 0.0f, 1.0f);
            if (ib == 0) {
                b->draftingVelocity = a->velocity;
                b->draftingCarFrontLeftBreakForce = a->wheelFrontLeftBrakeForce;
                b->draftingCarFrontRightBreakForce = a->wheelFrontRightBrakeForce;
                b->draftingCarRearLeftBreakForce = a->wheelRearLeftBrakeForce;
                b->draftingCarRearRightBreakForce = a->wheelRearRightBrakeForce;
                b->draftingCarFrontLeftTorque = a->wheelFrontLeftTorque;
                b->draftingCarFrontRightTorque = a->wheelFrontRightTorque;
                b->draftingCarRearLeftTorque = a->wheelRearLeftTorque;
                b->draftingCarRearRightTorque = a->wheelRearRightTorque;
                b->draftingCarBrake = a->brakePedal;
            }
        }
    }
    for (int i = 0; i < n; i++) {
        tStruct* c = car(i);
        if (!c)
            continue;
        // Rises or falls by the frame time within 0 to 1, so a full change takes one second and a
        // brief break in drafting does not reset it.
        const float active = c->draftingActive + (drafted[i] ? dt : -dt);
        c->draftingActive = std::isnan(active) ? 0.0f : std::clamp(active, 0.0f, 1.0f);
    }
}

// Measures time gaps from when cars left the same map point. The loop at the end must stay last:
// the comparisons need the previous update's points to notice that a car has just moved on.
void cCindervaleGPS::updatePrediction(float now)
{
    const int n = static_cast<int>(carEnvironments.size());
    tStruct* player = n > 0 ? car(0) : nullptr;
    if (player) {
        player->predictedPosition = player->playerPos;
        const float playerScore = scoringFloat(scoringOf(player), "score");
        for (int i = 1; i < n; i++) {
            tStruct* other = car(i);
            if (!other || !lastCarMapPoints[i])
                continue;
            float gap = 0.0f;
            // With the player ahead, the gap is measured as the opponent leaves a point: the time
            // since the player left that point, made negative. If the player left it at 60 s and
            // the opponent leaves at 63 s, the gap is -3. Otherwise the gap is measured as the
            // player leaves a point, and is positive.
            if (player->playerPos < other->playerPos) {
                const tMapPoint* point = mapPointOf(lastCarMapPoints[i]);
                // No new gap is taken while the car is still at the same point, or when the car in
                // front has no pass time recorded there.
                if (lastCarMapPoints[i] == other->currentMapPoint || !point || point->passTime[0] == 0.0f)
                    continue;
                gap = -std::fabs(now - point->passTime[0]);
            } else {
                const tMapPoint* point = mapPointOf(lastCarMapPoints[0]);
                if (lastCarMapPoints[0] == player->currentMapPoint || !point || point->passTime[i] == 0.0f)
                    continue;
                gap = std::fabs(now - point->passTime[i]);
            }
            // A thousand points of score weigh as much as one second, which puts the score
            // difference in the same unit as the gap.
            const float s = (playerScore - scoringFloat(scoringOf(other), "score")) * 0.001f;
            if ((s < 0.0f && gap < 0.0f) || (s > 0.0f && gap > 0.0f)) {
                if (gap - s < 0.0f)
                    player->predictedPosition--;
                else if (gap - s > 0.0f && player->predictedPosition < n)
                    player->predictedPosition++;
            }
            // Reached only when a gap was measured, so between points the last value stays.
            // Negative means the player is ahead.
            player->opponentDistances[i] = gap;
        }
    }
    for (int j = 0; j < n; j++) {
        tStruct* c = car(j);
        if (!c)
            continue;
        // The pass time is taken on leaving a point, not on reaching it, and overwrites the time
        // from the previous lap.
        if (lastCarMapPoints[j] && lastCarMapPoints[j] != c->currentMapPoint)
            if (tMapPoint* point = mapPointOf(lastCarMapPoints[j]))
                point->passTime[j] = now;
        lastCarMapPoints[j] = c->currentMapPoint;
    }
}

// Pairs neighbours by index, starting from car 1: 1 with 2, 3 with 4. With an even number of cars
// the last one wraps round to car 0. A pair lacking either AI struct is skipped.
void cCindervaleGPS::updateAiPairing()
{
    const int n = static_cast<int>(carEnvironments.size());
    for (int i = 1; i < n; i += 2) {
        tAiStruct* a = aiOf(aiEnvironments[i]);
        tAiStruct* b = aiOf(aiEnvironments[(i + 1) % n]);
        tStruct* c = car(i);
        const tMapPoint* point = c ? mapPointOf(c->currentMapPoint) : nullptr;
        if (!a || !b || !point)
            continue;
        // The direction from b to a, measured along the track: positive when a is ahead. The
        // leading car of the pair is told to slow down so the other can close up; within 0.1
        // either way they count as level and neither slows.
        const float x = glm::dot(cindervaleGPSSafeNormalize(vec(a->carPosition) - vec(b->carPosition)), vec(point->direction));
        a->needToSlowDown = x > 0.1f ? 1 : 0;
        b->needToSlowDown = x < -0.1f ? 1 : 0;
    }
}
