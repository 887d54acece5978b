/*
 * Checks how a material's ini file becomes values on a cMaterial and on the config resource that
 * read it. The fixture's load writes a file, points a new resource at it and at the shared
 * material, and runs the load; the tests then compare both objects and the log. Float values and
 * the render state go straight to the material, while id, shader name and textures stay on the
 * resource for the material manager to fetch. Other tests cover defaults for absent keys, refused
 * files, the random spread of the normal map tile, and reloading through the registry.
 */
#include "engine/base/cMaterialConfigResource.h"

#include "engine/base/cConfigLoader.h"
#include "engine/base/cMaterial.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/cConfigResourceRegistry.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/IRender.h"

#include "base/cConfigTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

namespace {

class MaterialConfigResource : public ::testing::Test {
protected:
    void SetUp() override { initKernelObjectLists(); }
    void TearDown() override
    {
        // The resource goes while the kernel's lists still stand, because a loaded resource is
        // entered in the registry.
        resource.reset();
        freeKernelObjectLists();
    }

    // Writes "ini/material/<name>.ini" and loads it into the material.
    void load(const std::string& name, const std::string& text)
    {
        env.tmp.write("ini/material/" + name + ".ini", text);
        resource = std::make_unique<cMaterialConfigResource>();
        // File name and base must both be set before load, which reads the one and writes into the
        // other. The material is the same object for every load in a test, so a value that a file
        // leaves alone carries over from the load before.
        resource->setFilename(("ini/material/" + name + ".ini").c_str());
        resource->setBase(&material);
        resource->load();
    }

