// The twelve race modes run to their end on scripted car blocks: laps, eliminations, scores,
// time limits, packages, poles and the tutorial's stages.

#include "cindervaleRaceTestSupport.h"

#include "engine/game/cindervale/cCindervaleLanGameScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTimedModes.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cCindervaleMessageBoxScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScript.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>

namespace cindervaleRaceModesTests {

using namespace racetest;

// Runs whole races against a script loop whose cars, scores, HUD and summary are plain data
// blocks. A test picks a mode by its number with startRace, fills in that mode's settings, ends
// the countdown with begin, then moves cars by writing their blocks or crossing the line, and lets
// frame make the loop react. What the loop decided is read back from the car, score, HUD and
// summary blocks. Settings go in before begin, because the modes hand out scores and clear
// countdown leftovers there. The tutorial tests use a second fixture that also supplies a message
// box.
class CindervaleRaceModes : public cRaceTest {
protected:
    // Every car still in the race crosses the line once more, in slot order.
    void lapAll()
    {
        // Slots without a control block and cars already finished are skipped, so a mode that
        // takes cars out can be run on with the same call. Slot order also decides who is ahead in
        // a shared lap: slot 0 crosses first, the highest slot last.
        for (int c = 0; c < CARS; ++c)
            if (loop->carControlScriptNativeStructs[c] && !cars[c].data->finished)
                lap(c);
        // One frame for all the crossings together, not one after each, so the loop steps once
        // with every car's new lap in place.
        frame();
    }
    // Copies the text into a string, so that a comparison with a literal compares characters and
    // not addresses.
    std::string info() const { return hud.data->infoText; }
    int rows() const { return summary.data->nPlayerEntry; }
    // A row without a name reads as an empty string, since a std::string must not be built from a
    // null pointer.
    std::string rowName(int row) const { return summary.data->playerNames[row] ? summary.data->playerNames[row] : ""; }
};

TEST_F(CindervaleRaceModes, RaceCountsTheLapsDownAndPlacesTheOpponentsBehindThePlayer)
{
    // Three laps take four crossings: the first only starts the count, the next two announce 2
    // laps to go and the final lap, and the fourth finishes.
    startRace(0, 3);
    auto* race = mode<cCindervaleLoopScriptRaceNativeStruct::tStruct>(cCindervaleLoopScriptRaceNativeStruct::NAME);
    race->laps = 3;
    begin();
    lapAll();
    EXPECT_EQ(info(), "") << "the start crossing says nothing";
    lapAll();
    EXPECT_EQ(info(), "2 laps to go");
    // Empties the text, so that the next message read must have been written by the next lap.
    hud.data->infoText[0] = '\0';
    lapAll();
    EXPECT_EQ(info(), "Final Lap!");
    EXPECT_STREQ(hud.data->laps, "3/3");

    // Negative is behind the player. 60 units become 2 seconds in the check below, which is 30
    // units a second added to the finisher's clock.
    cars[1].data->distanceFromPlayerCar = -60.0f;
    // Beside the player, which only the debug key that ends the player's lap allows.
    cars[2].data->distanceFromPlayerCar = 15.0f;
    // Not behind the player, so distance gives no time; the share of the race done does. With 80
    // percent done at 40 seconds the whole race would take 40 / 0.8 = 50 seconds.
    cars[2].data->raceCompletedInPercentage = 80.0f;
    // Read before the player's crossing, because both estimates below start from the clock at the
    // finish.
    const float opponentTime = loop->raceTimes[1];
    lap(0);
    frame();
    EXPECT_EQ(cars[0].data->finished, 1);
    EXPECT_EQ(cars[0].data->aiControl, 1) << "the computer drives the player's car home";
    EXPECT_EQ(summary.data->visible, 1);
    EXPECT_EQ(summary.data->active, 1);
    ASSERT_EQ(rows(), 3);
    EXPECT_EQ(rowName(0), "driver0");
    EXPECT_EQ(summary.data->playerIDs[0], 0);
    EXPECT_EQ(rowName(1), "driver1");
    EXPECT_FLOAT_EQ(summary.data->times[1], opponentTime + 2.0f) << "60 units behind: two more seconds";
    EXPECT_EQ(cars[2].data->finished, 1);
    EXPECT_FLOAT_EQ(summary.data->times[2], opponentTime / 0.8f) << "a car still racing: its whole race at its pace";
}

// A car still racing when the player's race ends gets its race time at its own pace, but never
// slower than half the finisher's speed over what it has left: a race ended by the developers'
// End key seconds after the start gives no runner-up half an hour.
TEST_F(CindervaleRaceModes, ACarStillRacingIsTimedAtItsPaceButNeverAtLessThanHalfTheFinishersSpeed)
{
    // The smaller of two factors wins: 1 / p at the car's own pace, and 1 + 2 * (1 - p) for
    // covering the rest at half the finisher's speed. At 80 percent that is 1.25 against 1.4, at
    // 50 percent both give 2, at 20 percent 5 loses to 2.6, and at 0 percent, where the pace gives
    // no finite time, the limit is 3.
    const struct {
        // In percent, not as a fraction: 0.23 is p = 0.0023, hence 1 + 2 * 0.9977 = 2.9954.
        float percentage;
        float timesClock; // the estimate, in times the clock when the race ended
    } CASES[] = {{80.0f, 1.25f}, {50.0f, 2.0f}, {20.0f, 2.6f}, {0.23f, 2.9954f}, {0.0f, 3.0f}};
    for (const auto& c : CASES) {
        SCOPED_TRACE(c.percentage);
        // The cases share one fixture. A car left finished by the case before would be skipped by
        // lapAll and the new race would never get going for it.
        for (int car = 0; car < 2; ++car)
            cars[car].data->laps = cars[car].data->finished = 0;
        startRace(0, 2);
        mode<cCindervaleLoopScriptRaceNativeStruct::tStruct>(cCindervaleLoopScriptRaceNativeStruct::NAME)->laps = 1;
        begin();
        lapAll();
        // Puts some seconds on the clock, so that the factors multiply a time large enough to tell
        // the cases apart.
        frame(5.0f);
        // Slightly ahead, so the estimate comes from the percentage and not from the distance
        // behind the player.
        cars[1].data->distanceFromPlayerCar = 3.0f;
        cars[1].data->raceCompletedInPercentage = c.percentage;
        const float clock = loop->raceTimes[1];
        lap(0);
        frame();
        ASSERT_EQ(rows(), 2);
        EXPECT_EQ(rowName(0), "driver0");
        EXPECT_NEAR(summary.data->times[1], clock * c.timesClock, 1e-3f);
        EXPECT_GE(summary.data->times[1], summary.data->times[0]) << "behind the finisher";
    }
}

// A lap without a wall pays the player 1000, the lap that finishes the race too; the laps the
// computer drives the player's car after the finish pay nothing.
TEST_F(CindervaleRaceModes, APerfectLapPaysUpToTheFinishAndNotAfterIt)
{
    startRace(0, 2);
    mode<cCindervaleLoopScriptRaceNativeStruct::tStruct>(cCindervaleLoopScriptRaceNativeStruct::NAME)->laps = 2;
    begin();
    lapAll();
    // Taken after the start crossing, so that whatever the score held by then drops out of the
    // comparisons.
    const float start = scoring[0].data->score;
    lap(0);
    frame();
    EXPECT_FLOAT_EQ(scoring[0].data->score, start + 1000.0f) << "the first lap";
    lap(0);
    frame();
    ASSERT_EQ(cars[0].data->finished, 1);
    EXPECT_FLOAT_EQ(scoring[0].data->score, start + 2000.0f) << "the lap that finishes the race";
    // The player's car still crosses the line under the computer, so several more crossings are
    // tried, not just the next one.
    for (int after = 0; after < 3; ++after) {
        lap(0);
        frame();
    }
    EXPECT_FLOAT_EQ(scoring[0].data->score, start + 2000.0f) << "laps after the finish";
}

// In a LAN race a summary row names its car's user, also for the cars the race adds at its end:
// the host shares the rows by user, and the cars' order differs from machine to machine.
TEST_F(CindervaleRaceModes, InALanRaceEveryRowNamesTheUserOfItsCar)
{
    structs.registerStruct(new cCindervaleLanGameScriptNativeStruct, cCindervaleLanGameScriptNativeStruct::NAME);
    tBlock<cCindervaleLanGameScriptNativeStruct::tStruct> lan;
    lan.add(cCindervaleLanGameScriptNativeStruct::NAME);
    // The host's cars: its own (user 0), its AI driver (user 2), then the guest (user 1).
    const uint8_t users[] = {0, 2, 1};
    // The array is indexed by car slot. Only the first three entries are written, one for each car
    // in this race.
    std::memcpy(lan.data->playerUserIDs, users, sizeof(users));
    startRace(0, 3);
    loop->lanGameScriptData = lan.data;
    mode<cCindervaleLoopScriptRaceNativeStruct::tStruct>(cCindervaleLoopScriptRaceNativeStruct::NAME)->laps = 1;
    begin();
    lapAll();
    // Car 1 finishes ahead of the player, and car 2 never finishes. Its row can come only from the
    // call that adds the remaining cars, which is the case where a wrong user would be easiest to
    // miss.
    lap(1);
    frame();
    lap(0);
    frame();
    // What the LAN game runs once every human has finished.
    script()->addRemainingCarsToSummary(environment());
    ASSERT_EQ(rows(), 3);
    // Rows stand in finishing order, with slot and user differing in two of them: car 1 belongs to
    // user 2 and car 2 to user 1. A row that stored the slot number would fail here.
    const std::pair<const char*, int32_t> expected[] = {{"driver1", 2}, {"driver0", 0}, {"driver2", 1}};
    for (int row = 0; row < 3; ++row) {
        EXPECT_EQ(rowName(row), expected[row].first);
        EXPECT_EQ(summary.data->playerIDs[row], expected[row].second) << rowName(row);
        // The nested choice turns a row back into its slot: row 0 is car 1, row 1 is car 0, row 2
        // is car 2.
        EXPECT_EQ(summary.data->carControlScripts[row], cars[row == 0 ? 1 : row == 1 ? 0 : 2].data);
    }
}

// Five cars and four laps leave exactly one car, because each lap takes out the last. Cars cross
// in slot order, so they go out from slot 4 down to slot 1.
TEST_F(CindervaleRaceModes, KnockoutDropsTheLastCarAtEveryLapAndTheLeaderWins)
{
    startRace(1);
    auto* knockout =
        mode<cCindervaleLoopScriptKnockoutNativeStruct::tStruct>(cCindervaleLoopScriptKnockoutNativeStruct::NAME);
    knockout->laps = 4;
    knockout->pointsForCompleOneLap1 = 100.0f;
    knockout->pointsForCompleOneLap4 = 40.0f;
    // Doubles the lap points of slot 3 only. In place 4 it earns 40 * 2 = 80, while slot 0 in
    // place 1 keeps the plain 100.
    scoring[3].data->knockoutLapScoreModifier = 2.0f;
    begin();
    // The start crossing, which knocks nobody out; the loop below counts the real laps from 1.
    lapAll();
    std::vector<int> out;
    for (int lapNumber = 1; lapNumber <= 4; ++lapNumber) {
        lapAll();
        // Starts at slot 1, since slot 0 is the expected winner. The search in the list keeps a
        // car from being entered again on the laps after it went out.
        for (int c = 1; c < CARS; ++c)
            if (cars[c].data->finished && std::find(out.begin(), out.end(), c) == out.end())
                out.push_back(c);
        // Checked after the first lap only, because car 3 is itself knocked out on the second.
        if (lapNumber == 1) {
            EXPECT_FLOAT_EQ(scoring[3].data->tmpKnockoutScore, 80.0f) << "place 4 crossing before the last one";
            EXPECT_FLOAT_EQ(scoring[0].data->tmpKnockoutScore, 100.0f);
        }
    }
    EXPECT_EQ(out, (std::vector<int>{4, 3, 2, 1}));
    // FLT_MAX stands for having no race time, and the summary row of a knocked-out car carries the
    // same value.
    EXPECT_EQ(loop->raceTimes[4], FLT_MAX);
    EXPECT_EQ(loop->carVisible[4], 0);
    EXPECT_EQ(cars[0].data->finished, 1);
    // Rows are added as cars leave the race, so the first one out is at the top and the winner
    // comes last, the reverse of the final places.
    ASSERT_EQ(rows(), 5);
    EXPECT_EQ(rowName(0), "driver4");
    EXPECT_EQ(rowName(3), "driver1");
    EXPECT_EQ(rowName(4), "driver0");
    EXPECT_EQ(summary.data->times[0], FLT_MAX);
}

TEST_F(CindervaleRaceModes, KnockoutOfThePlayerEndsTheRaceWithOneRowForThePlayer)
{
    startRace(1, 3);
    auto* knockout =
        mode<cCindervaleLoopScriptKnockoutNativeStruct::tStruct>(cCindervaleLoopScriptKnockoutNativeStruct::NAME);
    knockout->laps = 2;
    // Places are set by hand against the slot order: the player is last although slot 0 crosses
    // first, so it is the one knocked out.
    cars[0].data->playerPos = 3;
    cars[2].data->playerPos = 1;
    begin();
    lapAll();
    lapAll();
    EXPECT_EQ(knockout->playerFellOut, 1);
    EXPECT_EQ(summary.data->visible, 1);
    int playerRows = 0;
    // The row count is capped at 8, so that a count grown too large cannot send the loop further
    // through the names.
    for (int row = 0; row < std::min(rows(), 8); ++row)
        playerRows += rowName(row) == "driver0";
    EXPECT_EQ(playerRows, 1);
}

// The player knocked out in place 5 of 5: its race end writes every car's row (the three behind
// the leader out with it), and the cars racing on knock each other out without a second row, so
// that the table keeps one row a car. The summary, run on that table, gives the player its place
// (behind the three that went out with it, in their places) and leaves with Return.
TEST_F(CindervaleRaceModes, AKnockedOutPlayersSummaryGivesItsPlaceAndLeavesWithReturn)
{
    startRace(1);
    auto* knockout =
        mode<cCindervaleLoopScriptKnockoutNativeStruct::tStruct>(cCindervaleLoopScriptKnockoutNativeStruct::NAME);
    knockout->laps = 4;
    // Reverses the field: slot 4 gets place 1, slot 3 place 2, slot 2 place 3, slot 1 place 4, and
    // the player in slot 0 place 5.
    for (int c = 0; c < CARS; ++c)
        cars[c].data->playerPos = c == 0 ? CARS : CARS - c;
    summary.data->nPlayer = CARS;
    // The summary screen writes its texts into a HUD block, so a real HUD environment is made for
    // it and handed over before init.
    cCindervaleHudScript hudScript;
    IScriptEnvironment* hudEnvironment = hudScript.createEnvironment();
    summary.data->hudScriptEnvironment = hudEnvironment;
    summary.data->loopScriptEnvironment = environment();
    summary.data->summaryOneSecTimePriceInScores = 100.0f;
    summary.data->summaryScoreDecreasePerMin = 1000.0f;
    cCindervaleSummaryScreenScript screen;
    screen.init(&summary.environment);
    // The summary steps with the race, frame by frame, as its component does.
    auto both = [&] {
        // The race moves first and the summary second, so the screen works on rows that the same
        // frame has just added.
        lapAll();
        screen.step(&summary.environment);
    };
    begin();
    both();
    // The first pair of calls was the start crossing; this one is the first lap, on which the last
    // car, the player, goes out.
    both();
    ASSERT_EQ(knockout->playerFellOut, 1);
    EXPECT_EQ(rows(), CARS);
    both();
    both();
    ASSERT_EQ(rows(), CARS) << "a car knocked out after the player's race end has its row already";
    for (int c = 0; c < CARS; ++c) {
        int named = 0;
        for (int row = 0; row < rows(); ++row)
            named += rowName(row) == names[c];
        EXPECT_EQ(named, 1) << names[c];
    }
    // The final times are worked out over many steps. The limit of 200 makes a summary that never
    // gets there fail at the check below instead of looping forever.
    for (int i = 0; i < 200 && summary.data->calculateFinalTimeState != 2; ++i)
        screen.step(&summary.environment);
    ASSERT_EQ(summary.data->calculateFinalTimeState, 2);
    const tHudBlock* hudData = hudBlockOf(hudEnvironment);
    // The finished summary is sorted by place, no longer by the order in which the rows were
    // added.
    EXPECT_EQ(rowName(0), "driver4") << "the leader, timed";
    EXPECT_EQ(rowName(1), "driver3");
    EXPECT_EQ(rowName(2), "driver2");
    EXPECT_EQ(rowName(3), "driver1");
    EXPECT_EQ(rowName(4), "driver0");
    EXPECT_STREQ(hudData->sumscrPos1, "1");
    EXPECT_STREQ(hudData->sumscrPos4, "4");
    EXPECT_STREQ(hudData->sumscrPos5, "5") << "the knocked-out player's place";
    EXPECT_STREQ(hudData->summaryTime_4, "--:--:--");

    summary.data->returnKeyPressed = 1;
    screen.step(&summary.environment);
    EXPECT_EQ(loop->showAfterSummaryScreen, 2) << "Return on CONTINUE leaves at once";
    EXPECT_EQ(summary.data->visible, 0);
    // The summary block still points at the HUD environment, so the screen is shut down before
    // that environment is deleted.
    screen.kill(&summary.environment);
    hudScript.deleteEnvironment(hudEnvironment);
}

// The warning times a player who is last among the cars still racing; a player out of the race
// is no longer last of it, however its place reads.
TEST_F(CindervaleRaceModes, KnockoutWarnsOnlyAPlayerStillRacingThatItIsLast)
{
    startRace(1, 3);
    auto* knockout =
        mode<cCindervaleLoopScriptKnockoutNativeStruct::tStruct>(cCindervaleLoopScriptKnockoutNativeStruct::NAME);
    knockout->laps = 3;
    begin();
    // Set after begin, with three cars still racing, so that place 3 is the last one.
    cars[0].data->playerPos = 3;
    cars[2].data->playerPos = 1;
    for (int i = 0; i < 20; ++i)
        frame();
    EXPECT_GT(knockout->knockoutSoundTimer, 1.0f);
    // Knocked out, the two others still racing and the player's place read as 2.
    cars[0].data->finished = 1;
    loop->raceTimes[0] = FLT_MAX;
    // Two cars are still racing, so place 2 equals their number. A check that compared only those
    // two would take the player for the last car and let the timer run on.
    cars[0].data->playerPos = 2;
    const float timer = knockout->knockoutSoundTimer;
    for (int i = 0; i < 60; ++i)
        frame();
    EXPECT_FLOAT_EQ(knockout->knockoutSoundTimer, timer);
}

TEST_F(CindervaleRaceModes, RunOutDrainsTheScoreRefillsItAtTheLapAndTakesOutAtZero)
{
    startRace(2, 2);
    auto* runOut = mode<cCindervaleLoopScriptRunOutNativeStruct::tStruct>(cCindervaleLoopScriptRunOutNativeStruct::NAME);
    runOut->laps = 5;
    runOut->initialScore = 3000.0f;
    // Ten percent of the initial 3000 each second, which is a drain of 300 points a second.
    runOut->runOutScoreDecreasePercentage = 10.0f;
    cars[1].data->startPointId = 1;
    // The two cars stand at 2 and 8 across, so their middle is 5 and the offsets from it are -3
    // and +3. That keeps each car on its own side when the flying start ends.
    cars[0].data->worldPosition[0] = 2.0f;
    cars[1].data->worldPosition[0] = 8.0f;
    begin();
    EXPECT_EQ(ai[0].data->isFlyingStartActive, 0) << "the countdown's end ends the flying start";
    EXPECT_FLOAT_EQ(ai[1].data->offset, 3.0f);
    EXPECT_FLOAT_EQ(ai[0].data->offset, -3.0f);
    EXPECT_EQ(cars[0].data->aiControl, 0);
    lapAll();
    const float before = scoring[1].data->score;
    frame(1.0f);
    EXPECT_NEAR(scoring[1].data->score, before - 300.0f, 0.01f);
    // With the second before it this makes 5 seconds, about 1500 points gone, which is low enough
    // to bring up the warning read further down.
    frame(4.0f);
    EXPECT_LT(scoring[0].data->score, 2000.0f);
    const float low = scoring[1].data->score;
    lap(1);
    // A frame of no length lets the refill happen without any drain, so the score can be compared
    // exactly.
    frame(0.0f);
    EXPECT_EQ(info(), "You are running out of points!");
    // The lap gives back up to the initial score and no more: from 1500, adding 3000 still ends at
    // 3000.
    EXPECT_FLOAT_EQ(scoring[1].data->score, std::min(low + 3000.0f, 3000.0f));
    // Half a second drains 150, far more than the single point left. The score must stop at
    // exactly 0 and not go to -149.
    scoring[0].data->score = 1.0f;
    frame(0.5f);
    EXPECT_EQ(scoring[0].data->score, 0.0f);
    EXPECT_EQ(cars[0].data->finished, 1);
    EXPECT_EQ(runOut->playerFellOut, 1);
    EXPECT_EQ(summary.data->visible, 1);
}

TEST_F(CindervaleRaceModes, SuddenDeathTakesOutACarWhoseScoreFell)
{
    startRace(11, 3);
    auto* sudden =
        mode<cCindervaleLoopScriptSuddenDeathNativeStruct::tStruct>(cCindervaleLoopScriptSuddenDeathNativeStruct::NAME);
    sudden->laps = 3;
    sudden->initialScore = 500.0f;
    begin();
    EXPECT_FLOAT_EQ(scoring[2].data->score, 500.0f);
    EXPECT_EQ(scoring[2].data->isDynamicItemsDecreaseScore, 1);
    scoring[2].data->score = -5.0f;
    // The car that goes out holds place 1 and the player place 3, so a list sorted by place alone
    // would put driver2 on top.
    cars[2].data->playerPos = 1;
    cars[0].data->playerPos = 3;
    frame();
    EXPECT_EQ(cars[2].data->finished, 1);
    EXPECT_EQ(cars[2].data->haveControl, 0);
    EXPECT_EQ(loop->raceTimes[2], FLT_MAX);
    // Only the car that is out has a row so far; the two others race on and the summary waits for
    // them.
    ASSERT_EQ(rows(), 1);
    EXPECT_EQ(rowName(0), "driver2");
    EXPECT_EQ(std::string(hud.data->player2Name), "driver2") << "a car that is out is listed last";
    EXPECT_EQ(std::string(hud.data->player1Name), "driver0");
    EXPECT_EQ(std::string(hud.data->player0Name), "driver1");
}

// The player out of a run-out (race type 2) or sudden-death (11) race: the summary holds a row for
// every car (its keys wait for that), and the race screen shows no time for the player.
class CindervalePlayerOut : public CindervaleRaceModes, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CindervalePlayerOut, ThePlayerOutOfTheRaceHasItsRowButNoRaceTime)
{
    startRace(GetParam(), 2);
    // The lap count lives in a different block for each mode, so the parameter also decides which
    // block to fill.
    if (GetParam() == 2)
        mode<cCindervaleLoopScriptRunOutNativeStruct::tStruct>(cCindervaleLoopScriptRunOutNativeStruct::NAME)->laps = 2;
    else
        mode<cCindervaleLoopScriptSuddenDeathNativeStruct::tStruct>(cCindervaleLoopScriptSuddenDeathNativeStruct::NAME)->laps = 2;
    begin();
    // A score of exactly 0 is already out, in both modes. The opponent gets 500 so that it stays
    // in and only the player leaves.
    scoring[0].data->score = 0.0f;
    scoring[1].data->score = 500.0f;
    frame();
    ASSERT_EQ(loop->raceTimes[0], FLT_MAX);
    EXPECT_EQ(summary.data->visible, 1);
    ASSERT_EQ(rows(), 2);
    EXPECT_EQ(summary.data->playerIDs[0], 0);
    EXPECT_EQ(summary.data->times[0], FLT_MAX);
    // The opponent was still racing when the player went out, so its row carries an estimated time
    // and not the mark for none.
    EXPECT_NE(summary.data->times[1], FLT_MAX);
    // One more frame, because the time on the race screen is checked after the player has been out
    // for a whole step.
    frame();
    EXPECT_EQ(std::string(hud.data->raceTime), "--:--:--");
}

