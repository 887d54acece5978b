// The level actors of the second castle game step by step, without a level: the environments of
// their scripts from the game's registrations, the level rules' and the player's blocks beside
// them, a seeded 0…32767 generator and fixed frame times.

#include "brastel2TestSupport.h"

#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2ActorScripts.h"
#include "engine/game/common/cBrastelCaptureArea.h"
#include "engine/kernel/kvRandom.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cmath>
#include <set>

namespace brastel2ActorStepsTests {

using namespace brastel2test;
using tActor = cBrastel2ActorScript;

// The environment of one script, deleted with the fixture.
struct tEnvironment {
    tEnvironment(cBrastel2ScriptKernel& registry, const char* name) : script(registry.script(name))
    {
        environment = script ? script->createEnvironment() : nullptr;
    }
    ~tEnvironment()
    {
        if (environment)
            script->deleteEnvironment(environment);
    }
    IScript* script;
    IScriptEnvironment* environment;
};

class Brastel2ActorSteps : public ::testing::Test {
protected:
    Brastel2ActorSteps()
    {
        kvSrand(22);
        rules = cBrastel2GameScript::dataOf(rulesEnvironment.environment);
        me = cBrastel2PlayerControlScript::dataOf(playerEnvironment.environment);
        rules->playerControlScriptEnvironment = playerEnvironment.environment;
    }

