/*
 * Holds a mesh in its own buffers while it is built and, on preload, appends it to arrays shared
 * by geometries of the same vertex layout. Building goes through addVertex, addTriangle and the
 * attribute methods, or setBuffer adopts ready blocks, several slots of which may point into one
 * interleaved block. preload then interleaves the vertices into the matching record, shifts the
 * indices and remembers where this geometry's part begins. The record also holds the device data
 * and the bound flag, so binding or unbinding one geometry concerns its whole layout. Leaving a
 * record closes the gap and moves the later geometries' offsets.
 */
#include "engine/base/cKvoGeometryTightPacked.h"

#include "engine/base/IRenderResourceBinder.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Compares exactly, without a tolerance: 0.5 and 0.50001 differ, and setVertexAttribute then
// splits the vertex.
bool sameElement(const float* a, const float* b, uint8_t size)
{
    for (uint8_t k = 0; k < size; ++k)
        if (a[k] != b[k])
            return false;
    return true;
}

// The two tests are independent because the first point has to set both ends: with x = 2, the
// minimum falls from 1000000 to 2 and the maximum rises from -1000000 to 2. The w components stay
// as they are.
void widenBox(glm::vec4& boxMin, glm::vec4& boxMax, const glm::vec3& p)
{
    for (int axis = 0; axis < 3; ++axis) {
        if (p[axis] < boxMin[axis])
            boxMin[axis] = p[axis];
        if (p[axis] > boxMax[axis])
            boxMax[axis] = p[axis];
    }
}

// A box starts inside out, with its minimum above its maximum, so the first point replaces both.
// This works for coordinates between -1000000 and 1000000; a box without points stays inside out.
constexpr float BOX_START = 1000000.0f;

} // namespace

// Slots 0 to 2 are fixed as indices, positions and normals, and further buffers follow from slot
// 3. A normal size of 0 means there are no normals yet, so they add nothing to the vertex stride.
cKvoGeometryTightPacked::cKvoGeometryTightPacked()
    : buffers(3, nullptr), bufferSizes{255, 3, 0}, bufferTypes{CODE_INDEX, CODE_POSITION, CODE_NORMAL},
      boxMin(BOX_START, BOX_START, BOX_START, 0.0f), boxMax(-BOX_START, -BOX_START, -BOX_START, 0.0f)
{
    classId = ClassID::GEOMETRY;
    ++nLivingGeometries;
}

cKvoGeometryTightPacked::~cKvoGeometryTightPacked()
{
    // Must come first: the record lists this object by raw pointer and would otherwise keep it
    // after its death.
    leaveTightPackedBuffer();
    // Slots of an interleaved block share one pointer: free each block once.
    for (uint8_t b = 0; b < nBuffers; ++b) {
        bool seen = false;
        for (uint8_t a = 0; a < b && !seen; ++a)
            seen = buffers[a] == buffers[b];
        if (!seen)
            std::free(buffers[b]);
    }
    // The table of layouts is shared by the living geometries, so the last one to go empties it,
    // and ids start again from 0.
    if (--nLivingGeometries == 0) {
        tightPackedBuffers.clear();
        tightPackedBuffers.shrink_to_fit();
        nTightPackedBuffer = 0;
    }
}

// Returns NULL for an id not in use. The pointer leads into the shared table, which is emptied
// when the last geometry dies, so it should not be kept.
const cKvoGeometryTightPacked::tTightPackedBuffer* cKvoGeometryTightPacked::getTightPackedBuffer(uint8_t id)
{
    return id < nTightPackedBuffer ? &tightPackedBuffers[id] : nullptr;
}

// ---------------------------------------------------------------------------------------------
// Preload and the shared arrays

bool cKvoGeometryTightPacked::layoutMatches(const tTightPackedBuffer& record) const
{
    // The order of the buffers counts too: the same attributes appended in another order make
    // another layout, because the interleaved bytes would lie differently.
    return record.nBuffers == nBuffers && record.bufferTypes == bufferTypes && record.bufferSizes == bufferSizes;
}

// Call this while the record still lists a geometry, since the renderer is reached through the
// first one listed. The bound flag is cleared even without a renderer.
void cKvoGeometryTightPacked::releaseDeviceBuffers(tTightPackedBuffer& record)
{
    // The geometries of a layout share the device buffers: unbinding any one of them drops them.
    IRenderResourceBinder* renderer = getRenderResourceBinder();
    if (renderer && record.renderData && !record.geometries.empty())
        renderer->unBindGeometry(record.geometries.front());
    record.stateFlags &= ~RESOURCE_BINDED;
}

// Compacts the index buffer in place, keeping the order. With 4 vertices, the indices 0 1 2, 2 3
// 9, 1 2 3 lose the middle triangle; the last one moves to places 3 to 5 and nIndex becomes 6. An
// index that passed nVertex would point into a neighbour's vertices once shifted into the shared
// array.
void cKvoGeometryTightPacked::dropBadTriangles()
{
    uint32_t* indices = indexBuffer();
    if (!indices) {
        nIndex = 0;
        return;
    }
    uint32_t kept = 0;
    uint32_t dropped = 0;
    for (uint32_t first = 0; first < nIndex; first += 3) {
        // An index count that is no multiple of three leaves a last group of one or two indices,
        // which is tested and kept like a whole triangle, without reading past the end.
        const uint32_t count = std::min<uint32_t>(3, nIndex - first);
        bool inside = true;
        for (uint32_t k = 0; k < count; ++k)
            inside = inside && indices[first + k] < nVertex;
        if (!inside) {
            ++dropped;
            continue;
        }
        std::memmove(indices + kept, indices + first, count * sizeof(uint32_t));
        kept += count;
    }
    if (dropped) {
        LOG_WRN(BASE, "Dropped %u triangles whose vertex indices pass the vertex count %u!", dropped, nVertex);
        nIndex = kept;
    }
}