INSTANTIATE_TEST_SUITE_P(Modes, CindervalePlayerOut, ::testing::Values(2, 11),
                         [](const ::testing::TestParamInfo<int32_t>& info) {
                             // The returned text becomes part of the test's name, which may hold
                             // only letters, digits and underscores.
                             return info.param == 2 ? "RunOut" : "SuddenDeath";
                         });

// The limit falls by a tenth of the first limit at each lap: 60, 54, 48. A tenth of the current
// limit would give 48.6 at the third crossing instead.
TEST_F(CindervaleRaceModes, TimeTrialShrinksTheLapLimitAndStopsACarThatIsTooSlow)
{
    startRace(4, 1);
    auto* trial =
        mode<cCindervaleLoopScriptTimeTrialNativeStruct::tStruct>(cCindervaleLoopScriptTimeTrialNativeStruct::NAME);
    trial->maxLapTimeLimit = 60.0f;
    trial->timeDecreasePercentage = 10;
    begin();
    // The lap limits are members of the mode's own script class, not of its data block, so the
    // base pointer is cast down to reach them.
    auto* script = static_cast<cCindervaleLoopScriptTimeTrial*>(this->script());
    lap(0);
    frame();
    EXPECT_FLOAT_EQ(script->lapTimeLimits[0], 60.0f);
    lap(0);
    frame();
    EXPECT_FLOAT_EQ(script->lapTimeLimits[0], 54.0f);
    lap(0);
    frame();
    EXPECT_FLOAT_EQ(script->lapTimeLimits[0], 48.0f);
    // 47 seconds are still inside the limit of 48; the 2 seconds after them make 49 and cost the
    // car its control.
    frame(47.0f);
    EXPECT_EQ(cars[0].data->haveControl, 1);
    frame(2.0f);
    EXPECT_EQ(cars[0].data->haveControl, 0);
    EXPECT_STREQ(hud.data->raceTime, "00:00:00");
}

