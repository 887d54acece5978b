// The level, light and environment configuration kinds: the renderer's image values, the sun,
// the directional lights in the scene manager, the shadow caster given to the cameras, the
// lens-flare scales and the material substitutions.

#include "engine/base/cConfigLoader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cDummyObject.h"
#include "engine/base/cEnvironmentConfigResource.h"
#include "engine/base/cLevelConfigResource.h"
#include "engine/base/cLight.h"
#include "engine/base/cLightConfigResource.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/ISunObject.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"

#include "engine/kernel/IFileManager.h"

#include "support/cTempFolder.h"
#include "base/configTestDoubles.h"
#include "base/nullLevel.h"
#include "base/sceneTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <filesystem>
#include <memory>

namespace {

// Combines a dummy object, which supplies the transform the configuration moves, with the sun
// interface, whose direction is recorded.
class cTestSunObject : public cDummyObject, public ISunObject {
public:
    void setDirection(const glm::vec4& value) override { direction = value; }
    uint8_t getQueryId() override { return queryId; }

    glm::vec4 direction{0.0f};
    // With this default the renderer is not asked to move a query; a test sets an id to see that
    // call.
    uint8_t queryId = NO_QUERY;
};

class cDirectionLevel : public cNullLevel {
public:
    void setLightDirection(float x, float y, float z) override { direction = glm::vec3(x, y, z); }
    glm::vec3 direction{0.0f};
};

class LevelConfiguration : public ::testing::Test {
protected:
    LevelConfiguration()
    {
        files.setRootDirectory(tmp.path.c_str());
        cKernel& kernel = scene.kernel;
        // Instances are members of the fixture that the kernel only points to; factories stand
        // where the configuration creates objects of its own.
        kernel.instance(ClassID::FILE_MANAGER) = &files;
        kernel.factory(ClassID::CONFIG_READER) = kernelFactory<cConfigReader>;
        kernel.factory(ClassID::LIGHT) = kernelFactory<cLight>;
        // The lights are real, but their components are fakes whose matrix, color and flags can be
        // read back.
        kernel.factory(ClassID::LIGHT_COMPONENT) = kernelFactory<cFakeLightComponent>;
        kernel.instance(ClassID::RENDER) = &renderer;
        kernel.instance(ClassID::SPACE_PARTITION_MANAGER) = &sceneManager;
        kernel.instance(ClassID::MATERIAL_MANAGER) = &materials;
        kernel.instance(ClassID::CONFIG_LOADER) = &loader;
    }
    ~LevelConfiguration() override
    {
        // The resource goes first because its destruction takes lights out of the scene manager
        // and the cameras, which must still exist; the kernel is cleared while the members its
        // slots point to are alive.
        resource.reset();
        scene.kernel.clear();
    }

    // A new resource of the path's kind through the loader, for the fixture or a text.
    IConfigResource* make(const std::string& path, const std::string& text = "")
    {
        std::string file = path;
        for (char& c : file)
            if (c == '\\')
                c = '/';
        std::filesystem::create_directories(std::filesystem::path(tmp / file).parent_path());
        // Empty text selects the two_lights.ini fixture, so a test that wants a file without
        // settings has to pass at least a comment.
        if (text.empty())
            std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR) + "/fixtures/environment/two_lights.ini",
                                       tmp / file, std::filesystem::copy_options::overwrite_existing);
        else
            tmp.write(file, text);
        // Replaces the previous resource, so a pointer from an earlier make call dangles
        // afterwards; the fixture owns the new one and callers only borrow it.
        resource.reset(loader.load(path.c_str()));
        return resource.get();
    }

    static cFakeLightComponent* lightOf(const cLight* light)
    {
        // A null light or one without an object gives null, so the callers that dereference the
        // result need a fully built light.
        IObject* object = light ? const_cast<cLight*>(light)->getObject() : nullptr;
        return object ? dynamic_cast<cFakeLightComponent*>(object->getComponent(IObject::LIGHT_COMPONENT_SLOT))
                      : nullptr;
    }
    // Row 1 of the light's world matrix: its direction.
    static glm::vec3 directionOf(const cLight* light)
    {
        // Only for lights with a fake component: nothing is checked before the matrix is read.
        const float* m = lightOf(light)->matrix;
        return glm::vec3(m[4], m[5], m[6]);
    }

    // Declared first and therefore destroyed last, after the managers and cameras, while the
    // resource at the end of the list is destroyed first.
    cSceneTestKernel scene;
    cTempFolder tmp;
    cWin32FileManager files;
    cRecordingRenderSettings renderer;
    cQuadTreeSceneManager sceneManager;
    cMaterialManager materials;
    cConfigLoader loader;
    cTestSunObject sun;
    cTestLightCamera sunCamera, secondSunCamera, whiteCamera;
    std::unique_ptr<IConfigResource> resource;
};