void cKvoGeometryTightPacked::preload()
{
    // A second preload replaces this geometry's data in the shared arrays, never adds a copy.
    leaveTightPackedBuffer();
    packingFailed = false;
    dropBadTriangles();

    // The id of an earlier preload survives leaving, so the same record is used again if the
    // layout has not changed. A buffer added since, such as damage weights, sends the geometry to
    // another record.
    if (tightPackedBufferID == NO_TIGHT_PACKED_BUFFER || !layoutMatches(tightPackedBuffers[tightPackedBufferID])) {
        tightPackedBufferID = NO_TIGHT_PACKED_BUFFER;
        for (uint8_t id = 0; id < nTightPackedBuffer; ++id)
            if (layoutMatches(tightPackedBuffers[id])) {
                tightPackedBufferID = id;
                break;
            }
    }
    if (tightPackedBufferID == NO_TIGHT_PACKED_BUFFER) {
        if (nTightPackedBuffer >= MAX_TIGHT_PACKED_BUFFERS) {
            LOG_ERR(BASE, "No room for another tight-packed buffer layout (%d in use): geometry left empty!",
                    int(nTightPackedBuffer));
            // The flag makes getBufferLength answer 0, and getBuffer NULL for indices and
            // positions. The geometry still counts as loaded; its flags are set directly because
            // it has no record to pass them to.
            packingFailed = true;
            stateFlags = RESOURCE_LOADED;
            return;
        }
        tTightPackedBuffer record;
        // The stride is in bytes and leaves out the index slot: positions 3, normals 3 and one
        // texture set 2 give 4 * 8 = 32.
        for (uint8_t b = 1; b < nBuffers; ++b)
            record.stride += 4u * bufferSizes[b];
        record.bufferTypes = bufferTypes;
        record.bufferSizes = bufferSizes;
        record.nBuffers = nBuffers;
        tightPackedBuffers.push_back(std::move(record));
        tightPackedBufferID = nTightPackedBuffer++;
    }

    tTightPackedBuffer& record = tightPackedBuffers[tightPackedBufferID];
    // The arrays are about to grow, so the device copy becomes outdated for each geometry of this
    // layout, not only for this one.
    if (record.stateFlags & RESOURCE_BINDED)
        releaseDeviceBuffers(record);

    // Vertices, interleaved: the elements of every buffer from 1 on, in buffer order.
    const size_t first = record.vertexData.size();
    record.vertexData.resize(first + size_t(nVertex) * record.stride);
    uint8_t* out = record.vertexData.data() + first;
    // One copy is enough only if each buffer with a size points to the same block as the
    // positions; the block's vertices then already have the record's stride. Empty slots of size 0
    // add no bytes and do not matter.
    bool interleaved = buffers[1] != nullptr;
    for (uint8_t b = 2; b < nBuffers; ++b)
        if (bufferSizes[b] != 0 && buffers[b] != buffers[1])
            interleaved = false;
    if (interleaved) {
        if (nVertex)
            std::memcpy(out, buffers[1], size_t(nVertex) * record.stride);
    } else {
        // A buffer added to a block read from a file (damage weights) lies beside the block:
        // each element is taken from where it lies.
        std::vector<uint32_t> strides(nBuffers, 0);
        std::vector<uint32_t> offsets(nBuffers, 0);
        // Strides and offsets are in floats. For a block of positions, normals and one texture set
        // with damage weights beside it, the strides are 8, 8, 8, 1 and the offsets 0, 3, 6, 0, so
        // 36 bytes go out per vertex.
        for (uint8_t b = 1; b < nBuffers; ++b)
            elementLayout(b, strides[b], offsets[b]);
        for (uint32_t v = 0; v < nVertex; ++v)
            for (uint8_t b = 1; b < nBuffers; ++b) {
                const size_t bytes = size_t(bufferSizes[b]) * 4;
                if (buffers[b])
                    std::memcpy(out, buffers[b] + size_t(v) * strides[b] + offsets[b], bytes);
                else
                    std::memset(out, 0, bytes);
                out += bytes;
            }
    }

    // Indices count from the start of the shared array, so they are shifted by the vertices
    // already there: with 100 present, index 2 becomes 102. This must happen before the record's
    // vertex count is raised.
    const uint32_t* indices = indexBuffer();
    for (uint32_t i = 0; i < nIndex; ++i)
        record.indexData.push_back(indices[i] + record.nVertex);

    // The old totals are where this geometry begins, so they are taken before the counts are
    // added.
    startIndex = record.nIndex;
    baseVertex = record.nVertex;
    record.nIndex += nIndex;
    record.nVertex += nVertex;
    // Remembers how much was stored. The geometry may be edited after preload, and leaving must
    // cut out exactly what was put in, not the current counts.
    packedIndexCount = nIndex;
    packedVertexCount = nVertex;
    packed = true;
    record.geometries.push_back(this);

    // Loaded; the shared buffer too, without RESOURCE_BINDED, so a bound one is bound again.
    setStateFlags(RESOURCE_LOADED);
}

