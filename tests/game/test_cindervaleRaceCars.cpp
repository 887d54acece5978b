// Cars of a race built by the game in a real engine on the sample track: their cameras, places,
// physics and AI drivers, a lap driven on real physics (on the ring and on every campaign map's
// track), and their teardown.

#include "cindervaleTestSupport.h"
#include "convertedObjects.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IGeometry.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/ILodData.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cGraph.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cModuleScript.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IScriptComponent.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/IScriptResource.h"

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

namespace cindervaleRaceCarsTests {

using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;

const char* const CAR_NAMES[] = {"car_DETROIT_Raptor", "car_OKINAWA_Taro", "car_MODENA_Primo"};

// A HUD that only holds its block, for the cars to fill.
class cHudBlockScript : public cModuleScript {
public:
    IScriptEnvironment* createEnvironment() override
    {
        auto* environment = gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
        environment->addParameter(SCRIPT_PARAMETER_STRUCT, "cCindervaleHudScriptNativeStruct");
        std::memset(environment->getParameter("cCindervaleHudScriptNativeStruct"), 0,
                    sizeof(cCindervaleHudScriptNativeStruct::tStruct));
        return environment;
    }
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
};

glm::vec3 positionInTheWorld(IObject* object)
{
    float matrix[16];
    object->getTransform()->getMatrix(matrix);
    return glm::vec3(matrix[12], matrix[13], matrix[14]);
}

class CindervaleRaceCars : public ::testing::Test {
protected:
    // Options of a race whose picture nobody looks at: drawn small, without shadows,
    // reflections, particles or screen effects, which the driving does not depend on.
    static constexpr const char* SMALL_AND_PLAIN = "windowWidth = 256\nwindowHeight = 144\nshadow = 0\n"
                                                   "realReflection = 0\nparticles = 0\nmotionBlur = 0\n"
                                                   "depthOfField = 0\n";

    // The game started to its menu; the sample track loaded as the race level by hand.
    void loadTrack(const std::string& extraOptions = "", const char* levelFile = "levels/oval_01.kvl",
                   const std::string& levelText = "")
    {
        engine = std::make_unique<cCindervaleEngine>(extraOptions);
        if (!engine->ready())
            GTEST_SKIP() << "no window and graphics device";
        if (!levelText.empty())
            engine->folder.write(levelFile, levelText);
        // The game starts to its menu: the test builds the race itself.
        std::string options = engine->folder.read("ini/options.ini");
        for (size_t at = options.find("menu = 0"); at != std::string::npos; at = options.find("menu = 0"))
            options.replace(at, 8, "menu = 1");
        engine->folder.write("ini/options.ini", options);
        // The menu opens without its level: its car, a car of the game like the race's, would
        // stand among them.
        std::string menuFile = engine->folder.read("menu.xml");
        if (const size_t at = menuFile.find("menu.kvl"); at != std::string::npos)
            menuFile.replace(at, 8, "none.kvl");
        engine->folder.write("menu.xml", menuFile);
        if (convertedObjects) {
            const std::vector<std::string> failed = convertEveryObject(engine->folder.path);
            ASSERT_TRUE(failed.empty()) << failed.front() << "\n" << engine->log.all();
        }
        game = engine->start();
        auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
        ASSERT_NE(loader, nullptr);
        level = loader->loadLevelNow(levelFile, nullptr, nullptr);
        ASSERT_NE(level, nullptr);
        level->setKvoDirectory("objects");
        level->setKvbDirectory("objects");
        level->setRenderTargets(game->renderTargetList);
        level->setCameraContainer(game->cameraContainer);
        level->finishLoading();
        cindervaleRaceLevel = level;
        // The physics steps with the frame clock, as the race start has it.
        if (auto* physics = kernelSingleton<IPhysics>(ClassID::PHYSICS)) {
            physics->setTimer(kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER));
            physics->insert(game->dependencyGraph, 1);
        }
        std::strncpy(game->levelPath, levelFile, sizeof(game->levelPath) - 1);
    }

    // The player and two AI opponents, as the race start makes them.
    void makeCars(uint8_t nAi = 2)
    {
        config = new cCindervaleRaceConfig();
        game->raceConfig = config;
        config->setPlayerCarName(CAR_NAMES[0]);
        config->setPlayerWheelName("sport");
        config->setPlayerCarMaterial("01");
        config->setNAiOpponent(nAi);
        for (uint8_t i = 0; i < nAi; ++i) {
            config->setAiOpponentCarName(CAR_NAMES[(i + 1) % 3], i);
            config->setAiOpponentWheelName("sport", i);
            config->setAiOpponentCarMaterial("02", i);
        }
        game->raceType = 0;
        game->initAiGraph();
        game->initPlayerCar();
        ASSERT_NE(game->playerCar, nullptr);
        game->playerCar->startPoint = static_cast<uint8_t>(nAi + 1);
        float position[4], rotation[12];
        game->getStartPoint(game->playerCar->startPoint, position, rotation);
        const float raised[4] = {position[0], position[1] + 1.0f, position[2], 1.0f};
        game->playerCar->car->setPose(raised, rotation);
        game->initAiCars();
    }