TEST_F(CindervaleRaceModes, NeverGiveUpBoostsTheCarsBehindTheLeader)
{
    startRace(5, 3);
    auto* mode5 =
        mode<cCindervaleLoopScriptNeverGiveUpNativeStruct::tStruct>(cCindervaleLoopScriptNeverGiveUpNativeStruct::NAME);
    mode5->neverGiveUpLapsToWin = 2;
    mode5->neverGiveUpMaxDistanceFromFirst = 100.0f;
    // Car 1 leads, the player is 50 units behind it and car 2 is 250 behind. The boost is 1.2 plus
    // the gap divided by 100, at most 1 more: 1.2, 1.7 and, held at the limit, 2.2.
    cars[0].data->distanceFromPlayerCar = 0.0f;
    cars[1].data->distanceFromPlayerCar = 50.0f;
    cars[2].data->distanceFromPlayerCar = -200.0f;
    begin();
    EXPECT_FLOAT_EQ(cars[1].data->drivemodifier, 1.2f);
    EXPECT_FLOAT_EQ(cars[0].data->drivemodifier, 1.7f);
    EXPECT_FLOAT_EQ(cars[2].data->drivemodifier, 2.2f);
    // One more than the laps to win, and the car loses control.
    cars[0].data->laps = 3;
    frame();
    EXPECT_EQ(cars[0].data->haveControl, 0);
    // With a maximum distance of 0 the gap cannot be divided by it, and the modifiers are left
    // alone. The value 9 is one the mode would not produce, so finding it again shows that nothing
    // was written.
    mode5->neverGiveUpMaxDistanceFromFirst = 0.0f;
    cars[0].data->drivemodifier = 9.0f;
    frame();
    EXPECT_EQ(cars[0].data->drivemodifier, 9.0f);
}

