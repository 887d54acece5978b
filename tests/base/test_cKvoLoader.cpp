/*
 * Tests the text object loader by writing small documents or a fixture to a temporary directory,
 * loading them by name and inspecting the surfaces, geometry buffers and bones that come back.
 * Text builders produce the materials, vertices and triangles, and small readers turn packed
 * buffers into plain vectors that can be compared by value. The fixture class shares one loader,
 * one test kernel and one captured log across a test, so the attribute form picked by one load
 * carries into the next. After each of its tests it checks that no tight-packed buffer is still
 * alive, so loaded objects must be released before the test body ends. The last test stands apart
 * and checks module installation in a kernel of its own.
 */
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoCarLoader.h"
#include "engine/base/cKvoLoader.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "objectFileTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// The three corners' positions, normals and property elements of a geometry, by triangle.
struct tCorner {
    std::vector<float> position;
    std::vector<float> normal;
    std::vector<std::vector<float>> properties;
    // The comparison is exact on floats and includes the number of property elements, so a corner
    // with an extra or missing buffer is unequal even if its position and normal match.
    bool operator==(const tCorner&) const = default;
};

// Copies one vertex's element out of a buffer. getBufferSize serves as the number of floats in an
// element, and a null element gives an empty vector, which an expectation then reports as a
// mismatch.
std::vector<float> elementOf(const cKvoGeometryTightPacked& geometry, uint8_t buffer, uint32_t vertex)
{
    const float* element = geometry.getElement(buffer, vertex);
    return element ? std::vector<float>(element, element + geometry.getBufferSize(buffer)) : std::vector<float>();
}

// Follows the index buffer and lists the full data of each corner in drawing order. Two geometries
// that number their vertices differently but draw the same triangles therefore give equal lists.
std::vector<tCorner> cornersOf(const cKvoGeometryTightPacked& geometry)
{
    std::vector<tCorner> corners;
    // Buffer 0 holds the indices, read as 32-bit values. If it is null the loop does not run and
    // the result is empty.
    const auto* indices = reinterpret_cast<const uint32_t*>(geometry.getOwnBuffer(0));
    for (uint32_t i = 0; indices && i < geometry.getNIndex(); ++i) {
        tCorner corner{elementOf(geometry, 1, indices[i]), elementOf(geometry, 2, indices[i]), {}};
        // Buffers 1 and 2 are position and normal, so property elements start at buffer 3 and
        // properties[0] is buffer 3.
        for (uint8_t b = 3; b < geometry.getNBuffers(); ++b)
            corner.properties.push_back(elementOf(geometry, b, indices[i]));
        corners.push_back(corner);
    }
    return corners;
}

// Vertex and triangle blocks in the quoted form, as the object version "1.0" reads them.
std::string vertexBlock(int id, float x, float y, float z)
{
    char text[256];
    // Each tag goes on a line of its own. %g writes whole numbers without decimals, so an x of 1
    // becomes x="1".
    std::snprintf(text, sizeof(text),
                  "<vertex id=\"%d\">\n<position x=\"%g\" y=\"%g\" z=\"%g\"/>\n<normal x=\"0\" y=\"0\" z=\"1\"/>\n"
                  "</vertex>\n",
                  id, x, y, z);
    return text;
}

// `inner` goes into every index block.
std::string triangleBlock(int material, const std::vector<int>& ids, const std::string& inner = "")
{
    std::string text = "<triangle materialid=\"" + std::to_string(material) + "\">\n";
    // The order of the ids is kept, and their number is not limited to three, so tests can write a
    // triangle with a fourth corner.
    for (int id : ids)
        text += "<index id=\"" + std::to_string(id) + "\">\n" + inner + "</index>\n";
    return text + "</triangle>\n";
}

// Puts the blocks into a complete document, with the materials before the mesh. The version
// argument carries its own quotes, which lets a test also write a version without them.
std::string objectText(const std::string& materials, const std::string& vertices, const std::string& polygons,
                       const std::string& version = "\"1.0\"")
{
    return "<?xml version=\"1.0\"?>\n<object version=" + version + ">\n" + materials + "<mesh>\n<vertices>\n" +
           vertices + "</vertices>\n<polygons>\n" + polygons + "</polygons>\n</mesh>\n</object>\n";
}

