/*
 * Checks how a sun camera cuts the main camera's depth into slices, turns the slice ends into
 * projected depths and fits a light camera around each slice. The fixture gives the main camera
 * its pose and projection before handing it to the sun camera. Tests then change a setting, call
 * resolve and read the results, since the splits and light matrices are worked out there. The last
 * test builds its own cameras to cover the split count and a single slice.
 */
#include "cameraTestKernel.h"

#include "engine/base/cOptions.h"

#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cLightComponent.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

class SunCamera : public ::testing::Test {
protected:
    SunCamera()
    {
        main.setPosition(glm::vec4(0, 10, 0, 1));
        main.setRotation(100, 0, 30);
        main.resolve();
        // The corner test relies on these values: half of this field of view is the 0.5 in its
        // tangent, and the aspect 1.5 below widens its corners.
        main.setFov(1.0f);
        main.getProjectionMatrix(1.5f, 1.0f, 0.5f, 500.0f);
        sun.setMainCamera(&main);
    }

    cCameraTestKernel scene;
    cCaptureLog log;
    // The sun camera is given this object's address. Declared first, main is destroyed after sun.
    cFixedCamera main;
    cCameraSunCascaded_v2 sun;
};

} // namespace

TEST_F(SunCamera, SplitDepthsIncreaseAndTheLastIsTheShadowDistanceProjected)
{
    const float n = 0.5f, z = 500.0f;
    sun.resolve();
    const float* depths = sun.getSplitDepths();
    // Far ends of the three slices. With near 0.5 and far 500 they project to about 0.951, 0.988
    // and 0.998, so most of the depth range is used up by the first slice.
    const float ends[3] = {10.0f, 40.0f, 200.0f};
    for (int i = 0; i < 3; ++i)
        EXPECT_NEAR(depths[i], z * (ends[i] - n) / (ends[i] * (z - n)), 1e-5f) << i;
    EXPECT_LT(depths[0], depths[1]);
    EXPECT_LT(depths[1], depths[2]);
    // Three slices leave the fourth entry at zero.
    EXPECT_EQ(depths[3], 0.0f);

    sun.setShadowDistance(300.0f);
    sun.resolve();
    // The pointer was fetched before the second resolve, so the new depth, about 0.9993, has to
    // appear in the same array.
    EXPECT_NEAR(depths[2], z * (300.0f - n) / (300.0f * (z - n)), 1e-5f);
    // The slices: 1-10, 10-40, 40-300 of the main camera's depth.
    EXPECT_EQ(sun.getSliceCamera(0)->getNearDistance(), 1.0f);
    EXPECT_EQ(sun.getSliceCamera(2)->getFarDistance(), 300.0f);
}

TEST_F(SunCamera, TheOptionsShadowDistanceReachesTheSunCamera)
{
    cOptions options;
    // Registered before the values change, so the setters themselves have to pass the distances
    // on.
    options.addSunCamera(&sun);
    options.setShadowDistance(300.0f);
    options.setShadowSplitDistance(2.0f);
    EXPECT_EQ(sun.getShadowDistance(), 300.0f);
    EXPECT_EQ(sun.getShadowSplitDistance(), 2.0f);
    sun.resolve();
    EXPECT_EQ(sun.getSliceCamera(2)->getFarDistance(), 300.0f);
}

