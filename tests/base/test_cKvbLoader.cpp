/*
 * Checks the kvb reader and writer from both ends: bytes built by hand are loaded and compared
 * value by value, and a kvo object is saved as kvb and loaded back. The byte builder feeds two
 * file makers, one for the layout with a header and an interleaved vertex block, one for the
 * layout with separate buffers; the fixture writes their output to a temporary folder and loads
 * it. The damage tests start from a file that loads and alter a declared value, an index, a byte
 * or the length. Objects have to be gone when a test body ends, because the shared vertex records
 * are counted right after it.
 */
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoLoader.h"
#include "objectFileTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>
#include <string>
#include <vector>

namespace {

// A kvb file built field by field, little-endian.
class cKvbBytes {
public:
    // Appends the 28 characters without a closing zero, so the surface count is the very next
    // byte. Leaving this call out gives the plain layout.
    cKvbBytes& header()
    {
        bytes += "KOVRANE_PRELOADED_KVB_HEADER";
        return *this;
    }
    cKvbBytes& u8(uint8_t value)
    {
        bytes += static_cast<char>(value);
        return *this;
    }
    // Goes through the shifts 0, 8, 16 and 24, so the low byte lands first whatever the byte order
    // of the machine: 0x01020304 becomes 04 03 02 01.
    cKvbBytes& u32(uint32_t value)
    {
        for (int shift = 0; shift < 32; shift += 8)
            bytes += static_cast<char>(value >> shift);
        return *this;
    }
    cKvbBytes& i32(int32_t value) { return u32(static_cast<uint32_t>(value)); }
    // Writes the bit pattern of the float, not its value turned into an integer: 1.0f goes out as
    // 0x3F800000, the bytes 00 00 80 3F.
    cKvbBytes& f32(float value) { return u32(std::bit_cast<uint32_t>(value)); }
    // Length with the zero, then the text; 0 alone for none.
    cKvbBytes& text(const char* value)
    {
        if (!value)
            return i32(0);
        i32(static_cast<int32_t>(std::strlen(value) + 1));
        bytes.append(value, std::strlen(value) + 1);
        return *this;
    }

    std::string bytes;
};

// What varies in the hand-built files of the damage table.
struct tLayout {
    // The defaults agree with each other and with the bytes preloadedFile writes: three letters
    // and the zero make 4.
    int32_t nameLength = 4;
    uint32_t nIndex = 3;
    uint32_t nVertex = 3;
    uint8_t nProperty = 2;
    int32_t propertySizes[2] = {2, 3};
    // Three floats of position, three of normal and the property sizes: 3 + 3 + 2 + 3 = 11.
    // Changing a size without this sum makes the file contradict itself.
    int32_t floatsPerVertex = 11;
    std::vector<uint32_t> indices = {0, 1, 2};
    int32_t scriptLength = 10;
};

// Vertex v's float k is 100 v + k.
float vertexFloat(uint32_t v, uint32_t k)
{
    // The value tells where it was read from: 103 is float 3 of vertex 1. A reader with a wrong
    // stride or offset shows up as a wrong number.
    return float(100 * v + k);
}

// One surface "mat" of a triangle, two properties of 2 and 3 floats, script "carScript".
std::string preloadedFile(const tLayout& layout = {})
{
    // The declared lengths and counts come from the layout, while the name, the vertex block and
    // the script are written with a fixed size. That is what lets a test declare more than the
    // file holds.
    cKvbBytes file;
    file.header().u8(1);
    file.i32(layout.nameLength);
    file.bytes.append("mat", 4);
    for (float bound : {0.0f, 0.0f, 0.0f, 1.0f, 1.0f, 0.0f})
        file.f32(bound);
    file.u32(layout.nIndex).u32(layout.nVertex).u8(layout.nProperty);
    // At most two sizes are written even when more are declared, since the layout has just two.
    // With nProperty 253 the reader meets other data where the third size should stand.
    for (int j = 0; j < 2 && j < layout.nProperty; ++j)
        file.i32(layout.propertySizes[j]);
    file.i32(layout.floatsPerVertex);
    for (uint32_t index : layout.indices)
        file.u32(index);
    // The block is 3 x 11 floats, 132 bytes, whatever nVertex and floatsPerVertex say.
    for (uint32_t v = 0; v < 3; ++v)
        for (uint32_t k = 0; k < 11; ++k)
            file.f32(vertexFloat(v, k));
    file.i32(layout.scriptLength);
    file.bytes.append("carScript", 10);
    return file.bytes;
}

// The plain layout: no material name, one property of 2 floats, no script.
std::string plainFile(int32_t propertySize = 2)
{
    // Without a header the file opens with the surface count. Unlike in the preloaded layout, the
    // property size stands right before its own data, and positions, normals and the property are
    // three separate runs.
    cKvbBytes file;
    file.u8(1).text(nullptr);
    for (float bound : {-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f})
        file.f32(bound);
    file.u32(3).u32(3).u8(1);
    // Descending indices, so that a reader numbering the corners itself as 0, 1, 2 would be
    // noticed.
    file.u32(2).u32(1).u32(0);
    for (uint32_t v = 0; v < 3; ++v)
        file.f32(float(v)).f32(0).f32(0);
    for (uint32_t v = 0; v < 3; ++v)
        file.f32(0).f32(0).f32(-1);
    // The data after this stays at 2 floats a vertex, 24 bytes. A size of 3 asks for 36 bytes
    // where 28 are left, the script length included.
    file.i32(propertySize);
    for (uint32_t v = 0; v < 3; ++v)
        file.f32(0.5f * float(v)).f32(1);
    return file.text(nullptr).bytes;
}

class KvbLoader : public testing::Test {
protected:
    // Runs after the test body, when its local objects are destroyed, and before the members below
    // go. A loaded object kept in a member would still hold its preloaded geometries here and fail
    // the check.
    void TearDown() override { EXPECT_EQ(cKvoGeometryTightPacked::getNTightPackedBuffer(), 0); }

