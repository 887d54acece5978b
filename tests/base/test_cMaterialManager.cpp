/*
 * Checks the manager that turns a material name and a variant number into a shared, counted
 * material. A request goes through name replacement and a search of the loaded entries; on a miss
 * a material is made, its ini file read, and a shader, textures and an id are attached. Releasing
 * undoes this in turn: the last reference gives the textures back to their loader and removes the
 * material with its config resource. Ids are a limited supply shared by the variants of a name,
 * and several tests follow who holds one and when it becomes free. Most tests work on real loaders
 * and look into the manager's own tables.
 */
#include "engine/base/cMaterialManager.h"

#include "engine/base/cConfigLoader.h"
#include "engine/base/cErrorMaterial.h"
#include "engine/base/cErrorTexture.h"
#include "engine/base/cFileShader.h"
#include "engine/base/cMaterial.h"
#include "engine/base/cMaterialConfigResource.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cTextureLoader.h"
#include "engine/kernel/cConfigResourceRegistry.h"

#include "base/cConfigTestKernel.h"
#include "base/materialTestTextures.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The resource layer a game has installed: config and texture loaders, the shader manager,
// the material factory and the error resources, over a fresh folder.
class MaterialManager : public ::testing::Test {
protected:
    // The order matters. The lists come first because config resources register in them, the error
    // texture is installed before the error material, whose constructor looks it up, and the
    // manager is made last, when all it may ask the kernel for is there.
    void SetUp() override
    {
        initKernelObjectLists();
        shaderManager = std::make_unique<cShaderManager>();
        env.kernel.instance(ClassID::CONFIG_LOADER) = &configLoader;
        env.kernel.instance(ClassID::TEXTURE_LOADER) = &textureLoader;
        env.kernel.instance(ClassID::SHADER_MANAGER) = shaderManager.get();
        env.kernel.instance(ClassID::ERROR_TEXTURE) = &errorTexture;
        env.kernel.factory(ClassID::MATERIAL) = kernelFactory<cMaterial>;
        errorMaterial = std::make_unique<cErrorMaterial>();
        env.kernel.instance(ClassID::ERROR_MATERIAL) = errorMaterial.get();
        manager = std::make_unique<cMaterialManager>();
    }
    // Takes things down the other way round: the manager goes while the loaders and the shader
    // manager are still installed, then the kernel's pointers are cleared, and the lists go last.
    void TearDown() override
    {
        manager.reset();
        errorMaterial.reset();
        shaderManager.reset();
        env.kernel.clear();
        freeKernelObjectLists();
    }

    void writeMaterial(const std::string& name, const std::string& text) const
    {
        env.tmp.write("ini/material/" + name + ".ini", text);
    }
    // Searches by address, not by name, so two variants of one name are told apart. The result
    // points into the manager's table: use it before the next request or release changes that
    // table.
    const cMaterialManager::tLoadedMaterial* entryOf(IMaterial* material) const
    {
        for (const cMaterialManager::tLoadedMaterial& entry : manager->loadedMaterials)
            if (entry.material == material)
                return &entry;
        return nullptr;
    }
    // Answers -1 for a material that is not in the table, which keeps it apart from any real
    // count.
    int referencesOf(IMaterial* material) const
    {
        const cMaterialManager::tLoadedMaterial* entry = entryOf(material);
        return entry ? entry->referenceCount : -1;
    }
    static std::string shaderPathOf(IMaterial* material)
    {
        auto* shader = dynamic_cast<cFileShader*>(material->getShader());
        return shader ? shader->getName() : "<none>";
    }
    // Copies the defines into strings, so that lists are compared by their text and in their
    // order, not by pointer.
    static std::vector<std::string> definesOf(IShader* shader)
    {
        std::vector<std::string> defines;
        for (int i = 0; i < shader->getNumDefines(); ++i)
            defines.push_back(shader->getDefines()[i]);
        return defines;
    }
    static std::vector<ITexture*> texturesOf(IMaterial* material)
    {
        std::vector<ITexture*> textures;
        for (int i = 0; i < material->getNTexture(); ++i)
            textures.push_back(material->getTexture(static_cast<uint8_t>(i)));
        return textures;
    }
    // Compares the whole stored name, folder included. A texture that is no longer in the loader's
    // table counts as 0, so "given back" and "never loaded" look the same.
    int textureReferences(const std::string& fileName) const
    {
        for (const cTextureLoader::tLoadedTexture& entry : textureLoader.loadedTextures)
            if (entry.fileName == fileName)
                return entry.referenceCount;
        return 0;
    }

