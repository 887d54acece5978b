// The animation-curve editor: saving, its keys, the timeline under the mouse, point handles in
// the scene, preview and undo, driven frame by frame as the input system drives it.

#include "engine/base/IAnimatedCamera.h"
#include "engine/base/ICamera.h"
#include "engine/base/cAnimCurve.h"
#include "engine/base/cAnimCurveEditor.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplaySystem.h"

#include "base/sceneTestSupport.h"
#include "support/cCaptureLog.h"
#include "support/cTempFolder.h"

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace {

// Drives the curve editor without a window: a hand-built kernel registry, a 4096-sized replay
// system and two stub cameras stand in for the engine. Each test builds a scene, feeds it mouse
// values and key events, and reads back the curve, the status text or what the animated camera was
// told. Mouse places are shares of the screen, turned into pixels with the two sizes below. A
// frame counts as 0.1 s, so drag distances, double clicks and the lock after adding a point are
// all counted in frames. The save tests also change the process's current folder, because curves
// are written to a relative path.
constexpr float WIDTH = 1280.0f, HEIGHT = 800.0f;

// A camera at a set pose with a left-handed perspective, as the engine's cameras answer.
class cPoseCamera : public ICamera, public IAnimatedCamera {
public:
    cPoseCamera()
    {
        // With 90 degrees of vertical view and an aspect of 1.6, the picture at depth z reaches z
        // up and 1.6 z sideways. The handle positions used further down rest on these two numbers.
        const glm::mat4 projection = glm::perspectiveLH_ZO(glm::radians(90.0f), WIDTH / HEIGHT, 0.1f, 1000.0f);
        std::memcpy(projectionMatrix, glm::value_ptr(projection), sizeof(projectionMatrix));
        setPose(glm::vec3(0.0f), glm::quat(1.0f, 0.0f, 0.0f, 0.0f));
    }
    void setPose(const glm::vec3& position, const glm::quat& rotation)
    {
        glm::mat4 world = glm::mat4_cast(rotation);
        // glm matrices are stored by column, so the position goes into the fourth column, which is
        // elements 12 to 14 of the copied array.
        world[3] = glm::vec4(position, 1.0f);
        std::memcpy(worldMatrix, glm::value_ptr(world), sizeof(worldMatrix));
    }
    bool resolve() override { return true; }
    IInputComponent* getInputComponent() override { return nullptr; }
    cTransform* getTransform() override { return nullptr; }
    // Answers the camera's placement in the world, not its inverse. The double-click test relies
    // on this: the position it sets here must come back unchanged as the new point's values.
    float* getViewMatrix() override { return worldMatrix; }
    // The arguments are ignored, so the projection stays the same whatever range or size is asked
    // for.
    float* getProjectionMatrix(float, float, float, float) override { return projectionMatrix; }
    void setTimer(IDependencyNode*) override {}
    void setFov(float) override {}
    float getFov() override { return FLT_MAX; }
    float getAspectRatio() override { return WIDTH / HEIGHT; }
    cAnimCurve* getCurve() override { return nullptr; }
    void setTime(float seconds) override { time = seconds; }
    void setFollowCurve(uint8_t value) override { follow = value; }

    float worldMatrix[16] = {};
    float projectionMatrix[16] = {};
    // Starts at a time no test sets, so a camera that was never given one differs from a camera
    // set to 0 s.
    float time = -1.0f;
    uint8_t follow = 0;
};

// A registry with the clock, the options at 1280 x 800 and a replay system with nothing
// recorded, and an editor on a quaternion curve; frames as the input system delivers them.
struct tEditorScene {
    tEditorScene()
    {
        // The options and the replay system are registered before the editor is made, so that its
        // lookups in the kernel can find them from the start.
        options.setResolution(static_cast<uint16_t>(WIDTH), static_cast<uint16_t>(HEIGHT));
        env.kernel.instance(ClassID::OPTIONS) = &options;
        env.kernel.instance(ClassID::REPLAY_SYSTEM) = &replay;
        // Each resolve therefore advances the editor by a tenth of a second: five idle frames make
        // 0.5 s, twenty make 2 s.
        env.timer.delta = 0.1f;
        editor = std::make_unique<cAnimCurveEditor>();
        curve.setRotationKind(cAnimCurve::ROTATION_QUATERNION);
        // Two separate cameras: this one plays the curve and records the time and follow flag it
        // is given, while the view camera is the one the scene is seen through and new points are
        // taken from.
        editor->setCamera(&animated);
        editor->setCurve(&curve);
        editor->setViewCamera(&view);
    }
    ~tEditorScene()
    {
        // The editor goes first, while the curve, the cameras and the registered systems it was
        // given still exist. The slots are then cleared because the options and replay members are
        // destroyed before the kernel, which would otherwise hold dangling pointers.
        editor.reset();
        env.kernel.instance(ClassID::OPTIONS) = nullptr;
        env.kernel.instance(ClassID::REPLAY_SYSTEM) = nullptr;
    }
    // One frame with the mouse at a normalised place and the left button down or up.
    void frame(float x, float y, bool down)
    {
        // The position is sent before the button, so a press takes effect at this frame's place
        // and not at the last one's.
        editor->setControlValue(cAnimCurveEditor::KEY_MOUSE_X, x * WIDTH);
        editor->setControlValue(cAnimCurveEditor::KEY_MOUSE_Y, y * HEIGHT);
        const float button = down ? 1.0f : 0.0f;
        // The button is sent only when it changes, while the position is sent every frame. Holding
        // it down over several frames is thus one press followed by motion, which is what a drag
        // needs.
        if (button != lastButton)
            editor->setControlValue(cAnimCurveEditor::KEY_DRAG, button);
        lastButton = button;
        editor->resolve();
    }
    void click(float x, float y)
    {
        // A click takes two frames, so two clicks in a row have their presses 0.2 s apart, close
        // enough for a double click.
        frame(x, y, true);
        frame(x, y, false);
    }
    // The 1 is the state of a fresh press; the key map test shows that states 2 and 4 have no
    // effect.
    void press(uint16_t key) { editor->handleKeyevent(key, 1); }
    // A point on every edited channel, at a position with the identity rotation.
    void addPoint(float time, const glm::vec3& position)
    {
        // The order must match the edited channels: position x, y, z, then the quaternion's x, y,
        // z, w. The closing 1 is w, which makes the rotation the identity.
        const float values[7] = {position.x, position.y, position.z, 0.0f, 0.0f, 0.0f, 1.0f};
        for (int c = 0; c < 7; ++c)
            curve.addControlPoint(cAnimCurveEditor::EDITED_CHANNELS[c], time, values[c]);
    }
    float value(uint32_t channel, uint32_t id)
    {
        // If the curve writes nothing for an id, 0 comes back, so a result of 0 does not prove
        // that the point exists. Check the number of points where that matters.
        float out = 0.0f;
        curve.getControlPointValue(channel, id, out);
        return out;
    }

    // Declared first and so destroyed last: the other members can still reach the kernel while
    // they are being destroyed.
    cSceneTestKernel env;
    cOptions options;
    cReplaySystem replay{4096};
    cAnimCurve curve;
    cPoseCamera animated, view;
    std::unique_ptr<cAnimCurveEditor> editor;
    float lastButton = 0.0f;
};

// Runs the test inside a fresh folder, as the game runs in its own.
struct tWorkingFolder {
    tWorkingFolder() : previous(std::filesystem::current_path()) { std::filesystem::current_path(folder.path); }
    // The old path is restored before the members are destroyed, so the process no longer stands
    // in the temporary folder when that goes.
    ~tWorkingFolder() { std::filesystem::current_path(previous); }
    cTempFolder folder;
    std::filesystem::path previous;
};

// A file that cannot be opened gives an empty string, so comparing with a non-empty text also
// proves that the file is there.
std::string readText(const std::string& path)
{
    std::ifstream in(path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AnimCurveEditor, TwoSavesWriteTheFirstTwoFreeNumbers)
{
    tWorkingFolder work;
    // Saving does not create this folder; the missing-folder test below depends on that.
    std::filesystem::create_directories(work.folder / "anims");
    tEditorScene scene;
    scene.addPoint(1.0f, {1.0f, 2.0f, 3.0f});
    scene.addPoint(4.0f, {-1.0f, 0.5f, 7.0f});

    scene.press(cAnimCurveEditor::KEY_SAVE);
    EXPECT_STREQ(scene.editor->getStatusText(), "Anim saved to <anims/0.crv>!");
    scene.press(cAnimCurveEditor::KEY_SAVE);
    EXPECT_STREQ(scene.editor->getStatusText(), "Anim saved to <anims/1.crv>!");
    ASSERT_TRUE(std::filesystem::exists(work.folder / "anims/0.crv"));
    ASSERT_TRUE(std::filesystem::exists(work.folder / "anims/1.crv"));
    EXPECT_FALSE(std::filesystem::exists(work.folder / "anims/2.crv"));

    // What was saved loads back to the same points.
    cAnimCurve loaded;
    // The curve did not change between the saves, so the second file must hold the same two points
    // as the scene.
    loaded.load("anims/1.crv");
    for (uint32_t channel : cAnimCurveEditor::EDITED_CHANNELS) {
        ASSERT_EQ(loaded.nPoint[channel], 2u) << "channel " << channel;
        for (uint32_t i = 0; i < 2; ++i) {
            EXPECT_FLOAT_EQ(loaded.pointTime[channel][i], scene.curve.pointTime[channel][i]);
            EXPECT_FLOAT_EQ(loaded.pointValue[channel][i], scene.curve.pointValue[channel][i]);
        }
    }
}

TEST(AnimCurveEditor, SaveWithEveryNameTakenWritesNothingAndSaysSo)
{
    tWorkingFolder work;
    // The highest number is itself a usable name, hence the inclusive bound. One free name left
    // here would let the save succeed.
    for (int n = 0; n <= cAnimCurveEditor::MAX_CURVE_NUMBER; ++n)
        work.folder.write("anims/" + std::to_string(n) + ".crv", "kept " + std::to_string(n));
    tEditorScene scene;
    scene.addPoint(1.0f, {1.0f, 2.0f, 3.0f});

    EXPECT_FALSE(scene.editor->saveCurve());
    // The last name tried is the likeliest to be written over when the search runs out, so its old
    // content is checked.
    EXPECT_EQ(readText(work.folder / "anims/254.crv"), "kept 254");
    EXPECT_EQ(std::string(scene.editor->getStatusText()).find("saved"), std::string::npos);
    EXPECT_NE(std::string(scene.editor->getStatusText()).find("No free name"), std::string::npos);
}

// The failure is the status, logged once as a warning (the frames after it log no status line
// of it again).
TEST(AnimCurveEditor, SaveIntoAMissingFolderIsNotReportedAsSavedAndLoggedOnce)
{
    // No anims folder is made in this one, which is what makes the save fail.
    tWorkingFolder work;
    tEditorScene scene;
    cCaptureLog log;
    EXPECT_FALSE(scene.editor->saveCurve());
    EXPECT_STREQ(scene.editor->getStatusText(), "Failed to save anim to <anims/0.crv>! (No such file or directory)");
    scene.frame(0.5f, 0.5f, false);
    scene.frame(0.5f, 0.5f, false);
    // The save and two further frames have run by now; a status logged again in each frame would
    // be counted three times.
    EXPECT_EQ(log.count("Failed to save anim to <anims/0.crv>!"), 1) << log.all();
    EXPECT_TRUE(log.contains("WRN Failed to save anim")) << log.all();
}

TEST(AnimCurveEditor, KeyMapAndModeKeys)
{
    tEditorScene scene;
    cAnimCurveEditor& editor = *scene.editor;
    ASSERT_EQ(editor.getNumKeys(), 16);
    // Read together with the modifiers below, entry by entry: one code may appear several times,
    // as 243 does with modifiers 0, 1 and 4, and only the pair tells the entries apart.
    const uint16_t codes[16] = {240, 241, 243, 243, 243, 16, 17, 31, 240, 241, 240, 241, 44, 205, 203, 18};
    const uint8_t modifiers[16] = {0, 0, 0, 1, 4, 0, 0, 0, 1, 1, 4, 4, 1, 0, 0, 0};
    for (uint16_t i = 0; i < 16; ++i) {
        EXPECT_EQ(editor.getKeymapCode(i), codes[i]) << "entry " << i;
        EXPECT_EQ(editor.getControlState(i), modifiers[i]) << "entry " << i;
    }
    // One past the last entry answers 0 instead of reading beyond the table.
    EXPECT_EQ(editor.getKeymapCode(16), 0);

    EXPECT_STREQ(editor.getStatusText(), "Move");
    // Held and released keys do nothing.
    editor.handleKeyevent(cAnimCurveEditor::KEY_ROTATE_MODE, 2);
    editor.handleKeyevent(cAnimCurveEditor::KEY_ROTATE_MODE, 4);
    EXPECT_EQ(editor.getEditMode(), cAnimCurveEditor::MODE_MOVE);
    scene.press(cAnimCurveEditor::KEY_ROTATE_MODE);
    EXPECT_EQ(editor.getEditMode(), cAnimCurveEditor::MODE_ROTATE);
    EXPECT_STREQ(editor.getStatusText(), "Rotate");
    scene.press(cAnimCurveEditor::KEY_MOVE_MODE);
    EXPECT_EQ(editor.getEditMode(), cAnimCurveEditor::MODE_MOVE);
    EXPECT_STREQ(editor.getStatusText(), "Move");
}

TEST(AnimCurveEditor, StartsOnAWholeTwentySecondsWithoutAReplayAndFollowsTheCamera)
{
    tEditorScene scene;
    EXPECT_FLOAT_EQ(scene.editor->getLength(), 20.0f);
    EXPECT_FLOAT_EQ(scene.editor->getViewStart(), 0.0f);
    EXPECT_FLOAT_EQ(scene.editor->getViewEnd(), 20.0f);
    EXPECT_FLOAT_EQ(scene.editor->getCurrentTime(), 0.0f);
    EXPECT_EQ(scene.animated.follow, 1);
    // The camera listens to the replay's time.
    scene.replay.seek(3.5f);
    // The time arrives with the seek itself; no editor frame is run in between.
    EXPECT_FLOAT_EQ(scene.animated.time, 3.5f);
}

TEST(AnimCurveEditor, TimelineXMapsToShares)
{
    struct tCase {
        float x, share;
    };
    // The timeline covers the screen from 0.2 to 0.8, so the share is (x - 0.2) / 0.6: 0.5 gives
    // 0.3 / 0.6 = 0.5. Places outside are clamped to 0 or 1, and a NaN gives 0.
    const tCase cases[] = {{0.2f, 0.0f}, {0.5f, 0.5f}, {0.8f, 1.0f}, {0.0f, 0.0f}, {1.0f, 1.0f}, {NAN, 0.0f}};
    for (const tCase& c : cases)
        EXPECT_NEAR(cAnimCurveEditor::xToShare(c.x), c.share, 1e-5f) << "x " << c.x;
}

TEST(AnimCurveEditor, DoubleClickInThePointBandAddsOnePointFromTheView)
{
    tEditorScene scene;
    const glm::quat turned = glm::angleAxis(0.5f, glm::vec3(0.0f, 1.0f, 0.0f));
    scene.view.setPose({3.0f, 4.0f, 5.0f}, turned);
    // x 0.5 is the middle of the view window: 10 s.
    scene.click(0.5f, 0.9f);
    EXPECT_EQ(scene.curve.nPoint[0], 0u);
    scene.click(0.5f, 0.9f);
    ASSERT_EQ(scene.curve.nPoint[0], 1u);
    for (uint32_t channel : cAnimCurveEditor::EDITED_CHANNELS)
        EXPECT_EQ(scene.curve.nPoint[channel], 1u) << "channel " << channel;
    // The curve uses quaternion rotation, so this rotation channel is not among the edited ones
    // and must stay empty.
    EXPECT_EQ(scene.curve.nPoint[cAnimCurve::ROT_X], 0u);
    EXPECT_NEAR(scene.curve.pointTime[0][0], 10.0f, 1e-4f);
    EXPECT_FLOAT_EQ(scene.value(0, 0), 3.0f);
    EXPECT_FLOAT_EQ(scene.value(1, 0), 4.0f);
    EXPECT_FLOAT_EQ(scene.value(2, 0), 5.0f);
    // The glm constructor takes w first, so channel 9 comes before 6, 7 and 8.
    const glm::quat stored(scene.value(9, 0), scene.value(6, 0), scene.value(7, 0), scene.value(8, 0));
    // A quaternion and its negative are the same rotation, so the absolute dot product is compared
    // with 1.
    EXPECT_NEAR(std::fabs(glm::dot(stored, turned)), 1.0f, 1e-5f);

    // Within two seconds of the last point a second double click adds nothing.
    for (int i = 0; i < 5; ++i)
        scene.frame(0.3f, 0.9f, false);
    // The idle frames keep this click from pairing with the earlier ones. At x 0.3 the time is 20
    // * 0.1 / 0.6, about 3.3 s, well away from the point at 10 s, so only the lock can stop a new
    // point.
    scene.click(0.3f, 0.9f);
    scene.click(0.3f, 0.9f);
    EXPECT_EQ(scene.curve.nPoint[0], 1u);
    // After the lock runs out it does.
    for (int i = 0; i < 20; ++i)
        scene.frame(0.3f, 0.9f, false);
    scene.click(0.3f, 0.9f);
    scene.click(0.3f, 0.9f);
    EXPECT_EQ(scene.curve.nPoint[0], 2u);
}

TEST(AnimCurveEditor, DoubleClickOnAPointResetsItsRotation)
{
    tEditorScene scene;
    // A quarter turn about y: sine and cosine of 45 degrees in the y and w places.
    const float values[7] = {0.0f, 0.0f, 0.0f, 0.0f, 0.7071f, 0.0f, 0.7071f};
    for (int c = 0; c < 7; ++c)
        scene.curve.addControlPoint(cAnimCurveEditor::EDITED_CHANNELS[c], 5.0f, values[c]);
    const float x = scene.editor->viewTimeToX(5.0f);
    scene.click(x, 0.9f);
    scene.click(x, 0.9f);
    // Over an existing point the double click edits that point, so the count stays at one.
    EXPECT_EQ(scene.curve.nPoint[0], 1u);
    EXPECT_FLOAT_EQ(scene.value(7, 0), 0.0f);
    EXPECT_FLOAT_EQ(scene.value(9, 0), 1.0f);
}

TEST(AnimCurveEditor, DraggingABandPointMovesItsTimeOnEveryEditedChannel)
{
    tEditorScene scene;
    scene.addPoint(5.0f, {1.0f, 0.0f, 0.0f});
    scene.addPoint(8.0f, {2.0f, 0.0f, 0.0f});
    // In the starting window 5 s lies at 0.2 + 0.6 * 5 / 20 = 0.35, and 14 s at 0.62.
    scene.frame(scene.editor->viewTimeToX(5.0f), 0.9f, true);
    // To 14 s: past the other point.
    scene.frame(scene.editor->viewTimeToX(14.0f), 0.9f, true);
    scene.frame(scene.editor->viewTimeToX(14.0f), 0.9f, false);
    for (uint32_t channel : cAnimCurveEditor::EDITED_CHANNELS) {
        // Points are kept in order of time, so passing the one at 8 s turns the dragged point from
        // index 0 into index 1. An index held across a drag may therefore name another point.
        EXPECT_NEAR(scene.curve.pointTime[channel][1], 14.0f, 1e-4f) << "channel " << channel;
        EXPECT_NEAR(scene.curve.pointTime[channel][0], 8.0f, 1e-4f) << "channel " << channel;
    }
    // The x value of 1 belonged to the dragged point and has moved to the new index with it.
    EXPECT_FLOAT_EQ(scene.value(0, 1), 1.0f);
}

TEST(AnimCurveEditor, DraggingTheViewStartPastTheEndMovesTheEndJustAfterIt)
{
    tEditorScene scene;
    // The end marker from 20 s to 10 s.
    scene.frame(0.8f, 0.8f, true);
    scene.frame(0.5f, 0.8f, true);
    scene.frame(0.5f, 0.8f, false);
    EXPECT_NEAR(scene.editor->getViewEnd(), 10.0f, 1e-4f);
    // Past the double-click time, the start marker from 0 s to 15 s.
    for (int i = 0; i < 5; ++i)
        scene.frame(0.5f, 0.5f, false);
    scene.frame(0.2f, 0.8f, true);
    // The markers are placed over the whole length, not the current window: 0.65 is a share of
    // 0.75, and 0.75 * 20 s is 15 s, beyond the end at 10 s.
    scene.frame(0.65f, 0.8f, true);
    scene.frame(0.65f, 0.8f, false);
    EXPECT_NEAR(scene.editor->getViewStart(), 15.0f, 1e-4f);
    // The sum comes to 15.003 s: the end is pushed just past the start, so the window keeps a
    // length above zero.
    EXPECT_NEAR(scene.editor->getViewEnd(), 15.0f + 0.1f / 20.0f * 0.6f, 1e-4f);
}

TEST(AnimCurveEditor, DraggingTheTimeCursorSetsTheTime)
{
    tEditorScene scene;
    // The timeline's rows are told apart by height: the time cursor is grabbed at 0.765, the
    // window markers at 0.8 and the points at 0.9. Here 0.35 is a quarter of the timeline, 5 s of
    // 20.
    scene.frame(0.2f, 0.765f, true);
    scene.frame(0.35f, 0.765f, true);
    EXPECT_NEAR(scene.editor->getCurrentTime(), 5.0f, 1e-4f);
    EXPECT_NEAR(scene.animated.time, 5.0f, 1e-4f);
}

TEST(AnimCurveEditor, PreviewShowsPointsAndWrapsAround)
{
    tEditorScene scene;
    const float times[3] = {2.0f, 6.0f, 9.0f};
    for (float time : times)
        scene.addPoint(time, {0.0f, 0.0f, 0.0f});
    // Arrows do nothing before preview.
    scene.press(cAnimCurveEditor::KEY_NEXT_POINT);
    EXPECT_EQ(scene.editor->getPreviewedPoint(), -1);

    scene.press(cAnimCurveEditor::KEY_PREVIEW);
    EXPECT_TRUE(scene.editor->isPreviewing());
    // Preview begins at the first point, at 2 s, not at the point nearest the current time.
    EXPECT_FLOAT_EQ(scene.animated.time, 2.0f);
    // The camera no longer follows the replay's time.
    scene.replay.seek(7.0f);
    EXPECT_FLOAT_EQ(scene.animated.time, 2.0f);

    // Three steps forward from point 0 give 1, 2 and, wrapped, 0 again; one step back from 0 wraps
    // to 2.
    const struct {
        uint16_t key;
        int32_t point;
    } steps[] = {{cAnimCurveEditor::KEY_NEXT_POINT, 1},
                 {cAnimCurveEditor::KEY_NEXT_POINT, 2},
                 {cAnimCurveEditor::KEY_NEXT_POINT, 0},
                 {cAnimCurveEditor::KEY_PREVIOUS_POINT, 2}};
    for (const auto& step : steps) {
        scene.press(step.key);
        EXPECT_EQ(scene.editor->getPreviewedPoint(), step.point);
        EXPECT_FLOAT_EQ(scene.animated.time, times[step.point]);
    }
    scene.press(cAnimCurveEditor::KEY_PREVIEW);
    EXPECT_FALSE(scene.editor->isPreviewing());
    // The same time was sought during preview without reaching the camera. It was last put at 9 s,
    // so a 7 now shows that it follows the replay again.
    scene.replay.seek(7.0f);
    EXPECT_FLOAT_EQ(scene.animated.time, 7.0f);
}

// The view camera looks along +z from the origin; a point 5 ahead has its x-axis handle's end
// at screen x 0.5 + 0.2 / 1.6 / 2.
constexpr float HANDLE_X = 0.5f + 0.2f / 1.6f / 2.0f;

TEST(AnimCurveEditor, DraggingAnAxisHandleMovesThePointAndCtrlZPutsItBack)
{
    tEditorScene scene;
    scene.addPoint(5.0f, {0.0f, 0.0f, 5.0f});
    // Undo before any drag does nothing.
    scene.press(cAnimCurveEditor::KEY_UNDO);
    EXPECT_FLOAT_EQ(scene.value(0, 0), 0.0f);

    // The place is 0.5625, pixel 720: a sideways offset of 0.2 times the depth, divided by the
    // aspect and halved to go from a -1 to 1 range to a 0 to 1 range. This first frame only grabs
    // the handle; motion counts from the next.
    scene.frame(HANDLE_X, 0.5f, true);
    EXPECT_EQ(scene.editor->getDraggedPoint(), 0);
    EXPECT_EQ(scene.editor->getDraggedAxis(), 3);
    // 64 pixels to the right in a frame of 0.1 s: 64 * 0.1 * 0.5 along x.
    scene.frame(HANDLE_X + 64.0f / WIDTH, 0.5f, true);
    // Released at the same place, so this frame adds no motion to the 64 pixels already applied.
    scene.frame(HANDLE_X + 64.0f / WIDTH, 0.5f, false);
    EXPECT_NEAR(scene.value(0, 0), 3.2f, 1e-3f);
    EXPECT_FLOAT_EQ(scene.value(2, 0), 5.0f);
    EXPECT_EQ(scene.editor->getDraggedAxis(), cAnimCurveEditor::NONE);

    // One undo takes back the whole drag, to the value the point had when the handle was grabbed.
    scene.press(cAnimCurveEditor::KEY_UNDO);
    EXPECT_FLOAT_EQ(scene.value(0, 0), 0.0f);
    EXPECT_FLOAT_EQ(scene.value(2, 0), 5.0f);
}

TEST(AnimCurveEditor, RotateModeTurnsThePointAboutTheGrabbedAxis)
{
    tEditorScene scene;
    scene.addPoint(5.0f, {0.0f, 0.0f, 5.0f});
    scene.press(cAnimCurveEditor::KEY_ROTATE_MODE);
    // The x handle lies across the screen: rotate mode takes vertical motion for it. Shift slows
    // the drag to a tenth.
    scene.editor->setControlValue(cAnimCurveEditor::KEY_MOUSE_X, HANDLE_X * WIDTH);
    scene.editor->setControlValue(cAnimCurveEditor::KEY_MOUSE_Y, 0.5f * HEIGHT);
    // The slow drag is a control of its own and starts the drag without the normal one, which is
    // why the values are set here directly and not through frame(), which sends only the normal
    // button.
    scene.editor->setControlValue(cAnimCurveEditor::KEY_DRAG_SLOW, 1.0f);
    // Grabs the handle; the next resolve sees 100 pixels of motion from this place.
    scene.editor->resolve();
    scene.editor->setControlValue(cAnimCurveEditor::KEY_MOUSE_X, HANDLE_X * WIDTH);
    scene.editor->setControlValue(cAnimCurveEditor::KEY_MOUSE_Y, 0.5f * HEIGHT + 100.0f);
    scene.editor->resolve();
    // 100 pixels * 0.1 s * 0.1 * 0.5 = 0.5 radians about x.
    const glm::quat stored(scene.value(9, 0), scene.value(6, 0), scene.value(7, 0), scene.value(8, 0));
    const glm::quat expected = glm::angleAxis(0.5f, glm::vec3(1.0f, 0.0f, 0.0f));
    EXPECT_NEAR(std::fabs(glm::dot(stored, expected)), 1.0f, 1e-5f);
    // The position stays.
    EXPECT_FLOAT_EQ(scene.value(2, 0), 5.0f);
}

TEST(AnimCurveEditor, PointsOutsideTheViewWindowOrBehindTheCameraAreNotGrabbed)
{
    struct tCase {
        const char* name;
        float time;
        glm::vec3 position;
    };
    // Each case breaks one condition only: the first point is in front of the camera but at 25 s,
    // outside the 0 to 20 s window; the second is inside the window but behind the camera.
    const tCase cases[] = {{"past the view window", 25.0f, {0.0f, 0.0f, 5.0f}},
                           {"behind the camera", 5.0f, {0.0f, 0.0f, -5.0f}}};
    for (const tCase& c : cases) {
        // A fresh scene for each case, so no point or held button carries over from the one
        // before.
        tEditorScene scene;
        scene.addPoint(c.time, c.position);
        scene.frame(HANDLE_X, 0.5f, true);
        EXPECT_EQ(scene.editor->getDraggedPoint(), -1) << c.name;
    }
}

TEST(AnimCurveEditor, PreviewButtonTogglesTheCamerasFollowing)
{
    tEditorScene scene;
    // The flag is already 1 once the camera is attached, so this click leaves it at 1; the change
    // shows with the second click, which takes it to 0.
    scene.click(0.91f, 0.07f);
    EXPECT_EQ(scene.animated.follow, 1);
    // Past the double-click time.
    for (int i = 0; i < 5; ++i)
        scene.frame(0.91f, 0.5f, false);
    scene.click(0.91f, 0.07f);
    EXPECT_EQ(scene.animated.follow, 0);
    // The E key's preview is a separate switch.
    EXPECT_FALSE(scene.editor->isPreviewing());
}

} // namespace
