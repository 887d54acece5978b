/*
 * Tests the geometry class whose instances share packed vertex and index records, one record per
 * buffer layout. Building calls fill a geometry's own buffers, preload copies them into the record
 * of its layout, and destroying the geometry takes its part out again and moves the later ones
 * down. The helpers read both sides, the own buffers and the shared part, so that a test can
 * compare them. Further tests cover vertex splits, bone and damage weights, tangents, welding,
 * bounds and installed interleaved blocks. The records are static, so a geometry left alive would
 * disturb the next test.
 */
#include "engine/base/cGeometry.h"
#include "engine/base/cKvoGeometryTightPacked.h"
#include "engine/kernel/cKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

using tGeometry = std::unique_ptr<cKvoGeometryTightPacked>;
using tRecord = cKvoGeometryTightPacked::tTightPackedBuffer;

// The shared records are process-wide: every test leaves none behind.
class TightPackedGeometry : public testing::Test {
protected:
    void SetUp() override { ASSERT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 0); }
    void TearDown() override { EXPECT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 0); }

    static const tRecord& recordOf(const cKvoGeometryTightPacked& geometry)
    {
        const tRecord* record = cKvoGeometryTightPacked::getTightPackedBuffer(geometry.getTightPackedBufferID());
        EXPECT_NE(record, nullptr);
        // An empty record to fall back on, so a missing one fails the test without a null access
        // in the caller.
        static const tRecord none;
        return record ? *record : none;
    }

    // A fan of `corners` vertices at x offset `x`, with normals and texture coordinates set 0:
    // what the kvo loader builds (vertices first, then triangles with their coordinates).
    static tGeometry makeFan(uint32_t corners, float x)
    {
        // A fan of n corners has n - 2 triangles and 3 (n - 2) indices: 6 for a fan of 4, 9 for a
        // fan of 5. These numbers return in the tests as start indices and totals.
        tGeometry geometry(new cKvoGeometryTightPacked());
        for (uint32_t v = 0; v < corners; ++v) {
            geometry->addVertex(v, x + float(v), float(v % 2), 0.0f);
            geometry->addVertexNormal(v, 0.0f, 0.0f, -1.0f);
        }
        for (uint32_t v = 1; v + 1 < corners; ++v) {
            const uint32_t triangle = geometry->addTriangle();
            const uint32_t fan[3] = {0, v, v + 1};
            for (uint8_t corner = 0; corner < 3; ++corner) {
                // addUV takes the vertex by reference and may replace it, so it gets a copy. The
                // coordinates depend on the fan number alone, so no vertex is split and the fan
                // keeps its vertex count.
                uint32_t vertex = fan[corner];
                geometry->addVertexToTriangle(triangle, corner, vertex);
                geometry->addUV(triangle, corner, vertex, 0, float(fan[corner]) / 10.0f, 0.5f);
            }
        }
        return geometry;
    }

    static std::vector<uint32_t> ownIndices(cKvoGeometryTightPacked& geometry)
    {
        const auto* indices = reinterpret_cast<const uint32_t*>(geometry.getOwnBuffer(0));
        return std::vector<uint32_t>(indices, indices + geometry.getNIndex());
    }

    // The shared vertex data of the geometry, as floats.
    static std::vector<float> sharedVertices(cKvoGeometryTightPacked& geometry)
    {
        const tRecord& record = recordOf(geometry);
        // The stride is in bytes and the base in vertices: a geometry with base 4 and stride 32
        // starts at byte 128.
        std::vector<float> floats(size_t(geometry.getNVertex()) * record.stride / 4);
        std::memcpy(floats.data(), record.vertexData.data() + size_t(geometry.getBaseVertex()) * record.stride,
                    floats.size() * 4);
        return floats;
    }

    // The geometry's own buffers interleaved by hand.
    static std::vector<float> interleaved(const cKvoGeometryTightPacked& geometry)
    {
        std::vector<float> floats;
        for (uint32_t v = 0; v < geometry.getNVertex(); ++v)
            for (uint8_t b = 1; b < geometry.getNBuffers(); ++b) {
                const uint8_t size = geometry.getBufferSize(b);
                // Stepping by the element size is right for separate buffers; an installed
                // interleaved block would need its common stride.
                const float* element = geometry.getOwnBuffer(b) + size_t(v) * size;
                floats.insert(floats.end(), element, element + size);
            }
        return floats;
    }

    static std::vector<uint32_t> sharedIndices(cKvoGeometryTightPacked& geometry)
    {
        const tRecord& record = recordOf(geometry);
        // Returns the indices as stored, with the base vertex already added, so they are compared
        // with the own ones plus that base.
        const auto first = record.indexData.begin() + geometry.getStartIndex();
        return std::vector<uint32_t>(first, first + geometry.getNIndex());
    }

    static std::vector<uint32_t> plus(std::vector<uint32_t> indices, uint32_t offset)
    {
        for (uint32_t& index : indices)
            index += offset;
        return indices;
    }
};

} // namespace

