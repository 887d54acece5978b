// The level actors of the second castle game in the sample castles, with frames of a fixed 0.1 s:
// every actor starts and runs; one capture kills the patrol, wakes the bat cave, opens the gate
// and fires the catapult at the nearer of two targets.

#include "brastel2TestSupport.h"

#include "engine/base/ILevel.h"
#include "engine/base/cAction.h"
#include "engine/base/cSelectionList.h"
#include "engine/game/brastel2/cBrastel2ActorScripts.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cRenderComponent.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace brastel2ActorsTests {

using namespace brastel2test;
using tPlayer = tBrastel2PlayerControlScriptData;

constexpr const char* GREEN_02 = "kovrane -loadLevel \"levels/green/02/green_level_02.kvl\"";
constexpr const char* DARK_01 = "kovrane -loadLevel \"levels/dark/01/dark_level_01.kvl\"";

ILevel* levelOf(cBrastel2& game)
{
    return dynamic_cast<ILevel*>(game.getLevel());
}

// The environment of the index-th script component of the script in the level.
IScriptEnvironment* actor(cBrastel2& game, const char* script, uint32_t index = 0)
{
    ILevel* level = levelOf(game);
    return level ? environmentOf(level->getScriptComponent(script, index)) : nullptr;
}

uint32_t count(cBrastel2& game, const char* script)
{
    ILevel* level = levelOf(game);
    return level ? level->getNScriptComponents(script) : 0;
}

// A player with lives who has met the monsters of both sample territories, so that no
// description holds the level.
class Brastel2Actors : public cBrastel2EngineTest {
protected:
    void SetUp() override
    {
        cBrastel2EngineTest::SetUp();
        cBrastel2Profile setup;
        setup.load("profiles.dat");
        setup.createProfile("Tester", IBrastel2Profile::GENDER_FEMALE);
        setup.setTerritoryCompleted(2);
        setup.setTerritoryCompleted(11);
    }

    // The level started, drawing off, after two frames; NULL when it did not load.
    ILevel* start(cBrastel2& game, const char* commandLine)
    {
        game.init(commandLine, engine.perspective, engine.view);
        engine.stopDrawing(game);
        engine.passes(2);
        return levelOf(game);
    }

    // The dark level with a second Letsarb placed beside its own; NULL when either fails.
    ILevel* startWithTwoLetsarbs(cBrastel2& game)
    {
        ILevel* level = start(game, DARK_01);
        if (!level || !level->duplicateInstanceAutoId(cBrastel2LetsarbScript::LETSARB_FILE, nullptr))
            return nullptr;
        engine.passes(1);
        return level;
    }

    // The player walks up until a capture closes. The ballista, the towers and the dragon would
    // hit the line: the player is just revived.
    bool captureWalkingUp(cBrastel2& game)
    {
        tPlayer* me = player(game);
        if (!me)
            return false;
        me->playerInvulnerableAfterDieTime = 100.0f;
        return engine.hold(game, &tPlayer::keyUp, [](tPlayer& p) { return p.playerCapturedState != 0; });
    }
};

TEST_F(Brastel2Actors, SampleCastlesStartEveryActor)
{
    struct tCase {
        const char* commandLine;
        std::vector<std::pair<const char*, uint32_t>> scripts;
    } cases[] = {
        {GREEN_02,
         {{"brastel2TowerScript", 2}, {"brastel2BallistaScript", 1}, {"brastel2CatapultScript", 1},
          {"brastel2PatrolScript", 1}, {"brastel2DragonGreenScript", 1}, {"brastel2BatcaveScript", 1},
          {"brastel2MagicOrbScript", 1}, {"brastel2GateScript", 1}, {"brastel2GateOpeningScript", 1}}},
        {DARK_01,
         {{"brastel2TowerDarkScript", 1}, {"brastel2DragonBlackScript", 1}, {"brastel2DragonBoneScript", 1},
          {"brastel2LetsarbScript", 3}, {"brastel2GraveScript", 2}, {"brastel2ZombieScript", 1},
          {"brastel2GateDarkScript", 1}}},
    };
    for (const tCase& c : cases) {
        cBrastel2 game;
        game.init(c.commandLine, engine.perspective, engine.view);
        ASSERT_NE(levelOf(game), nullptr) << engine.log.all();
        engine.stopDrawing(game);
        engine.passes(30);
        for (const auto& [name, n] : c.scripts) {
            EXPECT_EQ(count(game, name), n) << name;
            EXPECT_EQ(engine.log.count("<" + std::string(name) + "> is not built"), 0) << name;
        }
        EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
        EXPECT_EQ(engine.log.count("not found"), 0) << engine.log.all();
    }
}

