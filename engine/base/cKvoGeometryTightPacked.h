#pragma once

#include "engine/base/IGeometry.h"
#include "engine/kernel/cKernel.h"

#include <cstdint>
#include <string>
#include <vector>

// The geometry that the object-file loaders build. Its vertex data sits in typed buffers
// (positions, normals, colours, texture-coordinate sets, bone weights and ids, damage weights,
// tangents); preload appends it, interleaved, to the shared arrays of its buffer layout (the
// tight-packed buffer), so that every geometry of one layout draws from one device vertex buffer
// and one index buffer, each from its own start index and base vertex.
//
// Buffers 0, 1 and 2 are always the index, position and normal buffers; the others follow in
// the order they were made, and property k is buffer k + 3. Buffers are std::malloc blocks owned
// by the geometry; the index buffer holds uint32 words.
class cKvoGeometryTightPacked : public IGeometry {
public:
    // The kind of each buffer; a parallel array gives its floats per element.
    enum tBufferCode : uint8_t {
        CODE_INDEX = 0,
        CODE_POSITION = 1,
        CODE_NORMAL = 2,
        CODE_TANGENT = 3,
        CODE_COLOR = 4,         // r, g, b, 1
        CODE_BONE_WEIGHT = 5,   // 4 weights per vertex
        CODE_BONE_ID = 6,       // 4 bone ids per vertex, as floats, -1 for none
        CODE_DAMAGE_WEIGHT = 7,
        CODE_UV = 8,            // texture-coordinate set n has the code 8 + n
    };
    // Colours and texture coordinates not set yet hold this value.
    static constexpr float UNSET = 10000000.0f;
    static constexpr uint8_t NO_TIGHT_PACKED_BUFFER = 255;
    // The record count is 8 bits wide and 255 means "none".
    static constexpr uint8_t MAX_TIGHT_PACKED_BUFFERS = 255;

    // The shared arrays of one buffer layout.
    struct tTightPackedBuffer {
        void* renderData = nullptr;         // the renderer's device buffers
        std::vector<uint8_t> vertexData;    // interleaved vertices, stride bytes each
        std::vector<uint32_t> indexData;    // already offset into vertexData
        uint32_t nVertex = 0;
        uint32_t nIndex = 0;
        uint32_t stride = 0;
        std::vector<uint8_t> bufferTypes;
        std::vector<uint8_t> bufferSizes;
        uint8_t nBuffers = 0;
        uint8_t stateFlags = 0;
        // The living geometries whose data lies in the arrays: one that goes takes only its own
        // vertices and indices out, the others' stay.
        std::vector<cKvoGeometryTightPacked*> geometries;
    };

    cKvoGeometryTightPacked();
    ~cKvoGeometryTightPacked() override;

    // Appends the data to the tight-packed buffer of the layout (made when it is the first).
    void preload() override;
    uint8_t getNUVSet() override { return nProperty; }
    uint8_t getBufferElementCount(tBufferType bufferType, uint8_t bufferIdx) override;
    // Indices and positions: before the shared buffer is bound, its whole arrays (the renderer
    // builds the device buffers from them); afterwards this geometry's own.
    uint32_t getBufferLength(tBufferType bufferType) override;
    void* getBuffer(tBufferType bufferType, uint8_t bufferIdx) override;
    int32_t getVertexLayout() override { return LAYOUT_INTERLEAVED; }
    uint32_t getStartIndex() override { return startIndex; }
    uint32_t getBaseVertex() override { return baseVertex; }
    void getMinMax(glm::vec4& minimum, glm::vec4& maximum) override;
    void getShadowMinMax(glm::vec4& minimum, glm::vec4& maximum, const glm::vec4& lightDirection,
                         const glm::mat4& rotation, const glm::vec4& translation, float height) override;

