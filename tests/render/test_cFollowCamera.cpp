/*
 * Places a follow camera and a wheel camera in a test scene and checks where resolve() puts them.
 * A test sets the object and the camera's points, calls resolve(), then reads the result from
 * getViewMatrix(), which holds the camera's axes in [0] to [2] and its position in [3]. The follow
 * camera carries its point from one resolve to the next, so the order of its frames matters. The
 * wheel camera is placed from the target's pose and its mount point.
 */
#include "cameraTestKernel.h"

#include "engine/render/cFollowCamera.h"
#include "engine/render/cWheelCamera.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class FollowCamera : public ::testing::Test {
protected:
    glm::vec3 position() { return glm::vec3(matrixAt(camera.getViewMatrix())[3]); }
    glm::vec3 axis(int k) { return glm::vec3(matrixAt(camera.getViewMatrix())[k]); }
    void moveObject(float x, float y, float z) { object.getTransform()->setPosition(glm::vec4(x, y, z, 1)); }

    // Declared first, so the scene is built before the object and the camera and outlives them.
    cCameraTestKernel scene;
    cCaptureLog log;
    cObject object;
    cFollowCamera camera;
};

bool near3(const glm::vec3& a, const glm::vec3& b, float tolerance = 1e-4f)
{
    return glm::all(glm::lessThanEqual(glm::abs(a - b), glm::vec3(tolerance)));
}

} // namespace

TEST_F(FollowCamera, TrailsAMovingObjectSixUnitsBehindAndTwoAbove)
{
    camera.setObject(&object);
    camera.setCameraPoint(glm::vec4(10, 0, 0, 0));
    // Each row: where the object stands, where the camera then stands (hand computed). The
    // leash direction is normalized before its height is dropped: from (8, 0, 0) to the object
    // at (2, 1, 3) it is (6, -1, -3) / sqrt(46).
    const float r = 6.0f / std::sqrt(46.0f);
    const struct {
        glm::vec3 object, camera;
    } frames[] = {
        {{0, 0, 0}, {6, 2, 0}},
        {{2, 0, 0}, {8, 2, 0}},
        {{2, 1, 3}, {2 + 6 * r, 3, 3 - 3 * r}},
    };
    // One camera goes through the rows, so each starts from the point the row before left. In the
    // second row the object is only 4 units from the point (6, 0, 0), and the camera is pushed out
    // to 6 again, at x = 8.
    for (const auto& frame : frames) {
        moveObject(frame.object.x, frame.object.y, frame.object.z);
        EXPECT_TRUE(camera.resolve());
        EXPECT_TRUE(near3(position(), frame.camera)) << position().x << " " << position().y << " " << position().z;
        // It looks horizontally at the object, upright.
        const glm::vec3 toObject = glm::normalize(glm::vec3(frame.object.x - position().x, 0, frame.object.z - position().z));
        EXPECT_TRUE(near3(axis(2), toObject));
        EXPECT_TRUE(near3(axis(1), glm::vec3(0, 1, 0)));
    }
}

TEST_F(FollowCamera, KeepsOnlyItsHorizontalSideAndStandsStillOnTheObject)
{
    camera.setObject(&object);
    camera.setCameraPoint(glm::vec4(3, 4, 0, 0));
    camera.resolve();
    // The direction from (3, 4, 0) has length 5, so its horizontal part is 3/5 and the leash gives
    // 6 x 0.6 = 3.6. The kept point loses its height; the 2 units above appear only in the view
    // matrix.
    EXPECT_TRUE(near3(glm::vec3(camera.getCameraPoint()), glm::vec3(3.6f, 0, 0)));
    EXPECT_TRUE(near3(position(), glm::vec3(3.6f, 2, 0)));

    cFollowCamera still;
    // With no camera point set, the camera stands on the object and there is no direction to
    // normalize, so resolve() has to leave the matrix alone.
    still.setObject(&object);
    const glm::mat4 before = matrixAt(still.getViewMatrix());
    EXPECT_TRUE(still.resolve());
    EXPECT_TRUE(nearMatrix(matrixAt(still.getViewMatrix()), before));
}

TEST_F(FollowCamera, StoresTheTuningItUsesAndRefusesCurvePoints)
{
    EXPECT_STREQ(camera.getName(), "Simple Follow Camera");
    EXPECT_EQ(camera.classId, ClassID::CAMERA_FOLLOW);
    camera.setDisplacement(glm::vec4(0, 3, 4, 0));
    // Stored at unit length: (0, 3, 4) has length 5.
    EXPECT_TRUE(nearVector(camera.getDisplacement(), glm::vec4(0, 0.6f, 0.8f, 0)));
    camera.setLag(7, 10);
    camera.setTurn(9);
    EXPECT_EQ(camera.getLag(), 7.0f);
    EXPECT_EQ(camera.getTurn(), 9.0f);
    camera.setCurvePoint(0, 1, 2, 3, 4, 5, 6);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
    camera.setObject(nullptr);
    EXPECT_TRUE(log.contains("i_object != NULL"));

    cRecordingGraph graph;
    camera.insert(&graph, 1);
    EXPECT_TRUE(log.contains("object != NULL"));
    camera.setObject(&object);
    camera.insert(&graph, 7);
    // The insert without an object requested no links. The 7 given to insert goes to the object's
    // link; the link to the space manager has 1.
    EXPECT_EQ(graph.requested, (std::vector<cRecordingGraph::tLink>{{&object, &camera, 7, 0},
                                                                    {&camera, &scene.spaceManager, 1, 0}}));
}

TEST(WheelCamera, SitsAtTheMountPointLookingAlongTheTargetsDirection)
{
    cCameraTestKernel scene;
    cObject target;
    cWheelCamera camera;
    target.getTransform()->setPosition(glm::vec4(5, 0, 0, 1));
    camera.setObject(&target);
    camera.resolve();
    const glm::mat4 world = matrixAt(camera.getViewMatrix());
    EXPECT_TRUE(nearVector(world[3], glm::vec4(6, 0, 0, 1)));
    EXPECT_TRUE(nearVector(world[2], glm::vec4(0, 0, 1, 0)));

    // Turned a quarter about y, the mount point and the view turn with the target; up does not.
    const glm::vec4 rows[3] = {{0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}};
    target.getTransform()->setRotationMatrix(rows);
    camera.setMountPoint(glm::vec4(0, 1, 2, 0));
    camera.resolve();
    const glm::mat4 turned = matrixAt(camera.getViewMatrix());
    // The mount point is turned by the target's rows: 1 x (0, 1, 0) + 2 x (1, 0, 0) = (2, 1, 0),
    // added to the target at (5, 0, 0).
    EXPECT_TRUE(nearVector(turned[3], glm::vec4(7, 1, 0, 1)));
    EXPECT_TRUE(nearVector(turned[2], glm::vec4(1, 0, 0, 0)));
    EXPECT_TRUE(nearVector(turned[1], glm::vec4(0, 1, 0, 0)));
    EXPECT_TRUE(camera.isValid());
}