    tObjectData loadBytes(const std::string& bytes, const std::string& name = "objects/test.kvb")
    {
        scene.tmp.write(name, bytes);
        return tObjectData(loader.load(name.c_str()));
    }
    // Makes a new object on each call. Tests that save need this, since saving takes the
    // geometries away and leaves nothing to compare with.
    tObjectData loadFixtureKvo(const std::string& name = "objects/box.kvo")
    {
        scene.tmp.write(name, readObjectFixture("three_surfaces.kvo"));
        return tObjectData(kvoLoader.load(name.c_str()));
    }

    cCaptureLog log;
    cObjectFileTestKernel scene;
    cKvbLoader loader;
    cKvoLoader kvoLoader;
};

} // namespace

TEST_F(KvbLoader, HandBuiltPreloadedFileLoadsAsOneInterleavedBlock)
{
    tObjectData data = loadBytes(preloadedFile());
    ASSERT_NE(data, nullptr) << log.all();
    // Loading swaps the kernel's geometry factory while it runs; left in place, later requests
    // would get tight-packed geometries too.
    EXPECT_EQ(scene.kernel.factory(ClassID::GEOMETRY), newGeometry) << "the plain factory is back";
    EXPECT_STREQ(data->scriptName, "carScript");
    EXPECT_EQ(data->rootBone, nullptr);
    ASSERT_EQ(data->nSurface, 1);
    const tKvoSurface& surface = data->surfaces[0];
    EXPECT_STREQ(surface.materialName, "mat");
    EXPECT_EQ(surface.boneFlag, 0);
    EXPECT_EQ(surface.nBones, 0);
    cKvoGeometryTightPacked* geometry = tightPacked(surface);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->getNIndex(), 3u);
    EXPECT_EQ(geometry->getNVertex(), 3u);
    // Sizes 2 and 3: F = 11, and buffers 1 to 4 hold the one block.
    EXPECT_EQ(geometry->getNUVSet(), 2);
    for (uint8_t b = 2; b <= 4; ++b)
        EXPECT_EQ(geometry->getOwnBuffer(b), geometry->getOwnBuffer(1)) << int(b);
    EXPECT_EQ(geometry->getBufferType(3), 3);
    EXPECT_EQ(geometry->getBufferType(4), 3);
    EXPECT_EQ(geometry->getBufferSize(3), 2);
    EXPECT_EQ(geometry->getBufferSize(4), 3);
    // The normal starts after 3 floats of position, so vertex 1 holds 100 + 3 to 100 + 5. The last
    // property starts after 3 + 3 + 2 = 8 floats, which gives 208 to 210 for vertex 2.
    EXPECT_EQ(geometryElementOf(*geometry, 2, 1), (std::vector<float>{103, 104, 105}));
    EXPECT_EQ(geometryElementOf(*geometry, 4, 2), (std::vector<float>{208, 209, 210}));
    glm::vec4 minimum;
    glm::vec4 maximum;
    geometry->getMinMax(minimum, maximum);
    // The bounds are those stored in the file. Worked out from the positions, the maximum would be
    // (200, 201, 202).
    EXPECT_EQ(minimum, glm::vec4(0, 0, 0, 0));
    EXPECT_EQ(maximum, glm::vec4(1, 1, 0, 0));

    // Preloading copies the block as it stands: 44 bytes a vertex.
    geometry->preload();
    const auto* record = cKvoGeometryTightPacked::getTightPackedBuffer(geometry->getTightPackedBufferID());
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->stride, 44u);
    ASSERT_EQ(record->vertexData.size(), 3u * 44u);
    EXPECT_EQ(std::memcmp(record->vertexData.data(), geometry->getOwnBuffer(1), 3 * 44), 0);
    // This is the first geometry of its record, so its base vertex is 0 and the indices are not
    // shifted.
    EXPECT_EQ(record->indexData, (std::vector<uint32_t>{0, 1, 2}));
}

