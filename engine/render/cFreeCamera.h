#pragma once

#include "engine/base/IFreeCamera.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cFlyInputComponent.h"

#include <string>
#include <vector>

class cFreeCamera;

// The free camera's key map: the fly keys (bindings 0 to 23: W, A, S, D, E, C move, the mouse
// turns), four unbound slots, Enter (28) and the pad's extended codes (29 to 45).
//
// Enter appends the camera's pose to "cameras.txt" in the working folder, under the keys that
// the free-camera and replay configuration files read, so that a record can be pasted there.
class cFreeCameraInputComponent : public cFlyInputComponent {
public:
    explicit cFreeCameraInputComponent(cFreeCamera* camera);

    // Not supported: the key map belongs to its camera.
    void setObject(IObject* object) override;
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    // Mouse x and y in pixels: turn the camera while mouse look is on.
    void setControlValue(uint16_t index, float value) override;
    // Pad axes, -1 to 1: turn, move and tilt the camera, scaled by the frame time.
    void handleAxisEvent(uint16_t index, float value) override;

    uint32_t getNumRecords() const { return nRecord; }
    bool isMouseLook() const { return mouseLook != 0; }

private:
    // The next pose record, as "cameras.txt" takes it.
    std::string cameraRecord() const;

    cFreeCamera* camera;
    float lastMouseTime = 0.0f;
    uint32_t nRecord = 0;
    uint8_t mouseLook = 1;
};

// A fly-through camera steered by keyboard, mouse and pad: angles in radians turned by deltas,
// and movement in camera space, applied and cleared by every resolve.
class alignas(16) cFreeCamera : public cCameraBase, public IFreeCamera {
public:
    cFreeCamera();
    ~cFreeCamera() override;

    // Once: input component -> camera (and the component's own links), camera -> space
    // partition manager.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Turns and moves the camera by what the input gathered; always a change.
    bool resolve() override;
    IInputComponent* getInputComponent() override { return inputComponent; }
    // Keeps the field of view of the first call as its own when it has none.
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    float getAspectRatio() override { return aspect; }

    void setPosition(const glm::vec4& value) override;
    void setRotationMatrix(const glm::vec4* rows) override;
    void setInputEnabled(uint8_t enabled) override { inputEnabled = enabled; }
    void setSpeed(float value) override { speed = value; }

    float getYaw() const { return yaw; }
    float getPitch() const { return pitch; }
    float getRoll() const { return roll; }
    float getTilt() const { return tilt; }
    float getSpeed() const { return speed; }
    bool isInputEnabled() const { return inputEnabled != 0; }

private:
    friend class cFreeCameraInputComponent;

    float aspect = 0.0f;
    float yaw = 0.0f;
    float pitch = 0.0f;
    float roll = 0.0f;
    float yawDelta = 0.0f;
    float pitchDelta = 0.0f;
    float rollDelta = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
    float speed = 0.1f;
    // A pad axis rolls the camera by -pi/2 times this.
    float tilt = 0.0f;
    uint8_t inputEnabled = 1;
    alignas(16) glm::vec4 position{0.0f};
    cFreeCameraInputComponent* inputComponent;
};
