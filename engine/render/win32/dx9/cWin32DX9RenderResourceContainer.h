#pragma once

#include <cstdint>
#include <vector>

class IRenderResource;

namespace platform {
class cGfxObject;
} // namespace platform

// Every device object the renderer made, with its size and kind, and every resource that holds
// render data: a device reset releases them all at once, and print reports the memory in use.
class cWin32DX9RenderResourceContainer {
public:
    enum tKind : uint32_t { TEXTURE = 0, GEOMETRY = 1, RENDER_TARGET = 2, NOT_COUNTED = 3 };

    struct tResource {
        IRenderResource* resource;
        uint32_t reserved[2];
    };
    struct tUnknown {
        platform::cGfxObject* object;
        uint32_t size;  // bytes
        uint32_t kind;
    };

    cWin32DX9RenderResourceContainer() = default;
    // Forgets both lists; the objects are not released.
    virtual ~cWin32DX9RenderResourceContainer() = default;

    // The resource's index in the list; -1 for NULL.
    virtual int32_t addResource(IRenderResource* resource);
    virtual void removeResource(IRenderResource* resource);
    // The object's index in the list; -1 for NULL.
    virtual int32_t addUnknown(platform::cGfxObject* unknown, uint32_t size, uint32_t kind);
    virtual void removeUnknown(platform::cGfxObject* unknown);
    // Releases every device object; every resource loses RESOURCE_BINDED and its render data.
    virtual void releaseAll();
    // The counts, then the bytes of textures, geometry and render targets.
    virtual void print();

    uint32_t getNResource() const { return static_cast<uint32_t>(resources.size()); }
    uint32_t getNUnknown() const { return static_cast<uint32_t>(unknowns.size()); }
    bool hasResource(IRenderResource* resource) const;
    bool hasUnknown(platform::cGfxObject* unknown) const;
    // The bytes listed of one kind.
    uint32_t totalSize(uint32_t kind) const;

private:
    std::vector<tResource> resources;
    std::vector<tUnknown> unknowns;
};