TEST_F(TightPackedGeometry, GeometriesOfOneLayoutShareARecordWithOffsetIndices)
{
    tGeometry first = makeFan(4, 0.0f);
    tGeometry second = makeFan(5, 10.0f);
    first->preload();
    second->preload();

    EXPECT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 1);
    EXPECT_EQ(first->getTightPackedBufferID(), second->getTightPackedBufferID());
    const tRecord& record = recordOf(*first);
    EXPECT_EQ(record.stride, 32u);  // position, normal, one set
    EXPECT_EQ(record.nVertex, 9u);
    EXPECT_EQ(record.nIndex, 6u + 9u);
    EXPECT_EQ(record.stateFlags, IRenderResource::RESOURCE_LOADED);

    EXPECT_EQ(first->getStartIndex(), 0u);
    EXPECT_EQ(first->getBaseVertex(), 0u);
    // The second geometry follows behind the first, 6 indices and 4 vertices in, and 4 is added to
    // each of its indices.
    EXPECT_EQ(second->getStartIndex(), 6u);
    EXPECT_EQ(second->getBaseVertex(), 4u);
    EXPECT_EQ(sharedIndices(*first), ownIndices(*first));
    EXPECT_EQ(sharedIndices(*second), plus(ownIndices(*second), 4));
    EXPECT_EQ(sharedVertices(*first), interleaved(*first));
    EXPECT_EQ(sharedVertices(*second), interleaved(*second));
    EXPECT_EQ(first->getStateFlags(), IRenderResource::RESOURCE_LOADED);
}

TEST_F(TightPackedGeometry, AGeometryWithAColourBufferGetsARecordOfItsOwn)
{
    tGeometry plain = makeFan(3, 0.0f);
    tGeometry colored = makeFan(3, 0.0f);
    uint32_t vertex = 0;
    // The colour takes four floats though three are passed, so the stride grows by 16 to 48 and
    // the layout no longer matches the plain one.
    colored->addVertexColor(0, 0, vertex, 1.0f, 0.5f, 0.25f);
    plain->preload();
    colored->preload();
    EXPECT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 2);
    EXPECT_NE(plain->getTightPackedBufferID(), colored->getTightPackedBufferID());
    EXPECT_EQ(recordOf(*colored).stride, 48u);
    EXPECT_EQ(colored->getStartIndex(), 0u);
}

TEST_F(TightPackedGeometry, BuffersComeFromTheRecordUntilItIsBound)
{
    tGeometry first = makeFan(4, 0.0f);
    tGeometry second = makeFan(3, 0.0f);
    // The geometry is not preloaded yet, so the length is its own.
    EXPECT_EQ(first->getBufferLength(IGeometry::INDEX_BUFFER), 6u);
    first->preload();
    second->preload();
    const tRecord& record = recordOf(*first);

    // While the record is unbound, a geometry reports the whole of it, 6 + 3 indices and 4 + 3
    // vertices, so whichever is bound first can upload everything at once.
    EXPECT_EQ(second->getBufferLength(IGeometry::INDEX_BUFFER), 9u);
    EXPECT_EQ(second->getBufferLength(IGeometry::POSITION_BUFFER), 7u);
    EXPECT_EQ(second->getBuffer(IGeometry::INDEX_BUFFER, 0), record.indexData.data());
    EXPECT_EQ(second->getBuffer(IGeometry::POSITION_BUFFER, 0), record.vertexData.data());
    EXPECT_EQ(second->getVertexLayout(), IGeometry::LAYOUT_INTERLEAVED);

    // What the renderer does when it binds the first geometry of the layout.
    int deviceBuffers = 0;
    // Set through the first geometry but stored with the record, so the second sees the same
    // device buffers and needs no upload of its own.
    first->setRenderData(&deviceBuffers);
    first->setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(second->getRenderData(), &deviceBuffers);
    EXPECT_EQ(second->getStateFlags(), IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(second->getBufferLength(IGeometry::INDEX_BUFFER), 3u);
    EXPECT_EQ(second->getBufferLength(IGeometry::POSITION_BUFFER), 3u);
    EXPECT_EQ(second->getBuffer(IGeometry::INDEX_BUFFER, 0), second->getOwnBuffer(0));
}

TEST_F(TightPackedGeometry, UnloadingOneGeometryKeepsTheOthersOfItsLayoutIntact)
{
    tGeometry first = makeFan(4, 0.0f);
    tGeometry second = makeFan(5, 10.0f);
    tGeometry third = makeFan(3, 20.0f);
    first->preload();
    second->preload();
    third->preload();
    // Taken before the removal, to show that moving the data down changes no value.
    const std::vector<float> secondVertices = interleaved(*second);
    const std::vector<float> thirdVertices = interleaved(*third);

    // Takes 4 vertices and 6 indices out of the front. The third geometry moves from base 9 to 5
    // and from start 15 to 9, and its stored indices have to drop by 4 as well, or they would name
    // the wrong vertices.
    first.reset();
    EXPECT_EQ(second->getStartIndex(), 0u);
    EXPECT_EQ(second->getBaseVertex(), 0u);
    EXPECT_EQ(third->getStartIndex(), 9u);
    EXPECT_EQ(third->getBaseVertex(), 5u);
    const tRecord& record = recordOf(*second);
    EXPECT_EQ(record.nVertex, 8u);
    EXPECT_EQ(record.nIndex, 12u);
    EXPECT_TRUE(record.stateFlags & IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(sharedVertices(*second), secondVertices);
    EXPECT_EQ(sharedVertices(*third), thirdVertices);
    EXPECT_EQ(sharedIndices(*second), ownIndices(*second));
    EXPECT_EQ(sharedIndices(*third), plus(ownIndices(*third), 5));
    EXPECT_EQ(second->getBufferLength(IGeometry::INDEX_BUFFER), 12u);

    second.reset();
    EXPECT_EQ(third->getStartIndex(), 0u);
    EXPECT_EQ(third->getBaseVertex(), 0u);
    EXPECT_EQ(sharedVertices(*third), thirdVertices);
    // With the base back at 0 the stored indices equal the own ones again.
    EXPECT_EQ(sharedIndices(*third), ownIndices(*third));
}

TEST_F(TightPackedGeometry, UnloadingFromABoundRecordMakesItBindAgain)
{
    tGeometry first = makeFan(4, 0.0f);
    tGeometry second = makeFan(3, 0.0f);
    first->preload();
    second->preload();
    int deviceBuffers = 0;
    first->setRenderData(&deviceBuffers);
    first->setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);

    // The device copy still has the old arrangement, so the bound flag has to go while the loaded
    // flag stays. The remaining geometry then reports the record's data again, ready for a new
    // upload.
    first.reset();
    EXPECT_EQ(second->getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(second->getBufferLength(IGeometry::POSITION_BUFFER), 3u);
    EXPECT_EQ(second->getBuffer(IGeometry::POSITION_BUFFER, 0), recordOf(*second).vertexData.data());
}

TEST_F(TightPackedGeometry, TheLastGeometryOfALayoutEmptiesItsRecord)
{
    // Keeps one tight-packed geometry alive in another record. Without it the reset below would
    // free all records and there would be nothing to inspect.
    tGeometry other = makeFan(3, 0.0f);
    uint32_t vertex = 0;
    other->addVertexColor(0, 0, vertex, 1, 1, 1);
    other->preload();
    tGeometry geometry = makeFan(4, 0.0f);
    geometry->preload();
    // Read before the reset, since the geometry is gone afterwards.
    const uint8_t id = geometry->getTightPackedBufferID();

    geometry.reset();
    const tRecord* record = cKvoGeometryTightPacked::getTightPackedBuffer(id);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->nVertex, 0u);
    EXPECT_EQ(record->nIndex, 0u);
    EXPECT_TRUE(record->vertexData.empty());
    EXPECT_FALSE(record->stateFlags & IRenderResource::RESOURCE_LOADED);
    // The emptied record keeps its place, so the ids held by other geometries stay valid.
    EXPECT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 2);

    other.reset();  // the last tight-packed geometry frees every record
}