TEST_F(CindervaleRaceModes, MarathonQuitsWhenThePlayerIsNotLeadingAfterALap)
{
    startRace(6, 2);
    begin();
    lapAll();
    lapAll();
    EXPECT_EQ(loop->quitRace, 0) << "leading: the race goes on";
    // The place matters only when a lap is completed, so the player loses the lead first and then
    // crosses the line.
    cars[0].data->playerPos = 2;
    lap(0);
    frame();
    EXPECT_EQ(cars[0].data->haveControl, 0);
    // The quit request was carried out in the same step.
    EXPECT_EQ(hud.data->visible, 0);
}

TEST_F(CindervaleRaceModes, TimeWindowDrainsAtHalfRateAtHalfTheSpeed)
{
    startRace(7, 2);
    auto* window =
        mode<cCindervaleLoopScriptTimeWindowNativeStruct::tStruct>(cCindervaleLoopScriptTimeWindowNativeStruct::NAME);
    window->timeWindowTime = 20.0f;
    window->timeWindowTimeDecreaseFactor = 1.0f;
    window->timeWindowLapsToWin = 1;
    begin();
    // Read after begin, so that the comparison covers only the two seconds stepped below.
    const float start0 = window->timeWindowPlayerTime[0];
    const float start1 = window->timeWindowPlayerTime[1];
    // At speed 30 the window loses half a second each second, so 1 over the 2 seconds. At 80 it
    // loses nothing, and it gains nothing either.
    cars[0].data->velocity = 30.0f;
    cars[1].data->velocity = 80.0f;
    frame(2.0f);
    EXPECT_FLOAT_EQ(window->timeWindowPlayerTime[0], start0 - 1.0f);
    EXPECT_FLOAT_EQ(window->timeWindowPlayerTime[1], start1);
    cars[1].data->laps = 2;
    frame();
    EXPECT_EQ(cars[1].data->haveControl, 0);
}