TEST_F(Brastel2Actors, PatrolWalksItsPathGraph)
{
    cBrastel2 game;
    ASSERT_NE(start(game, GREEN_02), nullptr) << engine.log.all();
    auto* patrol = cBrastel2PatrolScript::dataOf(actor(game, "brastel2PatrolScript"));
    ASSERT_NE(patrol, nullptr);
    // "patrol.12" keeps to the four corners of "graph.path.0012" and the edges between them.
    float travelled = 0.0f;
    glm::vec2 last(patrol->objectPos[0], patrol->objectPos[1]);
    for (int i = 0; i < 60; ++i) {
        engine.passes(1);
        const glm::vec2 at(patrol->objectPos[0], patrol->objectPos[1]);
        travelled += glm::length(at - last);
        last = at;
        const bool onVertical = (std::fabs(at.x - 80.0f) < 0.5f || std::fabs(at.x - 200.0f) < 0.5f) &&
                                at.y > 299.5f && at.y < 450.5f;
        const bool onHorizontal = (std::fabs(at.y - 300.0f) < 0.5f || std::fabs(at.y - 450.0f) < 0.5f) &&
                                  at.x > 79.5f && at.x < 200.5f;
        EXPECT_TRUE(onVertical || onHorizontal) << at.x << ", " << at.y;
    }
    EXPECT_GT(travelled, 100.0f);
}

