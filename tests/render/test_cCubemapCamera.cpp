/*
 * Checks a cube map camera made of six face cameras, each looking along one axis with a 90 degree
 * projection. A face is fetched by its index and resolved before its matrix is read, and it takes
 * its position from the object set on the parent. The parent keeps a projection of its own, with a
 * different far distance from the faces.
 */
#include "cameraTestKernel.h"

#include "engine/render/cCubemapCamera.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

TEST(CubemapCamera, SixFacesLookAlongTheAxesFromTheObject)
{
    cCameraTestKernel scene;
    cCaptureLog log;
    cObject object;
    cCubemapCamera camera;
    EXPECT_STREQ(camera.getName(), "Simple Cubemap Camera");
    // The positive axes come first, so face i + 3 looks the opposite way to face i.
    const glm::vec4 along[6] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {-1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, -1, 0}};
    for (uint8_t i = 0; i < 6; ++i) {
        ICamera* face = camera.getFaceCamera(i);
        ASSERT_NE(face, nullptr);
        face->resolve();
        const glm::mat4 world = matrixAt(face->getViewMatrix());
        EXPECT_TRUE(nearVector(world[2], along[i])) << "face " << int(i);
        // Right-handed axes x, y, z as every camera has them; without an object at the origin.
        EXPECT_TRUE(nearVector(glm::vec4(glm::cross(glm::vec3(world[0]), glm::vec3(world[1])), 0), world[2]));
        EXPECT_TRUE(nearVector(world[3], glm::vec4(0, 0, 0, 1)));
    }
    // Face 2 looks along +z with upright axes, which is no rotation at all.
    EXPECT_TRUE(nearMatrix(matrixAt(camera.getFaceCamera(2)->getViewMatrix()), glm::mat4(1.0f)));
    EXPECT_EQ(camera.getFaceCamera(6), nullptr);
    EXPECT_TRUE(log.contains("faceId < 6"));

    object.getTransform()->setPosition(glm::vec4(1, 2, 3, 1));
    camera.setObject(&object);
    // The face has to be resolved again before it shows the object's position.
    camera.getFaceCamera(4)->resolve();
    EXPECT_TRUE(nearVector(matrixAt(camera.getFaceCamera(4)->getViewMatrix())[3], glm::vec4(1, 2, 3, 1)));
    camera.setObject(nullptr);
}

TEST(CubemapCamera, NinetyDegreeProjectionsWithTheirOwnDefaults)
{
    cCameraTestKernel scene;
    cCaptureLog log;
    cCubemapCamera camera;
    const glm::mat4 face = matrixAt(camera.getFaceCamera(0)->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_FLOAT_EQ(face[0][0], 1.0f);
    EXPECT_FLOAT_EQ(face[1][1], 1.0f);
    // With near 0.1 and far 20 the depth scale is 20 / 19.9 and the offset is -0.1 * 20 / 19.9.
    EXPECT_FLOAT_EQ(face[2][2], 20.0f / 19.9f);
    EXPECT_FLOAT_EQ(face[3][2], -2.0f / 19.9f);
    const glm::mat4 cube = matrixAt(camera.getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    // The parent's own far distance is 100, so its depth scale differs from that of its faces.
    EXPECT_FLOAT_EQ(cube[2][2], 100.0f / 99.9f);
    // A field of view passed in changes nothing: always 90 degrees.
    EXPECT_FLOAT_EQ(matrixAt(camera.getProjectionMatrix(2.0f, 0.3f, 1.0f, 3.0f))[1][1], 1.0f);
    camera.setFov(1.0f);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));

    cRecordingGraph graph;
    camera.insert(&graph, 5);
    camera.insert(&graph, 5);
    // Two inserts give six links, one from the parent to each face.
    EXPECT_EQ(graph.requested.size(), 6u);
    EXPECT_EQ(graph.requested[3], (cRecordingGraph::tLink{&camera, camera.getFaceCamera(3), 5, 0}));
}
