// The castle camera: a fixed orthographic view of one unit per pixel over the screen.

#include "engine/base/cProjection.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/cBrastelCamera.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>

namespace cBrastelCameraTests {

// Registers factories for the transform and the projection with the local kernel before a test
// body builds its camera, so both classes can be made by then. The log collects the asserts that
// refused calls raise.
class BrastelCamera : public ::testing::Test {
protected:
    BrastelCamera()
    {
        local.kernel.install(ClassID::TRANSFORM, kernelFactory<cTransform>, false);
        local.kernel.install(ClassID::PROJECTION, kernelFactory<cProjection>, false);
    }

    // A screen point in pixels through the camera's view and projection to normalised device
    // coordinates (x and y from -1 to 1, y up).
    static glm::vec2 toDevice(cBrastelCamera& camera, float x, float y)
    {
        glm::mat4 world, projection;
        std::memcpy(&world[0][0], camera.getViewMatrix(), sizeof(world));
        std::memcpy(&projection[0][0], camera.getProjectionMatrix(1.0f, 1.0f, 0.1f, 100.0f), sizeof(projection));
        // The matrix named view holds the camera's placement in the world, so it is inverted to
        // bring a world point into camera space. For a screen 1280 wide, x = 0 becomes 0 - 640 =
        // -640, and the scale 2 / 1280 makes that -1.
        const glm::vec4 clip = projection * glm::inverse(world) * glm::vec4(x, y, 60.0f, 1.0f);
        return glm::vec2(clip) / clip.w;
    }

    cLocalKernel local;
    cCaptureLog log;
};

TEST_F(BrastelCamera, ShowsTheScreenOnePixelPerUnit)
{
    cBrastelCamera camera(1280, 800);
    EXPECT_EQ(camera.classId, ClassID::CAMERA);
    ASSERT_NE(camera.getTransform(), nullptr);
    const float* world = camera.getViewMatrix();
    // Column by column: no rotation or scale, and the translation in elements 12 to 14 is half the
    // screen size, 1280 / 2 and 800 / 2.
    const float expected[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 640, 400, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(world[i], expected[i]) << i;
    const glm::vec2 lowerLeft = toDevice(camera, 0, 0);
    const glm::vec2 upperRight = toDevice(camera, 1280, 800);
    EXPECT_FLOAT_EQ(lowerLeft.x, -1.0f);
    EXPECT_FLOAT_EQ(lowerLeft.y, -1.0f);
    EXPECT_FLOAT_EQ(upperRight.x, 1.0f);
    EXPECT_FLOAT_EQ(upperRight.y, 1.0f);
    EXPECT_EQ(camera.getInputComponent(), nullptr);
}

TEST_F(BrastelCamera, RefusesTimerAndFieldOfViewAndIgnoresProjectionArguments)
{
    cBrastelCamera camera(1024, 768);
    float before[16];
    // Copied out, because comparing two returned pointers to the same storage would prove nothing.
    std::memcpy(before, camera.getProjectionMatrix(1.6f, 0.8f, 0.1f, 4000.0f), sizeof(before));
    const float* again = camera.getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
    EXPECT_EQ(std::memcmp(before, again, sizeof(before)), 0);
    // Device coordinates span 2 units, from -1 to 1, over the 1024 pixels of the width.
    EXPECT_FLOAT_EQ(before[0], 2.0f / 1024.0f);
    EXPECT_FLOAT_EQ(before[5], 2.0f / 768.0f);

    camera.setFov(1.0f);
    camera.setTimer(nullptr);
    // One assert from each of the two setters; the checks after this show that neither changed the
    // camera.
    EXPECT_EQ(log.count("ASSERT FAILED"), 2) << log.all();
    EXPECT_EQ(camera.getFov(), 0.0f);
    EXPECT_EQ(std::memcmp(before, camera.getProjectionMatrix(2.0f, 2.0f, 1.0f, 10.0f), sizeof(before)), 0);
}

} // namespace cBrastelCameraTests
