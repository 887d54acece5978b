// A racing car on the real physics world: keys through the control script, engine and gearbox
// into Bullet's car, on a flat ground with a ring of map points for the GPS; a drafting stretch
// of a race paying the same at several frame rates.

#include "cindervaleTrackWorld.h"

#include "engine/base/cConfigLoader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cGraphLoader.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarEngine.h"
#include "engine/game/cindervale/cCindervaleScoringScript.h"
#include "engine/game/cindervale/cCindervaleScoringScriptNativeStruct.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/IFileManager.h"

#include <BulletDynamics/Vehicle/btRaycastVehicle.h>

#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <string>
#include <memory>
#include <vector>

namespace cindervaleCarOnTrackTests {

using namespace cindervaletest;

class CindervaleCarOnTrack : public ::testing::Test, public cCindervaleTrackWorld {};

TEST_F(CindervaleCarOnTrack, UpHeldShiftsUpInOrderWithinTheRpmLimitsToASpeedPlateau)
{
    tCar& car = addCar(0.0f);
    run(0.5f);
    car.data->keyAccelerate = 1.0f;
    int gear = car.script().getEngine()->getGear();
    std::vector<int> gears{gear};
    float speedAt9 = 0.0f;
    for (int step = 0; step < 500; step++) {
        frame();
        const int now = car.script().getEngine()->getGear();
        if (now != gear) {
            gears.push_back(now);
            gear = now;
        }
        const float rpm = car.script().getEngine()->getRpm();
        ASSERT_GE(rpm, car.data->minRpm) << step;
        ASSERT_LE(rpm, car.data->maxRpm) << step;
        if (step == 450)
            speedAt9 = car.data->velocity;
    }
    const std::vector<int> expected = {1, 2, 3, 4, 5};
    EXPECT_EQ(gears, expected);
    EXPECT_GT(car.data->velocity, 25.0f);
    EXPECT_NEAR(car.data->velocity, speedAt9, 0.03f * speedAt9);
}

TEST_F(CindervaleCarOnTrack, DownFromRestEntersReverseAndBacksTheCar)
{
    tCar& car = addCar(0.0f);
    run(0.5f);
    car.data->keyBreak = 1.0f;
    run(2.0f);
    EXPECT_EQ(car.script().getEngine()->getGear(), 0);
    EXPECT_EQ(car.data->reverse, 1);
    EXPECT_LT(forwardSpeed(car), -1.0f);
}

TEST_F(CindervaleCarOnTrack, SteeringLockFallsWithSpeed)
{
    tCar& car = addCar(0.0f);
    run(0.5f);
    car.data->keyRight = 1.0f;
    run(0.5f);
    EXPECT_FLOAT_EQ(car.data->wheelFrontLeftSteer, 2.0f * car.data->maxSteerAngle);
    car.data->keyRight = 0.0f;
    car.data->keyAccelerate = 1.0f;
    run(6.0f);
    const float velocity = car.data->velocity;
    ASSERT_GT(velocity, 20.0f);
    car.data->keyRight = 1.0f;
    run(0.5f);
    // Above 20 the lock is maxSteerAngle, and above speedSteerCoeff it is divided by the ratio.
    const float lock = car.data->maxSteerAngle / (car.data->velocity / car.data->speedSteerCoeff);
    EXPECT_GT(car.data->wheelFrontLeftSteer, 0.0f);
    EXPECT_LT(car.data->wheelFrontLeftSteer, lock * 1.05f);
}

TEST_F(CindervaleCarOnTrack, DownforceAndTyreDividersReachThePhysicsCar)
{
    tCar& car = addCar(0.0f);
    run(0.5f);
    btRaycastVehicle* vehicle = car.physics->getVehicle();
    ASSERT_NE(vehicle, nullptr);
    // Nearly at rest the front dividers are near 0.1: the front tyres grip about ten times as
    // hard as the rear ones, by the ratio of the dividers the script handed over.
    const float ratio = vehicle->getWheelInfo(0).m_frictionSlip / vehicle->getWheelInfo(2).m_frictionSlip;
    EXPECT_GT(ratio, 5.0f);
    EXPECT_NEAR(ratio, car.data->lateralStiffnessDividerRearLeft / car.data->lateralStiffnessDividerFrontLeft, 1e-3f);
    car.data->keyAccelerate = 1.0f;
    run(4.0f);
    auto load = [&] {
        float sum = 0.0f;
        for (int w = 0; w < 4; w++)
            sum += vehicle->getWheelInfo(w).m_wheelsSuspensionForce;
        return sum;
    };
    const float without = load();
    car.data->aeroCoeff = 200.0f;
    run(0.5f);
    EXPECT_GT(load(), without + 0.5f * car.data->velocity * 200.0f);
}

TEST_F(CindervaleCarOnTrack, TheGpsCountsALapAndOrdersTwoCarsAndCountsWrongWayTime)
{
    tCar& player = addCar(0.05f, 2.0f);
    tCar& other = addCar(0.25f, -2.0f);
    run(0.5f);
    player.data->keyAccelerate = 1.0f;
    float seconds = 0.0f;
    while (player.data->laps < 2 && seconds < 60.0f) {
        steerAlongRing(*player.data);
        frame();
        seconds += cPhysics::TIME_STEP;
    }
    // The first crossing of the start line starts the race; the next one is a lap.
    EXPECT_EQ(player.data->laps, 2) << "after " << seconds << " s";
    EXPECT_EQ(player.data->playerPos, 1);
    EXPECT_EQ(other.data->playerPos, 2);
    EXPECT_LT(other.data->distanceFromPlayerCar, -RING_RADIUS);
    EXPECT_EQ(player.data->wrongWayTime, 0.0f);
    // Stopped on the handbrake and turned round, the player drives the wrong way.
    player.data->keyAccelerate = 0.0f;
    player.data->keyHandbrake = 1.0f;
    run(4.0f);
    player.data->keyHandbrake = 0.0f;
    float position[4] = {};
    player.physics->getPosition(position);
    const float angle = std::atan2(-position[2], position[0]);
    // Facing clockwise: against the track.
    const glm::vec3 forward(std::sin(angle), 0.0f, std::cos(angle));
    const glm::vec3 side = glm::cross(forward, glm::vec3(0.0f, 1.0f, 0.0f));
    const float rows[12] = {forward.x, 0, forward.z, 0, 0, 1, 0, 0, side.x, side.y, side.z, 0};
    player.physics->setPose(position, rows);
    player.data->keyLeft = player.data->keyRight = 0.0f;
    player.data->keyAccelerate = 1.0f;
    run(3.0f);
    EXPECT_GT(player.data->wrongWayTime, 1.0f);
}

// The car's chase camera follows it per physics step: behind it, looking along it, with the field
// of view of its speed.
TEST_F(CindervaleCarOnTrack, TheFollowCameraTrailsTheCarWithTheFovOfItsSpeed)
{
    tCar& car = addCar(0.0f);
    cCindervaleFollowCamera camera;
    camera.setDisplacement(glm::vec4(-1.8f, 0.7f, 0.0f, 0.0f));
    camera.setView(glm::vec4(1.0f, 0.6f, 0.0f, 0.0f));
    camera.setLag(4.0f, 10.0f);
    camera.setCurvePoint(0, 0.0f, 60.0f, 0.0f, 3.0f, 1.0f, 1.0f);
    camera.setCurvePoint(1, 200.0f, 80.0f, 0.0f, 3.0f, 1.0f, 1.0f);
    car.data->followCameras[0] = &camera;
    run(0.5f);
    car.data->keyAccelerate = 1.0f;
    run(3.0f);
    const float kmh = camera.getSpeed();
    EXPECT_NEAR(kmh, car.data->velocity * 3.6f, 0.05f * kmh);
    EXPECT_NEAR(camera.getStruct()->fov, glm::radians(60.0f + 20.0f * kmh / 200.0f), 0.01f);
    const float* view = camera.getViewMatrix();
    const glm::vec3 cameraAt(view[12], view[13], view[14]);
    const glm::vec3 carAt(car.data->worldPosition[0], car.data->worldPosition[1], car.data->worldPosition[2]);
    const glm::vec3 forward(car.data->worldRotation[0], car.data->worldRotation[1], car.data->worldRotation[2]);
    EXPECT_LT(glm::dot(cameraAt - carAt, forward), -2.0f);
    EXPECT_GT(cameraAt.y, carAt.y);
    EXPECT_GT(glm::dot(glm::vec3(view[8], view[9], view[10]), forward), 0.8f);
    car.data->followCameras[0] = nullptr;
}

// The sample cars' ini files, loaded into their blocks as the game loads them, drive well: Up
// held takes each through its gears to a speed plateau within ten seconds.
TEST(CindervaleSampleCars, EachDrivesToAPlateauOnItsOwnIni)
{
    const struct {
        const char* name;
        float mass;
    } cars[] = {{"DETROIT_Raptor", 1500.0f}, {"OKINAWA_Taro", 1050.0f}, {"MODENA_Primo", 1250.0f}};
    for (const auto& [name, mass] : cars) {
        // A ground large enough for ten seconds straight ahead.
        cCindervaleTrackWorld track(20, 1000.0f);
        // A copy of the car's file: reading it writes its scrambled twin beside it.
        cTempFolder copy;
        std::filesystem::create_directories(std::filesystem::path(copy.path) / "ini" / "cars");
        std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR "/../../data/cindervale/ini/cars/") + name + ".ini",
                                   copy / ("ini/cars/" + std::string(name) + ".ini"));
        cWin32FileManager files;
        files.setRootDirectory(copy.path.c_str());
        track.world.kernel.instance(ClassID::FILE_MANAGER) = &files;
        track.world.kernel.factory(ClassID::CONFIG_READER) = kernelFactory<cConfigReader>;
        cConfigLoader loader;
        auto& car = track.addCar(0.0f);
        const std::string path = std::string("ini\\cars\\") + name + ".ini";
        std::unique_ptr<IConfigResource> ini(loader.load(path.c_str()));
        ASSERT_NE(ini, nullptr) << name;
        ini->setBase(car.component->getEnvironment());
        ini->load();
        ASSERT_EQ(car.data->mass, mass) << name;
        car.data->environmentLoaded = 1;
        track.run(0.5f);
        car.data->keyAccelerate = 1.0f;
        track.run(9.0f);
        const float at9 = car.data->velocity;
        track.run(1.0f);
        EXPECT_EQ(car.script().getEngine()->getGear(), 5) << name;
        EXPECT_GT(car.data->velocity, 25.0f) << name;
        EXPECT_NEAR(car.data->velocity, at9, 0.05f * at9) << name;
        track.world.kernel.instance(ClassID::FILE_MANAGER) = nullptr;
    }
}