    cBrastel2ScriptKernel registry;
    tEnvironment rulesEnvironment{registry, "brastel2LevelScript"};
    tEnvironment playerEnvironment{registry, "brastel2PlayerControlScript"};
    tBrastel2GameScriptData* rules = nullptr;
    tBrastel2PlayerControlScriptData* me = nullptr;
};

TEST_F(Brastel2ActorSteps, ShootingIntervalsComeInTenthsFromTheDifficultysShortestTo5Point9)
{
    const float shortest[4] = {0.8f, 0.4f, 0.2f, 0.0f};
    for (int difficulty = 0; difficulty < 4; ++difficulty) {
        std::set<int> tenths;
        for (int i = 0; i < 4000; ++i) {
            const float interval = tActor::drawShootingInterval(difficulty);
            const float inTenths = interval * 10.0f;
            EXPECT_NEAR(inTenths, std::round(inTenths), 1e-3f) << interval;
            tenths.insert(static_cast<int>(std::lround(inTenths)));
        }
        EXPECT_EQ(*tenths.begin(), std::lround(shortest[difficulty] * 10.0f)) << difficulty;
        EXPECT_EQ(*tenths.rbegin(), 59) << difficulty;
        EXPECT_EQ(tenths.size(), static_cast<size_t>(60 - std::lround(shortest[difficulty] * 10.0f))) << difficulty;
    }
}

TEST_F(Brastel2ActorSteps, FrameStepsNeverRunOnARateOfZeroOrLess)
{
    struct tCase {
        float fps;
        float dt;
        uint32_t due;
    } cases[] = {
        {10.0f, 0.25f, 2}, {0.0f, 1.0f, 0}, {-5.0f, 1.0f, 0}, {NAN, 1.0f, 0}, {1e9f, 1.0f, 256},
    };
    for (const tCase& c : cases) {
        float timer = 0.0f;
        EXPECT_EQ(tActor::framesDue(timer, c.fps, c.dt), c.due) << c.fps;
    }
}

TEST_F(Brastel2ActorSteps, SheetsLoopOrPlayOnceAndStopAtTheirEnd)
{
    // Three frames a row of 10 x 10 on a 30 x 20 texture; 10 frames a second.
    cUvData uv;
    const tCastleSheet sheet = {&uv, 3, 10, 10, 30, 20};

    uint8_t frame = 2;
    float timer = 0.0f;
    castleStepSheetLoop(frame, timer, 10.0f, 4, 0.25f, sheet); // two frames: 3, then 0 again
    EXPECT_EQ(frame, 0);
    EXPECT_FLOAT_EQ(uv.offset[0], 0.0f);
    EXPECT_FLOAT_EQ(uv.offset[1], 0.0f);
    castleStepSheetLoop(frame, timer, 10.0f, 0, 1.0f, sheet); // no frames: nothing runs
    EXPECT_EQ(frame, 0);
    EXPECT_NEAR(timer, 0.05f, 1e-6f);

    uint16_t once = 0;
    timer = 0.0f;
    EXPECT_FALSE(castleStepSheetOnce(once, timer, 10.0f, 5, 0.25f, sheet));
    EXPECT_EQ(once, 2);
    EXPECT_FLOAT_EQ(uv.offset[0], 20.0f / 30.0f);
    EXPECT_FALSE(castleStepSheetOnce(once, timer, 10.0f, 5, 0.1f, sheet));
    EXPECT_EQ(once, 3);
    EXPECT_FLOAT_EQ(uv.offset[0], 0.0f);
    EXPECT_FLOAT_EQ(uv.offset[1], 0.5f);
    // A long frame ends the sheet once, without showing past its last frame.
    EXPECT_TRUE(castleStepSheetOnce(once, timer, 10.0f, 5, 10.0f, sheet));
    EXPECT_EQ(once, 5);
    EXPECT_FLOAT_EQ(uv.offset[0], 10.0f / 30.0f);
    EXPECT_FALSE(castleStepSheetOnce(once, timer, 10.0f, 5, 10.0f, sheet));
    EXPECT_EQ(once, 5);
}

TEST_F(Brastel2ActorSteps, ShootersTurnTowardsTheirTargetAndFireWhenPointingAtIt)
{
    // The shooting direction of rotation 0 is +y.
    struct tCase {
        glm::vec2 target;
        float speed;
        float fromSeconds, toSeconds;
    } cases[] = {
        {{0.0f, 1.0f}, 1.0f, 0.0f, 0.1f},       // already aimed
        {{1.0f, 0.0f}, 1.0f, 1.4f, 1.7f},       // a quarter turn
        {{0.0f, -1.0f}, 0.349f, 8.8f, 9.2f},    // the catapult's half turn takes about 9 s
    };
    for (const tCase& c : cases) {
        float rotation = 0.0f;
        float seconds = 0.0f;
        while (!tActor::turnTowards(rotation, c.speed, 0.1f, c.target) && seconds < 60.0f)
            seconds += 0.1f;
        EXPECT_GE(seconds, c.fromSeconds - 1e-3f) << c.target.x << ", " << c.target.y;
        EXPECT_LE(seconds, c.toSeconds) << c.target.x << ", " << c.target.y;
        const glm::vec2 aim(std::cos(rotation + tActor::HALF_PI), std::sin(rotation + tActor::HALF_PI));
        EXPECT_GT(glm::dot(aim, c.target), 0.99f);
    }
}

// A target on the actor itself (a letsarb's replica gathering where its master stands, a
// patrol's next node under it) has no direction: its heading is pi and a shooter keeps turning,
// and nothing raises the invalid-operation flag that traps under -report.
TEST_F(Brastel2ActorSteps, ATargetOnTheActorItselfTurnsItWithoutAFloatingPointFault)
{
    std::feclearexcept(FE_ALL_EXCEPT);
    const glm::vec2 none = tActor::directionOf(0.0f, 0.0f);
    EXPECT_FLOAT_EQ(tActor::headingOf(none.x, none.y), tActor::PI);
    float rotation = 0.0f;
    EXPECT_FALSE(tActor::turnTowards(rotation, 1.0f, 0.1f, none));
    EXPECT_FLOAT_EQ(rotation, 0.1f);
    EXPECT_FALSE(std::fetestexcept(FE_INVALID | FE_DIVBYZERO));
}

TEST_F(Brastel2ActorSteps, BallistaLoadsOverItsIntervalAndNeverFiresWithoutLoadingFrames)
{
    cBrastel2BallistaScript ballista;
    tEnvironment environment(registry, "brastel2BallistaScript");
    auto* stmp = cBrastel2BallistaScript::dataOf(environment.environment);
    ASSERT_NE(stmp, nullptr);
    cBrastel2BallistaScript::readConfig(stmp);
    EXPECT_FLOAT_EQ(stmp->arrowSpeed, 125.0f) << "difficulty 0 flies at half speed";
    stmp->active = 1;
    stmp->initPosition[0] = 640.0f;
    stmp->initPosition[1] = 200.0f;
    me->objectPos[0] = 640.0f;
    me->objectPos[1] = 700.0f;
    auto run = [&](float seconds) {
        for (int i = 0; i < static_cast<int>(std::lround(seconds * 10.0f)); ++i) {
            ballista.stepArrow(stmp, rules, 0.1f);
            ballista.stepAiming(stmp, rules, me, 0.1f);
            ballista.stepLoading(stmp, rules, 0.1f);
        }
    };
    run(60.0f);
    EXPECT_EQ(stmp->arrowActive, 0) << "0 x 0 loading frames: never loaded";

    // 4 x 2 frames over 4 s: a frame every 0.5 s, loaded 3.5 s after a shot.
    stmp->animationFramesX = 4;
    stmp->animationFramesY = 2;
    stmp->animationFps = 8.0f / stmp->shootingInterval;
    run(3.4f);
    EXPECT_EQ(stmp->activeFrameId, 6);
    EXPECT_FALSE(cBrastel2BallistaScript::isLoaded(stmp));
    run(0.2f);
    EXPECT_TRUE(cBrastel2BallistaScript::isLoaded(stmp) || stmp->arrowActive);
    run(0.2f);
    ASSERT_EQ(stmp->arrowActive, 1) << "aimed straight at the player: fires once loaded";
    EXPECT_EQ(stmp->activeFrameId, 0);
    EXPECT_NEAR(stmp->arrowRot, tActor::HALF_PI, 1e-3f);
    // The arrow flies up at 125 a second and goes in the step its tip leaves the field.
    const float start = stmp->arrowPosY;
    int steps = 0;
    for (; stmp->arrowActive && steps < 100; ++steps) {
        EXPECT_NEAR(stmp->arrowPosY, start + 12.5f * static_cast<float>(steps), 0.01f);
        ballista.stepArrow(stmp, rules, 0.1f);
    }
    EXPECT_GT(stmp->arrowPosY + cBrastel2BallistaScript::ARROW_TIP, tActor::FIELD_HEIGHT);
    EXPECT_LE(stmp->arrowPosY + cBrastel2BallistaScript::ARROW_TIP - 12.5f, tActor::FIELD_HEIGHT);
}

TEST_F(Brastel2ActorSteps, GatesBlockTheirOwnRectangleWhileClosed)
{
    struct tCase {
        bool horizontal;
        bool closed;
        const char* point;
        int answer;
    } cases[] = {
        {false, true, "100, 130", 1},       // a vertical gate reaches 35 up and down
        {false, true, "100, 140", -1},
        {false, true, "100, 140, 6", 1},    // within the radius of its edge
        {false, true, "110, 100", -1},      // and 7 to either side
        {true, true, "130, 100", 1},
        {true, true, "100, 130", -1},
        {false, false, "100, 100", -1},     // open
    };
    for (const tCase& c : cases) {
        glm::vec4* boundaries = brastel2gate::makeBoundaries(100.0f, 100.0f, c.horizontal);
        EXPECT_EQ(brastel2gate::isInTheWay(boundaries, c.closed, c.point), c.answer) << c.point;
        delete[] boundaries;
    }
    glm::vec4* boundaries = brastel2gate::makeBoundaries(100.0f, 100.0f, false);
    EXPECT_EQ(brastel2gate::isInTheWay(boundaries, true, "100"), -1);
    EXPECT_EQ(registry.log.count("ASSERT result == 2 || result == 3"), 1) << registry.log.all();
    delete[] boundaries;
}

TEST_F(Brastel2ActorSteps, AtTenFramesASecondTheGateOpens2Point2SecondsAfterTheKey)
{
    cBrastel2GateOpeningScript opening;
    tEnvironment environment(registry, "brastel2GateOpeningScript");
    auto* stmp = cBrastel2GateOpeningScript::dataOf(environment.environment);
    ASSERT_NE(stmp, nullptr);
    uint8_t open = 0;
    stmp->doOpenPtr = &open;
    stmp->framesPerLine = 4;
    stmp->framesTotal = 4;
    stmp->state = tBrastel2GateOpeningScriptData::STATE_START;
    stmp->animationFps = 10.0f;
    int openedAt = -1, endedAt = -1;
    for (int i = 1; i <= 40 && endedAt < 0; ++i) {
        opening.stepScene(stmp, 0.1f);
        if (open && openedAt < 0)
            openedAt = i;
        if (stmp->state == tBrastel2GateOpeningScriptData::STATE_FINISHED)
            endedAt = i;
    }
    EXPECT_EQ(openedAt, 22);
    EXPECT_EQ(endedAt, 27);

    // Without a rate the scene never moves on.
    tEnvironment still(registry, "brastel2GateOpeningScript");
    stmp = cBrastel2GateOpeningScript::dataOf(still.environment);
    open = 0;
    stmp->doOpenPtr = &open;
    stmp->state = tBrastel2GateOpeningScriptData::STATE_START;
    for (int i = 0; i < 100; ++i)
        opening.stepScene(stmp, 0.1f);
    EXPECT_EQ(open, 0);
}

TEST_F(Brastel2ActorSteps, BatCaves)
{
    // The facing's quarter from the level's rotation, rounded up from 67.5 degrees on; from
    // 337.5 degrees on it is 0 again.
    struct tCase {
        float degrees;
        uint8_t quarter;
    } cases[] = {{0, 0}, {66, 0}, {68, 1}, {90, 1}, {180, 2}, {270, 3}, {337, 3}, {338, 0}, {359.9f, 0}};
    for (const tCase& c : cases) {
        const float a = c.degrees * tActor::DEGREE;
        EXPECT_EQ(cBrastel2BatcaveScript::facingOf(std::cos(a), std::sin(a)), c.quarter) << c.degrees;
    }
    // A cave of no bats releases none.
    cBrastel2BatcaveScript cave;
    tEnvironment environment(registry, "brastel2BatcaveScript");
    auto* stmp = cBrastel2BatcaveScript::dataOf(environment.environment);
    ASSERT_NE(stmp, nullptr);
    stmp->state = tBrastel2BatcaveScriptData::STATE_RELEASING;
    stmp->nBats = 0;
    stmp->releaseTime = 5.0f;
    for (int i = 0; i < 100; ++i)
        cave.stepBatRelease(stmp, 0.1f);
    EXPECT_EQ(stmp->nBats, 0);
    EXPECT_EQ(stmp->state, tBrastel2BatcaveScriptData::STATE_EMPTY);
}

TEST_F(Brastel2ActorSteps, AZombieStepsInPartsAndNeverEndsInAWall)
{
    // A thin wall across the zombie's way: one step of half a second would carry it over.
    glm::vec4 wall[4] = {{0, 140, 0, 0}, {400, 140, 0, 0}, {400, 142, 0, 0}, {0, 142, 0, 0}};
    glm::vec4* walls[1] = {wall};
    uint32_t counts[1] = {4};
    rules->wallPoints = walls;
    rules->nWallPoints = counts;
    rules->nWalls = 1;
    cBrastel2ZombieScript zombie;
    tEnvironment environment(registry, "brastel2ZombieScript");
    auto* stmp = cBrastel2ZombieScript::dataOf(environment.environment);
    ASSERT_NE(stmp, nullptr);
    stmp->active = 1;
    stmp->speed = 100.0f;
    stmp->radius = 5.0f;
    stmp->objectPos[0] = 200.0f;
    stmp->objectPos[1] = 100.0f;
    for (int i = 0; i < 200; ++i) {
        zombie.stepMovement(stmp, rules, 0.5f);
        const glm::vec4 at(stmp->objectPos[0], stmp->objectPos[1], 0.0f, 0.0f);
        ASSERT_LT(at.y, 140.0f - stmp->radius + 1e-3f) << "step " << i << " at " << at.x << ", " << at.y;
        ASSERT_FALSE(tActor::isInOrNearAnyPolygon(walls, counts, 1, at, stmp->radius));
    }
    rules->wallPoints = nullptr;
    rules->nWallPoints = nullptr;
    rules->nWalls = 0;
}

TEST_F(Brastel2ActorSteps, AGraveWithNoFreePlaceGivesUpItsMove)
{
    // The whole game area is wall: every draw is refused, and the grave stays.
    rules->gameAreaMin[0] = 28;
    rules->gameAreaMin[1] = 62;
    rules->gameAreaMax[0] = 1252;
    rules->gameAreaMax[1] = 738;
    glm::vec4 wall[4] = {{0, 0, 0, 0}, {1280, 0, 0, 0}, {1280, 800, 0, 0}, {0, 800, 0, 0}};
    glm::vec4* walls[1] = {wall};
    uint32_t counts[1] = {4};
    rules->wallPoints = walls;
    rules->nWallPoints = counts;
    rules->nWalls = 1;
    cBrastel2GraveScript grave;
    tEnvironment environment(registry, "brastel2GraveScript");
    auto* stmp = cBrastel2GraveScript::dataOf(environment.environment);
    ASSERT_NE(stmp, nullptr);
    stmp->levelScriptEnvironment = rulesEnvironment.environment;
    stmp->radius = 10.0f;
    stmp->pos[0] = 5.0f;
    stmp->pos[1] = 5.0f;
    EXPECT_FALSE(grave.randomizeLocation(stmp));
    EXPECT_FLOAT_EQ(stmp->pos[0], 5.0f);
    rules->nWalls = 0;
    EXPECT_TRUE(grave.randomizeLocation(stmp));
    EXPECT_GE(stmp->pos[0], 38.0f);
    EXPECT_LE(stmp->pos[1], 728.0f);
    rules->wallPoints = nullptr;
    rules->nWallPoints = nullptr;
}

TEST_F(Brastel2ActorSteps, LetsarbFirstSplitsItsTimeAfterTheLevelStart)
{
    cBrastel2LetsarbScript letsarb;
    tEnvironment environment(registry, "brastel2LetsarbScript");
    auto* stmp = cBrastel2LetsarbScript::dataOf(environment.environment);
    ASSERT_NE(stmp, nullptr);
    stmp->gameScriptEnvironment = rulesEnvironment.environment;
    stmp->active = 1;
    stmp->maxTimeBetweenReplication = 30.0f;
    // The level starts the cycle 0.3 s in (past the merge's tint): the split comes 29.7 s later.
    stmp->replicationTimer = 0.3f;
    for (int i = 0; i < 118; ++i)
        letsarb.stepReplication(stmp, 0.25f);
    EXPECT_EQ(stmp->replicationState, tBrastel2LetsarbScriptData::REPLICATION_WAITING);
    letsarb.stepReplication(stmp, 0.25f);
    EXPECT_EQ(stmp->replicationState, tBrastel2LetsarbScriptData::REPLICATION_TURNING);
    // Stopped monsters hold the cycle.
    stmp->replicationState = tBrastel2LetsarbScriptData::REPLICATION_WAITING;
    stmp->replicationTimer = 0.3f;
    rules->monsterStop = 1;
    for (int i = 0; i < 200; ++i)
        letsarb.stepReplication(stmp, 0.25f);
    EXPECT_EQ(stmp->replicationState, tBrastel2LetsarbScriptData::REPLICATION_WAITING);
    rules->monsterStop = 0;
}

TEST_F(Brastel2ActorSteps, CatapultWaitsWithItsFlareAndMarkerUntilACaptureHoldsItsSpot)
{
    cBrastel2CatapultScript catapult;
    tEnvironment environment(registry, "brastel2CatapultScript");
    auto* stmp = cBrastel2CatapultScript::dataOf(environment.environment);
    ASSERT_NE(stmp, nullptr);
    stmp->gameScriptEnvironment = rulesEnvironment.environment;
    cBrastel2CatapultScript::readConfig(stmp);
    stmp->markerCounter = -1;
    // Three pulses of 2 s; the marker shows from 2 s on for two cycles of 2 s.
    for (int i = 0; i < 19; ++i) {
        catapult.stepFlarePulse(stmp, 0.1f);
        catapult.stepMarker(stmp, 0.1f);
    }
    EXPECT_EQ(stmp->markerCounter, -1);
    catapult.stepMarker(stmp, 0.1f);
    catapult.stepFlarePulse(stmp, 0.1f);
    EXPECT_EQ(stmp->markerCounter, 0);
    for (int i = 0; i < 45; ++i) {
        catapult.stepFlarePulse(stmp, 0.1f);
        catapult.stepMarker(stmp, 0.1f);
    }
    EXPECT_EQ(stmp->flareFlashCounter, 3);
    EXPECT_EQ(stmp->markerCounter, 2);

    // The capture of the top right of the field: the spot inside it, or within 5 of its line,
    // triggers; further off it does not. Without a target to choose the catapult is done at once
    // and a later capture changes nothing.
    const glm::vec4 edge[5] = {{28, 96, 60, 0}, {1252, 96, 60, 0}, {1252, 772, 60, 0}, {28, 772, 60, 0},
                               {28, 96, 60, 0}};
    const glm::vec4 line[3] = {{640, 772, 60, 0}, {640, 300, 60, 0}, {1252, 300, 60, 0}};
    cBrastelCaptureArea area;
    area.setLevelEdge(edge, 5);
    area.capture(line, 3);
    rules->captureArea = &area;
    struct tCase {
        float x, y;
        bool triggers;
    } cases[] = {{900, 500, true}, {637, 500, true}, {630, 500, false}, {400, 200, false}};
    for (const tCase& c : cases) {
        stmp->state = cBrastel2CatapultScript::STATE_WAITING;
        stmp->triggerPosition[0] = c.x;
        stmp->triggerPosition[1] = c.y;
        EXPECT_EQ(catapult.callFunction(environment.environment, "handlePlayerCapture", nullptr), 1);
        EXPECT_EQ(stmp->state, c.triggers ? cBrastel2CatapultScript::STATE_DONE : cBrastel2CatapultScript::STATE_WAITING)
            << c.x << ", " << c.y;
    }
    // Turning towards a target, a second capture over the spot changes nothing.
    stmp->state = cBrastel2CatapultScript::STATE_TURNING;
    stmp->triggerPosition[0] = 900.0f;
    stmp->triggerPosition[1] = 500.0f;
    EXPECT_EQ(catapult.callFunction(environment.environment, "handlePlayerCapture", nullptr), 1);
    EXPECT_EQ(stmp->state, cBrastel2CatapultScript::STATE_TURNING);
    EXPECT_EQ(catapult.callFunction(environment.environment, "noSuchCall", nullptr), 0);
    rules->captureArea = nullptr;
}

} // namespace brastel2ActorStepsTests