// Takes this geometry's part out of the shared arrays; does nothing if it is not packed. If A has
// 4 vertices and 6 indices and B follows with 3 and 3, then after A leaves, B's start index goes
// from 6 to 0, its base vertex from 4 to 0 and its indices 4, 5, 6 become 0, 1, 2.
void cKvoGeometryTightPacked::leaveTightPackedBuffer()
{
    if (!packed || tightPackedBufferID >= nTightPackedBuffer)
        return;
    packed = false;
    tTightPackedBuffer& record = tightPackedBuffers[tightPackedBufferID];
    const bool wasBound = record.stateFlags & RESOURCE_BINDED;
    // Must precede the removal from the list, because unbinding needs a geometry that is still
    // listed, and this may be the last one.
    if (wasBound)
        releaseDeviceBuffers(record);
    std::erase(record.geometries, this);

    // The record itself stays in the table with its layout, so the ids of other records do not
    // shift and a later preload can fill it again.
    if (record.geometries.empty()) {
        record.vertexData = {};
        record.indexData = {};
        record.nVertex = 0;
        record.nIndex = 0;
        record.stateFlags &= ~RESOURCE_LOADED;
        return;
    }

    // Close the gap: later geometries' vertices move down, so their indices and offsets do too.
    const size_t stride = record.stride;
    record.vertexData.erase(record.vertexData.begin() + baseVertex * stride,
                            record.vertexData.begin() + (size_t(baseVertex) + packedVertexCount) * stride);
    record.indexData.erase(record.indexData.begin() + startIndex,
                           record.indexData.begin() + startIndex + packedIndexCount);
    // After the erase, the indices from startIndex on belong to geometries packed later, whose
    // vertices have just moved down. Those before it point to vertices that did not move.
    for (size_t i = startIndex; i < record.indexData.size(); ++i)
        record.indexData[i] -= packedVertexCount;
    record.nVertex -= packedVertexCount;
    record.nIndex -= packedIndexCount;
    for (cKvoGeometryTightPacked* other : record.geometries) {
        if (other->startIndex > startIndex)
            other->startIndex -= packedIndexCount;
        if (other->baseVertex > baseVertex)
            other->baseVertex -= packedVertexCount;
    }
    // The device buffers no longer match the arrays: the next draw binds them again.
    if (wasBound)
        record.stateFlags = RESOURCE_LOADED;
}

// While the record is unbound, the getters answer for the whole layout, so whoever binds one
// geometry receives the data of them all. Once it is bound, or if this geometry is not packed,
// they answer from its own buffers.
bool cKvoGeometryTightPacked::readsSharedArrays() const
{
    return packed && !(tightPackedBuffers[tightPackedBufferID].stateFlags & RESOURCE_BINDED);
}

// ---------------------------------------------------------------------------------------------
// IGeometry

uint8_t cKvoGeometryTightPacked::getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx)
{
    return bufferElementCount(bufferType, bufferIdx, nProperty, bufferSizes.data());
}

// Counts indices or vertices, not floats. For a packed but unbound geometry these are the totals
// of the whole record, so code that wants only this mesh goes through ownVerticesOf.
uint32_t cKvoGeometryTightPacked::getBufferLength(tBufferType bufferType)
{
    if (bufferType == UNSUPPORTED_BUFFER) {
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return 0;
    }
    if (bufferType < INDEX_BUFFER || bufferType > PROPERTY_BUFFER || packingFailed)
        return 0;
    if (readsSharedArrays()) {
        const tTightPackedBuffer& record = tightPackedBuffers[tightPackedBufferID];
        return bufferType == INDEX_BUFFER ? record.nIndex : record.nVertex;
    }
    return bufferType == INDEX_BUFFER ? nIndex : nVertex;
}

// Indices and positions may come from the shared arrays, where the position pointer leads to whole
// interleaved vertices; normals and properties come from this geometry's own slots. A pointer into
// the shared arrays holds only until the next geometry joins or leaves the record.
void* cKvoGeometryTightPacked::getBuffer(tBufferType bufferType, uint8_t bufferIdx)
{
    if (!checkBufferIndex(bufferType, bufferIdx, nProperty))
        return nullptr;
    switch (bufferType) {
    case INDEX_BUFFER:
    case POSITION_BUFFER:
        if (packingFailed)
            return nullptr;
        if (readsSharedArrays()) {
            tTightPackedBuffer& record = tightPackedBuffers[tightPackedBufferID];
            if (bufferType == INDEX_BUFFER)
                return record.indexData.empty() ? nullptr : record.indexData.data();
            return record.vertexData.empty() ? nullptr : record.vertexData.data();
        }
        return buffers[bufferType];
    case NORMAL_BUFFER:
        return buffers[2];
    case PROPERTY_BUFFER:
        return buffers[bufferIdx + 3];
    case UNSUPPORTED_BUFFER:
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return nullptr;
    }
    return nullptr;
}

void cKvoGeometryTightPacked::getMinMax(glm::vec4& minimum, glm::vec4& maximum)
{
    minimum = boxMin;
    maximum = boxMax;
}

// Works out, in floats, how the block behind a slot is laid out: the slots with the same pointer
// form one vertex in slot order. With positions 3, normals 3 and texture coordinates 2 in one
// block, the last gets stride 8 and offset 6. A buffer of its own gets its size and 0.
void cKvoGeometryTightPacked::elementLayout(uint8_t buffer, uint32_t& stride, uint32_t& offset) const
{
    stride = 0;
    offset = 0;
    for (uint8_t b = 1; b < nBuffers; ++b)
        if (buffers[b] == buffers[buffer]) {
            if (b < buffer)
                offset += bufferSizes[b];
            stride += bufferSizes[b];
        }
}

