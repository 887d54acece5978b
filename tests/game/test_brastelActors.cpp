// The first castle game's towers, catapult and dragons on one small level (the fixture
// "fixtures/brastel/actors.kvl" in place of the third territory's castle: two towers, an ancient
// tower, a catapult with its trigger, a black and a bone dragon and a blood bat on that castle's
// picture), played headless from "-loadLevel" in frames of 0.1 s. The player starts on the left
// edge at y 250; Right held draws a line across the field that captures the part below it with
// the trigger.

#include "brastelTestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/game/brastel/cBrastelBloodBatScript.h"
#include "engine/game/brastel/cBrastelCatapultScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/brastel/cBrastelDragonBlackScript.h"
#include "engine/game/brastel/cBrastelDragonBoneScript.h"
#include "engine/game/brastel/cBrastelLetsarbScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/brastel/cBrastelTowerScript.h"
#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/kvRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

namespace brastelActorsTests {

using namespace brasteltest;

constexpr const char* LEVEL_3 = "kovrane -loadLevel levels/level03_1.kvl";
constexpr float DT = 0.1f;

void createPlayer(int32_t difficulty)
{
    cBrastelProfile setup;
    setup.load("profiles.dat");
    setup.createProfile("Tester", cBrastelProfile::GENDER_MALE);
    setup.setDifficulty(difficulty);
}

template <class T> T* block(tRules* rules, const char* script, uint32_t index, T* (*dataOf)(IScriptEnvironment*))
{
    ILevel* level = rules ? rules->level : nullptr;
    return level && index < level->getNScriptComponents(script)
               ? dataOf(environmentOf(level->getScriptComponent(script, index)))
               : nullptr;
}

tBrastelTowerScriptData* tower(tRules* rules, uint32_t i)
{
    return block(rules, "brastelTowerScript", i, &cBrastelTowerScript::dataOf);
}

// The dragons out of the way: still, far up in the field.
void parkDragons(tRules* rules)
{
    if (auto* bone = block(rules, "brastelDragonBoneScript", 0, &cBrastelDragonBoneScript::dataOf)) {
        bone->speed = bone->rotationSpeed = 0.0f;
        placeObject(bone->object, 900.0f, 680.0f, bone->initPosition[2]);
    }
    if (ILevel* level = rules->level)
        for (uint32_t i = 0; i < level->getNScriptComponents("brastelDragonBlackScript"); ++i) {
            IScriptEnvironment* env = environmentOf(level->getScriptComponent("brastelDragonBlackScript", i));
            setParameter<float>(env, "speed", 0.0f);
            setParameter<float>(env, "rotationSpeed", 0.0f);
            setParameter<float>(env, "shootingTimer", 1e9f);
            IObject** object = parameterOf<IObject*>(env, "object");
            if (object)
                placeObject(*object, 900.0f, 680.0f, 39.0f);
        }
}

class BrastelActors : public cBrastelEngineTest {
protected:
    // The level with its dragons parked, its towers not shooting and, unless kept, its bat out of
    // play.
    tRules* start(cBrastel& game, int32_t difficulty, bool keepBat = false)
    {
        createPlayer(difficulty);
        const char* source = std::getenv("KV_SOURCE_DIR");
        std::filesystem::copy_file(std::string(source ? source : ".") + "/tests/game/fixtures/brastel/actors.kvl",
                                   "levels/level03_1.kvl", std::filesystem::copy_options::overwrite_existing);
        kvSrand(7);
        game.init(LEVEL_3, engine.perspective, engine.view);
        engine.passes(2);
        engine.stopDrawing(game);
        tRules* rules = levelRules(game);
        if (rules) {
            parkDragons(rules);
            for (uint32_t i = 0; tower(rules, i); ++i)
                tower(rules, i)->shootingEnabled = 0;
            if (auto* bat = block(rules, "brastelBloodBatScript", 0, &cBrastelBloodBatScript::dataOf); bat && !keepBat)
                bat->active = 0;
        }
        engine.passes(1);
        return rules;
    }
};

// A tower counts down only while a line is drawn, fires at where the player stands (a bullet
// still at the tower in its first frame), and the bullet flies straight at the difficulty's
// speed: 100 units a second at difficulty 0, 200 at 3.
TEST_F(BrastelActors, ATowerFiresWhenItsTimerRunsOutWhileALineIsDrawn)
{
    const struct {
        int32_t difficulty;
        float speed;
        int countingFrames;
    } cases[] = {{0, 100.0f, 11}, {3, 200.0f, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.difficulty);
        cBrastel game;
        tRules* rules = start(game, c.difficulty);
        ASSERT_NE(rules, nullptr) << engine.log.all();
        ASSERT_EQ(rules->level->getNScriptComponents("brastelTowerScript"), 3u);
        tBrastelTowerScriptData* t = tower(rules, 0);
        ASSERT_NE(t, nullptr);
        EXPECT_FLOAT_EQ(t->initPosition[0], 300.0f);
        EXPECT_FLOAT_EQ(t->initPosition[2], cBrastelTowerScript::Z);
        EXPECT_FLOAT_EQ(t->radius, 19.0f);
        EXPECT_EQ(t->canBeTargeted, 1);
        EXPECT_EQ(tower(rules, 2)->canBeTargeted, 0) << "the ancient tower";

        // Without a line the timer waits.
        const float timer = castleShortestShootingInterval(c.difficulty) + 0.25f;
        t->shootingEnabled = 1;
        t->shootingTimer = timer;
        engine.passes(3);
        EXPECT_FLOAT_EQ(t->shootingTimer, timer);
        EXPECT_EQ(t->bulletActive, 0);

        // Right held: the line starts; the timer runs down by 0.1 a frame and fires below 0, aimed
        // at where the player stood when the tower stepped.
        std::vector<float> counted;
        glm::vec2 target(0.0f);
        const bool fired = engine.hold(game, &tPlayer::keyRight, [&](tPlayer& p) {
            if (t->bulletActive)
                return true;
            if (t->shootingTimer < timer)
                counted.push_back(t->shootingTimer);
            target = glm::vec2(p.objectPos[0], p.objectPos[1]);
            return false;
        });
        ASSERT_TRUE(fired) << engine.log.all();
        ASSERT_EQ(counted.size(), static_cast<size_t>(c.countingFrames - 1));
        for (size_t i = 0; i < counted.size(); ++i)
            EXPECT_NEAR(counted[i], timer - 0.1f * static_cast<float>(i + 1), 1e-4f);
        EXPECT_FLOAT_EQ(t->bulletPosX, 300.0f);
        EXPECT_FLOAT_EQ(t->bulletPosY, 600.0f);
        tPlayer* me = player(game);
        const float aim = std::atan2(target.y - 600.0f, target.x - 300.0f);
        EXPECT_NEAR(t->bulletRot, aim + 2.0f * 3.1415927f, 0.002f) << "down and to the left: between pi and 2 pi";
        EXPECT_GE(t->shootingTimer, castleShortestShootingInterval(c.difficulty));

        const float x = t->bulletPosX, y = t->bulletPosY;
        me->keyRight = 1.0f;
        engine.passes(1);
        EXPECT_NEAR(std::hypot(t->bulletPosX - x, t->bulletPosY - y), c.speed * DT, 0.05f);
        EXPECT_NEAR(std::atan2(t->bulletPosY - y, t->bulletPosX - x), aim, 0.001f);
    }
}

// The line's capture takes in the trigger: the catapult picks the nearest tower that can still
// be targeted (tower 0, not the farther tower 1 nor the ancient tower), turns across it, fires,
// and its projectile destroys the tower, which explodes; the destruction is scored.
TEST_F(BrastelActors, TheCatapultDestroysTheNearestFreeTower)
{
    cBrastel game;
    tRules* rules = start(game, 3);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    auto* catapult = block(rules, "brastelCatapultScript", 0, &cBrastelCatapultScript::dataOf);
    ASSERT_NE(catapult, nullptr);
    ASSERT_NE(catapult->triggerObj, nullptr);
    EXPECT_FLOAT_EQ(catapult->triggerPosition[0], 120.0f);
    EXPECT_FLOAT_EQ(catapult->triggerPosition[1], 220.0f);
    EXPECT_EQ(catapult->state, tBrastelCatapultScriptData::WAITING);

    const bool captured = engine.hold(game, &tPlayer::keyRight, [](tPlayer& p) { return p.playerCapturedState != 0; });
    ASSERT_TRUE(captured) << engine.log.all();
    engine.passes(1);
    tBrastelTowerScriptData* near = tower(rules, 0);
    EXPECT_EQ(catapult->state, tBrastelCatapultScriptData::TURNING);
    EXPECT_EQ(catapult->targetEnvironment, environmentOf(rules->level->getScriptComponent("brastelTowerScript", 0)));
    EXPECT_EQ(near->canBeTargeted, 0);
    EXPECT_EQ(tower(rules, 1)->canBeTargeted, 1);
    EXPECT_EQ(tower(rules, 1)->active, 1);

    // Turning at 0.349 rad/s takes at most 9 s; the projectile's 316 units take 1.6 s.
    for (int i = 0; i < 200 && catapult->state == tBrastelCatapultScriptData::TURNING; ++i)
        engine.passes(1);
    ASSERT_EQ(catapult->state, tBrastelCatapultScriptData::FLYING);
    const glm::vec2 heading(std::cos(catapult->objRot), std::sin(catapult->objRot));
    const glm::vec2 toTower = glm::normalize(glm::vec2(300.0f - 200.0f, 600.0f - 300.0f));
    EXPECT_LT(std::fabs(glm::dot(heading, toTower)), 0.01f);
    int flight = 0;
    for (; flight < 40 && catapult->state == tBrastelCatapultScriptData::FLYING; ++flight)
        engine.passes(1);
    EXPECT_EQ(catapult->state, tBrastelCatapultScriptData::DONE);
    EXPECT_EQ(flight, 16) << "316 units at 20 a frame: arrived in the 16th step";
    EXPECT_EQ(near->active, 0);
    EXPECT_EQ(rules->statAmounts[8], 1u);
    EXPECT_EQ(tower(rules, 1)->active, 1);

    // The explosion: 16 frames at 25 a second.
    engine.passes(1);
    EXPECT_EQ(near->lastActive, 0);
    engine.passes(6);
    EXPECT_EQ(near->activeTurretExplosionFrameId, 16);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A tower beside the line (within its radius of it) kills the player; one in the captured part
// is captured, reported and explodes.
TEST_F(BrastelActors, ATowerKillsALineThatPassesWithinItsRadiusAndFallsToACapture)
{
    const struct {
        const char* what;
        float y;
        bool captured;
    } cases[] = {{"12 units above the line", 262.0f, false}, {"in the captured part", 200.0f, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        cBrastel game;
        tRules* rules = start(game, 3);
        ASSERT_NE(rules, nullptr) << engine.log.all();
        tBrastelTowerScriptData* t = tower(rules, 1);
        ASSERT_NE(t, nullptr);
        t->initPosition[1] = c.y;
        placeObject(t->object, t->initPosition[0], c.y, t->initPosition[2]);
        const uint32_t lives = player(game)->life;
        const bool ended = engine.hold(game, &tPlayer::keyRight, [](tPlayer& p) {
            return p.playerCapturedState != 0 || p.collidedWithEnemy != 0;
        });
        ASSERT_TRUE(ended) << engine.log.all();
        engine.passes(2);
        tPlayer* me = player(game);
        if (c.captured) {
            EXPECT_EQ(t->active, 0);
            EXPECT_EQ(t->lastActive, 0) << "hidden, exploding";
            EXPECT_EQ(me->life, lives);
        } else {
            EXPECT_EQ(t->active, 1);
            for (int i = 0; i < 40 && me->collidedWithEnemy; ++i)
                engine.passes(1);
            EXPECT_EQ(me->life, lives - 1);
        }
    }
}

// The bone dragon turns steadily while no line is drawn and toward the player, 3.5 times as
// fast, while one is.
TEST_F(BrastelActors, TheBoneDragonHomesOnThePlayerWhileALineIsDrawn)
{
    cBrastel game;
    tRules* rules = start(game, 3);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    auto* bone = block(rules, "brastelDragonBoneScript", 0, &cBrastelDragonBoneScript::dataOf);
    ASSERT_NE(bone, nullptr);
    bone->rotationSpeed = 0.5f;
    bone->rot = 0.0f;
    placeObject(bone->object, 400.0f, 500.0f, bone->initPosition[2]);
    engine.passes(1);
    const float steady = bone->rot;
    EXPECT_NEAR(std::fabs(steady), 0.5f * DT, 1e-5f);

    bone->rot = 0.0f;
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyRight, [](tPlayer& p) { return p.isCapturing != 0; }));
    const float before = bone->rot;
    player(game)->keyRight = 1.0f;
    engine.passes(1);
    // The player lies down and to the left: the dragon turns counter-clockwise toward it.
    EXPECT_NEAR(bone->rot - before, 0.5f * 3.5f * DT, 1e-4f);
}

// The black dragon, held still with its flight straight up, breathes three fireballs along its
// flight and 12 degrees to each side when its timer runs out; they fly at 300 units a second and
// end at the level edge; the next volley follows 3 s after the first.
TEST_F(BrastelActors, TheBlackDragonBreathesAFanOfFireballsEveryThreeSeconds)
{
    using tBlack = tBrastelDragonBlackScriptData;
    cBrastel game;
    tRules* rules = start(game, 3);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    tBlack* black = block(rules, "brastelDragonBlackScript", 0, &cBrastelDragonBlackScript::dataOf);
    ASSERT_NE(black, nullptr);
    ASSERT_NE(black->fireballObjects[2], nullptr);
    EXPECT_FLOAT_EQ(black->fireballAnimationFps, 12.0f);
    placeObject(black->object, 600.0f, 420.0f, black->initPosition[2]);
    black->rot = 0.0f;
    black->shootingTimer = 0.25f;
    engine.passes(3);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(black->fireballActive[i], 1) << i;
    EXPECT_FLOAT_EQ(black->shootingTimer, cBrastelDragonBlackScript::VOLLEY_PERIOD);
    const float up = 1.5707964f;
    EXPECT_FLOAT_EQ(black->fireballRot[0], up);
    EXPECT_FLOAT_EQ(black->fireballRot[1], up - 0.20943952f);
    EXPECT_FLOAT_EQ(black->fireballRot[2], up + 0.20943952f);
    EXPECT_FLOAT_EQ(black->fireballPosX[0], 600.0f);
    EXPECT_FLOAT_EQ(black->fireballPosY[0], 420.0f);

    engine.passes(1);
    EXPECT_NEAR(black->fireballPosY[0], 420.0f + 300.0f * DT, 0.01f);
    EXPECT_NEAR(black->fireballPosX[0], 600.0f, 0.01f);
    EXPECT_NEAR(black->fireballPosX[1], 600.0f + 30.0f * std::sin(0.20943952f), 0.01f) << "to the right";

    int frames = 1;
    bool ended = false;
    for (; frames < 60 && black->shootingTimer <= cBrastelDragonBlackScript::VOLLEY_PERIOD - 0.05f; ++frames) {
        engine.passes(1);
        if (!black->fireballActive[0] && !black->fireballActive[1] && !black->fireballActive[2])
            ended = true;
    }
    EXPECT_TRUE(ended) << "the fireballs end at the level edge";
    EXPECT_NEAR(frames * DT, cBrastelDragonBlackScript::VOLLEY_PERIOD, DT + 0.01f);
    EXPECT_EQ(black->fireballActive[0], 1) << "the next volley";
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The blood bat starts on corner 1 of the border and flies toward corner 0 at its speed (80 a
// second at difficulty 3), a stretch's last frame ending exactly on the corner; it kills the
// player it touches, drawing or not.
TEST_F(BrastelActors, TheBloodBatFliesTheBorderCornerToCornerAndKillsOnTouch)
{
    cBrastel game;
    tRules* rules = start(game, 3, true);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    auto* bat = block(rules, "brastelBloodBatScript", 0, &cBrastelBloodBatScript::dataOf);
    ASSERT_NE(bat, nullptr);
    ASSERT_NE(rules->captureArea, nullptr);
    const glm::vec4* corners = rules->captureArea->getLevelEdgePoints();
    const uint32_t n = rules->captureArea->getNumLevelEdgePoints() - 1;
    ASSERT_GE(n, 4u);
    EXPECT_FLOAT_EQ(bat->speed, 80.0f);
    EXPECT_EQ(bat->currLevelEdgePoint, 1u) << "on its first stretch, from corner 1 to corner 0";

    int reached = -1;
    for (int i = 0; i < 400 && reached < 0; ++i) {
        const float x = bat->objectPos[0], y = bat->objectPos[1];
        const uint16_t corner = bat->currLevelEdgePoint;
        engine.passes(1);
        if (bat->currLevelEdgePoint != corner) {
            reached = bat->currLevelEdgePoint;
        } else {
            ASSERT_NEAR(std::hypot(bat->objectPos[0] - x, bat->objectPos[1] - y), 80.0f * DT, 0.01f) << i;
        }
    }
    ASSERT_EQ(reached, 0);
    EXPECT_FLOAT_EQ(bat->objectPos[0], corners[0].x);
    EXPECT_FLOAT_EQ(bat->objectPos[1], corners[0].y);

    tPlayer* me = player(game);
    ASSERT_EQ(me->isCapturing, 0);
    const uint32_t lives = me->life;
    // The bat held still on the player's stretch of border, 10 units from the player.
    const glm::vec4 at(me->objectPos[0], me->objectPos[1], 0.0f, 0.0f);
    uint32_t c = 0;
    while (c < n && !pointOnSegment(corners[c], corners[(c + n - 1) % n], at))
        ++c;
    ASSERT_LT(c, n);
    const glm::vec4& d = corners[(c + n - 1) % n];
    const glm::vec2 along = glm::normalize(glm::vec2(d.x - at.x, d.y - at.y));
    bat->speed = 0.0f;
    bat->currLevelEdgePoint = static_cast<uint16_t>(c);
    bat->startPos[0] = corners[c].x;
    bat->startPos[1] = corners[c].y;
    bat->distSquareToCover = (d.x - corners[c].x) * (d.x - corners[c].x) + (d.y - corners[c].y) * (d.y - corners[c].y);
    bat->objectPos[0] = at.x + 10.0f * along.x;
    bat->objectPos[1] = at.y + 10.0f * along.y;
    placeObject(bat->object, bat->objectPos[0], bat->objectPos[1], cBrastelBloodBatScript::Z);
    engine.passes(1);
    for (int i = 0; i < 40 && me->collidedWithEnemy; ++i)
        engine.passes(1);
    EXPECT_EQ(me->life, lives - 1);
}

// Letsarb (held still) casts its first bolt 4 s after the start, 2 units ahead of it; lays an
// egg when its lay timer runs out; the egg hatches 8 s later into a green dragon that the
// level rules collect as a capturable.
TEST_F(BrastelActors, LetsarbCastsEveryFourSecondsAndItsEggHatchesAfterEight)
{
    createPlayer(3);
    kvSrand(7);
    cBrastel game;
    game.init("kovrane -loadLevel levels/level12_1.kvl", engine.perspective, engine.view);
    engine.passes(2);
    closeDescriptions(engine, game);
    engine.stopDrawing(game);
    tRules* rules = levelRules(game);
    ASSERT_NE(rules, nullptr) << engine.log.all();
    auto* letsarb = block(rules, "brastelLetsarbScript", 0, &cBrastelLetsarbScript::dataOf);
    ASSERT_NE(letsarb, nullptr);
    ASSERT_NE(letsarb->eggObject, nullptr);
    letsarb->speed = letsarb->rotationSpeed = 0.0f;
    letsarb->rot = 0.0f;
    letsarb->eggLayTimer = 0.05f;
    EXPECT_LE(letsarb->shootingTimer, cBrastelLetsarbScript::BOLT_PERIOD);
    letsarb->shootingTimer = cBrastelLetsarbScript::BOLT_PERIOD;
    const uint32_t capturables = rules->nCapturableEntityScriptComponents;

    int frames = 0;
    for (; frames < 60 && !letsarb->lightningActive; ++frames) {
        engine.passes(1);
        if (frames == 0) {
            EXPECT_EQ(rules->numEggsLayed, 1u);
            EXPECT_FLOAT_EQ(letsarb->eggHatchTimer, 0.0f);
            EXPECT_EQ(letsarb->eggIsAnimated, 1);
        }
    }
    EXPECT_EQ(frames, 41) << "the timer falls below 0 in the 41st frame of 0.1 s";
    EXPECT_FLOAT_EQ(letsarb->lightningPosY, letsarb->objectPos[1] + 2.0f) << "cast 2 units ahead, after the bolt's flight";
    const float boltX = letsarb->lightningPosX, boltY = letsarb->lightningPosY;
    engine.passes(1);
    ++frames;
    EXPECT_NEAR(std::hypot(letsarb->lightningPosX - boltX, letsarb->lightningPosY - boltY), 330.0f * DT, 0.05f);

    // The egg was laid in the first of these frames; it hatches in the frame its timer passes
    // 8 s, and the dragon comes out at the start of the next pass.
    for (; frames < 100 && letsarb->eggHatchTimer <= cBrastelLetsarbScript::HATCH_TIME; ++frames)
        engine.passes(1);
    EXPECT_EQ(frames - 1, 81) << "8.1 s after the egg: 8.0 is not past 8";
    EXPECT_EQ(rules->nCapturableEntityScriptComponents, capturables);
    engine.passes(1);
    EXPECT_EQ(rules->nCapturableEntityScriptComponents, capturables + 1) << "the hatched dragon";
    EXPECT_EQ(rules->level->getNScriptComponents("brastelDragonGreenScript"), 1u);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

} // namespace brastelActorsTests
