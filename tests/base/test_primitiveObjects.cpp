/*
 * Checks the ready-made plane, box and cursor by reading back the vertex, index and material data
 * they produce. Small helpers turn raw geometry buffers into vectors, and one of them reaches the
 * mesh through an object's render component and its LOD data. Ownership differs by type: a plane
 * keeps the geometry of its first build, boxes share one static mesh, and a cursor deletes only
 * the quad it made itself. The pool kernel is created before the objects and so outlives them.
 */
#include "engine/base/cBoxObject.h"
#include "engine/base/cCursor.h"
#include "engine/base/cPlaneObject.h"

#include "base/instancePoolTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

void expectBounds(IGeometry* geometry, glm::vec3 minimum, glm::vec3 maximum)
{
    glm::vec4 low;
    glm::vec4 high;
    geometry->getMinMax(low, high);
    EXPECT_EQ(glm::vec3(low), minimum);
    EXPECT_EQ(glm::vec3(high), maximum);
}

// Attributes are packed as three floats per vertex, so vertex 3 is read from floats 9 to 11.
// Nothing checks the index; it must stay below the vertex count.
glm::vec3 element3(IGeometry* geometry, IGeometry::tBufferType type, uint32_t vertex)
{
    const auto* values = static_cast<const float*>(geometry->getBuffer(type, 0));
    return {values[3 * vertex], values[3 * vertex + 1], values[3 * vertex + 2]};
}

glm::vec2 uvOf(IGeometry* geometry, uint32_t vertex)
{
    const auto* values = static_cast<const float*>(geometry->getBuffer(IGeometry::PROPERTY_BUFFER, 0));
    return {values[2 * vertex], values[2 * vertex + 1]};
}

// The buffer length counts elements, not bytes, so it serves directly as the end of the range: 6
// for a quad.
std::vector<uint32_t> indicesOf(IGeometry* geometry)
{
    const auto* values = static_cast<const uint32_t*>(geometry->getBuffer(IGeometry::INDEX_BUFFER, 0));
    return std::vector<uint32_t>(values, values + geometry->getBufferLength(IGeometry::INDEX_BUFFER));
}

// Gives null when the slot is empty, holds another kind of component or has no LOD data, so a test
// can assert on the result before reading buffers.
IGeometry* drawnGeometry(IObject* object)
{
    auto* render = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
    return render && render->getLodData() ? render->getLodData()->getGeometry(-1.0f) : nullptr;
}

TEST(PlaneObject, FirstBuildMakesAQuadOfTheSizeSetBefore)
{
    cPoolTestKernel env;
    cPlaneObject plane;
    EXPECT_EQ(plane.classId, ClassID::PLANE);
    plane.setSize(20.0f, 4.0f);
    IMaterial* material = env.materials.getMaterial("water", -1.0f);
    plane.build(material);

    IGeometry* quad = drawnGeometry(plane.getObject());
    ASSERT_NE(quad, nullptr);
    EXPECT_EQ(quad->getBufferLength(IGeometry::POSITION_BUFFER), 4u);
    expectBounds(quad, {-10, -2, 0}, {10, 2, 0});
    EXPECT_EQ(element3(quad, IGeometry::POSITION_BUFFER, 0), glm::vec3(-10, 2, 0));
    EXPECT_EQ(element3(quad, IGeometry::POSITION_BUFFER, 3), glm::vec3(10, -2, 0));
    EXPECT_EQ(element3(quad, IGeometry::NORMAL_BUFFER, 2), glm::vec3(1, 0, 0));
    EXPECT_EQ(uvOf(quad, 1), glm::vec2(1, 0));
    // The two triangles share the edge between vertices 1 and 2; running it as 1, 2 and then as 2,
    // 1 gives both the same winding.
    EXPECT_EQ(indicesOf(quad), (std::vector<uint32_t>{0, 1, 2, 3, 2, 1}));
    EXPECT_TRUE(quad->getStateFlags() & IRenderResource::RESOURCE_LOADED);

    auto* render = dynamic_cast<cFakeRenderComponent*>(plane.getObject()->getComponent(IObject::RENDER_COMPONENT_SLOT));
    ASSERT_NE(render, nullptr);
    EXPECT_STREQ(render->getName(), "plane renderComponent");
    EXPECT_EQ(render->getLodData()->getMaterial(-1.0f), material);
    auto* spacePartition =
        dynamic_cast<cSpacePartitionComponent*>(plane.getObject()->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT));
    ASSERT_NE(spacePartition, nullptr);
    EXPECT_EQ(spacePartition->getNearData()->getNLight(), 1);
    EXPECT_EQ(spacePartition->getNearData()->getNSecond(), 1);
}

