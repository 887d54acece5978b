// The car test module in a real engine with the physics world: the scene its init builds, the
// car driven by its keys on the sample level, the wheels' smoke and skid marks, and a teardown
// that leaves the engine clean.

#include "moduleFixture.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cTransform.h"
#include "engine/game/debugHotkeys.h"
#include "engine/game/solwind2/cCarControlScriptComponent.h"
#include "engine/game/solwind2/cSolwind2.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/IRender.h"
#include "engine/render/cRenderTarget.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace cSolwind2Tests {

// Plays the car module as a user would: the fixture builds the game in a 320 x 240 engine, the
// tests push key events, run a number of passes and read the chassis matrix, the emitters or the
// drawn target. The matrix is read in glm's column order, so m[3] is the position, m[0] the
// forward axis and m[1] the up axis. The driving tests first let the car settle, since their later
// measurements are compared with that resting state. The last test destroys the game while the
// engine lives on and looks for leftovers.
glm::mat4 matrixOf(IObject* object)
{
    glm::mat4 matrix;
    object->getTransform()->getMatrix(&matrix[0][0]);
    return matrix;
}

class Solwind2 : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A skip returns from SetUp at once, so game stays null and the test body does not run.
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        game = std::make_unique<cSolwind2>();
        game->init("kovrane", engine.perspective, engine.view);
        // A fatal failure in SetUp also keeps the test body from running, so the tests may use the
        // car without checking it.
        ASSERT_NE(game->getCar(), nullptr) << engine.log.all();
        sdlEvents::pushWindowEvent(engine.window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    }

    // Pushes one event per change: the key counts as down through the following engine.run calls
    // until its release is pushed.
    void hold(SDL_Scancode key, bool down) { sdlEvents::pushKey(engine.window(), key, down); }
    IObject* chassis() { return game->getCar()->getChassisObject(); }

    // Declared before the game, so the engine is destroyed after it and is still alive during the
    // game's teardown.
    cModuleEngine engine{320, 240};
    std::unique_ptr<cSolwind2> game;
};

TEST_F(Solwind2, InitBuildsTheCarTheTargetsTheCamerasAndTheKeys)
{
    EXPECT_STREQ(chassis()->getObjectName(), "car");
    // After init the kernel's factory must know the car's own component class.
    EXPECT_NE(gKernel->factory(ClassID::CAR_SCRIPT_COMPONENT), nullptr);
    EXPECT_STREQ(game->getCarControl()->getName(), "carControlScriptComponent");

    IRenderTarget* main = game->getMainTarget();
    EXPECT_EQ(main->getWidth(), 1360);
    EXPECT_EQ(main->getHeight(), 768);
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(main)->getCamera(), game->getCamera(cSolwind2::CAMERA_FOLLOW));
    // The depth target looks through the same camera as the main target, so both show the same
    // view. The shadow target looks from the sun.
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(game->getTarget(cSolwind2::TARGET_DEPTH))->getCamera(),
              game->getCamera(cSolwind2::CAMERA_FOLLOW));
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(game->getTarget(cSolwind2::TARGET_SHADOW))->getCamera(),
              game->getCamera(cSolwind2::CAMERA_SUN));
    EXPECT_STREQ(game->getTarget(cSolwind2::TARGET_GAUSSIAN1)->getName(), "glowGaussian1RenderTarget");
    EXPECT_EQ(game->getTarget(cSolwind2::TARGET_DOWNSAMPLE)->getWidth(), 512);
    EXPECT_EQ(game->getTarget(cSolwind2::TARGET_CUBE)->getType(), IRender::RENDER_TARGET_CUBE);

    // The container switches between follow, wheel and free camera, keeping the car's keys.
    ASSERT_NE(game->cameraContainer, nullptr);
    EXPECT_EQ(game->cameraContainer->getNumCameras(), 3);
    EXPECT_EQ(game->cameraContainer->getCamera(0), game->getCamera(cSolwind2::CAMERA_FOLLOW));
    const cInputScope* scope = engine.input->getScope(0);
    // Guards the indexing below: an active index equal to the count would read past the end of the
    // list.
    ASSERT_LT(scope->activeInputComponent, scope->nInputComponent());
    IInputComponent* carKeys = scope->inputComponents[scope->activeInputComponent];
    EXPECT_STREQ(carKeys->getName(), "car inputComponent");
    // Two switches lead from camera 0 to the last of the three. One pass then runs, after which
    // the car's keys must still be the active input component.
    game->cameraContainer->nextCamera();
    game->cameraContainer->nextCamera();
    engine.run(1);
    EXPECT_EQ(scope->inputComponents[scope->activeInputComponent], carKeys);
    for (uint16_t key : {debugKey::ESC, debugKey::F1, debugKey::F8, debugKey::NUM_0})
        EXPECT_TRUE(std::any_of(scope->hotkeys.begin(), scope->hotkeys.end(),
                                [key](const tHotkey& hotkey) { return hotkey.keyCode == key; }))
            << key;

    // Smoke and skid marks hang at the driven wheels 0 and 2 only.
    for (int wheel = 0; wheel < 4; ++wheel) {
        // w % 2 == 0 picks wheels 0 and 2; for 1 and 3 the getters must return null.
        EXPECT_EQ(game->getSmokeObject(wheel) != nullptr, wheel % 2 == 0) << wheel;
        EXPECT_EQ(game->getSkidMarkObject(wheel) != nullptr, wheel % 2 == 0) << wheel;
    }
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("ERR")) << engine.log.all();
}