TEST_F(SunCamera, EachLightCameraFitsItsSliceIntoTheUnitBox)
{
    sun.resolve();
    // Without a light the sun shines along normalize(0, 1, 0.8).
    EXPECT_TRUE(nearVector(glm::vec4(sun.getSunDirection(), 0), glm::vec4(0, 0.780869f, 0.624695f, 0), 1e-5f));
    const glm::mat4 world = matrixAt(main.getViewMatrix());
    const float t = std::tan(0.5f);
    for (uint8_t i = 0; i < 3; ++i) {
        ICamera* light = sun.getCameraSplitForRender(i);
        EXPECT_EQ(light, sun.getCameraSplitForSceneManager(i));
        // The view matrix is the identity, so the projection alone must carry world points into
        // the light's box. That is why the corners below are multiplied by it directly.
        EXPECT_TRUE(nearMatrix(matrixAt(light->getViewMatrix()), glm::mat4(1.0f)));
        const glm::mat4 fitted = matrixAt(light->getProjectionMatrix(0, 0, 0, 0));
        const float distances[2] = {sun.getSliceCamera(i)->getNearDistance(), sun.getSliceCamera(i)->getFarDistance()};
        for (float s : distances)
            for (int corner = 0; corner < 4; ++corner) {
                // Half the slice's height and width at distance s: at s = 10 they are about 5.46
                // and 8.19.
                const float h = t * s, w = h * 1.5f;
                // Bit 0 of corner picks the side and bit 1 picks top or bottom, so 0 to 3 visits
                // all four corners.
                const glm::vec3 local((corner & 1 ? w : -w), (corner & 2 ? h : -h), s);
                const glm::vec4 point = world * glm::vec4(local, 1.0f);
                const glm::vec4 q = fitted * point;
                EXPECT_LE(std::abs(q.x), 1.0001f);
                EXPECT_LE(std::abs(q.y), 1.0001f);
                // Depth runs from 0 to 1, unlike x and y, which run from -1 to 1. The small
                // margins allow for rounding of corners that lie on the box's faces.
                EXPECT_GE(q.z, -1e-4f);
                EXPECT_LE(q.z, 1.0001f);
            }
    }
    EXPECT_EQ(sun.getCameraSplitForRender(3), nullptr);
    EXPECT_TRUE(log.contains("split < nSplit"));
}

TEST_F(SunCamera, TheLightsSecondAxisIsTheSunDirection)
{
    cLightComponent light;
    float* m = light.getMatrixPointer();
    // Elements 4 to 6 are the first three values of the matrix's second row.
    m[4] = 1.0f;
    m[5] = 0.0f;
    m[6] = 0.0f;
    sun.setLight(&light);
    sun.resolve();
    EXPECT_TRUE(nearVector(glm::vec4(sun.getSunDirection(), 0), glm::vec4(1, 0, 0, 0)));
}

TEST(SunCameraSplits, AFifthSplitIsRefusedAndSlicesUseTheirOwnPerspective)
{
    cCameraTestKernel scene;
    cCaptureLog log;
    cCameraSunCascaded_v2 five(5);
    EXPECT_TRUE(log.contains("splits <= MAX_NUM_VIEW_FRUSTUM_SPLIT"));
    // A refused count falls back to the default, while 4 is accepted below.
    EXPECT_EQ(five.getNumSplits(), cCameraSunCascaded_v2::DEFAULT_SPLITS);
    cCameraSunCascaded_v2 four(4);
    EXPECT_EQ(four.getNumSplits(), 4);
    four.resolve();

    cCameraSunCascadedSplit slice;
    // The larger value acts as the far end: 40 / (40 - 10) is the depth scale expected below.
    slice.setSliceRange(40.0f, 10.0f);
    const glm::mat4 p = matrixAt(slice.getProjectionMatrix(1, 1, 1, 1));
    // Half of a 70 degree field of view, in radians. The x scale is divided by 1.33, so the four
    // arguments of 1 have no influence.
    const float cot35 = 1.0f / std::tan(35.0f * 0.017453292f);
    EXPECT_FLOAT_EQ(p[1][1], cot35);
    EXPECT_FLOAT_EQ(p[0][0], cot35 * 0.7518797f);
    EXPECT_FLOAT_EQ(p[2][2], 40.0f / 30.0f);
    EXPECT_EQ(slice.getTransform(), nullptr);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));

    cRecordingGraph graph;
    four.insert(&graph, 1);
    EXPECT_TRUE(log.contains("camera != NULL"));
    // With no main camera set, insert logs the assertion and asks for no links.
    EXPECT_TRUE(graph.requested.empty());
}