    void TearDown() override
    {
        if (!game)
            return;
        if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM))
            replay->unregisterAllEntries();
        // As the race's teardown: the graph's recorded changes are settled before the cars go.
        if (game->dependencyGraph)
            game->dependencyGraph->decompress();
        // The race's cameras go with their cars: the screen goes back to the free camera.
        if (game->mainRenderTarget)
            game->mainRenderTarget->setCamera(game->freeCamera);
        while (!game->cars.empty())
            game->destroyCar(game->cars.back(), level);
        delete game->gps;
        game->gps = nullptr;
        if (level)
            kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER)->removeLevel(level);
        cindervaleRaceLevel = nullptr;
        game->raceConfig = nullptr;
        delete config;
    }

    static tStruct& dataOf(cCindervale::tCarData* car) { return *car->controlComponent->getCarData(); }

    // Frames of the main loop, with the GPS following the cars as the loop script has it.
    void drive(int frames)
    {
        current = this;
        if (!updating)
            engine->scheduler->addCallbackEvent(0, updateGps, true);
        updating = true;
        engine->run(frames);
    }
    // Every car, the player's too, driven by the AI from its grid place (not put back onto the
    // path) until each has crossed the start line twice, or for 3000 frames: the grid lies
    // behind the line, so the first crossing begins lap 1 and the next ends it. Longer frames
    // for a shorter run: the physics keeps its own 50 Hz within them.
    void driveALap()
    {
        dataOf(game->playerCar).aiControl = 1;
        for (cCindervale::tCarData* car : game->cars)
            dataOf(car).resetCar = 0;
        if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(12.5f);
        auto lapsDone = [&] {
            for (cCindervale::tCarData* car : game->cars)
                if (dataOf(car).laps < 2)
                    return false;
            return true;
        };
        for (int frames = 0; !lapsDone() && frames < 3000; frames += 100)
            drive(100);
    }
    static void updateGps()
    {
        if (current && current->game && current->game->gps)
            current->game->gps->update();
    }

    // The sample content converted whole to kvb files before the game starts.
    bool convertedObjects = false;
    std::unique_ptr<cCindervaleEngine> engine;
    cCindervale* game = nullptr;
    cLevel* level = nullptr;
    cCindervaleRaceConfig* config = nullptr;
    bool updating = false;
    static inline CindervaleRaceCars* current = nullptr;
};

