// A campaign race file loaded as the game loads it: first into the race configuration alone,
// then with the race loop's environment and the AI cars' environments attached.

#include "base/cConfigTestKernel.h"

#include "engine/base/cMaterialManager.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleRaceConfigResource.h"
#include "engine/script/IScript.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptEnvironment.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace cCindervaleRaceConfigResourceTests {

using tLoop = cCindervaleLoopScriptNativeStruct::tStruct;
using tCar = cCindervaleCarControlScriptNativeStruct::tStruct;

// Stands in for the material manager and keeps the pairs in call order as std::string copies, so
// they can be compared after the caller's pointers are gone.
class cRecordingMaterials : public cMaterialManager {
public:
    void addMaterialReplacement(const char* name, const char* replacement) override
    {
        pairs.emplace_back(name, replacement);
    }
    // Nothing empties this between loads, so the test compares it right after the first load and
    // not after the second.
    std::vector<std::pair<std::string, std::string>> pairs;
};

class CindervaleRaceFile : public ::testing::Test {
protected:
    CindervaleRaceFile()
    {
        // The kernel holds plain pointers to members of this fixture, which is why the destructor
        // takes them out again.
        env.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = &structs;
        env.kernel.instance(ClassID::MATERIAL_MANAGER) = &materials;
        structs.registerStruct(new cCindervaleLoopScriptNativeStruct, cCindervaleLoopScriptNativeStruct::NAME);
        structs.registerStruct(new cCindervaleCarControlScriptNativeStruct, "cCindervaleCarControlScriptNativeStruct");
        std::filesystem::create_directories(env.tmp / "ini/race");
        for (const char* name : {"race/testrace.ini", "race/toomany.ini"})
            env.copyFixture(name);
    }
    ~CindervaleRaceFile() override
    {
        // The destructor body runs before the members are destroyed, so the slots are emptied
        // while env, structs and materials still exist.
        env.kernel.instance(ClassID::NATIVE_STRUCT_CONTAINER) = nullptr;
        env.kernel.instance(ClassID::MATERIAL_MANAGER) = nullptr;
    }

    // Adds the loop's struct to an environment and returns its block, so that a test can preset
    // members before a load and read them afterwards. The one name serves to find the registered
    // struct and to fetch the parameter.
    tLoop* addLoop(cScriptEnvironment& environment)
    {
        environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, cCindervaleLoopScriptNativeStruct::NAME);
        return static_cast<tLoop*>(environment.getParameter(cCindervaleLoopScriptNativeStruct::NAME));
    }
    tCar* addCar(cScriptEnvironment& environment)
    {
        environment.addParameter(IScript::SCRIPT_PARAMETER_STRUCT, "cCindervaleCarControlScriptNativeStruct");
        // The cast from void* checks nothing: the name asked for must be the one registered for
        // this struct type.
        return static_cast<tCar*>(environment.getParameter("cCindervaleCarControlScriptNativeStruct"));
    }

    // Declared first, so it is built before the other members and destroyed after them, and can
    // take what they log in between.
    cCaptureLog log;
    cConfigTestKernel env;
    cNativeStructContainer structs;
    cRecordingMaterials materials;
};

