/*
 * Lets a user edit the key frames of a camera curve with mouse and keyboard while a replay
 * supplies the time. Keys act at once in handleKeyevent, while setControlValue just stores the
 * mouse position and button, on which resolve then acts through handlePress. A press first grabs
 * something by setting one of the dragged or selected fields; later calls during the same press
 * see that field and move the thing, until handleRelease clears it. Adding or retiming a point
 * does so in all seven EDITED_CHANNELS, which is what lets channel 0 stand for the whole point.
 */
#include "engine/base/cAnimCurveEditor.h"

#include "engine/base/IAnimatedCamera.h"
#include "engine/base/ICamera.h"
#include "engine/base/cAnimCurve.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplaySystem.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/files/platformFiles.h"

#include <glm/gtc/quaternion.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cerrno>
#include <cfloat>
#include <cmath>
#include <cstdio>

// Named, not anonymous: the unity build puts several sources into one unit.
namespace curveEditor {

struct tKeyBinding {
    uint16_t code;
    uint8_t modifiers;
};

constexpr uint16_t MOUSE_X = 240, MOUSE_Y = 241, MOUSE_LEFT = 243;
constexpr uint8_t CTRL = 1, SHIFT = 4;

// Indexed by tKey, so the rows must stay in the order of that enum: row 3, KEY_DRAG_FAST, is the
// left button with Ctrl. A row left out would shift the later ones and leave zeros at the end
// without a compile error.
constexpr tKeyBinding KEYMAP[cAnimCurveEditor::nKeymap] = {
    {MOUSE_X, 0}, {MOUSE_Y, 0}, {MOUSE_LEFT, 0}, {MOUSE_LEFT, CTRL}, {MOUSE_LEFT, SHIFT},
    {16, 0} /* Q */, {17, 0} /* W */, {31, 0} /* S */, {MOUSE_X, CTRL}, {MOUSE_Y, CTRL},
    {MOUSE_X, SHIFT}, {MOUSE_Y, SHIFT}, {44, CTRL} /* Z */, {205, 0} /* Right */,
    {203, 0} /* Left */, {18, 0} /* E */,
};

// The same 0.2 and 0.6 are written out in timeToX and viewTimeToX, and xToShare multiplies by the
// inverse of 0.6. They must change together, or the pointer would pick another time than the one
// under it.
constexpr float TIMELINE_START = 0.2f;
constexpr float TIMELINE_WIDTH = 0.6f;
constexpr float BAND_LEFT = 0.15f, BAND_RIGHT = 0.95f, BAND_TOP = 0.88f, BAND_BOTTOM = 0.92f;
// Index 0 is the cursor on the scale of the whole length, index 1 the one on the scale of the view
// window; draggedCursor uses the same index.
constexpr float CURSOR_TOP[2] = {0.76f, 0.86f};
constexpr float MARKER_TOP = 0.75f, MARKER_BOTTOM = 0.85f;
constexpr float BUTTON_LEFT = 0.9f, BUTTON_RIGHT = 0.92f, BUTTON_TOP = 0.05f, BUTTON_BOTTOM = 0.1f;
// This tolerance and the next are shares of the window width, so 0.005 is 6.4 pixels at a width of
// 1280. The two after them are in pixels and stay the same at every resolution.
constexpr float CURSOR_GRAB = 0.005f;
constexpr float MARKER_GRAB = 0.001f;
constexpr float BAND_POINT_GRAB_PIXELS = 10.0f;
constexpr float HANDLE_GRAB_PIXELS = 40.0f;

bool inside(float value, float low, float high)
{
    return value >= low && value <= high;
}

glm::mat4 matrixOf(const float* rows)
{
    // The engine's rows are glm's columns: glm's matrix times a column vector equals the
    // engine's row vector times its matrix.
    return glm::make_mat4(rows);
}

// Without a timer the answer is 0: the double-click and add timers then stand still and dragAxis
// moves nothing.
float frameSeconds()
{
    auto* clock = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return clock ? clock->getDeltaSeconds() : 0.0f;
}

} // namespace curveEditor

