/*
 * Checks a camera posed by a position and three angles in degrees. Setting the position or the
 * rotation rebuilds the world matrix at once, while key events only change the stored angles,
 * which show at the next rebuild. The tests also follow the dirty mark that decides whether
 * resolve does any work, the projection's dependence on the aspect ratio, and the graph links of
 * the camera and its key map. Mouse values and objects are turned down by that key map with a
 * logged assertion.
 */
#include "cameraTestKernel.h"

#include "engine/kernel/IInput.h"
#include "engine/render/cFixedCamera.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>

namespace {

// The rows a fixed camera's world matrix must have for these angles in degrees: turned about x
// by -(x - 90), then about y by -z, then about z by -y (in radians).
glm::mat4 expectedWorld(float x, float y, float z, const glm::vec3& position)
{
    // The factor turns degrees into radians and reverses the direction. Angle z is passed as the
    // turn about y and angle y as the turn about z, so (90, 0, 90) becomes a single turn of -pi/2
    // about y, which looks along -x.
    const float k = -kPi / 180.0f;
    const glm::mat3 r = cCameraBase::rotationFromAngles(k * (x - 90.0f), k * z, k * y);
    return glm::mat4(glm::vec4(r[0], 0), glm::vec4(r[1], 0), glm::vec4(r[2], 0), glm::vec4(position, 1));
}

class FixedCamera : public ::testing::Test {
protected:
    cCameraTestKernel scene;
    cCaptureLog log{ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
    cFixedCamera camera;
};

} // namespace

TEST_F(FixedCamera, StartsUprightAtTheOriginWithAFiftyDegreeLens)
{
    EXPECT_EQ(camera.classId, ClassID::CAMERA_FIXED);
    EXPECT_STREQ(camera.getName(), "");
    EXPECT_EQ(camera.getFov(), FLT_MAX);
    // The matrix starts as the identity although the angles are 0. They take effect with the first
    // rebuild, which then tips the camera.
    EXPECT_EQ(matrixAt(camera.getViewMatrix()), glm::mat4(1.0f));
    // 0.4363323 is 25 degrees in radians, half of the fifty degree lens, so the focal length is
    // about 25.73.
    EXPECT_NEAR(camera.getFocalLength(), 12.0f / std::tan(0.4363323f), 1e-4f);

    // The first projection: aspect 1366/768, near 0, far 1000.
    const float aspect = 1366.0f / 768.0f;
    // The x scale comes out as focal length / 16, about 1.608, whatever the aspect is. Only the y
    // scale grows with it, here to about 2.861.
    const float yScale = aspect * camera.getFocalLength() / 16.0f;
    // A near distance of 0 makes the depth scale 1000 / 1000 = 1 and the offset 0.
    const glm::mat4 expected = rowMatrix({yScale / aspect, 0, 0, 0}, {0, yScale, 0, 0}, {0, 0, 1, 1}, {0, 0, 0, 0});
    const glm::mat4 projection = matrixAt(camera.getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    EXPECT_TRUE(nearMatrix(projection, expected)) << matrixText(projection);
    EXPECT_FLOAT_EQ(camera.getAspectRatio(), aspect);
}

TEST_F(FixedCamera, ProjectionKeepsTheHorizontalScaleOfAFourByThreeFrame)
{
    const float fov = 1.0f;
    camera.setFov(fov);
    // The focal length is 12 * s, so at 4:3 the y scale is 4/3 * 12 * s / 16 = s, about 1.83. That
    // is why 4:3 matches the standard perspective.
    const float s = 1.0f / std::tan(fov / 2.0f);

    // At 4:3 the standard perspective with the camera's field of view; the argument is unused.
    const glm::mat4 standard = matrixAt(camera.getProjectionMatrix(4.0f / 3.0f, 0.3f, 0.5f, 100.0f));
    const glm::mat4 expected =
        rowMatrix({s * 0.75f, 0, 0, 0}, {0, s, 0, 0}, {0, 0, 100.0f / 99.5f, 1}, {0, 0, -50.0f / 99.5f, 0});
    EXPECT_TRUE(nearMatrix(standard, expected)) << matrixText(standard);

    const glm::mat4 wide = matrixAt(camera.getProjectionMatrix(16.0f / 9.0f, 0.3f, 0.5f, 100.0f));
    EXPECT_NEAR(wide[0][0], standard[0][0], 1e-5f);
    // Going from 4:3 to 16:9 multiplies the aspect by 4/3. The y scale follows, from about 1.83 to
    // 2.44, while x stays at about 1.37.
    EXPECT_NEAR(wide[1][1], standard[1][1] * 4.0f / 3.0f, 1e-5f);
    EXPECT_FLOAT_EQ(camera.getAspectRatio(), 16.0f / 9.0f);
}

TEST_F(FixedCamera, PlacingRebuildsTheWorldMatrixAtOnce)
{
    camera.setPosition(glm::vec4(1, 2, 3, 0));
    // Angle x 90 with the others 0 is the upright pose.
    camera.setRotation(90.0f, 0.0f, 0.0f);
    // No resolve comes before this read, so the setters alone must have brought the matrix up to
    // date.
    EXPECT_TRUE(nearMatrix(matrixAt(camera.getViewMatrix()), rowMatrix({1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1})))
        << matrixText(matrixAt(camera.getViewMatrix()));

    // Angle z turns about y: 90 degrees looks along -x.
    camera.setRotation(90.0f, 0.0f, 90.0f);
    const glm::mat4 world = matrixAt(camera.getViewMatrix());
    EXPECT_TRUE(nearMatrix(world, rowMatrix({0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {1, 2, 3, 1}))) << matrixText(world);
    EXPECT_EQ(camera.getRotation(), glm::vec4(90, 0, 90, 0));

    // The view the renderer gets is its inverse: five units ahead is (0, 0, 5).
    const glm::vec4 ahead = glm::inverse(world) * glm::vec4(1 - 5, 2, 3, 1);
    // The point (-4, 2, 3) is five units along -x from the camera at (1, 2, 3).
    EXPECT_TRUE(nearVector(ahead, glm::vec4(0, 0, 5, 1)));

    camera.setRotation(30.0f, 20.0f, -45.0f);
    // Three different angles at once also catch a wrong turning order, which the single turns
    // above cannot show.
    EXPECT_TRUE(nearMatrix(matrixAt(camera.getViewMatrix()), expectedWorld(30, 20, -45, {1, 2, 3})));
}

TEST_F(FixedCamera, ResolvesOnlyWhenDirty)
{
    // Dirty from construction: the first resolve applies the angles (x 0 tips the camera).
    EXPECT_TRUE(camera.resolve());
    EXPECT_TRUE(nearMatrix(matrixAt(camera.getViewMatrix()), expectedWorld(0, 0, 0, {0, 0, 0})));
    EXPECT_FALSE(camera.resolve());

    // A new view direction makes the camera dirty, and one resolve clears that again.
    camera.setViewDirection(glm::vec4(1, 0, 0, 0));
    EXPECT_TRUE(camera.resolve());
    EXPECT_FALSE(camera.resolve());
    camera.setRotation(90.0f, 0.0f, 0.0f);
    // The rotation setter leaves the camera dirty although it has already rebuilt the matrix.
    EXPECT_TRUE(camera.resolve());
    camera.setPosition(glm::vec4(5, 0, 0, 0));
    // The position setter does not mark the camera dirty, yet the new x is already in the matrix:
    // element 12 is the first value of the fourth row.
    EXPECT_FALSE(camera.resolve());
    EXPECT_EQ(camera.getViewMatrix()[12], 5.0f);
}

TEST_F(FixedCamera, KeysTurnTheAnglesForTheNextRebuild)
{
    IInputComponent* input = camera.getInputComponent();
    ASSERT_NE(input, nullptr);
    camera.setRotation(90.0f, 0.0f, 0.0f);
    // Clears the dirty mark left by the rotation setter, so that the later resolve can show that
    // keys do not set it.
    camera.resolve();
    const glm::mat4 before = matrixAt(camera.getViewMatrix());

    struct tCase {
        uint16_t index;
        uint32_t event;
        glm::vec4 change;
    };
    // Indices run in blocks of six, one per control state. Index 8 is 6 + 2, S with Ctrl, at ten
    // times the 0.001 step, and 15 is 12 + 3, D with Shift, at a tenth of it. A release changes
    // nothing.
    const tCase cases[] = {
        {0, IInput::EVENT_PRESS, {-0.001f, 0, 0, 0}},      // W
        {1, IInput::EVENT_HELD, {0, -0.001f, 0, 0}},       // A
        {8, IInput::EVENT_PRESS, {0.01f, 0, 0, 0}},        // Ctrl+S
        {15, IInput::EVENT_PRESS, {0, 0.0001f, 0, 0}},     // Shift+D
        {4, IInput::EVENT_PRESS, {0, 0, 0, 0}},            // Q moves nothing
        {17, IInput::EVENT_HELD, {0, 0, 0, 0}},            // Shift+E neither
        {0, IInput::EVENT_RELEASE, {0, 0, 0, 0}},
    };
    for (const tCase& c : cases) {
        const glm::vec4 angles = camera.getRotation();
        input->handleKeyevent(c.index, c.event);
        // Near 90 a float moves in steps of about 0.0000076, so the difference is rounded. The
        // tolerance allows for that and still lies below the smallest step of 0.0001.
        EXPECT_TRUE(nearVector(camera.getRotation() - angles, c.change, 2e-5f)) << "index " << c.index;
    }
    // Not dirty: the pose only shows the turn at the next rebuild.
    EXPECT_FALSE(camera.resolve());
    EXPECT_EQ(matrixAt(camera.getViewMatrix()), before);
    // Setting the position the camera already has is enough to force a rebuild, so the difference
    // comes from the turned angles alone.
    camera.setPosition(glm::vec4(0.0f));
    EXPECT_NE(matrixAt(camera.getViewMatrix()), before);
}

TEST_F(FixedCamera, KeyMapIsWasdqeWithoutCtrlAndShift)
{
    IInputComponent* input = camera.getInputComponent();
    ASSERT_EQ(input->getNumKeys(), 18);
    const uint16_t codes[6] = {17, 30, 31, 32, 16, 18};
    const uint8_t states[3] = {0, 1, 4};
    // Six codes are repeated for three states: index 8 has codes[2] = 31 and states[1] = 1.
    for (uint16_t i = 0; i < 18; ++i) {
        EXPECT_EQ(input->getKeymapCode(i), codes[i % 6]) << i;
        EXPECT_EQ(input->getControlState(i), states[i / 6]) << i;
    }
    // Valid indices must log nothing. This has to be checked before the two calls below, which log
    // on purpose.
    EXPECT_TRUE(log.lines.empty());

    EXPECT_EQ(input->getKeymapCode(18), 0);
    EXPECT_EQ(input->getControlState(18), 0);
    // Each getter logs its own assertion once and returns 0 for the index just past the end.
    EXPECT_EQ(log.count("cFixedCameraInputComponent::getKeymapCode ASSERT index < nKeymap"), 1) << log.all();
    EXPECT_EQ(log.count("cFixedCameraInputComponent::getControlState ASSERT index < nKeymap"), 1) << log.all();
}

TEST_F(FixedCamera, MouseAndObjectAreNotSupportedByItsKeyMap)
{
    IInputComponent* input = camera.getInputComponent();
    // This key map takes no control values, so the call ends in a logged assertion.
    input->setControlValue(0, 100.0f);
    input->setObject(nullptr);
    EXPECT_TRUE(log.contains("cFixedCameraInputComponent::handleMouseevent ASSERT FAILED")) << log.all();
    EXPECT_TRUE(log.contains("cFixedCameraInputComponent::setObject ASSERT FAILED")) << log.all();
    EXPECT_EQ(input->classId, ClassID::INPUT_COMPONENT);
}

TEST_F(FixedCamera, LinksAfterItsKeyMapWhichFollowsTheTimerAndTheInput)
{
    cRecordingGraph graph;
    IInputComponent* input = camera.getInputComponent();
    camera.insert(&graph, 7);
    // The key map is inserted separately: the camera's insert adds just the link between the two,
    // and this call adds those from the timer and the input. The different numbers, 7 and 5, show
    // which call made which link.
    input->insert(&graph, 5);
    using tLink = cRecordingGraph::tLink;
    const std::vector<tLink> expected = {
        {input, &camera, 7, 0},
        {&scene.timerRoot, input, 5, 0},
        {&scene.input, input, 5, 0},
    };
    EXPECT_EQ(graph.requested, expected);

    camera.remove(&graph);
    input->remove(&graph);
    // Removal goes through the same pairs in the same order, with 0 as the third value.
    const std::vector<tLink> removed = {{input, &camera, 0, 0}, {&scene.timerRoot, input, 0, 0}, {&scene.input, input, 0, 0}};
    EXPECT_EQ(graph.removed, removed);
}