TEST(PlaneObject, ARebuildKeepsTheFirstGeometryAndTheDestructorGivesTheMaterialBack)
{
    cPoolTestKernel env;
    {
        cPlaneObject plane;
        plane.build(env.materials.getMaterial("water", -1.0f));
        IGeometry* first = drawnGeometry(plane.getObject());
        plane.setSize(20.0f, 4.0f);
        plane.build(env.materials.getMaterial("water", -1.0f));
        EXPECT_EQ(drawnGeometry(plane.getObject()), first);
        // The second build does not apply 20 by 4: the bounds are still those of the default size,
        // 10 by 10.
        expectBounds(first, {-5, -5, 0}, {5, 5, 0});
    }
    EXPECT_EQ(env.materials.references("water", -1.0f), 1);
}

// The shared LOD data is static and outlives the boxes, so it is released after each test. The
// geometry goes first because it is reached through the LOD data. forgetSharedLodData() then
// clears the pointer; without that the next test's first box would pick up deleted data instead of
// building a mesh.
class BoxObject : public ::testing::Test {
protected:
    void TearDown() override
    {
        if (cLodData* shared = cBoxObject::getSharedLodData()) {
            delete shared->getGeometry(-1.0f);
            delete shared;
        }
        cBoxObject::forgetSharedLodData();
    }

    cPoolTestKernel env;
};

TEST_F(BoxObject, TheFirstBoxBuildsTwelveTrianglesWithCornerNormals)
{
    cBoxObject box;
    EXPECT_EQ(box.classId, ClassID::BOX);
    IGeometry* mesh = drawnGeometry(box.getObject());
    ASSERT_NE(mesh, nullptr);
    // Six faces of two triangles give 36 vertices with none shared, so index i is simply i.
    EXPECT_EQ(mesh->getBufferLength(IGeometry::POSITION_BUFFER), 36u);
    const std::vector<uint32_t> indices = indicesOf(mesh);
    ASSERT_EQ(indices.size(), 36u);
    for (uint32_t i = 0; i < 36; ++i)
        EXPECT_EQ(indices[i], i);
    expectBounds(mesh, {-1, -1, -1}, {1, 1, 1});

    // Face +x: corners 3, 2, 1 then 2, 3, 4. Face -y (the last) ends with corner 4 (-, -, -).
    const glm::vec3 firstFace[6] = {{1, -1, 1}, {1, 1, -1}, {1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}};
    const glm::vec2 firstUV[6] = {{0, 1}, {1, 0}, {0, 0}, {1, 0}, {0, 1}, {1, 1}};
    for (uint32_t v = 0; v < 6; ++v) {
        EXPECT_EQ(element3(mesh, IGeometry::POSITION_BUFFER, v), firstFace[v]) << v;
        EXPECT_EQ(uvOf(mesh, v), firstUV[v]) << v;
    }
    EXPECT_EQ(element3(mesh, IGeometry::POSITION_BUFFER, 35), glm::vec3(-1, -1, -1));
    // A corner such as (1, -1, 1) has length sqrt(3), so its unit normal is the position times
    // about 0.577. Normals follow the diagonal from the centre, not the face direction.
    const float d = 1.0f / std::sqrt(3.0f);
    for (uint32_t v : {0u, 17u, 35u}) {
        const glm::vec3 normal = element3(mesh, IGeometry::NORMAL_BUFFER, v);
        const glm::vec3 expected = element3(mesh, IGeometry::POSITION_BUFFER, v) * d;
        EXPECT_NEAR(normal.x, expected.x, 1e-6f);
        EXPECT_NEAR(normal.y, expected.y, 1e-6f);
        EXPECT_NEAR(normal.z, expected.z, 1e-6f);
    }

    auto* render = dynamic_cast<cFakeRenderComponent*>(box.getObject()->getComponent(IObject::RENDER_COMPONENT_SLOT));
    ASSERT_NE(render, nullptr);
    EXPECT_STREQ(render->getName(), "box renderComponent");
    EXPECT_EQ(render->getLodData()->getMaterial(-1.0f), env.materials.peek("box", -1.0f));
    EXPECT_NE(box.getObject()->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT), nullptr);
    EXPECT_NE(box.getObject()->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT), nullptr);
}

