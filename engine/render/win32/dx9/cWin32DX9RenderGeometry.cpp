// cWin32DX9Render: device buffers of geometry, the plain geometry draw and debug lines.

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/base/IGeometry.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxVertexDeclaration.h"

#include <algorithm>
#include <cstring>
#include <vector>

using namespace platform;

namespace {

// Three floats make 12 bytes. doRenderIntermediate uses this as the size of one tightly packed
// line end point and as the offset of the colour after it.
constexpr uint32_t POSITION_BYTES = 3 * sizeof(float);

// The floats of one vertex in the interleaved order: position, normal, texture-coordinate sets.
struct tVertexLayout {
    uint32_t positionFloats = 0;
    // Zero means the geometry has no normals, and interleave then leaves no room for them.
    uint32_t normalFloats = 0;
    // The index is the set number, so interleave pairs each entry with the property buffer of the
    // same number.
    std::vector<uint32_t> setFloats;
    uint32_t stride = 0;  // bytes
};

// Walks the attributes in their interleaved order and keeps a running byte offset, which ends up
// as the stride. With 3 position floats, 3 normal floats and one set of 2, the normal lands at 12,
// the set at 24 and the stride is 32. Passing null for elements computes the sizes alone, which is
// enough once the declaration exists. interleave must write in the same order, or the declaration
// would point at the wrong bytes.
tVertexLayout vertexLayout(IGeometry* geometry, std::vector<D3DVERTEXELEMENT9>* elements)
{
    tVertexLayout layout;
    layout.positionFloats = geometry->getBufferElementCount(IGeometry::POSITION_BUFFER, 0);
    uint32_t offset = 4 * layout.positionFloats;
    if (elements)
        elements->push_back({0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
    if (geometry->getBuffer(IGeometry::NORMAL_BUFFER, 0)) {
        layout.normalFloats = geometry->getBufferElementCount(IGeometry::NORMAL_BUFFER, 0);
        if (elements)
            elements->push_back({0, static_cast<uint16_t>(offset), D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT,
                                 D3DDECLUSAGE_NORMAL, 0});
        offset += 4 * layout.normalFloats;
    }
    for (uint8_t set = 0; set < geometry->getNUVSet(); ++set) {
        const uint32_t floats = geometry->getBufferElementCount(IGeometry::PROPERTY_BUFFER, set);
        layout.setFloats.push_back(floats);
        // The float declaration types are consecutive, so 2 floats give FLOAT1 + 1, which is
        // FLOAT2. A set outside 1 to 4 floats has no such type and gets no element, but its bytes
        // still count in the offset, so the later sets stay where interleave writes them.
        if (elements && floats >= 1 && floats <= 4)
            elements->push_back({0, static_cast<uint16_t>(offset), static_cast<uint8_t>(D3DDECLTYPE_FLOAT1 + floats - 1),
                                 D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD, set});
        offset += 4 * floats;
    }
    if (elements)
        elements->push_back(D3DDECL_END);
    layout.stride = offset;
    return layout;
}

// Writes vertices [0, count) of the geometry's separate buffers interleaved.
void interleave(IGeometry* geometry, const tVertexLayout& layout, uint32_t count, uint8_t* out)
{
    const auto* positions = static_cast<const float*>(geometry->getBuffer(IGeometry::POSITION_BUFFER, 0));
    const auto* normals =
        layout.normalFloats ? static_cast<const float*>(geometry->getBuffer(IGeometry::NORMAL_BUFFER, 0)) : nullptr;
    std::vector<const float*> sets;
    for (uint8_t set = 0; set < layout.setFloats.size(); ++set)
        sets.push_back(static_cast<const float*>(geometry->getBuffer(IGeometry::PROPERTY_BUFFER, set)));
    // The write pointer is captured by reference, so each call continues where the last one ended.
    // A null source is written as zeros rather than skipped, because skipping would shift every
    // later attribute of the vertex.
    auto copy = [&out](const float* source, uint32_t vertex, uint32_t floats) {
        const size_t bytes = size_t(floats) * 4;
        if (source)
            std::memcpy(out, source + size_t(vertex) * floats, bytes);
        else
            std::memset(out, 0, bytes);
        out += bytes;
    };
    for (uint32_t v = 0; v < count; ++v) {
        copy(positions, v, layout.positionFloats);
        if (layout.normalFloats)
            copy(normals, v, layout.normalFloats);
        for (size_t set = 0; set < sets.size(); ++set)
            copy(sets[set], v, layout.setFloats[set]);
    }
}

} // namespace

// Gives null when there is no kernel or when the instance is not an IGeometry, so callers test the
// result. setActiveGeometry borrows its buffers and drawGeometry its counts.
IGeometry* cWin32DX9Render::errorGeometryStandIn() const
{
    return gKernel ? dynamic_cast<IGeometry*>(gKernel->instance(ClassID::ERROR_GEOMETRY)) : nullptr;
}

// Builds the declaration, the vertex buffer and, if there are indices, the index buffer, lists
// them in the container and hangs the record on the geometry. A geometry already bound is left
// alone, so its record is not replaced and lost. The flag and the render data are set together at
// the end, because setActiveGeometry reads the record only when the flag is set.
void cWin32DX9Render::bindGeometry(IGeometry* geometry)
{
    if (!geometry || !device || (geometry->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        return;
    std::vector<D3DVERTEXELEMENT9> elements;
    const tVertexLayout layout = vertexLayout(geometry, &elements);
    const uint32_t nVertex = geometry->getBufferLength(IGeometry::POSITION_BUFFER);
    const uint32_t size = layout.stride * nVertex;
    // Without vertices or without attributes there is nothing to create. The geometry stays
    // unbound, and setActiveGeometry falls back on the error geometry for it.
    if (size == 0)
        return;

    auto* data = new cWin32DX9GeometryRenderData;
    // The container lists this geometry. unBindGeometry needs the pointer to take the right entry
    // off the list when the record is given up through a different geometry.
    data->boundThrough = geometry;
    data->stride = layout.stride;
    HRESULT result = device->createVertexDeclaration(elements.data(), &data->declaration);
    KV_ASSERT(RENDER, !FAILED(result));
    const int32_t mode = geometry->getVertexLayout();
    // Direct3D 9 accepts D3DLOCK_DISCARD only on buffers made with D3DUSAGE_DYNAMIC, and both
    // updateDynamicGeometry and doRenderIntermediate lock that way.
    const uint32_t usage = D3DUSAGE_WRITEONLY | (mode == IGeometry::LAYOUT_DYNAMIC ? D3DUSAGE_DYNAMIC : 0);
    result = device->createVertexBuffer(size, usage, 0, D3DPOOL_DEFAULT, &data->vertexBuffer);
    KV_ASSERT(RENDER, !FAILED(result));
    // A dynamic buffer is only allocated here. Its contents arrive through updateDynamicGeometry
    // when the geometry is made active with RESOURCE_DYNAMIC set.
    if (data->vertexBuffer && mode != IGeometry::LAYOUT_DYNAMIC) {
        void* out = nullptr;
        result = data->vertexBuffer->lock(0, size, &out, 0);
        if (KV_ASSERT(RENDER, !FAILED(result))) {
            if (mode == IGeometry::LAYOUT_SEPARATE) {
                interleave(geometry, layout, nVertex, static_cast<uint8_t*>(out));
            } else if (mode == IGeometry::LAYOUT_INTERLEAVED) {
                // In this layout the position pointer addresses whole vertices, attributes
                // included, so a single copy of stride times vertex count fills the buffer.
                const void* vertices = geometry->getBuffer(IGeometry::POSITION_BUFFER, 0);
                if (vertices)
                    std::memcpy(out, vertices, size);
            } else {
                LOG_ASSERT_TEXT(RENDER, "FAILED");
            }
            data->vertexBuffer->unlock();
        }
    }

    const uint32_t nIndex = geometry->getBufferLength(IGeometry::INDEX_BUFFER);
    const auto* indices = static_cast<const uint32_t*>(geometry->getBuffer(IGeometry::INDEX_BUFFER, 0));
    if (nIndex && indices) {
        // The device's highest vertex index decides the index width, not the geometry's own vertex
        // count. 300 indices take 1200 bytes when wide and 600 when narrow.
        const bool wide = caps.MaxVertexIndex > 0xFFFF;
        const uint32_t bytes = nIndex * (wide ? 4 : 2);
        result = device->createIndexBuffer(bytes, D3DUSAGE_WRITEONLY, wide ? D3DFMT_INDEX32 : D3DFMT_INDEX16,
                                           D3DPOOL_DEFAULT, &data->indexBuffer);
        KV_ASSERT(RENDER, !FAILED(result));
        void* out = nullptr;
        if (data->indexBuffer && KV_ASSERT(RENDER, SUCCEEDED(data->indexBuffer->lock(0, bytes, &out, 0)))) {
            if (wide) {
                std::memcpy(out, indices, bytes);
            } else {
                // The source indices are 32-bit, so they are converted one by one. The cast keeps
                // the low 16 bits, so each index has to be at most 65535 here.
                auto* narrow = static_cast<uint16_t*>(out);
                for (uint32_t i = 0; i < nIndex; ++i)
                    narrow[i] = static_cast<uint16_t>(indices[i]);
            }
            data->indexBuffer->unlock();
        }
    }

    // The container's releaseAll works from these lists, so whatever is created above has to be
    // entered. The declaration is listed with size 0 as NOT_COUNTED: it is released with the rest
    // but does not appear in the printed memory totals.
    container->addResource(geometry);
    if (data->vertexBuffer)
        container->addUnknown(data->vertexBuffer, size, cWin32DX9RenderResourceContainer::GEOMETRY);
    if (data->declaration)
        container->addUnknown(data->declaration, 0, cWin32DX9RenderResourceContainer::NOT_COUNTED);
    if (data->indexBuffer)
        container->addUnknown(data->indexBuffer, data->indexBuffer->getSize(),
                              cWin32DX9RenderResourceContainer::GEOMETRY);
    geometry->setRenderData(data);
    geometry->setStateFlags(geometry->getStateFlags() | IRenderResource::RESOURCE_BINDED);
}

// Undoes bindGeometry: device objects come off the container's list and are released, then the
// record is deleted and the geometry's flag and pointer are cleared. Null is ignored, and a
// geometry that is not bound only loses its list entry and its place as the active one.
void cWin32DX9Render::unBindGeometry(IGeometry* geometry)
{
    if (!geometry)
        return;
    if (geometry->getStateFlags() & IRenderResource::RESOURCE_BINDED) {
        auto* data = static_cast<cWin32DX9GeometryRenderData*>(geometry->getRenderData());
        if (data) {
            // Compared by record and not by geometry, because the active geometry may be a
            // different one that uses the same record. Leaving the pointer would have the next
            // draw read a deleted record.
            if (data == activeGeometryData) {
                activeGeometry = nullptr;
                activeGeometryData = nullptr;
            }
            for (cGfxObject* object : std::initializer_list<cGfxObject*>{data->vertexBuffer, data->declaration,
                                                                          data->indexBuffer})
                if (object) {
                    // Taken off the list before the release, or a later releaseAll would release
                    // the same object a second time.
                    container->removeUnknown(object);
                    object->release();
                }
            // Unbound through another geometry of its layout: the one listed goes from the list.
            if (data->boundThrough != geometry)
                container->removeResource(data->boundThrough);
            delete data;
        }
        geometry->setRenderData(nullptr);
        geometry->setStateFlags(geometry->getStateFlags() & ~IRenderResource::RESOURCE_BINDED);
    }
    container->removeResource(geometry);
    // Catches the geometry that is active without a record of its own, for instance one drawn
    // through the error geometry, which the comparison of records above does not match.
    if (geometry == activeGeometry) {
        activeGeometry = nullptr;
        activeGeometryData = nullptr;
    }
}

// Refills the existing vertex buffer from the geometry's current data. The index count serves as
// the vertex count, because drawGeometry draws dynamic geometry without indices, three consecutive
// vertices to a triangle.
void cWin32DX9Render::updateDynamicGeometry(IGeometry* geometry)
{
    auto* data = static_cast<cWin32DX9GeometryRenderData*>(geometry->getRenderData());
    const uint32_t count = geometry->getBufferLength(IGeometry::INDEX_BUFFER);
    // The product is zero for an empty geometry and for a zero stride alike, so the division below
    // cannot divide by zero. For example, 600 vertices of 32 bytes against a buffer of 16000 bytes
    // are cut to 500.
    if (data && data->vertexBuffer && count * data->stride != 0) {
        // The buffer was made for the vertices the geometry had then: no more are written.
        const uint32_t n = std::min(count, data->vertexBuffer->getSize() / data->stride);
        void* out = nullptr;
        // Discarding lets the driver hand out fresh memory instead of waiting for draws that still
        // read the old contents. Nothing of the old contents may be relied on afterwards.
        if (KV_ASSERT(RENDER, SUCCEEDED(data->vertexBuffer->lock(0, n * data->stride, &out, D3DLOCK_DISCARD)))) {
            const tVertexLayout layout = vertexLayout(geometry, nullptr);
            const void* positions = geometry->getBuffer(IGeometry::POSITION_BUFFER, 0);
            // When the position floats alone fill the stride, the source already has the buffer's
            // form and is copied in one piece. Otherwise the separate buffers are woven together.
            if (layout.positionFloats * 4 == data->stride) {
                if (positions)
                    std::memcpy(out, positions, size_t(n) * data->stride);
            } else {
                interleave(geometry, layout, n, static_cast<uint8_t*>(out));
            }
            data->vertexBuffer->unlock();
        }
    }
    // Marks the upload as done, so setActiveGeometry does not repeat it until the flag is set
    // again.
    geometry->setStateFlags(geometry->getStateFlags() & ~IRenderResource::RESOURCE_DYNAMIC);
}

// Uploads pending dynamic data, picks the record to draw from and sets its declaration, indices
// and stream on the device. The early return relies on the device still holding the active
// geometry's buffers, so code that changes them must clear activeGeometry and activeGeometryData,
// as setQuery does.
void cWin32DX9Render::setActiveGeometry(IGeometry* geometry)
{
    if (geometry == activeGeometry)
        return;
    // The remembered draw belongs to the geometry that was active until now, so it is dropped
    // before anything else changes.
    repeatDraw = {};
    if (!geometry) {
        activeGeometry = nullptr;
        activeGeometryData = nullptr;
        return;
    }
    uint8_t flags = geometry->getStateFlags();
    if (geometry->getVertexLayout() == IGeometry::LAYOUT_DYNAMIC && (flags & IRenderResource::RESOURCE_DYNAMIC) &&
        (flags & IRenderResource::RESOURCE_BINDED))
        updateDynamicGeometry(geometry);
    flags = geometry->getStateFlags();
    auto* data = (flags & IRenderResource::RESOURCE_BINDED)
                     ? static_cast<cWin32DX9GeometryRenderData*>(geometry->getRenderData())
                     : nullptr;
    // Decided before the fallback is looked up, so it is also true when the error geometry has no
    // record either. activeGeometryData is then null and the draw methods return early.
    activeGeometryIsStandIn = data == nullptr;
    if (!data) {
        IGeometry* errorGeometry = errorGeometryStandIn();
        if (errorGeometry && (errorGeometry->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            data = static_cast<cWin32DX9GeometryRenderData*>(errorGeometry->getRenderData());
    }
    // Device calls are skipped when the record is unchanged, as with two geometries sharing a
    // record or two unbound ones in a row that both fall back on the error geometry.
    if (data && data != activeGeometryData && device) {
        device->setVertexDeclaration(data->declaration);
        device->setIndices(data->indexBuffer);
        device->setStreamSource(0, data->vertexBuffer, 0, data->stride);
    }
    activeGeometry = geometry;
    activeGeometryData = data;
}

// Whole vertices that fit the active buffer, rounded down: 16000 bytes at a stride of 32 give 500.
// No buffer or a zero stride gives 0, which callers take as nothing to draw.
uint32_t cWin32DX9Render::activeVertexCapacity() const
{
    if (!activeGeometryData || !activeGeometryData->vertexBuffer || activeGeometryData->stride == 0)
        return 0;
    return activeGeometryData->vertexBuffer->getSize() / activeGeometryData->stride;
}

// Sends the effect states to their own mesh writers and draws everything else as a triangle list
// from the buffers that setActiveGeometry put on the device. That method must therefore have run
// first; without an active record nothing is drawn.
void cWin32DX9Render::drawGeometry()
{
    if (!device || !activeGeometry || !activeGeometryData)
        return;
    switch (activeRenderState) {
    case POLYGON_EMITTER:
    case LENS_FLARE:
    case PARTICLE:
    case SPARK_EMITTER:
        // Effect vertices are written into the geometry's own buffer: never into the error
        // geometry's that stands in, nor into the shared static buffer of a plain geometry
        // given an effect material.
        if (activeGeometryIsStandIn ||
            !KV_ASSERT(RENDER, activeGeometry->getVertexLayout() == IGeometry::LAYOUT_DYNAMIC))
            return;
        if (activeRenderState == POLYGON_EMITTER)
            renderMeshPolygonEmitter(activeGeometry);
        else if (activeRenderState == SPARK_EMITTER)
            renderMeshSparkEmitter(activeGeometry);
        else
            renderMeshParticle(activeGeometry);
        return;
    default:
        break;
    }
    // A geometry drawn with the error geometry's buffers is drawn with the error geometry's
    // counts, which fit them.
    IGeometry* geometry = activeGeometryIsStandIn ? errorGeometryStandIn() : activeGeometry;
    if (!geometry)
        return;
    // Three indices to a triangle, so 36 give 12 and a remainder of one or two is dropped.
    const uint32_t triangles = geometry->getBufferLength(IGeometry::INDEX_BUFFER) / 3;
    if (triangles == 0)
        return;
    // Dynamic vertices were uploaded in drawing order, so they are drawn straight from the base
    // vertex without the index buffer.
    if (geometry->getVertexLayout() == IGeometry::LAYOUT_DYNAMIC) {
        device->drawPrimitive(D3DPT_TRIANGLELIST, geometry->getBaseVertex(), triangles);
        return;
    }
    const uint32_t baseVertex = geometry->getBaseVertex();
    const uint32_t vertexCount = geometry->getBufferLength(IGeometry::POSITION_BUFFER);
    const uint32_t startIndex = geometry->getStartIndex();
    // In Direct3D 9's argument order the 0 is the offset added to each index, and baseVertex is
    // the lowest vertex index the draw uses. The indices therefore count from the start of the
    // vertex buffer.
    device->drawIndexedPrimitive(D3DPT_TRIANGLELIST, 0, baseVertex, vertexCount, startIndex, triangles);
    if (!activeGeometryIsStandIn) {
        repeatDraw.geometry = activeGeometry;
        repeatDraw.baseVertex = baseVertex;
        repeatDraw.vertexCount = vertexCount;
        repeatDraw.startIndex = startIndex;
        repeatDraw.triangles = triangles;
        cShaderConstantTable* record = activeShaderRecord;
        // The world constant is noted only if the shader takes the world matrix in its vertex
        // stage and uses neither the inverse world-view nor the previous world matrix. Of these
        // three, the world matrix is then the only one that changes with the object.
        if (activeShader && record && record->handles[MAT_WORLD] != 0 && record->handles[MAT_WORLD_VIEW_INV] == 0 &&
            record->handles[PREV_MAT_WORLD] == 0 && SHADER_CONSTANTS[MAT_WORLD].stage == STAGE_VERTEX &&
            record->vertexConstantTable) {
            repeatDraw.worldAlone = record;
            repeatDraw.worldTable = record->vertexConstantTable;
            repeatDraw.worldHandle = record->handles[MAT_WORLD];
        }
    }
}

// Draws the geometry's positions as separate lines in one colour, using its own dynamic vertex
// buffer as scratch space and refilling it for each batch.
void cWin32DX9Render::doRenderIntermediate()
{
    if (!device || !activeGeometry || !activeGeometryData || !activeGeometryData->vertexBuffer)
        return;
    // The lines overwrite the vertex buffer: only a dynamic one of the geometry's own.
    if (activeGeometryIsStandIn ||
        !KV_ASSERT(RENDER, activeGeometry->getVertexLayout() == IGeometry::LAYOUT_DYNAMIC))
        return;
    IGeometry* geometry = activeGeometry;
    const uint32_t stride = activeGeometryData->stride;
    const auto* positions = static_cast<const float*>(geometry->getBuffer(IGeometry::POSITION_BUFFER, 0));
    if (!positions || stride < POSITION_BYTES)
        return;
    // Two end points per line, read from the positions the geometry has; a batch fills the
    // vertex buffer as it was made.
    const uint32_t nVertex = geometry->getBufferLength(IGeometry::POSITION_BUFFER);
    // The index count is read as the number of lines, capped by the point pairs present. With 10
    // positions and an index count of 8, 5 lines are drawn; if the buffer holds 6 vertices, a
    // batch is 3 lines and the loop draws 3, then 2.
    const uint32_t nLine = std::min(geometry->getBufferLength(IGeometry::INDEX_BUFFER), nVertex / 2);
    const uint32_t batch = std::min(nVertex, activeVertexCapacity()) / 2;
    if (nLine == 0 || batch == 0)
        return;
    // White unless the first property set has data. Its first four floats then colour all the
    // lines, so that set must hold at least 16 bytes.
    float color[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    if (geometry->getNUVSet() > 0)
        if (const auto* colors = static_cast<const float*>(geometry->getBuffer(IGeometry::PROPERTY_BUFFER, 0)))
            std::memcpy(color, colors, sizeof(color));
    // The colour sits right behind the position, so the stride has to be at least 28 bytes to take
    // it.
    const bool withColor = stride >= POSITION_BYTES + sizeof(color);

    for (uint32_t first = 0; first < nLine; first += batch) {
        const uint32_t count = std::min(batch, nLine - first);
        void* out = nullptr;
        // Each batch discards the buffer, so the previous batch, which may not have been drawn
        // yet, keeps its own data. The locked size stays within the buffer because batch is at
        // most half its capacity.
        const HRESULT hr = activeGeometryData->vertexBuffer->lock(0, 2 * batch * stride, &out, D3DLOCK_DISCARD);
        if (!KV_ASSERT(RENDER, SUCCEEDED(hr)))
            return;
        auto* vertex = static_cast<uint8_t*>(out);
        for (uint32_t v = 0; v < 2 * count; ++v, vertex += stride) {
            // Clears the whole vertex first, so attributes beyond position and colour read as zero
            // and not as leftover memory.
            std::memset(vertex, 0, stride);
            std::memcpy(vertex, positions + size_t(2 * first + v) * 3, POSITION_BYTES);
            if (withColor)
                std::memcpy(vertex + POSITION_BYTES, color, sizeof(color));
        }
        activeGeometryData->vertexBuffer->unlock();
        device->drawPrimitive(D3DPT_LINELIST, 0, count);
    }
}
