// The player's car alone on the sample track, driven by keys pressed as a player presses them:
// the key events go through the window's message pump to the input system and the car's key map,
// never to the car's block. A car driven into the barrier sparks where it touches it (the race
// view is read back and looked at), plays a crash on the sound device and loses points; the race
// stops while its window is inactive. A race is heard on a loopback sound device: its countdown,
// an engine whose pitch rises with the speed, the horn, a skid and a crash, below the mix's top.
// Pictures are kept under the build folder ("screenshots/cindervale/keys_*.ppm"), the race's
// sound as "sounds/cindervale/race_heard.wav".

#include "cindervaleTestSupport.h"

#include "engine/base/ICamera.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cGraph.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScript.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleGPS.h"
#include "engine/game/cindervale/cCindervaleScoringScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/sound/ISoundInstance.h"
#include "engine/sound/directsound8/cDirectSound8Sound.h"
#include "engine/sound/soundModule.h"
#include "platform/gfx/cGfxSurface.h"

#include "support/sdlEvents.h"
#include "support/soundSignals.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>
#include <vector>

namespace cindervaleKeyDrivenTests {

using tCar = cCindervaleCarControlScriptNativeStruct::tStruct;
using tEffect = cCindervaleCarEffectControlScriptNativeStruct::tStruct;
using tScoring = cCindervaleScoringScriptNativeStruct::tStruct;

// The build folder's "<kind>/cindervale", made when missing, where a test keeps what it saw or
// heard; empty outside a build (no KV_BINARY_DIR).
std::filesystem::path keptFolder(const char* kind)
{
    const char* binary = std::getenv("KV_BINARY_DIR");
    if (!binary)
        return {};
    const std::filesystem::path folder = std::filesystem::path(binary) / kind / "cindervale";
    std::filesystem::create_directories(folder);
    return folder;
}

// The race view's picture as read back from its render target.
struct tPicture {
    int width = 0, height = 0;
    std::vector<uint8_t> bgra;
    int red(int x, int y) const { return bgra[(static_cast<size_t>(y) * width + x) * 4 + 2]; }
    int green(int x, int y) const { return bgra[(static_cast<size_t>(y) * width + x) * 4 + 1]; }
    int blue(int x, int y) const { return bgra[(static_cast<size_t>(y) * width + x) * 4]; }
    // The road's even grey.
    bool road(int x, int y) const
    {
        const int r = red(x, y), g = green(x, y), b = blue(x, y);
        return r > 40 && r < 170 && std::max({r, g, b}) - std::min({r, g, b}) <= 12;
    }
    bool grass(int x, int y) const { return green(x, y) > red(x, y) + 20 && green(x, y) > blue(x, y) + 20; }
    // The sparks' hot yellow.
    bool spark(int x, int y) const
    {
        const int r = red(x, y), g = green(x, y), b = blue(x, y);
        return r > 200 && g > 150 && b < 170 && r > b + 60;
    }
    // The share of a rectangle (fractions of the picture) whose pixels pass the test.
    template <class F> double share(double x0, double y0, double x1, double y1, F test) const
    {
        int hits = 0, all = 0;
        for (int y = static_cast<int>(height * y0); y < static_cast<int>(height * y1); y += 2)
            for (int x = static_cast<int>(width * x0); x < static_cast<int>(width * x1); x += 2, ++all)
                hits += test(x, y) ? 1 : 0;
        return all > 0 ? static_cast<double>(hits) / all : 0.0;
    }
    void keep(const char* name) const
    {
        const std::filesystem::path folder = keptFolder("screenshots");
        if (folder.empty())
            return;
        std::ofstream out(folder / (std::string(name) + ".ppm"), std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (size_t i = 0; i < static_cast<size_t>(width) * height * 4; i += 4)
            out << bgra[i + 2] << bgra[i + 1] << bgra[i];
    }
};

class CindervaleKeyDriven : public ::testing::Test {
protected:
    enum tSound { NO_SOUND, LOOPBACK_SOUND, NO_AUDIO_DEVICE };
    // A race of that name, the sample race with the player's car alone on the ring, assembled;
    // the window has the focus, as a player's window has.
    void startRace(const char* raceName, tSound withSound = NO_SOUND,
                   cCindervaleEngine::tSize size = cCindervaleEngine::SMALL, bool splitScreen = false)
    {
        engine = std::make_unique<cCindervaleEngine>(
            std::string("raceName = ") + raceName + "\n" + (splitScreen ? "splitScreen = 1\n" : "") + extraOptions, size);
        if (!engine->ready())
            GTEST_SKIP() << "no window and graphics device";
        // The sample race without its opponents.
        std::string race = engine->folder.read("ini/race/sample_race.ini");
        const size_t count = race.find("nAiOpponent = 2");
        ASSERT_NE(count, std::string::npos);
        race.replace(count, 15, "nAiOpponent = 0");
        if (splitScreen)
            race += "\nsplitScreenPlayerTwoCarName = car_OKINAWA_Taro\nsplitScreenPlayerTwoWheelName = sport\n"
                    "splitScreenPlayerTwoCarMaterial = 02\n";
        engine->folder.write(std::string("ini/race/") + raceName + ".ini", race);
        if (withSound == NO_AUDIO_DEVICE)
            platform::setSoundOutput(platform::SOUND_OUTPUT_SYSTEM, "Kovrane test: no such device");
        if (withSound != NO_SOUND) {
            if (withSound == LOOPBACK_SOUND)
                loopback = std::make_unique<soundSignals::cLoopbackOutput>();
            installSoundModule();
            soundInstalled = true;
        }
        if (beforeStart)
            beforeStart();
        game = engine->start();
        for (int i = 0; i < 200 && !engine->log.contains("Race on <"); ++i)
            engine->run(1);
        ASSERT_TRUE(engine->log.contains("Race on <levels/oval_01.kvl> assembled")) << engine->log.all();
        ASSERT_EQ(game->cars.size(), splitScreen ? 2u : 1u);
        sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    }
    void TearDown() override
    {
        for (auto& [key, down] : keys)
            if (down)
                sdlEvents::pushKey(window(), key, false);
        if (engine)
            engine->game.reset();
        if (soundInstalled)
            uninstallSoundModule();
        soundInstalled = false;
        loopback.reset();
        platform::setSoundOutput(platform::SOUND_OUTPUT_SYSTEM);
        engine.reset();
    }

