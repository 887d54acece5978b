#pragma once

#include "engine/render/cCameraBase.h"

class IObject;
class cCubemapCamera;

// One of the six cameras of a cube map: 90 degrees, looking along one axis, standing where the
// cube camera's object stands.
class cCubemapFaceCamera : public cCameraBase {
public:
    // objectMatrix: the cube camera's copy of its object's world matrix.
    explicit cCubemapFaceCamera(const glm::mat4* objectMatrix);

    void insert(cDependencyGraph*, int) override {}
    void remove(cDependencyGraph*) override {}
    // Moves to the object's position.
    bool resolve() override;
    // Not supported.
    IInputComponent* getInputComponent() override;
    // 90 degrees; four FLT_MAX arguments give aspect 1, near 0.1, far 20. Always rebuilt.
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    // Not supported.
    void setFov(float value) override;

private:
    const glm::mat4* objectMatrix;
};

// The camera of a cube map (reflections): six face cameras at the position of the object it
// follows, in the face order +x, +y, +z, -x, -y, -z, each the camera of the matching face of
// a cube render target.
class cCubemapCamera : public cCameraBase {
public:
    static constexpr uint8_t NUM_FACES = 6;

    cCubemapCamera();
    ~cCubemapCamera() override;

    // camera -> each face (caller's word); once.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;
    // 90 degrees; four FLT_MAX arguments give aspect 1, near 0.1, far 100. Always rebuilt.
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    // Not supported.
    void setFov(float value) override;
    float getFov() override { return 0.0f; }

    // NULL: the faces stay where they are.
    virtual void setObject(IObject* object);
    IObject* getObject() const { return object; }
    // NULL for a face number above 5.
    virtual ICamera* getFaceCamera(uint8_t faceId);

    // Sets a face transform's rotation and, with an object, its position.
    static void calculateRotation(cTransform* i_transform, cCubemapCamera* camera, uint8_t i_pass);

private:
    cCubemapFaceCamera* faces[NUM_FACES];
    IObject* object = nullptr;
    // Written by the object's transform.
    glm::mat4 objectMatrix{0.0f};
};