TEST_F(CindervaleRaceCars, ThreeCarsGetTheirCamerasPlacesBitsAndBlocks)
{
    loadTrack();
    makeCars();
    ASSERT_EQ(game->nCars, 3);
    ASSERT_EQ(game->cars.size(), 3u);
    const char* const names[3][2] = {{"Player_followCamera0", "Player_followCamera1"},
                                     {"Ai0_followCamera0", "Ai0_followCamera1"},
                                     {"Ai1_followCamera0", "Ai1_followCamera1"}};
    for (int n = 0; n < 3; ++n) {
        cCindervale::tCarData* car = game->cars[n];
        tStruct& data = dataOf(car);
        for (int i = 0; i < 2; ++i) {
            EXPECT_EQ(game->cameraContainer->getCameraByName(names[n][i]), car->followCameras[i]) << names[n][i];
            EXPECT_EQ(data.followCameras[i], car->followCameras[i]);
            EXPECT_EQ(car->followCameras[i]->isAi(), n > 0 ? 1 : 0);
        }
        EXPECT_EQ(data.collisionGroupMask, 1u << (n + 1));
        EXPECT_EQ(data.car, car->car);
        EXPECT_EQ(data.aiControl, n > 0 ? 1 : 0);
        // The car's ini reached its block.
        EXPECT_FLOAT_EQ(data.steerDistance, 12.0f) << n;
        auto* ai = car->controlComponent->getAiData();
        ASSERT_NE(ai, nullptr);
        EXPECT_EQ(ai->carData, &data);
        EXPECT_EQ(ai->playerCarData, n > 0 ? &dataOf(game->cars[0]) : nullptr);
        EXPECT_FLOAT_EQ(ai->steerDistance, 12.0f);
    }
    EXPECT_EQ(game->cars[0]->car->getCarKind(), 1);
    EXPECT_EQ(game->cars[1]->car->getCarKind(), 2);
    EXPECT_EQ(game->playerCar, game->cars[0]);
    EXPECT_NE(game->playerInputComponent, nullptr);
    EXPECT_EQ(game->cars[0]->followCameras[0]->getInputComponent(), game->playerInputComponent);
    EXPECT_EQ(dataOf(game->cars[0]).configurationID, 0);

    // AI car i stands a unit above start point i + 1.
    for (int i = 0; i < 2; ++i) {
        cCindervale::tCarData* car = game->cars[i + 1];
        EXPECT_EQ(car->startPoint, i + 1);
        EXPECT_EQ(dataOf(car).startPointId, i + 1);
        float position[4], rotation[12];
        game->getStartPoint(car->startPoint, position, rotation);
        float at[4];
        car->car->getPosition(at);
        EXPECT_NEAR(at[0], position[0], 0.01f);
        EXPECT_NEAR(at[1], position[1] + 1.0f, 0.01f);
        EXPECT_NEAR(at[2], position[2], 0.01f);
    }
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

// The second split-screen player's cameras carry its car's number: the camera list and the
// replay take every name once, and the player's names still find the first player's cameras.
TEST_F(CindervaleRaceCars, TheSecondPlayersCamerasAreNamedApartFromTheFirstPlayers)
{
    loadTrack();
    config = new cCindervaleRaceConfig();
    game->raceConfig = config;
    config->setPlayerCarName(CAR_NAMES[0]);
    config->setPlayerWheelName("sport");
    config->setPlayerCarMaterial("01");
    config->setSplitScreenPlayerTwoCarName(CAR_NAMES[1]);
    config->setSplitScreenPlayerTwoWheelName("sport");
    config->setSplitScreenPlayerTwoCarMaterial("02");
    game->raceType = 0;
    game->initPlayerCar();
    game->initSplitScreenPlayerCar();
    ASSERT_NE(game->playerCar, nullptr);
    ASSERT_NE(game->splitScreenPlayerCar, nullptr);
    for (int i = 0; i < 2; ++i) {
        const std::string first = "Player_followCamera" + std::to_string(i);
        const std::string second = "Player2_followCamera" + std::to_string(i);
        EXPECT_EQ(game->cameraContainer->getCameraByName(first.c_str()), game->playerCar->followCameras[i]);
        EXPECT_EQ(game->cameraContainer->getCameraByName(second.c_str()), game->splitScreenPlayerCar->followCameras[i]);
    }
    EXPECT_FALSE(engine->log.contains("There is already an entry")) << engine->log.all();
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

// Each kind of car is drawn in the paint its race chose, two opponents of one model in two
// paints among them; once they are built no paint substitute is left behind.
TEST_F(CindervaleRaceCars, EveryCarIsDrawnInThePaintChosenForIt)
{
    loadTrack();
    struct tCar {
        const char* name;
        const char* paint;
    };
    const tCar player{"car_DETROIT_Raptor", "04"};
    const tCar opponents[2] = {{"car_OKINAWA_Taro", "03"}, {"car_OKINAWA_Taro", "05"}};
    const tCar lanCar{"car_MODENA_Primo", "02"};
    config = new cCindervaleRaceConfig();
    game->raceConfig = config;
    config->setPlayerCarName(player.name);
    config->setPlayerWheelName("sport");
    config->setPlayerCarMaterial(player.paint);
    config->setNAiOpponent(2);
    for (uint8_t i = 0; i < 2; ++i) {
        config->setAiOpponentCarName(opponents[i].name, i);
        config->setAiOpponentWheelName("sport", i);
        config->setAiOpponentCarMaterial(opponents[i].paint, i);
    }
    config->addOnlinePlayer("player3", 3, lanCar.name, "sport", lanCar.paint);
    game->raceType = 0;
    game->initAiGraph();
    game->initPlayerCar();
    game->initAiCars();
    game->initOnlineCars();
    ASSERT_EQ(game->nCars, 4);

    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    ASSERT_NE(materials, nullptr);
    const tCar expected[4] = {player, opponents[0], opponents[1], lanCar};
    for (int n = 0; n < 4; ++n)
        for (const char* part : {"_body_", "_glass_"}) {
            uint32_t count = 0;
            IObject** found = nullptr;
            cCindervale::findAllObjectsByName(game->cars[n]->car->getChassisObject(), part, &count, &found);
            ASSERT_EQ(count, 1u) << n << part;
            auto* render = dynamic_cast<IRenderComponent*>(found[0]->getComponent(1));
            std::free(found);
            ASSERT_TRUE(render && render->getLodData()) << n << part;
            const std::string paint = std::string("custom/") + expected[n].name + part + expected[n].paint;
            IMaterial* wanted = materials->getMaterial(paint.c_str(), cMaterialManager::VARIANT_ORDINARY);
            EXPECT_EQ(render->getLodData()->getMaterial(cMaterialManager::VARIANT_ORDINARY), wanted)
                << "car " << n << " is not drawn in " << paint;
            materials->releaseMaterial(wanted);
        }
    for (const cMaterialManager::tReplacement& replacement : materials->replacements)
        for (const char* part : {"_body_", "_glass_"})
            EXPECT_EQ(replacement.name.find(part), std::string::npos) << replacement.name;
}

TEST_F(CindervaleRaceCars, JoystickAxesMakeAnalogPedalsAndTheDeathCornerLevelIsSeen)
{
    loadTrack();
    // Axes run from 300 to 307; the steering key 4 decides over key 3.
    game->profile->setControlKey(0, 300);
    game->profile->setControlKey(1, 299);
    game->profile->setControlKey(3, 307);
    game->profile->setControlKey(4, 308);
    std::strcpy(game->levelPath, "levels/level_06.kvl");
    cCindervale::tCarData* car = game->createCar(CAR_NAMES[1], "sport", 1, game->dependencyGraph, nullptr, 0, level, 0);
    ASSERT_NE(car, nullptr);
    EXPECT_EQ(dataOf(car).joyAnalogAccelerate, 1);
    EXPECT_EQ(dataOf(car).joyAnalogBrake, 0);
    EXPECT_EQ(dataOf(car).joyAnalogSteering, 0);
    EXPECT_EQ(car->controlComponent->getAiData()->deathCornerOnMap, 1);
    // Made first, it is car 0 even though an AI car: its cameras carry -1.
    EXPECT_NE(game->cameraContainer->getCameraByName("Ai-1_followCamera0"), nullptr);
}

TEST_F(CindervaleRaceCars, TheHudHoldsFiveCarsAndASixthIsLeftOut)
{
    loadTrack();
    IScriptResource hudResource(new cHudBlockScript);
    IScriptComponent* hud = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    ASSERT_NE(hud, nullptr);
    hud->setResource(&hudResource);
    game->hudScriptComponent = hud;
    auto* block = static_cast<cCindervaleHudScriptNativeStruct::tStruct*>(
        hud->getEnvironment()->getParameter("cCindervaleHudScriptNativeStruct"));
    ASSERT_NE(block, nullptr);
    for (int n = 0; n < 6; ++n) {
        cCindervale::tCarData* car =
            game->createCar(CAR_NAMES[n % 3], "sport", n > 0, game->dependencyGraph, nullptr, 0, level, 0);
        ASSERT_NE(car, nullptr);
        const float at[4] = {10.0f * n, 2.0f, 5.0f, 1.0f};
        const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        car->car->setPose(at, rows);
    }
    drive(2);
    for (int n = 0; n < 5; ++n) {
        EXPECT_EQ(block->carNativeStructs[n], &dataOf(game->cars[n])) << n;
        EXPECT_NEAR(block->carTransforms[n][0], 10.0f * n, 1.0f) << n;
    }
    EXPECT_TRUE(engine->log.contains("The HUD shows 5 cars: car 5 is not shown.")) << engine->log.all();
    EXPECT_EQ(game->cameraContainer->getCameraByName("Ai4_followCamera1"), game->cars[5]->followCameras[1]);
    game->dependencyGraph->decompress();
    while (!game->cars.empty())
        game->destroyCar(game->cars.back(), level);
    game->hudScriptComponent = nullptr;
    releaseObject(hud);
}

// The scoring block's nitro threshold is an int32: an AI driver may use the nitro only once the
// score has passed it.
TEST_F(CindervaleRaceCars, AnAiDriverMayUseTheNitroOnlyPastTheScoringThreshold)
{
    loadTrack();
    makeCars();
    ASSERT_EQ(game->nCars, 3);
    cCindervale::tCarData* car = game->cars[1];
    IScriptEnvironment* scoring = dataOf(car).scoringEnvironment;
    // Every car of a race carries one: a car without it is a fault, not a case to pass over.
    ASSERT_NE(scoring, nullptr) << "the cars carry no scoring script";
    auto* score = static_cast<float*>(scoring->getParameter("score"));
    auto* needed = static_cast<int32_t*>(scoring->getParameter("pointsNeededToChargeNitro"));
    ASSERT_NE(score, nullptr);
    ASSERT_NE(needed, nullptr);
    *needed = 1000;
    const struct {
        float score;
        int32_t canUseNitro;
    } cases[] = {{500.0f, 0}, {1500.0f, 1}};
    for (const auto& c : cases) {
        *score = c.score;
        car->controlComponent->getAiData()->aiNitroKey = 0.0f;
        car->controlComponent->resolve();
        EXPECT_EQ(car->controlComponent->getAiData()->canUseNitro, c.canUseNitro) << c.score;
    }
}

TEST_F(CindervaleRaceCars, EveryCarDrivesALapOnRealPhysicsUnderItsFollowCamera)
{
    loadTrack();
    makeCars();
    ASSERT_EQ(game->nCars, 3);
    game->mainRenderTarget->setCamera(game->playerCar->followCameras[0]);
    driveALap();
    for (cCindervale::tCarData* car : game->cars)
        EXPECT_GE(dataOf(car).laps, 2) << car->followCameras[0]->getObject()->getObjectName();
    std::set<int32_t> positions;
    for (cCindervale::tCarData* car : game->cars)
        positions.insert(dataOf(car).playerPos);
    EXPECT_EQ(positions, (std::set<int32_t>{1, 2, 3}));

    // The camera trails its car within a few metres, at the usual frame length again.
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(30.0f);
    drive(30);
    IObject* chassis = game->playerCar->car->getChassisObject();
    const glm::vec3 car = positionInTheWorld(chassis);
    float cameraMatrix[16];
    game->playerCar->followCameras[0]->getTransform()->getMatrix(cameraMatrix);
    const glm::vec3 cameraPosition(cameraMatrix[12], cameraMatrix[13], cameraMatrix[14]);
    EXPECT_LT(glm::length(cameraPosition - car), 15.0f);
    EXPECT_GT(glm::length(cameraPosition - car), 1.0f);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

// Every campaign map's own track (the first map's is the ring above) as its race level: the
// player's car and two opponents, all three driven by the AI from their grid places round a
// whole lap of it. Nothing here looks at the picture: the race is drawn small and plain (no
// shadows, reflections, particles or screen effects), which the driving does not depend on.
class CindervaleRaceCarsOnEveryTrack : public CindervaleRaceCars, public ::testing::WithParamInterface<const char*> {};

TEST_P(CindervaleRaceCarsOnEveryTrack, TheAiDriversCompleteALap)
{
    const std::string track = GetParam();
    loadTrack(SMALL_AND_PLAIN, ("levels/" + track + ".kvl").c_str());
    makeCars();
    ASSERT_EQ(game->nCars, 3);
    ASSERT_NE(game->gps, nullptr);
    // The track's own path, longer than the ring's.
    EXPECT_GT(game->gps->getTrackLength(), 500.0f);
    driveALap();
    for (cCindervale::tCarData* car : game->cars)
        EXPECT_GE(dataOf(car).laps, 2) << track << " " << car->followCameras[0]->getObject()->getObjectName();
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

INSTANTIATE_TEST_SUITE_P(Campaign, CindervaleRaceCarsOnEveryTrack,
                         ::testing::Values("canyon_01", "forest_01", "city_01", "desert_01", "coast_01", "mountains_01",
                                           "airfield_01"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The race on its sample content converted whole to kvb files, no kvo left: the ring, whose
// bodies are its collision twins, and a campaign track, whose bodies are its drawn road,
// ground and barriers (whole vertices of position, normal, colour, texture coordinates and
// tangents in one block). The AI drivers complete a lap from their grid places as on the
// original, and each car's drafting lines are turned about their rear ends as a kvo's are.
// Drawn small and plain, as the laps on the original tracks.
class CindervaleRaceCarsOnConvertedTracks : public CindervaleRaceCars, public ::testing::WithParamInterface<const char*> {};

TEST_P(CindervaleRaceCarsOnConvertedTracks, TheAiDriversCompleteALap)
{
    const std::string track = GetParam();
    convertedObjects = true;
    loadTrack(SMALL_AND_PLAIN, ("levels/" + track + ".kvl").c_str());
    ASSERT_FALSE(std::filesystem::exists(engine->folder / ("objects/" + track + "/road.kvo")));
    makeCars();
    ASSERT_EQ(game->nCars, 3);

    for (cCindervale::tCarData* car : game->cars) {
        int nLine = 0;
        for (IObject** line = dataOf(car).drafingLines; line && *line; ++line, ++nLine) {
            auto* drawn = dynamic_cast<IRenderComponent*>((*line)->getComponent(IObject::RENDER_COMPONENT_SLOT));
            IGeometry* geometry = drawn && drawn->getLodData() ? drawn->getLodData()->getGeometry(-1.0f) : nullptr;
            auto* packed = dynamic_cast<cKvoGeometryTightPacked*>(geometry);
            ASSERT_NE(packed, nullptr);
            glm::vec3 low(FLT_MAX), high(-FLT_MAX);
            for (uint32_t v = 0; v < packed->getNVertex(); ++v) {
                const glm::vec3 position = glm::make_vec3(packed->getElement(1, v));
                low = glm::min(low, position);
                high = glm::max(high, position);
                EXPECT_NEAR(glm::length(glm::make_vec3(packed->getElement(2, v))), 1.0f, 1e-4f) << "normal " << v;
            }
            // From the rear end (x 0) forward, centred across and up.
            EXPECT_NEAR(low.x, 0.0f, 1e-4f) << nLine;
            EXPECT_GT(high.x, 0.5f) << nLine;
            EXPECT_NEAR(low.y + high.y, 0.0f, 1e-4f) << nLine;
            EXPECT_NEAR(low.z + high.z, 0.0f, 1e-4f) << nLine;
        }
        EXPECT_GT(nLine, 0);
    }

    std::vector<float> startHeights;
    for (cCindervale::tCarData* car : game->cars)
        startHeights.push_back(dataOf(car).worldPosition[1]);
    driveALap();
    for (size_t i = 0; i < game->cars.size(); ++i) {
        const tStruct& car = dataOf(game->cars[i]);
        EXPECT_GE(car.laps, 2) << track << " car " << i;
        // Neither through the road nor over a barrier: the tracks are flat.
        EXPECT_NEAR(car.worldPosition[1], startHeights[i], 1.5f) << track << " car " << i;
    }
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

// Named with the campaign's laps: the sanitized run leaves the laps to the whole suite.
INSTANTIATE_TEST_SUITE_P(Campaign, CindervaleRaceCarsOnConvertedTracks, ::testing::Values("oval_01", "canyon_01"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// Every race level's course marks, as the progress tracker reads them from the level: its path
// closes in the race direction, the race midpoint lies on one stretch between two map points
// (the position prediction comes from there), and each of the two checkpoints on one.
class CindervaleRaceTrackMarks : public CindervaleRaceCars, public ::testing::WithParamInterface<const char*> {};

TEST_P(CindervaleRaceTrackMarks, TheMidpointAndEachCheckpointLieOnOneStretchOfThePath)
{
    loadTrack("", (std::string("levels/") + GetParam() + ".kvl").c_str());
    game->initAiGraph();
    ASSERT_NE(game->gps, nullptr);
    IGraphNode* first = game->gps->getFirstMapPoint();
    ASSERT_NE(first, nullptr);
    int points = 0, midpoints = 0;
    int checkpoints[3] = {};
    IGraphNode* point = first;
    do {
        const cCindervaleGPS::tMapPoint* record = cCindervaleGPS::mapPointOf(point);
        ASSERT_NE(record, nullptr);
        EXPECT_EQ(record->index, points);
        midpoints += record->isMidpoint;
        if (record->checkpoint < 3)
            ++checkpoints[record->checkpoint];
        ASSERT_EQ(point->getNumLinks(), 1u);
        point = point->getLinks()[0];
    } while (point != first && ++points < cCindervaleGPS::MAX_MAP_POINTS);
    EXPECT_EQ(midpoints, 1);
    EXPECT_EQ(checkpoints[1], 1);
    EXPECT_EQ(checkpoints[2], 1);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

INSTANTIATE_TEST_SUITE_P(Campaign, CindervaleRaceTrackMarks,
                         ::testing::Values("oval_01", "canyon_01", "forest_01", "city_01", "desert_01", "coast_01",
                                           "mountains_01", "airfield_01"),
                         [](const ::testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

// The car's ini tunes its two chase cameras (its keys replace the camera file's): while the car
// drives, both trail it, behind and above, looking the way it goes and down onto the road.
TEST_F(CindervaleRaceCars, TheChaseCamerasTrailTheDrivingCarFromBehindAndAbove)
{
    loadTrack();
    makeCars();
    ASSERT_NE(game->playerCar, nullptr);
    dataOf(game->playerCar).aiControl = 1;
    dataOf(game->playerCar).resetCar = 0;
    game->mainRenderTarget->setCamera(game->playerCar->followCameras[0]);
    // Until the AI driver has the car under way.
    cCindervaleFollowCamera* first = game->playerCar->followCameras[0];
    for (int frames = 0; frames < 2000 && first->getSpeed() <= 30.0f; frames += 100)
        drive(100);
    const tStruct& data = dataOf(game->playerCar);
    const glm::vec3 car(data.worldPosition[0], data.worldPosition[1], data.worldPosition[2]);
    const glm::vec3 forward(data.worldRotation[0], data.worldRotation[1], data.worldRotation[2]);
    const glm::vec3 side = glm::normalize(glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f)));
    ASSERT_GT(first->getSpeed(), 30.0f) << "km/h";
    for (int i = 0; i < 2; ++i) {
        float matrix[16];
        game->playerCar->followCameras[i]->getTransform()->getMatrix(matrix);
        const glm::vec3 offset = glm::vec3(matrix[12], matrix[13], matrix[14]) - car;
        const glm::vec3 look(matrix[8], matrix[9], matrix[10]);
        EXPECT_LT(glm::dot(offset, forward), -4.0f) << "camera " << i << " behind the car";
        EXPECT_LT(std::fabs(glm::dot(offset, side)), 2.5f) << "camera " << i << " not beside it";
        EXPECT_GT(offset.y, 1.0f) << "camera " << i << " above it";
        EXPECT_GT(glm::dot(look, forward), 0.8f) << "camera " << i << " looking ahead";
        EXPECT_LT(look.y, 0.0f) << "camera " << i << " looking down onto the road";
    }
}

// A car whose file is cut short, turned to random bytes, or gives values a car cannot drive
// with is named in the log and drives on its defaults: nothing that is not a number reaches the
// physics, the engine's hum or the chase camera.
TEST_F(CindervaleRaceCars, ACarWhoseFileLacksValuesDrivesOnItsDefaultsAndIsNamed)
{
    const char* const file = "ini/cars/DETROIT_Raptor.ini";
    const struct {
        const char* what;
        std::string (*damage)(const std::string& good);
        const char* logged;
        // Not in the log: a cut before the torque curve and the gears names them as lacking only.
        const char* notLogged = nullptr;
    } cases[] = {
        {"cut after line 5",
         [](const std::string& good) {
             size_t at = 0;
             for (int line = 1; line <= 5; ++line)
                 at = good.find('\n', at) + 1;
             return good.substr(0, at);
         },
         "Car file <ini\\cars\\DETROIT_Raptor.ini> does not give bodyDimensionY", "cannot drive with"},
        {"cut in line 12",
         [](const std::string& good) {
             size_t at = 0;
             for (int line = 1; line < 12; ++line)
                 at = good.find('\n', at) + 1;
             return good.substr(0, at + 5);
         },
         "Car file <ini\\cars\\DETROIT_Raptor.ini> does not give wheelRadius, wheelbase"},
        {"random bytes",
         [](const std::string& good) {
             std::string bytes(good.size(), '\0');
             uint32_t seed = 83;
             for (char& byte : bytes)
                 byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
             return bytes;
         },
         "Car file <ini\\cars\\DETROIT_Raptor.ini> does not give centreOfMassX"},
        {"unusable values",
         [](const std::string& good) {
             return "maxRpm = 0\nwheelRadius = -1\nmass = nan\nnGears = 1\ntorquePoint1X = 0\n" + good;
         },
         "the car cannot drive with its wheelRadius, maxRpm, torquePoint1X, nGears as read"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        loadTrack();
        const std::string good = engine->folder.read(file);
        engine->folder.write(file, c.damage(good));
        makeCars(0);
        ASSERT_NE(game->playerCar, nullptr);
        EXPECT_TRUE(engine->log.contains(c.logged)) << engine->log.all();
        if (c.notLogged)
            EXPECT_FALSE(engine->log.contains(c.notLogged)) << engine->log.all();
        tStruct& data = dataOf(game->playerCar);
        data.aiControl = 1;
        data.resetCar = 0;
        game->mainRenderTarget->setCamera(game->playerCar->followCameras[0]);
        auto* effect = static_cast<cCindervaleCarEffectControlScriptNativeStruct::tStruct*>(
            game->playerCar->effectComponent->getEnvironment()->getParameter("cCindervaleCarEffectControlScriptNativeStruct"));
        ASSERT_NE(effect, nullptr);
        float camera[16] = {};
        for (int frames = 0; frames < 2000 && data.velocity <= 20.0f; frames += 50) {
            drive(50);
            game->playerCar->followCameras[0]->getTransform()->getMatrix(camera);
            for (float value : {data.velocity, data.worldPosition[0], data.worldPosition[1], data.worldPosition[2],
                                effect->engineRpm, camera[12], camera[13], camera[14]})
                ASSERT_TRUE(std::isfinite(value)) << "after " << frames << " frames";
        }
        EXPECT_GT(data.velocity, 20.0f) << "the car drives";
        EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
        TearDown();
        game = nullptr;
        level = nullptr;
        config = nullptr;
        updating = false;
        engine.reset();
    }
}

// Here the menu runs without its level: the car page takes the paints of its car all the same
// (a car without parts), and gives them back when the menu goes.
TEST_F(CindervaleRaceCars, AMenuWithoutItsLevelGivesBackThePaintsItsCarPageTook)
{
    loadTrack();
    drive(5);
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    ASSERT_NE(materials, nullptr);
    // The fifth paint is the car page's alone: no car of the race wears it.
    const auto heldPaints = [&] {
        int held = 0;
        for (const cMaterialManager::tLoadedMaterial& entry : materials->loadedMaterials)
            held += entry.name.find("_body_05") != std::string::npos || entry.name.find("_glass_05") != std::string::npos;
        return held;
    };
    ASSERT_EQ(heldPaints(), 2) << "the car page took its car's paints";
    auto* menu = static_cast<tCindervaleMenuScriptData*>(
        game->menuScriptComponent->getEnvironment()->getParameter(cCindervaleMenuScript::STRUCT_NAME));
    game->menuScript->unloadMenu(menu);
    EXPECT_EQ(heldPaints(), 0);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

TEST_F(CindervaleRaceCars, DestroyCarTakesEveryPieceApart)
{
    loadTrack();
    makeCars(1);
    ASSERT_EQ(game->nCars, 2);
    drive(5);
    // The race end takes the tracker away before the cars and settles the graph's changes.
    delete game->gps;
    game->gps = nullptr;
    game->dependencyGraph->decompress();
    cCindervale::tCarData* ai = game->cars[1];
    game->destroyCar(ai, level);
    EXPECT_EQ(game->nCars, 1);
    EXPECT_EQ(game->cameraContainer->getCameraByName("Ai0_followCamera0"), nullptr);
    EXPECT_EQ(game->cameraContainer->getCameraByName("Ai0_followCamera1"), nullptr);
    drive(5);

    // A record not in the list is taken apart all the same, the list left alone.
    cCindervale::tCarData* player = game->cars[0];
    game->cars.clear();
    game->nCars = 0;
    game->destroyCar(player, level);
    EXPECT_EQ(game->nCars, 0);
    EXPECT_EQ(game->playerCar, nullptr);
    EXPECT_EQ(game->cameraContainer->getCameraByName("Player_followCamera0"), nullptr);
    drive(5);
    game->destroyCar(nullptr, level);
    EXPECT_TRUE(engine->log.contains("ASSERT carData != NULL"));
}

TEST_F(CindervaleRaceCars, StartPointsFallBackToTheOrdinaryOnesAndTheOrigin)
{
    auto locator = [](const char* name, float x) {
        return std::string("<instance name=\"") + name + "\"><frame time=\"0\"><position x=\"" + std::to_string(x) +
               "\" y=\"0\" z=\"0\" /><rotation _11=\"0\" _12=\"0\" _13=\"1\" _21=\"0\" _22=\"1\" _23=\"0\" "
               "_31=\"-1\" _32=\"0\" _33=\"0\" /></frame></instance>\n";
    };
    const std::string text = "<?xml version=\"1.0\"?>\n<level version=\"0.1\">\n<instances>\n" +
                             locator("startpoint.1", 5.0f) + locator("startpoint.ro.1", 7.0f) +
                             locator("startpoint.3", 3.0f) + locator("startpoint.ro.3", 0.0f) +
                             "</instances>\n</level>\n";
    loadTrack("", "levels/startpoints.kvl", text);
    struct tCase {
        int32_t raceType;
        uint8_t n;
        float x;
    };
    // The fixture: startpoint.1 at x 5, startpoint.ro.1 at x 7, startpoint.3 at x 3,
    // startpoint.ro.3 at the origin, nothing for 4.
    const tCase cases[] = {{0, 1, 5.0f}, {2, 1, 7.0f}, {2, 3, 3.0f}, {0, 3, 3.0f}, {2, 4, 0.0f}, {0, 4, 0.0f}};
    for (const tCase& c : cases) {
        game->raceType = c.raceType;
        float position[4] = {9, 9, 9, 9}, rotation[12] = {};
        game->getStartPoint(c.n, position, rotation);
        EXPECT_FLOAT_EQ(position[0], c.x) << c.raceType << " " << int(c.n);
        if (c.x == 0.0f) {
            EXPECT_FLOAT_EQ(rotation[0], 1.0f);
        }
    }
}

} // namespace cindervaleRaceCarsTests