    cConfigTestKernel env;
    cCaptureLog log;
    cMaterial material;
    std::unique_ptr<cMaterialConfigResource> resource;
};

// Every float key, the value the file gives, and the getter that must answer it. A key is
// found at its first occurrence, also inside a longer key, so "reflection" and "depthBias"
// come before the keys that contain them.
struct tMaterialKeyCase {
    const char* key;
    float value;
    // What the resource writes when the key is absent. It can differ from what a new cMaterial
    // holds: detail_map_scale_x is 24 here and 0 there.
    float defaultValue;
    float (IMaterial::*get)();
};
// Each value differs from its default, so a key that was not found cannot pass for one that was.
const tMaterialKeyCase kMaterialKeyCases[] = {
    {"reflection", 0.25f, 1.0f, &IMaterial::getReflection},
    {"depthBias", -0.5f, 0.0f, &IMaterial::getDepthBias},
    {"diffuse_r", 0.125f, 1.0f, &IMaterial::getDiffuseR},
    {"diffuse_g", 0.375f, 1.0f, &IMaterial::getDiffuseG},
    {"diffuse_b", 0.625f, 1.0f, &IMaterial::getDiffuseB},
    {"specular_r", 0.75f, 1.0f, &IMaterial::getSpecularR},
    {"specular_g", 0.875f, 1.0f, &IMaterial::getSpecularG},
    {"specular_b", 0.0625f, 1.0f, &IMaterial::getSpecularB},
    {"hardness", 64.0f, 128.0f, &IMaterial::getHardness},
    {"reflectionFactor", 0.5f, 1.0f, &IMaterial::getReflectionFactor},
    {"detail_map_scale_x", 12.0f, 24.0f, &IMaterial::getDetailMapScaleX},
    {"detail_map_scale_y", 6.0f, 24.0f, &IMaterial::getDetailMapScaleY},
    {"rim_strength", 0.3f, 0.1f, &IMaterial::getRimStrength},
    {"rim_specular", 0.4f, 0.8f, &IMaterial::getRimSpecular},
    {"vertexcolor_blend", 0.0f, 1.0f, &IMaterial::getVertexColorBlend},
    {"specularGlow_factor", 2.0f, 1.0f, &IMaterial::getSpecularGlowFactor},
    {"rim_reflection", 0.7f, 0.1f, &IMaterial::getRimReflection},
    {"depthBiasSlopeScaled", 1.5f, 0.0f, &IMaterial::getDepthBiasSlopeScaled},
    {"normalmapTile", 4.0f, 2.8f, &IMaterial::getNormalMapTile},
};

TEST_F(MaterialConfigResource, EveryKeyReachesTheMaterialOrTheResource)
{
    std::string text = "// a full material\n";
    for (const tMaterialKeyCase& c : kMaterialKeyCases)
        text += std::string(c.key) + " = " + std::to_string(c.value) + "\n";
    text += "materialID = 42\n"
            "shader = \"car_paint_reflection\"\n"
            "renderState = ALPHA_BLEND\n"
            "nTexture = 3\n"
            "texture_0_filename = cars/paint.dds\n"
            "texture_0_addressmode = clamp\n"
            "texture_1_filename = \"cars/detail map.tga\"\n"
            "texture_1_addressmode = mirror\n"
            "texture_2_filename = cars/normal.dds\n";
    load("car", text);
    for (const tMaterialKeyCase& c : kMaterialKeyCases)
        EXPECT_FLOAT_EQ((material.*c.get)(), c.value) << c.key;
    EXPECT_EQ(resource->getMaterialId(), 42);
    // The quotes are still part of the name here. The material manager copes with them: its own
    // tests get one shader for sky with and without quotes.
    EXPECT_STREQ(resource->getShaderName(), "\"car_paint_reflection\"");
    EXPECT_EQ(material.getRenderState(), 7);
    ASSERT_EQ(resource->getNTexture(), 3);
    EXPECT_STREQ(resource->getTextureFilename(0), "cars/paint.dds");
    // A value runs to the next blank.
    EXPECT_STREQ(resource->getTextureFilename(1), "\"cars/detail");
    EXPECT_STREQ(resource->getTextureFilename(2), "cars/normal.dds");
    EXPECT_EQ(resource->getTextureAddressMode(0), 1);
    EXPECT_EQ(resource->getTextureAddressMode(1), 2);
    // No address mode is given for texture 2, which means repeat, without a warning.
    EXPECT_EQ(resource->getTextureAddressMode(2), 0);
    // Textures and shader are the material manager's business.
    EXPECT_EQ(material.getNTexture(), 0);
    EXPECT_EQ(material.getShader(), nullptr);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(MaterialConfigResource, AnEmptyFileGivesEveryDefault)
{
    load("empty", "\n");
    for (const tMaterialKeyCase& c : kMaterialKeyCases)
        EXPECT_FLOAT_EQ((material.*c.get)(), c.defaultValue) << c.key;
    // An id of -1 says that the file named none; the material manager then picks one itself.
    EXPECT_EQ(resource->getMaterialId(), -1);
    EXPECT_STREQ(resource->getShaderName(), "complex");
    EXPECT_EQ(resource->getNTexture(), 0);
    // Without "renderState" the material keeps its own: the shader's.
    EXPECT_EQ(material.getRenderState(), 0);
    // Said once, naming the file.
    ASSERT_EQ(log.lines.size(), 1u) << log.all();
    EXPECT_TRUE(log.contains("Config file <ini/material/empty.ini> is damaged: no key in it")) << log.all();
}

TEST_F(MaterialConfigResource, RenderStateNamesGiveTheirNumbersAndOthersChangeNothing)
{
    // One file per case: a rewritten file within the same second would lose to its twin.
    for (const tRenderStateName& state : RENDER_STATE_NAMES) {
        // Resets the state before each file, so that the number set by the previous name cannot
        // pass for this one's.
        material.setRenderState(NUM_RENDERSTATES);
        load(state.name, std::string("renderState = ") + state.name + "\n");
        EXPECT_EQ(material.getRenderState(), state.value) << state.name;
    }
    int n = 0;
    // Names must match in full and in case, and a number is not taken for a state. The 5 set
    // before each load has to survive.
    for (const char* other : {"alpha_blend", "NUM_RENDERSTATES", "7", "ALPHA_BLEND2"}) {
        material.setRenderState(5);
        load("other" + std::to_string(n++), std::string("renderState = ") + other + "\n");
        EXPECT_EQ(material.getRenderState(), 5) << other;
    }
    EXPECT_EQ(std::size(RENDER_STATE_NAMES), 15u);
}

TEST_F(MaterialConfigResource, UnknownAddressModeWarnsAndRepeats)
{
    // "wrap" is unknown and "Clamp" fails on its capital letter, which makes the two warnings.
    // Texture 3 has no mode at all and gets 0 silently.
    load("modes", "nTexture = 4\n"
                  "texture_0_addressmode = wrap\n"
                  "texture_1_addressmode = Clamp\n"
                  "texture_2_addressmode = mirror\n");
    ASSERT_EQ(resource->getNTexture(), 4);
    EXPECT_EQ(resource->getTextureAddressMode(0), 0);
    EXPECT_EQ(resource->getTextureAddressMode(1), 0);
    EXPECT_EQ(resource->getTextureAddressMode(2), 2);
    EXPECT_EQ(resource->getTextureAddressMode(3), 0);
    EXPECT_STREQ(resource->getTextureFilename(3), "");
    EXPECT_EQ(log.count("WRN Unsupported texture address mode: "), 2) << log.all();

    log.lines.clear();
    // Index 4 is past the end of four textures and gives null, unlike texture 3 above, which
    // exists without a file name and gives an empty string.
    EXPECT_EQ(resource->getTextureFilename(4), nullptr);
    EXPECT_EQ(resource->getTextureAddressMode(-1), 0);
    EXPECT_EQ(log.count("ASSERT ASSERT index < nTexture"), 1) << log.all();
}

// A count no draw can bind is refused once, naming the file, and the whole file with it: the
// material is what a material without a file is.
TEST_F(MaterialConfigResource, TextureCountsNoDrawCanBindRefuseTheFile)
{
    // Ties the limit of the file to the number of texture channels, so that raising one without
    // the other does not compile.
    static_assert(cMaterialConfigResource::MAX_TEXTURES == IRender::MAX_TEXTURE_CHANNEL);
    // A huge count, a negative one, one just over the limit of 16, and one too large for a 32-bit
    // integer. All must end in the same refusal.
    for (const char* count : {"99999999", "-3", "17", "99999999999999"}) {
        SCOPED_TRACE(count);
        log.lines.clear();
        // Sets the value that the file's 0.5 must not replace; it shows that nothing from a
        // refused file gets through, whatever the order of its keys.
        material.setDiffuseR(1.0f);
        load("many", std::string("nTexture = ") + count + "\ntexture_0_filename = a.dds\nshader = stone\n" +
                         "diffuse_r = 0.5\nrenderState = ALPHA_BLEND\n");
        EXPECT_EQ(log.count("ERR Invalid nTexture"), 1) << log.all();
        EXPECT_TRUE(log.contains("in <ini/material/many.ini>: at most 16 textures, the material is not loaded!"))
            << log.all();
        EXPECT_EQ(resource->getNTexture(), 0);
        EXPECT_STREQ(resource->getShaderName(), "complex");
        EXPECT_EQ(material.getDiffuseR(), 1.0f);
        EXPECT_EQ(material.getRenderState(), 0);
    }

    log.lines.clear();
    // Sixteen is still allowed, so 15 is the last valid index. The fifteen textures without a name
    // raise no complaint.
    load("sixteen", "nTexture = 16\ntexture_15_filename = last.dds\n");
    EXPECT_TRUE(log.lines.empty()) << log.all();
    ASSERT_EQ(resource->getNTexture(), 16);
    EXPECT_STREQ(resource->getTextureFilename(15), "last.dds");
}

TEST_F(MaterialConfigResource, NormalMapToleranceSpreadsTheTileOverWholeHundredths)
{
    // t = 25 x 0.01 x 4.0 = 1.0 (exact in floats): 200 offsets of a hundredth in [-1, 1).
    const std::string text = "normalmapTile = 4.0\nnormalmapTileTolerancePercentage = 25\n";
    for (uint32_t seed : {1u, 7u, 12345u}) {
        // Draws the number that the load will draw, then seeds again so that the load starts from
        // the same point. With r % 200 = 150, for example, the tile is 1.5 - 1 + 4 = 4.5. This
        // holds only while the tile takes the first number drawn in a load.
        kvSrand(seed);
        const int r = kvRand();
        kvSrand(seed);
        load("tile" + std::to_string(seed), text);
        EXPECT_FLOAT_EQ(material.getNormalMapTile(), (r % 200) * 0.01f - 1.0f + 4.0f) << seed;
        EXPECT_GE(material.getNormalMapTile(), 3.0f);
        EXPECT_LT(material.getNormalMapTile(), 5.0f);
    }
}

TEST_F(MaterialConfigResource, ToleranceTooSmallForAHundredthLeavesTheTile)
{
    // t = 1 x 0.01 x 0.2 = 0.002: no whole hundredth to draw, and no division by zero.
    load("tiny", "normalmapTile = 0.2\nnormalmapTileTolerancePercentage = 1\n");
    EXPECT_FLOAT_EQ(material.getNormalMapTile(), 0.2f);
    // A tile of 0 makes t = 50 x 0.01 x 0 = 0, so even a large percentage leaves nothing to draw
    // from.
    load("zero", "normalmapTile = 0\nnormalmapTileTolerancePercentage = 50\n");
    EXPECT_FLOAT_EQ(material.getNormalMapTile(), 0.0f);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(MaterialConfigResource, BaseMustBeAMaterialAndNamedBasesAreRefused)
{
    cMaterialConfigResource config;
    EXPECT_EQ(config.classId, ClassID::CONFIG_RESOURCE);
    IBase notAMaterial;
    // A base with another class id is reported and not stored, so the pointer stays null and a
    // proper material can still be set afterwards.
    config.setBase(&notAMaterial);
    EXPECT_TRUE(log.contains("ASSERT ASSERT base->classId == ClassID::MATERIAL")) << log.all();
    EXPECT_EQ(config.base, nullptr);
    config.setBase(&material);
    EXPECT_EQ(config.base, &material);

    log.lines.clear();
    config.addBaseNamed("car", &material);
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ASSERT ASSERT FAILED\n"}));
}

TEST_F(MaterialConfigResource, WithoutAConfigReaderNothingIsRead)
{
    // Without this factory the load gives up before touching the material, which keeps the 128 it
    // was made with.
    env.kernel.factory(ClassID::CONFIG_READER) = nullptr;
    load("any", "hardness = 3\n");
    EXPECT_TRUE(log.contains("ASSERT ASSERT configReader != NULL")) << log.all();
    EXPECT_EQ(material.getHardness(), 128.0f);
}

TEST_F(MaterialConfigResource, ReloadOfAllConfigurationSetsTheValuesAgain)
{
    load("rock", "hardness = 10\nrenderState = FLAT\n");
    EXPECT_EQ(material.getHardness(), 10.0f);
    // The edited file must be newer than the twin the first load wrote.
    env.tmp.write("ini/material/rock.ini", "hardness = 20\nrenderState = WINDOW\n");
    env.setTime("ini/material/rock.dat", 0);
    env.setTime("ini/material/rock.ini", 10);
    // The registry finds the resource by itself, and the resource still knows its file and its
    // material, so no new object is made.
    gConfigResourceRegistry->reloadAll();
    EXPECT_EQ(material.getHardness(), 20.0f);
    EXPECT_EQ(material.getRenderState(), 21);
}

TEST_F(MaterialConfigResource, TheConfigLoaderMakesOneForMaterialFiles)
{
    cConfigLoader loader;
    // The caller owns what the loader returns. This test writes no rock.ini: the path alone gets a
    // material resource with its file name set.
    std::unique_ptr<IConfigResource> made(loader.load("ini/material/rock.ini"));
    ASSERT_NE(dynamic_cast<cMaterialConfigResource*>(made.get()), nullptr);
    EXPECT_STREQ(made->filename, "ini/material/rock.ini");
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

} // namespace