    // Render data and flags live in the shared buffer: all geometries of a layout are bound
    // together.
    void setRenderData(void* data) override;
    void* getRenderData() override;
    void setStateFlags(uint8_t flags) override;
    uint8_t getStateFlags() override;
    void setRenderDebugMessage(const char* text) override;

    // Building (the kvo loader; the kvb loader uses setBuffer and setMinMax; the car loader the
    // damage weights). A vertex index at or beyond the count adds vertices up to it.
    void addVertex(uint32_t index, float x, float y, float z);
    void addVertexNormal(uint32_t index, float x, float y, float z);
    // Answers the new triangle's number.
    uint32_t addTriangle();
    void addVertexToTriangle(uint32_t triangle, uint8_t corner, uint32_t vertex);
    // A vertex that already has other coordinates in the set is split: the triangle's corner and
    // vertex then name the copy.
    void addUV(uint32_t triangle, uint8_t corner, uint32_t& vertex, uint8_t set, float u, float v);
    // As addUV, for the colour (r, g, b, 1).
    void addVertexColor(uint32_t triangle, uint8_t corner, uint32_t& vertex, float r, float g, float b);
    // Slots 0 to 3 hold the influences; a fifth replaces the smallest and spreads a quarter of
    // the dropped weight over the four.
    void addVertexWeight(uint32_t vertex, int32_t boneId, uint8_t slot, float weight);
    // Rewrites every bone id through the table (255 marks a bone that must not be in use).
    void removeUnusedBones(const uint8_t* newBoneIds, uint8_t nBones);
    void addDamageWeightBuffer();
    void addDamageWeight(uint32_t index, float value);
    // Installs a ready std::malloc buffer in slot typeCode + extraIndex; the geometry frees it.
    // Several slots may hold one pointer: an interleaved block (vertex count x stride bytes).
    void setBuffer(uint8_t extraIndex, uint32_t elementCount, uint8_t typeCode, void* buffer, uint8_t elementSize);
    void setMinMax(const glm::vec4& minimum, const glm::vec4& maximum);
    // Adds a tangent buffer from texture-coordinate set 0 (nothing without one).
    void calculateTangents();
    // A new geometry with the source's positions merged where they lie within 0.001 of each
    // other, and its triangles; nothing else is copied.
    static cKvoGeometryTightPacked* weldGeometry(cKvoGeometryTightPacked* source);

    uint32_t getNIndex() const { return nIndex; }
    uint32_t getNVertex() const { return nVertex; }
    uint8_t getNBuffers() const { return nBuffers; }
    uint8_t getBufferType(uint8_t buffer) const { return buffer < nBuffers ? bufferTypes[buffer] : 0; }
    uint8_t getBufferSize(uint8_t buffer) const { return buffer < nBuffers ? bufferSizes[buffer] : 0; }
    const float* getOwnBuffer(uint8_t buffer) const { return buffer < nBuffers ? buffers[buffer] : nullptr; }
    // The vertex's element of a vertex buffer (1 and up), wherever it lies: in a buffer of its
    // own, or inside an interleaved block shared with other slots. NULL when there is none.
    const float* getElement(uint8_t buffer, uint32_t vertex) const;
    // Floats from one position to the next in buffer 1.
    uint32_t positionStride() const;

    // The vertices and triangles a geometry holds itself, for code that reads or moves its
    // vertices outside the renderer (physics shapes, a car's damage and drafting lines).
    struct tOwnVertices {
        float* positions = nullptr;
        uint32_t nVertex = 0;
        // Floats from one position to the next: a block read from a kvb file holds whole
        // vertices (position, normal, properties), and preload has no say in it.
        uint32_t stride = 3;
        const uint32_t* indices = nullptr;
        uint32_t nIndex = 0;

        float* position(uint32_t vertex) const { return positions + size_t(vertex) * stride; }
    };
    // A tight-packed geometry's own buffers (never the shared arrays of its layout, which hold
    // other geometries too); another geometry's position and index buffers.
    static tOwnVertices ownVerticesOf(IGeometry* geometry);
    uint8_t getTightPackedBufferID() const { return tightPackedBufferID; }

