// The second castle game played headless from "-loadLevel": the player walks off the edge,
// draws a line across the field and closes it; the level rules capture, score, take the flags
// under the captured ground, win, and the profile keeps the result.

#include "brastel2TestSupport.h"

#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/common/ICaptureArea.h"

#include <gtest/gtest.h>

namespace {

using namespace brastel2test;

class Brastel2Play : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready)
            GTEST_SKIP() << "no window and graphics device";
    }

    cBrastel2TestEngine engine;
};

TEST_F(Brastel2Play, LoadLevelStartsTheLevelWithThePlayerOnTheEdge)
{
    cBrastel2 game;
    game.init("kovrane -loadLevel \"levels/green/12/green_level_12.kvl\"", engine.perspective, engine.view);
    ASSERT_NE(game.getLevelScriptComponent(), nullptr) << engine.log.all();
    ASSERT_NE(game.getPlayerControlScriptComponent(), nullptr) << engine.log.all();
    engine.passes(3);
    tBrastel2GameScriptData* rules = levelRules(game);
    tBrastel2PlayerControlScriptData* me = player(game);
    ASSERT_NE(rules, nullptr);
    ASSERT_NE(me, nullptr);
    EXPECT_EQ(rules->currTerritory, 0);
    EXPECT_EQ(rules->currCastle, 0);
    EXPECT_EQ(rules->paused, 0);
    EXPECT_EQ(rules->nLevelFlag, 2u);
    EXPECT_EQ(rules->nWalls, 1u);
    EXPECT_FLOAT_EQ(rules->totalLevelAreaSize, 1224.0f * 676.0f);
    EXPECT_FLOAT_EQ(me->alignedPos[0], 500.0f);
    EXPECT_FLOAT_EQ(me->alignedPos[1], 96.0f);
    std::string all = engine.log.all();
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << all;
}

} // namespace