TEST_F(CindervaleRaceModes, DeliveryStopsACarWhenItsPackageHasDoneTwoLaps)
{
    startRace(8, 2);
    auto* delivery =
        mode<cCindervaleLoopScriptDeliveryNativeStruct::tStruct>(cCindervaleLoopScriptDeliveryNativeStruct::NAME);
    // Declared before the component that uses it, so that the component is destroyed first.
    cCindervalePackageControlScriptResource packageResource;
    cScriptComponent package;
    package.setResource(&packageResource);
    delivery->packageControlScriptComponent[0] = &package;
    delivery->packageControlScriptEnvironments[0] = package.getEnvironment();
    auto* block = cindervaleParameter<cCindervalePackageControlScriptNativeStruct::tStruct>(
        package.getEnvironment(), cCindervalePackageControlScriptNativeStruct::NAME);
    ASSERT_NE(block, nullptr);
    // Elements 12 and 14 are the x and z of the matrix's translation, which the mode copies into
    // the package's world position.
    block->worldMatrix[12] = 4.0f;
    block->worldMatrix[14] = -2.0f;
    begin();
    EXPECT_EQ(block->worldPosition[0], 4.0f);
    EXPECT_EQ(block->worldPosition[2], -2.0f);
    block->laps = 1;
    frame();
    EXPECT_EQ(cars[0].data->haveControl, 1);
    block->laps = 2;
    frame();
    EXPECT_EQ(cars[0].data->haveControl, 0);
    EXPECT_EQ(cars[1].data->haveControl, 1) << "no package, never stopped";
    // A restart puts the package's lap count back to 0; otherwise the car would be stopped again
    // as soon as the new race began.
    loop->restartRace = 1;
    frame(2.0f);
    EXPECT_EQ(block->laps, 0);
    // The package is a local of this test, while the mode's block outlives it, so the pointers are
    // cleared before the package goes away.
    delivery->packageControlScriptComponent[0] = nullptr;
    delivery->packageControlScriptEnvironments[0] = nullptr;
}