std::string materialLine(int id, const std::string& name)
{
    return "<material id=\"" + std::to_string(id) + "\" name=\"" + name + "\" />\n";
}

// A fan of quads: vertices 4k .. 4k + 3 at x offset k, two triangles each.
std::string quadVertices(int nQuads)
{
    std::string text;
    // v / 4 is the quad's number, v % 2 gives the x step and (v / 2) % 2 the y step. Vertex 6 is
    // in quad 1 with no x step and a y step of 1, so it lies at (1, 1, 0).
    for (int v = 0; v < nQuads * 4; ++v)
        text += vertexBlock(v, float(v / 4) + float(v % 2), float((v / 2) % 2), 0.0f);
    return text;
}
// Strips of six vertices, four triangles each, over the same vertices as the quads.
std::string stripTriangles(int nStrips, int material)
{
    std::string text;
    // b is the strip's first vertex. The second strip starts at 6 and its triangles are 6 7 8, 7 9
    // 8, 8 9 10 and 9 11 10, so two strips use the same twelve vertices as three quads.
    for (int b = 0; b < nStrips * 6; b += 6) {
        text += triangleBlock(material, {b, b + 1, b + 2});
        text += triangleBlock(material, {b + 1, b + 3, b + 2});
        text += triangleBlock(material, {b + 2, b + 3, b + 4});
        text += triangleBlock(material, {b + 3, b + 5, b + 4});
    }
    return text;
}
std::string quadTriangles(int nQuads, int material)
{
    std::string text;
    for (int q = 0; q < nQuads; ++q) {
        // Both triangles begin at the quad's first vertex and share its third. Quad 1 gives 4 5 6
        // and 4 6 7.
        text += triangleBlock(material, {4 * q, 4 * q + 1, 4 * q + 2});
        text += triangleBlock(material, {4 * q, 4 * q + 2, 4 * q + 3});
    }
    return text;
}

// Keeps what comes before the first occurrence of the mark. If the mark does not occur, find
// returns npos and the whole text is kept.
std::string cutAt(const std::string& text, const char* mark)
{
    return text.substr(0, text.find(mark));
}

// Members are constructed in the order declared, so the log exists before the kernel and the
// loader, and the loader is destroyed first.
class KvoLoader : public testing::Test {
protected:
    // Runs after the test body has returned, when its local objects are already destroyed. A count
    // other than zero means that a load, even a refused one, left a geometry buffer behind.
    void TearDown() override { EXPECT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 0); }

    // Writes the text and loads it under the same relative name. The name is part of the test,
    // since it appears in log messages and decides whether a file counts as collision. A second
    // call with the default name replaces the first file.
    tObjectData loadText(const std::string& text, const std::string& name = "objects/test.kvo")
    {
        scene.tmp.write(name, text);
        return tObjectData(loader.load(name.c_str()));
    }

    cCaptureLog log;
    cObjectFileTestKernel scene;
    cKvoLoader loader;
};

} // namespace

