#pragma once

#include "engine/base/IAnimatedCamera.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/render/cCameraBase.h"

class IObject;
class cAnimatedCamera;

// The animated camera's key map: V (key code 47) rewinds the camera.
class cAnimatedCameraInputComponent : public IInputComponent {
public:
    explicit cAnimatedCameraInputComponent(cAnimatedCamera* camera) : camera(camera) {}

    // Linked after the root timer and the input system (caller's word).
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    // Not supported: the key map belongs to its camera.
    void setObject(IObject* object) override;
    uint16_t getNumKeys() override { return nKeymap; }
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    // Not supported: the camera takes no mouse.
    void setControlValue(uint16_t index, float value) override;
    void handleAxisEvent(uint16_t, float) override {}

    static constexpr uint16_t REWIND_KEY = 47;

private:
    static constexpr uint16_t nKeymap = 1;

    cAnimatedCamera* camera;
};

// A camera that plays an animation curve: position from channels 0 to 2, rotation from the
// Euler channels 3 to 5 (degrees, the fixed camera's convention) or from the quaternion, by
// the curve's rotation kind; optionally relative to a parent object. Time runs with the kernel
// timer unless paused; at the curve's end it loops or stops and reports finished.
class cAnimatedCamera : public cCameraBase, public IAnimatedCamera {
public:
    cAnimatedCamera();
    ~cAnimatedCamera() override;

    // timer -> camera, camera -> space partition manager; the root timer when none is set.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Without a curve nothing moves and the answer is false.
    bool resolve() override;
    IInputComponent* getInputComponent() override { return inputComponent; }
    // Keeps the aspect ratio.
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    void setTimer(IDependencyNode* node) override { timer = node; }
    float getAspectRatio() override { return aspect; }

    // NULL: no parent.
    virtual void setParent(IObject* object);
    virtual void setLoop(uint8_t value) { loop = value; }
    virtual uint8_t isFinished() { return finished; }
    virtual void rewind();
    cAnimCurve* getCurve() override { return curve; }
    // The camera plays the curve; it deletes only a curve it made itself.
    virtual void setCurve(cAnimCurve* value);
    void setTime(float seconds) override { time = seconds; }
    virtual void setPaused(uint8_t value) { paused = value; }
    void setFollowCurve(uint8_t value) override { followCurve = value; }

    float getTime() const { return time; }
    IDependencyNode* getTimer() const { return timer; }

private:
    float aspect = 0.0f;
    cAnimCurve* curve;
    cAnimCurve* ownCurve;
    float time = 0.0f;
    IDependencyNode* timer = nullptr;
    IObject* parent = nullptr;
    // Written by the parent's transform.
    glm::mat4 parentMatrix{0.0f};
    uint8_t loop = 1;
    uint8_t finished = 0;
    uint8_t paused = 0;
    uint8_t followCurve = 0;
    cAnimatedCameraInputComponent* inputComponent;
};