TEST_F(Brastel2Actors, OneCaptureKillsThePatrolWakesTheCaveOpensTheGateAndFiresTheCatapult)
{
    cBrastel2 game;
    ASSERT_NE(start(game, GREEN_02), nullptr) << engine.log.all();
    ASSERT_TRUE(captureWalkingUp(game)) << engine.log.all();

    auto* patrol = cBrastel2PatrolScript::dataOf(actor(game, "brastel2PatrolScript"));
    auto* cave = cBrastel2BatcaveScript::dataOf(actor(game, "brastel2BatcaveScript"));
    auto* gate = cBrastel2GateScript::dataOf(actor(game, "brastel2GateScript"));
    auto* catapult = cBrastel2CatapultScript::dataOf(actor(game, "brastel2CatapultScript"));
    auto* ballista = cBrastel2BallistaScript::dataOf(actor(game, "brastel2BallistaScript"));
    ASSERT_TRUE(patrol && cave && gate && catapult && ballista);
    IScriptEnvironment* nearTower = nullptr;
    for (uint32_t i = 0; i < count(game, "brastel2TowerScript"); ++i)
        if (cBrastel2TowerScript::dataOf(actor(game, "brastel2TowerScript", i))->initPosition[0] == 500.0f)
            nearTower = actor(game, "brastel2TowerScript", i);
    ASSERT_NE(nearTower, nullptr);

    EXPECT_EQ(patrol->active, 0);
    EXPECT_EQ(cave->state, tBrastel2BatcaveScriptData::STATE_RELEASING);
    // The tower and the ballista stand 300 away from the catapult's spot: the tower wins the tie.
    EXPECT_EQ(catapult->state, cBrastel2CatapultScript::STATE_TURNING);
    EXPECT_EQ(catapult->targetEnvironment, nearTower);
    EXPECT_EQ(gate->doOpen, 0);

    // Bats leave the cave at once, 5 s and 10 s after the capture; the gate opens 2.2 s after.
    std::vector<uint32_t> bats;
    bool openAt2 = true;
    for (int pass = 1; pass <= 120; ++pass) {
        engine.passes(1);
        bats.push_back(count(game, "brastel2BloodBatScript"));
        if (pass == 20)
            openAt2 = gate->doOpen != 0;
    }
    EXPECT_EQ(bats[0], 1u);
    EXPECT_EQ(bats[47], 1u);
    EXPECT_EQ(bats[53], 2u);
    EXPECT_EQ(bats[97], 2u);
    EXPECT_EQ(bats[104], 3u);
    EXPECT_EQ(bats.back(), 3u);
    EXPECT_FALSE(openAt2);
    EXPECT_EQ(gate->doOpen, 1);

    // The stone has reached the tower: the tower is gone, the ballista stands, the catapult is done.
    EXPECT_EQ(cBrastel2TowerScript::dataOf(nearTower)->active, 0);
    EXPECT_EQ(ballista->active, 1);
    EXPECT_EQ(catapult->state, cBrastel2CatapultScript::STATE_DONE);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The editor deletes the tower the catapult turns to: the catapult stops instead of reading
// and writing the tower's freed block.
TEST_F(Brastel2Actors, ACatapultWhoseTargetIsDeletedStopsWithoutIt)
{
    cBrastel2 game;
    ILevel* level = start(game, GREEN_02);
    ASSERT_NE(level, nullptr) << engine.log.all();
    ASSERT_TRUE(captureWalkingUp(game)) << engine.log.all();
    auto* catapult = cBrastel2CatapultScript::dataOf(actor(game, "brastel2CatapultScript"));
    ASSERT_NE(catapult, nullptr);
    ASSERT_EQ(catapult->state, cBrastel2CatapultScript::STATE_TURNING);
    auto* tower = cBrastel2TowerScript::dataOf(catapult->targetEnvironment);
    ASSERT_TRUE(tower && tower->object);

    level->deleteInstance(tower->object);
    engine.passes(1);
    EXPECT_EQ(catapult->state, cBrastel2CatapultScript::STATE_DONE);
    EXPECT_EQ(catapult->targetEnvironment, nullptr);
    engine.passes(20);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The editor deletes a gate and keeps its key, which frames go on drawing.
TEST_F(Brastel2Actors, AGateThatIsDeletedTakesItsUvRecordOffItsKey)
{
    cBrastel2 game;
    ILevel* level = start(game, GREEN_02);
    ASSERT_NE(level, nullptr) << engine.log.all();
    cRenderComponent* key = renderComponentOf(level->getObjectByName("key.001"));
    IObject* gate = level->getObjectByName("gate.001");
    ASSERT_TRUE(key && gate);
    ASSERT_NE(key->getUvData(), nullptr);

    level->deleteInstance(gate);
    EXPECT_EQ(key->getUvData(), nullptr);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The editor deletes a dark gate while its key's opening plays; the opening stays in the level and
// would set the open flag in the gate's freed block.
TEST_F(Brastel2Actors, ADarkGateDeletedWhileItsOpeningPlaysLeavesTheOpeningNothingToWriteInto)
{
    cBrastel2 game;
    ILevel* level = start(game, DARK_01);
    ASSERT_NE(level, nullptr) << engine.log.all();
    auto* gate = cBrastel2GateDarkScript::dataOf(actor(game, "brastel2GateDarkScript"));
    ASSERT_NE(gate, nullptr);
    tBrastel2GateOpeningScriptData* opening = brastel2gate::openingOf(gate->flashObject);
    ASSERT_NE(opening, nullptr);
    ASSERT_EQ(opening->doOpenPtr, &gate->doOpen);

    // As a capture of the key starts it.
    opening->state = tBrastel2GateOpeningScriptData::STATE_START;
    engine.passes(3);
    ASSERT_EQ(opening->state, tBrastel2GateOpeningScriptData::STATE_KEY_SWAP);
    level->deleteInstance(gate->object);
    ASSERT_EQ(opening->doOpenPtr, nullptr);

    // The scene plays to its end with no gate to open.
    for (int pass = 0; pass < 600 && opening->state != tBrastel2GateOpeningScriptData::STATE_FINISHED; ++pass)
        engine.passes(1);
    EXPECT_EQ(opening->state, tBrastel2GateOpeningScriptData::STATE_FINISHED);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The editor deletes one of Letsarb's replicas; Letsarb splits again with the one it has left.
TEST_F(Brastel2Actors, ALetsarbReplicaDeletedAloneLeavesItsMasterWithoutIt)
{
    cBrastel2 game;
    ILevel* level = start(game, DARK_01);
    ASSERT_NE(level, nullptr) << engine.log.all();
    tBrastel2LetsarbScriptData* master = nullptr;
    for (uint32_t i = 0; i < count(game, "brastel2LetsarbScript"); ++i)
        if (auto* letsarb = cBrastel2LetsarbScript::dataOf(actor(game, "brastel2LetsarbScript", i)); !letsarb->isReplica)
            master = letsarb;
    ASSERT_NE(master, nullptr);
    ASSERT_TRUE(master->replicaData[0] && master->replicaData[1]);
    tBrastel2LetsarbScriptData* kept = master->replicaData[1];

    level->deleteInstance(master->replicaData[0]->object);
    ASSERT_EQ(master->replicaData[0], nullptr);
    EXPECT_EQ(master->replicaData[1], kept);

    master->replicationTimer = master->maxTimeBetweenReplication;
    for (int pass = 0; pass < 200 && kept->replicationState == tBrastel2LetsarbScriptData::REPLICATION_WAITING; ++pass)
        engine.passes(1);
    EXPECT_EQ(kept->replicationState, tBrastel2LetsarbScriptData::REPLICATION_SPLITTING);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The editor's reset kills and inits every script of the level. Letsarb's kill deletes its
// replicas and its init makes new ones, which all come under the script Letsarb is reset from:
// with two of them the list being reset grows past what it held.
TEST_F(Brastel2Actors, AResetLevelHasEachLetsarbWithFreshReplicas)
{
    cBrastel2 game;
    ILevel* level = startWithTwoLetsarbs(game);
    ASSERT_NE(level, nullptr) << engine.log.all();
    const uint32_t letsarbs = count(game, "brastel2LetsarbScript");
    ASSERT_GT(letsarbs, 2u);

    level->resetObjects();
    EXPECT_EQ(count(game, "brastel2LetsarbScript"), letsarbs);
    uint32_t masters = 0;
    for (uint32_t i = 0; i < count(game, "brastel2LetsarbScript"); ++i) {
        const auto* letsarb = cBrastel2LetsarbScript::dataOf(actor(game, "brastel2LetsarbScript", i));
        ASSERT_NE(letsarb, nullptr);
        masters += !letsarb->isReplica;
    }
    EXPECT_EQ(masters, 2u);
    engine.passes(3);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The game lists the level's capturable scripts when it starts. A reset starts the game before
// the level's scripts, and each Letsarb then deletes its replicas and makes new ones: the list
// must name the components the level holds afterwards, in the order the game would list them.
TEST_F(Brastel2Actors, AResetLevelLeavesTheGameListingTheCapturableScriptsItHolds)
{
    cBrastel2 game;
    ILevel* level = startWithTwoLetsarbs(game);
    ASSERT_NE(level, nullptr) << engine.log.all();
    auto expected = [&] {
        std::vector<IScriptComponent*> live;
        for (const char* name : cBrastel2GameScript::CAPTURABLE_SCRIPT_NAMES)
            for (uint32_t i = 0; i < level->getNScriptComponents(name); ++i)
                live.push_back(level->getScriptComponent(name, i));
        return live;
    };
    auto listed = [&] {
        const tBrastel2GameScriptData* rules = levelRules(game);
        return rules ? std::vector<IScriptComponent*>(rules->capturableEntityScriptComponents,
                                                      rules->capturableEntityScriptComponents +
                                                          rules->nCapturableEntityScriptComponents)
                     : std::vector<IScriptComponent*>();
    };
    ASSERT_GT(count(game, "brastel2LetsarbScript"), 2u);

    level->resetObjects();
    EXPECT_EQ(listed(), expected());
    // The game's pass reads every listed component.
    engine.passes(3);
    EXPECT_EQ(listed(), expected());
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// The editor deletes its selection one object at a time, and deleting Letsarb deletes its
// replicas: a replica selected with its master leaves the selection as it goes.
TEST_F(Brastel2Actors, DeletingASelectedLetsarbTakesItsSelectedReplicaOutOfTheSelection)
{
    cBrastel2 game;
    ILevel* level = start(game, DARK_01);
    ASSERT_NE(level, nullptr) << engine.log.all();
    tBrastel2LetsarbScriptData* master = nullptr;
    for (uint32_t i = 0; i < count(game, "brastel2LetsarbScript") && !master; ++i) {
        auto* letsarb = cBrastel2LetsarbScript::dataOf(actor(game, "brastel2LetsarbScript", i));
        if (letsarb && !letsarb->isReplica)
            master = letsarb;
    }
    ASSERT_NE(master, nullptr);
    ASSERT_NE(master->replicaData[1], nullptr);
    auto* selection = gKernel->getInstance<cSelectionList>(ClassID::SELECTION_LIST);
    ASSERT_NE(selection, nullptr);
    selection->addObject(master->object);
    selection->addObject(master->replicaData[1]->object);
    const uint32_t letsarbs = count(game, "brastel2LetsarbScript");

    cAction action;
    action.deleteObjects(selection, level);
    EXPECT_EQ(selection->getNumSelectedObjects(), 0);
    EXPECT_EQ(count(game, "brastel2LetsarbScript"), letsarbs - 3);
    engine.passes(1);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

} // namespace brastel2ActorsTests
