/*
 * Finds the objects under a screen point and moves screen points to a chosen depth. Render
 * components register themselves or are registered in a list without duplicates, and select tests
 * each one's box against the point that the render target unprojects. Both queries need a render
 * target, and getWorldPositionAtDepth a camera as well; without them they do nothing.
 */
#include "engine/render/cObjectPicker.h"

#include "engine/base/ICamera.h"
#include "engine/base/IGeometry.h"
#include "engine/base/ILodData.h"
#include "engine/base/IRenderTarget.h"
#include "engine/kernel/ILog.h"
#include "engine/render/cRenderComponent.h"

#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

float clampedCoordinate(float value)
{
    // A NaN becomes 0.
    return value >= 0.0f ? std::min(value, 1.0f) : 0.0f;
}

// Engine matrices are rows; glm's column k is row k, so a row vector times M is M * v in glm.
glm::mat4 pickerRowsOf(const float* values)
{
    return glm::make_mat4(values);
}

} // namespace

cObjectPicker::cObjectPicker()
{
    classId = ClassID::OBJECT_PICKER;
}

void cObjectPicker::addRenderComponent(IRenderComponent* component)
{
    if (std::find(renderComponents.begin(), renderComponents.end(), component) == renderComponents.end())
        renderComponents.push_back(component);
}

void cObjectPicker::removeRenderComponent(IRenderComponent* component)
{
    const auto found = std::find(renderComponents.begin(), renderComponents.end(), component);
    if (found != renderComponents.end())
        renderComponents.erase(found);
}

uint16_t cObjectPicker::select(const float* screenPoint, const float*, IObject** objects, uint16_t nMaxNumObjects)
{
    if (!screenPoint || !objects || !renderTarget)
        return 0;
    // Coordinates outside the picture are pulled to its edge, and the third value, 0, is the depth
    // that unproject starts from. The result replaces the input in point.
    float point[3] = {clampedCoordinate(screenPoint[0]), clampedCoordinate(screenPoint[1]), 0.0f};
    renderTarget->unproject(point);

    std::vector<std::pair<float, IObject*>> hits;
    hits.reserve(nMaxNumObjects);
    for (IRenderComponent* component : renderComponents) {
        ILodData* lodData = component->getLodData();
        IGeometry* geometry = lodData ? lodData->getGeometry(ILodData::BASE_LEVEL) : nullptr;
        if (!geometry || geometry->classId == ClassID::LINE_GEOMETRY)
            continue;
        glm::vec4 minimum, maximum;
        geometry->getMinMax(minimum, maximum);
        const glm::mat4 world = pickerRowsOf(component->getMatrixPointer());
        // The row lengths give the scale without the rotation, so a turned object is tested with
        // an unturned box, in x and y only. A box from -1 to 1 with scale 2 at x = 5 covers 3 to
        // 7.
        const glm::vec3 scale(glm::length(glm::vec3(world[0])), glm::length(glm::vec3(world[1])),
                              glm::length(glm::vec3(world[2])));
        const glm::vec3 low = glm::vec3(minimum) * scale, high = glm::vec3(maximum) * scale;
        const glm::vec3 translation(world[3]);
        if (!(translation.x + low.x <= point[0] && point[0] <= translation.x + high.x &&
              translation.y + low.y <= point[1] && point[1] <= translation.y + high.y))
            continue;
        // The limit applies before sorting: the hits kept are the first in registration order, not
        // the nearest.
        if (hits.size() >= nMaxNumObjects) {
            LOG_DBG(RENDER, 0, "Number of objects to pick is limited by nMaxNumObjects.");
            break;
        }
        auto* drawable = dynamic_cast<cRenderComponent*>(component);
        // A component that is not a cRenderComponent still counts as a hit, with a null object, so
        // callers must expect null entries.
        hits.emplace_back(glm::length(glm::vec3(point[0], point[1], point[2]) - translation),
                          drawable ? drawable->getObject() : nullptr);
    }
    std::sort(hits.begin(), hits.end(),
              [](const std::pair<float, IObject*>& a, const std::pair<float, IObject*>& b) { return a.first < b.first; });
    // Nearest first; entries past the returned count are left untouched.
    for (size_t i = 0; i < hits.size(); ++i)
        objects[i] = hits[i].second;
    return static_cast<uint16_t>(hits.size());
}

// Takes the unprojected screen point into view space, gives it the z of worldPoint there and
// transforms it back. out needs room for four floats and is not written when an input is missing.
void cObjectPicker::getWorldPositionAtDepth(const float* worldPoint, const float* screenPoint, float* out)
{
    if (!worldPoint || !screenPoint || !out || !camera || !renderTarget)
        return;
    const float* viewValues = camera->getViewMatrix();
    if (!viewValues)
        return;
    const glm::mat4 view = pickerRowsOf(viewValues);
    glm::vec4 q = view * glm::vec4(worldPoint[0], worldPoint[1], worldPoint[2], 1.0f);
    if (q.w != 0.0f)
        q /= q.w;
    // A copy, because unproject overwrites its argument.
    float t[3] = {screenPoint[0], screenPoint[1], screenPoint[2]};
    renderTarget->unproject(t);
    glm::vec4 r = view * glm::vec4(t[0], t[1], t[2], 1.0f);
    r.z = q.z;
    glm::vec4 u = glm::inverse(view) * r;
    if (u.w != 0.0f)
        u /= u.w;
    out[0] = u.x;
    out[1] = u.y;
    out[2] = u.z;
    out[3] = u.w;
}
