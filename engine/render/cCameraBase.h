#pragma once

#include "engine/base/ICamera.h"

#include <glm/glm.hpp>

#include <cfloat>
#include <cstdint>

class IObject;
class cDependencyGraph;

// The members and rules every camera kind shares: a transform made through the class registry
// that writes the camera's world matrix, a projection matrix, an own field of view (FLT_MAX:
// none) and the inserted flag of the kinds that guard their links.
//
// Rotations are kept as glm matrices in column-vector form: column k is the camera's axis k,
// which is row k of the engine's row matrices.
class alignas(16) cCameraBase : public ICamera {
public:
    cCameraBase();
    ~cCameraBase() override;

    IInputComponent* getInputComponent() override { return nullptr; }
    cTransform* getTransform() override { return transform; }
    float* getViewMatrix() override { return &worldMatrix[0][0]; }
    // The perspective from the field of view: the camera's own one when it has one, else the
    // argument.
    float* getProjectionMatrix(float aspect, float fov, float nearDistance, float farDistance) override;
    void setTimer(IDependencyNode*) override {}
    void setFov(float value) override { fov = value; }
    float getFov() override { return fov; }
    float getAspectRatio() override { return 0.0f; }

    // Whether a getProjectionMatrix call only reads the last projection.
    static bool readsLastProjection(float aspect, float fov, float nearDistance, float farDistance);
    // An angle less its whole turns; the result keeps the sign of the angle.
    static float reduceAngle(float angle);
    // Turned about x first, then y, then z (Rz * Ry * Rx).
    static glm::mat3 rotationFromAngles(float x, float y, float z);
    // The engine's row matrix at the address in glm's memory order (glm column k = row k).
    static glm::mat4 matrixOf(const float* values);
    // Moves a matrix member's registration from the held object's transform to the next
    // object's (NULL: to none); the holder then holds the next object. The kinds that follow an
    // object keep its world matrix this way.
    static void followObject(IObject*& held, IObject* next, glm::mat4& matrix, uint32_t updateType);
    // Logs the failed assertion of an operation the kind does not support.
    static void reportUnsupported(const char* function);
    // The singleton of a class id as a graph node, or NULL.
    static IDependencyNode* singletonNode(ClassID id);

protected:
    // Clears the projection and writes the left-handed perspective with these scales (depth 0
    // at the near plane, 1 at the far plane).
    void buildPerspective(float xScale, float yScale, float nearDistance, float farDistance);
    // A perspective of a fixed scale (the cube map's 90 degrees): always rebuilt, four FLT_MAX
    // arguments standing for aspect 1, near 0.1 and the given far distance.
    float* fixedScaleProjection(float scale, float aspect, float fov, float nearDistance, float farDistance,
                                float defaultFar);
    // The transform takes the position, then the axes.
    void moveTransform(const glm::vec4& position, const glm::mat3& rotation);

    cTransform* transform;
    alignas(16) glm::mat4 worldMatrix{1.0f};
    alignas(16) glm::mat4 projectionMatrix{0.0f};
    float fov = FLT_MAX;
    uint8_t inserted = 0;
};
