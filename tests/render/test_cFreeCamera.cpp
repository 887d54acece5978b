/*
 * Feeds key, mouse and pad events to a free camera's input component and checks the pose the
 * camera takes. Events only gather movement and turning; camera.resolve() applies them to the view
 * matrix and uses them up, so a test sends events, resolves, then reads. The scene's timer is set
 * by hand, since axis events scale with its delta and mouse turning depends on its seconds. The
 * record tests press the key at index 28 and compare the text appended to cameras.txt in the
 * working folder.
 */
#include "cameraTestKernel.h"

#include "engine/kernel/IInput.h"
#include "engine/render/cFreeCamera.h"
#include "support/cCaptureLog.h"
#include "support/cFileSizeLimit.h"
#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>

namespace {

constexpr uint32_t PRESS = IInput::EVENT_PRESS;
constexpr uint32_t HELD = IInput::EVENT_HELD;

class FreeCamera : public ::testing::Test {
protected:
    // Members are built in the order they are declared, so camera has to stay above input for this
    // call to reach a finished camera.
    FreeCamera() : input(camera.getInputComponent()) {}

    // The w is forced to 0 so that positions compare directly with the offsets and positions in
    // the tests, which have w = 0.
    glm::vec4 position() { return glm::vec4(glm::vec3(matrixAt(camera.getViewMatrix())[3]), 0.0f); }
    glm::vec4 axis(int k) { return matrixAt(camera.getViewMatrix())[k]; }

    cCameraTestKernel scene;
    // Lines hold the function name before the text, so the tests can check which method logged.
    cCaptureLog log{ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
    cFreeCamera camera;
    IInputComponent* input;
};

// Runs the test in a fresh working folder, for "cameras.txt".
class FreeCameraRecords : public FreeCamera {
protected:
    // The working folder belongs to the whole process, so the old one is kept for the tests that
    // follow.
    FreeCameraRecords() : previousFolder(std::filesystem::current_path()) { std::filesystem::current_path(folder.path); }
    // This body runs before the members are destroyed, so the process has left the temporary
    // folder by the time folder goes.
    ~FreeCameraRecords() override { std::filesystem::current_path(previousFolder); }

