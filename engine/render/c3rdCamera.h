#pragma once

#include "engine/render/cCameraBase.h"

class IObject;

// A camera that orbits behind an object: it sits 4 units behind the object along its own
// viewing axis, turned by yaw and pitch and shifted by a displacement. It has no input of its
// own and no field of view to report.
class alignas(16) c3rdCamera : public cCameraBase {
public:
    c3rdCamera();
    ~c3rdCamera() override;

    // camera -> space partition manager.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    float getFov() override { return 0.0f; }

    // The object to follow; NULL is refused.
    virtual void setObject(IObject* object);
    virtual void addYaw(float angle) { yaw += angle; }
    virtual void addPitch(float angle) { pitch += angle; }
    virtual void setDisplacement(const glm::vec4& value) { displacement = value; }

    IObject* getObject() const { return object; }

private:
    IObject* object = nullptr;
    // Written by the object's transform.
    alignas(16) glm::mat4 objectMatrix{0.0f};
    float yaw = 0.0f;
    float pitch = 0.0f;
    alignas(16) glm::vec4 displacement{0.0f};
};