cAnimCurveEditor::cAnimCurveEditor()
{
    classId = ClassID::ANIM_CURVE_EDITOR;
    replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    float total = 0.0f;
    if (replay) {
        replay->play();
        replay->pause();
        replay->stepForward(1);
        total = replay->getTotalTime();
    }
    // timeToX divides by the length, so a missing replay or a total of 0 must not leave it at
    // zero.
    length = total > 0.0f ? total : 20.0f;
    viewStart = 0.0f;
    viewEnd = length;
    currentTime = 0.0f;
    seekReplay(currentTime);
    if (replay)
        replay->pause();
    // Nothing draws the timeline: no intermediate render manager is installed in this engine.
}

// Undoes the registration made by setCamera. The cameras and the curve are only borrowed and are
// not deleted here.
cAnimCurveEditor::~cAnimCurveEditor()
{
    if (replay && animatedCamera)
        replay->removeTimeListener(animatedCamera);
}

// The old camera leaves the replay first, so the replay does not go on driving a camera the editor
// has let go. Null, or a camera that is not an IAnimatedCamera, leaves animatedCamera null, while
// the plain pointer is still kept for pickingCamera.
void cAnimCurveEditor::setCamera(ICamera* value)
{
    if (replay && animatedCamera)
        replay->removeTimeListener(animatedCamera);
    camera = value;
    animatedCamera = dynamic_cast<IAnimatedCamera*>(value);
    if (!animatedCamera)
        return;
    if (replay)
        replay->addTimeListener(animatedCamera);
    animatedCamera->setFollowCurve(1);
}

float cAnimCurveEditor::xToShare(float x)
{
    if (std::isnan(x))
        x = curveEditor::TIMELINE_START;
    x = std::fmin(std::fmax(x, curveEditor::TIMELINE_START), curveEditor::TIMELINE_START + curveEditor::TIMELINE_WIDTH);
    // Scales by 1 / 0.6: x = 0.5 gives (0.5 - 0.2) * 1.6666666 = 0.5. Callers multiply the share
    // by the length or by the width of the view window to get a time.
    return (x - curveEditor::TIMELINE_START) * 1.6666666f;
}

uint16_t cAnimCurveEditor::getKeymapCode(uint16_t index)
{
    if (!KV_ASSERT(BASE, index < nKeymap))
        return 0;
    return curveEditor::KEYMAP[index].code;
}

uint8_t cAnimCurveEditor::getControlState(uint16_t index)
{
    if (!KV_ASSERT(BASE, index < nKeymap))
        return 0;
    return curveEditor::KEYMAP[index].modifiers;
}

void cAnimCurveEditor::handleKeyevent(uint16_t index, uint32_t eventType)
{
    if (eventType != 1)
        return;
    switch (index) {
    case KEY_MOVE_MODE:
        editMode = MODE_MOVE;
        setStatus("Move");
        break;
    case KEY_ROTATE_MODE:
        editMode = MODE_ROTATE;
        setStatus("Rotate");
        break;
    case KEY_SAVE:
        saveCurve();
        break;
    case KEY_UNDO:
        // The index is checked again because the curve may have been exchanged through setCurve
        // since the copy was taken. The copy is kept, so a second undo writes the same values.
        if (curve && undoPoint >= 0 && static_cast<uint32_t>(undoPoint) < pointCount())
            for (int i = 0; i < 7; ++i)
                curve->setControlPointValue(EDITED_CHANNELS[i], static_cast<uint32_t>(undoPoint), undoValues[i]);
        break;
    case KEY_NEXT_POINT:
        stepPreview(1);
        break;
    case KEY_PREVIOUS_POINT:
        stepPreview(-1);
        break;
    case KEY_PREVIEW:
        togglePreview();
        break;
    default:
        break;
    }
}