TEST_F(CindervaleRaceModes, EachPoleCountsOnceForTheFirstCarAndTheCountdownsHitsAreCleared)
{
    startRace(9, 2);
    auto* poles =
        mode<cCindervaleLoopScriptHitThePolesNativeStruct::tStruct>(cCindervaleLoopScriptHitThePolesNativeStruct::NAME);
    cObject poleA, poleB;
    IObject* poleList[2] = {&poleA, &poleB};
    uint8_t hit[2] = {};
    poles->numPoles = 2;
    poles->poles = poleList;
    poles->poleIsHit = hit;
    // Pole A stands in the first car's list twice and in the second car's once. The pole is marked
    // at the first touch, so only one point is given, to the lower slot.
    IObject* contacts0[2] = {&poleA, &poleA};
    IObject* contacts1[1] = {&poleA};
    cars[0].data->contactObjects = contacts0;
    cars[0].data->nContactObjets = 2;
    cars[1].data->contactObjects = contacts1;
    cars[1].data->nContactObjets = 1;
    frame();
    frame();
    EXPECT_EQ(poles->hitPoles[0], 1) << "during the countdown";
    // Ending the countdown clears both the counts and the marks. With the marks left set, pole A
    // could not be counted again; with the counts left, the first car would have 2.
    begin();
    frame();
    EXPECT_EQ(poles->hitPoles[0], 1) << "counted again after the start, once";
    EXPECT_EQ(poles->hitPoles[1], 0) << "the lower entry got it";
    // The car's block still points at this array, so changing the entry is enough to make the car
    // touch pole B.
    contacts1[0] = &poleB;
    cars[1].data->laps = 2;
    frame();
    EXPECT_EQ(poles->hitPoles[1], 1) << "touches after losing control still count";
    EXPECT_EQ(cars[1].data->haveControl, 0);
    cars[0].data->contactObjects = nullptr;
    cars[1].data->contactObjects = nullptr;
}

