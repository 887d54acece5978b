// A free-play race: the race file gives the level, names, groups, cameras and materials; the
// menu's choices (laps, start score, opponents, rubber-band steps) reach the loop and the AI cars.

#include "base/cConfigTestKernel.h"

#include "engine/base/cMaterialManager.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptModeNativeStructs.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleRaceConfigResourceFreePlay.h"
#include "engine/script/IScript.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptEnvironment.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace cCindervaleRaceConfigResourceFreePlayTests {

using tLoop = cCindervaleLoopScriptNativeStruct::tStruct;
using tRunOut = cCindervaleLoopScriptRunOutNativeStruct::tStruct;
using tCar = cCindervaleCarControlScriptNativeStruct::tStruct;

// Counts the replacements and ignores their texts; the test needs only to know that the file's two
// pairs arrive in free play too.
class cCountingMaterials : public cMaterialManager {
public:
    void addMaterialReplacement(const char*, const char*) override { ++pairs; }
    int pairs = 0;
};

// Sets up a free-play resource with its configuration and race file, but without environments, so
// that the test can load once for the configuration alone and attach the scripts' blocks later.
class CindervaleFreePlayRace : public ::testing::Test {
protected:
    CindervaleFreePlayRace()
    {
        env.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = &structs;
        env.kernel.instance(ClassID::MATERIAL_MANAGER) = &materials;
        structs.registerStruct(new cCindervaleLoopScriptNativeStruct, cCindervaleLoopScriptNativeStruct::NAME);
        // Free play writes to two structs of the loop's environment: the laps and the initial
        // score go to this one, the distance steps to the general loop struct.
        structs.registerStruct(new cCindervaleLoopScriptRunOutNativeStruct, cCindervaleLoopScriptRunOutNativeStruct::NAME);
        structs.registerStruct(new cCindervaleCarControlScriptNativeStruct, "cCindervaleCarControlScriptNativeStruct");
        std::filesystem::create_directories(env.tmp / "ini/race");
        env.copyFixture("race/testrace.ini");
        resource.setFilename("ini\\race\\testrace.ini");
        resource.setBase(&config);
        // The count is set before opponents are added, because the configuration accepts a car
        // name only at an index below it. Two makes room for indices 0 and 1.
        config.setNAiOpponent(2);
    }
    ~CindervaleFreePlayRace() override
    {
        // Emptied while the members the slots point to are still alive, since members are
        // destroyed after this body.
        env.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = nullptr;
        env.kernel.instance(ClassID::MATERIAL_MANAGER) = nullptr;
    }

    cCaptureLog log;
    cConfigTestKernel env;
    cNativeStructContainer structs;
    cCountingMaterials materials;
    cCindervaleRaceConfig config;
    // Declared after config, whose address it was given as its base, so it is destroyed first.
    cCindervaleRaceConfigResourceFreePlay resource;
};