// Only records input, apart from a release, which ends the drag at once. The Ctrl and Shift
// variants of a mouse axis feed the same position, so the pointer keeps moving while a modifier is
// held.
void cAnimCurveEditor::setControlValue(uint16_t index, float value)
{
    switch (index) {
    case KEY_MOUSE_X:
    case KEY_MOUSE_X_CTRL:
    case KEY_MOUSE_X_SHIFT:
        // dragAxis works on the difference between the two positions, and a double click adds a
        // point only when they are equal.
        previousMouseX = mouseX;
        mouseX = value / windowWidth();
        break;
    case KEY_MOUSE_Y:
    case KEY_MOUSE_Y_CTRL:
    case KEY_MOUSE_Y_SHIFT:
        previousMouseY = mouseY;
        mouseY = value / windowHeight();
        break;
    case KEY_DRAG:
    case KEY_DRAG_FAST:
    case KEY_DRAG_SLOW:
        dragFactor = index == KEY_DRAG ? 1.0f : index == KEY_DRAG_FAST ? 3.0f : 0.1f;
        // The input system tells a button only when it changes; a held press works on in
        // every resolve.
        if (value != 1.0f)
            handleRelease();
        buttonValue = value;
        break;
    default:
        break;
    }
}

bool cAnimCurveEditor::resolve()
{
    // While the button is down currentTime is left to the user, who may be dragging a cursor;
    // otherwise it follows the replay.
    if (buttonValue == 1.0f)
        handlePress(previousButtonValue != 1.0f);
    else if (replay)
        currentTime = replay->getCurrentTime();
    // Stored after handlePress, so newPress is true in the first call of a press and false while
    // it is held.
    previousButtonValue = buttonValue;
    const float dt = curveEditor::frameSeconds();
    addLockTimer -= dt;
    doubleClickTimer -= dt;
    if (statusText != loggedStatusText) {
        LOG_DBG(BASE, 1, "%s", statusText.c_str());
        loggedStatusText = statusText;
    }
    valid = 1;
    return true;
}

void cAnimCurveEditor::setFailedStatus(const std::string& text)
{
    // Logged here as a warning, and so not again by the next frame's status line.
    setStatus(text);
    LOG_WRN(BASE, "%s", text.c_str());
    loggedStatusText = text;
}

// Probes the names by opening them for reading, and a name that does not open counts as free. With
// 0.crv and 1.crv present the curve goes to anims/2.crv.
bool cAnimCurveEditor::saveCurve()
{
    char fileName[32] = "";
    bool free = false;
    // The loop tests free before it builds another name, so fileName still holds the free one
    // afterwards.
    for (int n = 0; n <= MAX_CURVE_NUMBER && !free; ++n) {
        std::snprintf(fileName, sizeof(fileName), "anims/%d.crv", n);
        FILE* file = platform::openFile(fileName, "r");
        if (file)
            std::fclose(file);
        else
            free = true;
    }
    // Overwriting the last name would lose a saved curve.
    if (!free) {
        setFailedStatus("No free name: anims/0.crv to anims/254.crv all exist!");
        return false;
    }
    if (!curve)
        return false;
    if (!curve->save(fileName)) {
        setFailedStatus(std::string("Failed to save anim to <") + fileName + ">! (" + systemErrorText(errno) + ")");
        return false;
    }
    setStatus(std::string("Anim saved to <") + fileName + ">!");
    return true;
}