// Reads this geometry's own buffers, packed or not. The answer is NULL for the index slot, an
// unknown, empty or sizeless slot, or a vertex past the end.
const float* cKvoGeometryTightPacked::getElement(uint8_t buffer, uint32_t vertex) const
{
    if (buffer == 0 || buffer >= nBuffers || !buffers[buffer] || bufferSizes[buffer] == 0 || vertex >= nVertex)
        return nullptr;
    uint32_t stride;
    uint32_t offset;
    elementLayout(buffer, stride, offset);
    return buffers[buffer] + size_t(vertex) * stride + offset;
}

uint32_t cKvoGeometryTightPacked::positionStride() const
{
    if (buffers[1] == nullptr)
        return 3;
    uint32_t stride;
    uint32_t offset;
    elementLayout(1, stride, offset);
    return stride;
}

// Gives one mesh's own vertices and indices. For this class it bypasses getBuffer, which would
// hand out the whole record while that is unbound; other geometries are read through the
// interface. NULL gives the default, empty answer.
cKvoGeometryTightPacked::tOwnVertices cKvoGeometryTightPacked::ownVerticesOf(IGeometry* geometry)
{
    tOwnVertices own;
    if (auto* packed = dynamic_cast<cKvoGeometryTightPacked*>(geometry)) {
        own.positions = packed->buffers[1];
        own.nVertex = own.positions ? packed->nVertex : 0;
        own.stride = packed->positionStride();
        own.indices = packed->indexBuffer();
        own.nIndex = own.indices ? packed->nIndex : 0;
    } else if (geometry) {
        own.positions = static_cast<float*>(geometry->getBuffer(POSITION_BUFFER, 0));
        own.nVertex = own.positions ? geometry->getBufferLength(POSITION_BUFFER) : 0;
        if (const uint8_t floats = geometry->getBufferElementCount(POSITION_BUFFER, 0))
            own.stride = floats;
        own.indices = static_cast<const uint32_t*>(geometry->getBuffer(INDEX_BUFFER, 0));
        own.nIndex = own.indices ? geometry->getBufferLength(INDEX_BUFFER) : 0;
    }
    return own;
}

// Boxes the transformed vertices together with their shadows on the plane y = height. Only the
// upper 3x3 part of the rotation is used; the shift comes from the translation. Without positions
// the box stays inside out.
void cKvoGeometryTightPacked::getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4& lightDirection,
                                              const glm::mat4& rotation, const glm::vec4& translation, float height)
{
    minimum = glm::vec4(BOX_START, BOX_START, BOX_START, 0.0f);
    maximum = glm::vec4(-BOX_START, -BOX_START, -BOX_START, 0.0f);
    glm::vec3 d(lightDirection);
    const float length = glm::length(d);
    // A light without direction, or one parallel to the plane, throws no shadow onto it.
    const bool throwsShadow = length > 0.0f && d.y != 0.0f;
    if (length > 0.0f)
        d /= length;
    const float* positions = buffers[1];
    if (!positions)
        return;
    const uint32_t stride = positionStride();
    for (uint32_t v = 0; v < nVertex; ++v) {
        const float* p = positions + size_t(v) * stride;
        const glm::vec3 P = glm::vec3(rotation[0]) * p[0] + glm::vec3(rotation[1]) * p[1] +
                            glm::vec3(rotation[2]) * p[2] + glm::vec3(translation);
        widenBox(minimum, maximum, P);
        // Follows the light from the vertex to the plane: P = (0, 5, 0), d = (0.6, -0.8, 0) and
        // height 1 give (1 - 5) / -0.8 = 5 and the shadow (3, 1, 0). A vertex below a light-facing
        // plane gets a negative factor and is projected back against the light.
        if (throwsShadow)
            widenBox(minimum, maximum, P + ((height - P.y) / d.y) * d);
    }
}

// ---------------------------------------------------------------------------------------------
// IRenderResource

void cKvoGeometryTightPacked::setRenderData(void* data)
{
    if (!KV_ASSERT(BASE, tightPackedBufferID < nTightPackedBuffer))
        return;
    tightPackedBuffers[tightPackedBufferID].renderData = data;
}

void* cKvoGeometryTightPacked::getRenderData()
{
    // Asking for the data also clears this geometry's own flags; those of the record are left
    // alone.
    stateFlags = 0;
    if (!KV_ASSERT(BASE, tightPackedBufferID < nTightPackedBuffer))
        return nullptr;
    return tightPackedBuffers[tightPackedBufferID].renderData;
}

// The geometry itself keeps only the loaded flag, while the record takes the flags whole. The
// bound state therefore lives in the record alone and changes for the whole layout at once.
void cKvoGeometryTightPacked::setStateFlags(uint8_t flags)
{
    stateFlags = flags & RESOURCE_LOADED;
    if (tightPackedBufferID == NO_TIGHT_PACKED_BUFFER)
        return;
    if (KV_ASSERT(BASE, tightPackedBufferID < nTightPackedBuffer))
        tightPackedBuffers[tightPackedBufferID].stateFlags = flags;
}

uint8_t cKvoGeometryTightPacked::getStateFlags()
{
    // The record's flags count once it has render data; until then the geometry answers with its
    // own.
    if (tightPackedBufferID < nTightPackedBuffer && tightPackedBuffers[tightPackedBufferID].renderData)
        return tightPackedBuffers[tightPackedBufferID].stateFlags;
    return stateFlags;
}

void cKvoGeometryTightPacked::setRenderDebugMessage(const char* text)
{
    if (!text)
        return;
    infoText += text;
    infoText += '\n';
}

// ---------------------------------------------------------------------------------------------
// Buffers

float cKvoGeometryTightPacked::unsetValue(uint8_t code)
{
    // Every texture-coordinate set starts unset, not only set 0, so that addUV treats a vertex
    // added later like one added first.
    if (code == CODE_COLOR || code >= CODE_UV)
        return UNSET;
    // -1 means no bone, and removeUnusedBones skips it.
    if (code == CODE_BONE_ID)
        return -1.0f;
    return 0.0f;
}