// Runs after both loads, so it also proves that loading again doesn't lengthen the lists: one
// group, one cut-scene camera and one animated camera both times. A failed ASSERT leaves only this
// function; the calling test goes on.
void expectConfiguration(cCindervaleRaceConfig& config)
{
    EXPECT_TRUE(config.getSpeedScoreEnabled());
    EXPECT_FALSE(config.getDriftScoreEnabled());
    EXPECT_TRUE(config.getDraftScoreEnabled());
    EXPECT_FALSE(config.getItemScoreEnabled());
    EXPECT_STREQ(config.getLevel(), "levels\\oval\\oval.kvl");
    EXPECT_STREQ(config.getRaceMode(), "knockout");
    EXPECT_STREQ(config.getEnvironment(), "ini\\environment_day.ini");
    EXPECT_STREQ(config.getPlayerCarName(), "car_a");
    EXPECT_STREQ(config.getPlayerWheelName(), "wheel_a");
    EXPECT_STREQ(config.getPlayerCarMaterial(), "paint_red");
    EXPECT_EQ(config.getSplitScreenPlayerTwoCarName(), nullptr);
    EXPECT_STREQ(config.getAiOpponentName(0), "Grit");
    EXPECT_STREQ(config.getAiOpponentName(1), "Moss");
    // Index 2 is past the two opponents and still gives an empty string, not null: the names have
    // four slots whatever the count. The car, wheel and material reads below stay under the count.
    EXPECT_STREQ(config.getAiOpponentName(2), "");
    ASSERT_EQ(config.getNAiOpponent(), 2);
    EXPECT_STREQ(config.getAiOpponentCarName(0), "car_b");
    EXPECT_STREQ(config.getAiOpponentWheelName(0), "wheel_b");
    EXPECT_STREQ(config.getAiOpponentCarMaterial(0), "paint_blue");
    EXPECT_STREQ(config.getAiOpponentCarName(1), "car_c");
    EXPECT_EQ(config.getAiOpponentWheelName(1), nullptr);
    ASSERT_EQ(config.getNActiveGroups(), 1);
    EXPECT_STREQ(config.getActiveGroupName(0), "barriers");
    ASSERT_EQ(config.getNCutSceneCamera(), 1);
    EXPECT_STREQ(config.getCutSceneCamera(0), "intro_cam");
    // The second camera has no curve and is left out.
    ASSERT_EQ(config.getNAnimatedCamera(), 1);
    EXPECT_STREQ(config.getAnimatedCameraName(0), "fly_cam");
    EXPECT_STREQ(config.getAnimatedCameraCurve(0), "curves\\fly.crv");
    EXPECT_STREQ(config.getAnimatedCameraToEdit(), "fly_cam");
}

TEST_F(CindervaleRaceFile, LoadedTwiceItFillsTheConfigurationThenTheLoopAndTheAiCars)
{
    cCindervaleRaceConfig config;
    cCindervaleRaceConfigResource resource;
    resource.setFilename("ini\\race\\testrace.ini");
    resource.setBase(&config);
    resource.load();
    expectConfiguration(config);
    // Comparing whole vectors checks the texts, their order and that no further pair was passed
    // on.
    const std::vector<std::pair<std::string, std::string>> pairs = {{"road_dry", "road_wet"},
                                                                    {"grass", "grass_autumn"}};
    EXPECT_EQ(materials.pairs, pairs);

    cScriptEnvironment loopEnvironment, car0Environment, car1Environment;
    tLoop* loop = addLoop(loopEnvironment);
    tCar* car0 = addCar(car0Environment);
    tCar* car1 = addCar(car1Environment);
    // The blocks are dereferenced from here on, so a null one has to end the test.
    ASSERT_TRUE(loop && car0 && car1);
    // Preset before the load: 77 can come only from here, so finding it afterwards shows that the
    // load didn't write this member.
    loop->aiDistanceModifyStepSize = 77;
    // The resource finds its targets by these names. The digit in aiCar0 and aiCar1 is the
    // opponent's index, so car0 gets the first opponent's values and car1 the second's.
    resource.addBaseNamed("loopScriptEnvironment", &loopEnvironment);
    resource.addBaseNamed("aiCar0ScriptEnvironment", &car0Environment);
    resource.addBaseNamed("aiCar1ScriptEnvironment", &car1Environment);
    resource.load();
    expectConfiguration(config);

    EXPECT_EQ(loop->bestRaceMin, 1);
    EXPECT_EQ(loop->aiDistanceModifyStepSize2, 250u);
    EXPECT_EQ(loop->aiDistanceModifyMaxDistance, 30.5f);
    EXPECT_EQ(loop->aiDistanceModifyStepSize, 77u) << "a key the file lacks leaves its member";
    EXPECT_EQ(loop->environmentLoaded, 1);

    EXPECT_EQ(car0->desiredDistanceFromPlayerCar, 12.5f);
    // The one distance of 12.5 goes into two members, the current value and the original one.
    EXPECT_EQ(car0->origDesiredDistanceFromPlayerCar, 12.5f);
    EXPECT_EQ(car0->maxDistanceFromPlayerCar, 60.0f);
    EXPECT_EQ(car0->maxDistanceFromPlayerCarBackward, 40.0f);
    EXPECT_EQ(car0->maxDistanceFromPlayerCarBackwardNitro, 40.0f);
    EXPECT_EQ(car0->drivingStyle, 1);
    EXPECT_EQ(car0->scoreMultiplier, 1.5f);
    EXPECT_EQ(car0->chanceToGetScoreInPercentage, 100);
    EXPECT_EQ(car1->drivingStyle, 2);
    EXPECT_EQ(car1->chanceToGetScoreInPercentage, 35);
    EXPECT_EQ(car1->desiredDistanceFromPlayerBackwardNitro, 7.0f);
    EXPECT_EQ(car1->scoreMultiplier, 1.0f);
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
    // The word "held" belongs to the warning about a count beyond its list, so none of this file's
    // counts was cut.
    EXPECT_EQ(log.count("held"), 0) << log.all();
}