TEST_F(TightPackedGeometry, PreloadingAgainReplacesTheGeometrysData)
{
    tGeometry first = makeFan(4, 0.0f);
    tGeometry second = makeFan(3, 0.0f);
    first->preload();
    second->preload();
    // The old copy is taken out before the new one goes in at the end. The second geometry moves
    // to the front, the first lands behind its 3 vertices and 3 indices, and the totals stay 7 and
    // 9 instead of growing to 11 and 15.
    first->preload();
    const tRecord& record = recordOf(*first);
    EXPECT_EQ(record.nVertex, 7u);
    EXPECT_EQ(record.nIndex, 9u);
    EXPECT_EQ(second->getBaseVertex(), 0u);
    EXPECT_EQ(first->getBaseVertex(), 3u);
    EXPECT_EQ(first->getStartIndex(), 3u);
    EXPECT_EQ(sharedIndices(*first), plus(ownIndices(*first), 3));
    EXPECT_EQ(sharedVertices(*first), interleaved(*first));
}

TEST_F(TightPackedGeometry, TrianglesNamingMissingVerticesAreDroppedAtPreload)
{
    cCaptureLog log;
    tGeometry geometry = makeFan(4, 0.0f);
    const uint32_t triangle = geometry->addTriangle();
    geometry->addVertexToTriangle(triangle, 0, 0);
    geometry->addVertexToTriangle(triangle, 1, 2);
    // The geometry has vertices 0 to 3, so 9 does not exist. In a shared record such an index
    // would reach into another geometry's vertices or past the end, so the whole triangle goes and
    // 9 indices become 6.
    geometry->addVertexToTriangle(triangle, 2, 9);
    geometry->preload();
    EXPECT_TRUE(log.contains("Dropped 1 triangles"));
    EXPECT_EQ(geometry->getNIndex(), 6u);
    EXPECT_EQ(recordOf(*geometry).nIndex, 6u);
    for (uint32_t index : recordOf(*geometry).indexData)
        EXPECT_LT(index, 4u);
}

TEST_F(TightPackedGeometry, CornerPastTheLastTriangleIsRefused)
{
    cCaptureLog log;
    cKvoGeometryTightPacked geometry;
    geometry.addVertex(0, 0, 0, 0);
    const uint32_t triangle = geometry.addTriangle();
    EXPECT_EQ(triangle, 0u);
    // Triangle 1 was not added, and a triangle has no corner 3: that makes two refusals, and the 3
    // indices of triangle 0 remain.
    geometry.addVertexToTriangle(1, 0, 0);
    geometry.addVertexToTriangle(0, 3, 0);
    EXPECT_EQ(log.count("ASSERT triangle * 3 <= nIndex"), 2);
    EXPECT_EQ(geometry.getNIndex(), 3u);
}