// Returns the first slot with this code, or nBuffers if there is none; callers test for that
// value.
uint8_t cKvoGeometryTightPacked::findBuffer(uint8_t code) const
{
    for (uint8_t b = 0; b < nBuffers; ++b)
        if (bufferTypes[b] == code)
            return b;
    return nBuffers;
}

// Adds a buffer filled with one value for the present vertices and returns its slot. On failure it
// returns nBuffers and changes nothing.
uint8_t cKvoGeometryTightPacked::appendBuffer(uint8_t code, uint8_t size, float value)
{
    if (nBuffers == 0xff) {
        LOG_ASSERT_TEXT(BASE, "nBuffers < 0xff");
        return nBuffers;
    }
    const size_t count = size_t(nVertex) * size;
    // Asks for at least one float, because malloc may return NULL for zero bytes, which would look
    // like running out of memory on a geometry without vertices.
    auto* buffer = static_cast<float*>(std::malloc(std::max<size_t>(count, 1) * sizeof(float)));
    if (!buffer) {
        LOG_ERR(BASE, "Out of memory for a geometry buffer!");
        return nBuffers;
    }
    std::fill_n(buffer, count, value);
    buffers.push_back(buffer);
    bufferSizes.push_back(size);
    bufferTypes.push_back(code);
    ++nProperty;
    return nBuffers++;
}

// Empty slots do not count as shared, although several may hold NULL.
bool cKvoGeometryTightPacked::isSharedBuffer(uint8_t buffer) const
{
    if (!buffers[buffer])
        return false;
    for (uint8_t b = 0; b < nBuffers; ++b)
        if (b != buffer && buffers[b] == buffers[buffer])
            return true;
    return false;
}

// Enlarges each buffer that has a size and fills the new places with its unset value; newCount
// must exceed nVertex. The check for shared blocks runs over all slots first, so a refusal leaves
// the buffers untouched.
bool cKvoGeometryTightPacked::growVertices(uint32_t newCount)
{
    // An interleaved block cannot grow one slot at a time.
    for (uint8_t b = 1; b < nBuffers; ++b)
        if (bufferSizes[b] != 0 && isSharedBuffer(b)) {
            LOG_ASSERT_TEXT(BASE, "!isSharedBuffer(b)");
            return false;
        }
    for (uint8_t b = 1; b < nBuffers; ++b) {
        const uint8_t size = bufferSizes[b];
        if (size == 0)
            continue;
        const size_t oldCount = buffers[b] ? size_t(nVertex) * size : 0;
        const size_t count = size_t(newCount) * size;
        auto* grown = static_cast<float*>(std::realloc(buffers[b], count * sizeof(float)));
        if (!grown) {
            LOG_ERR(BASE, "Out of memory for a geometry buffer!");
            return false;
        }
        std::fill(grown + oldCount, grown + count, unsetValue(bufferTypes[b]));
        // Stored at once, since realloc may have freed the old block. If a later buffer fails, the
        // earlier ones are merely larger than needed, because nVertex rises only at the end.
        buffers[b] = grown;
    }
    nVertex = newCount;
    return true;
}

// Copies the vertex with its attributes to the end, points the triangle's corner at the copy and
// hands the new number back through vertex. The caller's next attribute for that corner then goes
// to the copy and not to the vertex other triangles use.
bool cKvoGeometryTightPacked::splitVertex(uint32_t triangle, uint8_t corner, uint32_t& vertex)
{
    const uint32_t copy = nVertex;
    if (!growVertices(nVertex + 1))
        return false;
    for (uint8_t b = 1; b < nBuffers; ++b) {
        const uint8_t size = bufferSizes[b];
        if (size != 0)
            std::copy_n(buffers[b] + size_t(vertex) * size, size, buffers[b] + size_t(copy) * size);
    }
    vertex = copy;
    addVertexToTriangle(triangle, corner, vertex);
    return true;
}

// Writes an attribute and splits the vertex if it already has a different value. If vertex 7 holds
// (0, 0) and another triangle wants (1, 0), that corner gets a new vertex and 7 keeps its value.
// Earlier copies are not searched, so a third triangle passing 7 with (1, 0) gets a copy of its
// own.
void cKvoGeometryTightPacked::setVertexAttribute(uint8_t buffer, uint32_t triangle, uint8_t corner, uint32_t& vertex,
                                                 const float* value)
{
    if (vertex >= nVertex && !growVertices(vertex + 1))
        return;
    const uint8_t size = bufferSizes[buffer];
    const float* stored = buffers[buffer] + size_t(vertex) * size;
    bool set = true;
    for (uint8_t k = 0; k < size; ++k)
        set = set && stored[k] != UNSET;
    if (set && !sameElement(stored, value, size) && !splitVertex(triangle, corner, vertex))
        return;
    // The address is worked out anew: splitting may have moved the buffer, and vertex may now be
    // the copy.
    std::copy_n(value, size, buffers[buffer] + size_t(vertex) * size);
}

// ---------------------------------------------------------------------------------------------
// Building

void cKvoGeometryTightPacked::addVertex(uint32_t index, float x, float y, float z)
{
    if (index >= nVertex && !growVertices(index + 1))
        return;
    float* position = buffers[1] + size_t(index) * positionStride();
    position[0] = x;
    position[1] = y;
    position[2] = z;
    widenBox(boxMin, boxMax, glm::vec3(x, y, z));
}

