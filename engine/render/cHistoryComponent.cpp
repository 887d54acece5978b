#include "engine/render/cHistoryComponent.h"

#include "engine/base/IHistoryManager.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "platform/crash/platformCrash.h"

#include <cfloat>
#include <cmath>
#include <cstring>

namespace {

// Elements below the smallest normal float become 0: the blur cannot show them, and the
// renderer's later products with them would trap where the crash report unmasks the float
// exceptions (denormal operand, underflow).
glm::mat4 flushedTiny(glm::mat4 m)
{
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            if (std::fabs(m[c][r]) < FLT_MIN)
                m[c][r] = 0.0f;
    return m;
}

IHistoryManager* historyManager()
{
    return gKernel ? dynamic_cast<IHistoryManager*>(gKernel->instance(ClassID::HISTORY_MANAGER)) : nullptr;
}

cTransform* transformOf(IObject* object)
{
    return object ? object->getTransform() : nullptr;
}

glm::mat4 loadMatrix(const float* values)
{
    glm::mat4 m;
    std::memcpy(&m[0][0], values, sizeof(m));
    return m;
}

void storeMatrix(float* out, const glm::mat4& m)
{
    std::memcpy(out, &m[0][0], sizeof(m));
}

// Bit for bit, as the transform wrote them.
bool sameMatrix(const glm::mat4& a, const glm::mat4& b)
{
    return std::memcmp(&a[0][0], &b[0][0], sizeof(a)) == 0;
}

} // namespace

cHistoryComponent::cHistoryComponent() : entries(1)
{
    classId = ClassID::HISTORY_COMPONENT;
}

cHistoryComponent::~cHistoryComponent()
{
    if (IHistoryManager* manager = historyManager())
        manager->removeHistoryComponent(this);
    if (cTransform* transform = transformOf(object)) {
        transform->unRegisterUpdatePointer(&worldMatrix[0][0]);
        transform->unRegisterUpdatePointer(&quaternion[0]);
    }
}

void cHistoryComponent::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    inserted = 1;
    graph->queueLink(object, this, word, 0);
}

void cHistoryComponent::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    graph->removeLink(object, this);
}

bool cHistoryComponent::resolve()
{
    // A part turned almost exactly onto an axis holds elements near zero, whose products in the
    // determinant and the inverse fall below the smallest float: harmless here, so they must not
    // trap when the crash report has unmasked the float exceptions.
    const platform::cMaskedFloatScope masked;
    // A part scaled down to nothing has no inverse: it moves nowhere that a blur could show.
    const float determinant = glm::determinant(worldMatrix);
    if (entries.empty() || sameMatrix(worldMatrix, entries[0].matrix) || determinant == 0.0f ||
        !std::isfinite(determinant)) {
        stencilId = 0;
    } else {
        // With row vectors: inverse(current world) x previous world. glm multiplies the other
        // way round.
        motionMatrix = flushedTiny(entries[0].matrix * glm::inverse(worldMatrix));
        IHistoryManager* manager = historyManager();
        stencilId = manager ? manager->generateStencilID(this) : 0;
    }
    valid = 1;
    return true;
}

void cHistoryComponent::setObject(IObject* newObject)
{
    if (cTransform* transform = transformOf(object)) {
        transform->unRegisterUpdatePointer(&worldMatrix[0][0]);
        transform->unRegisterUpdatePointer(&quaternion[0]);
    }
    object = newObject;
    if (cTransform* transform = transformOf(object)) {
        transform->registerUpdatePointer(&worldMatrix[0][0], cTransform::UPDATE_WORLD_MATRIX);
        transform->registerUpdatePointer(&quaternion[0], cTransform::UPDATE_QUATERNION);
    }
    valid = 0;
}

void cHistoryComponent::getMotionBlurMatrix(float* out, const float* first, const float* second, const float* third)
{
    // Row-vector products third x motion x first (or third x second), in glm's order; products
    // of small elements may underflow as in resolve.
    const platform::cMaskedFloatScope masked;
    if (staticFlag)
        storeMatrix(out, flushedTiny(loadMatrix(second) * loadMatrix(third)));
    else
        storeMatrix(out, flushedTiny(loadMatrix(first) * motionMatrix * loadMatrix(third)));
}

void cHistoryComponent::getPreviousMatrix(float* out)
{
    storeMatrix(out, entries.empty() ? glm::mat4(1.0f) : entries[0].matrix);
}

void cHistoryComponent::setStoredMatrix(const float* matrix)
{
    storedMatrix = loadMatrix(matrix);
}

void cHistoryComponent::getStoredMatrix(float* out)
{
    storeMatrix(out, storedMatrix);
}

void cHistoryComponent::update()
{
    for (tHistoryEntry& entry : entries) {
        if (entry.kind != ENTRY_TRANSFORM) {
            LOG_ASSERT_TEXT(RENDER, "FAILED");
            continue;
        }
        if (!sameMatrix(entry.matrix, worldMatrix)) {
            entry.matrix = worldMatrix;
            entry.quaternion = quaternion;
        }
    }
}

void cHistoryComponent::undo()
{
    for (const tHistoryEntry& entry : entries) {
        if (entry.kind != ENTRY_TRANSFORM) {
            LOG_ASSERT_TEXT(RENDER, "FAILED");
            continue;
        }
        cTransform* transform = transformOf(object);
        if (!transform)
            continue;
        if (glm::length(entry.quaternion) != 0.0f) {
            transform->setRotationQuat(entry.quaternion);
        } else {
            const glm::vec4 rows[3] = {entry.matrix[0], entry.matrix[1], entry.matrix[2]};
            transform->setRotationMatrix(rows);
        }
        transform->setPosition(glm::vec4(glm::vec3(entry.matrix[3]), 0.0f));
    }
}