// Serves the held left button in a fixed order: double click, then the drag under way, then a new
// grab. The call that grabs something does not move it yet; the next one does. A press that has
// grabbed nothing tries again in each call, so sliding onto a handle with the button down also
// catches it.
void cAnimCurveEditor::handlePress(bool newPress)
{
    if (newPress && doubleClickTimer > 0.0f) {
        // The first click of the pair left its point in rotationResetPoint, which handleRelease
        // does not clear. The second click sets that point's quaternion to identity and leaves its
        // position alone. Without such a point, a double click inside the band adds one.
        if (rotationResetPoint >= 0) {
            if (curve && static_cast<uint32_t>(rotationResetPoint) < pointCount()) {
                const float identity[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                for (int i = 0; i < 4; ++i)
                    curve->setControlPointValue(EDITED_CHANNELS[3 + i], static_cast<uint32_t>(rotationResetPoint),
                                                identity[i]);
            }
            rotationResetPoint = -1;
        } else if (curveEditor::inside(mouseY, curveEditor::BAND_TOP, curveEditor::BAND_BOTTOM) && curveEditor::inside(mouseX, curveEditor::BAND_LEFT, curveEditor::BAND_RIGHT) &&
                   mouseX == previousMouseX && mouseY == previousMouseY && addLockTimer <= 0.0f) {
            addPointFromView();
            // Further quick clicks would each count as a double click again; the lock keeps them
            // from piling up points at the same spot.
            addLockTimer = ADD_LOCK_SECONDS;
        }
        handleRelease();
        return;
    }
    // Renewed by every held call, so the 0.4 seconds count from the end of the previous press and
    // not from its start.
    doubleClickTimer = DOUBLE_CLICK_SECONDS;
    if (draggedAxis != NONE) {
        dragAxis();
        return;
    }
    if (selectedPoint >= 0) {
        if (!curve || static_cast<uint32_t>(selectedPoint) >= pointCount())
            return;
        const float time = viewStart + xToShare(mouseX) * (viewEnd - viewStart);
        uint32_t moved = static_cast<uint32_t>(selectedPoint);
        for (uint32_t channel : EDITED_CHANNELS) {
            // Retiming a point may change its index, which comes back in id, so each channel
            // starts from the old index in its own copy. The new index in channel 0 becomes the
            // selection; without that, a point dragged past its neighbour would hand the drag over
            // to the neighbour.
            uint32_t id = static_cast<uint32_t>(selectedPoint);
            curve->setControlPointTime(channel, id, time);
            if (channel == EDITED_CHANNELS[0])
                moved = id;
        }
        selectedPoint = static_cast<int32_t>(moved);
        rotationResetPoint = selectedPoint;
        return;
    }
    if (draggedMarker != NONE) {
        // The markers lie on the scale of the whole length, unlike the points in the band, which
        // lie on that of the view window.
        const float time = xToShare(mouseX) * length;
        if (draggedMarker == 0)
            viewStart = time;
        else
            viewEnd = time;
        // The window keeps a width: the view's own scale divides by it.
        if (viewStart >= viewEnd)
            viewEnd = viewStart + 0.1f / length * curveEditor::TIMELINE_WIDTH;
        return;
    }
    if (draggedCursor != NONE) {
        const float share = xToShare(mouseX);
        // At share 0.5, with a length of 20 and a window from 5 to 10, cursor 0 gives 10 and
        // cursor 1 gives 7.5.
        currentTime = draggedCursor == 0 ? share * length : viewStart + share * (viewEnd - viewStart);
        seekReplay(currentTime);
        return;
    }
    // Forgets the last clicked point, so that a double click elsewhere does not reset its
    // rotation; tryGrabBandPoint sets it again on a hit.
    rotationResetPoint = -1;
    // The chain stops at the first hit, so its order decides between overlapping targets. The
    // handles in the 3-D view come last, after the timeline and the button.
    if (tryGrabTimeCursor() || tryGrabBandPoint() || tryGrabViewMarker() || tryPressPreviewButton(newPress))
        return;
    tryGrabAxisHandle();
}

void cAnimCurveEditor::handleRelease()
{
    // The undo copy of a dragged point stays for Ctrl+Z.
    selectedPoint = -1;
    draggedPoint = -1;
    draggedAxis = NONE;
    draggedMarker = NONE;
    draggedCursor = NONE;
}

bool cAnimCurveEditor::tryGrabTimeCursor()
{
    const float cursorX[2] = {timeToX(currentTime), viewTimeToX(currentTime)};
    for (uint8_t cursor = 0; cursor < 2; ++cursor)
        if (std::fabs(mouseX - cursorX[cursor]) <= curveEditor::CURSOR_GRAB &&
            curveEditor::inside(mouseY, curveEditor::CURSOR_TOP[cursor], curveEditor::CURSOR_TOP[cursor] + 0.01f)) {
            draggedCursor = cursor;
            return true;
        }
    return false;
}

bool cAnimCurveEditor::tryGrabBandPoint()
{
    if (!curveEditor::inside(mouseY, curveEditor::BAND_TOP, curveEditor::BAND_BOTTOM) || !curveEditor::inside(mouseX, curveEditor::BAND_LEFT, curveEditor::BAND_RIGHT))
        return false;
    const float width = windowWidth();
    for (uint32_t i = 0; i < pointCount(); ++i) {
        const float time = pointTime(i);
        // The band reaches past the timeline on both sides, so without this test a point outside
        // the view window could be grabbed there.
        if (time < viewStart || time > viewEnd)
            continue;
        // The lowest index within the tolerance wins, not the nearest point.
        if (std::fabs(viewTimeToX(time) - mouseX) * width <= curveEditor::BAND_POINT_GRAB_PIXELS) {
            selectedPoint = static_cast<int32_t>(i);
            rotationResetPoint = selectedPoint;
            return true;
        }
    }
    return false;
}

bool cAnimCurveEditor::tryGrabViewMarker()
{
    if (!curveEditor::inside(mouseY, curveEditor::MARKER_TOP, curveEditor::MARKER_BOTTOM))
        return false;
    const float markerX[2] = {timeToX(viewStart), timeToX(viewEnd)};
    for (uint8_t marker = 0; marker < 2; ++marker)
        if (std::fabs(mouseX - markerX[marker]) <= curveEditor::MARKER_GRAB) {
            draggedMarker = marker;
            return true;
        }
    return false;
}

bool cAnimCurveEditor::tryPressPreviewButton(bool newPress)
{
    if (!curveEditor::inside(mouseX, curveEditor::BUTTON_LEFT, curveEditor::BUTTON_RIGHT) || !curveEditor::inside(mouseY, curveEditor::BUTTON_TOP, curveEditor::BUTTON_BOTTOM))
        return false;
    // A hit answers true even when nothing is toggled, so the press does not go on to an axis
    // handle behind the button. Asking for a new press keeps a held button from toggling in each
    // call.
    if (!newPress || !animatedCamera)
        return true;
    if (!previewButtonOn) {
        if (replay)
            replay->addTimeListener(animatedCamera);
        animatedCamera->setFollowCurve(1);
        seekReplay(currentTime);
        if (replay)
            replay->pause();
        previewButtonOn = 1;
    } else {
        animatedCamera->setFollowCurve(0);
        seekReplay(currentTime);
        if (replay)
            replay->play();
        previewButtonOn = 0;
    }
    return true;
}

// Projects the axis ends of the points inside the view window and takes the first one close enough
// to the mouse, in index order and not by distance. The hit fixes, for the whole drag, the axis
// and how mouse motion maps to it.
bool cAnimCurveEditor::tryGrabAxisHandle()
{
    ICamera* view = pickingCamera();
    if (!curve || !view)
        return false;
    const float* world = view->getViewMatrix();
    const float* projection = view->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX);
    if (!world || !projection)
        return false;
    // getViewMatrix gives the camera's pose in the world, from which addPointFromView also takes a
    // position, so it is inverted here to lead from world to camera space.
    const glm::mat4 toClip = curveEditor::matrixOf(projection) * glm::inverse(curveEditor::matrixOf(world));
    auto project = [&](const glm::vec3& point, glm::vec2& screen) {
        const glm::vec4 clip = toClip * glm::vec4(point, 1.0f);
        // A point behind the camera has a negative w, and the division would mirror it onto the
        // screen.
        if (clip.w <= 0.0f)
            return false;
        // Maps -1 to 1 onto 0 to 1 and turns y over, as window y grows downwards: y / w = 1
        // becomes 0, the top edge.
        screen = glm::vec2(clip.x / clip.w / 2.0f + 0.5f, -clip.y / clip.w / 2.0f + 0.5f);
        return true;
    };
    const glm::vec2 pixels(windowWidth(), windowHeight());
    const glm::vec2 mouse(mouseX, mouseY);
    for (uint32_t i = 0; i < pointCount(); ++i) {
        const float time = pointTime(i);
        if (time < viewStart || time > viewEnd)
            continue;
        tPointFrame frame = pointFrame(i);
        float axisLength = 1.0f;
        if (preview) {
            // Previewing looks from the point itself: the handles stand a little ahead of it.
            const glm::mat4 eye = curveEditor::matrixOf(world);
            frame.position += 0.5f * glm::vec3(eye[2]) - 0.3f * glm::vec3(eye[0]) - 0.2f * glm::vec3(eye[1]);
            axisLength = 0.5f;
        }
        glm::vec2 origin;
        if (!project(frame.position, origin) || origin.x < 0.0f || origin.x > 1.0f || origin.y < 0.0f ||
            origin.y > 1.0f)
            continue;
        for (uint8_t axis = 0; axis < 3; ++axis) {
            glm::vec2 end;
            if (!project(frame.position + frame.axes[axis] * axisLength, end))
                continue;
            // Scaled to pixels before measuring, so the tolerance is a circle on screen whatever
            // the window's proportions.
            if (glm::length((end - mouse) * pixels) > curveEditor::HANDLE_GRAB_PIXELS)
                continue;
            draggedPoint = static_cast<int32_t>(i);
            // Kept as 3 to 5; dragAxis subtracts the 3 again to index the axes.
            draggedAxis = static_cast<uint8_t>(3 + axis);
            const glm::vec2 extent = end - origin;
            // The longer screen component decides. An extent of (0.02, -0.1) is vertical and
            // negative, so in move mode pushing the mouse up moves the point forward along the
            // axis.
            dragVertical = std::fabs(extent.y) >= std::fabs(extent.x) ? 1 : 0;
            dragNegative = (dragVertical ? extent.y : extent.x) < 0.0f ? 1 : 0;
            undoPoint = draggedPoint;
            // Copied before the drag changes anything, so undo returns to the state at the grab.
            for (int c = 0; c < 7; ++c)
                curve->getControlPointValue(EDITED_CHANNELS[c], i, undoValues[c]);
            return true;
        }
    }
    return false;
}