TEST_F(LevelConfiguration, AnEnvironmentFileSetsTheImageTheSunTheLightsAndTheSubstitutions)
{
    // The level and the script environment are locals that die before the fixture does, so the
    // resource that was given them is reset inside the test.
    cDirectionLevel level;
    cFakeScriptEnvironment lensFlare;
    // Filled with -1, so an expected 0 proves that the element was written and not merely left at
    // zero.
    lensFlare.parameters["lengthScale"] = std::vector<float>(4, -1.0f);
    lensFlare.parameters["imageScale"] = std::vector<float>(4, -1.0f);
    IConfigResource* environment = make("ini\\environment\\two_lights.ini");
    ASSERT_NE(environment, nullptr);
    sun.queryId = 7;
    environment->addBaseNamed("sunObject", &sun);
    environment->addBaseNamed("sunCamera", &sunCamera);
    // The environment kind keeps both sun cameras, and both get the shadow light below; the light
    // kind replaces the first with the second.
    environment->addBaseNamed("sunCamera", &secondSunCamera);
    environment->addBaseNamed("whiteCamera", &whiteCamera);
    environment->addBaseNamed("level", &level);
    environment->addBaseNamed("lensFlareScriptEnvironment", &lensFlare);
    // The bases have to be added before this call, which passes the file's values on to them.
    environment->load();

    EXPECT_EQ(renderer.fogColor, glm::vec3(0.25f, 0.5f, 0.75f));
    EXPECT_EQ(renderer.objectFog, glm::vec3(300, 2, 10));
    EXPECT_EQ(renderer.skyFog, glm::vec3(900, 0, 0));
    EXPECT_EQ(renderer.bloom, glm::vec3(2, 0.1f, 0.9f));
    EXPECT_EQ(renderer.specularBloom, glm::vec3(3, 0, 1));
    EXPECT_EQ(renderer.colorCorrection, glm::vec2(1.2f, 0.8f));
    EXPECT_FLOAT_EQ(renderer.vertexColorBlend, 0.4f);
    ASSERT_FALSE(renderer.shadowParams.empty());
    // Every call is recorded, and the last one is what remains in force.
    EXPECT_EQ(renderer.shadowParams.back(), glm::vec2(0.7f, FLT_MAX));

    float sunMatrix[16];
    sun.getTransform()->getMatrix(sunMatrix);
    EXPECT_EQ(glm::vec3(sunMatrix[12], sunMatrix[13], sunMatrix[14]), glm::vec3(100, 200, 300));
    // Because the sun has query id 7, the renderer is told to move that query to the sun's new
    // position.
    EXPECT_EQ(renderer.refreshedQuery, 7);
    EXPECT_EQ(renderer.refreshedPosition, glm::vec3(100, 200, 300));

    const auto& lights = static_cast<cEnvironmentConfigResource*>(environment)->getLights();
    ASSERT_EQ(lights.getNLight(), 2u);
    EXPECT_EQ(directionOf(lights.getLight(0)), glm::vec3(0, -1, 0));
    EXPECT_EQ(directionOf(lights.getLight(1)), glm::vec3(0, 0, 1));
    // Light 1 makes the highlight and turns the sun.
    EXPECT_EQ(lightOf(lights.getLight(0))->specular, 0);
    EXPECT_EQ(lightOf(lights.getLight(1))->specular, 1);
    // The direction of light 1 with w = 0, since it is a direction and not a point.
    EXPECT_EQ(sun.direction, glm::vec4(0, 0, 1, 0));
    EXPECT_EQ(lightOf(lights.getLight(0))->color[0], 0.5f);
    EXPECT_EQ(lightOf(lights.getLight(0))->energy, 2.0f);
    // Three lights exist, but the shadow caster is kept apart and does not join the scene's list.
    EXPECT_EQ(sceneManager.getLights().size(), 2u);

    ILightComponent* caster = lightOf(lights.getShadowCaster());
    EXPECT_EQ(lightOf(lights.getShadowCaster())->shadowCaster, 1);
    for (cTestLightCamera* camera : {&sunCamera, &secondSunCamera, &whiteCamera})
        EXPECT_EQ(camera->light, caster);
    EXPECT_EQ(directionOf(lights.getShadowCaster()), glm::vec3(0, 0, -1));
    // The level follows the shadow caster's direction, while the sun follows light 1, which points
    // the opposite way.
    EXPECT_EQ(level.direction, glm::vec3(0, 0, -1));

    EXPECT_EQ(lensFlare.parameters["lengthScale"], (std::vector<float>{0.5f, 0, 0, 1.5f}));
    EXPECT_EQ(lensFlare.parameters["imageScale"], (std::vector<float>{0.1f, 0.1f, 0.3f, 0.1f}));

    EXPECT_EQ(materials.replacements.size(), 2u);
    EXPECT_EQ(materials.replacements[1].name, "grass");
    EXPECT_EQ(materials.replacements[1].replacement, "grass_snow");

    // Gone, it takes the light from the cameras and its lights from the scene.
    resource.reset();
    EXPECT_EQ(sunCamera.light, nullptr);
    EXPECT_EQ(whiteCamera.light, nullptr);
    EXPECT_TRUE(sceneManager.getLights().empty());
}