TEST_F(KvoLoader, FixtureLoadsToTheExpectedObjectData)
{
    scene.tmp.write("objects/three_surfaces.kvo", readObjectFixture("three_surfaces.kvo"));
    tObjectData data(loader.load("objects/three_surfaces.kvo"));
    ASSERT_NE(data, nullptr) << log.all();
    // The fixture has to load without a single message, so a new warning for valid input fails
    // here.
    EXPECT_EQ(log.lines.size(), 0u) << log.all();
    EXPECT_EQ(scene.kernel.factory(ClassID::GEOMETRY), newGeometry) << "the plain factory is back";

    EXPECT_EQ(data->name, nullptr);
    EXPECT_STREQ(data->scriptName, "spinScript");
    // Materials 0, 1, 0: three runs, three surfaces; the quoted space became '_'.
    ASSERT_EQ(data->nSurface, 3);
    ASSERT_EQ(data->surfaces.size(), 3u);
    const char* names[3] = {"paint", "my_mat", "paint"};
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const tKvoSurface& surface = data->surfaces[s];
        EXPECT_STREQ(surface.materialName, names[s]);
        cKvoGeometryTightPacked* geometry = tightPacked(surface);
        ASSERT_NE(geometry, nullptr);
        EXPECT_EQ(geometry->getNVertex(), 3u);
        EXPECT_EQ(geometry->getNIndex(), 3u);
        // Each surface's vertices start at its first vertex id: local indices 0, 1, 2.
        const auto* indices = reinterpret_cast<const uint32_t*>(geometry->getOwnBuffer(0));
        EXPECT_EQ(std::vector<uint32_t>(indices, indices + 3), (std::vector<uint32_t>{0, 1, 2}));
        // Surface s lies between x = 2s and x = 2s + 1. For the third surface x is 4, so its
        // vertex 1 is at 5 and its bounds run from (4, 0, 0) to (5, 1, 0).
        const float x = float(2 * s);
        EXPECT_EQ(elementOf(*geometry, 1, 1), (std::vector<float>{x + 1, 0, 0}));
        EXPECT_EQ(elementOf(*geometry, 2, 2), (std::vector<float>{0, 0, -1}));
        glm::vec4 minimum;
        glm::vec4 maximum;
        geometry->getMinMax(minimum, maximum);
        EXPECT_EQ(minimum, glm::vec4(x, 0, 0, 0));
        EXPECT_EQ(maximum, glm::vec4(x + 1, 1, 0, 0));
    }

    // Surface 1 has a colour and one texture-coordinate set per corner, from the file.
    cKvoGeometryTightPacked* second = tightPacked(data->surfaces[1]);
    // The count of two covers the colour buffer as well as the coordinate buffer: they are buffers
    // 3 and 4 here because this surface has no skin.
    ASSERT_EQ(second->getNUVSet(), 2);
    EXPECT_EQ(second->getBufferType(3), cKvoGeometryTightPacked::CODE_COLOR);
    EXPECT_EQ(elementOf(*second, 3, 0), (std::vector<float>{1, 0.5f, 0, 1}));
    EXPECT_EQ(second->getBufferType(4), cKvoGeometryTightPacked::CODE_UV);
    EXPECT_EQ(elementOf(*second, 4, 2), (std::vector<float>{0.5f, 0.5f}));

    // Bones: "arm" is the child of "root"; the frame key 500 is at 0.5 seconds.
    cBone* root = data->rootBone;
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->getObjectName(), "root");
    EXPECT_STREQ(root->getName(), "root");
    EXPECT_EQ(root->getBoneIndex(), 0);
    ASSERT_EQ(root->getKeys(0).size(), 1u);
    EXPECT_FLOAT_EQ(root->getKeys(0)[0].time, 0.5f);
    EXPECT_FLOAT_EQ(root->getKeys(0)[0].value, 2.5f);
    ASSERT_EQ(root->getKeys(5).size(), 1u);
    EXPECT_FLOAT_EQ(root->getKeys(5)[0].time, 0.25f);
    // Child bones hang on the tree component, not on the bone itself, so the hierarchy is reached
    // through that slot.
    auto* tree = dynamic_cast<cObjectTreeComponent*>(root->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    ASSERT_NE(tree, nullptr);
    ASSERT_EQ(tree->getNChild(), 1);
    auto* arm = dynamic_cast<cBone*>(tree->getChild(0));
    ASSERT_NE(arm, nullptr);
    EXPECT_STREQ(arm->getObjectName(), "arm");
    EXPECT_EQ(arm->getBoneIndex(), 1);

    // Vertex 0 is weighted to bone 1, the only bone surface 0 uses: it becomes bone 0 there.
    const tKvoSurface& first = data->surfaces[0];
    EXPECT_EQ(first.boneFlag, 1);
    EXPECT_EQ(first.nBones, 2);
    EXPECT_EQ(first.boneUsed, (std::vector<uint8_t>{0, 1}));
    // The list is indexed by the object's bone number and gives the surface's own number: entry 1
    // is 0, so bone 1 is bone 0 in this surface.
    EXPECT_EQ(first.newBoneIds, (std::vector<uint8_t>{1, 0}));
    cKvoGeometryTightPacked* skinned = tightPacked(first);
    EXPECT_EQ(skinned->getBufferType(3), cKvoGeometryTightPacked::CODE_BONE_WEIGHT);
    // Skin data comes first among the property buffers, weights in buffer 3 and bone ids in buffer
    // 4. Each has four slots, and an unused slot has weight 0 and id -1.
    EXPECT_EQ(elementOf(*skinned, 3, 0), (std::vector<float>{1, 0, 0, 0}));
    EXPECT_EQ(elementOf(*skinned, 4, 0), (std::vector<float>{0, -1, -1, -1}));
    EXPECT_EQ(data->surfaces[1].boneFlag, 0);
}