TEST_F(KvbLoader, HandBuiltPlainFileLoadsIntoSeparateBuffers)
{
    tObjectData data = loadBytes(plainFile());
    ASSERT_NE(data, nullptr) << log.all();
    EXPECT_EQ(data->scriptName, nullptr);
    ASSERT_EQ(data->surfaces.size(), 1u);
    EXPECT_EQ(data->surfaces[0].materialName, nullptr) << "a name length of 0 is no name";
    cKvoGeometryTightPacked* geometry = tightPacked(data->surfaces[0]);
    ASSERT_NE(geometry, nullptr);
    EXPECT_EQ(geometry->getNUVSet(), 1);
    // Separate runs in the file become separate buffers, so each is stepped by its own element
    // size and not by a common stride.
    EXPECT_NE(geometry->getOwnBuffer(2), geometry->getOwnBuffer(1));
    EXPECT_EQ(geometryElementOf(*geometry, 1, 2), (std::vector<float>{2, 0, 0}));
    EXPECT_EQ(geometryElementOf(*geometry, 2, 2), (std::vector<float>{0, 0, -1}));
    EXPECT_EQ(geometryElementOf(*geometry, 3, 1), (std::vector<float>{0.5f, 1}));
    const auto* indices = reinterpret_cast<const uint32_t*>(geometry->getOwnBuffer(0));
    EXPECT_EQ(std::vector<uint32_t>(indices, indices + 3), (std::vector<uint32_t>{2, 1, 0}));
}

