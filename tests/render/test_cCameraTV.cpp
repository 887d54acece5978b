/*
 * Drives a camera that either watches a target from where it stands or flies by keys and mouse.
 * Events enter through the camera's input component: keys gather a move, and the next resolve
 * applies it in free mode or drops it in watch mode. The world matrix is read back after resolve,
 * which is also when the camera turns towards its target. Further tests cover the key map, the
 * update pointer left on a target's transform and the links made in the graph.
 */
#include "cameraTestKernel.h"

#include "engine/kernel/IInput.h"
#include "engine/render/cCameraTV.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr uint32_t TV_PRESS = IInput::EVENT_PRESS;
constexpr uint32_t TV_HELD = IInput::EVENT_HELD;

class CameraTV : public ::testing::Test {
protected:
    // Members are initialised in the order of their declaration, so camera is complete when input
    // asks it for its component.
    CameraTV() : input(camera.getInputComponent()) {}

    glm::mat4 world() { return matrixAt(camera.getViewMatrix()); }

    cCameraTestKernel scene;
    // Function names are captured with the text because the checks match strings that start with
    // the class and method.
    cCaptureLog log{ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
    // Declared before camera and so destroyed after it: a camera that goes away takes its update
    // pointer off the target's transform, which must still exist then.
    cObject target;
    cCameraTV camera;
    IInputComponent* input;
};

// Finds NaN and infinity, which a division by the length of a zero direction would spread through
// the matrix.
bool isFinite(const glm::mat4& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j]))
                return false;
    return true;
}

} // namespace

TEST_F(CameraTV, IsTheTvCameraWithItsKeyMap)
{
    EXPECT_EQ(camera.classId, ClassID::CAMERA_TV);
    EXPECT_STREQ(camera.getName(), "TV Camera");
    EXPECT_EQ(camera.getFov(), 0.0f);
    ASSERT_NE(input, nullptr);
    EXPECT_STREQ(input->getName(), "TV camera Input Component");
    ASSERT_EQ(input->getNumKeys(), 27);
    const uint16_t fly[8] = {17, 30, 31, 32, 18, 46, 240, 241};
    const uint8_t states[3] = {0, 1, 4};
    // The map repeats eight codes for three control states. Index 9 is 8 + 1, so it has code 30
    // with state 1, and index 18 is 16 + 2, so it has code 31 with state 4.
    for (uint16_t i = 0; i < 24; ++i) {
        EXPECT_EQ(input->getKeymapCode(i), fly[i % 8]) << i;
        EXPECT_EQ(input->getControlState(i), states[i / 8]) << i;
    }
    EXPECT_EQ(input->getKeymapCode(24), 57);
    EXPECT_EQ(input->getControlState(24), 0);
    // The three entries after the fly keys run through the states as 0, 4, 1, not in the order 0,
    // 1, 4 of the blocks above.
    EXPECT_EQ(input->getControlState(25), 4);
    EXPECT_EQ(input->getControlState(26), 1);
    // One past the last entry: the call logs its assertion and still returns 0.
    EXPECT_EQ(input->getControlState(27), 0);
    EXPECT_TRUE(log.contains("cCameraTVInputComponent::getControlState ASSERT index < nKeymap")) << log.all();
    input->setObject(&target);
    EXPECT_TRUE(log.contains("cCameraTVInputComponent::setObject ASSERT FAILED")) << log.all();
}