TEST_F(TightPackedGeometry, NewCoordinatesOnACoordinatedVertexSplitIt)
{
    cKvoGeometryTightPacked geometry;
    for (uint32_t v = 0; v < 3; ++v) {
        geometry.addVertex(v, float(v), 2.0f, 3.0f);
        geometry.addVertexNormal(v, 0.0f, 1.0f, 0.0f);
    }
    const uint32_t t0 = geometry.addTriangle();
    const uint32_t t1 = geometry.addTriangle();
    uint32_t vertex = 1;
    geometry.addVertexToTriangle(t0, 0, vertex);
    geometry.addUV(t0, 0, vertex, 0, 0.25f, 0.5f);
    EXPECT_EQ(vertex, 1u);

    struct tCase {
        float u, v;
        uint32_t expected;  // the vertex the corner names afterwards
        uint32_t nVertex;
    };
    // The cases share one geometry, so their order matters: the first must leave 3 vertices for
    // the second to add the fourth.
    const tCase cases[] = {
        {0.25f, 0.5f, 1, 3},  // the same pair: no split
        {0.5f, 0.5f, 3, 4},   // another pair: a copy of vertex 1
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.u);
        // addUV writes the new number back when it splits, so the corner has to start from vertex
        // 1 again.
        vertex = 1;
        geometry.addVertexToTriangle(t1, 0, vertex);
        geometry.addUV(t1, 0, vertex, 0, c.u, c.v);
        EXPECT_EQ(vertex, c.expected);
        EXPECT_EQ(geometry.getNVertex(), c.nVertex);
        // Slot 3 is the first corner of the second triangle. A split has to reach the index buffer
        // as well as the caller's variable.
        EXPECT_EQ(reinterpret_cast<const uint32_t*>(geometry.getOwnBuffer(0))[3], c.expected);
    }
    const float* positions = geometry.getOwnBuffer(1);
    const float* normals = geometry.getOwnBuffer(2);
    const float* uvs = geometry.getOwnBuffer(3);
    // Vertex 3 sits at floats 9 to 11 and has the position and normal of vertex 1, which keeps its
    // own pair at floats 2 and 3. Vertex 0 was given no coordinates and still reads UNSET.
    EXPECT_EQ(glm::vec3(positions[9], positions[10], positions[11]), glm::vec3(1, 2, 3));
    EXPECT_EQ(glm::vec3(normals[9], normals[10], normals[11]), glm::vec3(0, 1, 0));
    EXPECT_EQ(glm::vec2(uvs[2], uvs[3]), glm::vec2(0.25f, 0.5f));
    EXPECT_EQ(glm::vec2(uvs[6], uvs[7]), glm::vec2(0.5f, 0.5f));
    EXPECT_EQ(glm::vec2(uvs[0], uvs[1]), glm::vec2(cKvoGeometryTightPacked::UNSET));
}

TEST_F(TightPackedGeometry, AnotherColourSplitsTheVertexAndAlphaIsOne)
{
    cKvoGeometryTightPacked geometry;
    geometry.addVertex(0, 0, 0, 0);
    const uint32_t triangle = geometry.addTriangle();
    uint32_t vertex = 0;
    geometry.addVertexColor(triangle, 0, vertex, 1.0f, 0.0f, 0.0f);
    // The same colour again changes nothing. The different one below makes vertex 1 and leaves
    // vertex 0 red.
    geometry.addVertexColor(triangle, 0, vertex, 1.0f, 0.0f, 0.0f);
    EXPECT_EQ(vertex, 0u);
    geometry.addVertexColor(triangle, 0, vertex, 0.0f, 1.0f, 0.0f);
    EXPECT_EQ(vertex, 1u);
    EXPECT_EQ(geometry.getBufferType(3), cKvoGeometryTightPacked::CODE_COLOR);
    const float* colors = geometry.getOwnBuffer(3);
    EXPECT_EQ(glm::vec4(colors[0], colors[1], colors[2], colors[3]), glm::vec4(1, 0, 0, 1));
    EXPECT_EQ(glm::vec4(colors[4], colors[5], colors[6], colors[7]), glm::vec4(0, 1, 0, 1));
}

TEST_F(TightPackedGeometry, AFifthBoneInfluenceReplacesTheSmallestAndSpreadsIt)
{
    struct tCase {
        float fifth;
        float weights[4];
        float boneIds[4];
    };
    // A fifth weight has no slot left, so the smallest of the five gives way and a quarter of it
    // is added to each of the four kept. In the first case that is 0.05 / 4 = 0.0125. In the
    // second 0.5 takes the slot of bone 3, and 0.1 / 4 = 0.025 is spread. The totals are kept,
    // 1.05 and 1.5.
    const tCase cases[] = {
        {0.05f, {0.4125f, 0.3125f, 0.2125f, 0.1125f}, {0, 1, 2, 3}},
        {0.5f, {0.425f, 0.325f, 0.225f, 0.525f}, {0, 1, 2, 4}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.fifth);
        cKvoGeometryTightPacked geometry;
        geometry.addVertex(0, 0, 0, 0);
        const float four[4] = {0.4f, 0.3f, 0.2f, 0.1f};
        for (uint8_t slot = 0; slot < 4; ++slot)
            geometry.addVertexWeight(0, slot, slot, four[slot]);
        geometry.addVertexWeight(0, 4, 4, c.fifth);
        EXPECT_EQ(geometry.getNUVSet(), 2);
        ASSERT_EQ(geometry.getBufferType(3), cKvoGeometryTightPacked::CODE_BONE_WEIGHT);
        ASSERT_EQ(geometry.getBufferType(4), cKvoGeometryTightPacked::CODE_BONE_ID);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(geometry.getOwnBuffer(3)[k], c.weights[k], 1e-6f);
            EXPECT_EQ(geometry.getOwnBuffer(4)[k], c.boneIds[k]);
        }
    }
}

