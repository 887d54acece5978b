// The racing game's menu script core in a real engine: its block when made, what init reads
// from "ini\menu.ini" and "ini\unlock.ini" (with the tables sized for every campaign race and
// car, and bad counts and ids refused), the restart after changed video options, the 8 key's
// hidden menu, and a kill that frees the block's tables.

#include "cindervaleTestSupport.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cOptions.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"
#include "engine/script/cNativeStructContainer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <string>
#include <vector>

namespace cCindervaleMenuScriptTests {

// These are kept outside the fixture because countRestart is a free function, put in place of
// cCindervaleMenuScript::restartProgram, and has no object to store its results in.
int restarts = 0;
bool restartWorks = false;
// The switch the last restart asked to set ("" for none).
std::string restartSwitch;

bool countRestart(const char* switchToSet)
{
    ++restarts;
    // A null switch and an empty one are recorded alike, since std::string must not be built from
    // a null pointer.
    restartSwitch = switchToSet ? switchToSet : "";
    return restartWorks;
}

class CindervaleMenuScript : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Skipping leaves SetUp at once and the test body does not run, but TearDown still does.
        // It therefore asks engine.ready() again before it touches pointers that were never set.
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        auto* structs = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
        // The container is a kernel singleton, so the struct may already be registered under this
        // name; the check keeps it from being added twice. It has to be known before
        // createEnvironment, since the block is fetched by that name right after.
        if (!structs->findStruct(cCindervaleMenuScript::STRUCT_NAME))
            structs->registerStruct(new cCindervaleMenuScriptNativeStruct, cCindervaleMenuScript::STRUCT_NAME);
        script = static_cast<cCindervaleMenuScript*>(resource.getScript());
        environment = script->createEnvironment();
        menu = static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
        profile.load();
        // The block only borrows the profile, which belongs to the fixture. It is set before a
        // test can call init, which takes the volumes from the active profile.
        menu->profile = &profile;
        previousRestart = cCindervaleMenuScript::restartProgram;
        // From here on a restart is only counted, so no test can start a second program. The
        // earlier function is put back in TearDown.
        cCindervaleMenuScript::restartProgram = countRestart;
        restarts = 0;
    }
    void TearDown() override
    {
        if (!engine.ready())
            return;
        cCindervaleMenuScript::restartProgram = previousRestart;
        // kill comes before deleteEnvironment because the tables it frees are reached through the
        // block inside that environment. It is skipped when init was not run or the test has
        // already killed the script.
        if (initialised)
            script->kill(environment);
        script->deleteEnvironment(environment);
    }
    // Tests go through this and not through script->init, so that TearDown knows a kill is due. A
    // test that calls kill itself has to set initialised back to false.
    void init()
    {
        script->init(environment);
        initialised = true;
    }

    // Declared first and therefore destroyed last, after the resource that provides the script and
    // after the profile.
    cCindervaleEngine engine{"menu = 1"};
    cCindervaleMenuScriptResource resource;
    cCindervaleProfile profile;
    cCindervaleMenuScript* script = nullptr;
    IScriptEnvironment* environment = nullptr;
    tCindervaleMenuScriptData* menu = nullptr;
    cCindervaleMenuScript::tRestart previousRestart = nullptr;
    bool initialised = false;
};

TEST_F(CindervaleMenuScript, ANewBlockIsZeroButTheServerAddress)
{
    const auto* bytes = reinterpret_cast<const uint8_t*>(menu);
    size_t nonZero = 0;
    for (size_t i = 0; i < sizeof(*menu); ++i)
        nonZero += bytes[i] != 0;
    // The profile pointer set by the fixture and the four bytes of the address.
    EXPECT_EQ(menu->serverToConnectIP, 0xFFFFFFFFu);
    // An upper limit and not an exact number, because some bytes of the profile's address may
    // themselves be zero. With eight-byte pointers at most 12 bytes of the block may differ from
    // zero.
    EXPECT_LE(nonZero, 4 + sizeof(void*));
    EXPECT_EQ(script->getNumBlockers(), 0u);
    EXPECT_EQ(script->getBlocker(0), cCindervaleMenuScript::INVALID_LINK);
    EXPECT_EQ(script->getDependent(0), cCindervaleMenuScript::INVALID_LINK);
    // There are no blockers or dependents, so index 0 is already out of range in the two calls
    // above. Each returns INVALID_LINK and asserts once, and a total of 2 also shows that making
    // the block asserted nothing.
    EXPECT_EQ(engine.log.count("ASSERT FAILED"), 2);
}

