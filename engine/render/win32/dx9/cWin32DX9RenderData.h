#pragma once

#include <cstdint>

namespace platform {
class cGfxBaseTexture;
class cGfxSurface;
class cGfxIndexBuffer;
class cGfxVertexBuffer;
class cGfxVertexDeclaration;
} // namespace platform

// Base of every record the renderer keeps as a resource's render data. The resource stores
// the record as an opaque pointer; the renderer (and its container, when the device is reset)
// deletes it through this base.
class cWin32DX9RenderData {
public:
    virtual ~cWin32DX9RenderData() = default;
};

// The device texture of a texture.
class cWin32DX9TextureRenderData : public cWin32DX9RenderData {
public:
    enum tType : uint8_t { NORMAL = 0, CUBE = 1, VOLUME = 2, FLOAT_RENDER_TARGET = 3 };
    enum tFlag : uint8_t { CLAMP = 1 };

    platform::cGfxBaseTexture* texture = nullptr;
    uint8_t type = NORMAL;
    uint8_t flags = 0;
};

class IGeometry;

// The device buffers of a geometry; no index buffer when it has no indices. Geometries of one
// tight-packed layout share one record: boundThrough is the one the container lists.
class cWin32DX9GeometryRenderData : public cWin32DX9RenderData {
public:
    IGeometry* boundThrough = nullptr;
    platform::cGfxVertexBuffer* vertexBuffer = nullptr;
    platform::cGfxVertexDeclaration* declaration = nullptr;
    uint32_t stride = 0;
    platform::cGfxIndexBuffer* indexBuffer = nullptr;
};

// The quad of a window component: four vertices of position and colour.
class cWin32DX9WindowComponentRenderData : public cWin32DX9RenderData {
public:
    platform::cGfxVertexBuffer* vertexBuffer = nullptr;
};

// The device surfaces of a render target and the quad that shows it in the window. A target
// that draws with another's depth surface is linked through the renderer, not through this
// record, so that a link outlives either record.
class cWin32DX9RenderTargetData : public cWin32DX9RenderData {
public:
    platform::cGfxSurface* surface = nullptr;       // colour; a cube face's is a face of the cube
    platform::cGfxSurface* depthSurface = nullptr;
    platform::cGfxVertexBuffer* displayQuad = nullptr;
};
