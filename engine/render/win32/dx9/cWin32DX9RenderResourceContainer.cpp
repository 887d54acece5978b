/*
 * Keeps two plain lists, one of device objects with their size and kind and one of resources that
 * carry render data, so that everything can be let go in one call. Entries are found by linear
 * search on the pointer, and adding a listed pointer again changes nothing. Removing an entry only
 * forgets it; the caller releases the object. releaseAll is where the container itself releases
 * objects and deletes render data.
 */
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"

#include "engine/base/IRenderResource.h"
#include "engine/kernel/ILog.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxObject.h"

#include <algorithm>

// Returns the existing index for a resource already listed. An index holds only until an earlier
// entry is removed, because the later ones then move down.
int32_t cWin32DX9RenderResourceContainer::addResource(IRenderResource* resource)
{
    if (!KV_ASSERT(RENDER, resource != NULL))
        return -1;
    for (size_t i = 0; i < resources.size(); ++i)
        if (resources[i].resource == resource)
            return static_cast<int32_t>(i);
    resources.push_back({resource, {0, 0}});
    return static_cast<int32_t>(resources.size() - 1);
}

void cWin32DX9RenderResourceContainer::removeResource(IRenderResource* resource)
{
    auto found = std::find_if(resources.begin(), resources.end(),
                              [resource](const tResource& entry) { return entry.resource == resource; });
    if (found != resources.end())
        resources.erase(found);
}

// An object already listed keeps its first size and kind; the new values are ignored.
int32_t cWin32DX9RenderResourceContainer::addUnknown(platform::cGfxObject* unknown, uint32_t size, uint32_t kind)
{
    if (!KV_ASSERT(RENDER, unknown != NULL))
        return -1;
    for (size_t i = 0; i < unknowns.size(); ++i)
        if (unknowns[i].object == unknown)
            return static_cast<int32_t>(i);
    unknowns.push_back({unknown, size, kind});
    return static_cast<int32_t>(unknowns.size() - 1);
}

void cWin32DX9RenderResourceContainer::removeUnknown(platform::cGfxObject* unknown)
{
    auto found = std::find_if(unknowns.begin(), unknowns.end(),
                              [unknown](const tUnknown& entry) { return entry.object == unknown; });
    if (found != unknowns.end())
        unknowns.erase(found);
}

// Releases the device objects first, then clears the flag and pointer of each listed resource and
// deletes its record. Both lists end up empty, so the resources can be bound afresh.
void cWin32DX9RenderResourceContainer::releaseAll()
{
    for (const tUnknown& entry : unknowns)
        entry.object->release();
    unknowns.clear();

    // Textures that failed to bind share the error texture's record, and the geometries of one
    // tight-packed layout share theirs: each record is deleted once.
    std::vector<void*> deleted;
    for (const tResource& entry : resources) {
        IRenderResource* resource = entry.resource;
        resource->setStateFlags(resource->getStateFlags() & ~IRenderResource::RESOURCE_BINDED);
        void* data = resource->getRenderData();
        if (data && std::find(deleted.begin(), deleted.end(), data) == deleted.end()) {
            deleted.push_back(data);
            delete static_cast<cWin32DX9RenderData*>(data);
        }
        resource->setRenderData(nullptr);
    }
    resources.clear();
}

void cWin32DX9RenderResourceContainer::print()
{
    LOG_PRINT(RENDER, "%d unknowns, %d resources", static_cast<int>(unknowns.size()),
              static_cast<int>(resources.size()));
    static const char* const KIND_NAMES[] = {"texture", "geometry", "render target"};
    // Stops at RENDER_TARGET, so NOT_COUNTED is left out and KIND_NAMES needs no entry for it.
    for (uint32_t kind = TEXTURE; kind <= RENDER_TARGET; ++kind) {
        const uint32_t total = totalSize(kind);
        // Splits the bytes into units of 1024: 5000000 prints as 4Mb 786kB 832b.
        LOG_PRINT(RENDER, "%dMb %dkB %db used by %s", static_cast<int>(total / 1048576),
                  static_cast<int>((total / 1024) % 1024), static_cast<int>(total % 1024), KIND_NAMES[kind]);
    }
}

bool cWin32DX9RenderResourceContainer::hasResource(IRenderResource* resource) const
{
    return std::any_of(resources.begin(), resources.end(),
                       [resource](const tResource& entry) { return entry.resource == resource; });
}

bool cWin32DX9RenderResourceContainer::hasUnknown(platform::cGfxObject* unknown) const
{
    return std::any_of(unknowns.begin(), unknowns.end(),
                       [unknown](const tUnknown& entry) { return entry.object == unknown; });
}

// Adds the sizes given to addUnknown, not sizes asked of the device.
uint32_t cWin32DX9RenderResourceContainer::totalSize(uint32_t kind) const
{
    uint32_t total = 0;
    for (const tUnknown& entry : unknowns)
        if (entry.kind == kind)
            total += entry.size;
    return total;
}
