/*
 * Loads small physics files through the config loader and checks what reaches recording fakes of
 * the physics system. A material file becomes a list of named settings on its material; a mesh
 * file becomes calls on the components registered under the names of its lines. Components have to
 * be added before load(), which applies the lines to them. The calls go to one list shared by the
 * whole program, so it is emptied before each test.
 */
#include "engine/base/cConfigLoader.h"
#include "engine/base/cPhysicsMaterialConfigResource.h"
#include "engine/base/cPhysicsMeshConfigResource.h"

#include "base/cConfigTestKernel.h"
#include "base/physicsTestDouble.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using tSettings = std::vector<std::pair<std::string, float>>;

class PhysicsConfig : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The list is static and would otherwise still hold the calls of the previous test.
        cPhysicsCalls::list().clear();
        env.kernel.instance(ClassID::CONFIG_LOADER) = &loader;
        env.kernel.instance(ClassID::PHYSICS) = &physics;
    }
    void TearDown() override
    {
        // TearDown runs before the fixture's members are destroyed, so the slots are emptied while
        // loader and physics still exist.
        env.kernel.instance(ClassID::CONFIG_LOADER) = nullptr;
        env.kernel.instance(ClassID::PHYSICS) = nullptr;
    }
    std::unique_ptr<IConfigResource> meshConfig(const std::string& text)
    {
        env.tmp.write("ini/physics/set/set.ini", text);
        std::unique_ptr<IConfigResource> resource(loader.load("ini/physics/set/set.ini"));
        // The loader picks the resource type itself; the cast confirms that this path gave a mesh
        // configuration.
        EXPECT_NE(dynamic_cast<cPhysicsMeshConfigResource*>(resource.get()), nullptr);
        return resource;
    }

    cCaptureLog log;
    cConfigTestKernel env;
    cConfigLoader loader;
    cFakePhysics physics;
};

TEST_F(PhysicsConfig, MaterialValuesArePushedInTheirOrderAndCombineModesOnlyWhenKnown)
{
    env.tmp.write("ini/physics_material/ice.ini",
                  "anisotropy = 1\ndynamicFriction = 0.1\nstaticFriction = 0.2\nrestitution = 0.3\n"
                  "dirOfAnisotropyX = 1\nfrictionCombine = MAX\nrestitutionCombine = min\n");
    std::unique_ptr<IConfigResource> resource(loader.load("ini\\physics_material\\ice.ini"));
    ASSERT_NE(dynamic_cast<cPhysicsMaterialConfigResource*>(resource.get()), nullptr);
    auto* ice = static_cast<cFakePhysicsMaterial*>(physics.getMaterial("ice"));
    resource->setBase(ice);
    resource->load();

    // Keys missing from the file are still pushed, as 0, for example dirY. "MAX" in capitals
    // leaves no frictionCombine entry, while "min" gives restitutionCombine 1.
    const tSettings expected = {{"anisotropic", 1.0f},     {"dirX", 1.0f},           {"dirY", 0.0f},
                                {"dirZ", 0.0f},            {"dynamicFriction", 0.1f}, {"dynamicFrictionV", 0.0f},
                                {"staticFriction", 0.2f},  {"staticFrictionV", 0.0f}, {"restitution", 0.3f},
                                {"restitutionCombine", 1.0f}};
    EXPECT_EQ(ice->settings, expected);
}

TEST_F(PhysicsConfig, AMeshLineAppliesMassAndAConfiguredMaterialWhateverTheLetterCase)
{
    env.tmp.write("ini/physics_material/ice.ini", "restitution = 0.5\n");
    auto resource = meshConfig("CRATE = mass: 20 material:ice\nbarrel = mass: 5\n");
    cFakePhysicsGeometryComponent crate;
    cFakePhysicsGeometryComponent barrel;
    resource->addBaseNamed("crate", &crate);
    resource->addBaseNamed("barrel", &barrel);
    resource->load();

    // The calls follow the lines of the file, mass before material. "CRATE" in the file matches
    // the component added as "crate".
    const std::vector<std::string> expected = {"setMass 20.000000", "setMaterial ice", "setMass 5.000000"};
    EXPECT_EQ(cPhysicsCalls::list(), expected);
    EXPECT_TRUE(physics.materials["ice"]->isConfigured());
    auto* mesh = static_cast<cPhysicsMeshConfigResource*>(resource.get());
    EXPECT_NE(mesh->getMaterialConfig(0), nullptr);

    // A configured material is not configured again.
    const size_t nSettings = physics.materials["ice"]->settings.size();
    resource->load();
    EXPECT_EQ(physics.materials["ice"]->settings.size(), nSettings);
}

TEST_F(PhysicsConfig, ALastLineWithoutLineFeedIsIgnored)
{
    // The text is the same as in the next test except for the final line feed, and that alone
    // makes the line count for nothing.
    auto resource = meshConfig("crate = mass: 20");
    cFakePhysicsGeometryComponent crate;
    resource->addBaseNamed("crate", &crate);
    resource->load();
    EXPECT_TRUE(cPhysicsCalls::list().empty());
}

TEST_F(PhysicsConfig, ARemovedComponentIsNotConfiguredAgain)
{
    auto resource = meshConfig("crate = mass: 20\n");
    cFakePhysicsGeometryComponent crate;
    resource->addBaseNamed("crate", &crate);
    // Removal also drops the entry, so the later load has nothing to apply and getNEntries() is 0.
    resource->removeBase(&crate);
    resource->load();
    EXPECT_TRUE(cPhysicsCalls::list().empty());
    EXPECT_EQ(static_cast<cPhysicsMeshConfigResource*>(resource.get())->getNEntries(), 0);
}

TEST_F(PhysicsConfig, MeshConfigurationsTakeNoPlainBase)
{
    cPhysicsMeshConfigResource resource;
    // Mesh components are matched by name, so a base without one is refused with an assertion.
    resource.setBase(&physics);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
}

} // namespace
