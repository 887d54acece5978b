/*
 * Drives a c3rdCamera against a test kernel and reads the result back from its view matrix. A test
 * places an object, hands it to the camera, turns or displaces the camera, then resolves; the
 * position checks come after that resolve. The last two tests look at bookkeeping instead: the
 * update pointer left on the object's transform and the links requested from a graph.
 */
#include "cameraTestKernel.h"

#include "engine/render/c3rdCamera.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

namespace {

class ThirdPersonCamera : public ::testing::Test {
protected:
    // Takes the translation from element 3 of the matrix and forces w to 0, so expected positions
    // can be written as (x, y, z, 0).
    glm::vec4 position() { return glm::vec4(glm::vec3(matrixAt(camera.getViewMatrix())[3]), 0.0f); }

    // Members are built in this order and destroyed in reverse, so the kernel exists before the
    // object and camera and outlives both.
    cCameraTestKernel scene;
    cCaptureLog log;
    cObject object;
    c3rdCamera camera;
};

} // namespace

TEST_F(ThirdPersonCamera, IsTheSimpleThirdPersonCameraWithoutInput)
{
    EXPECT_EQ(camera.classId, ClassID::CAMERA_3RD);
    EXPECT_STREQ(camera.getName(), "Simple 3rd Person Camera");
    EXPECT_EQ(camera.getInputComponent(), nullptr);
    camera.setFov(0.7f);
    // The 0.7 just set is not kept: this camera answers 0 for both values.
    EXPECT_EQ(camera.getFov(), 0.0f);
    EXPECT_EQ(camera.getAspectRatio(), 0.0f);
}

TEST_F(ThirdPersonCamera, SitsFourUnitsBehindTheObjectAlongItsViewingAxis)
{
    object.getTransform()->setPosition(glm::vec4(1, 2, 3, 0));
    camera.setObject(&object);
    EXPECT_TRUE(camera.resolve());
    // Unturned, the camera looks along +z, so it sits at z = 3 - 4 = -1.
    EXPECT_TRUE(nearVector(position(), glm::vec4(1, 2, -1, 0)));
    EXPECT_TRUE(nearMatrix(matrixAt(camera.getViewMatrix()), rowMatrix({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, -1, 1})));

    // A quarter turn of yaw looks along +x; the displacement is added as it is.
    camera.addYaw(kPi / 4.0f);
    // Yaw accumulates: two steps of pi/4 make the quarter turn. Four units back along +x gives x =
    // 1 - 4 = -3, and the displacement lifts y to 2.5.
    camera.addYaw(kPi / 4.0f);
    camera.setDisplacement(glm::vec4(0, 0.5f, 0, 0));
    camera.resolve();
    EXPECT_TRUE(nearVector(position(), glm::vec4(-3, 2.5f, 3, 0))) << position().x << " " << position().z;
    EXPECT_TRUE(nearVector(matrixAt(camera.getViewMatrix())[2], glm::vec4(1, 0, 0, 0)));

    // Pitch tips the viewing axis down (positive pitch turns +z towards -y).
    camera.addYaw(-kPi / 2.0f);
    camera.addPitch(kPi / 2.0f);
    // Clears the earlier lift of 0.5, so looking straight down leaves y = 2 + 4 = 6.
    camera.setDisplacement(glm::vec4(0.0f));
    camera.resolve();
    EXPECT_TRUE(nearVector(matrixAt(camera.getViewMatrix())[2], glm::vec4(0, -1, 0, 0)));
    EXPECT_TRUE(nearVector(position(), glm::vec4(1, 6, 3, 0)));

    // The object moves: the camera follows at its next resolve.
    object.getTransform()->setPosition(glm::vec4(1, 0, 3, 0));
    camera.resolve();
    EXPECT_TRUE(nearVector(position(), glm::vec4(1, 4, 3, 0)));
}

TEST_F(ThirdPersonCamera, NullObjectIsRefusedAndTheOldOneKept)
{
    object.getTransform()->setPosition(glm::vec4(0, 0, 10, 0));
    camera.setObject(&object);
    camera.setObject(nullptr);
    EXPECT_TRUE(log.contains("ASSERT i_object != NULL")) << log.all();
    EXPECT_EQ(camera.getObject(), &object);
    camera.resolve();
    EXPECT_TRUE(nearVector(position(), glm::vec4(0, 0, 6, 0)));
}

TEST_F(ThirdPersonCamera, LeavesNoUpdateTargetBehindOnTheObjectsTransform)
{
    const size_t before = object.getTransform()->getNUpdatePointers();
    cObject other;
    {
        c3rdCamera follower;
        follower.setObject(&other);
        follower.setObject(&object);
        // Changing the target moves the registration: the first object is left with no pointer,
        // the second gains one. The destructor at the end of the block must take that one away
        // again.
        EXPECT_EQ(object.getTransform()->getNUpdatePointers(), before + 1);
        EXPECT_EQ(other.getTransform()->getNUpdatePointers(), 0u);
    }
    EXPECT_EQ(object.getTransform()->getNUpdatePointers(), before);
}

TEST_F(ThirdPersonCamera, LinksBeforeTheSpacePartitionManager)
{
    cRecordingGraph graph;
    camera.insert(&graph, 3);
    camera.remove(&graph);
    using tLink = cRecordingGraph::tLink;
    EXPECT_EQ(graph.requested, (std::vector<tLink>{{&camera, &scene.spaceManager, 1, 0}}));
    EXPECT_EQ(graph.removed, (std::vector<tLink>{{&camera, &scene.spaceManager, 0, 0}}));
}