TEST_F(KvoLoader, ObjectVersionChoosesTheAttributeFormAndLaterVersionsKeepIt)
{
    // Vertex 2 is written in both forms: each version reads only its own.
    const std::string vertices = "<vertex id=0>\n<position x=0 y=0 z=0/>\n</vertex>\n"
                                 "<vertex id=\"0\">\n<position x=\"0\" y=\"0\" z=\"0\"/>\n</vertex>\n"
                                 "<vertex id=1>\n<position x=1 y=0 z=0/>\n</vertex>\n"
                                 "<vertex id=\"1\">\n<position x=\"1\" y=\"0\" z=\"0\"/>\n</vertex>\n"
                                 "<vertex id=2>\n<position x=1 y=1 z=1/>\n</vertex>\n"
                                 "<vertex id=\"2\">\n<position x=\"5\" y=\"5\" z=\"5\"/>\n</vertex>\n";
    const std::string polygons = "<triangle materialid=0>\n<index id=0>\n</index>\n<index id=1>\n</index>\n"
                                 "<index id=2>\n</index>\n</triangle>\n" +
                                 triangleBlock(0, {0, 1, 2});
    struct tCase {
        const char* version;
        int form;
        float z;
    };
    // The order of the cases matters, because one loader reads them all. The second and fourth
    // versions choose no form themselves, so each expects the form set by the case before it.
    const tCase cases[] = {
        {"\"0.01a\"", cKvoLoader::FORM_UNQUOTED, 1.0f},
        {"\"0.02a\"", cKvoLoader::FORM_UNQUOTED, 1.0f},  // kept from the file before
        {"\"1.0\"", cKvoLoader::FORM_QUOTED, 5.0f},
        {"0.01a", cKvoLoader::FORM_QUOTED, 5.0f},  // unquoted versions are not recognised
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.version);
        tObjectData data = loadText(objectText("", vertices, polygons, c.version));
        ASSERT_NE(data, nullptr) << log.all();
        EXPECT_EQ(loader.getAttributeForm(), c.form);
        ASSERT_EQ(data->surfaces.size(), 1u) << "one of the two triangles parses";
        EXPECT_EQ(tightPacked(data->surfaces[0])->getNIndex(), 3u);
        // Component 2 of the position is z. The unquoted vertex 2 has z = 1 and the quoted one z =
        // 5, so the value shows which of the two blocks was read.
        EXPECT_EQ(elementOf(*tightPacked(data->surfaces[0]), 1, 2)[2], c.z);
    }
}