    static uint8_t getNTightPackedBuffer() { return nTightPackedBuffer; }
    static const tTightPackedBuffer* getTightPackedBuffer(uint8_t id);

private:
    uint32_t* indexBuffer() const { return reinterpret_cast<uint32_t*>(buffers[0]); }
    static float unsetValue(uint8_t code);
    // The buffer of that kind, or nBuffers.
    uint8_t findBuffer(uint8_t code) const;
    // Appends a buffer covering every vertex with the value; answers its number or nBuffers.
    uint8_t appendBuffer(uint8_t code, uint8_t size, float value);
    bool isSharedBuffer(uint8_t buffer) const;
    // Grows every buffer to newCount vertices with the unset values of their kinds.
    bool growVertices(uint32_t newCount);
    // Appends a copy of the vertex and puts it in the triangle's corner.
    bool splitVertex(uint32_t triangle, uint8_t corner, uint32_t& vertex);
    void setVertexAttribute(uint8_t buffer, uint32_t triangle, uint8_t corner, uint32_t& vertex, const float* value);
    // Where a vertex buffer's elements lie: an interleaved block holds, per vertex, the elements
    // of every slot that shares its pointer, in slot order.
    void elementLayout(uint8_t buffer, uint32_t& stride, uint32_t& offset) const;
    bool layoutMatches(const tTightPackedBuffer& record) const;
    // Drops triangles that name a vertex beyond the count; they would reach into other
    // geometries' vertices in the shared arrays.
    void dropBadTriangles();
    // Takes this geometry's vertices and indices out of its shared buffer.
    void leaveTightPackedBuffer();
    static void releaseDeviceBuffers(tTightPackedBuffer& record);
    // Whether getBuffer and getBufferLength answer from the shared arrays (loaded, not bound).
    bool readsSharedArrays() const;

    uint8_t tightPackedBufferID = NO_TIGHT_PACKED_BUFFER;
    uint32_t startIndex = 0;
    uint32_t baseVertex = 0;
    uint32_t nIndex = 0;
    uint32_t nVertex = 0;
    uint8_t nProperty = 0;
    uint8_t nBuffers = 3;
    std::vector<float*> buffers;
    std::vector<uint8_t> bufferSizes;
    std::vector<uint8_t> bufferTypes;
    // The box is written with 16-byte stores: the object is allocated 16-byte aligned.
    alignas(16) glm::vec4 boxMin;
    alignas(16) glm::vec4 boxMax;
    std::string infoText;
    // What preload put into the shared arrays, and whether it is still there.
    uint32_t packedIndexCount = 0;
    uint32_t packedVertexCount = 0;
    bool packed = false;
    // Preload found no room for another layout: the geometry counts as loaded and empty.
    bool packingFailed = false;

    // Never destroyed: geometries may outlive the program's static objects (a tool ends without
    // unloading its level), and their bound device buffers are held here.
    static inline std::vector<tTightPackedBuffer>& tightPackedBuffers = *new std::vector<tTightPackedBuffer>;
    static inline uint8_t nTightPackedBuffer = 0;
    // The records live as long as any tight-packed geometry does.
    static inline uint32_t nLivingGeometries = 0;
};

// Factory of the tight-packed geometry (installed for GEOMETRY during object loads).
IBase* newKvoGeometryTightPacked();

// While one lives, every geometry the class registry makes is tight-packed: object loaders hold
// one for the duration of a load. The factory installed before comes back when it ends.
class cTightPackedFactorySwitch {
public:
    cTightPackedFactorySwitch();
    ~cTightPackedFactorySwitch();
    cTightPackedFactorySwitch(const cTightPackedFactorySwitch&) = delete;
    cTightPackedFactorySwitch& operator=(const cTightPackedFactorySwitch&) = delete;

private:
    tFactory previous = nullptr;
};
