/*
 * Checks a transform that ignores its setters while its replay flag is set, and kernel factories
 * swapped for the replay variants. The transform tests hand float arrays to registerUpdatePointer
 * and read them back, so a setter is judged by the transform's own matrix and by what its targets
 * received. The factory test works through the global gKernel.
 */
#include "engine/base/cReplayTransform.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/replayFactories.h"
#include "engine/script/cReplayScriptEnvironment.h"
#include "replayTestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

TEST(ReplayTransform, ReplayFlagKeepsEverySetterOff)
{
    cReplayTransform transform;
    alignas(16) float target[16] = {};
    transform.registerUpdatePointer(target, cTransform::UPDATE_LOCAL_MATRIX);
    transform.setReplay(true);

    // A quarter turn about z. Its first row puts 1 in element 1, where the identity has 0, so the
    // last check of this test shows that it was applied.
    const glm::vec4 rows[3] = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}};
    transform.setPosition({1, 2, 3, 0});
    transform.setRotationMatrix(rows);
    transform.setRotation({0.5f, 0, 0, 0});
    transform.setRotationQuat({0, 0, 1, 0});
    float m[16];
    transform.getMatrix(m);
    const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(m[i], identity[i]) << i;
        EXPECT_EQ(target[i], identity[i]) << i;
    }

    // Cleared, the same call moves it and its targets hear of it.
    transform.setReplay(false);
    transform.setPosition({1, 2, 3, 0});
    EXPECT_EQ(positionOf(transform), glm::vec3(1, 2, 3));
    EXPECT_EQ(target[12], 1.0f);
    EXPECT_EQ(target[14], 3.0f);
    transform.setRotationMatrix(rows);
    EXPECT_EQ(target[1], 1.0f);
}

TEST(ReplayTransform, WorldPositionTargetIsWrittenAtRegistration)
{
    cReplayTransform transform;
    transform.setPosition({4, 5, 6, 0});
    // Starts as zeros, so the 1 expected in the fourth element has to come from the registration;
    // setPosition was given 0 there.
    alignas(16) float position[4] = {};
    transform.registerUpdatePointer(position, cTransform::UPDATE_WORLD_POSITION_ALIGNED);
    EXPECT_EQ(position[0], 4.0f);
    EXPECT_EQ(position[1], 5.0f);
    EXPECT_EQ(position[2], 6.0f);
    EXPECT_EQ(position[3], 1.0f);
}

TEST(ReplayTransform, FollowsItsParentLikeTheStandardTransform)
{
    cTransform parent;
    cReplayTransform child;
    child.setParent(&parent);
    float world[16] = {};
    child.registerUpdatePointer(world, cTransform::UPDATE_WORLD_MATRIX);
    child.setPosition({1, 0, 0, 0});
    parent.setPosition({10, 0, 0, 0});
    // The parent moved after the child did, so the child's world x is 10 + 1 = 11 once it has
    // updated.
    child.update();
    EXPECT_EQ(world[12], 11.0f);
    child.setParent(nullptr);
    EXPECT_EQ(parent.getNUpdatePointers(), 0u);
}

TEST(ReplayFactories, SwapsMakeTheReplayVariants)
{
    // The swap functions take no kernel, so the local one must stand in gKernel before they run.
    // It dies with the test, hence the saved pointer.
    cKernel* previous = gKernel;
    cKernel kernel;
    gKernel = &kernel;
    useReplayTransforms();
    useReplayScriptEnvironments();

    std::unique_ptr<IBase> transform(kernel.get(ClassID::TRANSFORM));
    ASSERT_NE(dynamic_cast<cReplayTransform*>(transform.get()), nullptr);
    EXPECT_EQ(transform->classId, ClassID::TRANSFORM);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(transform.get()) % 16, 0u);
    std::unique_ptr<IBase> environment(kernel.get(ClassID::SCRIPT_ENVIRONMENT));
    ASSERT_NE(dynamic_cast<cReplayScriptEnvironment*>(environment.get()), nullptr);
    EXPECT_EQ(environment->classId, ClassID::SCRIPT_ENVIRONMENT);
    // Nothing else changes.
    EXPECT_EQ(kernel.factory(ClassID::OBJECT), nullptr);
    gKernel = previous;
}