    cTempFolder folder;
    std::filesystem::path previousFolder;
};

} // namespace

TEST_F(FreeCamera, IsTheSimpleFreeCameraWithItsKeyMap)
{
    EXPECT_EQ(camera.classId, ClassID::CAMERA_FREE);
    EXPECT_STREQ(camera.getName(), "Simple Free Camera");
    EXPECT_EQ(camera.getFov(), FLT_MAX);
    EXPECT_FLOAT_EQ(camera.getSpeed(), 0.1f);
    ASSERT_NE(input, nullptr);
    ASSERT_EQ(input->getNumKeys(), 46);

    const uint16_t fly[8] = {17, 30, 31, 32, 18, 46, 240, 241};
    const uint8_t states[3] = {0, 1, 4};
    // The first 24 entries are the same eight codes three times, once for each control state:
    // index % 8 picks the code and index / 8 the state. Index 11 is code 3 (32) with state 1, the
    // Ctrl+D of the movement test.
    for (uint16_t i = 0; i < 24; ++i) {
        EXPECT_EQ(input->getKeymapCode(i), fly[i % 8]) << i;
        EXPECT_EQ(input->getControlState(i), states[i / 8]) << i;
    }
    const uint16_t rest[22] = {0, 0, 0, 0, 28, 474, 476, 464, 468, 469, 470, 471, 472, 473, 490, 491, 480, 483, 482, 481, 485, 484};
    for (uint16_t i = 24; i < 46; ++i) {
        EXPECT_EQ(input->getKeymapCode(i), rest[i - 24]) << i;
        EXPECT_EQ(input->getControlState(i), 0) << i;
    }
    // Checked before the next call, which is meant to log: the 46 valid indices must not have
    // logged anything.
    EXPECT_TRUE(log.lines.empty());
    // One past the last entry gives 0 and a logged assert.
    EXPECT_EQ(input->getKeymapCode(46), 0);
    EXPECT_TRUE(log.contains("cFreeCameraInputComponent::getKeymapCode ASSERT index < nKeymap")) << log.all();
    input->setObject(nullptr);
    EXPECT_TRUE(log.contains("cFreeCameraInputComponent::setObject ASSERT FAILED")) << log.all();
}

TEST_F(FreeCamera, KeysMoveInCameraSpaceAtTheNextResolve)
{
    struct tCase {
        uint16_t index;
        uint32_t event;
        glm::vec4 move;
    };
    // Speed 0.1; Ctrl ten times, Shift a tenth of it.
    const tCase cases[] = {
        {0, PRESS, {0, 0, 0.1f, 0}},     // W
        {8, PRESS, {0, 0, 1.0f, 0}},     // Ctrl+W
        {16, HELD, {0, 0, 0.01f, 0}},    // Shift+W
        {1, PRESS, {-0.1f, 0, 0, 0}},    // A
        {2, HELD, {0, 0, -0.1f, 0}},     // S
        {11, PRESS, {1.0f, 0, 0, 0}},    // Ctrl+D
        {4, PRESS, {0, 0.1f, 0, 0}},     // E
        {21, PRESS, {0, -0.01f, 0, 0}},  // Shift+C
        {40, PRESS, {0, 0, 0.1f, 0}},    // pad forward
        {41, HELD, {-0.1f, 0, 0, 0}},
        {42, PRESS, {0, 0, -0.1f, 0}},
        {43, PRESS, {0.1f, 0, 0, 0}},
        {44, PRESS, {0, 0.1f, 0, 0}},
        {45, PRESS, {0, -0.1f, 0, 0}},
        {0, IInput::EVENT_RELEASE, {0, 0, 0, 0}},
        {30, PRESS, {0, 0, 0, 0}},       // an axis binding
    };
    // The camera is not reset between cases, so each move is measured from where the last one
    // ended. No case turns the camera, so its axes stay those of the world and the expected moves
    // can be read as world offsets.
    for (const tCase& c : cases) {
        const glm::vec4 before = position();
        input->handleKeyevent(c.index, c.event);
        // Compared exactly, because the event must not touch the transform at all.
        EXPECT_EQ(position(), before) << "moved before resolve, index " << c.index;
        EXPECT_TRUE(camera.resolve());
        EXPECT_TRUE(nearVector(position() - before, c.move)) << "index " << c.index;
    }
}

TEST_F(FreeCamera, MovementFollowsTheCameraAxes)
{
    // A quarter turn of yaw: the camera looks along +x.
    scene.timer.delta = 1.0f;
    // This axis turns by value x frame time x 2: pi/4 x 1 x 2 is a quarter turn.
    input->handleAxisEvent(38, kPi / 4.0f);
    input->handleKeyevent(8, PRESS);   // Ctrl+W: 1.0 ahead
    camera.resolve();
    EXPECT_NEAR(camera.getYaw(), kPi / 2.0f, 1e-5f);
    EXPECT_TRUE(nearVector(axis(2), glm::vec4(1, 0, 0, 0)));
    // The turn and the move were both waiting for the same resolve. The move uses the turned axes,
    // so "ahead" is +x and not +z.
    EXPECT_TRUE(nearVector(position(), glm::vec4(1, 0, 0, 0)));

    // The deltas were used up: nothing moves at the next resolve.
    camera.resolve();
    EXPECT_TRUE(nearVector(position(), glm::vec4(1, 0, 0, 0)));
    EXPECT_NEAR(camera.getYaw(), kPi / 2.0f, 1e-5f);
}

TEST_F(FreeCamera, AnglesLoseWholeTurnsAtResolve)
{
    scene.timer.delta = 3.5f;
    input->handleAxisEvent(38, 1.0f);    // yaw + 7
    input->handleAxisEvent(39, -1.0f);   // pitch - 7
    camera.resolve();
    // 7 is one whole turn plus about 0.717. The sign stays: -7 becomes about -0.717 and is not
    // brought into 0 to 2 pi.
    EXPECT_NEAR(camera.getYaw(), 7.0f - 2.0f * kPi, 1e-5f);
    EXPECT_NEAR(camera.getPitch(), -7.0f + 2.0f * kPi, 1e-5f);
}

TEST_F(FreeCamera, MouseTurnsOnlyAfterARecentMouseEvent)
{
    scene.timer.seconds = 10.0f;
    // The first values after a pause are only references.
    input->setControlValue(6, 100.0f);
    input->setControlValue(7, 50.0f);
    camera.resolve();
    EXPECT_EQ(camera.getYaw(), 0.0f);
    EXPECT_EQ(camera.getPitch(), 0.0f);

    scene.timer.seconds = 10.2f;
    input->setControlValue(6, 300.0f);
    input->setControlValue(15, 30.0f);   // Ctrl+mouse y
    camera.resolve();
    // 0.001 radians for each unit of mouse travel: (300 - 100) x 0.001.
    EXPECT_NEAR(camera.getYaw(), 0.2f, 1e-6f);
    // Index 15 is measured against the value index 7 left, so the Ctrl entry shares its reference:
    // (30 - 50) x 0.001. Ctrl does not scale the turn as it scales movement.
    EXPECT_NEAR(camera.getPitch(), -0.02f, 1e-6f);

    // More than half a second later: no turn.
    scene.timer.seconds = 10.8f;
    // The last mouse event was at 10.2, 0.6 seconds ago. The step of 600 would otherwise have
    // added 0.6 to the yaw.
    input->setControlValue(6, 900.0f);
    camera.resolve();
    EXPECT_NEAR(camera.getYaw(), 0.2f, 1e-6f);
}

TEST_F(FreeCamera, MouseLookSwitchesBetweenTurningAndTilting)
{
    scene.timer.seconds = 1.0f;
    scene.timer.delta = 0.5f;
    input->setControlValue(7, 0.0f);
    input->handleKeyevent(31, PRESS);
    // The cast is needed because isMouseLook() is asked of the concrete component, while the
    // camera hands out the interface.
    EXPECT_FALSE(static_cast<cFreeCameraInputComponent*>(input)->isMouseLook());

    // Mouse and turning axes do nothing now; axis 29 tilts: a roll of -pi/2 times the tilt.
    input->setControlValue(6, 0.0f);
    // The second value gives a real step of 500 from the reference just set, so a yaw of 0 below
    // shows that the step was ignored and not that it was missing.
    input->setControlValue(6, 500.0f);
    input->handleAxisEvent(34, 1.0f);
    input->handleAxisEvent(29, 1.1f);
    // The dead zone of 0.1 is taken off the value: 1.1 - 0.1.
    EXPECT_NEAR(camera.getTilt(), 1.0f, 1e-6f);
    camera.resolve();
    EXPECT_EQ(camera.getYaw(), 0.0f);
    EXPECT_TRUE(nearVector(axis(0), glm::vec4(0, -1, 0, 0))) << axis(0).x << " " << axis(0).y;
    EXPECT_TRUE(nearVector(axis(2), glm::vec4(0, 0, 1, 0)));
    // A small value is dead: no tilt.
    input->handleAxisEvent(29, 0.05f);
    EXPECT_EQ(camera.getTilt(), 0.0f);

    // Back on: the tilt goes, the axes turn again.
    input->handleAxisEvent(29, 0.6f);
    // Only a press switches; a held key repeats its event and would otherwise flip the mode again
    // and again.
    input->handleKeyevent(31, HELD);
    EXPECT_FALSE(static_cast<cFreeCameraInputComponent*>(input)->isMouseLook());
    input->handleKeyevent(31, PRESS);
    EXPECT_TRUE(static_cast<cFreeCameraInputComponent*>(input)->isMouseLook());
    // The 0.6 sent above had set a tilt, so this 0 comes from the switch.
    EXPECT_EQ(camera.getTilt(), 0.0f);
    input->handleAxisEvent(34, 1.1f);    // (1.1 - 0.1) x 0.5 x 5.5
    camera.resolve();
    EXPECT_NEAR(camera.getYaw(), 2.75f, 1e-5f);
}

TEST_F(FreeCamera, PadAxesMoveScaledByTheFrameTime)
{
    scene.timer.delta = 0.5f;
    // The dead zone goes first, 0.6 - 0.1 = 0.5, which makes +25 along x.
    input->handleAxisEvent(32, 0.6f);    // dx += 0.5 x 0.5 x 100
    input->handleAxisEvent(33, 0.3f);    // dz -= 0.2 x 0.5 x 100
    // The 0.1 is subtracted from a negative value too, so -0.9 counts as -1.0 and gives -25. That
    // cancels the +25 of axis 32 and leaves x at 0.
    input->handleAxisEvent(36, -0.9f);   // dx += -1.0 x 0.5 x 50
    // A value of exactly 0.1 still counts as dead.
    input->handleAxisEvent(37, 0.1f);    // dead
    camera.resolve();
    EXPECT_TRUE(nearVector(position(), glm::vec4(0.0f, 0, -10.0f, 0), 1e-4f)) << position().x << " " << position().z;
}

TEST_F(FreeCamera, DisabledInputIgnoresKeysAndMouseButNotThePad)
{
    camera.setInputEnabled(0);
    scene.timer.seconds = 1.0f;
    scene.timer.delta = 1.0f;
    input->handleKeyevent(8, PRESS);
    input->setControlValue(7, 0.0f);
    input->setControlValue(6, 0.0f);
    input->setControlValue(6, 400.0f);
    input->handleAxisEvent(32, 0.2f);
    camera.resolve();
    EXPECT_EQ(camera.getYaw(), 0.0f);
    // Only the pad is left: (0.2 - 0.1) x 1.0 x 100 = 10 along x. Ctrl+W would have shown as 1
    // along z.
    EXPECT_TRUE(nearVector(position(), glm::vec4(10.0f, 0, 0, 0), 1e-4f));
}

TEST_F(FreeCamera, PlacingGoesToTheTransformUntilTheNextResolve)
{
    camera.setPosition(glm::vec4(4, 5, 6, 0));
    EXPECT_EQ(position(), glm::vec4(4, 5, 6, 0));
    const glm::vec4 rows[3] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}};
    camera.setRotationMatrix(rows);
    EXPECT_EQ(axis(2), glm::vec4(-1, 0, 0, 0));
    // The camera's own angles (all 0) take over again.
    camera.resolve();
    EXPECT_TRUE(nearVector(axis(2), glm::vec4(0, 0, 1, 0)));
    // The position placed through the transform is kept; only the rotation is built anew from the
    // angles.
    EXPECT_EQ(position(), glm::vec4(4, 5, 6, 0));
}

