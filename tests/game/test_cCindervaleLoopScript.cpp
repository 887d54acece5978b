// The race loop: its resource by race type, the record it makes, the cut scene and race start,
// pause, restart, quit and the profile at the race end.

#include "cindervaleRaceTestSupport.h"

#include "engine/game/cindervale/cCindervaleAchievementScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCutSceneScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptLapModes.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTimedModes.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTrackModes.h"
#include "engine/game/cindervale/cCindervaleLoopScriptTutorial.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/sound/ISound.h"

#include "support/cNullSound.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <filesystem>
#include <typeinfo>

namespace cCindervaleLoopScriptTests {

using namespace racetest;

// One row of the table below: the number handed to startRace, the exact class the script must
// have, and the name its mode block is looked up by.
struct tTypeCase {
    int32_t raceType;
    const std::type_info& type;
    // Null skips the block lookup; type 3 uses this, as it expects the plain cCindervaleLoopScript
    // with no mode class on top.
    const char* modeStruct;
};

// The numbers run from 0 to 11 without a gap. The test of types outside the table uses 12 and -1,
// so a new type added here moves its upper value too.
const tTypeCase TYPES[] = {
    {0, typeid(cCindervaleLoopScriptRace), "cCindervaleLoopScriptRaceNativeStruct"},
    {1, typeid(cCindervaleLoopScriptKnockout), "cCindervaleLoopScriptKnockoutNativeStruct"},
    {2, typeid(cCindervaleLoopScriptRunOut), "cCindervaleLoopScriptRunOutNativeStruct"},
    {3, typeid(cCindervaleLoopScript), nullptr},
    {4, typeid(cCindervaleLoopScriptTimeTrial), "cCindervaleLoopScriptTimeTrialNativeStruct"},
    {5, typeid(cCindervaleLoopScriptNeverGiveUp), "cCindervaleLoopScriptNeverGiveUpNativeStruct"},
    {6, typeid(cCindervaleLoopScriptMarathon), "cCindervaleLoopScriptMarathonNativeStruct"},
    {7, typeid(cCindervaleLoopScriptTimeWindow), "cCindervaleLoopScriptTimeWindowNativeStruct"},
    {8, typeid(cCindervaleLoopScriptDelivery), "cCindervaleLoopScriptDeliveryNativeStruct"},
    {9, typeid(cCindervaleLoopScriptHitThePoles), "cCindervaleLoopScriptHitThePolesNativeStruct"},
    {10, typeid(cCindervaleLoopScriptTutorial), "cCindervaleLoopScriptTutorialNativeStruct"},
    {11, typeid(cCindervaleLoopScriptSuddenDeath), "cCindervaleLoopScriptSuddenDeathNativeStruct"},
};

// Adds nothing to cRaceTest; it gives these tests a suite name of their own.
class CindervaleLoopScript : public cRaceTest {};

TEST_F(CindervaleLoopScript, EachRaceTypeGetsItsModeAndItsModeBlockBesideTheRecord)
{
    for (const tTypeCase& row : TYPES) {
        // All rows share one body, so the trace puts the race type into a failure's message.
        SCOPED_TRACE(row.raceType);
        startRace(row.raceType);
        cCindervaleLoopScript* made = script();
        // The next check dereferences the pointer, so a null script ends the whole test here and
        // the remaining rows are not run.
        ASSERT_NE(made, nullptr);
        // typeid on the dereferenced pointer compares the dynamic type exactly. A cast would also
        // accept a class derived from the expected one, such as a mode class for type 3.
        EXPECT_EQ(typeid(*made), row.type);
        if (row.modeStruct) {
            EXPECT_NE(environment()->getParameter(row.modeStruct), nullptr);
        }
        // No frame() is called in this test, so these are the values the start alone leaves
        // behind.
        EXPECT_EQ(loop->activeCameraIdx, -1);
        EXPECT_EQ(loop->lastHiddenCar, cCindervaleLoopScript::NO_CAR);
        EXPECT_EQ(loop->splitScreenInputComponentIndex, -1);
        EXPECT_EQ(loop->collidedObjectArray.nAllocatedElem, 500u);
        EXPECT_EQ(loop->objectCollisionTimeArray.elemSize, 4u);
        EXPECT_NE(loop->collidedObjectArray.data, nullptr);
        for (int32_t visible : loop->carVisible)
            EXPECT_EQ(visible, 1);
    }
    // Only the tutorial's teardown reports its message box, which no front end made here.
    EXPECT_EQ(log.count("ASSERT"), log.count("messageBoxScriptComponent != NULL")) << log.all();
}

TEST_F(CindervaleLoopScript, RaceTypesOutsideTheTableMakeNoScript)
{
    // 12 is the first number after the table's last row and -1 the one before its first.
    cCindervaleLoopScriptResource count(12);
    EXPECT_EQ(count.getScript(), nullptr);
    EXPECT_TRUE(log.contains("ASSERT FAILED")) << log.all();
    EXPECT_TRUE(log.contains("ASSERT script != NULL")) << log.all();
    cCindervaleLoopScriptResource negative(-1);
    EXPECT_EQ(negative.getScript(), nullptr);
    // The log is not cleared between the two resources, so the total of two shows that the
    // negative type is reported as well.
    EXPECT_EQ(log.count("ASSERT script != NULL"), 2);
}

TEST_F(CindervaleLoopScript, WithoutACutSceneTheHudShowsAndTheModeStartsOnce)
{
    startRace(0);
    // The start takes two frames: after the first initRace is still 1, and the second clears it.
    frame();
    EXPECT_EQ(loop->initRace, 1) << "init leaves the race for the first step";
    frame();
    EXPECT_EQ(loop->initRace, 0);
    EXPECT_EQ(loop->perfectLap, 1);
    auto* race = mode<cCindervaleLoopScriptRaceNativeStruct::tStruct>(cCindervaleLoopScriptRaceNativeStruct::NAME);
    EXPECT_EQ(race->lastCarLaps[0], -1);
    frame();
    // With no cut scene set, cutSceneStarted still reaches 2, the same value the next test sees
    // after a cut scene has ended.
    EXPECT_EQ(hud.data->visible, 1);
    EXPECT_EQ(loop->cutSceneStarted, 2);
    // startRace is a request flag: one frame passes it to the mode as raceStarted and clears it,
    // so the following frames do not start the mode again.
    loop->startRace = 1;
    frame();
    EXPECT_EQ(race->raceStarted, 1);
    EXPECT_EQ(loop->startRace, 0);
}

// A LAN race holds the intro back (camera state 5) while its cut scene waits for the players,
// then lets it go in the frame the race starts, while the cut scene is ending: the player's
// camera may be chosen before the cut scene's end is seen or after. Without an intro camera the
// race screen shows either way once the cut scene is over, and not before.
TEST_F(CindervaleLoopScript, WithoutAnIntroCameraTheRaceScreenShowsOnceTheCutSceneHasEnded)
{
    structs.registerStruct(new cCindervaleCutSceneScriptNativeStruct, cCindervaleCutSceneScriptNativeStruct::NAME);
    for (const bool cameraFirst : {true, false}) {
        SCOPED_TRACE(cameraFirst ? "the camera is chosen first" : "the cut scene ends first");
        // Zeroed for each pass, so the running flag found at 1 further down can only have been set
        // by the loop.
        cCindervaleCutSceneScriptNativeStruct::tStruct cut{};
        startRace(0);
        loop->cutSceneData = &cut;
        // 5 holds the intro back; the test writes 0 later to let it go, and the loop then moves it
        // on to 2.
        loop->carCameraStarted = 5;
        // Three frames are enough to show the race screen when there is no cut scene, so the
        // hidden screen checked after them is due to the cut scene.
        for (int i = 0; i < 3; ++i)
            frame();
        ASSERT_EQ(cut.running, 1);
        ASSERT_EQ(loop->cutSceneStarted, 1);
        EXPECT_EQ(hud.data->visible, 0);
        // Each branch brings about one of the two events, runs a frame to show that it is not
        // enough alone, and then sets up the other for the shared frame below.
        if (cameraFirst) {
            loop->carCameraStarted = 0;
            frame();
            EXPECT_EQ(loop->carCameraStarted, 2);
            EXPECT_EQ(hud.data->visible, 0) << "the cut scene still plays";
            cut.running = 0;
        } else {
            cut.running = 0;
            frame();
            EXPECT_EQ(hud.data->visible, 0) << "the intro is still held";
            loop->carCameraStarted = 0;
        }
        // This frame sees the second event, whichever it was, and both orders must end in the same
        // state.
        frame();
        EXPECT_EQ(loop->cutSceneStarted, 2);
        EXPECT_EQ(loop->carCameraStarted, 2);
        EXPECT_EQ(hud.data->visible, 1);
    }
}

TEST_F(CindervaleLoopScript, APauseRequestOpensThePauseWindowAndTheResumeClosesIt)
{
    // Set before startRace so that the maker is in place when the loop's windows are made.
    cCindervaleLoopScript::gameWindowResourceMaker = makeWindowResource;
    cCindervalePause pause;
    startRace(0);
    // Points the loop at a local node, so the test can read the request it receives.
    loop->pauseNode = &pause;
    begin();
    // The window's block is found in the window component's own environment, not in the race's.
    auto* window = cindervaleParameter<tWindow>(loop->pauseWindowScriptComponent->getEnvironment(),
                                                "cCindervaleGameWindowScriptNativeStruct");
    ASSERT_NE(window, nullptr);
    ASSERT_EQ(window->nButton, 3);
    EXPECT_STREQ(window->buttonNames[1], "pause_restart");
    // The callbacks are static and take a single parameter, so the window has to carry the race's
    // environment for them to find their loop.
    EXPECT_EQ(window->buttonCallbacksParameter[0], environment());

    // A request for one frame: the loop opens the window, hides the race screen, asks the node to
    // pause and clears the flag.
    loop->doPause = 1;
    frame();
    EXPECT_EQ(window->visible, 1);
    EXPECT_EQ(hud.data->visible, 0);
    EXPECT_EQ(pause.pauseRequested, 1);
    EXPECT_EQ(loop->doPause, 0);

    // The node applies it; the loop hears it through its "paused" member.
    loop->paused = 1;
    // Stands in for a press of button 0: the stored pointer is cast back to its callback type and
    // given the same parameter the window holds.
    reinterpret_cast<cCindervaleLoopScript::tCallback>(window->buttonCallbacks[0])(environment());
    frame();
    EXPECT_EQ(window->visible, 0);
    EXPECT_EQ(hud.data->visible, 1);
    EXPECT_EQ(pause.pauseRequested, 0);
}

TEST_F(CindervaleLoopScript, PausingDuringTheIntroCameraOnlyShowsTheCursor)
{
    cCindervaleLoopScript::gameWindowResourceMaker = makeWindowResource;
    cCindervalePause pause;
    startRace(0);
    loop->pauseNode = &pause;
    begin();
    // Set after begin() so that the pause request meets the camera in this state.
    loop->carCameraStarted = 1;
    loop->doPause = 1;
    frame();
    auto* window = cindervaleParameter<tWindow>(loop->pauseWindowScriptComponent->getEnvironment(),
                                                "cCindervaleGameWindowScriptNativeStruct");
    EXPECT_EQ(window->visible, 0);
    EXPECT_EQ(pause.pauseRequested, 0);
    // The request is used up although nothing was paused, so it does not open the window later
    // when the intro is over.
    EXPECT_EQ(loop->doPause, 0);
}

TEST_F(CindervaleLoopScript, TheRestartAndQuitButtonsAskFirst)
{
    cCindervaleLoopScript::gameWindowResourceMaker = makeWindowResource;
    startRace(0);
    begin();
    auto* question = cindervaleParameter<tWindow>(loop->yesNoWindowScriptComponent->getEnvironment(),
                                                  "cCindervaleGameWindowScriptNativeStruct");
    // Called directly, as the button would call it; the question is up at once, without a frame in
    // between.
    cCindervaleLoopScript::onPauseWindowRestartRace(environment());
    EXPECT_EQ(question->visible, 1);
    EXPECT_EQ(question->restartRaceQuestion, 1);
    // Button 1 starts as the active one, and its callback leads back to the pause window, so the
    // answer that changes nothing is preselected.
    EXPECT_EQ(question->activeButtonId, 1);
    using tCallback = cCindervaleLoopScript::tCallback;
    EXPECT_EQ(reinterpret_cast<tCallback>(question->buttonCallbacks[1]), &cCindervaleLoopScript::showPauseWindow);
    reinterpret_cast<tCallback>(question->buttonCallbacks[0])(environment());
    // Agreeing only raises the request; no frame runs here, so the restart itself is left to the
    // fade test below.
    EXPECT_EQ(loop->restartRace, 1);

    cCindervaleLoopScript::onPauseWindowQuit(environment());
    // Both questions share one window, so asking to quit must replace the callback that the
    // restart question left on button 0.
    EXPECT_EQ(reinterpret_cast<tCallback>(question->buttonCallbacks[0]), &cCindervaleLoopScript::onQuitRace);
    // A null parameter is reported through the log and the call returns, which lets the test go
    // on.
    cCindervaleLoopScript::onQuitRace(nullptr);
    EXPECT_TRUE(log.contains("ASSERT param != NULL"));
}

// A sound system that only keeps the global volume.
class cVolumeSound : public cNullSound {
public:
    // Both overrides ignore the other arguments, so whatever channel or name is passed, the same
    // single value is written and read.
    void setVolume(float value, int32_t, const char*) override { volume = value; }
    float getVolume(int32_t, const char*) override { return volume; }
    // Not 1.0, so a restart that ended at full volume instead of the volume it found would fail.
    float volume = 0.8f;
};

TEST_F(CindervaleLoopScript, TheRestartFadesOutAndInOverFourSecondsAndGivesTheVolumeBack)
{
    cVolumeSound sound;
    // Installed before the race starts, because the loop notes this system's volume as
    // origGlobalVolume, which the fades scale.
    kernel.instance(ClassID::SOUND) = &sound;
    startRace(0);
    begin();
    ASSERT_FLOAT_EQ(loop->origGlobalVolume, 0.8f);
    // A marker: it is expected back at 0 once the mode's restart has run.
    cars[1].data->finished = 1;
    loop->restartRace = 1;
    // Each fade lasts two seconds. One second into the fade out, half is left: 0.8 * (1 - 1/2) =
    // 0.4.
    frame(1.0f);
    EXPECT_FLOAT_EQ(sound.volume, 0.4f);
    // At two seconds the fade out is complete; the race is reset at this point, while silent, and
    // restartRace goes to 2 for the fade in.
    frame(1.0f);
    EXPECT_EQ(loop->restartRace, 2);
    EXPECT_EQ(loop->carCameraStarted, 0) << "the intro camera plays again";
    EXPECT_EQ(cars[1].data->finished, 0) << "the mode's restart ran";
    // A quarter of the fade in has passed: 0.8 * 0.5 / 2 = 0.2.
    frame(0.5f);
    EXPECT_FLOAT_EQ(sound.volume, 0.2f);
    // 0.5 + 0.75 + 0.75 makes the two seconds that end the fade in.
    frame(0.75f);
    frame(0.75f);
    EXPECT_EQ(loop->restartRace, 0);
    // Compared exactly, since the stored volume is put back as it was, not as the result of a last
    // fade step.
    EXPECT_EQ(sound.volume, 0.8f) << "exactly the volume the race began with";
    // The sound is a local and is gone before the fixture is torn down, so the kernel must not
    // keep its address.
    kernel.instance(ClassID::SOUND) = nullptr;
}

// Adds an active profile and a campaign menu to cRaceTest, for the tests that look at what a race
// end stores.
class CindervaleRaceEnd : public cRaceTest {
protected:
    CindervaleRaceEnd()
    {
        // Done before the profile is created, so that anything it writes under a relative path
        // lands in the temporary folder.
        std::filesystem::current_path(folder.path);
        profile.createProfile(0, "tester");
        profile.setActiveProfile(0);
        menu.data->profile = &profile;
        menu.data->gameType = 0;
        // The menu gets bare pointers to this fixture's arrays, whose times are all zero.
        menu.data->raceBronzeTrophyTimeMin = bronzeMin;
        menu.data->raceBronzeTrophyTimeSec = bronzeSec;
        menu.data->raceBronzeTrophyTimeMiliSec = bronzeRest;
    }
    // The destructor body runs before the members are destroyed, so the process has left the
    // folder by the time cTempFolder goes.
    ~CindervaleRaceEnd() override { std::filesystem::current_path(previous); }