void cKvoGeometryTightPacked::addVertexNormal(uint32_t index, float x, float y, float z)
{
    // The normal of vertex nVertex would lie past the buffer.
    if (index >= nVertex) {
        LOG_ASSERT_TEXT(BASE, "index <= nVertex");
        return;
    }
    // Normals inside an interleaved block are not written one by one.
    if (isSharedBuffer(2)) {
        LOG_ASSERT_TEXT(BASE, "!isSharedBuffer(2)");
        return;
    }
    // Normals are created with the first one set, as zeros for the other vertices. The size goes
    // from 0 to 3, which changes the layout the next preload looks for.
    if (bufferSizes[2] == 0 || !buffers[2]) {
        std::free(buffers[2]);
        buffers[2] = static_cast<float*>(std::calloc(size_t(nVertex) * 3, sizeof(float)));
        if (!buffers[2]) {
            bufferSizes[2] = 0;
            LOG_ERR(BASE, "Out of memory for a geometry buffer!");
            return;
        }
        bufferSizes[2] = 3;
    }
    float* normal = buffers[2] + size_t(index) * 3;
    normal[0] = x;
    normal[1] = y;
    normal[2] = z;
}

// Adds a triangle whose corners all point to vertex 0 until they are set. On failure it returns
// the number one past the last triangle, which addVertexToTriangle refuses as long as nIndex is a
// multiple of three.
uint32_t cKvoGeometryTightPacked::addTriangle()
{
    if (isSharedBuffer(0))
        return nIndex / 3;
    auto* grown = static_cast<uint32_t*>(std::realloc(buffers[0], (size_t(nIndex) + 3) * sizeof(uint32_t)));
    if (!grown) {
        LOG_ERR(BASE, "Out of memory for a geometry buffer!");
        return nIndex / 3;
    }
    std::fill_n(grown + nIndex, 3, 0u);
    buffers[0] = reinterpret_cast<float*>(grown);
    const uint32_t triangle = nIndex / 3;
    nIndex += 3;
    return triangle;
}

void cKvoGeometryTightPacked::addVertexToTriangle(uint32_t triangle, uint8_t corner, uint32_t vertex)
{
    // Slot triangle * 3 + corner must exist: triangle * 3 == nIndex would write past the end.
    if (corner > 2 || size_t(triangle) * 3 + corner >= nIndex) {
        LOG_ASSERT_TEXT(BASE, "triangle * 3 <= nIndex");
        return;
    }
    indexBuffer()[size_t(triangle) * 3 + corner] = vertex;
}

// Creates the set's buffer on first use, with the existing vertices unset. vertex may come back
// changed if the corner had to be split, so the caller must go on with the new number.
void cKvoGeometryTightPacked::addUV(uint32_t triangle, uint8_t corner, uint32_t& vertex, uint8_t set, float u, float v)
{
    // The set's code must fit the 8-bit code.
    if (!KV_ASSERT(BASE, set <= 0xff - CODE_UV))
        return;
    uint8_t targetChannelUV = findBuffer(CODE_UV + set);
    if (targetChannelUV == nBuffers) {
        targetChannelUV = appendBuffer(CODE_UV + set, 2, UNSET);
        if (targetChannelUV == nBuffers)
            return;
    }
    if (!KV_ASSERT(BASE, bufferSizes[targetChannelUV] == 2))
        return;
    const float uv[2] = {u, v};
    setVertexAttribute(targetChannelUV, triangle, corner, vertex, uv);
}

void cKvoGeometryTightPacked::addVertexColor(uint32_t triangle, uint8_t corner, uint32_t& vertex, float r, float g, float b)
{
    uint8_t targetChannelColor = findBuffer(CODE_COLOR);
    if (targetChannelColor == nBuffers) {
        targetChannelColor = appendBuffer(CODE_COLOR, 4, UNSET);
        if (targetChannelColor == nBuffers)
            return;
    }
    if (!KV_ASSERT(BASE, bufferSizes[targetChannelColor] == 4))
        return;
    const float color[4] = {r, g, b, 1.0f};
    setVertexAttribute(targetChannelColor, triangle, corner, vertex, color);
}

void cKvoGeometryTightPacked::addVertexWeight(uint32_t vertex, int32_t boneId, uint8_t slot, float weight)
{
    uint8_t targetWeightBuffer = findBuffer(CODE_BONE_WEIGHT);
    if (targetWeightBuffer == nBuffers) {
        targetWeightBuffer = appendBuffer(CODE_BONE_WEIGHT, 4, 0.0f);
        if (targetWeightBuffer == nBuffers || appendBuffer(CODE_BONE_ID, 4, -1.0f) == nBuffers)
            return;
    }
    // The bone ids must lie in the slot right after the weights and have the same size, because
    // one slot number addresses both.
    if (targetWeightBuffer + 1 >= nBuffers || bufferTypes[targetWeightBuffer + 1] != CODE_BONE_ID ||
        !KV_ASSERT(BASE, bufferSizes[targetWeightBuffer] == bufferSizes[targetWeightBuffer + 1]))
        return;
    if (vertex >= nVertex) {
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return;
    }
    const uint8_t size = bufferSizes[targetWeightBuffer];
    float* weights = buffers[targetWeightBuffer] + size_t(vertex) * size;
    float* boneIds = buffers[targetWeightBuffer + 1] + size_t(vertex) * size;
    if (slot < size) {
        weights[slot] = weight;
        boneIds[slot] = float(boneId);
        return;
    }
    // One influence too many: the smallest of all goes, and a quarter of it goes to each slot.
    float smallest = weight;
    int replaced = -1;
    // With weights 0.4, 0.3, 0.2, 0.1 and a fifth of 0.2, the 0.1 is replaced and 0.025 goes to
    // each: 0.425, 0.325, 0.225, 0.225, still 1.2 in total. If no stored weight is smaller than
    // the new one, the new one is dropped and shared out instead.
    for (int k = 0; k < size; ++k)
        if (weights[k] < smallest) {
            smallest = weights[k];
            replaced = k;
        }
    if (replaced >= 0) {
        weights[replaced] = weight;
        boneIds[replaced] = float(boneId);
    }
    for (int k = 0; k < size; ++k)
        weights[k] += smallest / 4.0f;
}