TEST_F(FreeCamera, KeepsTheFirstFieldOfViewAsItsOwn)
{
    camera.getProjectionMatrix(2.0f, kPi / 2.0f, 1.0f, 3.0f);
    // The field of view was FLT_MAX until this first call, which stores the angle it is given.
    EXPECT_FLOAT_EQ(camera.getFov(), kPi / 2.0f);
    const glm::mat4 projection = matrixAt(camera.getProjectionMatrix(1.0f, 0.3f, 1.0f, 3.0f));
    // 1 / tan(pi/4) = 1, so the stored angle is used and the 0.3 of the second call is ignored.
    // The aspect ratio does follow the latest call.
    EXPECT_NEAR(projection[1][1], 1.0f, 1e-6f);
    EXPECT_NEAR(projection[0][0], 1.0f, 1e-6f);
    EXPECT_FLOAT_EQ(camera.getAspectRatio(), 1.0f);
}

TEST_F(FreeCamera, LinksOnceWithItsKeyMap)
{
    cRecordingGraph graph;
    // Removing a camera that was never inserted must request nothing.
    camera.remove(&graph);
    EXPECT_TRUE(graph.removed.empty());

    camera.insert(&graph, 9);
    camera.insert(&graph, 9);
    using tLink = cRecordingGraph::tLink;
    const std::vector<tLink> expected = {
        {input, &camera, 1, 0},
        {&scene.input, input, 1, 0},
        {&camera, &scene.spaceManager, 1, 0},
    };
    // Two inserts make one set of links. The links run from the scene's input to the component, on
    // to the camera and then to the space manager, and the 9 given to insert appears in none of
    // them.
    EXPECT_EQ(graph.requested, expected);

    camera.remove(&graph);
    camera.remove(&graph);
    const std::vector<tLink> removed = {{input, &camera, 0, 0}, {&scene.input, input, 0, 0}, {&camera, &scene.spaceManager, 0, 0}};
    EXPECT_EQ(graph.removed, removed);
}