    // Initialised before the constructor body changes the directory, so it holds the directory to
    // return to.
    std::filesystem::path previous = std::filesystem::current_path();
    cTempFolder folder;
    cCindervaleProfile profile;
    int32_t bronzeMin[40] = {};
    int32_t bronzeSec[40] = {};
    int32_t bronzeRest[40] = {};
};

TEST_F(CindervaleRaceEnd, TheResultReachesTheProfileOnceWithTheBetterValuesOnly)
{
    menu.data->currRaceID = 5;
    startRace(0);
    begin();
    // Read before any result is stored, to compare with the paint count after the win.
    const uint8_t car = profile.getCurrentCar();
    const uint8_t paints = profile.getCarNumUnlockedPaint(car);
    // The player has finished: the race clock stands at the player's time.
    cars[0].data->finished = 1;
    loop->raceTimes[0] = 61.5f;
    // The player is ID 0 and stands in the second row, so the place is the row index plus one: 2.
    summary.data->nPlayerEntry = 2;
    summary.data->playerIDs[0] = 3;
    summary.data->times[0] = 50.0f;
    summary.data->playerIDs[1] = 0;
    summary.data->times[1] = 61.5f;
    summary.data->calculateFinalTimeState = 2;
    frame();
    EXPECT_EQ(loop->profileUpdated, 1);
    EXPECT_EQ(profile.getCampaignRaceBestPosition(5), 2);
    EXPECT_FLOAT_EQ(profile.getCampaignRaceBestTime(5), 61.5f);
    // Second place stores a place and a time but does not complete the race; the win further down
    // does.
    EXPECT_EQ(profile.getCampaignRaceCompleted(5), 0);

    // Later frames store nothing more, whatever the summary says.
    summary.data->playerIDs[0] = 0;
    // The table now claims a win in 40 seconds, but profileUpdated is still 1 and blocks a second
    // store.
    summary.data->times[0] = 40.0f;
    frame();
    EXPECT_EQ(profile.getCampaignRaceBestPosition(5), 2);

    // A second race: first place unlocks one paint; a slower time leaves the best time.
    loop->profileUpdated = 0;
    // With the flag cleared above, the next frame stores again. ID 0 is already in the first row,
    // so the place is 1, while 70.0 is slower than the kept 61.5.
    loop->raceTimes[0] = 70.0f;
    summary.data->times[0] = 70.0f;
    frame();
    EXPECT_EQ(profile.getCampaignRaceBestPosition(5), 1);
    EXPECT_FLOAT_EQ(profile.getCampaignRaceBestTime(5), 61.5f);
    EXPECT_NE(profile.getCampaignRaceCompleted(5), 0);
    // One more paint than before, with 5 as the most a car can have.
    EXPECT_EQ(profile.getCarNumUnlockedPaint(car), std::min<int>(paints + 1, 5));
}

// The place is the table's; the time kept is the race clock's (the table's may have had seconds
// bought off it with the score); a player out of the race keeps a place and no time.
TEST_F(CindervaleRaceEnd, TheProfileKeepsTheRaceClocksTimeAndNoneForAPlayerOutOfTheRace)
{
    // The clock and the table's row differ in the first case, so the kept 64.5 can only come from
    // the clock. The other two both keep 0, and the asserted column tells them apart: falling out
    // is normal, a clock of zero is reported.
    const struct {
        const char* what;
        float clock;
        float row;
        float kept;
        bool asserted;
    } cases[] = {{"seconds bought on the summary", 64.5f, 61.5f, 64.5f, false},
                 {"fell out", FLT_MAX, FLT_MAX, 0.0f, false},
                 {"a race clock of zero", 0.0f, 0.0f, 0.0f, true}};
    // Each case gets its own race, 5 to 7, so a best place or time kept by one case cannot mask
    // the result of the next.
    uint8_t race = 5;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // The check for the assert looks for its presence, so lines from an earlier case must be
        // gone.
        log.lines.clear();
        menu.data->currRaceID = race;
        startRace(0);
        begin();
        cars[0].data->finished = 1;
        loop->raceTimes[0] = c.clock;
        summary.data->nPlayerEntry = 2;
        summary.data->playerIDs[0] = 3;
        summary.data->times[0] = 50.0f;
        summary.data->playerIDs[1] = 0;
        summary.data->times[1] = c.row;
        summary.data->calculateFinalTimeState = 2;
        frame();
        EXPECT_EQ(loop->profileUpdated, 1);
        EXPECT_EQ(profile.getCampaignRaceBestPosition(race), 2);
        EXPECT_FLOAT_EQ(profile.getCampaignRaceBestTime(race), c.kept);
        EXPECT_EQ(log.contains("ASSERT playerTime != 0.0f"), c.asserted);
        ++race;
    }
}

