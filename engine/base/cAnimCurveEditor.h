#pragma once

#include "engine/kernel/IInputComponent.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <string>

class cAnimCurve;
class cReplaySystem;
class IAnimatedCamera;
class ICamera;
class IObject;

// An in-game tool for the key frames of an animated camera. The camera follows its curve while
// the replay system plays time; the editor adds control points from the view camera's pose,
// moves their times on a screen timeline, moves and rotates single points in 3-D, steps
// through them, undoes the last point drag and saves the curve as "anims/%d.crv".
//
// It is an input component: the input system hands it key presses and mouse values, and its
// resolve (once per frame, after the timer) acts on the mouse. Positions on screen are
// normalised window coordinates (0 to 1); the timeline spans x 0.2 to 0.8.
//
// Only channels 0 to 2 (position) and 6 to 9 (rotation quaternion) are edited; a point's
// index is its index in channel 0. Without an intermediate render manager nothing is drawn.
class cAnimCurveEditor : public IInputComponent {
public:
    enum tKey : uint16_t {
        KEY_MOUSE_X, KEY_MOUSE_Y, KEY_DRAG, KEY_DRAG_FAST, KEY_DRAG_SLOW, KEY_MOVE_MODE,
        KEY_ROTATE_MODE, KEY_SAVE, KEY_MOUSE_X_CTRL, KEY_MOUSE_Y_CTRL, KEY_MOUSE_X_SHIFT,
        KEY_MOUSE_Y_SHIFT, KEY_UNDO, KEY_NEXT_POINT, KEY_PREVIOUS_POINT, KEY_PREVIEW,
        nKeymap
    };
    enum tEditMode : uint8_t { MODE_MOVE = 0, MODE_ROTATE = 1 };
    static constexpr uint8_t NONE = 255;
    // The highest number a saved curve gets.
    static constexpr int MAX_CURVE_NUMBER = 254;
    static constexpr float ADD_LOCK_SECONDS = 2.0f;
    static constexpr float DOUBLE_CLICK_SECONDS = 0.4f;

    // Plays, pauses and steps the replay once to learn its length, then holds it at time 0.
    cAnimCurveEditor();
    ~cAnimCurveEditor() override;

    // The animated camera: a replay time listener that follows its curve from now on.
    virtual void setCamera(ICamera* value);
    virtual void setCurve(cAnimCurve* value) { curve = value; }
    // The camera the user looks through: new points take its pose.
    virtual void setViewCamera(ICamera* value) { viewCamera = value; }
    // Writes the curve to the first "anims/%d.crv" (0 to 254) that does not open; when every
    // name is taken nothing is written. False when nothing was saved.
    virtual bool saveCurve();

    bool resolve() override;
    void setObject(IObject*) override {}
    uint16_t getNumKeys() override { return nKeymap; }
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    // Presses only.
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    // Mouse position in pixels of the options' resolution, or a button (1 down).
    void setControlValue(uint16_t index, float value) override;
    void handleAxisEvent(uint16_t, float) override {}

    // The screen x of a time of the whole length, and of a time inside the view window.
    float timeToX(float time) const { return time / length * 0.6f + 0.2f; }
    float viewTimeToX(float time) const { return (time - viewStart) / (viewEnd - viewStart) * 0.6f + 0.2f; }
    // The share (0 to 1) of the timeline under x; x is clamped to it, NaN taken as its start.
    static float xToShare(float x);

    const char* getStatusText() const { return statusText.c_str(); }
    uint8_t getEditMode() const { return editMode; }
    float getCurrentTime() const { return currentTime; }
    float getLength() const { return length; }
    float getViewStart() const { return viewStart; }
    float getViewEnd() const { return viewEnd; }
    uint8_t isPreviewing() const { return preview; }
    int32_t getPreviewedPoint() const { return previewedPoint; }
    float getMouseX() const { return mouseX; }
    float getMouseY() const { return mouseY; }
    int32_t getDraggedPoint() const { return draggedPoint; }
    uint8_t getDraggedAxis() const { return draggedAxis; }

    // Channels the editor writes, in the order of the undo copy.
    static constexpr uint32_t EDITED_CHANNELS[7] = {0, 1, 2, 6, 7, 8, 9};

private:
    struct tPointFrame {
        glm::vec3 position;
        glm::mat3 axes;   // columns: the point's x, y and z axes
    };

    void handlePress(bool newPress);
    void handleRelease();
    void addPointFromView();
    void dragAxis();
    bool tryGrabTimeCursor();
    bool tryGrabBandPoint();
    bool tryGrabViewMarker();
    bool tryPressPreviewButton(bool newPress);
    bool tryGrabAxisHandle();
    void togglePreview();
    void stepPreview(int32_t step);
    void seekReplay(float time);
    // The camera picking and handles use: the animated camera while previewing.
    ICamera* pickingCamera() const;
    uint32_t pointCount() const;
    float pointTime(uint32_t id) const;
    tPointFrame pointFrame(uint32_t id) const;
    // The options' resolution in pixels (1280 x 800 without options).
    glm::vec2 windowSize() const;
    float windowWidth() const;
    float windowHeight() const;
    void setStatus(const std::string& text) { statusText = text; }
    // A status that says a failure: logged at once as a warning, once.
    void setFailedStatus(const std::string& text);

    ICamera* camera = nullptr;
    IAnimatedCamera* animatedCamera = nullptr;
    cAnimCurve* curve = nullptr;
    ICamera* viewCamera = nullptr;
    cReplaySystem* replay = nullptr;

    float mouseX = 0.0f, mouseY = 0.0f;
    float previousMouseX = 0.0f, previousMouseY = 0.0f;
    float buttonValue = 0.0f, previousButtonValue = 0.0f;
    float dragFactor = 1.0f;

    float currentTime = 0.0f;
    float length = 20.0f;
    float viewStart = 0.0f, viewEnd = 20.0f;

    int32_t selectedPoint = -1;
    int32_t draggedPoint = -1;
    uint8_t draggedAxis = NONE;
    uint8_t draggedMarker = NONE;
    uint8_t draggedCursor = NONE;
    int32_t rotationResetPoint = -1;
    uint8_t preview = 0;
    int32_t previewedPoint = -1;
    uint32_t previewButtonOn = 0;

    uint8_t editMode = MODE_MOVE;
    // Vertical mouse motion drives the dragged axis; its screen direction points negative.
    uint8_t dragVertical = 0;
    uint8_t dragNegative = 0;

    float addLockTimer = 0.0f;
    float doubleClickTimer = 0.0f;

    std::string statusText = "Move";
    std::string loggedStatusText;

    int32_t undoPoint = -1;
    float undoValues[7] = {};
};