TEST_F(Solwind2, UpDrivesTheCarForwardAndLeftTurnsItOnTheSampleLevel)
{
    // This test watches movement, not pictures: small scene targets draw much faster.
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        for (int target : {cSolwind2::TARGET_MAIN, cSolwind2::TARGET_SHADOW, cSolwind2::TARGET_DEPTH})
            renderer->resizeRenderTarget(game->getTarget(target), 0, 0, 64, 48);
    // 15 passes at 30 a second give the car half a second to come to rest on its suspension before
    // the start position is taken.
    engine.run(15);
    const glm::mat4 start = matrixOf(chassis());
    EXPECT_NEAR(start[3].y, 0.3f, 0.1f) << "standing on the ground";
    hold(SDL_SCANCODE_UP, true);
    engine.run(45);
    const glm::mat4 driven = matrixOf(chassis());
    // 45 passes are 1.5 seconds of throttle. The small limit on z below shows that the car runs
    // straight without a steering key.
    EXPECT_GT(driven[3].x, start[3].x + 4.0f) << "forward is +x";
    EXPECT_NEAR(driven[3].z, start[3].z, 0.2f);
    hold(SDL_SCANCODE_LEFT, true);
    engine.run(25);
    hold(SDL_SCANCODE_LEFT, false);
    hold(SDL_SCANCODE_UP, false);
    const glm::mat4 turned = matrixOf(chassis());
    // turned[0] is the car's forward axis. A z part above 0.3 means it has turned by more than
    // about 17 degrees from +x.
    EXPECT_GT(turned[0].z, 0.3f) << "heading to the left, +z";
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// Driven off the start at speed along the track, the car turns sharply either way and stays on its
// four wheels: the body leans by a few degrees at most and its wheels stay on the ground.
TEST_F(Solwind2, ASharpTurnAtSpeedOnTheTrackKeepsTheCarLevel)
{
    // 64 x 48 is 3072 pixels against 1360 x 768 = 1044480 in the main target, 340 times fewer to
    // draw. If the kernel has no renderer, the targets simply keep their size.
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        for (int target : {cSolwind2::TARGET_MAIN, cSolwind2::TARGET_SHADOW, cSolwind2::TARGET_DEPTH})
            renderer->resizeRenderTarget(game->getTarget(target), 0, 0, 64, 48);
    IScriptEnvironment* car = game->getCarControl()->getEnvironment();
    // Points into the script's environment, so reading it after later passes gives the speed at
    // that time.
    const float* speed = static_cast<const float*>(car->getParameter("carSpeed"));
    engine.run(15);
    // Taken after the car has settled, as the height that the lift check below is measured from.
    const float groundHeight = matrixOf(chassis())[3].y;
    hold(SDL_SCANCODE_UP, true);
    engine.run(90);
    EXPECT_GT(*speed, 10.0f) << "at speed";
    // Both turns happen in one run with the throttle held throughout, so the right turn begins
    // where the left one ended.
    for (SDL_Scancode turn : {SDL_SCANCODE_LEFT, SDL_SCANCODE_RIGHT}) {
        hold(turn, true);
        // A level car has an up axis with y = 1, so leastUp starts at the best possible value and
        // can only fall. highest starts at the resting height and can only rise.
        float leastUp = 1.0f, highest = groundHeight;
        // The lambda samples the chassis during the turn, so a short lean or hop counts even if
        // the car is level again at the end.
        engine.run(60, [&](int) {
            const glm::mat4 m = matrixOf(chassis());
            leastUp = std::min(leastUp, m[1].y);
            highest = std::max(highest, m[3].y);
        });
        hold(turn, false);
        // The y part of the up axis is the cosine of the lean. cos(5 degrees) is about 0.9962, so
        // leastUp must stay above that.
        EXPECT_GT(leastUp, std::cos(glm::radians(5.0f))) << "leaning, turning " << turn;
        EXPECT_LT(highest, groundHeight + 0.1f) << "lifted, turning " << turn;
        // One second without steering lets the car straighten before the next turn.
        engine.run(30);
    }
    hold(SDL_SCANCODE_UP, false);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// From the start, after 4.5 to 5.3 seconds of full throttle along the track, one sharp turn held
// for two seconds, to the left (+z, open grass) or to the right (-z, over the cones that mark the
// track's right edge, towards the ramp): the car stays on its four wheels on the test ground as
// shipped.
struct tSharpTurn {
    SDL_Scancode turn;
    int throttlePasses;  // at 30 a second
};

// Takes SetUp and the helpers from Solwind2 and adds the parameter, so each value gets its own
// engine and game.
class Solwind2SharpTurn : public Solwind2, public ::testing::WithParamInterface<tSharpTurn> {};

TEST_P(Solwind2SharpTurn, KeepsTheCarLevel)
{
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        for (int target : {cSolwind2::TARGET_MAIN, cSolwind2::TARGET_SHADOW, cSolwind2::TARGET_DEPTH})
            renderer->resizeRenderTarget(game->getTarget(target), 0, 0, 64, 48);
    IScriptEnvironment* car = game->getCarControl()->getEnvironment();
    const float* speed = static_cast<const float*>(car->getParameter("carSpeed"));
    engine.run(15);
    const float groundHeight = matrixOf(chassis())[3].y;
    hold(SDL_SCANCODE_UP, true);
    engine.run(GetParam().throttlePasses);
    EXPECT_GT(*speed, 10.0f) << "at speed";
    // Read before the steering key goes down, so a failure message can tell where on the track the
    // turn began.
    const glm::mat4 turnedAt = matrixOf(chassis());
    hold(GetParam().turn, true);
    float leastUp = 1.0f, highest = groundHeight;
    glm::vec4 where(0.0f);
    engine.run(60, [&](int) {
        const glm::mat4 m = matrixOf(chassis());
        // Must come before leastUp is updated, or the comparison could never be true. where thus
        // keeps the position of the greatest lean, or zero if the car never leaned.
        if (m[1].y < leastUp)
            where = m[3];
        leastUp = std::min(leastUp, m[1].y);
        highest = std::max(highest, m[3].y);
    });
    hold(GetParam().turn, false);
    hold(SDL_SCANCODE_UP, false);
    EXPECT_GT(leastUp, std::cos(glm::radians(5.0f)))
        << "leaning at (" << where.x << ", " << where.z << "), turned at x " << turnedAt[3].x;
    EXPECT_LT(highest, groundHeight + 0.1f) << "lifted, turned at x " << turnedAt[3].x;
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// 135, 150 and 160 passes are 4.5, 5 and about 5.3 seconds of throttle, so the turn starts at
// three different places along the track for each side.
INSTANTIATE_TEST_SUITE_P(BothWaysAlongTheTrack, Solwind2SharpTurn,
                         ::testing::Values(tSharpTurn{SDL_SCANCODE_RIGHT, 135}, tSharpTurn{SDL_SCANCODE_RIGHT, 150},
                                           tSharpTurn{SDL_SCANCODE_RIGHT, 160}, tSharpTurn{SDL_SCANCODE_LEFT, 135},
                                           tSharpTurn{SDL_SCANCODE_LEFT, 150}, tSharpTurn{SDL_SCANCODE_LEFT, 160}));

TEST_F(Solwind2, SmokeAndSkidMarksShowWhileTheirWheelIsSwitchedOn)
{
    // The car's script leaves these two switches to the test.
    IScriptEnvironment* car = game->getCarControl()->getEnvironment();
    // The parameter holds the address of an emitter's switch, so clearing a pointer's worth of
    // bytes cuts the script off from that emitter. Otherwise its own skid result could overwrite
    // what the test sets.
    std::memset(car->getParameter("wheel0GenerateParticle"), 0, sizeof(void*));
    std::memset(car->getParameter("wheel2GeneratePolygon"), 0, sizeof(void*));
    auto environmentOf = [](IObject* emitter) {
        // The emitter's environment is reached through the script component in the object's script
        // slot.
        return dynamic_cast<IScriptComponent*>(emitter->getComponent(IObject::SCRIPT_COMPONENT_SLOT))->getEnvironment();
    };
    IScriptEnvironment* smoke = environmentOf(game->getSmokeObject(0));
    IScriptEnvironment* skid = environmentOf(game->getSkidMarkObject(2));
    auto count = [](IScriptEnvironment* environment) {
        // nParticle holds a pointer to the counter, not the counter itself: the first dereference
        // gets that pointer, the second the count.
        return **static_cast<uint32_t**>(environment->getParameter("nParticle"));
    };

    hold(SDL_SCANCODE_UP, true);
    engine.run(20);
    // The car is already driving here, so a count of 0 shows that movement alone does not emit
    // anything.
    EXPECT_EQ(count(smoke), 0u);
    EXPECT_EQ(count(skid), 0u);
    uint32_t width = 0;
    const std::vector<uint32_t> before = cModuleEngine::readTarget(game->getMainTarget(), &width);
    engine.run(20, [&](int) {
        *static_cast<int32_t*>(smoke->getParameter("generate")) = 1;
        *static_cast<int32_t*>(skid->getParameter("generate")) = 1;
    });
    // 20 passes last about 0.67 seconds, time for some 16 puffs at that rate, so 8 leaves a wide
    // margin.
    EXPECT_GE(count(smoke), 8u) << "puffs rising, one every 0.04 s";
    EXPECT_GT(count(skid), 5u) << "a strip under the wheel";
    const std::vector<uint32_t> after = cModuleEngine::readTarget(game->getMainTarget(), &width);
    EXPECT_GT(cModuleEngine::countDiffering(before, after, width), 1000);
    // Switched off, the puffs die away and the strip stays closed.
    *static_cast<int32_t*>(smoke->getParameter("generate")) = 0;
    *static_cast<int32_t*>(skid->getParameter("generate")) = 0;
    // 40 passes are about 1.3 seconds, long enough for the last puff to expire. The skid strip
    // must keep its pieces over the same time.
    engine.run(40);
    EXPECT_EQ(count(smoke), 0u);
    EXPECT_GT(count(skid), 5u);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("WRN")) << engine.log.all();
}

TEST_F(Solwind2, TheGameLeavesNothingBehindInTheEngine)
{
    // A few passes first, so that the game has really been drawn and updated before it is torn
    // down.
    engine.run(3);
    game.reset();
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(engine.renderTarget)->getNumRenderComponentEntries(), 0u);
    EXPECT_EQ(engine.input->getScope(0)->nInputComponent(), 0u);
    // The engine runs on without the game: an object still registered somewhere would be used in
    // these passes and could show up in the log.
    engine.run(3);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace cSolwind2Tests