TEST_F(CindervaleRaceEnd, EarlyCampaignRacesCountAsFirstPlaceWithTheRaceTime)
{
    menu.data->currRaceID = 1;
    // Type 10 is the tutorial mode. No summary row is filled in, so the place cannot come from the
    // table.
    startRace(10);
    begin();
    loop->raceTimes[0] = 95.0f;
    loop->quitRace = 2;
    // A step of zero seconds, so the time stored is the 95.0 set above.
    frame(0.0f);
    EXPECT_EQ(loop->profileUpdated, 1);
    EXPECT_EQ(profile.getCampaignRaceBestPosition(1), 1);
    EXPECT_FLOAT_EQ(profile.getCampaignRaceBestTime(1), 95.0f);
}

TEST_F(CindervaleRaceEnd, APlayerWithoutASummaryRowStoresNothing)
{
    menu.data->currRaceID = 7;
    startRace(0);
    begin();
    summary.data->nPlayerEntry = 1;
    // The only row belongs to another car, so the search for player 0 finds no place.
    summary.data->playerIDs[0] = 2;
    summary.data->calculateFinalTimeState = 2;
    frame();
    // The flag is set even though nothing was stored, so the failed lookup is not repeated on
    // later frames.
    EXPECT_EQ(loop->profileUpdated, 1);
    EXPECT_EQ(profile.getCampaignRaceBestPosition(7), 0);
    EXPECT_TRUE(log.contains("ASSERT playerPos != 0"));
}