    cConfigTestKernel env;
    cCaptureLog log;
    cConfigLoader configLoader;
    cTextureLoader textureLoader;
    cErrorTexture errorTexture;
    // Held by pointer so that SetUp can make these after the kernel is filled and TearDown can
    // destroy them in its own order, instead of the order of the members.
    std::unique_ptr<cShaderManager> shaderManager;
    std::unique_ptr<cErrorMaterial> errorMaterial;
    std::unique_ptr<cMaterialManager> manager;
};

TEST_F(MaterialManager, NamesIgnoreCaseAndTheOrdinaryVariantServesVariantsAboveIt)
{
    writeMaterial("rock", "hardness = 5\n");
    IMaterial* rock = manager->getMaterial("rock", -1.0f);
    ASSERT_NE(rock, nullptr);
    EXPECT_EQ(rock->classId, ClassID::MATERIAL);
    EXPECT_EQ(rock->getHardness(), 5.0f);
    EXPECT_EQ(manager->getMaterial("rock", -1.0f), rock);
    EXPECT_EQ(referencesOf(rock), 2);
    // Differs from the first request in both case and variant, and still only raises the count:
    // the ordinary variant, -1, also serves 0.
    EXPECT_EQ(manager->getMaterial("ROCK", 0.0f), rock);
    EXPECT_EQ(referencesOf(rock), 3);

    // The shadow variant is not served by the ordinary material and gets an entry of its own under
    // the same name.
    IMaterial* shadow = manager->getMaterial("rock", -3.0f);
    EXPECT_NE(shadow, rock);
    EXPECT_EQ(manager->loadedMaterials.size(), 2u);
    EXPECT_EQ(manager->loadedMaterials[0].name, "rock");
    EXPECT_EQ(manager->loadedMaterials[1].variant, -3.0f);
    // One config resource per material, kept in the registry for reloads.
    EXPECT_EQ(gConfigResourceRegistry->count, 2);

    // One release for each of the three requests that returned this pointer; the last one removes
    // the entry.
    manager->releaseMaterial(rock);
    manager->releaseMaterial(rock);
    manager->releaseMaterial(rock);
    manager->releaseMaterial(shadow);
    EXPECT_TRUE(manager->loadedMaterials.empty());
    EXPECT_EQ(gConfigResourceRegistry->count, 0);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(MaterialManager, VariantMatchingRule)
{
    struct tCase {
        float cached, asked;
        bool match;
    };
    // A cached -1 serves requests for -1, 0 and 2.5, and a cached 0 serves -1 but not 1. Variants
    // below -1 are served by their own number only and do not stand in for the ordinary one. The
    // rule is not symmetric, so the order of the two arguments matters.
    const tCase cases[] = {
        {-1, -1, true}, {-1, 0, true},  {-1, 2.5f, true}, {0, -1, true},    {-5, -5, true}, {-1, -2, false},
        {-2, -1, false}, {-1, -3, false}, {-3, -1, false}, {-5, -1, false},   {0, 1, false},  {-2, -3, false},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(cMaterialManager::variantMatches(c.cached, c.asked), c.match) << c.cached << " " << c.asked;
}

TEST_F(MaterialManager, ReplacementsLoadAnotherNameWithoutRegardToCase)
{
    writeMaterial("custom/drafting_red", "hardness = 7\n");
    manager->addMaterialReplacement("custom/drafting_type_1", "custom/drafting_orange");
    // The same name in another case overwrites the first replacement instead of adding a second,
    // so drafting_orange is never asked for.
    manager->addMaterialReplacement("CUSTOM/Drafting_Type_1", "custom/drafting_red");
    ASSERT_EQ(manager->replacements.size(), 1u);
    IMaterial* material = manager->getMaterial("Custom/drafting_TYPE_1", -1.0f);
    ASSERT_NE(material, nullptr);
    // The entry is filed under the name that was really loaded. Asking for drafting_red directly
    // therefore finds the same material, and two releases are due at the end.
    EXPECT_EQ(manager->loadedMaterials[0].name, "custom/drafting_red");
    EXPECT_EQ(material->getHardness(), 7.0f);
    EXPECT_EQ(manager->getMaterial("custom/drafting_red", -1.0f), material);

    manager->addMaterialReplacement("a", "b");
    manager->removeMaterialReplacement("custom/DRAFTING_type_1");
    ASSERT_EQ(manager->replacements.size(), 1u);
    EXPECT_EQ(manager->replacements[0].name, "a");
    manager->releaseMaterial(material);
    manager->releaseMaterial(material);
}

TEST_F(MaterialManager, ShaderFromTheIniAndRenderStateFromTheIniOrTheShader)
{
    writeMaterial("sky", "shader = sky\n");
    writeMaterial("fence", "shader = \"sky\"\nrenderState = ALPHA_BLEND\n");
    writeMaterial("plain", "\n");
    IMaterial* sky = manager->getMaterial("sky", -1.0f);
    IMaterial* fence = manager->getMaterial("fence", -1.0f);
    IMaterial* plain = manager->getMaterial("plain", -1.0f);
    EXPECT_EQ(shaderPathOf(sky), "shaders/sky");
    // Quotes around the name make no difference, and both materials share one shader. The state in
    // fence's file belongs to that material alone, so sky still answers the shader's own 2.
    EXPECT_EQ(sky->getShader(), fence->getShader());
    EXPECT_EQ(sky->getRenderState(), 2);
    EXPECT_EQ(fence->getRenderState(), 7);
    EXPECT_EQ(shaderPathOf(plain), "shaders/complex");
    EXPECT_EQ(plain->getRenderState(), 3);
    EXPECT_FLOAT_EQ(plain->getRimSpecular(), 0.8f);
    // Nothing is loaded here.
    EXPECT_EQ(dynamic_cast<IRenderResource*>(sky->getShader())->getStateFlags(), 0);
    // The empty file is named once; the others say nothing.
    ASSERT_EQ(log.lines.size(), 1u) << log.all();
    EXPECT_TRUE(log.contains("Config file <ini/material/plain.ini> is damaged: no key in it")) << log.all();
    for (IMaterial* m : {sky, fence, plain})
        manager->releaseMaterial(m);
}

// One variant of a material with the shader path and the render state it must end up with.
struct tVariantCase {
    float variant;
    const char* shader;
    int32_t renderState;
};

TEST_F(MaterialManager, ShadowAndDepthVariantsUseTheCutShaderName)
{
    writeMaterial("stone", "shader = stone_alphablend\nrenderState = FLAT\n");
    writeMaterial("car", "shader = car_body_paint\n");
    // For shadow and depth variants the name is cut at its first underscore, the variant's part
    // goes in, and the _alphablend ending is put back: stone_alphablend becomes
    // stone_shadow_alphablend. These variants answer 3, while the ordinary one answers 7, the
    // number of ALPHA_BLEND, although the file says FLAT.
    const tVariantCase stone[] = {
        {-3.0f, "shaders/stone_shadow_alphablend", 3},
        {-7.0f, "shaders/stone_depth_alphablend", 3},
        {-8.0f, "shaders/stone_depth_stencil_alphablend", 3},
        {-1.0f, "shaders/stone_alphablend", 7},
    };
    std::vector<IMaterial*> made;
    for (const tVariantCase& c : stone) {
        IMaterial* material = manager->getMaterial("stone", c.variant);
        made.push_back(material);
        EXPECT_EQ(shaderPathOf(material), c.shader) << c.variant;
        EXPECT_EQ(material->getRenderState(), c.renderState) << c.variant;
    }
    IMaterial* car = manager->getMaterial("car", -7.0f);
    made.push_back(car);
    // Of car_body_paint only the part before the first underscore is kept. Unlike _alphablend, the
    // rest does not come back after the variant's part.
    EXPECT_EQ(shaderPathOf(car), "shaders/car_depth");
    for (IMaterial* m : made)
        manager->releaseMaterial(m);
}

TEST_F(MaterialManager, ShaderNameDecidesRenderStateReflectionShadowAndGlow)
{
    cTestTexture reflection, shadow, split1, split2, secondShadow;
    // All of this is set before the first request, because the manager attaches scene textures and
    // defines while it builds a material.
    manager->setShadowDefine("SIMPLE_SHADOW");
    manager->setShadowTexture(&shadow);
    manager->addShadowSplitTexture(&split1);
    manager->addShadowSplitTexture(&split2);
    manager->setSecondShadowTexture(&secondShadow);
    manager->setReflectionTexture(&reflection);

    // "reflection" first: a key is found at its first occurrence, also inside a value.
    writeMaterial("glass", "reflection = 1\nshader = glass_reflection\nnTexture = 1\ntexture_0_filename = glass.dds\n");
    IMaterial* glass = manager->getMaterial("glass", -1.0f);
    ITexture* glassTexture = glass->getTexture(0);
    // The order decides which slot each texture gets: the file's own first, then reflection,
    // shadow, the splits as they were added, and the second shadow. New kinds put in between would
    // shift the later ones.
    EXPECT_EQ(texturesOf(glass),
              (std::vector<ITexture*>{glassTexture, &reflection, &shadow, &split1, &split2, &secondShadow}));
    EXPECT_EQ(glass->getTextureAddressMode(1), 0);
    EXPECT_EQ(definesOf(glass->getShader()), (std::vector<std::string>{"REFLECTION", "SIMPLE_SHADOW", "DYNAMIC_SHADOW"}));

    // A flatdisplay shader gets neither scene textures nor defines, although the shadow textures
    // are set. Its state 6 comes without any renderState in the file.
    writeMaterial("hud", "shader = flatdisplay_alphatest\n");
    IMaterial* hud = manager->getMaterial("hud", -1.0f);
    EXPECT_TRUE(texturesOf(hud).empty());
    EXPECT_EQ(hud->getRenderState(), 6);
    EXPECT_TRUE(definesOf(hud->getShader()).empty());

    // The _noshadow in the name keeps out the shadow textures and their defines, which leaves only
    // the GLOW that variant -2 adds.
    writeMaterial("lamp", "shader = lamp_noshadow\n");
    IMaterial* lamp = manager->getMaterial("lamp", -2.0f);
    EXPECT_TRUE(texturesOf(lamp).empty());
    EXPECT_EQ(definesOf(lamp->getShader()), (std::vector<std::string>{"GLOW"}));

    // The glow variant of glass adds its define to the one shared glass shader.
    IMaterial* glow = manager->getMaterial("glass", -2.0f);
    EXPECT_EQ(glow->getShader(), glass->getShader());
    EXPECT_EQ(definesOf(glass->getShader()),
              (std::vector<std::string>{"REFLECTION", "SIMPLE_SHADOW", "DYNAMIC_SHADOW", "GLOW"}));
    EXPECT_TRUE(log.lines.empty()) << log.all();
    for (IMaterial* m : {glass, hud, lamp, glow})
        manager->releaseMaterial(m);
    // The scene's shadow and reflection textures were never the loader's to take back.
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(MaterialManager, ReflectionTextureByNameComesFromTheLoaderWithoutTheFolder)
{
    manager->setReflectionTextureName("cube/sky.dds");
    writeMaterial("glass", "reflection = 1\nshader = glass_reflection_noshadow\n");
    IMaterial* glass = manager->getMaterial("glass", -1.0f);
    // The shader name ends in _noshadow, so the reflection texture is the only one, in slot 0.
    ASSERT_EQ(glass->getNTexture(), 1);
    EXPECT_EQ(textureReferences("cube/sky.dds"), 1);
    EXPECT_EQ(definesOf(glass->getShader()), (std::vector<std::string>{"REFLECTION"}));
    // A reflection texture fetched by name holds a reference in the loader, and releasing the
    // material returns it. One passed in as an object holds none.
    manager->releaseMaterial(glass);
    EXPECT_TRUE(textureLoader.loadedTextures.empty());
}

TEST_F(MaterialManager, TexturesComeFromTheLoaderAndGoBackOnceEach)
{
    // The first name is quoted and the one in b is not, yet both lead to textures/rock.dds. That
    // gives one texture with two references.
    writeMaterial("a", "nTexture = 2\ntexture_0_filename = \"rock.dds\"\ntexture_1_filename = moss.tga\n"
                       "texture_1_addressmode = clamp\n");
    writeMaterial("b", "nTexture = 1\ntexture_0_filename = rock.dds\n");
    cTestTexture renderTarget(ITexture::RENDER_TARGET);
    manager->setShadowTexture(&renderTarget);
    IMaterial* a = manager->getMaterial("a", -1.0f);
    IMaterial* b = manager->getMaterial("b", -1.0f);
    EXPECT_EQ(textureReferences("textures/rock.dds"), 2);
    EXPECT_EQ(textureReferences("textures/moss.tga"), 1);
    EXPECT_EQ(a->getTexture(0), b->getTexture(0));
    EXPECT_EQ(a->getTextureAddressMode(1), 1);
    // The shadow texture comes after the file's two textures, at index 2.
    EXPECT_EQ(a->getTexture(2), &renderTarget);

    manager->releaseMaterial(a);
    EXPECT_EQ(textureReferences("textures/rock.dds"), 1);
    EXPECT_EQ(textureReferences("textures/moss.tga"), 0);
    manager->releaseMaterial(b);
    EXPECT_TRUE(textureLoader.loadedTextures.empty());
    // The render target's texture was never the loader's.
    EXPECT_FALSE(log.contains("Texture not found")) << log.all();

    // With no folder the name goes to the loader as written, so the entry is rock.dds and not
    // textures/rock.dds. The material b was released above, so this request builds it afresh.
    manager->setTextureFolder(nullptr);
    IMaterial* again = manager->getMaterial("b", -1.0f);
    EXPECT_EQ(textureReferences("rock.dds"), 1);
    manager->releaseMaterial(again);
}

TEST_F(MaterialManager, AutomaticIdsStartAtTenAndAreFreedWithTheirMaterial)
{
    // Neither name has an ini file: a material is made all the same and gets an automatic id.
    IMaterial* first = manager->getMaterial("first", -1.0f);
    IMaterial* second = manager->getMaterial("second", -1.0f);
    EXPECT_EQ(first->getMaterialId(), 10);
    EXPECT_EQ(second->getMaterialId(), 11);
    // Variants of a name share its id.
    IMaterial* firstShadow = manager->getMaterial("FIRST", -3.0f);
    EXPECT_EQ(firstShadow->getMaterialId(), 10);
    // The id is not counted per variant: the first variant to be released frees it, even though
    // the ordinary material still carries 10.
    manager->releaseMaterial(firstShadow);
    EXPECT_EQ(manager->usedIds[10], 0);

    manager->releaseMaterial(first);
    // Takes the lowest free id, 10, and not the next unused 12. The table then holds two names,
    // second and third.
    IMaterial* third = manager->getMaterial("third", -1.0f);
    EXPECT_EQ(third->getMaterialId(), 10);
    EXPECT_EQ(manager->materialIds.size(), 2u);
    manager->releaseMaterial(second);
    manager->releaseMaterial(third);
    EXPECT_TRUE(manager->materialIds.empty());
}

// A variant released after its name gave up its id, and another material took that id, leaves
// the id and its table entry to the new owner: a third material gets an id of its own.
TEST_F(MaterialManager, AVariantReleasedLateLeavesTheIdToItsNewOwner)
{
    IMaterial* first = manager->getMaterial("first", -1.0f);
    IMaterial* firstShadow = manager->getMaterial("first", -3.0f);
    // Frees id 10 in the table, while firstShadow still carries the number. The next new name is
    // given 10 again.
    manager->releaseMaterial(first);
    IMaterial* second = manager->getMaterial("second", -1.0f);
    EXPECT_EQ(second->getMaterialId(), 10);
    // The release must compare the name as well as the number. Freeing 10 by number alone would
    // let third take it while second is still using it.
    manager->releaseMaterial(firstShadow);
    EXPECT_EQ(manager->usedIds[10], 1);
    ASSERT_EQ(manager->materialIds.size(), 1u);
    EXPECT_EQ(manager->materialIds[0].name, "second");
    IMaterial* third = manager->getMaterial("third", -1.0f);
    EXPECT_EQ(third->getMaterialId(), 11);
    manager->releaseMaterial(second);
    manager->releaseMaterial(third);
    EXPECT_TRUE(manager->materialIds.empty());
}

TEST_F(MaterialManager, IdFromTheFileWinsWhateverIsFree)
{
    writeMaterial("water", "materialID = 42\n");
    writeMaterial("road", "materialID = 3\n");
    IMaterial* water = manager->getMaterial("water", -1.0f);
    IMaterial* road = manager->getMaterial("road", -1.0f);
    EXPECT_EQ(water->getMaterialId(), 42);
    EXPECT_EQ(road->getMaterialId(), 3);
    EXPECT_EQ(manager->usedIds[42], 1);
    // Ids below 10 are never given out automatically, but a file may claim one, and it is then
    // marked as used like any other.
    EXPECT_EQ(manager->usedIds[3], 1);
    IMaterial* other = manager->getMaterial("other", -1.0f);
    EXPECT_EQ(other->getMaterialId(), 10);
    for (IMaterial* m : {water, road, other})
        manager->releaseMaterial(m);
    for (uint8_t used : manager->usedIds)
        EXPECT_EQ(used, 0);
}

TEST_F(MaterialManager, FileIdsBeyondTheTablesAreRefused)
{
    struct tCase {
        const char* id;
        bool reported;
    };
    // 119 is the highest id allowed. 120 and 254 are refused with a message, 255 and -7 without
    // one, and all four refused ids fall back to an automatic one.
    const tCase cases[] = {{"119", false}, {"120", true}, {"254", true}, {"255", false}, {"-7", false}};
    int n = 0;
    for (const tCase& c : cases) {
        log.lines.clear();
        const std::string name = "m" + std::to_string(n++);
        writeMaterial(name, std::string("materialID = ") + c.id + "\n");
        IMaterial* material = manager->getMaterial(name.c_str(), -1.0f);
        EXPECT_LT(material->getMaterialId(), cMaterialManager::MAX_NUM_MATERIAL) << c.id;
        EXPECT_EQ(material->getMaterialId(), c.id == std::string("119") ? 119 : 10) << c.id;
        EXPECT_EQ(log.contains("ERR materialID " + std::string(c.id) + " of <" + name + "> is not below 120: ignored!"),
                  c.reported)
            << log.all();
        // Frees the id, so each fallback starts from 10 again instead of moving up with the cases.
        manager->releaseMaterial(material);
    }
}

// With every automatic id taken, a material is sorted with the last id's: said once for its name
// (its other variants are not said again), with the object that asked for it when one did, and
// never as an id beyond the render targets' tables. Its release leaves the id to its owner, whose
// own release frees it.
TEST_F(MaterialManager, WhenNoIdIsFreeTheMaterialSharesTheLastAndReleaseLeavesItToItsOwner)
{
    constexpr int LAST = cMaterialManager::MAX_NUM_MATERIAL - 1;
    std::vector<IMaterial*> owners;
    // Fills ids 10 to 119, which is 120 - 10 = 110 materials, the number in the messages below.
    // Each is named after the id it should get.
    for (int id = cMaterialManager::FIRST_AUTOMATIC_ID; id < cMaterialManager::MAX_NUM_MATERIAL; ++id)
        owners.push_back(manager->getMaterial(("m" + std::to_string(id)).c_str(), -1.0f));
    ASSERT_EQ(owners.back()->getMaterialId(), LAST);
    const size_t table = manager->materialIds.size();

    IMaterial* crowded = nullptr;
    IMaterial* crowdedShadow = nullptr;
    {
        // While this object lives, requests are made on behalf of /game/tower and the warning
        // names it. It ends with the block, so lone below gets the wording without an object.
        const cMaterialManager::cRequest request(manager.get(), "/game/tower");
        crowded = manager->getMaterial("crowded", -1.0f);
        crowdedShadow = manager->getMaterial("Crowded", -3.0f);
    }
    IMaterial* lone = manager->getMaterial("lone", -1.0f);
    for (IMaterial* material : {crowded, crowdedShadow, lone}) {
        ASSERT_NE(material, nullptr);
        EXPECT_NE(material, errorMaterial.get());
        EXPECT_EQ(material->getMaterialId(), LAST);
    }
    EXPECT_EQ(log.count("<crowded>"), 1) << log.all();
    EXPECT_TRUE(log.contains("WRN Object </game/tower>: its material <crowded> shares the last material id, as all "
                             "110 are taken by the materials loaded. The object shows as any other."))
        << log.all();
    EXPECT_TRUE(log.contains("WRN Material <lone> shares the last material id, as all 110 are taken by the materials "
                             "loaded."))
        << log.all();
    EXPECT_FALSE(log.contains("ASSERT")) << log.all();
    // Materials that only share an id are not entered in the id table, so it still has one entry
    // for each owner.
    EXPECT_EQ(manager->materialIds.size(), table);

    for (IMaterial* material : {crowded, crowdedShadow, lone})
        manager->releaseMaterial(material);
    EXPECT_EQ(manager->loadedMaterials.size(), owners.size());
    // Three sharers have gone, and the id is still marked as used by the one material that owns
    // it.
    EXPECT_EQ(manager->usedIds[LAST], 1);
    EXPECT_EQ(manager->materialIds.size(), table);

    manager->releaseMaterial(owners.back());
    // Drops the released pointer, so that the loop at the end does not release it a second time.
    owners.pop_back();
    EXPECT_EQ(manager->usedIds[LAST], 0);
    IMaterial* next = manager->getMaterial("next", -1.0f);
    EXPECT_EQ(next->getMaterialId(), LAST);
    EXPECT_EQ(manager->usedIds[LAST], 1);
    manager->releaseMaterial(next);
    for (IMaterial* material : owners)
        manager->releaseMaterial(material);
    EXPECT_TRUE(manager->materialIds.empty());
}

TEST_F(MaterialManager, ReleaseChecksItsMaterialAndCount)
{
    manager->releaseMaterial(nullptr);
    EXPECT_TRUE(log.contains("ASSERT ASSERT material != NULL")) << log.all();
    cMaterial stranger;
    // A material that the manager did not make is only warned about; it lives on the stack here
    // and must not be deleted.
    manager->releaseMaterial(&stranger);
    EXPECT_TRUE(log.contains("WRN Material not found in materialManager!")) << log.all();

    IMaterial* material = manager->getMaterial("x", -1.0f);
    // Counted while the material is still loaded, so the difference after the release is exactly
    // what that release destroyed.
    const int alive = gLiveObjectList->count;
    manager->releaseMaterial(material);
    // The material and its config resource are gone.
    EXPECT_EQ(gLiveObjectList->count, alive - 2);
}

TEST_F(MaterialManager, WithoutAMaterialTheErrorMaterialStandsIn)
{
    env.kernel.factory(ClassID::MATERIAL) = nullptr;
    IMaterial* material = manager->getMaterial("rock", -1.0f);
    EXPECT_EQ(material, errorMaterial.get());
    EXPECT_TRUE(log.contains("ERR Failed to load material <rock>!")) << log.all();
    // The error material is handed out without an entry or a count, and the failed attempt leaves
    // no config resource behind in the registry.
    EXPECT_TRUE(manager->loadedMaterials.empty());
    EXPECT_EQ(gConfigResourceRegistry->count, 0);

    env.kernel.factory(ClassID::MATERIAL) = kernelFactory<cMaterial>;
    // The factory works again, but without a config loader the request still ends in the error
    // material.
    env.kernel.instance(ClassID::CONFIG_LOADER) = nullptr;
    EXPECT_EQ(manager->getMaterial("rock", -1.0f), errorMaterial.get());
    EXPECT_TRUE(manager->loadedMaterials.empty());
}

TEST_F(MaterialManager, ReloadOfAllConfigurationKeepsTexturesAndShader)
{
    writeMaterial("rock", "hardness = 2\nshader = rock\nnTexture = 1\ntexture_0_filename = rock.dds\n");
    IMaterial* rock = manager->getMaterial("rock", -1.0f);
    IShader* shader = rock->getShader();
    // Changes the shader and drops the texture on purpose. A reload only runs the config resource
    // again, which sets values and render state; shader and textures are attached by the manager
    // when the material is built, so they stay.
    env.tmp.write("ini/material/rock.ini", "hardness = 9\nrenderState = ADDITIVE\nshader = other\n");
    // Makes the twin written by the first load older than the edited file; otherwise the old
    // values could be read from it again.
    env.setTime("ini/material/rock.dat", 0);
    env.setTime("ini/material/rock.ini", 10);
    gConfigResourceRegistry->reloadAll();
    EXPECT_EQ(rock->getHardness(), 9.0f);
    EXPECT_EQ(rock->getRenderState(), 10);
    EXPECT_EQ(rock->getShader(), shader);
    EXPECT_EQ(rock->getNTexture(), 1);
    manager->releaseMaterial(rock);
}

TEST_F(MaterialManager, LongNamesStayWithinTheirBuffers)
{
    // A material name of any length: its file is simply not found.
    const std::string longName(300, 'm');
    IMaterial* material = manager->getMaterial(longName.c_str(), -1.0f);
    ASSERT_NE(material, nullptr);
    EXPECT_EQ(manager->loadedMaterials[0].name, longName);
    manager->releaseMaterial(material);

    // A shader name over 127 characters is cut, also after a variant's suffix.
    log.lines.clear();
    const std::string shaderName(200, 's');
    writeMaterial("wide", "shader = " + shaderName + "\n");
    IMaterial* wide = manager->getMaterial("wide", -8.0f);
    // The limit of 127 covers the folder too: "shaders/" takes 8 characters and leaves 119 for the
    // name. The variant's suffix would come after the 200 letters and is cut off entirely.
    EXPECT_EQ(shaderPathOf(wide), "shaders/" + shaderName.substr(0, 127 - 8));
    EXPECT_GE(log.count("ERR Buffer too small!"), 2) << log.all();
    manager->releaseMaterial(wide);
}

TEST_F(MaterialManager, PrintListsEveryMaterialWithItsCount)
{
    IMaterial* a = manager->getMaterial("alpha", -1.0f);
    // Returns the same pointer as a and only raises its count, which is why a is released twice
    // below.
    manager->getMaterial("alpha", -1.0f);
    IMaterial* b = manager->getMaterial("beta", -1.0f);
    // Drops whatever the loading itself logged, so that the comparison sees the printed list
    // alone.
    log.lines.clear();
    manager->print();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"PRINT [ Loaded materials and reference counts ]\n",
                                                   "PRINT 2 - alpha\n", "PRINT 1 - beta\n",
                                                   "PRINT --------------------\n"}));
    manager->releaseMaterial(a);
    manager->releaseMaterial(a);
    manager->releaseMaterial(b);
}

} // namespace
