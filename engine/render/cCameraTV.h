#pragma once

#include "engine/base/ICameraTV.h"
#include "engine/render/cCameraBase.h"
#include "engine/render/cFlyInputComponent.h"

class cCameraTV;

// The TV camera's key map: the fly keys (bindings 0 to 23), then Space without modifier, with
// Shift and with Ctrl (24 to 26), which switch between watching the target and flying.
class cCameraTVInputComponent : public cFlyInputComponent {
public:
    explicit cCameraTVInputComponent(cCameraTV* camera);

    // Once: input system -> component -> space partition manager.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Not supported: the key map belongs to its camera.
    void setObject(IObject* object) override;
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    // Mouse x and y in pixels turn the camera.
    void setControlValue(uint16_t index, float value) override;
    void handleAxisEvent(uint16_t, float) override {}

private:
    cCameraTV* camera;
};

// A camera that stands still and keeps its target in view (watch mode), or flies like the free
// camera (free mode). Without a target it watches the origin.
class alignas(16) cCameraTV : public cCameraBase, public ICameraTV {
public:
    cCameraTV();
    ~cCameraTV() override;

    // Once: input component -> camera, and the component's own links.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    IInputComponent* getInputComponent() override { return inputComponent; }
    float getFov() override { return 0.0f; }

    void setObject(IObject* target) override;
    void setPosition(const glm::vec4& value) override { position = value; }
    glm::vec4 getPosition() override { return position; }

    IObject* getObject() const { return target; }
    bool isFreeMode() const { return freeMode != 0; }
    float getYaw() const { return yaw; }
    float getPitch() const { return pitch; }

private:
    friend class cCameraTVInputComponent;

    float yaw = 0.0f;
    float pitch = 0.0f;
    float dx = 0.0f;
    float dy = 0.0f;
    float dz = 0.0f;
    float speed = 0.4f;
    uint8_t freeMode = 0;
    alignas(16) glm::vec4 position{0.0f};
    IObject* target = nullptr;
    // Written by the target's transform.
    alignas(16) glm::mat4 targetMatrix{0.0f};
    cCameraTVInputComponent* inputComponent;
};
