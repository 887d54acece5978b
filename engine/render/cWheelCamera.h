#pragma once

#include "engine/render/cCameraBase.h"

class IObject;

// A camera mounted on an object at a fixed point of the object's frame, looking along a
// direction given in that frame, with an up vector in world space (a wheel or bumper view).
class alignas(16) cWheelCamera : public cCameraBase {
public:
    cWheelCamera();
    ~cWheelCamera() override;

    // target -> camera.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    bool isValid() override { return true; }

    virtual void setObject(IObject* target);
    // Each stored with w 1.
    virtual void setMountPoint(const glm::vec4& value);
    virtual void setViewDirection(const glm::vec4& value);
    virtual void setUpVector(const glm::vec4& value);

private:
    IObject* target = nullptr;
    // Written by the target's transform.
    alignas(16) glm::mat4 targetMatrix{0.0f};
    alignas(16) glm::vec4 mountPoint{1.0f, 0.0f, 0.0f, 1.0f};
    alignas(16) glm::vec4 viewDirection{0.0f, 0.0f, 1.0f, 1.0f};
    alignas(16) glm::vec4 upVector{0.0f, 1.0f, 0.0f, 1.0f};
};
