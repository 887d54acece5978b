/*
 * Steps a cAnimatedCamera through its curve by setting the test timer's delta and resolving, then
 * checks the view matrix, the playing time and the finished flag. Keys come from a curve file or
 * are added by hand. The tests cover stopping at the end, looping, pausing, the parent's offset,
 * and a camera that got no curve.
 */
#include "cameraTestKernel.h"

#include "engine/base/cAnimCurve.h"
#include "engine/kernel/IInput.h"
#include "engine/render/cAnimatedCamera.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

class AnimatedCamera : public ::testing::Test {
protected:
    // The camera gets its curve from this factory when it is constructed, so the factory has to be
    // in place before a test declares a camera.
    void SetUp() override { scene.kernel.factory(ClassID::ANIM_CURVE) = newAnimCurve; }

    // One frame of dt seconds.
    void step(cAnimatedCamera& camera, float dt)
    {
        // The delta must be set before resolve, which advances the camera's time by it.
        scene.timer.delta = dt;
        camera.resolve();
    }
    static glm::mat4 world(cAnimatedCamera& camera) { return matrixAt(camera.getViewMatrix()); }

    cCameraTestKernel scene;
    cCaptureLog log;
};

} // namespace

TEST_F(AnimatedCamera, PlaysTheKeysOfACurveFileAtTheirTimes)
{
    cAnimatedCamera camera;
    ASSERT_NE(camera.getCurve(), nullptr);
    camera.getCurve()->load((std::string(KV_TEST_DATA_DIR) + "/fixtures/flyover.crv").c_str());
    camera.setLoop(0);

    // A step of zero seconds evaluates the first key without moving the time on.
    step(camera, 0.0f);
    EXPECT_TRUE(nearVector(world(camera)[3], glm::vec4(0, 1, 0, 1)));
    // Angles (90, 0, 0): upright, looking along +z.
    EXPECT_TRUE(nearVector(world(camera)[2], glm::vec4(0, 0, 1, 0)));
    step(camera, 2.0f);
    EXPECT_TRUE(nearVector(world(camera)[3], glm::vec4(10, 5, -4, 1), 1e-4f));
    // Angle z of 90 turns about the vertical, as the fixed camera's angle z does.
    EXPECT_TRUE(nearVector(world(camera)[1], glm::vec4(0, 1, 0, 0), 1e-5f));
    // Only the axis is checked, not its sign: the camera may look along +x or -x.
    EXPECT_NEAR(std::abs(world(camera)[2].x), 1.0f, 1e-5f);
    EXPECT_FALSE(camera.isFinished());

    // Past the end without looping: it stops at the curve's length, finished.
    step(camera, 0.5f);
    // The time would be 2.0 + 0.5 = 2.5 but is held at the last key, so the pose stays that of
    // 2.0.
    EXPECT_TRUE(camera.isFinished());
    EXPECT_EQ(camera.getTime(), 2.0f);
    EXPECT_TRUE(nearVector(world(camera)[3], glm::vec4(10, 5, -4, 1), 1e-4f));
    // V rewinds it.
    camera.getInputComponent()->handleKeyevent(0, IInput::EVENT_PRESS);
    // Rewinding clears the finished flag together with the time.
    EXPECT_FALSE(camera.isFinished());
    EXPECT_EQ(camera.getTime(), 0.0f);
    EXPECT_EQ(camera.getInputComponent()->getKeymapCode(0), 47);
}

TEST_F(AnimatedCamera, LoopsPausesAndFollowsItsParent)
{
    cObject parent;
    cAnimatedCamera camera;
    cAnimCurve* curve = camera.getCurve();
    curve->addControlPoint(cAnimCurve::LOC_X, 0.0f, 0.0f);
    curve->addControlPoint(cAnimCurve::LOC_X, 1.0f, 4.0f);
    curve->addControlPoint(cAnimCurve::ROT_X, 0.0f, 90.0f);
    // The curve is 1 second long. Running past its end restarts at 0 and does not carry over the
    // remaining 0.5.
    step(camera, 1.5f);
    EXPECT_EQ(camera.getTime(), 0.0f);
    camera.setPaused(1);
    step(camera, 0.5f);
    EXPECT_EQ(camera.getTime(), 0.0f);
    camera.setPaused(0);

    parent.getTransform()->setPosition(glm::vec4(0, 0, 10, 1));
    camera.setParent(&parent);
    step(camera, 1.0f);
    // Landing exactly on the end still shows the last key: x = 4 from the curve, z = 10 from the
    // parent.
    EXPECT_TRUE(nearVector(world(camera)[3], glm::vec4(4, 0, 10, 1), 1e-4f));
}

TEST_F(AnimatedCamera, WithoutACurveItStandsStill)
{
    // Must come before the camera is declared, since its constructor asks for the curve.
    scene.kernel.factory(ClassID::ANIM_CURVE) = nullptr;
    cAnimatedCamera camera;
    EXPECT_EQ(camera.getCurve(), nullptr);
    EXPECT_FALSE(camera.resolve());

    cRecordingGraph graph;
    camera.insert(&graph, 1);
    // Even without a curve, insert takes the scene's root timer and links timer to camera and
    // camera to space manager.
    EXPECT_EQ(camera.getTimer(), &scene.timerRoot);
    EXPECT_EQ(graph.requested, (std::vector<cRecordingGraph::tLink>{{&scene.timerRoot, &camera, 1, 0},
                                                                    {&camera, &scene.spaceManager, 1, 0}}));
}
