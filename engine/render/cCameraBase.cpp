/*
 * Holds the working half of the cameras' base class. A transform made by the kernel writes the
 * world matrix straight into the camera through a registered pointer, while the projection is
 * built on request and kept until the next request. The static helpers let camera kinds reduce
 * angles, follow an object's matrix and find graph singletons without repeating the null checks.
 */
#include "engine/render/cCameraBase.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cmath>
#include <cstring>

namespace {

constexpr float kTwoPi = 6.2831853f;

} // namespace

cCameraBase::cCameraBase() : transform(gKernel ? gKernel->create<cTransform>(ClassID::TRANSFORM) : nullptr)
{
    // Without a kernel there is no transform, so each later use has to test for NULL.
    if (transform)
        transform->registerUpdatePointer(&worldMatrix[0][0], cTransform::UPDATE_WORLD_MATRIX);
}

cCameraBase::~cCameraBase()
{
    if (transform) {
        // The transform holds the address of worldMatrix, so the registration has to go before the
        // camera's memory does.
        transform->unRegisterUpdatePointer(&worldMatrix[0][0]);
        releaseObject(transform);
    }
}

float* cCameraBase::getProjectionMatrix(float aspect, float fovArgument, float nearDistance, float farDistance)
{
    if (readsLastProjection(aspect, fovArgument, nearDistance, farDistance))
        return &projectionMatrix[0][0];
    const float used = fov != FLT_MAX ? fov : fovArgument;
    // A field of view of 90 degrees gives scale 1 / tan(45 degrees) = 1; with aspect 2 the x scale
    // is then 0.5.
    const float scale = 1.0f / std::tan(used * 0.5f);
    buildPerspective(scale / aspect, scale, nearDistance, farDistance);
    return &projectionMatrix[0][0];
}

bool cCameraBase::readsLastProjection(float aspect, float fov, float nearDistance, float farDistance)
{
    return aspect == FLT_MAX && fov == FLT_MAX && nearDistance == FLT_MAX && farDistance == FLT_MAX;
}

float cCameraBase::reduceAngle(float angle)
{
    // Truncation rounds toward zero: 7.0 becomes about 0.717 and -7.0 about -0.717.
    return angle - std::trunc(angle / kTwoPi) * kTwoPi;
}

glm::mat3 cCameraBase::rotationFromAngles(float x, float y, float z)
{
    glm::vec4 rows[3];
    cTransform::rotationRows(glm::vec4(x, y, z, 0.0f), rows);
    return glm::mat3(glm::vec3(rows[0]), glm::vec3(rows[1]), glm::vec3(rows[2]));
}

glm::mat4 cCameraBase::matrixOf(const float* values)
{
    glm::mat4 m;
    std::memcpy(&m[0][0], values, sizeof(m));
    return m;
}

void cCameraBase::followObject(IObject*& held, IObject* next, glm::mat4& matrix, uint32_t updateType)
{
    // The old object must be left before held is overwritten, or its transform would go on writing
    // into the matrix. Passing the same object again simply renews its registration.
    if (held && held->getTransform())
        held->getTransform()->unRegisterUpdatePointer(&matrix[0][0]);
    held = next;
    if (held && held->getTransform())
        held->getTransform()->registerUpdatePointer(&matrix[0][0], updateType);
}

void cCameraBase::reportUnsupported(const char* function)
{
    // The parentheses around the member keep the standard assert macro from expanding here.
    if (gLog)
        (gLog->assert)(ILog::RENDER, function, __FILE__, __LINE__, "ASSERT %s", "FAILED");
}

IDependencyNode* cCameraBase::singletonNode(ClassID id)
{
    return gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(id)) : nullptr;
}

void cCameraBase::buildPerspective(float xScale, float yScale, float nearDistance, float farDistance)
{
    // Element (row i, column j) of the engine's matrix is glm's [i][j]: the memory is the same.
    projectionMatrix = glm::mat4(0.0f);
    projectionMatrix[0][0] = xScale;
    projectionMatrix[1][1] = yScale;
    // With near 1 and far 10 the two depth terms are 10/9 and -10/9. Distance 1 gives 0, and
    // distance 10 gives 10 before the division by w = 10, so 1. Near and far must differ.
    projectionMatrix[2][2] = farDistance / (farDistance - nearDistance);
    projectionMatrix[2][3] = 1.0f;
    projectionMatrix[3][2] = -nearDistance * farDistance / (farDistance - nearDistance);
}

float* cCameraBase::fixedScaleProjection(float scale, float aspect, float fovArgument, float nearDistance,
                                         float farDistance, float defaultFar)
{
    // The field of view argument counts only in this test; the scale passed in decides the
    // opening.
    if (readsLastProjection(aspect, fovArgument, nearDistance, farDistance)) {
        aspect = 1.0f;
        nearDistance = 0.1f;
        farDistance = defaultFar;
    }
    buildPerspective(scale / aspect, scale, nearDistance, farDistance);
    return &projectionMatrix[0][0];
}

void cCameraBase::moveTransform(const glm::vec4& position, const glm::mat3& rotation)
{
    if (!transform)
        return;
    const glm::vec4 rows[3] = {glm::vec4(rotation[0], 0.0f), glm::vec4(rotation[1], 0.0f),
                               glm::vec4(rotation[2], 0.0f)};
    transform->setPosition(position);
    transform->setRotationMatrix(rows);
}