TEST_F(FreeCameraRecords, EnterAppendsNumberedRecordsToCamerasTxt)
{
    folder.write("cameras.txt", "earlier\n");
    camera.setPosition(glm::vec4(1.5f, -2.0f, 3.5f, 0.0f));
    camera.resolve();
    input->handleKeyevent(28, PRESS);
    input->handleKeyevent(28, HELD);     // only a press writes
    const glm::vec4 rows[3] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}};
    // No resolve follows, since that would put back the rotation of the camera's own angles. The
    // second record therefore shows that rows and position are read from the transform as it
    // stands: row 0 gives Rot02 = 1 and row 2 gives Rot20 = -1.
    camera.setRotationMatrix(rows);
    camera.setPosition(glm::vec4(-10.25f, 0.0f, 7.0f, 0.0f));
    input->handleKeyevent(28, PRESS);

    const std::string expected =
        "earlier\n"
        "tvCam0Name=tvCameara0\n"
        "tvCam0PosX=1.500000\n"
        "tvCam0PosY=-2.000000\n"
        "tvCam0PosZ=3.500000\n"
        "freeCamera0Name=freeCamera0\n"
        "freeCamera0PosX=1.500000\n"
        "freeCamera0PosY=-2.000000\n"
        "freeCamera0PosZ=3.500000\n"
        "freeCamera0Rot00=1.000000\n"
        "freeCamera0Rot01=0.000000\n"
        "freeCamera0Rot02=0.000000\n"
        "freeCamera0Rot10=0.000000\n"
        "freeCamera0Rot11=1.000000\n"
        "freeCamera0Rot12=0.000000\n"
        "freeCamera0Rot20=0.000000\n"
        "freeCamera0Rot21=0.000000\n"
        "freeCamera0Rot22=1.000000\n"
        "\n"
        "tvCam1Name=tvCameara1\n"
        "tvCam1PosX=-10.250000\n"
        "tvCam1PosY=0.000000\n"
        "tvCam1PosZ=7.000000\n"
        "freeCamera1Name=freeCamera1\n"
        "freeCamera1PosX=-10.250000\n"
        "freeCamera1PosY=0.000000\n"
        "freeCamera1PosZ=7.000000\n"
        "freeCamera1Rot00=0.000000\n"
        "freeCamera1Rot01=0.000000\n"
        "freeCamera1Rot02=1.000000\n"
        "freeCamera1Rot10=0.000000\n"
        "freeCamera1Rot11=1.000000\n"
        "freeCamera1Rot12=0.000000\n"
        "freeCamera1Rot20=-1.000000\n"
        "freeCamera1Rot21=0.000000\n"
        "freeCamera1Rot22=0.000000\n"
        "\n";
    EXPECT_EQ(folder.read("cameras.txt"), expected);
    EXPECT_EQ(static_cast<cFreeCameraInputComponent*>(input)->getNumRecords(), 2u);

    // The position is echoed on the render channel from the key handler.
    EXPECT_TRUE(log.contains("cFreeCameraInputComponent::handleKeyevent    1.5   -2.0    3.5")) << log.all();
    // -10.25 lies exactly between two values at one decimal and is printed as -10.2.
    EXPECT_TRUE(log.contains("cFreeCameraInputComponent::handleKeyevent  -10.2    0.0    7.0")) << log.all();
}