TEST_F(TightPackedGeometry, UnusedBonesAreRenumberedAndBadIdsLeftAlone)
{
    cCaptureLog log;
    cKvoGeometryTightPacked geometry;
    // Adding vertex 1 to an empty geometry makes vertex 0 as well, so both can take weights.
    geometry.addVertex(1, 0, 0, 0);
    geometry.addVertexWeight(0, 2, 0, 1.0f);
    geometry.addVertexWeight(1, 0, 0, 0.5f);
    geometry.addVertexWeight(1, 7, 1, 0.5f);  // beyond the bone count
    // Indexed by the old bone number: bone 0 becomes 1, bone 2 becomes 0, and 0xff marks the
    // unused bone 1.
    const uint8_t newBoneIds[3] = {1, 0xff, 0};
    geometry.removeUnusedBones(newBoneIds, 3);
    // There are four ids a vertex, so vertex 1 starts at 4. The -1 of an empty slot is left as it
    // is, and so is bone 7, which would be looked up past the 3 entries of the table.
    const float* ids = geometry.getOwnBuffer(4);
    EXPECT_EQ(ids[0], 0.0f);
    EXPECT_EQ(ids[1], -1.0f);
    EXPECT_EQ(ids[4], 1.0f);
    EXPECT_EQ(ids[5], 7.0f);
    EXPECT_TRUE(log.contains("ASSERT boneID >= 0 && (int)boneID < nBones"));

    cKvoGeometryTightPacked without;
    // Without a bone id buffer there is nothing to renumber, and the call is answered with an
    // assertion.
    without.removeUnusedBones(newBoneIds, 3);
    EXPECT_TRUE(log.contains("ASSERT boneIdBuffer != nBuffers"));
}

TEST_F(TightPackedGeometry, DamageWeightsNeedTheirBufferAndAVertex)
{
    cCaptureLog log;
    cKvoGeometryTightPacked geometry;
    geometry.addVertex(1, 0, 0, 0);
    // No damage buffer exists yet, so this value is refused and not kept for later: vertex 0 still
    // reads 0 at the end.
    geometry.addDamageWeight(0, 3.0f);
    EXPECT_TRUE(log.contains("ASSERT i != nBuffers"));
    geometry.addDamageWeightBuffer();
    geometry.addDamageWeight(1, 3.0f);
    // There are two vertices, 0 and 1, so 2 is the first index out of range.
    geometry.addDamageWeight(2, 4.0f);
    EXPECT_TRUE(log.contains("ASSERT index < nVertex"));
    EXPECT_EQ(geometry.getNUVSet(), 1);
    EXPECT_EQ(geometry.getBufferElementCount(IGeometry::PROPERTY_BUFFER, 0), 1);
    EXPECT_EQ(geometry.getOwnBuffer(3)[0], 0.0f);
    EXPECT_EQ(geometry.getOwnBuffer(3)[1], 3.0f);
}

namespace {

// Stored tangents of a geometry built from positions, coordinates (u, v) and triangles.
std::vector<glm::vec3> tangentsOf(const std::vector<glm::vec3>& positions, const std::vector<glm::vec2>& uvs,
                                  const std::vector<uint32_t>& indices)
{
    cKvoGeometryTightPacked geometry;
    for (uint32_t v = 0; v < positions.size(); ++v)
        geometry.addVertex(v, positions[v].x, positions[v].y, positions[v].z);
    for (size_t t = 0; t < indices.size(); t += 3) {
        const uint32_t triangle = geometry.addTriangle();
        for (uint8_t corner = 0; corner < 3; ++corner) {
            // The coordinates belong to the vertex and not to the corner, so addUV splits nothing
            // and the tangents come back in the order of the positions.
            uint32_t vertex = indices[t + corner];
            geometry.addVertexToTriangle(triangle, corner, vertex);
            geometry.addUV(triangle, corner, vertex, 0, uvs[vertex].x, uvs[vertex].y);
        }
    }
    geometry.calculateTangents();
    // calculateTangents adds its buffer behind the others, so it is the last one.
    const uint8_t buffer = geometry.getNBuffers() - 1;
    EXPECT_EQ(geometry.getBufferType(buffer), cKvoGeometryTightPacked::CODE_TANGENT);
    EXPECT_EQ(geometry.getBufferSize(buffer), 3);
    std::vector<glm::vec3> tangents;
    for (uint32_t v = 0; v < geometry.getNVertex(); ++v) {
        const float* t = geometry.getOwnBuffer(buffer) + v * 3;
        tangents.emplace_back(t[0], t[1], t[2]);
    }
    return tangents;
}

void expectNear(const glm::vec3& actual, const glm::vec3& expected)
{
    // The tangents are brought to unit length, which may cost the last digits, so plain equality
    // would be too strict.
    EXPECT_NEAR(actual.x, expected.x, 1e-5f);
    EXPECT_NEAR(actual.y, expected.y, 1e-5f);
    EXPECT_NEAR(actual.z, expected.z, 1e-5f);
}

} // namespace

TEST_F(TightPackedGeometry, TangentsOfAQuadMatchTheHandComputedOnes)
{
    // A 2 x 1 quad in z = 0 with u = y and v = x / 2. With v negated, both triangles give
    // T = (0, 1, 0) and B = (-2, 0, 0); (B x T) . N = -2 < 0 with N = (0, 0, 1), so T turns
    // to (0, -1, 0), stored in the order x, z, y.
    const std::vector<glm::vec3> tangents =
        tangentsOf({{0, 0, 0}, {2, 0, 0}, {0, 1, 0}, {2, 1, 0}}, {{0, 0}, {0, 1}, {1, 0}, {1, 1}}, {0, 1, 2, 2, 1, 3});
    // Four vertices go in and four come out, so none was split. The two triangles agree, so the
    // shared vertices 1 and 2 get the same tangent as the others.
    ASSERT_EQ(tangents.size(), 4u);
    for (const glm::vec3& tangent : tangents)
        expectNear(tangent, glm::vec3(0, 0, -1));
}