    platform::tWindow* window() const
    {
        const tPerspectiveWindowData* data = engine->perspective->getWindowData();
        return data && data->renderWindowData ? data->renderWindowData->hwnd : nullptr;
    }
    tCar& car() const { return *game->playerCar->controlComponent->getCarData(); }
    template <class T> T* block(IScriptComponent* component, const char* name) const
    {
        return static_cast<T*>(component->getEnvironment()->getParameter(name));
    }

    // Options added to the race's (the debug keys).
    std::string extraOptions;
    // Changes the content copy before the game starts.
    std::function<void()> beforeStart;

    // A key goes down or up; only a change makes an event, as a keyboard sends it.
    void press(SDL_Scancode key, bool down)
    {
        if (keys[key] == down)
            return;
        keys[key] = down;
        sdlEvents::pushKey(window(), key, down);
    }

    // A point on the racing line about `ahead` metres past the car's next map point, walking the
    // chain of map points away from the current one.
    static glm::vec3 pointAhead(void* current, void* next, float ahead)
    {
        auto* from = static_cast<IGraphNode*>(current);
        auto* at = static_cast<IGraphNode*>(next);
        glm::vec4 p(0.0f);
        at->getPosition(p);
        glm::vec3 point(p);
        for (int step = 0; step < 50 && ahead > 0.0f; ++step) {
            IGraphNode* to = nullptr;
            for (uint32_t i = 0; i < at->getNumLinks() && !to; ++i)
                if (at->getLinks()[i] != from)
                    to = at->getLinks()[i];
            for (uint32_t i = 0; i < at->getNumLinkedNodes() && !to; ++i)
                if (at->getLinkedNodes()[i] != from)
                    to = at->getLinkedNodes()[i];
            if (!to)
                break;
            to->getPosition(p);
            const glm::vec3 following(p);
            const float length = glm::length(following - point);
            if (length >= ahead && length > 0.0f)
                return point + (following - point) * (ahead / length);
            ahead -= length;
            point = following;
            from = at;
            at = to;
        }
        return point;
    }

    // A driver's steering: the wheels are turned towards the look-ahead point, as far as the
    // bend asks, by holding Left or Right until they are there and neither within a small dead
    // zone; Up is let go past a steady racing speed and while the bend ahead is sharp, so the car
    // does not run wide into the barrier.
    void steerAlongTheTrack()
    {
        if (!car().currentMapPoint || !car().nextMapPoint) {
            press(SDL_SCANCODE_LEFT, false);
            press(SDL_SCANCODE_RIGHT, false);
            return;
        }
        const glm::vec3 position(car().worldPosition[0], car().worldPosition[1], car().worldPosition[2]);
        const glm::vec3 aim = pointAhead(car().currentMapPoint, car().nextMapPoint, 6.0f + 0.8f * car().velocity);
        glm::vec3 toAim = aim - position;
        toAim.y = 0.0f;
        // The first row of the car's rotation is its nose.
        glm::vec3 forward(car().worldRotation[0], 0.0f, car().worldRotation[2]);
        if (glm::length(toAim) < 0.01f || glm::length(forward) < 0.01f)
            return;
        toAim = glm::normalize(toAim);
        forward = glm::normalize(forward);
        // The world is left-handed with +y up: a positive turn from the nose to the aim is a bend
        // to the right, and Right turns the wheels towards positive angles.
        const float turn = glm::cross(forward, toAim).y;
        const float ahead = glm::dot(forward, toAim);
        const float wanted = std::clamp((ahead < 0.0f ? (turn < 0.0f ? -1.0f : 1.0f) : turn) * 1.5f, -0.5f, 0.5f);
        const float wheels = car().wheelFrontLeftSteer;
        press(SDL_SCANCODE_RIGHT, wanted > wheels + 0.05f);
        press(SDL_SCANCODE_LEFT, wanted < wheels - 0.05f);
        const bool sharp = std::fabs(turn) > 0.35f || ahead < 0.5f;
        press(SDL_SCANCODE_UP, car().velocity < 15.5f && !(car().velocity > 8.0f && sharp));
        lastTurn = turn;
    }
    float lastTurn = 0.0f;

    tPicture picture() const
    {
        tPicture shot;
        auto* data = static_cast<cWin32DX9RenderTargetData*>(game->view3dRenderTarget->getRenderData());
        if (!data || !data->surface || !data->surface->readPixels(shot.bgra))
            return shot;
        shot.width = static_cast<int>(data->surface->getWidth());
        // The view fills the top of the target, at the window's size.
        shot.height = std::min(static_cast<int>(shot.bgra.size() / 4 / shot.width),
                               static_cast<int>(engine->perspective->getWindowHeight()));
        return shot;
    }