TEST_F(CindervaleMenuScript, InitSetsTheStartValuesAndTheVolumesOfTheActiveProfileAndReadsTheTables)
{
    init();
    EXPECT_EQ(menu->freePlayLaps, 1);
    EXPECT_EQ(menu->loadedCarID, -1);
    EXPECT_EQ(menu->prevCurrCarID, -1);
    EXPECT_EQ(menu->campaignBoxAnimTimer, FLT_MAX);
    EXPECT_EQ(menu->audioSoundVol, 100);
    EXPECT_EQ(menu->audioMusicVol, 100);
    EXPECT_EQ(cCindervaleMenuScript::getInstance(), script);
    // The sample tables: every campaign race and car, and the unlock rules.
    EXPECT_EQ(menu->nRaceProperty, 38);
    EXPECT_STREQ(menu->raceNames[0], "harbour_1");
    EXPECT_EQ(menu->environmentLoaded, 1);
    // The second map's first three races are open; each later race waits for the race three
    // places before it in the campaign (the second map's fourth for its first); the map's last
    // race gives the first paint.
    EXPECT_STREQ(menu->raceNames[3], "canyon_1");
    EXPECT_STREQ(menu->raceNames[24], "canyon_4");
    // The unlock rules sit in a table outside the block, indexed by the same race ids as
    // raceNames. An empty dependency list means the race is open from the start.
    EXPECT_TRUE(cindervaleUnlockRaces[3].dependencies.empty());
    EXPECT_EQ(cindervaleUnlockRaces[24].dependencies, std::vector<int32_t>{3});
    EXPECT_EQ(cindervaleUnlockRaces[18].dependencies, std::vector<int32_t>{5});
    EXPECT_EQ(cindervaleUnlockRaces[3].laps, 2);
    EXPECT_EQ(menu->paintUnlockRaceWin[25], 1);
    EXPECT_EQ(menu->paintUnlockRaceWin[4], 255);
    EXPECT_EQ(menu->paintUnlockRaceGold[4], 255);
}

TEST_F(CindervaleMenuScript, TablesHoldEveryRaceAndCarWhateverTheFileCounts)
{
    // Written before init, which is when the file is read. It names two races and a negative
    // number of cars, yet other code indexes these tables by campaign id, so their size must not
    // follow the file's counts.
    engine.folder.write("ini/menu.ini", "nRaceProperty = 2\nrace_0_Name = first\nrace_0_Difficulty = hard\n"
                                        "race_1_Name = second\nrace_1_Difficulty = extreme\nrace_1_Type = 11\n"
                                        "nCarProperty = -3\ncameraIdleMovementX = 0.5\n");
    init();
    ASSERT_NE(menu->raceNames, nullptr);
    EXPECT_STREQ(menu->raceNames[1], "second");
    EXPECT_EQ(menu->raceDifficulties[0], 2);
    // A difficulty word that is not known falls back to 0 and is reported, while the rest of that
    // race's entry is still read, as its type on the next line shows.
    EXPECT_EQ(menu->raceDifficulties[1], 0);
    EXPECT_EQ(menu->raceTypes[1], 11);
    // Races past the count and every car read "NULL" and 0 up to the last campaign id.
    EXPECT_STREQ(menu->raceNames[37], "NULL");
    EXPECT_EQ(menu->raceBronzeTrophyTimeMiliSec[37], 0);
    // A negative count is refused and becomes 0. The car tables are made all the same, so index 14
    // below can still be read.
    EXPECT_EQ(menu->nCarProperty, 0);
    EXPECT_STREQ(menu->carNames[14], "NULL");
    EXPECT_EQ(menu->carMaxSpeeds[14], 0);
    EXPECT_FLOAT_EQ(menu->cameraIdleMovementX, 0.5f);
    EXPECT_TRUE(engine.log.contains("Unrecognized difficulty: extreme")) << engine.log.all();
    EXPECT_TRUE(engine.log.contains("nCarProperty = -3 is refused")) << engine.log.all();
}