TEST_F(TightPackedGeometry, CoordinatesAgainstTheWindingNegateTheTangent)
{
    // u runs along +x: T = (1, 0, 0) as it is. Mirrored, u runs along -x: T = (-1, 0, 0) with
    // (B x T) . N < 0, so it turns to (1, 0, 0) too.
    const std::vector<glm::vec3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    // With y and z at 0 the stored order x, z, y cannot be seen in the result; the quad above
    // checks it.
    for (const auto& uvs : {std::vector<glm::vec2>{{0, 0}, {1, 0}, {0, 1}}, std::vector<glm::vec2>{{1, 0}, {0, 0}, {1, 1}}})
        for (const glm::vec3& tangent : tangentsOf(corners, uvs, {0, 1, 2}))
            expectNear(tangent, glm::vec3(1, 0, 0));
}

TEST_F(TightPackedGeometry, DegenerateTrianglesLeaveFiniteTangents)
{
    const std::vector<glm::vec3> corners = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    struct tCase {
        const char* name;
        std::vector<glm::vec3> positions;
        std::vector<glm::vec2> uvs;
    };
    // In the first two cases the determinant of the coordinate edges is zero: for the second the
    // edges are (0.5, 0.5) and (1, 1), and 0.5 * 1 - 0.5 * 1 = 0. In the third the position edges
    // are parallel, so the triangle has no area and gives no normal.
    const tCase cases[] = {
        {"one coordinate pair", corners, {{0.5f, 0.5f}, {0.5f, 0.5f}, {0.5f, 0.5f}}},
        {"coordinates on a line", corners, {{0, 0}, {0.5f, 0.5f}, {1, 1}}},
        {"positions on a line", {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}}, {{0, 0}, {1, 0}, {0, 1}}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        for (const glm::vec3& tangent : tangentsOf(c.positions, c.uvs, {0, 1, 2})) {
            EXPECT_TRUE(std::isfinite(tangent.x) && std::isfinite(tangent.y) && std::isfinite(tangent.z));
            // Being finite is not enough, since a zero vector would pass that check and could not
            // be normalized later.
            EXPECT_NEAR(glm::length(tangent), 1.0f, 1e-5f);
        }
    }

    // A good triangle beside a degenerate one decides the shared vertices alone.
    const std::vector<glm::vec3> tangents = tangentsOf({{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}},
                                                       {{0, 0}, {1, 0}, {0, 1}, {0, 1}}, {0, 1, 2, 2, 1, 3});
    // Vertices 2 and 3 have the same coordinates, which makes the second triangle degenerate.
    // Vertex 3 belongs to that triangle alone, so no good triangle decides its tangent and it is
    // left out.
    for (uint32_t v = 0; v < 3; ++v)
        expectNear(tangents[v], glm::vec3(1, 0, 0));
}

TEST_F(TightPackedGeometry, NoTangentsWithoutTextureCoordinates)
{
    cKvoGeometryTightPacked geometry;
    geometry.addVertex(2, 0, 0, 0);
    // The geometry starts with its index, position and normal buffers, and the count of 3 shows
    // that no tangent buffer was added.
    geometry.calculateTangents();
    EXPECT_EQ(geometry.getNBuffers(), 3);
}

TEST_F(TightPackedGeometry, WeldingMergesCornersWithinAThousandth)
{
    cKvoGeometryTightPacked source;
    // Corner 3 lies 0.0005 from corner 1, and corner 5 as far from corner 2. They merge, corner 4
    // moves up to number 3, and the indices 0 to 5 become 0, 1, 2, 1, 3, 2.
    const glm::vec3 corners[6] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1.0005f, 0, 0}, {1, 1, 0}, {0, 1.0005f, 0}};
    for (uint32_t v = 0; v < 6; ++v)
        source.addVertex(v, corners[v].x, corners[v].y, corners[v].z);
    for (uint32_t t = 0; t < 2; ++t) {
        const uint32_t triangle = source.addTriangle();
        for (uint8_t corner = 0; corner < 3; ++corner)
            source.addVertexToTriangle(triangle, corner, t * 3 + corner);
    }
    // The result is a new geometry that the caller has to delete.
    std::unique_ptr<cKvoGeometryTightPacked> welded(cKvoGeometryTightPacked::weldGeometry(&source));
    ASSERT_NE(welded, nullptr);
    EXPECT_EQ(welded->classId, ClassID::GEOMETRY);
    EXPECT_EQ(welded->getNVertex(), 4u);
    const auto* indices = reinterpret_cast<const uint32_t*>(welded->getOwnBuffer(0));
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + welded->getNIndex()), (std::vector<uint32_t>{0, 1, 2, 1, 3, 2}));
}

