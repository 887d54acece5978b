// The racing chase camera: its field of view and blur from the speed curve, the published block,
// the end value's bounds and the frontal shake.

#include "cindervaleCarTestSupport.h"

#include <glm/gtc/constants.hpp>

#include <cfloat>

namespace cCindervaleFollowCameraTests {

const float IDENTITY_ROWS[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};

class CindervaleFollowCamera : public cCindervaleCarTest {
protected:
    // Two updates: the second with the car moved by the displacement of the speed (km/h).
    void driveAt(cCindervaleFollowCamera& camera, float kmh)
    {
        const float start[3] = {0.0f, 0.0f, 0.0f};
        const float moved[3] = {kmh / 180.0f, 0.0f, 0.0f};
        camera.update(start, IDENTITY_ROWS, 0.0f, false, false);
        camera.update(moved, IDENTITY_ROWS, 0.0f, false, false);
    }
};

TEST_F(CindervaleFollowCamera, FieldOfViewFollowsTheSpeedCurve)
{
    const struct {
        float kmh;
        float fovDegrees;
        float blur;
    } cases[] = {{0.0f, 60.0f, 100.0f}, {50.0f, 70.0f, 150.0f}, {150.0f, 90.0f, 250.0f}, {300.0f, 100.0f, 300.0f}};
    for (const auto& c : cases) {
        cCindervaleFollowCamera camera;
        camera.setCurvePoint(0, 0.0f, 60.0f, 100.0f, 1.0f, 1.0f, 1.0f);
        camera.setCurvePoint(1, 100.0f, 80.0f, 200.0f, 1.0f, 1.0f, 1.0f);
        camera.setCurvePoint(2, 200.0f, 100.0f, 300.0f, 1.0f, 1.0f, 1.0f);
        driveAt(camera, c.kmh);
        ASSERT_NE(camera.getStruct(), nullptr);
        EXPECT_NEAR(camera.getStruct()->fov, glm::radians(c.fovDegrees), 1e-4f) << c.kmh;
        EXPECT_NEAR(camera.getStruct()->motionBlurFactor, c.blur, 1e-2f) << c.kmh;
        EXPECT_NEAR(camera.getSpeed(), c.kmh, 1e-2f);
    }
}

TEST_F(CindervaleFollowCamera, WithoutCurvePointsTheFovIsZeroAndTheHoldKeepsTheBlur)
{
    cCindervaleFollowCamera camera;
    EXPECT_EQ(camera.getStruct()->fov, FLT_MAX);
    driveAt(camera, 100.0f);
    EXPECT_EQ(camera.getStruct()->fov, 0.0f);
    camera.setCurvePoint(0, 0.0f, 60.0f, 500.0f, 1.0f, 1.0f, 1.0f);
    camera.setHoldStruct(true);
    timer.delta = 0.5f;
    driveAt(camera, 100.0f);
    EXPECT_EQ(camera.getStruct()->motionBlurFactor, 0.0f);
    EXPECT_EQ(camera.getStruct()->deltaTime, 0.0f);
    camera.setHoldStruct(false);
    driveAt(camera, 100.0f);
    EXPECT_EQ(camera.getStruct()->motionBlurFactor, 500.0f);
    EXPECT_EQ(camera.getStruct()->deltaTime, 0.5f);
}

TEST_F(CindervaleFollowCamera, DrivingBackwardsSwingsTheCameraToTheFrontWithinItsLimits)
{
    cCindervaleFollowCamera camera;
    camera.setCurvePoint(0, 0.0f, 60.0f, 0.0f, 1.0f, 1.0f, 1.0f);
    camera.setForwardToReverseLag(1.0f);
    camera.setReverseToForwardLag(0.8f);
    float x = 0.0f;
    for (int step = 0; step < 300; step++) {
        x -= 0.2f;
        const float position[3] = {x, 0.0f, 0.0f};
        camera.update(position, IDENTITY_ROWS, 0.0f, false, true);
        ASSERT_GE(camera.getEndValue(), -0.8f);
        ASSERT_LE(camera.getEndValue(), 1.0f);
    }
    EXPECT_FLOAT_EQ(camera.getEndValue(), -0.8f);
}

TEST_F(CindervaleFollowCamera, TheCameraStandsBehindTheCarAndLooksAlongIt)
{
    cCindervaleFollowCamera camera;
    camera.setCurvePoint(0, 0.0f, 60.0f, 0.0f, 4.0f, 1.0f, 1.0f);
    camera.setDisplacement(glm::vec4(-4.0f, 1.5f, 0.0f, 0.0f));
    camera.setView(glm::vec4(0.0f, 0.5f, 0.0f, 0.0f));
    camera.setLag(1.0f, 1.0f);
    // The car's rows: row 0 forward (+x), row 1 up, row 2 to the side; the displacement's x
    // runs along the car, negative behind it.
    const float rows[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
    float x = 0.0f;
    for (int step = 0; step < 50; step++) {
        x += 0.3f;
        const float position[3] = {x, 0.0f, 0.0f};
        camera.update(position, rows, 0.0f, false, false);
    }
    const float* view = camera.getViewMatrix();
    // Row 3 is the camera's position, row 2 its forward axis: behind the car, above the road,
    // looking forward and a little down at it.
    EXPECT_LT(view[12], x - 2.0f);
    EXPECT_NEAR(view[14], 0.0f, 0.01f);
    EXPECT_GT(view[13], 0.5f);
    EXPECT_GT(view[8], 0.8f);
    EXPECT_LT(view[9], 0.0f);
}

} // namespace cCindervaleFollowCameraTests
