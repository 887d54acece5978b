#pragma once

#include "engine/base/IFixedCamera.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/render/cCameraBase.h"

class cFixedCamera;

// The fixed camera's key map: W, A, S, D, Q, E without modifier, with Ctrl and with Shift.
// W and S turn the camera about its x angle, A and D about its y angle, in steps of 0.001
// degrees (0.01 with Ctrl, 0.0001 with Shift); the turn shows at the camera's next rebuild.
class cFixedCameraInputComponent : public IInputComponent {
public:
    explicit cFixedCameraInputComponent(cFixedCamera* camera);

    // Linked after the root timer and the input system.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    // Not supported: the key map belongs to its camera.
    void setObject(IObject* object) override;
    uint16_t getNumKeys() override { return nKeymap; }
    uint16_t getKeymapCode(uint16_t index) override;
    uint8_t getControlState(uint16_t index) override;
    void handleKeyevent(uint16_t index, uint32_t eventType) override;
    // Not supported: the fixed camera takes no mouse.
    void setControlValue(uint16_t index, float value) override;
    void handleAxisEvent(uint16_t, float) override {}

private:
    static constexpr uint16_t nKeymap = 18;

    uint16_t keymapCode[nKeymap];
    uint8_t controlState[nKeymap];
    cFixedCamera* camera;
};

// A camera placed by a position and three angles in degrees (level cameras, the menu camera's
// way points). It moves only when placed or marked dirty. Its projection scale comes from a
// focal length on a 24-unit frame height, so whatever the aspect, the horizontal field of view
// stays that of a 4:3 frame with the camera's vertical field of view.
class alignas(16) cFixedCamera : public cCameraBase, public IFixedCamera {
public:
    cFixedCamera();
    ~cFixedCamera() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Rebuilds the pose when dirty; otherwise nothing changed.
    bool resolve() override;
    IInputComponent* getInputComponent() override { return inputComponent; }
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    void setTimer(IDependencyNode* node) override { timer = node; }
    // Also derives the focal length.
    void setFov(float value) override;
    float getAspectRatio() override { return aspect; }

    void setPosition(const glm::vec4& value) override;
    void setViewDirection(const glm::vec4& value) override;
    void setRotation(float x, float y, float z) override;
    glm::vec4 getRotation() override { return glm::vec4(angles, 0.0f); }

    float getFocalLength() const { return focalLength; }
    IDependencyNode* getTimer() const { return timer; }

private:
    friend class cFixedCameraInputComponent;

    // The transform takes the position and the rotation from the angles.
    void rebuild();

    float aspect = 0.0f;
    glm::vec3 angles{0.0f};
    float focalLength;
    alignas(16) glm::vec4 position{0.0f};
    alignas(16) glm::vec4 direction{0.0f, 0.0f, 1.0f, 0.0f};
    uint8_t dirty = 1;
    IDependencyNode* timer = nullptr;
    cFixedCameraInputComponent* inputComponent;
};