// A record refused for its size (a file-size limit, as a full disk) is not left cut short at
// the file's end: the file holds what it held, and the log says why.
TEST_F(FreeCameraRecords, ARecordRefusedForItsSizeLeavesCamerasTxtAsItWas)
{
    folder.write("cameras.txt", "earlier\n");
    {
        // The file already holds 8 bytes, so 56 more would fit: enough for the first lines of a
        // record but not for the whole. The braces end the limit before the file is read back.
        cFileSizeLimit limit(64);
        // Without a working limit the record would be written in full and the checks below would
        // say nothing about a refusal.
        ASSERT_TRUE(limit.set);
        input->handleKeyevent(28, PRESS);
    }
    EXPECT_EQ(folder.read("cameras.txt"), "earlier\n");
    // A refused record is not counted.
    EXPECT_EQ(static_cast<cFreeCameraInputComponent*>(input)->getNumRecords(), 0u);
    EXPECT_TRUE(log.contains("Cannot write cameras.txt (File too large): no camera record written")) << log.all();
}

TEST_F(FreeCameraRecords, RecordIsNotWrittenWhenCamerasTxtCannotBeOpened)
{
    // A folder of that name makes opening the file for writing fail whatever rights the user
    // running the test has.
    std::filesystem::create_directory(folder / "cameras.txt");
    input->handleKeyevent(28, PRESS);
    EXPECT_EQ(static_cast<cFreeCameraInputComponent*>(input)->getNumRecords(), 0u);
    EXPECT_TRUE(std::filesystem::is_directory(folder / "cameras.txt"));
    EXPECT_TRUE(log.contains("cameras.txt")) << log.all();
}