TEST_F(KvoLoader, EachFlareQuadAndDraftingStripBecomesASurface)
{
    // Twelve vertices: three quads, or two strips.
    struct tCase {
        const char* material;
        std::string triangles;
        size_t nSurface;
        uint32_t nVertex;
    };
    // The material name decides the split. The flare and plain cases have the same triangles, yet
    // one gives three surfaces of 4 vertices and the other a single surface of 12.
    const tCase cases[] = {
        {"flare_red", quadTriangles(3, 0), 3, 4},
        {"drafting_strip", stripTriangles(2, 0), 2, 6},
        {"plain", quadTriangles(3, 0), 1, 12},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.material);
        tObjectData data = loadText(objectText(materialLine(0, c.material), quadVertices(3), c.triangles));
        ASSERT_NE(data, nullptr) << log.all();
        ASSERT_EQ(data->surfaces.size(), c.nSurface);
        for (const tKvoSurface& surface : data->surfaces) {
            EXPECT_STREQ(surface.materialName, c.material);
            EXPECT_EQ(tightPacked(surface)->getNVertex(), c.nVertex);
        }
    }
    // A flare quad: both triangles in the surface, with local indices.
    tObjectData data = loadText(objectText(materialLine(0, "flare_a"), quadVertices(2), quadTriangles(2, 0)));
    ASSERT_EQ(data->surfaces.size(), 2u);
    const auto* indices = reinterpret_cast<const uint32_t*>(tightPacked(data->surfaces[1])->getOwnBuffer(0));
    // The second quad is written as 4 5 6 and 4 6 7. Taking away the surface's first vertex id, 4,
    // leaves 0 1 2 and 0 2 3.
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 6), (std::vector<uint32_t>{0, 1, 2, 0, 2, 3}));
}

TEST_F(KvoLoader, TextureCoordinatesSplitSharedVerticesAndOnlyTheFirstUvLineCounts)
{
    const std::string vertices = quadVertices(1);
    // The extra line with uv id 2 in the first triangle would add a second coordinate set if it
    // counted. The set count of 1 below shows that it is ignored.
    const std::string polygons =
        triangleBlock(0, {0, 1, 2}, "<uv id=\"1\" u=\"0.25\" v=\"0.5\">\n<uv id=\"2\" u=\"0.75\" v=\"0.75\">\n") +
        triangleBlock(0, {0, 2, 3}, "<uv id=\"1\" u=\"1\" v=\"1\">\n");
    tObjectData data = loadText(objectText(materialLine(0, "m"), vertices, polygons));
    ASSERT_NE(data, nullptr) << log.all();
    cKvoGeometryTightPacked* geometry = tightPacked(data->surfaces[0]);
    // Vertices 0 and 2 have other coordinates in the second triangle: two copies.
    EXPECT_EQ(geometry->getNVertex(), 6u);
    EXPECT_EQ(geometry->getNUVSet(), 1);
    EXPECT_EQ(elementOf(*geometry, 3, 0), (std::vector<float>{0.25f, 0.5f}));
    const std::vector<tCorner> corners = cornersOf(*geometry);
    // Corner 3 is the first corner of the second triangle and names vertex 0 again. Its position
    // equals that of corner 0, while its coordinates are (1, 1) instead of (0.25, 0.5).
    EXPECT_EQ(corners[3].position, corners[0].position);
    EXPECT_EQ(corners[3].properties[0], (std::vector<float>{1, 1}));
}

TEST_F(KvoLoader, CollisionFilesGetNoColoursOrTextureCoordinates)
{
    // Both loads use the same text, so the file name alone causes the difference. Surface 1 loses
    // its colour and coordinate buffers but keeps its three vertices.
    const std::string text = readObjectFixture("three_surfaces.kvo");
    tObjectData drawn = loadText(text, "objects/box.kvo");
    tObjectData collision = loadText(text, "objects/coll_box.kvo");
    ASSERT_NE(drawn, nullptr);
    ASSERT_NE(collision, nullptr);
    EXPECT_EQ(tightPacked(drawn->surfaces[1])->getNUVSet(), 2);
    EXPECT_EQ(tightPacked(collision->surfaces[1])->getNUVSet(), 0);
    EXPECT_EQ(tightPacked(collision->surfaces[1])->getNVertex(), 3u);
}