// The size 5 given to second.build() leaves the mesh at -1 to 1, since first draws the same one.
// The render components stay separate, and the material still counts one reference with two boxes
// alive.
TEST_F(BoxObject, EveryLaterBoxSharesTheFirstMeshWhateverItsSize)
{
    cBoxObject first;
    cBoxObject second;
    second.build(glm::vec4(5.0f, 5.0f, 5.0f, 0.0f));
    IGeometry* mesh = drawnGeometry(second.getObject());
    EXPECT_EQ(mesh, drawnGeometry(first.getObject()));
    expectBounds(mesh, {-1, -1, -1}, {1, 1, 1});
    EXPECT_EQ(env.materials.references("box", -1.0f), 1);
    EXPECT_NE(first.getObject()->getComponent(IObject::RENDER_COMPONENT_SLOT),
              second.getObject()->getComponent(IObject::RENDER_COMPONENT_SLOT));
}

TEST(Cursor, IsAHiddenFortyPixelQuadAtItsTransformsPlace)
{
    cPoolTestKernel env;
    cCursor cursor;
    EXPECT_EQ(cursor.classId, ClassID::CURSOR);
    EXPECT_EQ(cursor.isVisible(), 0);
    ASSERT_NE(cursor.getGeometry(), nullptr);
    expectBounds(cursor.getGeometry(), {0, 0, 0}, {40, 40, 0});
    EXPECT_EQ(indicesOf(cursor.getGeometry()), (std::vector<uint32_t>{0, 1, 2, 2, 1, 3}));

    cursor.setPosition(glm::vec4(100.0f, 50.0f, 0.0f, 0.0f));
    cursor.setScale(2.0f);
    // Runs after both setters so that the matrix holds their values. Scale sits at 0 and 5,
    // translation at 12 and 13 and is not scaled itself: the quad's corner (40, 40) lands at (180,
    // 130).
    cursor.getTransform()->update();
    const float* matrix = cursor.getMatrix();
    EXPECT_EQ(matrix[0], 2.0f);
    EXPECT_EQ(matrix[5], 2.0f);
    EXPECT_EQ(matrix[12], 100.0f);
    EXPECT_EQ(matrix[13], 50.0f);
}

// Both geometries live on the stack outside the inner block, so a delete by the cursor would be an
// error. Setting first ends the cursor's ownership; setting second must then leave first alone,
// and the destructor must leave second alone.
TEST(Cursor, ReplacingTheGeometryDeletesOnlyTheOneItMadeItself)
{
    cPoolTestKernel env;
    cGeometry first;
    cGeometry second;
    {
        cCursor cursor;
        EXPECT_TRUE(cursor.ownsGeometry());
        cursor.setGeometry(&first);
        EXPECT_FALSE(cursor.ownsGeometry());
        cursor.setGeometry(&second);
        EXPECT_EQ(cursor.getGeometry(), &second);
    }
    // Both stay usable: the cursor deleted neither.
    EXPECT_EQ(first.getNVertex(), 0u);
    EXPECT_EQ(second.getNVertex(), 0u);
}

} // namespace