// The time trophy the award screen announces is kept in the profile; a later drive never puts a
// lesser trophy over it.
TEST_F(CindervaleRaceEnd, TheAnnouncedTimeTrophyIsKeptAndNeverReplacedByALesserOne)
{
    // Sets the limits at 60, 70 and 80 seconds; in the profile, 0 is no trophy, 2 silver and 3
    // gold.
    cCindervaleAchievementScriptNativeStruct::tStruct awards{};
    awards.gameType = 0;
    awards.raceGoldTime = 60.0f;
    awards.raceSilverTime = 70.0f;
    awards.raceBronzeTime = 80.0f;
    menu.data->currRaceID = 5;
    startRace(0);
    loop->achievementScriptData = &awards;
    begin();
    // Plays one race end again within the same race: it clears the flag and puts the player alone
    // in the table. bestBefore is the best time known before this drive, 0 meaning none.
    const auto finish = [&](float time, float bestBefore) {
        awards.playerBestTime = bestBefore;
        loop->profileUpdated = 0;
        loop->raceTimes[0] = time;
        summary.data->nPlayerEntry = 1;
        summary.data->playerIDs[0] = 0;
        summary.data->times[0] = time;
        summary.data->calculateFinalTimeState = 2;
        frame(0.0f);
        // Inside a lambda a failed ASSERT leaves only the lambda; the test itself carries on with
        // its next check.
        ASSERT_EQ(loop->profileUpdated, 1);
    };
    const auto stored = [&] { return profile.getCampaignRaceTrophy(5); };
    finish(85.0f, 0.0f);
    EXPECT_EQ(stored(), 0) << "slower than bronze";
    // 65 beats the earlier 85 and lies between the gold limit of 60 and the silver limit of 70, so
    // silver is announced.
    finish(65.0f, 85.0f);
    EXPECT_EQ(stored(), 2);
    // Not a new best: nothing is announced, silver stays.
    finish(75.0f, 65.0f);
    // 75 is within the bronze limit but slower than the best time of 65.
    EXPECT_EQ(stored(), 2);
    finish(55.0f, 65.0f);
    EXPECT_EQ(stored(), 3);
    // A bronze announced (a best time the file lost) never takes gold's place.
    finish(75.0f, 0.0f);
    // With no best time known, 75 counts as a new best and earns bronze, but the stored 3 is
    // higher and stays.
    EXPECT_EQ(stored(), 3);
    // Outside the campaign nothing is stored at all.
    menu.data->gameType = 1;
    // The menu and the award data each hold a game type, and both are moved out of the campaign.
    awards.gameType = 1;
    // A race with no trophy yet: 50 seconds would be gold in the campaign, so a stored value other
    // than 0 would show up.
    menu.data->currRaceID = 6;
    finish(50.0f, 0.0f);
    EXPECT_EQ(profile.getCampaignRaceTrophy(6), 0);
}

} // namespace cCindervaleLoopScriptTests