TEST_F(CindervaleMenuScript, UnlockDependenciesOutsideTheCampaignAreLeftOut)
{
    // Race 5 lists one valid id, 4, and the nearest invalid one on either side of the range 0 to
    // 37. Races 6 and 7 give counts that cannot be right, one negative and one far too large.
    engine.folder.write("ini/unlock.ini", "race5_Name = x\nrace5_nDependency = 3\nrace5_dependency_0 = 4\n"
                                          "race5_dependency_1 = 38\nrace5_dependency_2 = -1\n"
                                          "race6_nDependency = -2\nrace7_nDependency = 100000\n"
                                          "car3_nDependency = 1\ncar3_dependency_0 = 4\n");
    init();
    // The two bad ids are left out without a gap, and the good one is kept.
    EXPECT_EQ(cindervaleUnlockRaces[5].dependencies, std::vector<int32_t>{4});
    EXPECT_TRUE(cindervaleUnlockRaces[6].dependencies.empty());
    EXPECT_TRUE(cindervaleUnlockRaces[7].dependencies.empty());
    // Dependencies are also counted from the other side: race 5 and car 3 both wait for race 4, so
    // race 4 gets one unlocked track and one unlocked car.
    EXPECT_EQ(cindervaleUnlockRaces[4].nUnlockedTracks, 1);
    EXPECT_EQ(cindervaleUnlockRaces[4].nUnlockedCars, 1);
    // The file says nothing of race 0, so its name reads "NULL" and holds nothing of the sample
    // file.
    EXPECT_EQ(cindervaleUnlockRaces[0].name, "NULL");
    EXPECT_TRUE(engine.log.contains("race5_dependency_1 = 38 is no campaign race")) << engine.log.all();
    EXPECT_TRUE(engine.log.contains("race7_nDependency = 100000 is not a count")) << engine.log.all();
}

TEST_F(CindervaleMenuScript, ARestartForNewVideoSettingsIsTriedOnceAndAFailureIsReported)
{
    init();
    script->setPreviousPageName("MessageBox2");
    script->setRestartPending(true);
    script->step(environment);
    EXPECT_EQ(restarts, 1);
    // The flag is cleared although the attempt failed. Otherwise every later step would try again;
    // the second step below leaves the count at 1.
    EXPECT_FALSE(script->isRestartPending());
    EXPECT_TRUE(engine.log.contains("could not start again")) << engine.log.all();
    // The pending flag went to the file before the attempt.
    cCindervaleProfile stored;
    // A second profile object loads from disk, so this checks what was stored and not what the
    // menu's own profile holds in memory. The flag has to be on disk first, because a restarted
    // program can learn of it only from there.
    stored.load();
    EXPECT_EQ(stored.takeOptionsChangedRestart(), 1);
    script->step(environment);
    EXPECT_EQ(restarts, 1);

    // A restart that starts ends this run through the main loop.
    restartWorks = true;
    script->setRestartPending(true);
    script->step(environment);
    // Put back at once, before the checks, so that the tests after this one again start with a
    // restart that fails.
    restartWorks = false;
    EXPECT_EQ(restarts, 2);
    EXPECT_TRUE(engine.log.contains("Restarting for the new video settings.")) << engine.log.all();
    // The same start-up: no switch set.
    EXPECT_EQ(restartSwitch, "");
}

TEST_F(CindervaleMenuScript, AFailedFrameRateTestStartsTheGameAgainInLowGraphics)
{
    init();
    menu->view3dRenderTarget = engine.renderTarget;
    // A start-up of three pictures, measured over a wait between the first two at 10 frames a
    // second.
    auto picture = [](const char* name) {
        // hasText is set along with text, since an event carries the two separately and the
        // reader's own events do the same.
        tCindervaleMenuEvent event;
        event.type = EVENT_LOADIMAGE;
        event.text = name;
        event.hasText = true;
        return event;
    };
    tCindervaleMenuEvent wait;
    wait.type = EVENT_SLEEP;
    wait.seconds = 1.0f;
    tCindervaleLoadSequence startUp;
    startUp.events = {picture("custom/menu_logo"), wait, picture("custom/copyright_info"), picture("custom/menu_logo")};
    // Replaces the sequences read from the menu file. The new one has no name, which makes it the
    // one runLoadSequence(nullptr) picks.
    script->getModel().loadSequences = {startUp};
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    // At this step a frame lasts a tenth of a second, so the wait of one second spans about ten
    // frames and the measured rate does not depend on the machine.
    timer->setFixedStep(10.0f);
    timer->update();
    uint8_t fresh[8];
    // The first pass changes the options, among them byte 7, which marks the test as done. Both
    // passes start from this copy, or the second would find the test already done.
    std::memcpy(fresh, profile.options, sizeof(fresh));
    ASSERT_EQ(fresh[7], 0) << "a new installation's profile";

    for (const bool works : {true, false}) {
        SCOPED_TRACE(works ? "the program runs again" : "it cannot run again");
        std::memcpy(profile.options, fresh, sizeof(fresh));
        restartWorks = works;
        restarts = 0;
        // Both passes share one log; without clearing it, the second would find the messages of
        // the first.
        engine.log.lines.clear();
        script->runLoadSequence(nullptr);
        // The sequence is over when none is active and no event is still running. The limit of 100
        // frames turns a sequence that never ends into a failure of the ASSERT below and not into
        // a hang.
        for (int frame = 0; frame < 100 && (script->getActiveSequence() || menu->activeEventType != 0); ++frame)
            script->step(environment);
        restartWorks = false;
        ASSERT_EQ(script->getActiveSequence(), nullptr) << engine.log.all();

        // The second picture says the test failed; the third asks for the game again in low
        // graphics, once.
        const std::string log = engine.log.all();
        // The position is kept because "custom/menu_logo" is loaded twice, as the first picture
        // and as the third. Searching from here on finds the third and shows that it came after
        // the failure picture.
        const size_t failed = log.find("Image loaded <performance_test_failed>");
        EXPECT_NE(failed, std::string::npos) << log;
        EXPECT_EQ(log.find("Image loaded <custom/copyright_info>"), std::string::npos) << log;
        EXPECT_NE(log.find("Image loaded <custom/menu_logo>", failed), std::string::npos) << log;
        EXPECT_EQ(restarts, 1);
        EXPECT_EQ(restartSwitch, "-loadSequence=startInLowGraphics");
        // Stored before: everything lowest but the particles, and the test done.
        cCindervaleProfile stored;
        stored.load();
        // Byte 5 keeps the value it had, byte 7 becomes 1 and the other six are 0. The same is
        // expected whether or not the program could start again, since the options are stored
        // before the attempt.
        EXPECT_EQ(std::vector<uint8_t>(stored.options, stored.options + 8),
                  (std::vector<uint8_t>{0, 0, 0, 0, 0, fresh[5], 0, 1}));
        EXPECT_EQ(engine.log.contains("Restarting in low graphics."), works) << log;
        EXPECT_EQ(engine.log.contains("could not start again in low graphics"), !works) << log;
    }
}

