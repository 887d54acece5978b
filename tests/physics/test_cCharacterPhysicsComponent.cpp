#include "physics/cCharacterPhysicsComponent.h"

#include "physicsTestWorld.h"

#include <gtest/gtest.h>

namespace {

class CharacterPhysics : public ::testing::Test {
protected:
    // A character standing at the origin on a wide ground, settled.
    void SetUp() override
    {
        world.body(world.grid(40.0f, 4), false, 1, glm::vec3(0.0f));
        character = new cCharacterPhysicsComponent();
        owner = world.object();
        // Given its object, it joins the registry's world by itself.
        owner->setComponent(IObject::PHYSICS_COMPONENT_SLOT, character);
        const float foot[4] = {0.0f, 0.05f, 0.0f, 1.0f};
        character->setPosition(foot);
        world.run(0.5f);
    }
    glm::vec3 foot() { return cPhysicsTestWorld::positionOf(owner); }

    cPhysicsTestWorld world;
    cCharacterPhysicsComponent* character = nullptr;
    IObject* owner = nullptr;
};

TEST_F(CharacterPhysics, WalksAsFarAsItIsToldAndStandsOnTheGround)
{
    EXPECT_TRUE(character->isOnGround());
    EXPECT_NEAR(foot().y, 0.0f, 0.05f);
    character->setMovement(glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
    world.run(1.0f);
    EXPECT_NEAR(foot().x, 2.0f, 0.1f);
    EXPECT_NEAR(foot().z, 0.0f, 0.01f);
    EXPECT_NEAR(foot().y, 0.0f, 0.05f);

    character->setMovement(glm::vec4(0.0f));
    const float stoppedAt = foot().x;
    world.run(0.5f);
    EXPECT_NEAR(foot().x, stoppedAt, 1e-3f);
}

TEST_F(CharacterPhysics, AWallStopsIt)
{
    world.body(world.block(glm::vec3(3.0f, 0.0f, -5.0f), glm::vec3(4.0f, 3.0f, 5.0f)), false, 1, glm::vec3(0.0f));
    character->setMovement(glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
    world.run(4.0f);
    EXPECT_GT(foot().x, 2.4f);
    EXPECT_LT(foot().x, 3.0f - cCharacterPhysicsComponent::RADIUS + 0.05f);
    EXPECT_NEAR(foot().y, 0.0f, 0.05f);
}

// A level's worth of new bodies puts the world's pairs back in order, the character's among
// them: it still stands, walks and is stopped by a wall made in that batch.
TEST_F(CharacterPhysics, ManyNewBodiesAroundItLeaveItWalkingAndStopped)
{
    world.body(world.block(glm::vec3(3.0f, 0.0f, -5.0f), glm::vec3(4.0f, 3.0f, 5.0f)), false, 1, glm::vec3(0.0f));
    for (int i = 0; i < 100; ++i)
        world.dynamicBox(glm::vec3(0.5f), glm::vec3(-15.0f + 2.5f * static_cast<float>(i % 10), 0.5f, -15.0f - 2.5f * static_cast<float>(i / 10)));
    world.run(0.02f);
    EXPECT_TRUE(character->isOnGround());
    character->setMovement(glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
    world.run(4.0f);
    EXPECT_GT(foot().x, 2.4f);
    EXPECT_LT(foot().x, 3.0f - cCharacterPhysicsComponent::RADIUS + 0.05f);
    EXPECT_NEAR(foot().y, 0.0f, 0.05f);
}

TEST_F(CharacterPhysics, ItClimbsAStepBelowItsStepHeightAndStandsOnIt)
{
    world.body(world.block(glm::vec3(1.5f, 0.0f, -5.0f), glm::vec3(10.0f, 0.25f, 5.0f)), false, 1, glm::vec3(0.0f));
    character->setMovement(glm::vec4(2.0f, 0.0f, 0.0f, 0.0f));
    world.run(2.0f);
    EXPECT_GT(foot().x, 3.0f);
    character->setMovement(glm::vec4(0.0f));
    world.run(0.5f);
    EXPECT_NEAR(foot().y, 0.25f, 0.05f);
    EXPECT_TRUE(character->isOnGround());
}

TEST_F(CharacterPhysics, ItFacesWhereItIsTold)
{
    character->setFacing(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    world.run(0.02f);
    float m[16];
    owner->getTransform()->getMatrix(m);
    // Row 2 (the facing axis) points along +x; row 1 stays up.
    EXPECT_NEAR(m[8], 1.0f, 1e-5f);
    EXPECT_NEAR(m[5], 1.0f, 1e-5f);
}

} // namespace