TEST_F(CameraTV, WatchesItsTargetFromWhereItStands)
{
    camera.setObject(&target);
    camera.setPosition(glm::vec4(10, 0, 0, 0));
    EXPECT_EQ(camera.getPosition(), glm::vec4(10, 0, 0, 0));
    EXPECT_TRUE(camera.resolve());
    // Looking along -x: right is +z, up +y.
    EXPECT_TRUE(nearMatrix(world(), rowMatrix({0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {10, 0, 0, 1}))) << matrixText(world());
    // The target sits straight ahead, 10 units away, in camera space.
    const glm::vec4 seen = glm::inverse(world()) * glm::vec4(0, 0, 0, 1);
    // The world matrix takes camera space to world space, so its inverse shows where the camera
    // sees a world point.
    EXPECT_TRUE(nearVector(seen, glm::vec4(0, 0, 10, 1)));

    // The target moves; the camera turns after it and stays where it is.
    target.getTransform()->setPosition(glm::vec4(10, 5, 5, 0));
    camera.resolve();
    const glm::vec4 again = glm::inverse(world()) * glm::vec4(10, 5, 5, 1);
    EXPECT_NEAR(again.x, 0.0f, 1e-5f);
    EXPECT_NEAR(again.y, 0.0f, 1e-5f);
    // The target is at (0, 5, 5) from the camera, so its distance is the root of 25 + 25.
    EXPECT_NEAR(again.z, std::sqrt(50.0f), 1e-5f);
    EXPECT_TRUE(nearVector(world()[3], glm::vec4(10, 0, 0, 1)));
    // Rows stay unit length and upright: right has no y.
    EXPECT_NEAR(world()[0].y, 0.0f, 1e-6f);
    EXPECT_NEAR(glm::length(glm::vec3(world()[1])), 1.0f, 1e-5f);
}

TEST_F(CameraTV, WithoutATargetLooksAtTheOrigin)
{
    camera.setPosition(glm::vec4(0, 0, -5, 0));
    camera.resolve();
    // The origin lies along +z from (0, 0, -5), so the rotation part is the identity.
    EXPECT_TRUE(nearMatrix(world(), rowMatrix({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, -5, 1}))) << matrixText(world());
}

TEST_F(CameraTV, KeepsItsRotationWhenTheTargetGivesNoDirection)
{
    camera.setObject(&target);
    camera.setPosition(glm::vec4(10, 0, 0, 0));
    camera.resolve();
    const glm::mat4 before = world();

    // At the camera's own position, then straight above it.
    target.getTransform()->setPosition(glm::vec4(10, 0, 0, 0));
    camera.resolve();
    EXPECT_TRUE(isFinite(world()));
    // The camera and the target coincide, so there is no direction to turn to and the last
    // rotation has to stay.
    EXPECT_EQ(world(), before);
    // A direction of (0, 20, 0) is parallel to the up axis, so the two define no right axis.
    target.getTransform()->setPosition(glm::vec4(10, 20, 0, 0));
    camera.setPosition(glm::vec4(10, 0, 0, 0));
    camera.resolve();
    EXPECT_EQ(world(), before);
}

TEST_F(CameraTV, SpaceSwitchesBetweenWatchingAndFlying)
{
    EXPECT_FALSE(camera.isFreeMode());
    input->handleKeyevent(24, TV_PRESS);
    EXPECT_TRUE(camera.isFreeMode());
    // Entries 24 to 26 are the same switch under different control states. Only a press toggles
    // it, otherwise a key kept down would flip the mode again and again.
    input->handleKeyevent(25, TV_HELD);     // held does not switch
    EXPECT_TRUE(camera.isFreeMode());
    input->handleKeyevent(26, TV_PRESS);
    EXPECT_FALSE(camera.isFreeMode());
}

TEST_F(CameraTV, FliesWithTheFlyKeysInFreeMode)
{
    // Free mode has to be on first, because in watch mode resolve throws the gathered moves away.
    input->handleKeyevent(24, TV_PRESS);
    struct tCase {
        uint16_t index;
        glm::vec4 move;
    };
    // Speed 0.4; Ctrl ten times, Shift a tenth.
    const tCase cases[] = {
        {0, {0, 0, 0.4f, 0}}, {9, {-4.0f, 0, 0, 0}}, {18, {0, 0, -0.04f, 0}},
        {3, {0.4f, 0, 0, 0}}, {4, {0, 0.4f, 0, 0}},  {5, {0, -0.4f, 0, 0}},
    };
    // The moves add up over the cases, so each one is measured from the position just before it.
    // Index 9 carries the Ctrl state: 0.4 * 10 gives -4 along x.
    for (const tCase& c : cases) {
        const glm::vec4 before = camera.getPosition();
        input->handleKeyevent(c.index, TV_HELD);
        camera.resolve();
        EXPECT_TRUE(nearVector(camera.getPosition() - before, c.move)) << "index " << c.index;
    }
    EXPECT_TRUE(nearVector(world()[3], camera.getPosition() + glm::vec4(0, 0, 0, 1)));

    // The mouse turns the camera itself: 100 pixels are 0.1 rad of yaw.
    input->setControlValue(6, 100.0f);
    input->setControlValue(14, 150.0f);
    // Entries 6 and 14 stand for the same axis. The 150 replaces the earlier 100 instead of adding
    // to it, which would give 0.25, so the values are running totals.
    EXPECT_NEAR(camera.getYaw(), 0.15f, 1e-6f);
    input->setControlValue(7, -200.0f);
    EXPECT_NEAR(camera.getPitch(), -0.2f, 1e-6f);
    camera.resolve();
    const glm::mat3 expected = cCameraBase::rotationFromAngles(-0.2f, 0.15f, 0.0f);
    // The third row is the direction the camera looks in.
    EXPECT_TRUE(nearVector(world()[2], glm::vec4(expected[2], 0)));
}

TEST_F(CameraTV, WatchModeMovesNotForKeys)
{
    camera.setPosition(glm::vec4(0, 0, -5, 0));
    input->handleKeyevent(0, TV_PRESS);
    camera.resolve();
    EXPECT_EQ(camera.getPosition(), glm::vec4(0, 0, -5, 0));
    // The gathered move was dropped, not kept for free mode.
    input->handleKeyevent(24, TV_PRESS);
    // Nothing may be left from the press made in watch mode, so the first resolve in free mode
    // leaves the position alone.
    camera.resolve();
    EXPECT_EQ(camera.getPosition(), glm::vec4(0, 0, -5, 0));
}

TEST_F(CameraTV, LeavesNoUpdateTargetBehindOnTheTarget)
{
    cObject other;
    {
        // The inner scope destroys this camera while both objects still live. The pointer moves
        // from other to target with the second setObject and is gone from target after the scope.
        cCameraTV tv;
        tv.setObject(&other);
        tv.setObject(&target);
        EXPECT_EQ(other.getTransform()->getNUpdatePointers(), 0u);
        EXPECT_EQ(target.getTransform()->getNUpdatePointers(), 1u);
    }
    EXPECT_EQ(target.getTransform()->getNUpdatePointers(), 0u);
}

TEST_F(CameraTV, LinksOnceWithItsKeyMap)
{
    cRecordingGraph graph;
    camera.insert(&graph, 4);
    // A second insert, like the second remove below, must not record its links again.
    camera.insert(&graph, 4);
    using tLink = cRecordingGraph::tLink;
    // The third value is 1 although insert was passed 4, and removal records 0 there.
    const std::vector<tLink> expected = {
        {input, &camera, 1, 0},
        {&scene.input, input, 1, 0},
        {input, &scene.spaceManager, 1, 0},
    };
    EXPECT_EQ(graph.requested, expected);
    camera.remove(&graph);
    camera.remove(&graph);
    const std::vector<tLink> removed = {{input, &camera, 0, 0}, {&scene.input, input, 0, 0}, {input, &scene.spaceManager, 0, 0}};
    EXPECT_EQ(graph.removed, removed);
}