TEST_F(TightPackedGeometry, AnInterleavedBlockIsCopiedWholeAndFreedOnce)
{
    // Two vertices of position, normal and one texture-coordinate pair, as the kvb loader
    // installs them: one block in every vertex slot.
    const float vertices[16] = {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 4, 5, 6, 0, 0, 1, 0.75f, 1};
    // setBuffer takes the memory over, so nothing is freed here. The three vertex slots get the
    // same pointer, and destroying the geometry must release it a single time.
    auto* block = static_cast<float*>(std::malloc(sizeof(vertices)));
    std::memcpy(block, vertices, sizeof(vertices));
    auto* indices = static_cast<uint32_t*>(std::malloc(3 * sizeof(uint32_t)));
    const uint32_t triangle[3] = {0, 1, 1};
    std::memcpy(indices, triangle, sizeof(triangle));

    tGeometry geometry(new cKvoGeometryTightPacked());
    geometry->setBuffer(0, 3, cKvoGeometryTightPacked::CODE_INDEX, indices, 255);
    // The second argument is the count, here 2 vertices, and the last the floats of one element.
    // The block's stride is the sum over the slots that share it, 3 + 3 + 2 = 8 floats.
    geometry->setBuffer(0, 2, cKvoGeometryTightPacked::CODE_POSITION, block, 3);
    geometry->setBuffer(0, 2, cKvoGeometryTightPacked::CODE_NORMAL, block, 3);
    geometry->setBuffer(0, 2, cKvoGeometryTightPacked::CODE_TANGENT, block, 2);
    // The 9s show that w is not kept: it reads 0 afterwards.
    geometry->setMinMax(glm::vec4(1, 2, 3, 9), glm::vec4(4, 5, 6, 9));
    EXPECT_EQ(geometry->getNUVSet(), 1);
    EXPECT_EQ(geometry->getNVertex(), 2u);
    EXPECT_EQ(geometry->getNIndex(), 3u);
    glm::vec4 minimum, maximum;
    geometry->getMinMax(minimum, maximum);
    EXPECT_EQ(minimum, glm::vec4(1, 2, 3, 0));
    EXPECT_EQ(maximum, glm::vec4(4, 5, 6, 0));

    geometry->preload();
    const tRecord& record = recordOf(*geometry);
    EXPECT_EQ(record.stride, 32u);
    ASSERT_EQ(record.vertexData.size(), sizeof(vertices));
    EXPECT_EQ(std::memcmp(record.vertexData.data(), vertices, sizeof(vertices)), 0);

    // Shadow bounds walk the block with its stride.
    geometry->getShadowMinMax(minimum, maximum, glm::vec4(0, -2, 0, 0), glm::mat4(1.0f), glm::vec4(10, 0, 0, 0), 0.0f);
    // Moved by 10 in x, the vertices are (11, 2, 3) and (14, 5, 6). Cast straight down to height 0
    // they add (11, 0, 3) and (14, 0, 6), which brings the lower y to 0.
    EXPECT_EQ(minimum, glm::vec4(11, 0, 3, 0));
    EXPECT_EQ(maximum, glm::vec4(14, 5, 6, 0));
}

// The car loader adds damage weights to body geometries read from kvb files.
TEST_F(TightPackedGeometry, ABufferAddedBesideAnInterleavedBlockIsPackedPerVertex)
{
    const float vertices[16] = {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 4, 5, 6, 0, 0, 1, 0.75f, 1};
    auto* block = static_cast<float*>(std::malloc(sizeof(vertices)));
    std::memcpy(block, vertices, sizeof(vertices));
    // Three zeros, all naming vertex 0, which exists, so preload has no reason to drop the
    // triangle.
    auto* indices = static_cast<uint32_t*>(std::calloc(3, sizeof(uint32_t)));
    tGeometry geometry(new cKvoGeometryTightPacked());
    geometry->setBuffer(0, 3, cKvoGeometryTightPacked::CODE_INDEX, indices, 255);
    geometry->setBuffer(0, 2, cKvoGeometryTightPacked::CODE_POSITION, block, 3);
    geometry->setBuffer(0, 2, cKvoGeometryTightPacked::CODE_NORMAL, block, 3);
    geometry->setBuffer(0, 2, cKvoGeometryTightPacked::CODE_TANGENT, block, 2);
    geometry->addDamageWeightBuffer();
    geometry->addDamageWeight(0, 7.0f);
    geometry->addDamageWeight(1, 9.0f);

    // Eight floats belong to the block. Preload writes these and then the separate weight, so a
    // vertex takes 9 floats, 36 bytes, in the record.
    EXPECT_EQ(geometry->positionStride(), 8u) << "the added buffer is not part of the block";
    ASSERT_NE(geometry->getElement(3, 1), nullptr);
    // Buffer 3 lies inside the block, so vertex 1 is read at float 1 x 8 + 6 = 14, whereas buffer
    // 4 is stepped by its own size of 1.
    EXPECT_EQ(geometry->getElement(3, 1)[0], 0.75f);
    EXPECT_EQ(geometry->getElement(4, 1)[0], 9.0f);

    geometry->preload();
    const tRecord& record = recordOf(*geometry);
    EXPECT_EQ(record.stride, 36u);
    const std::vector<float> expected = {1, 2, 3, 0, 1, 0, 0.5f, 0.25f, 7, 4, 5, 6, 0, 0, 1, 0.75f, 1, 9};
    EXPECT_EQ(sharedVertices(*geometry), expected);

    // Welding has to walk the positions with the block's stride: a step of 3 floats would read 0
    // for the second x instead of 4.
    cKvoGeometryTightPacked* welded = cKvoGeometryTightPacked::weldGeometry(geometry.get());
    ASSERT_EQ(welded->getNVertex(), 2u);
    EXPECT_EQ(welded->getElement(1, 1)[0], 4.0f);
    delete welded;
}

TEST_F(TightPackedGeometry, ALightParallelToTheGroundAddsNoShadowPoints)
{
    cKvoGeometryTightPacked geometry;
    geometry.addVertex(0, 1, 2, 3);
    glm::vec4 minimum, maximum;
    // The light has no downward part, so its rays do not meet the ground, and projecting along
    // them would divide by zero. The bounds hold the vertex alone.
    geometry.getShadowMinMax(minimum, maximum, glm::vec4(1, 0, 0, 0), glm::mat4(1.0f), glm::vec4(0), 0.0f);
    EXPECT_EQ(minimum, glm::vec4(1, 2, 3, 0));
    EXPECT_EQ(maximum, glm::vec4(1, 2, 3, 0));
}

