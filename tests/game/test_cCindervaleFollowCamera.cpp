// The racing chase camera: its field of view and blur from the speed curve, the published block,
// the end value's bounds and the frontal shake; among other cars on the physics world, it keeps
// out of a car close behind.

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

// Our car noses up a rise with another car close behind it on the level, as when the road
// climbs or a touch lifts the car's front: the chase camera, tuned as the sample cars' near one,
// would stand in the other car's cabin.
class CindervaleFollowCameraAmongCars : public ::testing::Test, public cindervaletest::cCindervaleTrackWorld {
protected:
    // The rise climbs along +x from its foot across the x axis at x = 0.
    static constexpr float RISE_DEGREES = 8.0f;
    static constexpr float OURS_AT = 2.2f;
    // 5.6 between the two cars' centres, 1.4 between their bodies (4.2 long): the camera
    // stands over the other car's cabin.
    static constexpr float OTHER_AT = OURS_AT - 5.6f;
    // The tallest sample car's roof over its origin (the hubs' height), and the camera's near
    // plane: a camera lower than that over the car's body sees its inside.
    static constexpr float TALLEST_ROOF = 1.47f;
    static constexpr float NEAR_PLANE = 0.1f;
    static constexpr float OTHER_HALF_LENGTH = 2.1f;

    void SetUp() override
    {
        const float a = glm::radians(RISE_DEGREES);
        const float rows[12] = {std::cos(a), std::sin(a), 0, 0, -std::sin(a), std::cos(a), 0, 0, 0, 0, 1, 0};
        const glm::vec3 half(10.0f, 0.5f, 3.0f);
        // A slab whose top face starts at the ground at x = 0.
        const glm::vec3 centre = glm::vec3(std::cos(a), std::sin(a), 0.0f) * half.x -
                                 glm::vec3(-std::sin(a), std::cos(a), 0.0f) * half.y;
        world.body(world.block(-half, half), false, 1, centre, rows);
        tuneAsTheNearCamera(camera);
    }
    void TearDown() override
    {
        if (ours)
            ours->data->followCameras[0] = nullptr;
    }

    // The near chase camera of the sample cars: their camera file with the car file's offsets.
    static void tuneAsTheNearCamera(cCindervaleFollowCamera& camera)
    {
        camera.setDisplacement(glm::vec4(-6.5f, 2.8f, 0.0f, 0.0f));
        camera.setView(glm::vec4(0.0f, 2.2f, 0.0f, 0.0f));
        camera.setTurn(2.0f);
        camera.setLag(4.0f, 10.0f);
        camera.setCurvePoint(0, 0.0f, 60.0f, 0.0f, 1.0f, 1.0f, 1.0f);
        camera.setCurvePoint(1, 100.0f, 66.0f, 300.0f, 1.08f, 1.0f, 1.0f);
        camera.setCurvePoint(2, 250.0f, 75.0f, 800.0f, 1.15f, 1.0f, 1.0f);
        camera.setNitroCurvePoint(0, 0.0f, 1.0f, 1.0f, 1.0f, 1.0f);
        camera.setNitroCurvePoint(1, 1.0f, 1.15f, 1.5f, 1.0f, 1.0f);
        camera.setShakeFactor(2.0f, 2.0f);
        camera.setCollisionShake(0.5f, 2.0f, 2.0f, 200.0f, 200.0f);
    }
    // A car facing +x with its handbrake on, in the group given (2 a player's, 3 the computer's).
    tCar& parkedCar(float x, float y, int32_t group)
    {
        tCar& car = addCar(0.0f);
        car.physics->setMode(group);
        const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        const float position[4] = {x, y, 0.0f, 1.0f};
        car.physics->setPose(position, rows);
        car.data->keyHandbrake = 1.0f;
        return car;
    }
    // The car the camera follows, as the game hands it its chassis.
    void placeOurs(float x, float y)
    {
        ours = &parkedCar(x, y, 2);
        ours->data->followCameras[0] = &camera;
        camera.setObject(ours->physics->getChassisObject());
    }
    glm::vec3 cameraAt()
    {
        const float* view = camera.getViewMatrix();
        return glm::vec3(view[12], view[13], view[14]);
    }
    glm::vec3 cameraForward()
    {
        const float* view = camera.getViewMatrix();
        return glm::vec3(view[8], view[9], view[10]);
    }
    static glm::vec3 inFrameOf(const tCar& car, const glm::vec3& point)
    {
        const float* r = car.data->worldRotation;
        const glm::vec3 d = point - glm::vec3(car.data->worldPosition[0], car.data->worldPosition[1],
                                              car.data->worldPosition[2]);
        return glm::vec3(glm::dot(d, glm::vec3(r[0], r[1], r[2])), glm::dot(d, glm::vec3(r[3], r[4], r[5])),
                         glm::dot(d, glm::vec3(r[6], r[7], r[8])));
    }
    glm::vec3 ourPosition() const
    {
        return glm::vec3(ours->data->worldPosition[0], ours->data->worldPosition[1], ours->data->worldPosition[2]);
    }