// The sample track's path graph is a closed ring the GPS can follow from the start line.
TEST(CindervaleSampleTrack, TheAiPathIsAClosedRingFromTheStartLine)
{
    cCindervaleTrackWorld track;
    cWin32FileManager files;
    files.setRootDirectory(KV_TEST_DATA_DIR "/../../data/cindervale");
    track.world.kernel.instance(ClassID::FILE_MANAGER) = &files;
    track.world.kernel.factory(ClassID::GRAPH) = kernelFactory<cGraph>;
    cGraphLoader loader;
    std::unique_ptr<cGraph> path(loader.load("objects/oval_01/ai_path.kvg"));
    ASSERT_NE(path, nullptr);
    ASSERT_EQ(path->getNumNodes(), 24u);
    cCindervaleGPS gps;
    gps.setMap(path.get(), glm::vec3(60.0f, 0.0f, 0.0f), glm::vec3(-60.0f, 0.0f, 0.0f));
    EXPECT_NEAR(gps.getTrackLength(), 2.0f * 3.14159265f * 60.0f, 3.0f);
    EXPECT_EQ(gps.getFirstMapPoint(), path->getNodes()[0]);
    track.world.kernel.instance(ClassID::FILE_MANAGER) = nullptr;
}

// A drafting stretch of a race run at a frame rate: the player's car 10 behind an opponent of the
// same make, both at full throttle down a long straight for six seconds of race, each with its
// scoring script paying drafting points by the frame time, the tracker following them.
struct tDraftingStretch {
    float points = 0.0f;       // the follower's drafting points, paid and pending
    float driven = 0.0f;       // how far the leader went
    float fullDraftAt = -1.0f; // when the leader's drafted time first reached a whole second
};