// Renumbers the stored bone ids through a table indexed by the old id: with 0, 0xff, 1, id 2
// becomes 1. 0xff marks a bone without a new number; an id that meets it, or lies outside the
// table, stays as it was. Apply a table once only, as a second pass would renumber the new ids.
void cKvoGeometryTightPacked::removeUnusedBones(const uint8_t* newBoneIds, uint8_t nBones)
{
    const uint8_t boneIdBuffer = findBuffer(CODE_BONE_ID);
    if (!KV_ASSERT(BASE, boneIdBuffer != nBuffers) || !newBoneIds)
        return;
    const uint8_t size = bufferSizes[boneIdBuffer];
    float* ids = buffers[boneIdBuffer];
    for (size_t i = 0; i < size_t(nVertex) * size; ++i) {
        const float boneID = ids[i];
        if (boneID == -1.0f)
            continue;
        if (!KV_ASSERT(BASE, boneID >= 0 && (int)boneID < nBones) ||
            !KV_ASSERT(BASE, newBoneIds[(int)boneID] != 0xff))
            continue;
        ids[i] = float(newBoneIds[(int)boneID]);
    }
}

void cKvoGeometryTightPacked::addDamageWeightBuffer()
{
    appendBuffer(CODE_DAMAGE_WEIGHT, 1, 0.0f);
}

void cKvoGeometryTightPacked::addDamageWeight(uint32_t index, float value)
{
    const uint8_t i = findBuffer(CODE_DAMAGE_WEIGHT);
    if (!KV_ASSERT(BASE, i != nBuffers) || !KV_ASSERT(BASE, index < nVertex))
        return;
    buffers[i][index] = value;
}

// Takes over the block, which the destructor releases with std::free, so it must come from malloc
// or its kin. One block may be set for several slots to describe interleaved vertices. Slots
// skipped on the way stay empty with size 0.
void cKvoGeometryTightPacked::setBuffer(uint8_t extraIndex, uint32_t elementCount, uint8_t typeCode, void* buffer,
                                        uint8_t elementSize)
{
    const unsigned slot = unsigned(typeCode) + extraIndex;
    if (!KV_ASSERT(BASE, slot < 0xff))
        return;
    if (slot >= nBuffers) {
        buffers.resize(slot + 1, nullptr);
        bufferSizes.resize(slot + 1, 0);
        bufferTypes.resize(slot + 1, CODE_INDEX);
        nBuffers = uint8_t(slot + 1);
    }
    auto* block = static_cast<float*>(buffer);
    // The old block is freed only if no other slot still points into it.
    if (buffers[slot] && buffers[slot] != block && !isSharedBuffer(uint8_t(slot)))
        std::free(buffers[slot]);
    buffers[slot] = block;
    bufferSizes[slot] = elementSize;
    bufferTypes[slot] = typeCode;
    if (typeCode == CODE_INDEX)
        nIndex = elementCount;
    else if (typeCode == CODE_POSITION)
        nVertex = elementCount;
    nProperty = uint8_t(nBuffers - 3);
    // The first three sizes are restored on each call. Normals without data therefore count as
    // three floats, and preload packs them as zeros.
    bufferSizes[0] = 255;
    bufferSizes[1] = 3;
    bufferSizes[2] = 3;
}

void cKvoGeometryTightPacked::setMinMax(const glm::vec4& minimum, const glm::vec4& maximum)
{
    boxMin = glm::vec4(glm::vec3(minimum), 0.0f);
    boxMax = glm::vec4(glm::vec3(maximum), 0.0f);
}

