// A collision object converted from its kvo text to a kvb file collides as the text did: the kvb
// holds whole interleaved vertices (position, normal, colours, texture coordinates, tangents) in
// its position buffer, of which the physics takes the positions alone.

#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoLoader.h"
#include "engine/base/tKvoObjectData.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cXmlProcessor.h"
#include "physics/physicsConvert.h"
#include "support/cTempFolder.h"

#include "physicsTestWorld.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

namespace {

// Holds the same ground twice: text as the kvo loader gives it, and binary after a trip through
// the kvb writer and loader. The kvo is loaded a second time for the conversion, so what the
// writer receives is never the object the tests compare against.
class ConvertedCollision : public ::testing::Test {
protected:
    void SetUp() override
    {
        std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR) + "/fixtures/ground_coll.kvo", folder / "ground_coll.kvo");
        files.setRootDirectory(folder.path.c_str());
        world.kernel.instance(ClassID::FILE_MANAGER) = &files;
        world.kernel.factory(ClassID::GEOMETRY) = newGeometry;
        world.kernel.factory(ClassID::XML_PROCESSOR) = kernelFactory<cXmlProcessor>;
        text = kvoLoader.load("ground_coll.kvo");
        tKvoObjectData* converted = kvoLoader.load("ground_coll.kvo");
        ASSERT_NE(converted, nullptr);
        kvbLoader.save(converted, "ground_coll.kvb");
        destroyKvoObjectData(converted);
        binary = kvbLoader.load("ground_coll.kvb");
        ASSERT_NE(text, nullptr);
        ASSERT_NE(binary, nullptr);
        ASSERT_EQ(binary->surfaces.size(), 1u);
    }
    void TearDown() override
    {
        destroyKvoObjectData(text);
        destroyKvoObjectData(binary);
        // The slot holds a plain pointer to the member files, which is destroyed before world
        // because it is declared after it. Clearing it here keeps the kernel from outliving what
        // it points to.
        world.kernel.instance(ClassID::FILE_MANAGER) = nullptr;
    }

    // The triangles as the physics reads them: three corners of three coordinates each.
    static std::vector<std::vector<float>> trianglesOf(IGeometry* geometry)
    {
        std::vector<float> positions;
        std::vector<int> indices;
        // EXPECT and not ASSERT, as a fatal assertion returns without a value and this function
        // returns a vector.
        EXPECT_TRUE(readTriangles(geometry, positions, indices));
        std::vector<std::vector<float>> triangles;
        for (size_t i = 0; i + 2 < indices.size(); i += 3) {
            std::vector<float> corners;
            // Index 4 reads positions[12] to positions[14]. With the indices resolved, two meshes
            // may number their vertices differently and still compare equal, but the order of
            // triangles and corners counts.
            for (size_t c = 0; c < 3; ++c)
                for (size_t k = 0; k < 3; ++k)
                    corners.push_back(positions[static_cast<size_t>(indices[i + c]) * 3 + k]);
            triangles.push_back(corners);
        }
        return triangles;
    }

    cTempFolder folder;
    cPhysicsTestWorld world;
    cWin32FileManager files;
    cKvoLoader kvoLoader;
    cKvbLoader kvbLoader;
    // Both start null because gtest runs TearDown even when an assertion stops SetUp halfway.
    tKvoObjectData* text = nullptr;
    tKvoObjectData* binary = nullptr;
};

TEST_F(ConvertedCollision, TheKvbGivesThePhysicsTheTrianglesOfItsKvo)
{
    const auto fromText = trianglesOf(text->surfaces[0].geometry);
    // Fixing the count first keeps two empty lists from passing as equal.
    ASSERT_EQ(fromText.size(), 2u);
    EXPECT_EQ(trianglesOf(binary->surfaces[0].geometry), fromText);
}

TEST_F(ConvertedCollision, ABoxDroppedOnTheConvertedGroundRestsOnIt)
{
    world.body(binary->surfaces[0].geometry, false, 1, glm::vec3(0.0f));
    cPhysicsComponent* box = world.dynamicBox(glm::vec3(0.5f), glm::vec3(3.0f, 5.0f, -2.0f));
    box->setExtraSetting(3);
    world.run(2.0f);
    const glm::vec3 at = cPhysicsTestWorld::positionOf(box->getObject());
    EXPECT_NEAR(at.y, 0.5f, 0.03f);
}

} // namespace