TEST_F(KvbLoader, FileShorterThanTheHeaderIsReadAsThePlainLayout)
{
    // One byte of surface count and four of script length make 5 bytes, less than the 28 of the
    // header. Comparing the header without looking at the length first would read past the end.
    tObjectData data = loadBytes(cKvbBytes().u8(0).text(nullptr).bytes);
    ASSERT_NE(data, nullptr) << log.all();
    EXPECT_EQ(data->nSurface, 0);
    // A missing file gives null without a message, whereas a damaged one is logged. The check
    // below covers both loads.
    EXPECT_EQ(loader.load("objects/none.kvb"), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(KvbLoader, DamagedFilesAreRefusedBeforeAnythingIsBuilt)
{
    struct tCase {
        const char* name;
        std::string bytes;
    };
    auto preloaded = [](auto change) {
        tLayout layout;
        change(layout);
        return preloadedFile(layout);
    };
    // Some numbers are picked for what they do in 32 bits: 0x40000000 vertices of 44 bytes wrap to
    // exactly 0 and 0xFFFFFFFF of them to 0xFFFFFFD4, so a size check has to multiply in a wider
    // type. 253 properties with the index, position and normal buffers would make 256, one more
    // than a uint8_t can count. An index of 3 is the first one not below 3 vertices, and a script
    // length of 11 is one byte more than is left.
    const std::vector<tCase> cases = {
        {"negative name length", preloaded([](tLayout& l) { l.nameLength = -1; })},
        {"name past the end", preloaded([](tLayout& l) { l.nameLength = 1000; })},
        {"indices past the end", preloaded([](tLayout& l) { l.nIndex = 1000; })},
        {"vertices past the end", preloaded([](tLayout& l) { l.nVertex = 0x40000000; })},
        {"vertex bytes overflow 32 bits", preloaded([](tLayout& l) { l.nVertex = 0xFFFFFFFF; })},
        {"floats per vertex not the sum", preloaded([](tLayout& l) { l.floatsPerVertex = 10; })},
        {"negative property size", preloaded([](tLayout& l) { l.propertySizes[0] = -1; })},
        {"property size too large", preloaded([](tLayout& l) { l.propertySizes[1] = 300; })},
        {"index not below the vertex count", preloaded([](tLayout& l) { l.indices[2] = 3; })},
        {"too many properties", preloaded([](tLayout& l) { l.nProperty = 253; })},
        {"script past the end", preloaded([](tLayout& l) { l.scriptLength = 11; })},
        {"negative script length", preloaded([](tLayout& l) { l.scriptLength = -10; })},
        {"plain: negative property size", plainFile(-1)},
        {"plain: property past the end", plainFile(3)},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // The message is counted per case, so the lines of the previous case have to go first.
        log.lines.clear();
        EXPECT_EQ(loadBytes(c.bytes, "objects/bad.kvb"), nullptr);
        EXPECT_EQ(log.count("ERR Failed to load geometry from <objects/bad.kvb>!"), 1) << log.all();
    }
}

// The indices are checked several at a time and the rest one by one: an index at or past the
// vertex count is refused wherever it stands, the ones that look negative as signed words too.
TEST_F(KvbLoader, IndexNotBelowTheVertexCountIsRefusedWhereverItStands)
{
    tLayout valid;
    // 21 is no multiple of 4, 8 or 16, so with groups of any of these widths position 20 falls
    // among the ones checked singly. The other indices are 2, valid for 3 vertices, so a refusal
    // can only come from the changed one.
    valid.nIndex = 21;
    valid.indices.assign(valid.nIndex, 2);
    ASSERT_NE(loadBytes(preloadedFile(valid)), nullptr) << "the highest index that is below: " << log.all();
    for (uint32_t position : {0u, 3u, 4u, 7u, 8u, 12u, 15u, 16u, 20u})
        for (uint32_t index : {3u, 4u, 0x7FFFFFFFu, 0x80000000u, 0x80000002u, 0xFFFFFFFFu}) {
            SCOPED_TRACE(testing::Message() << "index " << index << " at " << position);
            tLayout layout = valid;
            layout.indices[position] = index;
            log.lines.clear();
            EXPECT_EQ(loadBytes(preloadedFile(layout)), nullptr);
            EXPECT_TRUE(log.contains("(index not below the vertex count)")) << log.all();
        }
}

TEST_F(KvbLoader, EveryPrefixOfAFileIsRefused)
{
    // The whole file is loaded first, so a refusal below is due to the cut alone. A preloaded file
    // cut before byte 28 has no complete header and is read as the plain layout: its first letter
    // K counts as 75 surfaces and the next four letters as a name length far beyond the end.
    // Length 0, a file that exists but is empty, is refused with a message too.
    for (const std::string& bytes : {preloadedFile(), plainFile()}) {
        ASSERT_NE(loadBytes(bytes), nullptr);
        for (size_t length = 0; length < bytes.size(); ++length) {
            log.lines.clear();
            ASSERT_EQ(loadBytes(bytes.substr(0, length)), nullptr) << length;
            ASSERT_TRUE(log.contains("Failed to load geometry from <objects/test.kvb>!")) << length;
        }
    }
}

// Whatever a damaged byte changes, the answer is no object or one whose indices stay inside
// its vertices.
TEST_F(KvbLoader, AnyDamagedByteLoadsSafelyOrIsRefused)
{
    // 240 and 154 bytes with three values each make 1182 loads.
    for (const std::string& bytes : {preloadedFile(), plainFile()})
        for (size_t at = 0; at < bytes.size(); ++at)
            for (char value : {'\x00', '\x7f', '\xff'}) {
                std::string damaged = bytes;
                // Where the byte already has this value the file is unchanged and loads, so a
                // successful load is no failure here.
                damaged[at] = value;
                tObjectData data = loadBytes(damaged);
                if (!data)
                    continue;
                for (const tKvoSurface& surface : data->surfaces) {
                    cKvoGeometryTightPacked* geometry = tightPacked(surface);
                    ASSERT_NE(geometry, nullptr);
                    const auto* indices = reinterpret_cast<const uint32_t*>(geometry->getOwnBuffer(0));
                    for (uint32_t i = 0; i < geometry->getNIndex(); ++i)
                        ASSERT_LT(indices[i], geometry->getNVertex()) << at;
                    // Copies the accepted buffers into the shared records, so the packing too is
                    // run with the sizes the file declared.
                    geometry->preload();
                }
            }
}

TEST_F(KvbLoader, SavedKvoLoadsBackAsTheSameGeometry)
{
    tObjectData source = loadFixtureKvo();
    tObjectData reference = loadFixtureKvo();
    ASSERT_NE(source, nullptr);
    loader.save(source.get(), "objects/box.kvb");
    for (const tKvoSurface& surface : source->surfaces)
        EXPECT_EQ(surface.geometry, nullptr) << "save deletes the geometries";
    // Their data left the shared records with them.
    for (uint8_t id = 0; id < cKvoGeometryTightPacked::getNTightPackedBuffer(); ++id) {
        EXPECT_EQ(cKvoGeometryTightPacked::getTightPackedBuffer(id)->nVertex, 0u);
        EXPECT_TRUE(cKvoGeometryTightPacked::getTightPackedBuffer(id)->geometries.empty());
    }

    tObjectData saved(loader.load("objects/box.kvb"));
    ASSERT_NE(saved, nullptr) << log.all();
    EXPECT_STREQ(saved->scriptName, "spinScript");
    ASSERT_EQ(saved->surfaces.size(), reference->surfaces.size());
    for (size_t s = 0; s < saved->surfaces.size(); ++s) {
        SCOPED_TRACE(s);
        EXPECT_STREQ(saved->surfaces[s].materialName, reference->surfaces[s].materialName);
        cKvoGeometryTightPacked* expected = tightPacked(reference->surfaces[s]);
        cKvoGeometryTightPacked* loaded = tightPacked(saved->surfaces[s]);
        // The writer adds the tangents.
        expected->calculateTangents();
        EXPECT_EQ(loaded->getNIndex(), expected->getNIndex());
        EXPECT_EQ(loaded->getNVertex(), expected->getNVertex());
        EXPECT_EQ(loaded->getNUVSet(), expected->getNUVSet());
        EXPECT_EQ(geometryCornersOf(*loaded), geometryCornersOf(*expected));
        glm::vec4 minimum[2];
        glm::vec4 maximum[2];
        expected->getMinMax(minimum[0], maximum[0]);
        loaded->getMinMax(minimum[1], maximum[1]);
        EXPECT_EQ(minimum[0], minimum[1]);
        EXPECT_EQ(maximum[0], maximum[1]);
    }
}

// The records are shared by layout: what another object put there stays out of the file.
TEST_F(KvbLoader, SaveWritesOnlyTheObjectsOwnData)
{
    // Prepared as the writer prepares its own: the same layouts, the same records.
    tObjectData other = loadFixtureKvo();
    // These geometries stay in the records while the second object is saved. A writer that took a
    // whole record would save 6 vertices for a surface of 3.
    for (tKvoSurface& surface : other->surfaces) {
        tightPacked(surface)->calculateTangents();
        surface.geometry->preload();
    }
    tObjectData source = loadFixtureKvo();
    loader.save(source.get(), "objects/box.kvb");
    tObjectData saved(loader.load("objects/box.kvb"));
    ASSERT_NE(saved, nullptr);
    for (size_t s = 0; s < saved->surfaces.size(); ++s) {
        cKvoGeometryTightPacked* expected = tightPacked(other->surfaces[s]);
        EXPECT_EQ(tightPacked(saved->surfaces[s])->getNVertex(), 3u);
        EXPECT_EQ(geometryCornersOf(*tightPacked(saved->surfaces[s])), geometryCornersOf(*expected)) << s;
    }
}

TEST_F(KvbLoader, FlareVerticesAreSavedWithTheirQuadsCentreAsNormal)
{
    // A quad of two triangles whose fourth vertex is lifted to z = 6. The lift tells two centres
    // apart: the mean of the six corners has z = 6 / 6 = 1, the mean of the four vertices z = 6 /
    // 4 = 1.5, while x and y are 1 in both. The material's name is the one thing here that marks
    // the surface as a flare.
    const std::string text = "<?xml version=\"1.0\"?>\n<object version=\"1.0\">\n"
                             "<material id=\"0\" name=\"flare_sun\" />\n<mesh>\n<vertices>\n"
                             "<vertex id=\"0\">\n<position x=\"0\" y=\"0\" z=\"0\"/>\n</vertex>\n"
                             "<vertex id=\"1\">\n<position x=\"2\" y=\"0\" z=\"0\"/>\n</vertex>\n"
                             "<vertex id=\"2\">\n<position x=\"2\" y=\"2\" z=\"0\"/>\n</vertex>\n"
                             "<vertex id=\"3\">\n<position x=\"0\" y=\"2\" z=\"6\"/>\n</vertex>\n"
                             "</vertices>\n<polygons>\n"
                             "<triangle materialid=\"0\">\n<index id=\"0\">\n</index>\n<index id=\"1\">\n</index>\n"
                             "<index id=\"2\">\n</index>\n</triangle>\n"
                             "<triangle materialid=\"0\">\n<index id=\"0\">\n</index>\n<index id=\"2\">\n</index>\n"
                             "<index id=\"3\">\n</index>\n</triangle>\n"
                             "</polygons>\n</mesh>\n</object>\n";
    scene.tmp.write("objects/flare.kvo", text);
    tObjectData source(kvoLoader.load("objects/flare.kvo"));
    ASSERT_NE(source, nullptr);
    loader.save(source.get(), "objects/flare.kvb");
    tObjectData saved(loader.load("objects/flare.kvb"));
    ASSERT_NE(saved, nullptr);
    cKvoGeometryTightPacked* geometry = tightPacked(saved->surfaces[0]);
    EXPECT_EQ(geometry->getNUVSet(), 0) << "no tangents for flares";
    // The six corners 0, 1, 2, 0, 2, 3 sum to (6, 6, 6).
    for (uint32_t v = 0; v < 4; ++v) {
        // Buffer 2 holds the normals. The four vertices carry the same centre, (6, 6, 6) / 6.
        const std::vector<float> normal = geometryElementOf(*geometry, 2, v);
        for (float component : normal)
            EXPECT_FLOAT_EQ(component, 1.0f) << v;
    }
}

TEST_F(KvbLoader, CollisionFilesAreSavedWithoutTangents)
{
    // The same object is saved under two names, so the file name alone decides about the tangents.
    for (const char* name : {"objects/box.kvb", "objects/coll_box.kvb"}) {
        tObjectData source = loadFixtureKvo();
        loader.save(source.get(), name);
        tObjectData saved(loader.load(name));
        ASSERT_NE(saved, nullptr) << name;
        const bool collision = std::strstr(name, "coll_") != nullptr;
        // Colour and texture coordinates, and the tangents unless it is a collision file.
        EXPECT_EQ(tightPacked(saved->surfaces[1])->getNUVSet(), collision ? 2 : 3) << name;
    }
}

TEST_F(KvbLoader, SavingNoObjectWritesNoFile)
{
    // No file may be created here: an empty one would later be refused as damaged, whereas a
    // missing one gives null in silence.
    loader.save(nullptr, "objects/none.kvb");
    EXPECT_FALSE(scene.tmp.exists("objects/none.kvb"));
    EXPECT_TRUE(log.contains("No object to save to <objects/none.kvb>!"));
}
