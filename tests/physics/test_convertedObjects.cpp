// Every object of every game's sample content converted by the kvo-to-kvb writer gives what its
// kvo gives once the level has prepared it (tangents, flare centres): the same surfaces and
// materials, the same corners (position, normal and every property), the same bounds and the
// same triangles for the physics, and the script name.

#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoLoader.h"
#include "base/objectFileTestKernel.h"
#include "physics/physicsConvert.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string dataFolder()
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    return source ? std::string(source) + "/data" : std::string();
}

std::vector<uint8_t> propertySizesOf(const cKvoGeometryTightPacked& geometry)
{
    std::vector<uint8_t> sizes;
    for (uint8_t b = 3; b < geometry.getNBuffers(); ++b)
        sizes.push_back(geometry.getBufferSize(b));
    return sizes;
}

class ConvertedObjects : public ::testing::Test {
protected:
    // The kvo as the level holds it after loading: flares carry their quads' centres as
    // normals, other surfaces their tangents unless the name marks a collision file.
    tObjectData loadAsTheLevel(const std::string& kvo)
    {
        tObjectData data(kvoLoader.load(kvo.c_str()));
        if (!data)
            return data;
        for (tKvoSurface& surface : data->surfaces) {
            cKvoGeometryTightPacked* geometry = tightPacked(surface);
            if (surface.materialName && std::strstr(surface.materialName, "flare_"))
                writeFlareCentres(geometry);
            else if (!std::strstr(kvo.c_str(), "coll_"))
                geometry->calculateTangents();
        }
        return data;
    }

    cCaptureLog log;
    cObjectFileTestKernel scene;
    cKvoLoader kvoLoader;
    cKvbLoader kvbLoader;
};

TEST_F(ConvertedObjects, EverySampleObjectsKvbGivesWhatItsKvoGives)
{
    const std::string data = dataFolder();
    if (data.empty() || !std::filesystem::exists(data))
        GTEST_SKIP() << "no source folder (KV_SOURCE_DIR)";
    size_t compared = 0;
    for (const auto& entry : std::filesystem::recursive_directory_iterator(data)) {
        if (!entry.is_regular_file() || entry.path().extension() != ".kvo")
            continue;
        const std::string relative = std::filesystem::relative(entry.path(), data).string();
        SCOPED_TRACE(relative);
        const std::string kvo = "objects/" + relative;
        const std::string kvb = kvo.substr(0, kvo.size() - 4) + ".kvb";
        std::ifstream in(entry.path(), std::ios::binary);
        scene.tmp.write(kvo, std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));

        tObjectData expected = loadAsTheLevel(kvo);
        if (!expected)
            continue;
        tObjectData converted(kvoLoader.load(kvo.c_str()));
        ASSERT_NE(converted, nullptr);
        kvbLoader.save(converted.get(), kvb.c_str());
        tObjectData loaded(kvbLoader.load(kvb.c_str()));
        ASSERT_NE(loaded, nullptr) << log.all();
        ++compared;

        EXPECT_STREQ(loaded->scriptName, expected->scriptName);
        ASSERT_EQ(loaded->surfaces.size(), expected->surfaces.size());
        for (size_t s = 0; s < expected->surfaces.size(); ++s) {
            SCOPED_TRACE(s);
            EXPECT_STREQ(loaded->surfaces[s].materialName, expected->surfaces[s].materialName);
            const cKvoGeometryTightPacked* want = tightPacked(expected->surfaces[s]);
            const cKvoGeometryTightPacked* got = tightPacked(loaded->surfaces[s]);
            ASSERT_NE(got, nullptr);
            EXPECT_EQ(got->getNVertex(), want->getNVertex());
            EXPECT_EQ(propertySizesOf(*got), propertySizesOf(*want));
            EXPECT_EQ(geometryCornersOf(*got), geometryCornersOf(*want));
            glm::vec4 low[2], high[2];
            tightPacked(expected->surfaces[s])->getMinMax(low[0], high[0]);
            tightPacked(loaded->surfaces[s])->getMinMax(low[1], high[1]);
            EXPECT_EQ(low[1], low[0]);
            EXPECT_EQ(high[1], high[0]);
            // What a physics body is built from.
            std::vector<float> positions[2];
            std::vector<int> indices[2];
            readTriangles(expected->surfaces[s].geometry, positions[0], indices[0]);
            readTriangles(loaded->surfaces[s].geometry, positions[1], indices[1]);
            EXPECT_EQ(positions[1], positions[0]);
            EXPECT_EQ(indices[1], indices[0]);
        }
        if (HasFailure())
            return;
    }
    EXPECT_GT(compared, 1000u);
}

} // namespace