// The choices are set once and loaded twice: the first load fills the configuration, the second
// carries the same choices into the blocks attached in between.
TEST_F(CindervaleFreePlayRace, TheMenusChoicesReachTheLoopAndTheAiCarsBesideTheFile)
{
    resource.setLaps(5);
    resource.setInitialScore(9999.0f);
    // The order of the calls gives the index, so this is car 0. In the block, 11 becomes the
    // desired distance, 50 the maximum, 3 the desired distance backward, 44 the maximum backward
    // with nitro, then 1 startElectric, 0 the driving style, 80 the chance and 1.25 the
    // multiplier.
    resource.addAiOpponent("car_x", "wheel_x", nullptr, 11.0f, 50.0f, 3.0f, 45.0f, 2.0f, 44.0f, 1, 0, 80, 1.25f);
    resource.addAiOpponent("car_y", nullptr, "paint_y", 0.0f, 40.0f, 0.0f, 40.0f, 0.0f, 40.0f, 0, 2, 100, 1.0f);
    // For step 1 this gives step size 300, distance by step 4, no multiplier and maximum distance
    // 25. A zero stands for "not set" and isn't written.
    resource.setAiDistanceModifyStep(1, 300, 4, 0.0f, 25.0f);
    resource.setAiDistanceModifyStep(4, 1, 1, 1.0f, 1.0f);
    resource.load();
    EXPECT_STREQ(config.getLevel(), "levels\\oval\\oval.kvl");
    // The two sources mix within one opponent: the name "Moss" is from the file, while the cars
    // are the menu's, so index 0 has car_x and not the file's car_b.
    EXPECT_STREQ(config.getAiOpponentName(1), "Moss");
    EXPECT_STREQ(config.getAiOpponentCarName(0), "car_x");
    EXPECT_STREQ(config.getAiOpponentCarMaterial(1), "paint_y");
    EXPECT_EQ(config.getNActiveGroups(), 1);
    EXPECT_EQ(config.getNCutSceneCamera(), 1);
    EXPECT_EQ(config.getNAnimatedCamera(), 0) << "free play takes no animated cameras";
    EXPECT_EQ(materials.pairs, 2);

    cScriptEnvironment loopEnvironment, car0, car1;
    loopEnvironment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, cCindervaleLoopScriptNativeStruct::NAME);
    loopEnvironment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, cCindervaleLoopScriptRunOutNativeStruct::NAME);
    for (cScriptEnvironment* car : {&car0, &car1})
        car->addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cCindervaleCarControlScriptNativeStruct");
    auto* loop = static_cast<tLoop*>(loopEnvironment.getParameter(cCindervaleLoopScriptNativeStruct::NAME));
    auto* runOut = static_cast<tRunOut*>(loopEnvironment.getParameter(cCindervaleLoopScriptRunOutNativeStruct::NAME));
    // Presets that the load must leave alone: the multiplier because step 1 gave it 0, and the
    // size of step 2 because the menu never set that step. The same file gives 250 for step 2 in
    // an ordinary race, so 33 also shows that free play doesn't take that key.
    loop->aiDistanceModifyStepSizeMultiplier1 = 7.0f;
    loop->aiDistanceModifyStepSize2 = 33;
    resource.addBaseNamed("loopScriptEnvironment", &loopEnvironment);
    resource.addBaseNamed("aiCar0ScriptEnvironment", &car0);
    resource.addBaseNamed("aiCar1ScriptEnvironment", &car1);
    resource.load();

    EXPECT_EQ(runOut->laps, 5);
    EXPECT_EQ(runOut->initialScore, 9999.0f);
    EXPECT_EQ(runOut->runOutScoreDecreasePercentage, 1.0f) << "the file's key, 1 without it";
    EXPECT_EQ(loop->aiDistanceModifyStepSize1, 300u);
    EXPECT_EQ(loop->aiDistanceModifyDistanceByStep1, 4u);
    EXPECT_EQ(loop->aiDistanceModifyStepSizeMultiplier1, 7.0f) << "a zero step value leaves the member";
    EXPECT_EQ(loop->aiDistanceModifyMaxDistance1, 25.0f);
    EXPECT_EQ(loop->aiDistanceModifyStepSize2, 33u) << "an unset step leaves its members";
    EXPECT_EQ(loop->environmentLoaded, 1);

    // The car blocks had no presets, so they are fetched only now, after the load has filled them.
    auto* first = static_cast<tCar*>(car0.getParameter("cCindervaleCarControlScriptNativeStruct"));
    auto* second = static_cast<tCar*>(car1.getParameter("cCindervaleCarControlScriptNativeStruct"));
    EXPECT_EQ(first->desiredDistanceFromPlayerCar, 11.0f);
    EXPECT_EQ(first->origDesiredDistanceFromPlayerCar, 11.0f);
    EXPECT_EQ(first->maxDistanceFromPlayerCar, 50.0f);
    EXPECT_EQ(first->desiredDistanceFromPlayerBackward, 3.0f);
    EXPECT_EQ(first->maxDistanceFromPlayerCarBackwardNitro, 44.0f);
    EXPECT_EQ(first->startElectric, 1);
    EXPECT_EQ(first->chanceToGetScoreInPercentage, 80);
    EXPECT_EQ(first->scoreMultiplier, 1.25f);
    // The second opponent's style of 2 differs from the first one's 0, so swapped cars would show
    // here.
    EXPECT_EQ(second->drivingStyle, 2);
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
}

} // namespace cCindervaleRaceConfigResourceFreePlayTests
