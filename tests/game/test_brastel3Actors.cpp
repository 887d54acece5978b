// The third castle game's actors on "levels/level1.kvl" (two giants, a dragon, two towers, a
// catapult), frames of 0.1 s and a seeded generator: the giants' facings, walks and attacks, the
// dragons' turns and homing, the towers' shots and the catapult taking out the nearest tower;
// and the sparkles' placement, which gives up on a piece it cannot hit.

#include "brastel3TestSupport.h"

#include "engine/game/brastel3/brastel3SpriteAnimation.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleFieldRules.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>

namespace brastel3ActorsTests {

using namespace brastel3test;

constexpr float PI = 3.14159265f;
constexpr const char* LEVEL_1 = "kovrane -loadLevel levels/level1.kvl";
const char* const COMPASS[8] = {"N", "NE", "E", "SE", "S", "SW", "W", "NW"};

std::string animationName(const tBrastel3GiantScriptData* giant)
{
    return giant->activeAnimationId < giant->nAnimations ? giant->animationNames[giant->activeAnimationId] : "";
}

// Facings are 45-degree sectors counter-clockwise from up, each holding its upper bound.
TEST(Brastel3Giant, TheHeadingGivesTheFacing)
{
    const struct {
        float rot;
        int facing;
        bool valid;
    } cases[] = {
        {0.0f, 0, true},          {0.3926991f, 0, true}, {0.3927f, 7, true},  {PI / 2, 6, true},
        {PI, 4, true},            {5.8904862f, 1, true}, {5.9f, 0, true},     {-0.1f, 0, false},
        {2 * PI + 0.01f, 0, false},
    };
    for (const auto& c : cases) {
        tBrastel3GiantScriptData giant{};
        giant.rot = c.rot;
        EXPECT_EQ(cBrastel3GiantScript::updateDirection(&giant), c.valid) << c.rot;
        if (c.valid) {
            EXPECT_EQ(giant.direction, c.facing) << c.rot;
        }
    }
}

using Brastel3Actors = cBrastel3EngineTest;

TEST_F(Brastel3Actors, AGiantWalksTurnsAtTheEdgeAndAttacksWhenItsTimerRunsOut)
{
    cBrastel3 game;
    game.init(LEVEL_1, engine.perspective, engine.view);
    engine.passes(1);
    tRules* rules = levelRules(game);
    auto* giant = actorOf<cBrastel3GiantScript>(game, "brastel3GiantScript");
    ASSERT_NE(giant, nullptr) << engine.log.all();
    ASSERT_EQ(giant->nAnimations, 16);
    EXPECT_FLOAT_EQ(giant->speed, 75.0f);
    EXPECT_FLOAT_EQ(giant->objPos[2], 50.0f);
    EXPECT_GE(giant->attackTimer, 10.0f);
    EXPECT_LE(giant->attackTimer, 20.0f);

    // Heading right (3 pi / 2) for a second: 75 pixels in slices, facing east.
    giant->walkTimer = 100.0f;
    giant->rot = 3 * PI / 2;
    cBrastel3GiantScript::updateDirection(giant);
    EXPECT_EQ(animationName(giant), "walk_E");
    placeObject(giant->object, 600.0f, 400.0f, 50.0f);
    cBrastel3GiantScript::stepWalk(giant, rules, 1.0f);
    EXPECT_NEAR(giant->objPos[0], 675.0f, 0.01f);
    EXPECT_NEAR(giant->objPos[1], 400.0f, 0.01f);

    // Near the right edge it turns round instead of stepping on.
    placeObject(giant->object, 1235.0f, 400.0f, 50.0f);
    cBrastel3GiantScript::stepWalk(giant, rules, 0.1f);
    EXPECT_FLOAT_EQ(giant->objPos[0], 1235.0f);
    EXPECT_NE(giant->rot, 3 * PI / 2);
    EXPECT_NE(animationName(giant), "walk_E");

    // The attack comes when the timer runs out, in the facing's animation, shows its four frames
    // (eight a second) and ends with a new timer of 10 to 20 seconds.
    giant->walkTimer = 100.0f;
    giant->attackTimer = 0.15f;
    engine.passes(1);
    EXPECT_EQ(giant->isAttacking, 0);
    engine.passes(1);
    ASSERT_EQ(giant->isAttacking, 1);
    EXPECT_EQ(animationName(giant), std::string("attack_") + COMPASS[giant->direction]);
    EXPECT_EQ(giant->activeFrameId, 0);
    int maxFrame = 0, passes = 0;
    while (giant->isAttacking && passes++ < 20) {
        engine.passes(1);
        maxFrame = std::max<int>(maxFrame, giant->activeFrameId);
    }
    EXPECT_EQ(giant->isAttacking, 0);
    EXPECT_EQ(maxFrame, 4) << "the frames run to the end and stop there";
    EXPECT_GE(passes, 4);
    EXPECT_LE(passes, 6) << "four frames at eight a second";
    EXPECT_GE(giant->attackTimer, 10.0f);
    EXPECT_EQ(animationName(giant).rfind("walk_", 0), 0u);
}

TEST_F(Brastel3Actors, ADragonCirclesHomesInOnACapturingPlayerAndKeepsItsHeadingInRange)
{
    cBrastel3 game;
    game.init(LEVEL_1, engine.perspective, engine.view);
    engine.passes(1);
    tRules* rules = levelRules(game);
    auto* dragon = actorOf<cBrastel3DragonScript>(game, "brastel3DragonScript");
    tPlayer* me = player(game);
    ASSERT_NE(dragon, nullptr) << engine.log.all();
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(dragon->homingEnabled, 1);
    EXPECT_FLOAT_EQ(dragon->objPos[2], 39.0f);

    // A start rotation whose first row is (0, -1) heads east.
    const float east[9] = {0, -1, 0, 1, 0, 0, 0, 0, 1};
    EXPECT_FLOAT_EQ(cBrastel3ActorScript::headingOf(east), 3 * PI / 2);

    // The player not capturing: 20 degrees a second, the way the dragon turns.
    placeObject(dragon->object, 600.0f, 400.0f, 39.0f);
    dragon->rot = 1.0f;
    dragon->isMovingClockwise = 1;
    me->isCapturing = 0;
    cBrastel3DragonScript::fly(dragon, rules, 0.1f);
    EXPECT_NEAR(dragon->rot, 1.0f + 0.034906584f, 1e-5f);

    // Capturing, the player to the dragon's left (dragon heading up): 70 degrees a second left.
    me->isCapturing = 1;
    placeObject(dragon->object, 600.0f, 400.0f, 39.0f);
    me->objectPos[0] = 400.0f;
    me->objectPos[1] = 400.0f;
    dragon->rot = 0.0f;
    cBrastel3DragonScript::fly(dragon, rules, 0.1f);
    EXPECT_NEAR(dragon->rot, 0.12217305f, 1e-5f);
    // Straight ahead (within the 0.02 band) it flies on without turning.
    placeObject(dragon->object, 600.0f, 400.0f, 39.0f);
    me->objectPos[0] = 600.0f;
    me->objectPos[1] = 700.0f;
    dragon->rot = 0.0f;
    cBrastel3DragonScript::fly(dragon, rules, 0.1f);
    EXPECT_FLOAT_EQ(dragon->rot, 0.0f);
    EXPECT_NEAR(dragon->objPos[1], 413.0f, 0.01f) << "130 pixels a second";
    me->isCapturing = 0;

    // A turn that reaches a full circle comes back to 0: north.
    dragon->isMovingClockwise = 1;
    dragon->rot = 2 * PI - 0.0349065f * 0.5f;
    placeObject(dragon->object, 600.0f, 400.0f, 39.0f);
    cBrastel3DragonScript::fly(dragon, rules, 0.1f);
    EXPECT_GE(dragon->rot, 0.0f);
    EXPECT_LT(dragon->rot, 0.1f);
    EXPECT_STREQ(dragon->animationNames[dragon->activeAnimationId], "fly_N");
}

// No shot within 0.4 s of a line's start; one bullet at a time, aimed at the player; a bullet
// ends at the field's edge.
TEST_F(Brastel3Actors, TowersShootAtACapturingPlayerOneBulletAtATime)
{
    cBrastel3 game;
    game.init(LEVEL_1, engine.perspective, engine.view);
    engine.passes(1);
    auto* tower = actorOf<cBrastel3TowerScript>(game, "brastel3TowerScript", 1);
    tPlayer* me = player(game);
    ASSERT_NE(tower, nullptr);
    ASSERT_NE(me, nullptr);
    EXPECT_FLOAT_EQ(tower->initPosition[0], 1150.0f);
    EXPECT_FLOAT_EQ(tower->radius, 16.0f);
    // Without a line the timer is drawn again until it is 0.4 s or more.
    for (int i = 0; i < 5; ++i) {
        tower->shootingTimer = 0.1f;
        engine.passes(1);
        EXPECT_GE(tower->shootingTimer, 0.4f);
    }

    // A capturing player straight left of the tower: the first shot after 0.15 s.
    placeObject(me->object, 700.0f, 700.0f, 60.0f);
    me->isCapturing = 1;
    tower->shootingTimer = 0.15f;
    engine.passes(1);
    EXPECT_EQ(tower->bulletObject, nullptr);
    engine.passes(1);
    ASSERT_NE(tower->bulletObject, nullptr);
    EXPECT_NEAR(tower->bulletRot, PI, 1e-4f);
    EXPECT_GE(tower->shootingTimer, 0.0f) << "drawn again";
    // It flies left at 200 pixels a second; no second one meanwhile.
    IObject* first = tower->bulletObject;
    tower->shootingTimer = -1.0f;
    engine.passes(1);
    EXPECT_EQ(tower->bulletObject, first);
    EXPECT_NEAR(tower->bulletPos[0], 1150.0f - 20.0f, 0.01f);
    // Within 4 pixels of the field's edge it is gone, and the next one leaves the tower at once.
    tower->bulletPos[0] = 160.0f;
    engine.passes(1);
    ASSERT_NE(tower->bulletObject, nullptr);
    EXPECT_FLOAT_EQ(tower->bulletPos[0], 1150.0f);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A capture that takes the catapult: it picks the nearest tower no catapult has picked, turns,
// fires, and the tower is out when the projectile arrives.
TEST_F(Brastel3Actors, ACapturedCatapultKnocksOutTheNearestFreeTower)
{
    cBrastel3 game;
    game.init(LEVEL_1, engine.perspective, engine.view);
    engine.passes(1);
    tRules* rules = levelRules(game);
    auto* catapult = actorOf<cBrastel3CatapultScript>(game, "brastel3CatapultScript");
    auto* near = actorOf<cBrastel3TowerScript>(game, "brastel3TowerScript", 1);
    auto* far = actorOf<cBrastel3TowerScript>(game, "brastel3TowerScript", 0);
    ASSERT_NE(catapult, nullptr);
    ASSERT_NE(near, nullptr);
    EXPECT_EQ(catapult->state, tBrastel3CatapultScriptData::WAITING);

    // The corner round the catapult (1150, 120) is cut off.
    const glm::vec4 line[3] = {glm::vec4(1100, 21, 60, 0), glm::vec4(1100, 200, 60, 0), glm::vec4(1261, 200, 60, 0)};
    rules->captureArea->capture(line, 3);
    ASSERT_GT(rules->captureArea->getCapturedArea(), 0.0f);
    EXPECT_EQ(callScript(static_cast<ILevel*>(game.getLevel())->getScriptComponent("brastel3CatapultScript", 0),
                         "handlePlayerCapture"),
              1);
    ASSERT_EQ(catapult->state, tBrastel3CatapultScriptData::AIMING);
    EXPECT_EQ(near->isTargeted, 1);
    EXPECT_EQ(far->isTargeted, 0);

    // A second catapult would take the other tower; with none left it would keep waiting.
    tBrastel3CatapultScriptData second = *catapult;
    second.state = tBrastel3CatapultScriptData::WAITING;
    cBrastel3CatapultScript::chooseTarget(&second);
    EXPECT_EQ(second.state, tBrastel3CatapultScriptData::AIMING);
    EXPECT_EQ(cBrastel3TowerScript::dataOf(second.targetEnvironment), far);
    far->isTargeted = 0;

    // Facing +x, the tower straight up: the dot product is 0, so it fires at once; 580 pixels at
    // 200 a second.
    engine.passes(1);
    EXPECT_EQ(catapult->state, tBrastel3CatapultScriptData::FLYING);
    EXPECT_NE(catapult->bulletObject, nullptr);
    for (int i = 0; i < 40 && catapult->state != tBrastel3CatapultScriptData::DONE; ++i)
        engine.passes(1);
    EXPECT_EQ(catapult->state, tBrastel3CatapultScriptData::DONE);
    EXPECT_EQ(catapult->bulletObject, nullptr);
    EXPECT_EQ(near->active, 0);
    engine.passes(1);
    EXPECT_EQ(near->lastActive, 0) << "the tower hides itself";
    EXPECT_EQ(far->active, 1);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A captured piece the random draws never hit (a polygon without inside) gets no sparkle, and
// the powder phase ends instead of drawing for ever.
TEST(Brastel3Sparkles, APieceWithoutInsideGetsNoSparkle)
{
    class cFlatCapture : public ICaptureArea {
    public:
        void print() override {}
        void echo() override {}
        void capture(const glm::vec4*, uint32_t) override {}
        void captureSelf() override {}
        void restorePreviousLevelEdge() override {}
        void setLevelEdge(const glm::vec4*, uint32_t) override {}
        glm::vec4* getLevelEdgePoints() override { return nullptr; }
        uint32_t getNumLevelEdgePoints() override { return 0; }
        float getCapturedArea() override { return 0.0f; }
        glm::vec4* getCapturedPoints() override { return points; }
        uint32_t getNumCapturedPoints() override { return 4; }
        // Flat: no edge crosses any row, so no point is ever inside.
        glm::vec4 points[4] = {glm::vec4(200, 250, 0, 0), glm::vec4(300, 250, 0, 0), glm::vec4(250, 250, 0, 0),
                               glm::vec4(200, 250, 0, 0)};
    } flat;
    const struct {
        float maxX, maxY;
    } boxes[] = {{300.0f, 300.0f}, {200.5f, 300.0f}, {300.0f, 200.0f}};
    for (const auto& box : boxes) {
        auto rules = std::make_unique<tRules>();
        *rules = {};
        rules->captureArea = &flat;
        rules->lastCapturedAreaMin[0] = rules->lastCapturedAreaMin[1] = 200.0f;
        rules->lastCapturedAreaMax[0] = box.maxX;
        rules->lastCapturedAreaMax[1] = box.maxY;
        for (auto& frame : rules->magicPowderActiveFrameIds)
            frame = castleField::MAGIC_POWDER_IDLE;
        rules->nMagicPowders = 4;
        rules->magicPowderTimer = 1.2f;
        castleField::stepMagicPowder(rules.get(), 0.1f);
        EXPECT_EQ(rules->magicPowderActiveFrameIds[0], castleField::MAGIC_POWDER_IDLE);
        EXPECT_EQ(rules->isMagicPowderFinished, 1);
        EXPECT_EQ(rules->nMagicPowders, 0u);
    }
}

// Frame counts and rates below one become one: a sheet described with zeros still animates.
TEST(Brastel3Sprite, FrameCountsAndRatesAreAtLeastOne)
{
    EXPECT_EQ(brastel3Sprite::atLeastOne(0), 1);
    EXPECT_EQ(brastel3Sprite::atLeastOne(-3), 1);
    EXPECT_EQ(brastel3Sprite::atLeastOne(6), 6);
    EXPECT_EQ(brastel3Sprite::atLeastOne(1000), 255);
}

} // namespace brastel3ActorsTests