TEST_F(CindervaleMenuScript, TheEightKeyHidesTheMenuAndShowsItAgain)
{
    // Before init the toggle has no running menu to act on and must leave the flag alone.
    cCindervaleMenuScript::toggleMenuHidden(nullptr);
    EXPECT_FALSE(script->isMenuHidden());
    init();
    auto* renderer = engine.renderer();
    cCindervaleMenuScript::toggleMenuHidden(nullptr);
    EXPECT_TRUE(script->isMenuHidden());
    // The mask drops the top byte and leaves the three colour bytes. Hiding the menu turns the
    // background green, and showing it again makes it black.
    EXPECT_EQ(renderer->getClearColor() & 0xFFFFFF, 0x00FF00u);
    cCindervaleMenuScript::toggleMenuHidden(nullptr);
    EXPECT_FALSE(script->isMenuHidden());
    EXPECT_EQ(renderer->getClearColor() & 0xFFFFFF, 0u);
}

TEST_F(CindervaleMenuScript, TheEightKeyIsBoundOnlyWithTheDebugKeys)
{
    auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    ASSERT_TRUE(options && input);
    // Key and callback both have to match, so another binding of the same key does not count.
    auto bound = [&] {
        for (const tHotkey& hotkey : input->getScope(0)->hotkeys)
            if (hotkey.keyCode == cCindervaleMenuScript::HIDE_KEY && hotkey.callback == cCindervaleMenuScript::toggleMenuHidden)
                return true;
        return false;
    };
    for (uint8_t debug : {0, 1}) {
        // Set before init, because the key is bound there or not at all; the setting is varied
        // between two complete runs of init and kill.
        options->setDebugBindsEnabled(debug);
        init();
        EXPECT_EQ(bound(), debug != 0) << "debug keys " << int(debug);
        script->kill(environment);
        initialised = false;
        // Expected in both passes: a binding that outlived kill would leave the key calling into a
        // menu that is gone.
        EXPECT_FALSE(bound());
    }
}

// kill empties the block but does not delete it. The environment lives on until TearDown, so menu
// may still be read here, and the null pointers show that no freed table can be reached through
// it.
TEST_F(CindervaleMenuScript, KillFreesTheTablesOfTheBlock)
{
    init();
    script->kill(environment);
    initialised = false;
    EXPECT_EQ(menu->raceNames, nullptr);
    EXPECT_EQ(menu->carMaxSpeeds, nullptr);
    EXPECT_EQ(menu->paintUnlockRaceGold, nullptr);
    EXPECT_EQ(menu->configResource, nullptr);
    // With the instance cleared, static functions of the script no longer find one, the same state
    // as before init.
    EXPECT_EQ(cCindervaleMenuScript::getInstance(), nullptr);
}

} // namespace cCindervaleMenuScriptTests