void cAnimCurveEditor::dragAxis()
{
    if (!curve || draggedPoint < 0 || static_cast<uint32_t>(draggedPoint) >= pointCount())
        return;
    // In move mode a vertical handle takes vertical motion; in rotate mode it takes horizontal
    // motion, across the handle.
    const bool useVertical = (editMode == MODE_MOVE) == (dragVertical != 0);
    // Mouse motion counts in pixels: normalised motion times a frame time would barely move.
    const float motion = useVertical ? (mouseY - previousMouseY) * windowHeight()
                                     : (mouseX - previousMouseX) * windowWidth();
    // For example, 20 pixels in a frame of 0.016 s give 20 * 0.016 * 1 * 0.5 = 0.16, a distance
    // when moving and radians when rotating.
    const float value = motion * curveEditor::frameSeconds() * dragFactor * 0.5f;
    if (value == 0.0f)
        return;
    const uint32_t id = static_cast<uint32_t>(draggedPoint);
    const int axis = draggedAxis - 3;
    const tPointFrame frame = pointFrame(id);
    const float sign = dragNegative ? -1.0f : 1.0f;
    if (editMode == MODE_MOVE) {
        const glm::vec3 position = frame.position + frame.axes[axis] * (sign * value);
        for (int c = 0; c < 3; ++c)
            curve->setControlPointValue(EDITED_CHANNELS[c], id, position[c]);
        return;
    }
    float q[4];
    for (int c = 0; c < 4; ++c)
        curve->getControlPointValue(EDITED_CHANNELS[3 + c], id, q[c]);
    glm::vec3 localAxis(0.0f);
    localAxis[axis] = 1.0f;
    // glm::quat takes w first, while the channels hold x, y, z, w. Multiplying on the right turns
    // about the point's own axis, and normalising keeps many small turns from drifting off unit
    // length.
    const glm::quat turned = glm::normalize(glm::quat(q[3], q[0], q[1], q[2]) * glm::angleAxis(sign * value, localAxis));
    const float out[4] = {turned.x, turned.y, turned.z, turned.w};
    for (int c = 0; c < 4; ++c)
        curve->setControlPointValue(EDITED_CHANNELS[3 + c], id, out[c]);
}

