// The racing game's achievements on prepared blocks: each of the 29 checks earning its
// achievement (and not earning it without its condition), the order of a winning race's
// unlocks, the last achievement that follows all others, and the opened cars and races that
// the award screen reports once.

#include "scriptTestSupport.h"

#include "engine/game/cindervale/cCindervaleAchievementScript.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IFileManager.h"

#include "support/cTempFolder.h"

#include <functional>
#include <string>
#include <vector>

namespace cCindervaleAchievementScriptTests {

using tBlock = cCindervaleAchievementScript::tBlock;
using tLoop = cCindervaleLoopScriptNativeStruct::tStruct;

// Builds by hand the blocks that a race would fill: the loop's state, the player's car, its
// scoring values and the summary. The achievement block is wired to them, so a test changes one
// value and runs one check. Members are public because the prepare functions in the case table
// reach into them.
class CindervaleAchievements : public cScriptTest {
public:
    CindervaleAchievements()
    {
        // The file manager has to be in place before the profile loads, so that the profile's file
        // is looked for in the temporary folder and not in the working directory.
        files.setRootDirectory(folder.path.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &files;
        // Both structs are registered before the environments that refer to them by name are
        // created further down.
        structs.registerStruct(new cCindervaleAchievementScriptNativeStruct, cCindervaleAchievementScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleLoopScriptNativeStruct, cCindervaleLoopScriptNativeStruct::NAME);
        profile.load();
        environment = script.createEnvironment();
        block = cCindervaleAchievementScript::blockOf(environment);
        loopEnvironment = createCastleEnvironment({{IScript::SCRIPT_PARAMETER_STRUCT, cCindervaleLoopScriptNativeStruct::NAME}});
        loop = static_cast<tLoop*>(loopEnvironment->getParameter(cCindervaleLoopScriptNativeStruct::NAME));
        // Points at a member of the fixture, so a test can change the results without going
        // through the loop's environment.
        loop->summaryScreenData = &summary;
        // The named values of the car's scoring that the tests set. Their names have to match what
        // the checks ask for.
        scoring = createCastleEnvironment({{IScript::SCRIPT_PARAMETER_FLOAT, "score"},
                                           {IScript::SCRIPT_PARAMETER_FLOAT, "scoringDrift"},
                                           {IScript::SCRIPT_PARAMETER_INT32, "nitroUsed"},
                                           {IScript::SCRIPT_PARAMETER_FLOAT, "tmpCollisionScores"},
                                           {IScript::SCRIPT_PARAMETER_FLOAT, "tmpItemScores"},
                                           {IScript::SCRIPT_PARAMETER_FLOAT, "tmpDriftScores"},
                                           {IScript::SCRIPT_PARAMETER_INT32, "currEncourageTextIdx"},
                                           {IScript::SCRIPT_PARAMETER_FLOAT, "encourageTextTime"}});
        // Zero would be a valid text index, so -1 stands for no text being shown until a case sets
        // one.
        setInt(scoring, "currEncourageTextIdx", -1);
        car.scoringEnvironment = scoring;
        block->profile = &profile;
        block->playerCarData = &car;
        block->loopScriptEnvironment = loopEnvironment;
        // A race alone, without opponents. Tests about touching other cars raise this number
        // first.
        block->nPlayer = 1;
        // Comes last, when the block already has its profile, car and loop.
        script.init(environment);
    }
    ~CindervaleAchievements() override
    {
        // The reverse of the constructor: the script is ended while its environment and the blocks
        // it points to still exist, and only then are they released.
        script.kill(environment);
        script.deleteEnvironment(environment);
        releaseObject(loopEnvironment);
        releaseObject(scoring);
        for (IObject* object : objects)
            releaseObject(object);
        // The file manager is a member and is destroyed after this body, so the kernel must not
        // keep its address.
        kernel.instance(ClassID::FILE_MANAGER) = nullptr;
    }

    // The local player finished first and the result is stored.
    void win()
    {
        car.finished = 1;
        loop->profileUpdated = 1;
        // One entry with player 0, the local one, in first place. The losing case overwrites these
        // two values after calling this.
        summary.nPlayerEntry = 1;
        summary.playerIDs[0] = 0;
    }
    void touch(const char* name)
    {
        IObject* object = kernelNew<IObject>(ClassID::OBJECT);
        object->setObjectName(name);
        objects.push_back(object);
        contactList.push_back(object);
        // Set again after each push, because a growing vector may move its storage and leave the
        // car with an old address.
        car.contactObjects = contactList.data();
        car.nContactObjets = static_cast<int32_t>(contactList.size());
    }
    // A status of -1 means earned. Any other value is progress, either a count or one bit for each
    // car or race.
    bool earned(uint8_t id) { return profile.getAchievementStatus(id) == -1; }
    std::vector<int32_t> queue() const
    {
        // Copies just the entries in use, since the buffer may have room for more than are queued.
        return std::vector<int32_t>(block->aquiredAchievementQueue,
                                    block->aquiredAchievementQueue + block->nAquiredAchievementInQueue);
    }

    // Declared first and so destroyed last, after the file manager and the profile that use the
    // folder.
    cTempFolder folder;
    cWin32FileManager files;
    cCindervaleProfile profile;
    cCindervaleAchievementScript script;
    IScriptEnvironment* environment = nullptr;
    tBlock* block = nullptr;
    IScriptEnvironment* loopEnvironment = nullptr;
    tLoop* loop = nullptr;
    IScriptEnvironment* scoring = nullptr;
    cCindervaleSummaryScreenScriptNativeStruct::tStruct summary{};
    cCindervaleCarControlScriptNativeStruct::tStruct car{};
    std::vector<IObject*> objects;
    // Storage behind car.contactObjects. The objects in it are released through the other list.
    std::vector<IObject*> contactList;
};

struct tCheckCase {
    const char* name;
    // Serves both as the number of the check to run and as the achievement it should earn.
    uint8_t id;
    // Supplies what is missing. The test runs the check once before it and once after, so it must
    // set the whole condition by itself.
    std::function<void(CindervaleAchievements&)> prepare;
};

class CindervaleAchievementCheck : public CindervaleAchievements, public ::testing::WithParamInterface<tCheckCase> {};

const tCheckCase CHECKS[] = {
    {"Racer", 0, [](CindervaleAchievements& t) { t.win(); }},
    {"Recharger", 1, [](CindervaleAchievements& t) { t.win(); }},
    {"Immortal", 2, [](CindervaleAchievements& t) { t.win(); }},
    {"Careerist", 3,
     [](CindervaleAchievements& t) {
         t.win();
         // Starts at race 3 and sets nothing on the first three, so the achievement has to come
         // without them being marked here.
         for (uint8_t race = 3; race < NUM_CAMPAIGN_RACES; ++race)
             t.profile.active().races[race].flags |= 4;
     }},
    {"Perfectionist", 4,
     [](CindervaleAchievements& t) {
         t.win();
         t.block->carID = 3;
         // One bit for each of 15 cars, all set except bit 3, which makes 0x7ff7. The win with car
         // 3 fills the gap and completes the mask.
         t.profile.active().achievementStatus[4] = 0x7fff & ~(1 << 3);
     }},
    {"TrueFan", 5,
     [](CindervaleAchievements& t) {
         t.win();
         for (auto& race : t.profile.active().races)
             race.trophy = 3;
     }},
    {"Reversi", 6,
     [](CindervaleAchievements& t) {
         t.win();
         // The finish values count only together with this flag, which says that the car's state
         // at the finish has been stored.
         t.block->carFinishedStateSaved = 1;
         t.block->carFinishedReverse = 1;
     }},
    {"SpinAlong", 7,
     [](CindervaleAchievements& t) {
         t.win();
         t.block->carFinishedStateSaved = 1;
         t.block->carFinishedDrifting = 1;
     }},
    {"Collector", 8, [](CindervaleAchievements& t) { setParameter<float>(t.scoring, "score", 50000.0f); }},
    {"Skimpy", 9,
     [](CindervaleAchievements& t) {
         t.win();
         // Stored with nitro use and score both left at zero. The test of a winning race sets them
         // to 1 and 10, and achievements 9 and 10 are then not earned.
         t.block->carFinishedStateSaved = 1;
     }},
    {"Spender", 10,
     [](CindervaleAchievements& t) {
         t.win();
         t.block->carFinishedStateSaved = 1;
     }},
    {"Antiscratch", 11, [](CindervaleAchievements& t) { t.win(); }},
    {"Friendly", 12, [](CindervaleAchievements& t) { t.win(); }},
    {"Deviant", 13, [](CindervaleAchievements& t) { t.win(); }},
    {"DodgeLover", 14, [](CindervaleAchievements& t) { t.win(); }},
    {"Professional", 15,
     [](CindervaleAchievements& t) {
         t.win();
         // Four wins are already counted, so the one prepared here is the fifth.
         t.profile.active().achievementStatus[15] = 4;
     }},
    {"LastGuy", 16,
     [](CindervaleAchievements& t) {
         t.win();
         t.summary.nPlayerEntry = 2;
         // The local player comes second of two, which is last place. Nine such finishes are on
         // record and this is the tenth.
         t.summary.playerIDs[0] = 1;
         t.summary.playerIDs[1] = 0;
         t.profile.active().achievementStatus[16] = 9;
     }},
    {"Cueball", 17,
     [](CindervaleAchievements& t) {
         t.touch("coll_side.004");
         // One short of 500, so a single new wall contact earns it.
         t.profile.active().achievementStatus[17] = 499;
     }},
    {"Deficit", 18, [](CindervaleAchievements& t) { setParameter<float>(t.scoring, "tmpCollisionScores", 5000.0f); }},
    {"RoadblockHunter", 19, [](CindervaleAchievements& t) { setParameter<float>(t.scoring, "tmpItemScores", 2000.0f); }},
    {"IceSkater", 20, [](CindervaleAchievements& t) { setParameter<float>(t.scoring, "tmpDriftScores", 4000.0f); }},
    {"SpinningWheels", 21,
     [](CindervaleAchievements& t) {
         setParameter<int32_t>(t.scoring, "currEncourageTextIdx", 14);
         // The count stands at 99 and the text shown now is the hundredth.
         t.profile.active().achievementStatus[21] = 99;
     }},
    {"MasterOfDestruction", 22,
     [](CindervaleAchievements& t) {
         setParameter<int32_t>(t.scoring, "currEncourageTextIdx", 16);
         t.profile.active().achievementStatus[22] = 99;
     }},
    {"DriftKing", 23,
     [](CindervaleAchievements& t) {
         setParameter<int32_t>(t.scoring, "currEncourageTextIdx", 13);
         // Two in a row are already counted, so this text makes the third.
         t.block->nDriftKingInARow = 2;
     }},
    {"DemolitionMan", 24,
     [](CindervaleAchievements& t) {
         setParameter<int32_t>(t.scoring, "currEncourageTextIdx", 7);
         t.block->nDemolitionManInARow = 2;
     }},
    {"Afterburner", 25,
     [](CindervaleAchievements& t) {
         // Static, because the check compares the address after this function has returned, when a
         // local would be gone.
         static int point = 0;
         t.block->playerUsingNitro = 1;
         t.block->lapsBeforeNitro = 1;
         // The same map point as now, but a lap earlier, 1 against 2: the car has gone all the way
         // round with the nitro on.
         t.block->mapPointBeforeNitro = &point;
         t.car.currentMapPoint = &point;
         t.car.laps = 2;
         t.car.nitroLevel = 1.0f;
     }},
    {"Community", 26, [](CindervaleAchievements& t) { t.block->nLobbyHumanPlayer = 5; }},
    {"Champion", 27,
     [](CindervaleAchievements& t) {
         t.win();
         t.profile.active().achievementStatus[27] = 4;
     }},
    {"SocialWork", 28,
     [](CindervaleAchievements& t) {
         t.block->raceID = 5;
         // In 0xfffffa bits 0 and 2 are clear, so those two races are not needed. Bit 5 is taken
         // out as well, and playing race 5 puts it back.
         t.profile.active().achievementStatus[28] = 0xfffffa & ~(1 << 5);
     }},
};

TEST_P(CindervaleAchievementCheck, EarnsItsAchievementOnlyWithItsCondition)
{
    const tCheckCase& c = GetParam();
    cCindervaleAchievementScript::runCheck(block, c.id);
    // The run on untouched blocks shows that the later result comes from the prepared condition
    // and not from the fixture's defaults.
    EXPECT_FALSE(earned(c.id)) << "without its condition";
    c.prepare(*this);
    cCindervaleAchievementScript::runCheck(block, c.id);
    EXPECT_TRUE(earned(c.id));
    // Exactly one entry, so the check neither queued the achievement twice nor earned another
    // along with it.
    EXPECT_EQ(queue(), std::vector<int32_t>({c.id}));
}

// The case's name becomes part of the test's name, so it has to be unique and made of letters,
// digits or underscores.
INSTANTIATE_TEST_SUITE_P(Checks, CindervaleAchievementCheck, ::testing::ValuesIn(CHECKS),
                         [](const ::testing::TestParamInfo<tCheckCase>& info) { return std::string(info.param.name); });

TEST_F(CindervaleAchievements, AWinningRaceUnlocksInCheckOrder)
{
    block->gameType = 0;
    block->raceType = 0;
    block->carID = 3;
    block->carFinishedStateSaved = 1;
    // Nitro was used and the score is above zero, which keeps achievements 9 and 10 out of the
    // queue below.
    block->carFinishedNitroUsed = 1;
    block->carFinishedScore = 10.0f;
    win();
    cCindervaleAchievementScript::runAllChecks(block);
    // With one player there is no opponent to touch or to miss, so the checks for both kinds of
    // race pass together.
    EXPECT_EQ(queue(), std::vector<int32_t>({0, 11, 12, 13, 14}));
    // Bit 3, a value of 8, records the win with car 3. That is progress towards achievement 4 and
    // not yet the achievement.
    EXPECT_EQ(profile.getAchievementStatus(4), 1 << 3);
    // The finished race has been evaluated, and this flag keeps the following frames from counting
    // it again.
    EXPECT_EQ(block->stopCheckingAchievements, 1);
}

TEST_F(CindervaleAchievements, TouchingBeforeTheFinishSpoilsTheCleanWins)
{
    touch("car_OKINAWA_Taro");
    block->gameType = 0;
    block->raceType = 0;
    // A pass before the finish, which must remember the contact. The checks after the win rely on
    // the two flags it sets.
    cCindervaleAchievementScript::runAllChecks(block);
    EXPECT_EQ(block->carHitOtherCar, 1);
    EXPECT_EQ(block->carHitObject, 1);
    win();
    // Two cars in the race, so there is one opponent, the car touched above.
    block->nPlayer = 2;
    block->carFinishedStateSaved = 1;
    block->carFinishedNitroUsed = 1;
    block->carFinishedScore = 10.0f;
    cCindervaleAchievementScript::runAllChecks(block);
    EXPECT_FALSE(earned(12));
    EXPECT_FALSE(earned(14));
    // The one opponent touched: every opponent of two cars.
    EXPECT_TRUE(earned(13));
}

TEST_F(CindervaleAchievements, AWallContactCountsOnceUntilTheCarLeavesTheWall)
{
    touch("coll_side.001");
    // Three frames of the same contact, as when the car scrapes along a wall, may add only one to
    // the count.
    for (int frame = 0; frame < 3; ++frame)
        cCindervaleAchievementScript::runCheck(block, 17);
    EXPECT_EQ(profile.getAchievementStatus(17), 1);
    car.nContactObjets = 0;
    // This pass without contacts is what lets the next touch count. If the contact came back
    // before a check had seen it gone, it would still be the old one.
    cCindervaleAchievementScript::runCheck(block, 17);
    car.nContactObjets = 1;
    cCindervaleAchievementScript::runCheck(block, 17);
    EXPECT_EQ(profile.getAchievementStatus(17), 2);
}

TEST_F(CindervaleAchievements, TheLastAchievementFollowsAllOthers)
{
    // Marks 0 to 27 as earned and leaves 28 open, so the last achievement is one short.
    for (uint8_t id = 0; id < 28; ++id)
        profile.active().achievementStatus[id] = -1;
    block->nLobbyHumanPlayer = 5;
    cCindervaleAchievementScript::runCheck(block, 26);
    EXPECT_FALSE(earned(29));
    // Opened again so that 26 can really be unlocked in the next pass. The pass above found it
    // already earned and queued nothing.
    profile.active().achievementStatus[26] = 0;
    profile.active().achievementStatus[28] = 0xfffffa & ~(1 << 1);
    block->raceID = 1;
    cCindervaleAchievementScript::runCheck(block, 26);
    // Fills the last gap: race 1 completes the mask, 28 is earned, and 29 follows within the same
    // call.
    cCindervaleAchievementScript::runCheck(block, 28);
    EXPECT_TRUE(earned(29));
    EXPECT_EQ(queue(), std::vector<int32_t>({26, 28, 29}));
}

TEST_F(CindervaleAchievements, TheQueueGrowsPastItsFirstCapacity)
{
    for (uint8_t id = 0; id < 12; ++id)
        cCindervaleAchievementScript::unlockAchievement(block, id);
    EXPECT_EQ(block->nAquiredAchievementInQueue, 12u);
    EXPECT_EQ(block->preallocatedAquiredAchievementQueueBufferSize, 80u);
    // The newest entry is still readable after the buffer has grown, at the end of the queue.
    EXPECT_EQ(queue().back(), 11);
}

TEST_F(CindervaleAchievements, OpenedRacesAreReportedOnceAtMostFourAtATime)
{
    // This table is global, so the entries are cleared again at the end; other tests would
    // otherwise see these races opened by race 0.
    for (uint8_t race = 5; race <= 10; ++race)
        cindervaleUnlockRaces[race].dependencies = {0};
    profile.active().races[0].flags |= 4;
    uint8_t cars[4], races[4], nCar = 0, nRace = 0;
    cCindervaleMenuScript::collectNewlyUnlockedItems(&profile, cars, races, &nCar, &nRace);
    EXPECT_EQ(nRace, 4);
    // Six races open but there are four places, so 5 to 8 are listed. Races 9 and 10 are marked as
    // reported all the same and do not come up on the second call.
    EXPECT_EQ(std::vector<uint8_t>(races, races + 4), std::vector<uint8_t>({5, 6, 7, 8}));
    EXPECT_EQ(nCar, 0);
    // 255 marks an empty place in both lists.
    EXPECT_EQ(cars[0], 255);
    for (uint8_t race = 5; race <= 10; ++race)
        EXPECT_TRUE(profile.getCampaignRaceUnlockedMessageShown(race)) << int(race);
    nRace = 0;
    cCindervaleMenuScript::collectNewlyUnlockedItems(&profile, cars, races, &nCar, &nRace);
    EXPECT_EQ(nRace, 0);
    EXPECT_EQ(races[0], 255);
    for (uint8_t race = 5; race <= 10; ++race)
        cindervaleUnlockRaces[race].dependencies.clear();
}

// A free-play race opens nothing: a campaign race opened earlier (here by a win the profile
// holds, not yet reported) waits for the award screen of a campaign race.
TEST_F(CindervaleAchievements, NothingToShowLeavesTheAwardScreenClosed)
{
    // Has to be registered before the HUD's environment is created, which refers to the struct by
    // name.
    structs.registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
    cCindervaleHudScript hudScript;
    IScriptEnvironment* hud = hudScript.createEnvironment();
    block->hudScriptEnvironment = hud;
    block->profile = &profile;
    cindervaleUnlockRaces[7].dependencies = {0};
    profile.active().races[0].flags |= 4;
    // Any value but 0 here is not a campaign race; the second half of the test sets 0 and gets the
    // report.
    block->gameType = 1;
    // These three loop values bring the script to the moment after the summary at which it decides
    // about the award screen.
    loop->showAfterSummaryScreen = 2;
    loop->profileUpdated = 1;
    loop->carCameraStarted = 2;
    script.step(environment);
    EXPECT_EQ(block->awardsScreenIsVisible, 0);
    // With nothing to show, the loop must not be told to wait for a screen that never opens.
    EXPECT_EQ(loop->waitForAchievementShowing, 0);
    EXPECT_EQ(block->tracksToShow[0], 255);
    // The race stays unreported, which is what lets the campaign race below still announce it.
    EXPECT_FALSE(profile.getCampaignRaceUnlockedMessageShown(7));
    // After a campaign race it is reported.
    block->gameType = 0;
    script.showAwardScreen(block);
    EXPECT_EQ(block->awardsScreenIsVisible, 1);
    EXPECT_EQ(block->tracksToShow[0], 7);
    cindervaleUnlockRaces[7].dependencies.clear();
    hudScript.deleteEnvironment(hud);
}

TEST_F(CindervaleAchievements, AFirstFinishFasterThanSilverShowsSilverAndTheGoldTime)
{
    structs.registerStruct(new cCindervaleHudScriptNativeStruct, cCindervaleHudScriptNativeStruct::NAME);
    cCindervaleHudScript hudScript;
    IScriptEnvironment* hudEnvironment = hudScript.createEnvironment();
    tHudBlock* hud = hudBlockOf(hudEnvironment);
    block->hudScriptEnvironment = hudEnvironment;
    block->gameType = 0;
    block->raceGoldTime = 95.25f;
    block->raceSilverTime = 100.0f;
    block->raceBronzeTime = 110.0f;
    // 97 seconds beats the silver 100 but not the gold 95.25. No best time has been set, so it
    // counts as a first finish.
    loop->raceTimes[0] = 97.0f;
    script.showAwardScreen(block);
    EXPECT_EQ(block->awardsScreenIsVisible, 1);
    EXPECT_STREQ(hud->awardsHeader, "AWARDS !");
    EXPECT_STREQ(hud->awardedMedalTextHeader, "YOU REACHED SILVER TIME TROPHY!");
    // 95.25 seconds is written as minutes, seconds and hundredths: 1, 35 and 25.
    EXPECT_STREQ(hud->awardedMedalTextDesc, "GO AHEAD FOR GOLD TIME[1:35:25]");
    // Slower than the stored best: no medal, and nothing else to show.
    block->awardsScreenIsVisible = 0;
    // The stored 96 is better than the 97 just driven, so the same time that earned silver above
    // now earns nothing.
    block->playerBestTime = 96.0f;
    // Emptied by hand, so that text found afterwards would have to come from the second call.
    hud->awardedMedalTextHeader[0] = '\0';
    script.showAwardScreen(block);
    EXPECT_EQ(block->awardsScreenIsVisible, 0);
    EXPECT_STREQ(hud->awardedMedalTextHeader, "");
    hudScript.deleteEnvironment(hudEnvironment);
}

} // namespace cCindervaleAchievementScriptTests
