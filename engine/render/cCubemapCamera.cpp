/*
 * Renders a cube map's six views from one moving point. The cube camera holds a single matrix that
 * the followed object's transform writes, and each face camera keeps a pointer to it. Face
 * rotations are set once, in the constructor; afterwards only positions change, when a face
 * resolves and copies the matrix's translation. The graph links made by insert put the cube camera
 * before its faces.
 */
#include "engine/render/cCubemapCamera.h"

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"

#include <new>

namespace {

// The face cameras' axes: x, y and the viewing direction z, by face.
constexpr float FACE_AXES[cCubemapCamera::NUM_FACES][3][3] = {
    {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}},    // +x
    {{1, 0, 0}, {0, 0, -1}, {0, 1, 0}},    // +y
    {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},     // +z
    {{0, 0, 1}, {0, 1, 0}, {-1, 0, 0}},    // -x
    {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}},    // -y
    {{-1, 0, 0}, {0, 1, 0}, {0, 0, -1}},   // -z
};

constexpr float CUBE_FAR = 100.0f;
constexpr float FACE_FAR = 20.0f;

} // namespace

// ---- cCubemapFaceCamera -------------------------------------------------------------------

cCubemapFaceCamera::cCubemapFaceCamera(const glm::mat4* objectMatrix) : objectMatrix(objectMatrix)
{
}

bool cCubemapFaceCamera::resolve()
{
    // Column 3 of the matrix is the translation; only that is taken, so the object's rotation and
    // scale never turn a face away from its axis.
    if (transform)
        transform->setPosition(glm::vec4(glm::vec3((*objectMatrix)[3]), 1.0f));
    valid = 1;
    return true;
}

IInputComponent* cCubemapFaceCamera::getInputComponent()
{
    reportUnsupported("cCubemapFaceCamera::getInputComponent");
    return nullptr;
}

float* cCubemapFaceCamera::getProjectionMatrix(float aspect, float fovValue, float nearDistance, float farDistance)
{
    return fixedScaleProjection(1.0f, aspect, fovValue, nearDistance, farDistance, FACE_FAR);
}

void cCubemapFaceCamera::setFov(float)
{
    reportUnsupported("cCubemapFaceCamera::setFov");
}

// ---- cCubemapCamera -----------------------------------------------------------------------

cCubemapCamera::cCubemapCamera()
{
    classId = ClassID::CAMERA_CUBEMAP;
    setName("Simple Cubemap Camera");
    for (uint8_t i = 0; i < NUM_FACES; ++i) {
        // The face stores the address of objectMatrix, so it must not outlive this camera. A
        // failed allocation leaves a null entry, which is why the loops over the faces test each
        // one.
        faces[i] = new (std::nothrow) cCubemapFaceCamera(&objectMatrix);
        // No object is set yet at this point, so this call sets the rotation only.
        if (faces[i])
            calculateRotation(faces[i]->getTransform(), this, i);
    }
}

cCubemapCamera::~cCubemapCamera()
{
    // Let go of the object first: its transform writes into objectMatrix, which ends with this
    // camera.
    followObject(object, nullptr, objectMatrix, 0);
    for (cCubemapFaceCamera* face : faces)
        delete face;
}

void cCubemapCamera::calculateRotation(cTransform* i_transform, cCubemapCamera* camera, uint8_t i_pass)
{
    if (!KV_ASSERT(RENDER, i_pass < 6) || !KV_ASSERT(RENDER, i_transform != NULL))
        return;
    glm::vec4 rows[3];
    // Row 2 is the viewing direction: pass 3, for example, gives the rows (0, 0, 1), (0, 1, 0) and
    // (-1, 0, 0), so that face looks along -x.
    for (int r = 0; r < 3; ++r)
        rows[r] = glm::vec4(FACE_AXES[i_pass][r][0], FACE_AXES[i_pass][r][1], FACE_AXES[i_pass][r][2], 0.0f);
    i_transform->setRotationMatrix(rows);
    if (camera && camera->object)
        i_transform->setPosition(glm::vec4(glm::vec3(camera->objectMatrix[3]), 1.0f));
}

void cCubemapCamera::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    for (cCubemapFaceCamera* face : faces)
        if (face) {
            graph->queueLink(this, face, word, 0);
            face->insert(graph, word);
        }
    inserted = 1;
}

void cCubemapCamera::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    for (cCubemapFaceCamera* face : faces)
        if (face) {
            graph->removeLink(this, face);
            face->remove(graph);
        }
    inserted = 0;
}

bool cCubemapCamera::resolve()
{
    valid = 1;
    return true;
}

float* cCubemapCamera::getProjectionMatrix(float aspect, float fovValue, float nearDistance, float farDistance)
{
    // The scale 1 is 1 / tan(45 degrees), half of the 90 degrees that a face must span for six of
    // them to close the cube.
    return fixedScaleProjection(1.0f, aspect, fovValue, nearDistance, farDistance, CUBE_FAR);
}

void cCubemapCamera::setFov(float)
{
    reportUnsupported("cCubemapCamera::setFov");
}

void cCubemapCamera::setObject(IObject* value)
{
    followObject(object, value, objectMatrix, cTransform::UPDATE_WORLD_MATRIX);
}

ICamera* cCubemapCamera::getFaceCamera(uint8_t faceId)
{
    if (!KV_ASSERT(RENDER, faceId < 6))
        return nullptr;
    return faces[faceId];
}
