/*
 * Keeps a list of selected objects, tints them red while they are in it, and averages their world
 * positions into a centre. Positions are not fetched on request: on selection each object's
 * transform is given pointers to write to, one into this list and up to two into the object's
 * script parameters. Whatever is registered on adding must therefore be unregistered before its
 * memory goes, which removal and clearing both do through one shared release step. Objects and
 * position slots sit in two parallel vectors, so an index means the same object in both.
 */
#include "engine/base/cSelectionList.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cTransform.h"

#include <algorithm>
#include <cstring>

namespace {

// The script parameters a selected object's transform keeps current, with what it writes.
struct tFollowedParameter {
    const char* name;
    uint32_t updateType;
    uint32_t size;
};
constexpr tFollowedParameter FOLLOWED_PARAMETERS[] = {
    {"initPosition", cTransform::UPDATE_WORLD_POSITION, 3 * sizeof(float)},
    {"initRotation", cTransform::UPDATE_WORLD_ROTATION, 9 * sizeof(float)},
};

IScriptEnvironment* scriptEnvironmentOf(IObject* object)
{
    auto* script = dynamic_cast<IScriptComponent*>(object->getComponent(IObject::SCRIPT_COMPONENT_SLOT));
    return script ? script->getEnvironment() : nullptr;
}

void setColor(IObject* object, float r, float g, float b)
{
    if (auto* render = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)))
        render->setColor(r, g, b, 1.0f);
}

} // namespace

cSelectionList::cSelectionList()
{
    classId = ClassID::SELECTION_LIST;
}

cSelectionList::~cSelectionList() = default;

void cSelectionList::addObject(IObject* object)
{
    if (!object || contains(object))
        return;
    cTransform* transform = object->getTransform();
    objects.push_back(object);
    // Each slot is allocated on its own because the transform keeps its address; growth of the
    // vector or erasure of another entry moves only the owning pointers. Without a transform the
    // slot stays zero.
    positions.push_back(std::make_unique<glm::vec4>(0.0f));
    if (transform)
        transform->registerUpdatePointer(positions.back().get(), cTransform::UPDATE_WORLD_POSITION_ALIGNED);
    setColor(object, 1.0f, 0.0f, 0.0f);
    IScriptEnvironment* environment = scriptEnvironmentOf(object);
    if (!environment || !transform)
        return;
    for (const tFollowedParameter& followed : FOLLOWED_PARAMETERS) {
        void* parameter = environment->getParameter(followed.name);
        // A parameter too small for what the transform writes is left alone.
        if (parameter && environment->getParameterSize(followed.name) >= followed.size)
            transform->registerUpdatePointer(parameter, followed.updateType);
    }
}

// Undoes the registrations for one object but leaves both vectors alone; the caller drops the
// entries afterwards, while the slot is still alive here.
void cSelectionList::release(IObject* object, glm::vec4* position)
{
    setColor(object, 1.0f, 1.0f, 1.0f);
    cTransform* transform = object->getTransform();
    if (!transform)
        return;
    if (IScriptEnvironment* environment = scriptEnvironmentOf(object))
        for (const tFollowedParameter& followed : FOLLOWED_PARAMETERS)
            if (void* parameter = environment->getParameter(followed.name))
                transform->unRegisterUpdatePointer(parameter);
    transform->unRegisterUpdatePointer(position);
}

void cSelectionList::removeObject(IObject* object)
{
    const auto found = std::find(objects.begin(), objects.end(), object);
    if (found == objects.end())
        return;
    // Taken before the erase, which invalidates the iterator, and needed to find the matching
    // slot.
    const size_t index = static_cast<size_t>(found - objects.begin());
    release(object, positions[index].get());
    objects.erase(found);
    positions.erase(positions.begin() + static_cast<std::ptrdiff_t>(index));
}

void cSelectionList::clear()
{
    for (size_t i = 0; i < objects.size(); ++i)
        release(objects[i], positions[i].get());
    objects.clear();
    positions.clear();
}

bool cSelectionList::contains(IObject* object)
{
    return std::find(objects.begin(), objects.end(), object) != objects.end();
}

IObject* cSelectionList::getSelectedObject(uint16_t index)
{
    return index < objects.size() ? objects[index] : nullptr;
}

// Writes four floats, so the buffer must hold 16 bytes; null skips the write. Slots at x = 2 and x
// = 6 give 8 / 2 = 4, and an empty list gives zeros.
uint16_t cSelectionList::getCenter(float* out)
{
    glm::vec4 sum(0.0f);
    for (const auto& position : positions)
        sum += *position;
    if (positions.size() > 1)
        sum /= static_cast<float>(positions.size());
    if (out)
        std::memcpy(out, &sum, sizeof(sum));
    return getNumSelectedObjects();
}
