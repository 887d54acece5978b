/*
 * Counts references for the layer's objects and enters each resource in its device's list on
 * attach, taking it out again on destruction.
 */
#include "platform/gfx/cGfxObject.h"

#include "platform/gfx/cGfxDevice.h"

namespace platform {

uint32_t cGfxObject::addRef()
{
    return ++references;
}

uint32_t cGfxObject::release()
{
    // Kept in a local, since the object may be deleted before the return.
    const uint32_t left = --references;
    if (left == 0)
        delete this;
    return left;
}

cGfxResource::cGfxResource(cGfxDevice* owner)
{
    attachToDevice(owner);
}

cGfxResource::~cGfxResource()
{
    if (device)
        device->unlinkResource(this);
}

void cGfxResource::attachToDevice(cGfxDevice* owner)
{
    if (device || !owner)
        return;
    device = owner;
    owner->linkResource(this);
}

} // namespace platform