    cCindervaleFollowCamera camera;
    tCar* ours = nullptr;
};

TEST_F(CindervaleFollowCameraAmongCars, ACarCloseBehindIsNotWhereTheCameraStandsAndItComesDownOnceTheCarLeaves)
{
    // Where the camera stands on the rise with no other car about.
    placeOurs(OURS_AT, 0.9f);
    run(3.0f);
    const glm::vec3 alone = cameraAt() - ourPosition();
    ASSERT_GT(ours->data->worldRotation[1], std::sin(glm::radians(RISE_DEGREES - 2.0f))) << "our car on the rise";

    // The same with the other car behind, on the level: the camera would stand in its cabin.
    tCar& other = parkedCar(OTHER_AT, 0.6f, 3);
    run(3.0f);
    const glm::vec3 wouldBe = inFrameOf(other, ourPosition() + alone);
    ASSERT_LT(std::fabs(wouldBe.x), OTHER_HALF_LENGTH);
    ASSERT_LT(wouldBe.y, TALLEST_ROOF) << "the camera would be inside the other car";
    const glm::vec3 among = inFrameOf(other, cameraAt());
    EXPECT_NEAR(among.x, wouldBe.x, 0.05f);
    EXPECT_NEAR(among.z, wouldBe.z, 0.05f);
    EXPECT_GT(among.y, TALLEST_ROOF + NEAR_PLANE) << "over the other car's roof";
    // It still looks at our car.
    EXPECT_GT(glm::dot(cameraForward(), glm::normalize(ourPosition() - cameraAt())), 0.95f);

    // The other car drives off: the camera comes down to its place again with its lag, not in
    // one jump.
    const float lifted = cameraAt().y - ourPosition().y;
    const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    const float away[4] = {OTHER_AT, 0.6f, 30.0f, 1.0f};
    other.physics->setPose(away, rows);
    float largestDrop = 0.0f;
    float height = lifted;
    for (int step = 0; step < 100; step++) {
        frame();
        const float now = cameraAt().y - ourPosition().y;
        largestDrop = std::max(largestDrop, height - now);
        height = now;
    }
    EXPECT_NEAR(height, alone.y, 0.02f);
    EXPECT_LT(largestDrop, (lifted - alone.y) / 3.0f);
}

// A camera whose offset puts it straight over its own car: its own body is no other car.
TEST_F(CindervaleFollowCameraAmongCars, ACameraOverItsOwnCarStaysWhereItsOffsetPutsIt)
{
    camera.setDisplacement(glm::vec4(0.0f, 2.0f, 0.0f, 0.0f));
    camera.setView(glm::vec4(1.0f, 0.0f, 0.0f, 0.0f));
    placeOurs(-5.0f, 0.6f);
    run(2.0f);
    const glm::vec3 over = inFrameOf(*ours, cameraAt());
    // The look target a unit ahead (the view point's x) and 0.7 below the car; the offset's 2
    // at nine tenths above it: 0.2 over the car's box.
    EXPECT_NEAR(over.x, 1.0f, 0.05f);
    EXPECT_NEAR(over.y, 0.9f * 2.0f - 0.7f, 0.05f);
}

} // namespace cCindervaleFollowCameraTests