TEST_F(LevelConfiguration, ReloadingAnEnvironmentKeepsItsLightsAndResizesTheList)
{
    IConfigResource* environment = make("ini\\environment\\lights.ini", "numLight = 2\nlight0_endY = 1\n");
    environment->load();
    const auto& lights = static_cast<cEnvironmentConfigResource*>(environment)->getLights();
    const cLight* first = lights.getLight(0);
    const cLight* caster = lights.getShadowCaster();

    tmp.write("ini/environment/lights.ini", "numLight = 3\nlight0_endY = 1\n");
    // Removed so that the reload depends on the rewritten ini alone; remove just returns false
    // when there is no such file.
    std::filesystem::remove(tmp / "ini/environment/lights.dat");
    environment->load();
    ASSERT_EQ(lights.getNLight(), 3u);
    // The same object as before: growing from 2 to 3 adds a light and leaves existing pointers
    // valid.
    EXPECT_EQ(lights.getLight(0), first);
    EXPECT_EQ(lights.getShadowCaster(), caster);
    EXPECT_EQ(sceneManager.getLights().size(), 3u);

    tmp.write("ini/environment/lights.ini", "numLight = 0\n");
    std::filesystem::remove(tmp / "ini/environment/lights.dat");
    environment->load();
    EXPECT_EQ(lights.getNLight(), 0u);
    // numLight does not cover the shadow caster, so it outlives an empty list.
    EXPECT_EQ(lights.getShadowCaster(), caster);
    EXPECT_TRUE(sceneManager.getLights().empty());
}

TEST_F(LevelConfiguration, AnEmptyLevelFileSetsEveryDefault)
{
    // The comment is needed because make treats an empty text as a request for the fixture file.
    IConfigResource* levelConfig = make("ini\\level_empty.ini", "// nothing\n");
    ASSERT_NE(levelConfig, nullptr);
    levelConfig->addBaseNamed("sunObject", &sun);
    levelConfig->load();
    EXPECT_EQ(renderer.fogColor, glm::vec3(1.0f));
    EXPECT_EQ(renderer.objectFog, glm::vec3(0.0f));
    EXPECT_EQ(renderer.skyFog, glm::vec3(0.0f));
    EXPECT_EQ(renderer.bloom, glm::vec3(1, 0, 1));
    EXPECT_EQ(renderer.shadowParams.back(), glm::vec2(0.5f, FLT_MAX));
    // No query on the sun: the renderer is not asked to move one.
    EXPECT_EQ(renderer.refreshedQuery, -1);
}

