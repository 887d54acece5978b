// A car's score on a scripted stream of feeds at fixed steps: speed points, combos of drift and
// drafting paid after resting, wall penalties that throw a gathering combo away, nitro charge
// and burn, the encourage texts' escalation and the HUD texts.

#include "cindervaleEffectTestSupport.h"

#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleScoringScript.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

namespace cCindervaleScoringScriptTests {

using namespace cindervaletest;
using tScore = cCindervaleScoringScript::tStruct;
using tEffect = cCindervaleCarEffectControlScriptNativeStruct::tStruct;
using tHud = cCindervaleHudScriptNativeStruct::tStruct;

// Frame time in seconds. Ten steps make a second, and the per-step numbers in the tests rest on
// it, such as 2 drift points or 5 points of burnt nitro.
constexpr float STEP = 0.1f;

// Drives one scoring script without a race: a test writes the inputs into data, steps the script
// and reads the results back from data, effect, sound and the HUD struct. The HUD is absent until
// a test calls bindHud.
class cCindervaleScoringScriptTest : public cScriptTest {
protected:
    cCindervaleScoringScriptTest()
    {
        // The struct types are registered by name before an environment asks for them; bindHud
        // looks the HUD struct up under this same NAME.
        structs.registerStruct(new cCindervaleScoringScriptNativeStruct, cCindervaleScoringScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
        kernel.instance(ClassID::SOUND) = &sound;
        environment = script().createEnvironment();
        script().init(environment);
        data = cCindervaleScoringScript::dataOf(environment);
        // The struct has no initialiser, so it is cleared before the script gets its address; the
        // nitro key, level and used flag start at 0.
        std::memset(&effect, 0, sizeof(effect));
        data->carEffectScriptData = &effect;
        data->timeToGetScore = 1.0f;
        // Far above the scores the tests earn, which keeps nitro out of their sums; the nitro test
        // lowers it to 100.
        data->pointsNeededToChargeNitro = 1000000;
        timer.delta = STEP;
    }
    ~cCindervaleScoringScriptTest() override
    {
        // The environment goes first, while the effect, sound and HUD environment it can reach are
        // still there.
        script().kill(environment);
        script().deleteEnvironment(environment);
        if (hudEnvironment)
            releaseObject(hudEnvironment);
        // The slot holds the address of a member of this fixture, so it must not outlive it.
        kernel.instance(ClassID::SOUND) = nullptr;
    }

    cCindervaleScoringScript& script() { return *static_cast<cCindervaleScoringScript*>(resource.getScript()); }

    // Gives the script a HUD to write to and returns its struct for reading. The struct belongs to
    // the environment created here, which the destructor releases, so the reference is good for
    // the whole test. Call it once per test, because the fixture remembers just one HUD
    // environment.
    tHud& bindHud()
    {
        hudEnvironment = kernel.create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
        hudEnvironment->addParameter(IScript::SCRIPT_PARAMETER_STRUCT, cCindervaleHudScriptNativeStruct::NAME);
        auto* hud = static_cast<tHud*>(hudEnvironment->getParameter(cCindervaleHudScriptNativeStruct::NAME));
        std::memset(static_cast<void*>(hud), 0, sizeof(tHud));
        data->hudEnvironmnet = hudEnvironment;
        return *hud;
    }

    // Steps the script for the seconds, the feed applied before every step.
    void run(float seconds, const std::function<void()>& feed = [] {})
    {
        // The half rounds to the nearest whole step. A quotient such as 0.9 / 0.1 may land just
        // under 9 in floats, and plain truncation would then lose a step.
        for (int i = 0; i < static_cast<int>(seconds / STEP + 0.5f); i++) {
            feed();
            script().step(environment);
        }
    }

    // A drift combo of the points (drift rate 10 a second at full drift: 2 points a step).
    void drift(float points)
    {
        // Leaves the combo gathered but unpaid. At 2 points a step, drift(20) needs 10 steps and
        // so runs for 1 second, while drift(50) takes 25 steps. Odd amounts do not come out
        // exactly, since only whole steps are run.
        data->isDriftScoreEnabled = 1;
        data->driftScore = 10.0f;
        run(points / 2.0f * STEP, [&] { data->scoringDrift = 1.0f; });
        // Ending the drift lets the resting time begin; while drifting goes on the combo is not
        // paid.
        data->scoringDrift = 0.0f;
    }

    cCindervaleScoringScriptResource resource;
    cCueSound sound;
    IScriptEnvironment* environment = nullptr;
    IScriptEnvironment* hudEnvironment = nullptr;
    tScore* data = nullptr;
    // Stands for the car's effect data: the script reads the nitro key and the used flag from it,
    // writes the nitro level and clears the used flag.
    tEffect effect;
    // The object owns its body.
    std::unique_ptr<cObject> wall = makeObject("coll_side.001", glm::vec3(0.0f), new cTestBody(false, 0.0f));
};

TEST_F(cCindervaleScoringScriptTest, SpeedPointsBeginAtARatioOfPointTwoWhateverTheFileSays)
{
    data->isSpeedScoreEnabled = 1;
    data->speedScore = 100.0f;
    data->speedStart = 0.6f;
    // Exactly at the start ratio the share is still 0, so a whole second pays nothing.
    run(1.0f, [&] { data->scoringSpeed = 0.2f; });
    EXPECT_FLOAT_EQ(data->score, 0.0f);
    // The share runs from 0 at 0.2 to 1 at full speed: (0.6 - 0.2) / 0.8 = 0.5, so a second at 100
    // points pays 50. Had the 0.6 set above been kept, this would pay nothing.
    run(1.0f, [&] { data->scoringSpeed = 0.6f; });
    EXPECT_NEAR(data->score, 50.0f, 0.01f);
    // A ratio above 1 counts as 1, so this second adds 100 to the 50 already there.
    run(1.0f, [&] { data->scoringSpeed = 3.0f; });
    EXPECT_NEAR(data->score, 150.0f, 0.01f);
    EXPECT_FLOAT_EQ(data->speedStart, 0.2f);
}

TEST_F(cCindervaleScoringScriptTest, ADriftComboIsPaidOnlyAfterRestingTimeToGetScore)
{
    drift(20.0f);
    EXPECT_EQ(data->tmpScore, 20);
    EXPECT_FLOAT_EQ(data->score, 0.0f);
    // Nine steps rest 0.9 s, short of the 1 s in timeToGetScore; the two steps after them pass it.
    run(0.9f);
    EXPECT_FLOAT_EQ(data->score, 0.0f) << "still resting";
    run(0.2f);
    EXPECT_FLOAT_EQ(data->score, 20.0f);
    EXPECT_EQ(data->tmpScore, 0);
    // The drift total keeps what was paid, whereas tmpScore goes back to 0 for the next combo.
    EXPECT_FLOAT_EQ(data->accumulatedDriftingScore, 20.0f);
}

TEST_F(cCindervaleScoringScriptTest, ContinuousDriftingNeverPaysUntilTheCountIsForced)
{
    data->isDriftScoreEnabled = 1;
    data->driftScore = 10.0f;
    // Fifty steps gather about 100 points, but the car never rests, so none of them reach the
    // score.
    run(5.0f, [&] { data->scoringDrift = 1.0f; });
    EXPECT_FLOAT_EQ(data->score, 0.0f);
    // Forcing the count pays the combo at once, without the rest. The result 1 means the name was
    // known; an unknown name gives 0, as the last check shows.
    EXPECT_EQ(script().callFunction(environment, "updateScore", "f"), 1);
    EXPECT_NEAR(data->score, 100.0f, 2.5f);
    EXPECT_EQ(data->tmpScore, 0);
    EXPECT_EQ(script().callFunction(environment, "somethingElse", ""), 0);
}

// A second of drafting pays the same at every frame rate: the speed points it takes already
// hold the frame time, and the rate is the one paid at 60 frames a second.
TEST_F(cCindervaleScoringScriptTest, ASecondOfDraftingPaysTheSameAtTenAndSixtyFramesASecond)
{
    data->isDraftScoreEnabled = 1;
    data->draftingScore = 60.0f;
    data->speedScore = 20.0f;
    data->scoringSpeed = 1.0f;
    data->scoringDraft = 1.0f;
    // 20 speed points a second, times 60, at a sixtieth of a second.
    for (int fps : {10, 60, 25}) {
        // Each rate starts from an empty combo, otherwise the sums of the three rounds would add
        // up.
        data->tmpDraftScore = 0.0f;
        timer.delta = 1.0f / static_cast<float>(fps);
        // As many frames as the rate make one second. At 10 frames each gives 20 / 10 = 2 points,
        // at 25 each gives 0.8, and both add up to 20.
        for (int frame = 0; frame < fps; ++frame)
            script().step(environment);
        EXPECT_NEAR(data->tmpDraftScore, 20.0f, 1e-3f) << fps << " frames a second";
    }
}

TEST_F(cCindervaleScoringScriptTest, AWallContactThrowsTheGatheringComboAwayAndSettlesItsPenalty)
{
    data->score = 100.0f;
    drift(20.0f);
    data->collisionScore = 50.0f;
    data->scoringSpeed = 0.5f;
    IObject* touched[1] = {wall.get()};
    // The script reads the contacts through this pointer, so the local array has to live for as
    // long as the count is above 0.
    data->contactObjects = touched;
    data->nContactObjects = 1;
    run(STEP);
    // The contact lasts a single step; left at 1, the wall would go on being touched during the
    // rest below.
    data->nContactObjects = 0;
    EXPECT_EQ(data->carCollidedWithWall, 1);
    EXPECT_FLOAT_EQ(data->tmpDriftScores, 0.0f);
    EXPECT_FLOAT_EQ(data->accumulatedDriftingScore, 0.0f) << "thrown away, not banked";
    EXPECT_FLOAT_EQ(data->score, 95.0f) << "the penalty is taken as it happens";
    // Only the penalty is left in the pending sum. Had the combo survived, it would show 20 - 5 =
    // 15.
    EXPECT_EQ(data->tmpScore, -5);
    // Ten steps make the full resting time, after which the pending penalty is cleared; the score
    // itself already paid it.
    run(1.0f);
    EXPECT_FLOAT_EQ(data->tmpCollisionScores, 0.0f) << "settled after resting";
}

TEST_F(cCindervaleScoringScriptTest, AWallTouchedBelowASpeedRatioOfAHundredthCostsNothingAndKeepsTheCombo)
{
    drift(20.0f);
    data->collisionScore = 50.0f;
    // Just below the limit of 0.01. The contact is still flagged, but it neither costs points nor
    // drops the 20 gathered ones.
    data->scoringSpeed = 0.005f;
    IObject* touched[1] = {wall.get()};
    data->contactObjects = touched;
    data->nContactObjects = 1;
    run(STEP);
    EXPECT_EQ(data->carCollidedWithWall, 1);
    EXPECT_FLOAT_EQ(data->tmpCollisionScores, 0.0f);
    EXPECT_FLOAT_EQ(data->tmpDriftScores, 20.0f);
}

TEST_F(cCindervaleScoringScriptTest, AComputerCarWithFullChanceKeepsItsCombosAndPaysNoWallPenalty)
{
    data->scoreModificationEnabled = 1;
    // A chance of 100 leaves nothing to luck, so the test gives the same result on each run.
    data->chanceToGetScoreInPercentage = 100;
    data->scoreMultiplier = 2.0f;
    drift(20.0f);
    run(1.1f);
    // The multiplier of 2 applies on payment: 20 gathered points become 40.
    EXPECT_FLOAT_EQ(data->score, 40.0f);
    data->collisionScore = 50.0f;
    data->scoringSpeed = 0.5f;
    IObject* touched[1] = {wall.get()};
    data->contactObjects = touched;
    data->nContactObjects = 1;
    // Five steps against the wall at half speed, which would cost a player points, leave the 40
    // untouched.
    run(0.5f);
    EXPECT_FLOAT_EQ(data->score, 40.0f);
    // The contact is still set, so the very next step takes 5 points: 40 becomes 35.
    data->raceMode = 11;
    run(STEP);
    EXPECT_FLOAT_EQ(data->score, 35.0f) << "sudden death charges every wall";
}

TEST_F(cCindervaleScoringScriptTest, NitroChargesFromTheScoreAndBurnsItWhileTheKeyIsHeld)
{
    data->pointsNeededToChargeNitro = 100;
    data->nitroDecreaseFactor = 50.0f;
    data->nitroPrice = 30;
    data->score = 150.0f;
    // 150 points exceed the 100 needed, so this step charges the nitro, but the level stays 0
    // until the key is held.
    run(STEP);
    EXPECT_FLOAT_EQ(effect.nitroLevel, 0.0f) << "charged, not yet used";
    effect.nitroKey = 1.0f;
    run(STEP);
    EXPECT_EQ(data->canUseNitro, 1);
    EXPECT_FLOAT_EQ(effect.nitroLevel, 1.0f);
    // One step burns 50 * 0.1 = 5 points. The price of 30 is not taken here because nitroUsed is
    // still 0.
    EXPECT_NEAR(data->score, 145.0f, 1e-3f);
    // Thirty steps could burn 150 points but only 145 are left, so the score stops at 0 and the
    // nitro switches off.
    run(3.0f);
    EXPECT_FLOAT_EQ(data->score, 0.0f) << "burnt up, never below 0";
    EXPECT_EQ(data->canUseNitro, 0);
    EXPECT_FLOAT_EQ(effect.nitroLevel, 0.0f);

    // A fresh press after a full charge was used pays the price.
    effect.nitroKey = 0.0f;
    data->score = 500.0f;
    // A step with the key up makes the next press a fresh one, and the 500 points charge the nitro
    // again.
    run(STEP);
    effect.nitroUsed = 1;
    effect.nitroKey = 1.0f;
    run(STEP);
    // The press costs the price of 30 plus the 5 burnt in its first step, and it clears nitroUsed
    // so the price is not taken again for the same press.
    EXPECT_NEAR(data->score, 500.0f - 30.0f - 5.0f, 1e-3f);
    EXPECT_EQ(effect.nitroUsed, 0);
}

TEST_F(cCindervaleScoringScriptTest, ThreeDriftKingsInARowEscalateAndPlayTheirCues)
{
    bindHud();
    int32_t thresholds[4] = {10, 20, 30, 40};
    int32_t ids[4] = {0, 1, 2, 3};
    data->nEncourageDriftText = 4;
    data->encourageDriftScores = static_cast<int32_t*>(std::malloc(sizeof(thresholds)));
    data->encourageDriftTextIDs = static_cast<int32_t*>(std::malloc(sizeof(ids)));
    std::memcpy(data->encourageDriftScores, thresholds, sizeof(thresholds));
    std::memcpy(data->encourageDriftTextIDs, ids, sizeof(ids));
    data->encourageTextShowTime = 0.5f;
    // Each combo of 50 passes all four thresholds and so earns the last text, index 3. The second
    // in a row moves on to 13 and the third to 14, where it stays.
    const int32_t expected[4] = {3, 13, 14, 14};
    for (int32_t index : expected) {
        drift(50.0f);
        // The payment comes after about 1 s of rest, so the text is still within its 0.5 s when it
        // is checked; the next 0.6 s outlast it.
        run(1.1f);
        EXPECT_EQ(data->currEncourageTextIdx, index);
        run(0.6f);
        EXPECT_EQ(data->currEncourageTextIdx, -1) << "expired";
    }
    const std::vector<std::string> cues = {"cooldrift01", "cooldrift02", "cooldrift03", "cooldrift03"};
    EXPECT_EQ(sound.played, cues);
}

TEST_F(cCindervaleScoringScriptTest, AFullListOfTwelvePassedGivesNoText)
{
    bindHud();
    data->nEncourageDriftText = 12;
    // All twelve thresholds are 0, so the 20 points pass every one. The combo is still paid, but
    // no text is chosen and no cue is played.
    data->encourageDriftScores = static_cast<int32_t*>(std::calloc(12, sizeof(int32_t)));
    data->encourageDriftTextIDs = static_cast<int32_t*>(std::calloc(12, sizeof(int32_t)));
    drift(20.0f);
    run(1.1f);
    EXPECT_FLOAT_EQ(data->score, 20.0f);
    EXPECT_EQ(data->currEncourageTextIdx, -1);
    EXPECT_TRUE(sound.played.empty());
}

TEST_F(cCindervaleScoringScriptTest, TheHudShowsTheTotalThePendingComboAndPulsesPastAThousand)
{
    tHud& hud = bindHud();
    data->score = 990.0f;
    drift(20.0f);
    EXPECT_STREQ(hud.scorePlus, "20");
    // The pending 20 are shown apart from the total, which stays at 990 until they are paid.
    EXPECT_STREQ(hud.totalScore, "990");
    run(1.1f);
    EXPECT_STREQ(hud.totalScore, "1010");
    EXPECT_STREQ(hud.movingScorePlus, "+20");
    // The payment takes the total from 990 to 1010, and crossing 1000 starts the flash.
    EXPECT_GT(data->totalScoreFlashTime, 0.0f);
    // Far above the largest score allowed; one step brings it down to 99999.
    data->score = 1.0e6f;
    run(STEP);
    EXPECT_FLOAT_EQ(data->score, 99999.0f);
}

} // namespace cCindervaleScoringScriptTests