void cAnimCurveEditor::addPointFromView()
{
    if (!curve)
        return;
    const float time = viewStart + xToShare(mouseX) * (viewEnd - viewStart);
    glm::vec3 position(0.0f);
    // Without a view camera or its matrix the point is added at the origin, unrotated.
    glm::quat rotation(1.0f, 0.0f, 0.0f, 0.0f);
    if (const float* m = viewCamera ? viewCamera->getViewMatrix() : nullptr) {
        const glm::mat4 world = curveEditor::matrixOf(m);
        position = glm::vec3(world[3]);
        rotation = glm::normalize(glm::quat_cast(glm::mat3(world)));
    }
    const float values[7] = {position.x, position.y, position.z, rotation.x, rotation.y, rotation.z, rotation.w};
    // Every edited channel gets its point at the same time value, which keeps their indices in
    // step.
    for (int c = 0; c < 7; ++c)
        curve->addControlPoint(EDITED_CHANNELS[c], time, values[c]);
}

void cAnimCurveEditor::togglePreview()
{
    preview = preview ? 0 : 1;
    if (animatedCamera) {
        if (preview) {
            // While previewing, stepPreview chooses the camera's time; a camera still listening to
            // the replay would be moved off the chosen point.
            if (replay)
                replay->removeTimeListener(animatedCamera);
            if (pointCount() > 0)
                animatedCamera->setTime(pointTime(0));
        } else if (replay) {
            replay->addTimeListener(animatedCamera);
        }
    }
    previewedPoint = 0;
}