// Sums each triangle's tangent at its vertices and appends the normalised result as a new buffer.
// It needs a texture set of two floats and positions in a buffer of their own, and otherwise does
// nothing.
void cKvoGeometryTightPacked::calculateTangents()
{
    const uint8_t uvBuffer = findBuffer(CODE_UV);
    if (uvBuffer == nBuffers || bufferSizes[uvBuffer] != 2 || !buffers[1] || positionStride() != 3)
        return;
    const float* positions = buffers[1];
    const float* uvs = buffers[uvBuffer];
    const uint32_t* indices = indexBuffer();
    std::vector<glm::vec4> accumulators(nVertex, glm::vec4(0.0f));

    for (uint32_t t = 0; indices && t + 3 <= nIndex; t += 3) {
        const uint32_t i[3] = {indices[t], indices[t + 1], indices[t + 2]};
        if (i[0] >= nVertex || i[1] >= nVertex || i[2] >= nVertex)
            continue;
        glm::vec3 p[3];
        glm::vec2 uv[3];
        for (int k = 0; k < 3; ++k) {
            p[k] = glm::vec3(positions[i[k] * 3], positions[i[k] * 3 + 1], positions[i[k] * 3 + 2]);
            // v is negated, which leaves the tangent formula's result as it is but reverses the
            // bitangent. Without the minus, the handedness test below would turn each tangent the
            // other way.
            uv[k] = glm::vec2(uvs[i[k] * 2], -uvs[i[k] * 2 + 1]);
        }
        const glm::vec3 faceNormal = glm::cross(p[0] - p[1], p[1] - p[2]);
        const float normalLength = glm::length(faceNormal);
        const glm::vec2 du1 = uv[0] - uv[1];
        const glm::vec2 du2 = uv[0] - uv[2];
        const glm::vec3 dp1 = p[0] - p[1];
        const glm::vec3 dp2 = p[0] - p[2];
        const float determinant = du2.y * du1.x - du1.y * du2.x;
        // Texture coordinates on a line (or a point), or a triangle without area, give no
        // tangent direction: such a triangle adds nothing rather than infinities.
        if (determinant == 0.0f || normalLength == 0.0f)
            continue;
        const float r = 1.0f / determinant;
        // Solves for the direction in which u grows. For corners (0,0,0), (1,0,0), (0,0,1) with
        // texture coordinates (0,0), (1,0), (0,1), the determinant is -1, the tangent (1,0,0) and
        // the bitangent (0,0,-1).
        glm::vec3 tangent = (du2.y * dp1 - du1.y * dp2) * r;
        const glm::vec3 bitangent = (du1.x * dp2 - du2.x * dp1) * r;
        // A tiny determinant can still overflow in the division, and one infinite value would
        // spoil the sum of each vertex it reaches.
        if (!std::isfinite(tangent.x) || !std::isfinite(tangent.y) || !std::isfinite(tangent.z) ||
            !std::isfinite(bitangent.x) || !std::isfinite(bitangent.y) || !std::isfinite(bitangent.z))
            continue;
        // Mirrored texture coordinates reverse the handedness; turning the tangent keeps it the
        // same relative to the face normal.
        if (glm::dot(glm::cross(bitangent, tangent), faceNormal / normalLength) < 0.0f)
            tangent = -tangent;
        for (uint32_t k : i)
            accumulators[k] += glm::vec4(tangent, 0.0f);
    }

    const uint8_t tangentBuffer = appendBuffer(CODE_TANGENT, 3, 0.0f);
    if (tangentBuffer == nBuffers)
        return;
    float* out = buffers[tangentBuffer];
    for (uint32_t v = 0; v < nVertex; ++v) {
        glm::vec3 tangent(accumulators[v]);
        const float length = glm::length(tangent);
        // A vertex of degenerate triangles only still gets a unit vector.
        tangent = length > 0.0f && std::isfinite(length) ? tangent / length : glm::vec3(1.0f, 0.0f, 0.0f);
        // Stored x, z, y: the order the shaders read.
        out[v * 3] = tangent.x;
        out[v * 3 + 1] = tangent.z;
        out[v * 3 + 2] = tangent.y;
    }
}

// Builds a new geometry of positions and triangles only, merging vertices within 0.001 of each
// other on each axis. The source is not changed, and the result belongs to the caller. Each vertex
// is compared with the welded ones so far, so the time grows with the square of the count.
cKvoGeometryTightPacked* cKvoGeometryTightPacked::weldGeometry(cKvoGeometryTightPacked* source)
{
    if (!source)
        return nullptr;
    auto* welded = static_cast<cKvoGeometryTightPacked*>(newKvoGeometryTightPacked());
    if (!welded)
        return nullptr;
    const float* positions = source->buffers[1];
    const uint32_t stride = source->positionStride();
    const uint32_t sourceVertices = positions ? source->nVertex : 0;
    std::vector<uint32_t> vertexMap(sourceVertices);
    for (uint32_t v = 0; v < sourceVertices; ++v) {
        const float* p = positions + size_t(v) * stride;
        // nVertex stands for no match and is also the number the new vertex will get. The first
        // vertex of a group represents it: of x = 0, 0.0008 and 0.0016, the second joins the
        // first, but the third is too far from it and stays separate.
        uint32_t match = welded->nVertex;
        for (uint32_t w = 0; w < welded->nVertex; ++w) {
            const float* q = welded->buffers[1] + size_t(w) * 3;
            if (std::fabs(p[0] - q[0]) <= 0.001f && std::fabs(p[1] - q[1]) <= 0.001f &&
                std::fabs(p[2] - q[2]) <= 0.001f) {
                match = w;
                break;
            }
        }
        if (match == welded->nVertex)
            welded->addVertex(match, p[0], p[1], p[2]);
        vertexMap[v] = match;
    }
    const uint32_t* indices = source->indexBuffer();
    for (uint32_t t = 0; indices && t + 3 <= source->nIndex; t += 3) {
        // The indices are tested before they are used to look up vertexMap. Triangles that welding
        // shrinks to a line or a point are kept.
        if (indices[t] >= sourceVertices || indices[t + 1] >= sourceVertices || indices[t + 2] >= sourceVertices)
            continue;
        const uint32_t triangle = welded->addTriangle();
        for (uint8_t corner = 0; corner < 3; ++corner)
            welded->addVertexToTriangle(triangle, corner, vertexMap[indices[t + corner]]);
    }
    return welded;
}

// ---------------------------------------------------------------------------------------------

IBase* newKvoGeometryTightPacked()
{
    return new (std::nothrow) cKvoGeometryTightPacked();
}

// While this object lives, the kernel's geometry factory makes this class. Nested switches must
// end in reverse order, since each puts back the factory it found.
cTightPackedFactorySwitch::cTightPackedFactorySwitch()
{
    if (!gKernel)
        return;
    previous = gKernel->factory(ClassID::GEOMETRY);
    gKernel->factory(ClassID::GEOMETRY) = newKvoGeometryTightPacked;
}

cTightPackedFactorySwitch::~cTightPackedFactorySwitch()
{
    if (gKernel)
        gKernel->factory(ClassID::GEOMETRY) = previous;
}
