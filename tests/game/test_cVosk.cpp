// The character module in a real engine with the physics world: the character falls onto the
// sample level and stands there, runs under W, jumps onto the low block, stops at a wall and
// climbs the block of two; the weapon rides in its hand; a teardown leaves the engine clean.

#include "moduleFixture.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cCameraContainer.h"
#include "engine/base/cSkinAnimComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/vosk/cCharacterControlScriptComponent.h"
#include "engine/game/vosk/cVosk.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/render/c3rdCamera.h"
#include "engine/render/IRender.h"
#include "engine/render/cRenderTarget.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace cVoskTests {

// Where the object stands in the world (its transform's world position).
glm::vec3 positionOf(IObject* object)
{
    float world[3];
    object->getTransform()->registerUpdatePointer(world, cTransform::UPDATE_WORLD_POSITION);
    object->getTransform()->unRegisterUpdatePointer(world);
    return glm::vec3(world[0], world[1], world[2]);
}

class Vosk : public ::testing::Test {
protected:
    void SetUp() override
    {
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        game = std::make_unique<cVosk>();
        game->init("kovrane", engine.perspective, engine.view);
        ASSERT_NE(game->getCharacter(), nullptr) << engine.log.all();
        ASSERT_NE(game->getControl()->getSkinAnim(), nullptr) << engine.log.all();
        sdlEvents::pushWindowEvent(engine.window(), SDL_WINDOWEVENT_FOCUS_GAINED);
        // These tests watch movement, not pictures: small main and shadow targets draw much faster.
        if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER)) {
            renderer->resizeRenderTarget(game->getTarget(cVosk::TARGET_SHADOW), 0, 0, 256, 256);
            renderer->resizeRenderTarget(game->getMainTarget(), 0, 0, 64, 48);
        }
        // Onto the ground from where it starts.
        engine.run(30);
    }

    void hold(SDL_Scancode key, bool down) { sdlEvents::pushKey(engine.window(), key, down); }
    glm::vec3 character() { return positionOf(game->getCharacter()); }
    float probe(const char* name)
    {
        return *static_cast<float*>(game->getControl()->getEnvironment()->getParameter(name));
    }
    // Runs pass by pass until the condition holds, at most the passes; answers whether it did.
    template <class F> bool runUntil(int passes, F condition)
    {
        for (int i = 0; i < passes; ++i) {
            if (condition())
                return true;
            engine.run(1);
        }
        return condition();
    }

    cModuleEngine engine{320, 240};
    std::unique_ptr<cVosk> game;
};

TEST_F(Vosk, TheCharacterStandsOnTheGroundIdleWithItsWeaponInHand)
{
    const glm::vec3 at = character();
    EXPECT_NEAR(at.x, 6.205f, 0.05f);
    EXPECT_NEAR(at.z, -66.0f, 0.05f);
    EXPECT_NEAR(at.y, 0.0f, 0.1f) << "fell from 12.57 onto the ground";
    EXPECT_STREQ(game->getControl()->getSkinAnim()->getCurrentAnimation(nullptr), "idle");
    // The low block ahead: under 8 units away, half a unit high.
    EXPECT_NEAR(probe("distanceToWall"), 7.0f, 0.2f);
    EXPECT_NEAR(probe("wallHeight"), 0.5f, 0.05f);
    // The weapon hangs at the right hand, beside the character.
    const glm::vec3 weapon = positionOf(game->getWeapon());
    EXPECT_LT(glm::distance(weapon, at + glm::vec3(-0.32f, 1.0f, 0.0f)), 0.6f);
    EXPECT_STREQ(game->getCamera()->getName(), "3rd Person Camera");
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(game->getMainTarget())->getCamera(), static_cast<ICamera*>(game->getCamera()));
    const cInputScope* scope = engine.input->getScope(0);
    EXPECT_STREQ(scope->inputComponents[scope->activeInputComponent]->getName(), "character inputComponent");
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
    EXPECT_FALSE(engine.log.contains("ERR")) << engine.log.all();
}

TEST_F(Vosk, WRunsAndJumpsOntoTheLowBlockAhead)
{
    const glm::vec3 start = character();
    hold(SDL_SCANCODE_W, true);
    // Forward (+z) it runs, jumps when the block is close and lands on it.
    EXPECT_TRUE(runUntil(90, [&] { return character().y > 0.4f; })) << character().y;
    EXPECT_GT(character().z, start.z + 5.0f);
    EXPECT_STREQ(game->getControl()->getSkinAnim()->getCurrentAnimation(nullptr), "jump");
    hold(SDL_SCANCODE_W, false);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(Vosk, AWallStopsTheRun)
{
    // Behind the start, nine units away, stands a wall four units high: a run of several strides.
    game->getCamera()->addYaw(3.14159265f);
    hold(SDL_SCANCODE_W, true);
    EXPECT_TRUE(runUntil(110, [&] { return character().z < -74.5f; })) << character().z;
    // Still pressing on, it stays in front of the wall.
    engine.run(10);
    hold(SDL_SCANCODE_W, false);
    const glm::vec3 atWall = character();
    EXPECT_GT(atWall.z, -75.5f) << "the wall's face";
    EXPECT_LT(atWall.z, -73.0f) << "right at it";
    EXPECT_NEAR(atWall.y, 0.0f, 0.1f) << "too high to climb";
    EXPECT_LT(probe("distanceToWall"), 1.5f);
    EXPECT_GT(probe("wallHeight"), 3.5f);
}

TEST_F(Vosk, ABlockOfTwoIsClimbed)
{
    // Facing +x, the block of two units lies ahead.
    game->getCamera()->addYaw(1.57079633f);
    engine.run(2);
    EXPECT_NEAR(probe("wallHeight"), 2.0f, 0.05f);
    hold(SDL_SCANCODE_W, true);
    EXPECT_TRUE(runUntil(110, [&] { return character().y > 1.9f; })) << character().y;
    hold(SDL_SCANCODE_W, false);
    EXPECT_GT(character().x, 12.3f) << "on top, past its face";
}

TEST_F(Vosk, TheGameLeavesNothingBehindInTheEngine)
{
    game.reset();
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(engine.renderTarget)->getNumRenderComponentEntries(), 0u);
    EXPECT_EQ(engine.input->getScope(0)->nInputComponent(), 0u);
    engine.run(3);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace cVoskTests