TEST_F(TightPackedGeometry, TheRecordCountIsReportedAtItsLimitNotWrapped)
{
    cCaptureLog log;
    // Layouts differ by the element size of one property buffer: 255 of them fill the records.
    std::vector<tGeometry> geometries;
    // Makes extraSlots + 1 property buffers of the same size. The geometry takes over the memory
    // from calloc.
    auto makeLayout = [](uint8_t size, uint8_t extraSlots) {
        tGeometry geometry(new cKvoGeometryTightPacked());
        geometry->addVertex(0, 0, 0, 0);
        for (uint8_t slot = 0; slot <= extraSlots; ++slot)
            geometry->setBuffer(slot, 1, cKvoGeometryTightPacked::CODE_TANGENT,
                                std::calloc(size, sizeof(float)), size);
        return geometry;
    };
    // A uint8_t counter would wrap from 255 to 0 and the loop would not end. The geometries are
    // kept in the vector because the records are freed with the last of them.
    for (unsigned size = 1; size <= 255; ++size) {
        geometries.push_back(makeLayout(uint8_t(size), 0));
        geometries.back()->preload();
    }
    EXPECT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 255);
    // Ids start at 0, so the layout of size n has id n - 1.
    EXPECT_EQ(geometries.back()->getTightPackedBufferID(), 254);
    EXPECT_TRUE(log.lines.empty()) << log.all();

    // Two buffers of one float give the same stride as the single buffer of two floats already
    // there, 32 bytes. The layouts are told apart by their buffers and not by the stride, so this
    // one would need a new record.
    tGeometry tooMany = makeLayout(1, 1);
    tooMany->preload();
    EXPECT_TRUE(log.contains("No room for another tight-packed buffer layout (255 in use)"));
    EXPECT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 255);
    EXPECT_EQ(tooMany->getTightPackedBufferID(), cKvoGeometryTightPacked::NO_TIGHT_PACKED_BUFFER);
    // Loaded and empty: nothing for the renderer to draw, and no retry every frame.
    EXPECT_EQ(tooMany->getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(tooMany->getBufferLength(IGeometry::POSITION_BUFFER), 0u);
    EXPECT_EQ(tooMany->getBuffer(IGeometry::POSITION_BUFFER, 0), nullptr);

    // A layout already in use still finds its record.
    tGeometry known = makeLayout(7, 0);
    known->preload();
    EXPECT_EQ(known->getTightPackedBufferID(), 6);
}

TEST_F(TightPackedGeometry, ObjectLoadsSwitchTheRegistryToTightPackedGeometry)
{
    cKernel kernel;
    // The kernel is a local, so the global pointer has to be put back before the test ends. The
    // checks in between are EXPECTs: a failing ASSERT would return early and leave the pointer at
    // a destroyed object.
    cKernel* previous = gKernel;
    gKernel = &kernel;
    kernel.install(ClassID::GEOMETRY, newGeometry, false);
    {
        // The switch lasts until the closing brace, and the request made after it gets the plain
        // class again.
        cTightPackedFactorySwitch load;
        std::unique_ptr<IBase> made(kernel.get(ClassID::GEOMETRY));
        EXPECT_NE(dynamic_cast<cKvoGeometryTightPacked*>(made.get()), nullptr);
        EXPECT_EQ(made->classId, ClassID::GEOMETRY);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(made.get()) % 16, 0u);
    }
    std::unique_ptr<IBase> after(kernel.get(ClassID::GEOMETRY));
    EXPECT_NE(dynamic_cast<cGeometry*>(after.get()), nullptr);
    gKernel = previous;
}

TEST_F(TightPackedGeometry, RenderDataWithoutARecordIsAnAssertion)
{
    cCaptureLog log;
    cKvoGeometryTightPacked geometry;
    int data = 0;
    // The geometry was not preloaded and so has no record to keep the pointer in. The setter and
    // the getter below each raise the assertion, which makes the two counted.
    geometry.setRenderData(&data);
    EXPECT_EQ(geometry.getRenderData(), nullptr);
    EXPECT_EQ(log.count("ASSERT tightPackedBufferID < nTightPackedBuffer"), 2);
    // This call has to get by without a record as well. It comes after the count, so whatever it
    // logs does not matter there.
    geometry.setRenderDebugMessage("shader failed");
}

// A tool ends without unloading its level: a bound geometry is still alive when the program's
// static objects go, and the record holding its device buffers must not go before it. In the
// sanitized build the leak checker at exit finds the buffers through the record. Checked in a
// process started afresh.
TEST_F(TightPackedGeometry, ARecordOutlivesTheProgramsStaticObjects)
{
#if !defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "only the sanitized build checks for leaks";
#else
    // In the threadsafe style the child runs the test binary again instead of carrying on from a
    // fork, so it starts with static objects of its own.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The geometry stays reachable through a static pointer, and the malloc block through the
    // record. std::exit runs the static destructors; a leak reported after them changes the exit
    // code, and the check for 0 fails. The empty pattern accepts any error output.
    EXPECT_EXIT(
        {
            static cKvoGeometryTightPacked* const kept = makeFan(4, 0.0f).release();
            kept->preload();
            kept->setRenderData(std::malloc(48));
            kept->setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
            std::exit(0);
        },
        testing::ExitedWithCode(0), "");
#endif
}