TEST_F(CindervaleRaceModes, WithoutPolesTheModeCountsNothing)
{
    startRace(9, 1);
    // A contact list with one null entry and no poles set up: the null must not be taken for a
    // pole.
    IObject* contacts[1] = {nullptr};
    cars[0].data->contactObjects = contacts;
    cars[0].data->nContactObjets = 1;
    begin();
    frame();
    auto* poles =
        mode<cCindervaleLoopScriptHitThePolesNativeStruct::tStruct>(cCindervaleLoopScriptHitThePolesNativeStruct::NAME);
    EXPECT_EQ(poles->hitPoles[0], 0);
    cars[0].data->contactObjects = nullptr;
}

TEST_F(CindervaleRaceModes, ThePlainModeRunsWithoutEndingAnything)
{
    startRace(3, 2);
    begin();
    for (int i = 0; i < 5; ++i)
        lapAll();
    EXPECT_EQ(cars[0].data->finished, 0);
    EXPECT_EQ(rows(), 0);
    // The HUD here has no layout, so only its standing labels are reported missing.
    EXPECT_EQ(log.count("ASSERT"), log.count("statusLabels[i][j] != NULL")) << log.all();
}

class CindervaleTutorial : public cRaceTest {
protected:
    using tBox = cCindervaleMessageBoxScriptNativeStruct::tStruct;