    // Where a point of the world shows in the picture of the car's follow camera; false when it
    // is behind the camera.
    bool project(const float* world, const tPicture& shot, int& x, int& y) const
    {
        ICamera* camera = car().followCameras[0];
        if (!camera)
            return false;
        const float* m = camera->getViewMatrix();
        const float* p = camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
        const glm::vec3 offset(world[0] - m[12], world[1] - m[13], world[2] - m[14]);
        const glm::vec4 eye(glm::dot(offset, glm::vec3(m[0], m[1], m[2])), glm::dot(offset, glm::vec3(m[4], m[5], m[6])),
                            glm::dot(offset, glm::vec3(m[8], m[9], m[10])), 1.0f);
        float clip[4];
        for (int c = 0; c < 4; ++c)
            clip[c] = eye.x * p[c] + eye.y * p[4 + c] + eye.z * p[8 + c] + eye.w * p[12 + c];
        if (clip[3] <= 0.0f)
            return false;
        x = static_cast<int>((clip[0] / clip[3] + 1.0f) * 0.5f * shot.width);
        y = static_cast<int>((1.0f - clip[1] / clip[3]) * 0.5f * shot.height);
        return true;
    }

    std::unique_ptr<cCindervaleEngine> engine;
    cCindervale* game = nullptr;
    std::unique_ptr<soundSignals::cLoopbackOutput> loopback;
    bool soundInstalled = false;
    std::map<SDL_Scancode, bool> keys;
};

// Up held from the countdown on, Left and Right as the road bends: the car goes once round the
// ring, the GPS counts the lap, and all the way the follow camera shows the car in the middle of the
// view with the road on both sides of it.
TEST_F(CindervaleKeyDriven, ALapDrivenByKeysUnderTheFollowCamera)
{
    startRace("alone");
    if (IsSkipped() || HasFatalFailure())
        return;
    // Frames of 40 ms for a shorter run: the physics still steps at its own rate within them, and
    // the keys are looked at often enough to hold the car on the road.
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(25.0f);
    press(SDL_SCANCODE_UP, true);
    int frames = 0;
    float topSpeed = 0.0f;
    std::string trace;
    std::vector<tPicture> checked;
    int nextCheck = 0;
    const int checks[] = {250, 400, 550};
    // The grid stands behind the start line: the counter reads 1 once the car has crossed it
    // and 2 when it crosses it again, a whole lap on.
    for (; frames < 2000 && car().laps < 2; ++frames) {
        steerAlongTheTrack();
        engine->run(1);
        topSpeed = std::max(topSpeed, car().velocity);
        if (frames % 50 == 0) {
            const cCindervaleGPS::tMapPoint* next = cCindervaleGPS::mapPointOf(car().nextMapPoint);
            char line[160];
            std::snprintf(line, sizeof(line),
                          "frame %d: laps %d, speed %.1f, turn %.2f, wheels %.2f, nose %.2f %.2f, at %.1f %.1f %.1f, "
                          "next point %d\n",
                          frames, car().laps, car().velocity, lastTurn, car().wheelFrontLeftSteer, car().worldRotation[0],
                          car().worldRotation[2], car().worldPosition[0], car().worldPosition[1], car().worldPosition[2],
                          next ? next->index : -1);
            trace += line;
        }
        if (nextCheck < 3 && frames == checks[nextCheck]) {
            checked.push_back(picture());
            ++nextCheck;
        }
    }
    EXPECT_EQ(car().laps, 2) << "after " << frames << " frames, top speed " << topSpeed << "\n" << trace;
    EXPECT_GT(topSpeed, 15.0f);
    // The keys drove it, not the computer.
    EXPECT_EQ(car().aiControl, 0);
    EXPECT_EQ(car().aiDrive, 0);

    checked.push_back(picture());
    int i = 0;
    for (const tPicture& shot : checked) {
        ASSERT_GT(shot.width, 0);
        shot.keep(("keys_lap_" + std::to_string(i++)).c_str());
        const auto other = [&](int x, int y) { return !shot.road(x, y) && !shot.grass(x, y); };
        const auto road = [&](int x, int y) { return shot.road(x, y); };
        EXPECT_GT(shot.share(0.42, 0.55, 0.58, 0.75, other), 0.5) << "picture " << i << ": no car in the middle";
        EXPECT_GT(shot.share(0.15, 0.8, 0.3, 0.95, road), 0.5) << "picture " << i << ": no road left of the car";
        EXPECT_GT(shot.share(0.65, 0.8, 0.77, 0.92, road), 0.5) << "picture " << i << ": no road right of the car";
    }
}

// The race stops while its window is inactive and goes on when the window is active again,
// however many times the window was told it lost the focus.
// Two players at one keyboard: the split-screen race joins both cars' key maps into the input the
// race makes active, so a key held reaches both cars, both drive off, and each half of the window
// shows one player's view.
TEST_F(CindervaleKeyDriven, ASplitScreenRaceHandsTheKeysToBothPlayersCars)
{
    startRace("split", NO_SOUND, cCindervaleEngine::SMALL, true);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NE(game->splitScreenPlayerCar, nullptr);
    ASSERT_NE(game->splitScreenInputComponent, nullptr);
    const uint8_t joined = game->splitScreenInputIndex;
    ASSERT_NE(joined, cCindervale::NONE);
    EXPECT_EQ(game->splitScreenInputComponent->getNumKeys(), 2 * cCindervaleCarControlScriptInputComponent::NUM_KEYS);
    ASSERT_NE(cindervaleRace::loopData(), nullptr);
    EXPECT_EQ(cindervaleRace::loopData()->splitScreenInputComponentIndex, joined);
    auto* cameras = dynamic_cast<cCameraContainer*>(game->cameraContainer);
    ASSERT_NE(cameras, nullptr);
    for (cCindervaleFollowCamera* camera : game->playerCar->followCameras)
        EXPECT_EQ(cameras->getInputIndex(cameras->getCameraIndex(camera)), joined);

    tCar& second = *game->splitScreenPlayerCar->controlComponent->getCarData();
    float firstAt[4], secondAt[4];
    game->playerCar->car->getPosition(firstAt);
    game->splitScreenPlayerCar->car->getPosition(secondAt);
    press(SDL_SCANCODE_UP, true);
    engine->run(60);
    EXPECT_EQ(car().keyAccelerate, 1.0f);
    EXPECT_EQ(second.keyAccelerate, 1.0f);
    float firstNow[4], secondNow[4];
    game->playerCar->car->getPosition(firstNow);
    game->splitScreenPlayerCar->car->getPosition(secondNow);
    EXPECT_GT(glm::distance(glm::vec3(firstNow[0], firstNow[1], firstNow[2]), glm::vec3(firstAt[0], firstAt[1], firstAt[2])), 1.0f);
    EXPECT_GT(glm::distance(glm::vec3(secondNow[0], secondNow[1], secondNow[2]), glm::vec3(secondAt[0], secondAt[1], secondAt[2])),
              1.0f);

    // The upper half of the window shows the first player's view, the lower half the second's:
    // sky at the top of each half, the ground at its foot.
    const tPicture shot = picture();
    ASSERT_GT(shot.height, 0);
    shot.keep("split_screen");
    const auto sky = [&](int x, int y) { return shot.blue(x, y) > 180 && shot.blue(x, y) > shot.red(x, y) + 30; };
    for (const double top : {0.0, 0.5}) {
        EXPECT_GT(shot.share(0.3, top + 0.02, 0.7, top + 0.08, sky), 0.6) << "half at " << top;
        EXPECT_LT(shot.share(0.3, top + 0.42, 0.7, top + 0.48, sky), 0.2) << "half at " << top;
    }

    press(SDL_SCANCODE_UP, false);
    engine->run(2);
    EXPECT_EQ(car().keyAccelerate, 0.0f);
    EXPECT_EQ(second.keyAccelerate, 0.0f);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

// C changes to the car's other chase camera, higher and further back, and back again; X held
// looks back from behind the car's tail along the road, not from inside the car. The sample car
// is 4.6 long.
TEST_F(CindervaleKeyDriven, TheCameraKeysChangeTheViewAndLookBehindFromBehindTheCar)
{
    startRace("alone");
    if (IsSkipped() || HasFatalFailure())
        return;
    auto* loop = cindervaleRace::loopData();
    ASSERT_NE(loop, nullptr);
    engine->run(60);
    ASSERT_STREQ(loop->activeCameraName, "Player_followCamera0");
    const glm::vec3 carAt(car().worldPosition[0], car().worldPosition[1], car().worldPosition[2]);
    const glm::vec3 forward(car().worldRotation[0], car().worldRotation[1], car().worldRotation[2]);
    // Behind the car and above it, along the car's own axis (x forward, y up).
    const auto place = [&](ICamera* camera) {
        const float* m = camera->getViewMatrix();
        const glm::vec3 offset = glm::vec3(m[12], m[13], m[14]) - carAt;
        return glm::vec2(glm::dot(offset, forward), offset.y);
    };
    const glm::vec2 near = place(car().followCameras[0]);
    EXPECT_LT(near.x, -4.0f);
    EXPECT_GT(near.y, 1.0f);

    for (const char* expected : {"Player_followCamera1", "Player_followCamera0"}) {
        press(SDL_SCANCODE_C, true);
        engine->run(3);
        press(SDL_SCANCODE_C, false);
        engine->run(3);
        EXPECT_STREQ(loop->activeCameraName, expected);
    }
    const glm::vec2 far = place(car().followCameras[1]);
    EXPECT_LT(far.x, near.x - 2.0f);
    EXPECT_GT(far.y, near.y + 1.5f);

    press(SDL_SCANCODE_X, true);
    engine->run(10);
    const float* m = car().followCameras[0]->getViewMatrix();
    const glm::vec2 behind = place(car().followCameras[0]);
    EXPECT_LT(behind.x, -2.5f);
    EXPECT_GT(behind.y, 0.8f);
    // It looks back along the car.
    EXPECT_LT(glm::dot(glm::vec3(m[8], m[9], m[10]), forward), -0.9f);
    press(SDL_SCANCODE_X, false);
}

// A camera that is not a player's (a cut scene's, the free one) shows in both halves of the split
// screen, whose chase cameras stand still while it runs; a player's camera gives each half its
// own player's chase camera back.
TEST_F(CindervaleKeyDriven, ASplitScreenShowsASharedCameraInBothHalvesAndThePlayersCamerasAfter)
{
    startRace("split", NO_SOUND, cCindervaleEngine::SMALL, true);
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_NE(game->splitScreenPlayerCar, nullptr);
    ICamera* const own[2] = {game->playerCar->followCameras[0], game->splitScreenPlayerCar->followCameras[0]};
    EXPECT_EQ(game->splitScreenHalfCameras[0], own[0]);
    EXPECT_EQ(game->splitScreenHalfCameras[1], own[1]);

    ICamera* const free = game->cameraContainer->getCameraByName("freeCamera");
    ASSERT_NE(free, nullptr);
    game->switchCamera("freeCamera");
    engine->run(3);
    EXPECT_EQ(game->splitScreenHalfCameras[0], free);
    EXPECT_EQ(game->splitScreenHalfCameras[1], free);

    game->switchCamera("Player_followCamera0");
    engine->run(3);
    EXPECT_EQ(game->splitScreenHalfCameras[0], own[0]);
    EXPECT_EQ(game->splitScreenHalfCameras[1], own[1]);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

// With the debug keys on, F2 hands the player's car to the AI driver and back: once per press,
// however many frames the key is held.
TEST_F(CindervaleKeyDriven, F2HandsTheCarToTheAiDriverOncePerPressHoweverLongItIsHeld)
{
    extraOptions = "debugBindsEnabled = 1\n";
    startRace("alone");
    if (IsSkipped() || HasFatalFailure())
        return;
    ASSERT_EQ(car().aiControl, 0);
    const struct {
        int framesHeld;
        int32_t aiControl;
    } PRESSES[] = {{1, 1}, {6, 0}, {5, 1}, {2, 0}};
    for (const auto& p : PRESSES) {
        press(SDL_SCANCODE_F2, true);
        engine->run(p.framesHeld);
        press(SDL_SCANCODE_F2, false);
        engine->run(2);
        EXPECT_EQ(car().aiControl, p.aiControl) << "held " << p.framesHeld << " frames";
    }
}

TEST_F(CindervaleKeyDriven, TheRaceStopsWhileTheWindowIsInactiveAndGoesOnWhenItIsActiveAgain)
{
    startRace("alone");
    if (IsSkipped() || HasFatalFailure())
        return;
    press(SDL_SCANCODE_UP, true);
    for (int frame = 0; frame < 400 && car().velocity < 5.0f; ++frame)
        engine->run(1);
    ASSERT_GT(car().velocity, 5.0f);
    const auto moved = [&](int frames) {
        const glm::vec3 before(car().worldPosition[0], car().worldPosition[1], car().worldPosition[2]);
        engine->run(frames);
        return glm::length(glm::vec3(car().worldPosition[0], car().worldPosition[1], car().worldPosition[2]) - before);
    };
    const std::vector<std::vector<SDL_WindowEventID>> rows = {
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED},
        {SDL_WINDOWEVENT_FOCUS_LOST, SDL_WINDOWEVENT_FOCUS_GAINED, SDL_WINDOWEVENT_FOCUS_GAINED},
    };
    for (const std::vector<SDL_WindowEventID>& row : rows) {
        sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_LOST);
        engine->run(2);
        EXPECT_EQ(moved(10), 0.0f) << "inactive, " << row.size() << " events";
        for (size_t i = 1; i < row.size(); ++i)
            sdlEvents::pushWindowEvent(window(), row[i]);
        engine->run(2);
        EXPECT_GT(moved(10), 1.0f) << "active again, " << row.size() << " events";
    }
}

// Up held and no steering: the ring bends away and the car runs into the outer barrier. Sparks
// fly in the spark texture's yellow where the car touches the barrier, a crash plays on the
// sound device, and the collision costs the player points.
TEST_F(CindervaleKeyDriven, ACarDrivenIntoTheBarrierSparksWhereItTouchesPlaysACrashAndLosesPoints)
{
    // The spark search counts in window pixels.
    startRace("alone", LOOPBACK_SOUND, cCindervaleEngine::PROFILE_SIZE);
    if (IsSkipped() || HasFatalFailure())
        return;
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(20.0f);
    auto* effect = block<tEffect>(game->playerCar->effectComponent, cCindervaleCarEffectControlScriptNativeStruct::NAME);
    auto* scoring = block<tScoring>(game->playerCar->scoringComponent, cCindervaleScoringScriptNativeStruct::NAME);
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(scoring, nullptr);
    const float scoreBefore = scoring->tmpCollisionScores;
    press(SDL_SCANCODE_UP, true);
    int sparkPixels = 0, sparkPixelsAway = 0;
    bool crashPlaying = false;
    tPicture sparking;
    bool scoreChanged = false;
    std::string trace;
    int contactShot = 0;
    for (int frame = 0; frame < 700 && !(sparkPixels > 20 && crashPlaying && scoreChanged); ++frame) {
        engine->run(1);
        scoreChanged = scoreChanged || scoring->tmpCollisionScores != scoreBefore;
        if ((effect->haveSpark || car().nContactPosition > 0) && trace.size() < 4000) {
            char line[160];
            std::snprintf(line, sizeof(line), "frame %d: spark %d, contacts %d at %.1f %.1f %.1f, score %.2f\n", frame,
                          effect->haveSpark, car().nContactPosition, car().contact0Position[0],
                          car().contact0Position[1], car().contact0Position[2], scoring->tmpCollisionScores);
            trace += line;
        }
        for (int i = 0; i < cCindervaleCarEffectControlScriptNativeStruct::NUM_CRASH_SOUND; ++i)
            if (effect->crashSounds[i] && effect->crashSounds[i]->getState() == ISoundInstance::STATE_PLAYING)
                crashPlaying = true;
        if (!effect->haveSpark || car().nContactPosition <= 0 || sparkPixels > 20)
            continue;
        const tPicture shot = picture();
        int x = 0, y = 0;
        if (shot.width == 0 || !project(car().contact0Position, shot, x, y))
            continue;
        // Near the contact, and for comparison as far off on the other side of the view.
        int near = 0, away = 0;
        const int awayX = shot.width - x;
        // Sparks fly off and fall: more room below the contact than above it.
        for (int dy = -80; dy <= 160; ++dy)
            for (int dx = -120; dx <= 120; ++dx) {
                if (y + dy < 0 || y + dy >= shot.height)
                    continue;
                if (x + dx >= 0 && x + dx < shot.width && shot.spark(x + dx, y + dy))
                    ++near;
                if (std::abs(awayX - x) > 300 && awayX + dx >= 0 && awayX + dx < shot.width && shot.spark(awayX + dx, y + dy))
                    ++away;
            }
        if (trace.size() < 4000)
            trace += "  contact seen at " + std::to_string(x) + ", " + std::to_string(y) + ": " + std::to_string(near) +
                     " spark pixels near, " + std::to_string(away) + " away\n";
        if (!contactShot++)
            shot.keep("keys_barrier_contact");
        if (near > sparkPixels) {
            sparkPixels = near;
            sparkPixelsAway = away;
            sparking = shot;
        }
    }
    press(SDL_SCANCODE_UP, false);
    if (sparking.width > 0)
        sparking.keep("keys_barrier_sparks");
    EXPECT_GT(sparkPixels, 20) << "spark pixels near the contact\n" << trace;
    EXPECT_LT(sparkPixelsAway, sparkPixels / 2 + 1) << "spark pixels away from it";
    EXPECT_TRUE(crashPlaying);
    EXPECT_TRUE(scoreChanged);
    EXPECT_TRUE(scoring->carCollidedWithWall);
}

// A car whose file is cut after its eleventh line (the body's size and mass; no wheels, engine,
// gearbox or cameras) is named in the log and races on a middle car's values, also after every
// resource is read again once the race is assembled: Up drives it off, its chase camera stands
// behind and above it, and it goes once round the ring.
TEST_F(CindervaleKeyDriven, ACarFileCutAfterItsEleventhLineRacesALapOnDefaults)
{
    beforeStart = [this] {
        const std::string good = engine->folder.read("ini/cars/DETROIT_Raptor.ini");
        size_t at = 0;
        for (int line = 1; line <= 11; ++line)
            at = good.find('\n', at) + 1;
        engine->folder.write("ini/cars/DETROIT_Raptor.ini", good.substr(0, at));
    };
    startRace("alone");
    if (IsSkipped() || HasFatalFailure())
        return;
    EXPECT_TRUE(engine->log.contains("Car file <ini\\cars\\DETROIT_Raptor.ini> does not give wheelRadius, wheelbase"))
        << engine->log.all();
    // Frames of a tenth of a second: the physics steps at its own rate within them.
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(10.0f);
    for (int i = 0; i < 200 && !car().haveControl; ++i)
        engine->run(1);
    ASSERT_EQ(car().haveControl, 1) << "the countdown gives control";
    press(SDL_SCANCODE_UP, true);
    engine->run(30);
    press(SDL_SCANCODE_UP, false);
    EXPECT_GT(car().velocity, 8.0f) << "three seconds of Up";
    const glm::vec3 position(car().worldPosition[0], car().worldPosition[1], car().worldPosition[2]);
    const glm::vec3 forward(car().worldRotation[0], car().worldRotation[1], car().worldRotation[2]);
    float camera[16];
    car().followCameras[0]->getTransform()->getMatrix(camera);
    const glm::vec3 offset = glm::vec3(camera[12], camera[13], camera[14]) - position;
    EXPECT_LT(glm::dot(offset, forward), -4.0f) << "the camera behind the car";
    EXPECT_GT(offset.y, 1.0f) << "the camera above it";
    EXPECT_GT(glm::dot(glm::vec3(camera[8], camera[9], camera[10]), forward), 0.8f) << "the camera looking ahead";
    // The computer drives on: the counter reads 2 when the car crosses the line a lap on.
    car().aiControl = 1;
    int frames = 0;
    for (; frames < 600 && car().laps < 2; ++frames)
        engine->run(1);
    EXPECT_EQ(car().laps, 2) << "after " << frames << " frames";
}

// A car held against the barrier with Up moves no more than it jitters and earns nothing: a
// standing car's wheels slide no way, so it drifts for no points. Nosed half a radian off straight
// at the ring's outer barrier either way (the jitter read as a slide paid both about a point a
// second).
TEST_F(CindervaleKeyDriven, ACarHeldAgainstTheBarrierEarnsNothing)
{
    startRace("alone");
    if (IsSkipped() || HasFatalFailure())
        return;
    auto* scoring = block<tScoring>(game->playerCar->scoringComponent, cCindervaleScoringScriptNativeStruct::NAME);
    ASSERT_NE(scoring, nullptr);
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(10.0f);
    for (int i = 0; i < 200 && !car().haveControl; ++i)
        engine->run(1);
    ASSERT_EQ(car().haveControl, 1);
    // Just inside the barrier (about 66 from the ring's middle), a little round from the start.
    const float around = 0.3f, radius = 59.5f;
    const glm::vec3 out(std::cos(around), 0.0f, std::sin(around)), up(0.0f, 1.0f, 0.0f);
    for (const float turn : {0.5f, -0.5f}) {
        SCOPED_TRACE(testing::Message() << "nosed " << turn << " radian off the barrier");
        const float angle = std::atan2(out.x, -out.z) + turn;
        const glm::vec3 nose(std::sin(angle), 0.0f, -std::cos(angle));
        const glm::vec3 side = glm::cross(nose, up);
        const float rows[12] = {nose.x, nose.y, nose.z, 0.0f, up.x, up.y, up.z, 0.0f, side.x, side.y, side.z, 0.0f};
        const float place[4] = {out.x * radius, 0.5f, out.z * radius, 1.0f};
        const float still[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        press(SDL_SCANCODE_UP, false);
        car().car->setPose(place, rows);
        car().car->setLinearVelocity(still);
        car().car->setAngularVelocity(still);
        engine->run(3);
        press(SDL_SCANCODE_UP, true);
        // Four seconds to reach the barrier and come to rest against it; then fifteen held there.
        engine->run(40);
        const float score = scoring->score;
        const float drifted = scoring->accumulatedDriftingScore;
        float fastest = 0.0f;
        for (int frame = 0; frame < 150; ++frame) {
            engine->run(1);
            fastest = std::max(fastest, car().velocity);
        }
        ASSERT_LT(fastest, 1.0f) << "the car stands against the barrier";
        EXPECT_TRUE(scoring->carCollidedWithWall);
        EXPECT_EQ(scoring->score, score);
        EXPECT_EQ(scoring->accumulatedDriftingScore, drifted);
    }
    press(SDL_SCANCODE_UP, false);
}

// A race driven with the sound module installed finds every sound it plays in the sample
// content, and every assertion it reports says what failed; a machine without an audio device
// races too, with that said once as a plain condition.
TEST_F(CindervaleKeyDriven, ARaceWithSoundLoadsEverySoundAndReportsNoBareAssertion)
{
    for (const tSound output : {LOOPBACK_SOUND, NO_AUDIO_DEVICE}) {
        SCOPED_TRACE(output == LOOPBACK_SOUND ? "loopback device" : "no audio device");
        startRace("alone", output);
        if (IsSkipped() || HasFatalFailure())
            return;
        // Twenty seconds in frames of 80 ms (the physics keeps its own 50 Hz within them):
        // through the countdown and off the line, into the barrier and its crash.
        if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
            timer->setFixedStep(12.5f);
        press(SDL_SCANCODE_UP, true);
        engine->run(250);
        press(SDL_SCANCODE_UP, false);
        EXPECT_FALSE(engine->log.contains("Could not load file")) << engine->log.all();
        EXPECT_FALSE(engine->log.contains("ASSERT FAILED")) << engine->log.all();
        EXPECT_EQ(engine->log.contains("Sound is off: no audio device was found, the game runs silent"),
                  output == NO_AUDIO_DEVICE);
        TearDown();
        keys.clear();
    }
}

// The race's sound, one value a frame: the left channel of the mix (the right is the same, as
// nothing is placed) with what the car did meanwhile.
struct tHeard {
    static constexpr int FPS = 25;
    static constexpr size_t FRAME = soundSignals::RATE / FPS;
    std::vector<float> samples;
    std::vector<float> speed;
    std::vector<int> gear;
    const float* at(size_t frame) const { return samples.data() + frame * FRAME; }
    size_t frames() const { return speed.size(); }
    // The pitch of the engine's hum over the five frames from the one given (0.2 s).
    double pitch(size_t frame) const { return soundSignals::pitch(at(frame), 5 * FRAME, 40.0, 400.0); }
    // The mean level of tones (Hz) over frames [from, to).
    double tones(size_t from, size_t to, std::initializer_list<double> hz) const
    {
        double sum = 0.0;
        for (size_t f = from; f < to; ++f)
            for (double h : hz)
                sum += soundSignals::toneLevel(at(f), FRAME, h);
        return to > from ? sum / static_cast<double>(to - from) : 0.0;
    }
    // The level of what is high in pitch over frames [from, to): the root mean square of the
    // samples' steps, which the engine's low hum hardly moves and a squeal or a crash does.
    double brightness(size_t from, size_t to) const
    {
        double sum = 0.0;
        for (size_t i = std::max<size_t>(from * FRAME, 1); i < to * FRAME; ++i)
            sum += double(samples[i] - samples[i - 1]) * (samples[i] - samples[i - 1]);
        return to > from ? std::sqrt(sum / static_cast<double>((to - from) * FRAME)) : 0.0;
    }
    // How many times a tone (Hz) is held at a level for a tenth of a second or more over frames
    // [from, to), judged in stretches of 20 ms.
    int beeps(size_t from, size_t to, double hz, double level) const
    {
        int count = 0, held = 0;
        for (size_t i = from * FRAME; i + 882 <= to * FRAME; i += 882) {
            held = soundSignals::toneLevel(samples.data() + i, 882, hz) > level ? held + 1 : 0;
            count += held == 5 ? 1 : 0;
        }
        return count;
    }
    void keep(const char* name) const
    {
        const std::filesystem::path folder = keptFolder("sounds");
        if (folder.empty())
            return;
        std::vector<int16_t> pcm;
        for (float v : samples)
            pcm.push_back(static_cast<int16_t>(std::lround(std::clamp(v, -1.0f, 1.0f) * 32767.0f)));
        std::ofstream(folder / (std::string(name) + ".wav"), std::ios::binary) << soundSignals::waveFile(pcm, 1);
    }
};

// A race heard as a player hears it, in frames of 40 ms with the sound of each frame mixed after
// it: the countdown beeps three times and once more, higher, for START over the idling engine;
// with Up held the engine's pitch climbs with the speed through first gear, and cruising it stands
// far above the idle's; the horn, the tyres skidding under the handbrake and a crash into the
// barrier each stand out of the hum; nothing reaches the mix's top.
TEST_F(CindervaleKeyDriven, ARaceIsHeardCountingDownAnEngineRisingWithTheSpeedHornSkidAndCrash)
{
    startRace("heard", LOOPBACK_SOUND);
    if (IsSkipped() || HasFatalFailure())
        return;
    auto* sound = static_cast<cDirectSound8Sound*>(gKernel->instance(ClassID::SOUND));
    ASSERT_NE(sound, nullptr);
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(static_cast<float>(tHeard::FPS));
    auto* effect = block<tEffect>(game->playerCar->effectComponent, cCindervaleCarEffectControlScriptNativeStruct::NAME);
    ASSERT_NE(effect, nullptr);
    using tScript = cCindervaleCarEffectControlScript;
    const auto sounding = [&](ISoundInstance* instance) {
        return instance && instance->getState() == ISoundInstance::STATE_PLAYING;
    };
    const auto crashing = [&] { return std::any_of(std::begin(effect->crashSounds), std::end(effect->crashSounds), sounding); };
    tHeard heard;
    const auto frame = [&] {
        engine->run(1);
        const std::vector<float> out = soundSignals::render(sound->device, static_cast<int>(tHeard::FRAME));
        for (size_t i = 0; i < out.size(); i += 2)
            heard.samples.push_back(out[i]);
        heard.speed.push_back(car().velocity);
        heard.gear.push_back(effect->gear);
    };

    for (int f = 0; f < 400 && !car().haveControl; ++f)
        frame();
    ASSERT_EQ(car().haveControl, 1);
    const size_t started = heard.frames();
    const double idle = heard.pitch(started - 10);

    // Off the line in first gear, up to a cruise.
    press(SDL_SCANCODE_UP, true);
    size_t moving = 0, lastInFirst = 0;
    for (int f = 0; f < 250 && (car().velocity < 14.0f || effect->gear < 3); ++f) {
        steerAlongTheTrack();
        frame();
        const size_t now = heard.frames() - 1;
        if (!moving && heard.speed[now] > 1.0f)
            moving = now;
        if (heard.gear[now] == 1)
            lastInFirst = now;
    }
    // Three, two, one before the start; START as it is given.
    EXPECT_EQ(heard.beeps(0, started, 1000.0, 0.1), 3);
    EXPECT_EQ(heard.beeps(started - 25, started + 25, 2000.0, 0.1), 1);
    ASSERT_GT(moving, 0u);
    ASSERT_GT(lastInFirst, moving + 5) << "first gear from " << moving << " to " << lastInFirst;
    const size_t cruising = heard.frames();
    for (int f = 0; f < 5; ++f) {
        steerAlongTheTrack();
        frame();
    }
    const double offTheLine = heard.pitch(moving), endOfFirst = heard.pitch(lastInFirst - 4),
                 cruise = heard.pitch(cruising);
    EXPECT_GT(endOfFirst, 1.3 * offTheLine) << "first gear from " << heard.speed[moving] << " to "
                                            << heard.speed[lastInFirst] << " m/s";
    EXPECT_GT(cruise, 1.5 * idle) << "idle " << idle << " Hz, at " << heard.speed[cruising] << " m/s";

    // The horn, held for 0.4 s.
    const size_t hornFrom = heard.frames();
    press(SDL_SCANCODE_F, true);
    bool horn = false;
    for (int f = 0; f < 10; ++f) {
        steerAlongTheTrack();
        frame();
        horn = horn || sounding(effect->sounds[tScript::SOUND_HORN]);
    }
    press(SDL_SCANCODE_F, false);
    EXPECT_TRUE(horn);
    EXPECT_GT(heard.tones(hornFrom + 2, hornFrom + 10, {400.0, 500.0}), 5.0 * heard.tones(cruising, hornFrom, {400.0, 500.0}));

    // The handbrake pulled at speed: the rear tyres skid.
    for (int f = 0; f < 10; ++f) {
        steerAlongTheTrack();
        frame();
    }
    const size_t skidFrom = heard.frames();
    const double hum = heard.brightness(skidFrom - 8, skidFrom);
    press(SDL_SCANCODE_A, true);
    size_t skidding = 0;
    double squeal = 0.0;
    for (int f = 0; f < 30; ++f) {
        steerAlongTheTrack();
        frame();
        if (sounding(effect->sounds[tScript::SOUND_SKID]) && !crashing()) {
            squeal += heard.brightness(heard.frames() - 1, heard.frames());
            ++skidding;
        }
    }
    press(SDL_SCANCODE_A, false);
    ASSERT_GT(skidding, 5u);
    EXPECT_GT(squeal / static_cast<double>(skidding), 2.0 * hum);

    // Up held and no steering: the ring bends away and the car meets the barrier.
    press(SDL_SCANCODE_LEFT, false);
    press(SDL_SCANCODE_RIGHT, false);
    size_t crash = 0;
    for (int f = 0; f < 300 && !crash; ++f) {
        frame();
        crash = crashing() ? heard.frames() - 1 : 0;
    }
    ASSERT_GT(crash, 0u) << "no crash sound played";
    frame();
    EXPECT_GT(heard.brightness(crash, crash + 2), 2.0 * hum);
    heard.keep("race_heard");

    float top = 0.0f;
    for (float v : heard.samples)
        top = std::max(top, std::fabs(v));
    EXPECT_LT(top, 1.0f);
}

} // namespace cindervaleKeyDrivenTests