void cAnimCurveEditor::stepPreview(int32_t step)
{
    const uint32_t count = pointCount();
    if (!preview || count == 0)
        return;
    if (previewedPoint < 0) {
        previewedPoint = 0;
        for (uint32_t i = 0; i < count; ++i)
            if (pointTime(i) >= currentTime) {
                previewedPoint = static_cast<int32_t>(i);
                break;
            }
    } else {
        const int32_t n = static_cast<int32_t>(count);
        // Adding n before the second remainder wraps negative steps: with 5 points, stepping back
        // from 0 gives (-1 + 5) % 5 = 4.
        previewedPoint = ((previewedPoint + step) % n + n) % n;
    }
    if (animatedCamera)
        animatedCamera->setTime(pointTime(static_cast<uint32_t>(previewedPoint)));
}

void cAnimCurveEditor::seekReplay(float time)
{
    if (replay)
        replay->seek(time);
}

ICamera* cAnimCurveEditor::pickingCamera() const
{
    return preview && camera ? camera : viewCamera;
}

uint32_t cAnimCurveEditor::pointCount() const
{
    return curve ? curve->nPoint[EDITED_CHANNELS[0]] : 0;
}

float cAnimCurveEditor::pointTime(uint32_t id) const
{
    return curve && id < pointCount() ? curve->pointTime[EDITED_CHANNELS[0]][id] : 0.0f;
}

// Reads the curve without a null check, so callers must have made sure there is one.
cAnimCurveEditor::tPointFrame cAnimCurveEditor::pointFrame(uint32_t id) const
{
    float v[7];
    for (int c = 0; c < 7; ++c)
        curve->getControlPointValue(EDITED_CHANNELS[c], id, v[c]);
    glm::quat rotation(v[6], v[3], v[4], v[5]);
    // A quaternion of zeros has no direction to normalise, so identity takes its place and the
    // axes stay usable.
    if (glm::length(rotation) == 0.0f)
        rotation = glm::quat(1.0f, 0.0f, 0.0f, 0.0f);
    return {glm::vec3(v[0], v[1], v[2]), glm::mat3_cast(glm::normalize(rotation))};
}

float cAnimCurveEditor::windowWidth() const
{
    return windowSize().x;
}

float cAnimCurveEditor::windowHeight() const
{
    return windowSize().y;
}

glm::vec2 cAnimCurveEditor::windowSize() const
{
    uint16_t width = 0, height = 0;
    if (auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS))
        options->getResolution(&width, &height);
    // Each side falls back by itself, also when the options report 0, so setControlValue does not
    // divide by zero.
    return glm::vec2(width ? width : 1280.0f, height ? height : 800.0f);
}