TEST_F(KvoLoader, GetKvoWritesWhatLoadsBackToTheSameSurfaces)
{
    scene.tmp.write("objects/three_surfaces.kvo", readObjectFixture("three_surfaces.kvo"));
    tObjectData data(loader.load("objects/three_surfaces.kvo"));
    ASSERT_NE(data, nullptr);
    // The caller owns the returned document. The object stays alive as well, because its surfaces
    // are compared with the reloaded ones further down.
    std::unique_ptr<IXmlProcessor> xml(loader.getKvo(data.get()));
    ASSERT_NE(xml, nullptr);
    IXmlProcessor::IXmlNode* root = xml->getRootNode();
    EXPECT_STREQ(root->getName(), "object");
    EXPECT_STREQ(root->getPropertyString("version"), "0.02a");
    // The third surface's indices continue after the first two surfaces' six vertices.
    IXmlProcessor::IXmlNode* polygons = root->findChild("mesh")->findChild("polygons");
    ASSERT_EQ(polygons->getNumChildren(), 3u);
    // The writer numbers materials by surface. The third surface used material 0 in the fixture
    // and is written with material 2.
    EXPECT_EQ(polygons->getChild(2)->getPropertyInt("materialid"), 2);
    EXPECT_EQ(polygons->getChild(2)->getChild(0)->getPropertyInt("id"), 6);
    // Bone weights and ids are not colours: the skinned surface's corners hold one colour.
    IXmlProcessor::IXmlNode* skinnedCorner = polygons->getChild(0)->getChild(0);
    ASSERT_EQ(skinnedCorner->getNumChildren(), 2u);
    EXPECT_STREQ(skinnedCorner->getChild(0)->getName(), "vertexColor");
    EXPECT_STREQ(skinnedCorner->getChild(1)->getName(), "uv");
    EXPECT_EQ(skinnedCorner->getChild(1)->getPropertyInt("id"), 1);

    char* text = xml->write();
    // The same loader reads the text back, and version 0.02a keeps the attribute form that the
    // fixture's load left set. The written text is a C allocation, released with free once
    // loadText has stored it in the file.
    tObjectData again = loadText(text, "objects/written.kvo");
    std::free(text);
    ASSERT_NE(again, nullptr) << log.all();
    ASSERT_EQ(again->surfaces.size(), data->surfaces.size());
    for (size_t s = 0; s < data->surfaces.size(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_STREQ(again->surfaces[s].materialName, data->surfaces[s].materialName);
        cKvoGeometryTightPacked* before = tightPacked(data->surfaces[s]);
        cKvoGeometryTightPacked* after = tightPacked(again->surfaces[s]);
        EXPECT_EQ(after->getNVertex(), before->getNVertex());
        // Corners are compared instead of raw buffers, so the reload may order its vertices
        // differently as long as it draws the same triangles.
        std::vector<tCorner> expected = cornersOf(*before);
        // Only the colour and the texture coordinates are written, not the skin.
        for (tCorner& corner : expected)
            if (corner.properties.size() == 4)
                corner.properties.erase(corner.properties.begin(), corner.properties.begin() + 2);
        EXPECT_EQ(cornersOf(*after), expected);
    }
}

// Damage and cut-offs: the load ends cleanly, with the object or without it.
TEST_F(KvoLoader, DamagedFilesAreRefusedWithTheirMessages)
{
    const std::string material = materialLine(0, "m");
    // message is a part of a log line to look for, not the whole line. Some cases load and still
    // log, so the result and the message are checked separately.
    struct tCase {
        const char* name;
        std::string text;
        bool loads;
        const char* message;
    };
    // quadVertices(1) defines ids 0 to 3, so id 4 names no vertex. In the case of an index before
    // its surface, the change of material starts a new surface at vertex 3, and its next index 0
    // would become 0 - 3 = -3 locally, so it is refused. A surface's first index must therefore be
    // its lowest. The missing-bone case also shows that a vertex without position and normal lines
    // does not stop a load.
    const std::vector<tCase> cases = {
        {"no header", "<object version=\"1.0\">\n" + material + "<mesh>\n<vertices>\n" + quadVertices(1) +
                          "</vertices>\n<polygons>\n" + quadTriangles(1, 0) + "</polygons>\n</mesh>\n</object>\n",
         true, "WRN Header not found in <objects/test.kvo>"},
        {"no object", "<?xml version=\"1.0\"?>\n<thing>\n", false, "WRN Object not found!"},
        {"empty file", "", false, "WRN Object not found!"},
        {"cut inside the polygons", cutAt(objectText(material, quadVertices(1), quadTriangles(1, 0)), "</triangle>"),
         false, "WRN Object load failed from <objects/test.kvo>"},
        {"no triangles", objectText(material, quadVertices(1), ""), false,
         "WRN Object <objects/test.kvo> does not have any surface!"},
        {"index names no vertex", objectText(material, quadVertices(1), triangleBlock(0, {0, 1, 4})), false,
         "Index id 4 on line"},
        {"negative index", objectText(material, quadVertices(1), triangleBlock(0, {0, -1, 2})), false,
         "Index id -1 on line"},
        {"vertex id out of range", objectText(material, vertexBlock(2000000000, 0, 0, 0), triangleBlock(0, {0, 1, 2})),
         false, "Vertex id 2000000000 on line"},
        {"negative vertex id", objectText(material, vertexBlock(-3, 0, 0, 0), ""), false, "Vertex id -3 on line"},
        {"index before its surface", objectText(material + materialLine(1, "n"), quadVertices(1),
                                                triangleBlock(0, {0, 1, 2}) + triangleBlock(1, {3, 0, 1})),
         false, "lies before its surface's first vertex 3"},
        {"four corners", objectText(material, quadVertices(1), triangleBlock(0, {0, 1, 2, 3})), true,
         "has more than three indices: index refused!"},
        {"weight of a missing bone",
         objectText(material,
                    "<vertex id=\"0\">\n<weight boneid=\"3\" value=\"1\" />\n</vertex>\n" + vertexBlock(1, 1, 0, 0) +
                        vertexBlock(2, 0, 1, 0),
                    triangleBlock(0, {0, 1, 2})),
         true, "Dropped 1 vertex weights of <objects/test.kvo>"},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case could pass on a message that an earlier case had logged.
        log.lines.clear();
        tObjectData data = loadText(c.text);
        EXPECT_EQ(data != nullptr, c.loads);
        EXPECT_TRUE(log.contains(c.message)) << log.all();
        // The plain geometry factory must be back after a refused load too, or geometry created
        // later would come from the loader's factory.
        EXPECT_EQ(scene.kernel.factory(ClassID::GEOMETRY), newGeometry);
    }
    // The fourth corner is asserted and leaves the triangle whole.
    tObjectData fourCorners = loadText(objectText(material, quadVertices(1), triangleBlock(0, {0, 1, 2, 3})));
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
    EXPECT_EQ(tightPacked(fourCorners->surfaces[0])->getNIndex(), 3u);
    EXPECT_EQ(tightPacked(fourCorners->surfaces[0])->getNVertex(), 3u);
}

TEST_F(KvoLoader, EveryPrefixOfTheFixtureLoadsCleanly)
{
    const std::string text = readObjectFixture("three_surfaces.kvo");
    ASSERT_FALSE(text.empty());
    const size_t whole = text.find("</object>");
    // Starts at the empty text and includes the full length, so the complete fixture is tried as
    // well. Geometry built before a cut is covered by the buffer count in TearDown.
    for (size_t length = 0; length <= text.size(); ++length) {
        // The object appears exactly when the nine characters of the closing tag are all there.
        // Anything after the tag makes no difference.
        tObjectData data = loadText(text.substr(0, length));
        // Only the closing object tag completes it.
        ASSERT_EQ(data != nullptr, length >= whole + std::strlen("</object>")) << length;
    }
}

// Lines lost or doubled anywhere: the load ends cleanly either way, with a whole object or none.
TEST_F(KvoLoader, AnyLineDroppedOrDoubledLoadsCleanly)
{
    const std::string text = readObjectFixture("three_surfaces.kvo");
    std::vector<std::string> lines;
    for (size_t start = 0; start < text.size();) {
        const size_t end = text.find('\n', start);
        // The length includes the newline, so the pieces can be joined again without adding
        // separators.
        lines.push_back(text.substr(start, end - start + 1));
        start = end + 1;
    }
    // Each line is tried twice, once dropped and once doubled, which makes 2N loads for N lines.
    // The final check asks that more than N of them give an object.
    size_t loaded = 0;
    for (size_t i = 0; i < lines.size(); ++i)
        for (int copies : {0, 2}) {
            std::string damaged;
            // Line i is added zero times or twice and the others once, so each variant differs
            // from the fixture in one place only.
            for (size_t j = 0; j < lines.size(); ++j)
                for (int k = 0; k < (j == i ? copies : 1); ++k)
                    damaged += lines[j];
            SCOPED_TRACE(std::to_string(copies) + " of line " + std::to_string(i) + ": " + lines[i]);
            tObjectData data = loadText(damaged);
            EXPECT_EQ(scene.kernel.factory(ClassID::GEOMETRY), newGeometry);
            if (!data)
                continue;
            ++loaded;
            // What loads is whole: at most the fixture's three triangles, each index inside its
            // surface's vertices, and every geometry can be drawn.
            ASSERT_EQ(data->nSurface, data->surfaces.size());
            // A file without surfaces is refused, so an object that does load has at least one.
            EXPECT_GE(data->nSurface, 1u);
            uint32_t triangles = 0;
            for (const tKvoSurface& surface : data->surfaces) {
                cKvoGeometryTightPacked* geometry = tightPacked(surface);
                ASSERT_NE(geometry, nullptr);
                // An index count that is not a multiple of three would mean that part of a
                // triangle was kept.
                ASSERT_EQ(geometry->getNIndex() % 3, 0u);
                triangles += geometry->getNIndex() / 3;
                const auto* indices = reinterpret_cast<const uint32_t*>(geometry->getOwnBuffer(0));
                for (uint32_t k = 0; k < geometry->getNIndex(); ++k)
                    EXPECT_LT(indices[k], geometry->getNVertex());
                // Goes beyond reading the buffers and runs the geometry's own preparation on data
                // that came from a damaged file.
                geometry->preload();
            }
            EXPECT_LE(triangles, 3u);
        }
    // Most lines are not needed to read the rest: an attribute line lost or a closing tag
    // doubled still gives the object.
    EXPECT_GT(loaded, lines.size());
}

TEST_F(KvoLoader, MissingFileGivesNoObjectAndNoMessage)
{
    // A missing file and a null name both give null in silence. An existing but empty file
    // differs, as it logs that no object was found.
    EXPECT_EQ(loader.load("objects/none.kvo"), nullptr);
    EXPECT_EQ(loader.load(nullptr), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST(ObjectFileModuleInstall, BaseModuleInstallsTheObjectLoaders)
{
    cCaptureLog log;
    // The module installs into the global kernel, so a local one takes its place for the test and
    // the previous pointer is put back at the end.
    cKernel* previous = gKernel;
    cKernel kernel;
    gKernel = &kernel;
    installBaseModule();
    EXPECT_NE(dynamic_cast<cKvoLoader*>(kernel.get(ClassID::KVO_LOADER)), nullptr);
    EXPECT_NE(dynamic_cast<cKvbLoader*>(kernel.get(ClassID::KVB_LOADER)), nullptr);
    // The test takes ownership of the car loader it gets, while the two loaders above are only
    // looked up and stay with the kernel.
    std::unique_ptr<IBase> carLoader(kernel.get(ClassID::KVO_CAR_LOADER));
    ASSERT_NE(dynamic_cast<cKvoCarLoader*>(carLoader.get()), nullptr);
    EXPECT_EQ(carLoader->classId, ClassID::KVO_CAR_LOADER);
    // A newly obtained car loader has its class id set but no car directory yet.
    EXPECT_EQ(static_cast<cKvoCarLoader*>(carLoader.get())->getCarDir(), nullptr);
    uninstallBaseModule();
    // Uninstalling must remove the loader from the kernel, so the same lookup that succeeded above
    // now gives null. This has to run while gKernel still points at the local kernel.
    EXPECT_EQ(kernel.get(ClassID::KVO_LOADER), nullptr);
    gKernel = previous;
}