tDraftingStretch draftDownAStraight(int fps)
{
    constexpr float SECONDS = 6.0f;
    constexpr float GAP = 10.0f;
    cCindervaleTrackWorld track(20, 1000.0f);
    track.structs.registerStruct(new cCindervaleScoringScriptNativeStruct, cCindervaleScoringScriptNativeStruct::NAME);
    cCindervaleTrackWorld::tCar* cars[2] = {&track.addCar(0.0f), &track.addCar(0.0f)};
    cCindervaleScoringScriptResource scoringResources[2];
    IScriptEnvironment* scoring[2] = {};
    cCindervaleCarEffectControlScriptNativeStruct::tStruct effects[2];
    // Facing -z on the straight x = 0: the player's car (0) behind, the opponent (1) ahead.
    const float rows[12] = {0, 0, -1, 0, 0, 1, 0, 0, 1, 0, 0, 0};
    for (int c = 0; c < 2; ++c) {
        const float at[4] = {0.0f, 0.6f, 400.0f - GAP * static_cast<float>(c), 1.0f};
        cars[c]->physics->setPose(at, rows);
        IScript* script = scoringResources[c].getScript();
        scoring[c] = script->createEnvironment();
        script->init(scoring[c]);
        auto* data = cCindervaleScoringScript::dataOf(scoring[c]);
        data->isSpeedScoreEnabled = data->isDraftScoreEnabled = 1;
        data->speedScore = 100.0f;
        data->draftingScore = 60.0f;
        data->draftingDistance = 25.0f;
        data->timeToGetScore = 1.0f;
        data->pointsNeededToChargeNitro = 1000000;
        std::memset(static_cast<void*>(&effects[c]), 0, sizeof(effects[c]));
        effects[c].carControlScriptEnvironment = cars[c]->component->getEnvironment();
        data->carEffectScriptData = &effects[c];
        cars[c]->data->scoringEnvironment = scoring[c];
    }
    tDraftingStretch result;
    const float start = 400.0f - GAP;
    track.world.timer.delta = 1.0f / static_cast<float>(fps);
    for (int frame = 1; frame <= static_cast<int>(SECONDS) * fps; ++frame) {
        for (auto* car : cars) {
            car->data->keyAccelerate = 1.0f;
            car->component->resolve();
        }
        track.world.physics->resolve();
        track.world.timer.seconds += track.world.timer.delta;
        track.gps.update();
        for (int c = 0; c < 2; ++c)
            scoringResources[c].getScript()->step(scoring[c]);
        if (result.fullDraftAt < 0.0f && cars[1]->data->draftingActive >= 1.0f)
            result.fullDraftAt = static_cast<float>(frame) * track.world.timer.delta;
    }
    auto* follower = cCindervaleScoringScript::dataOf(scoring[0]);
    result.points = follower->accumulatedDraftingScore + follower->tmpDraftScore;
    float leader[4] = {};
    cars[1]->physics->getPosition(leader);
    result.driven = start - leader[2];
    for (int c = 0; c < 2; ++c) {
        cars[c]->data->scoringEnvironment = nullptr;
        scoringResources[c].getScript()->kill(scoring[c]);
        scoringResources[c].getScript()->deleteEnvironment(scoring[c]);
    }
    return result;
}