// Each count is limited to its own range and the load goes on: 7 opponents become 4, 300 animated
// cameras become 255, and -2 groups become 0.
TEST_F(CindervaleRaceFile, CountsBeyondTheListsAreHeldToThemWithAWarning)
{
    cCindervaleRaceConfig config;
    cCindervaleRaceConfigResource resource;
    resource.setFilename("ini\\race\\toomany.ini");
    resource.setBase(&config);
    resource.load();
    EXPECT_EQ(config.getNAiOpponent(), 4);
    EXPECT_EQ(config.getNActiveGroups(), 0);
    // This is the text "NULL", not a null pointer; a configuration that was never loaded returns a
    // real null from getLevel.
    EXPECT_STREQ(config.getLevel(), "NULL");
    EXPECT_TRUE(log.contains("nAiOpponent = 7 is held to 4")) << log.all();
    EXPECT_TRUE(log.contains("nAnimatedCamera = 300 is held to 255")) << log.all();
    EXPECT_TRUE(log.contains("nActiveGroups = -2 is held to 0")) << log.all();
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
}

TEST(CindervaleRaceConfig, ListsKeepEachNameOnceAndNewOpponentCountsDropTheCars)
{
    cCaptureLog log;
    cCindervaleRaceConfig config;
    EXPECT_EQ(config.getLevel(), nullptr);
    EXPECT_TRUE(config.getItemScoreEnabled());
    config.addCutSceneCamera("cam");
    config.addCutSceneCamera("cam");
    // Names are compared with their case, so the second "cam" is dropped and "Cam" is kept, which
    // makes two.
    config.addCutSceneCamera("Cam");
    config.addOnlinePlayer("p", 3, "car", "wheel", "paint");
    // Only the name decides what is a duplicate: the second "p" is ignored with its other data,
    // and user ID 3 stays.
    config.addOnlinePlayer("p", 4, "car2", "wheel2", "paint2");
    EXPECT_EQ(config.getNCutSceneCamera(), 2);
    ASSERT_EQ(config.getNOnlinePlayer(), 1);
    EXPECT_EQ(config.getOnlinePlayerUserID(0), 3);
    // The count has to come first, since a car index must be below it: index 1 is accepted with a
    // count of 2.
    config.setNAiOpponent(2);
    config.setAiOpponentCarName("car", 1);
    // Slot 3 lies beyond the count of 2 but within the four name slots, so it is accepted; the
    // text is cut to 31 characters.
    config.setAiOpponentName("a name much longer than thirty-one characters", 3);
    // Setting a count drops the car names, even when it grows from 2 to 3, but leaves the
    // opponents' names alone.
    config.setNAiOpponent(3);
    EXPECT_EQ(config.getAiOpponentCarName(1), nullptr);
    EXPECT_EQ(std::string(config.getAiOpponentName(3)).size(), 31u);
    // Checked before the two calls below, which go out of range on purpose and do log assertions.
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
    EXPECT_EQ(config.getAiOpponentName(4), nullptr);
    // Index 3 is valid for a name but not for a car while the count is 3, so a different check
    // reports it.
    config.setAiOpponentCarName("x", 3);
    EXPECT_TRUE(log.contains("idx < 4")) << log.all();
    EXPECT_TRUE(log.contains("idx < nAiOpponent")) << log.all();
}

} // namespace cCindervaleRaceConfigResourceTests