    // A message box reduced to its data block. Nothing here closes it, so the tests decide when
    // the player has read the text.
    class cBoxScript : public cWindowScript {
    public:
        IScriptEnvironment* createEnvironment() override
        {
            return createNativeStructEnvironment(cCindervaleMessageBoxScriptNativeStruct::NAME);
        }
    };
    static IScriptResource* makeBox() { return new IScriptResource(new cBoxScript); }

    // The makers are static members of the loop script, so they are set while the fixture is
    // built, before a race can ask for its box.
    CindervaleTutorial()
    {
        structs.registerStruct(new cCindervaleMessageBoxScriptNativeStruct, cCindervaleMessageBoxScriptNativeStruct::NAME);
        cCindervaleLoopScript::messageBoxResourceMaker = makeBox;
        cCindervaleLoopScript::gameWindowResourceMaker = makeWindowResource;
    }

    using tMode = cCindervaleLoopScriptTutorialNativeStruct::tStruct;
    tMode* tutorial() { return mode<tMode>(cCindervaleLoopScriptTutorialNativeStruct::NAME); }
    // Goes through the component the mode created, so it may be called only once the tutorial has
    // its box, which the stage test asserts after begin.
    tBox* box()
    {
        return cindervaleParameter<tBox>(tutorial()->messageBoxScriptComponent->getEnvironment(),
                                         cCindervaleMessageBoxScriptNativeStruct::NAME);
    }
};

TEST_F(CindervaleTutorial, StagesWaitForTheTextTheBoxAndAThousandPoints)
{
    startRace(10, 2);
    begin();
    ASSERT_NE(tutorial()->messageBoxScriptComponent, nullptr);
    EXPECT_EQ(cars[1].data->finished, 1) << "the opponent waits for the drafting stage";
    frame(2.0f);
    // 3.5 seconds have been stepped by now, yet the stage holds until the next frame: a step
    // judges by the clock it finds, here 2 seconds, before adding its own time.
    frame(1.5f);
    EXPECT_EQ(tutorial()->tutorialID, 0);
    frame(0.1f);
    EXPECT_EQ(tutorial()->tutorialID, 1) << "more than three seconds into the race";
    EXPECT_EQ(box()->visible, 1);
    EXPECT_STREQ(box()->messageText[0], "tutorial_0_0");
    frame(1.5f);
    EXPECT_EQ(tutorial()->tutorialID, 2);
    frame(1.5f);
    EXPECT_EQ(scoring[0].data->isDriftScoreEnabled, 0) << "the box is still open";
    // Plays the part of the player closing the box, which the stage waits for before it turns
    // drift scoring on.
    box()->visible = 0;
    frame(0.1f);
    EXPECT_EQ(scoring[0].data->isDriftScoreEnabled, 1);
    EXPECT_STREQ(box()->messageText[3], "tutorial_2_3");
    // The points banked and those of the drift still running count together: 900 + 99 = 999 is not
    // enough, and 900 + 100 reaches the thousand.
    scoring[0].data->accumulatedDriftingScore = 900.0f;
    scoring[0].data->tmpDriftScores = 99.0f;
    frame();
    EXPECT_EQ(tutorial()->tutorialID, 2);
    scoring[0].data->tmpDriftScores = 100.0f;
    frame();
    EXPECT_EQ(tutorial()->tutorialID, 3);

    scoring[0].data->carCollidedWithWall = 1;
    frame();
    EXPECT_STREQ(hud.data->infoText, "Try to avoid collission with the wall.");

    // The restart must also send the opponent back to waiting, since later stages bring it into
    // the race.
    loop->restartRace = 1;
    frame(2.0f);
    EXPECT_EQ(tutorial()->tutorialID, 0);
    EXPECT_EQ(cars[1].data->finished, 1);
}

TEST_F(CindervaleTutorial, AHintComesAfterTenIdleSeconds)
{
    startRace(10, 2);
    begin();
    // Jumps straight to the drifting stage with its message already dealt with, so that only the
    // idle timer is running.
    tutorial()->tutorialID = 2;
    tutorial()->waitingForMessage = 0;
    frame(6.0f);
    EXPECT_STREQ(hud.data->infoText, "");
    // 6 + 5 = 11 seconds pass the limit of ten. The hint then sets the timer back to 0, so the
    // next one needs another full wait.
    frame(5.0f);
    EXPECT_STREQ(hud.data->infoText, "Try to drift at least 1000 scores total.");
    EXPECT_EQ(tutorial()->idleTimer, 0.0f);
}

} // namespace cindervaleRaceModesTests