// The same stretch pays the same at 60 and 10 frames a second: the world keeps time with the
// race's clock, the drafted time grows by the clock and the points by the frame time. A frame
// pays at the speed it ends with, so while the cars gather speed a long frame pays a little
// ahead.
TEST(CindervaleDrafting, AStretchBehindAnotherCarPaysTheSameAtEveryFrameRate)
{
    const tDraftingStretch reference = draftDownAStraight(60);
    ASSERT_GT(reference.points, 50.0f);
    ASSERT_GT(reference.driven, 90.0f);
    EXPECT_NEAR(reference.fullDraftAt, 1.0f, 0.05f);
    const struct {
        int fps;
        float pointsTolerance;
    } cases[] = {{10, 0.03f}};
    for (const auto& c : cases) {
        const tDraftingStretch run = draftDownAStraight(c.fps);
        EXPECT_NEAR(run.points, reference.points, c.pointsTolerance * reference.points) << c.fps << " frames a second";
        EXPECT_NEAR(run.driven, reference.driven, 0.01f * reference.driven) << c.fps << " frames a second";
        EXPECT_NEAR(run.fullDraftAt, reference.fullDraftAt, 1.0f / static_cast<float>(c.fps))
            << c.fps << " frames a second";
    }
}

} // namespace cindervaleCarOnTrackTests
