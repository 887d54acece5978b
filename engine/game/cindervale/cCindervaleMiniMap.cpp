/*
 * Moves minimap markers after the objects they stand for. Each record owns a matrix whose address
 * addMarker hands to the tracked object's transform; update copies that matrix into the marker,
 * and destroy withdraws the address before the record is freed. The tracked and marker objects are
 * not owned, and both must outlive their record.
 */
#include "engine/game/cindervale/cCindervaleMiniMap.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cindervaleScriptHelpers.h"

#include <glm/glm.hpp>

cCindervaleMiniMap::~cCindervaleMiniMap()
{
    destroy();
}

void cCindervaleMiniMap::addMarker(IObject* tracked, IObject* marker)
{
    // Each record has its own allocation because the transform is given the address of its matrix:
    // records stored by value would move when the vector grows. The parentheses zero the matrix
    // until the first update arrives.
    auto* record = new tMarker();
    record->tracked = tracked;
    record->marker = marker;
    if (cTransform* transform = tracked ? tracked->getTransform() : nullptr)
        transform->registerUpdatePointer(record->trackedMatrix, cTransform::UPDATE_WORLD_MATRIX);
    markers.push_back(record);
}

void cCindervaleMiniMap::update()
{
    for (tMarker* record : markers) {
        cTransform* transform = record->marker ? record->marker->getTransform() : nullptr;
        if (!transform)
            continue;
        const float* m = record->trackedMatrix;
        // Elements 12 to 14 are the translation; the rotation rows below skip every fourth
        // element.
        transform->setPosition(glm::vec4(m[12], m[13], m[14], 1.0f));
        const float rows[3][3] = {{m[0], m[1], m[2]}, {m[4], m[5], m[6]}, {m[8], m[9], m[10]}};
        setObjectRows(record->marker, rows);
    }
}

void cCindervaleMiniMap::setCarVisible(IObject* car, bool visible)
{
    // The search does not stop at the first match, so a car with several markers has them all
    // switched.
    for (tMarker* record : markers)
        if (record->tracked == car)
            if (IRenderComponent* render = renderComponentOfObject(record->marker))
                render->setHidden(!visible);
}

void cCindervaleMiniMap::destroy()
{
    for (tMarker* record : markers) {
        // Unregistering comes before the delete, or the transform would go on writing into freed
        // memory. Clearing the list afterwards makes a second call, such as the destructor's, do
        // nothing.
        if (cTransform* transform = record->tracked ? record->tracked->getTransform() : nullptr)
            transform->unRegisterUpdatePointer(record->trackedMatrix);
        delete record;
    }
    markers.clear();
}