TEST_F(LevelConfiguration, TheLightKindRebuildsItsLightsAndSkipsOtherTypes)
{
    IConfigResource* lightConfig =
        make("ini\\lights_test.ini", "numLight = 2\nlight0_type = spot\nlight1_endY = 1\nlight_specular = 1\n");
    ASSERT_NE(lightConfig, nullptr);
    lightConfig->addBaseNamed("sunCamera", &sunCamera);
    lightConfig->addBaseNamed("sunCamera", &secondSunCamera);  // replaces the first
    lightConfig->addBaseNamed("whiteObject", &whiteCamera);
    lightConfig->addBaseNamed("sunObject", &sun);
    // Started after the bases are added, so its messages come from load alone.
    cCaptureLog log;
    lightConfig->load();
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
    EXPECT_TRUE(log.contains("ASSERT lightComponent != NULL"));
    const auto& lights = static_cast<cLightConfigResource*>(lightConfig)->getLights();
    ASSERT_EQ(lights.getNLight(), 2u);
    // The spot light is skipped but keeps its index as a null entry, so code walking this list has
    // to check each light.
    EXPECT_EQ(lights.getLight(0), nullptr);
    const cLight* second = lights.getLight(1);
    // From the origin to endY = 1. As light_specular names this light, the sun takes the same
    // direction.
    EXPECT_EQ(directionOf(second), glm::vec3(0, 1, 0));
    EXPECT_EQ(sun.direction, glm::vec4(0, 1, 0, 0));
    // Replaced before load, so this camera never receives a light.
    EXPECT_EQ(sunCamera.light, nullptr);
    EXPECT_NE(secondSunCamera.light, nullptr);
    EXPECT_EQ(whiteCamera.light, secondSunCamera.light);
    EXPECT_EQ(sceneManager.getLights().size(), 1u);
    lightConfig->load();
    // A rebuild withdraws the old light before adding the new one; otherwise a second load would
    // leave 2.
    EXPECT_EQ(sceneManager.getLights().size(), 1u);
}

TEST_F(LevelConfiguration, LightCountsOutsideEightBitsAreHeldAndDirectionlessLightsKeepTheirs)
{
    cCaptureLog log;
    IConfigResource* environment =
        make("ini\\environment\\many.ini", "numLight = 100000\nlight_shadowCaster_endX = 0\nlight_shadowCaster_endY = 0\n"
                                           "light_shadowCaster_endZ = 0\n");
    environment->load();
    const auto& lights = static_cast<cEnvironmentConfigResource*>(environment)->getLights();
    // Held at the largest eight-bit value; cutting off the upper bits would have given 160
    // instead.
    EXPECT_EQ(lights.getNLight(), 255u);
    EXPECT_TRUE(log.contains("numLight 100000"));
    // Every light starts and ends at the origin: no NaN reaches a transform.
    EXPECT_EQ(directionOf(lights.getLight(0)), glm::vec3(0, 1, 0));
    // Row 1 of the identity matrix: a light without a direction is left unturned.
    EXPECT_EQ(directionOf(lights.getShadowCaster()), glm::vec3(0, 1, 0));
}

TEST_F(LevelConfiguration, UnsupportedBasesAreRefused)
{
    struct tCase {
        const char* path;
        const char* name;  // NULL: setBase
    };
    // Each kind has its own list of names: "level" is taken by environments but not by lights, and
    // "whiteObject" by lights but not by environments.
    for (const tCase c : {tCase{"ini\\level_a.ini", nullptr}, tCase{"ini\\level_a.ini", "sunCamera"},
                          tCase{"ini\\lights_a.ini", nullptr}, tCase{"ini\\lights_a.ini", "level"},
                          tCase{"ini\\environment\\a.ini", nullptr}, tCase{"ini\\environment\\a.ini", "whiteObject"}}) {
        SCOPED_TRACE(std::string(c.path) + " " + (c.name ? c.name : "setBase"));
        // A new log for each case, so an assertion from an earlier case can't satisfy this one.
        cCaptureLog log;
        // load is never called: a base is refused as soon as it is offered.
        IConfigResource* made = make(c.path, "numLight = 0\n");
        ASSERT_NE(made, nullptr);
        if (c.name)
            made->addBaseNamed(c.name, &sun);
        else
            made->setBase(&sun);
        EXPECT_TRUE(log.contains("ASSERT FAILED"));
    }
    cCaptureLog log;
    // Here the name is accepted but the object is of the wrong class, which is a different
    // assertion from the one for unknown names.
    make("ini\\environment\\a.ini", "numLight = 0\n")->addBaseNamed("lensFlareScriptEnvironment", &sun);
    EXPECT_TRUE(log.contains("ASSERT base->classId == ClassID::SCRIPT_ENVIRONMENT"));
}

} // namespace
