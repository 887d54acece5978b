/*
 * Checks the free functions that stand between the engine and a physics module by comparing the
 * calls that reach the double with expected lists. Each test runs on its own registry, set as the
 * global one for its duration, and starts with an empty journal. The module is absent until a test
 * calls installPhysics, so the same fixture covers both situations. The cases go from skipped
 * calls through creation and registration to geometry settings, the box fallback and placement.
 */
#include "engine/base/IPhysics.h"
#include "engine/base/cErrorGeometry.h"
#include "physicsTestDouble.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using tCalls = std::vector<std::string>;

// A class registry with the physics double installed as an outside module would install it.
class PhysicsCalls : public testing::Test {
protected:
    void SetUp() override
    {
        previous = gKernel;
        gKernel = &kernel;
        // The journal is static and still holds the calls of earlier tests in the same process.
        cPhysicsCalls::list().clear();
    }
    void TearDown() override { gKernel = previous; }

    // Kept out of SetUp so that a test can run without a module.
    void installPhysics()
    {
        kernel.instance(ClassID::PHYSICS) = &physics;
        kernel.factory(ClassID::PHYSICS_GEOMETRY_COMPONENT) = kernelFactory<cFakePhysicsGeometryComponent>;
    }

    cKernel kernel;
    cFakePhysics physics;
    cKernel* previous = nullptr;
};

} // namespace

// The component passed to the register calls is real, so the empty journal shows that they are
// skipped for want of the singleton and not because of a null argument.
TEST_F(PhysicsCalls, WithoutAPhysicsModuleEveryCallIsSkipped)
{
    EXPECT_EQ(getPhysics(), nullptr);
    EXPECT_EQ(newPhysicsComponent(ClassID::PHYSICS_GEOMETRY_COMPONENT), nullptr);
    cFakePhysicsGeometryComponent component;
    registerPhysicsComponent(&component);
    unregisterPhysicsComponent(&component);
    setUpPhysicsGeometryComponent(nullptr, nullptr, nullptr, "crate", true);
    placePhysicsComponent(nullptr, nullptr, nullptr);
    EXPECT_TRUE(cPhysicsCalls::list().empty());
}

TEST_F(PhysicsCalls, ComponentsComeFromTheFactoryAndRegisterWithTheSingleton)
{
    installPhysics();
    EXPECT_EQ(getPhysics(), &physics);
    // The test owns the component it gets from the factory and has to delete it.
    std::unique_ptr<IPhysicsComponent> component(newPhysicsComponent(ClassID::PHYSICS_GEOMETRY_COMPONENT));
    ASSERT_NE(component, nullptr);
    EXPECT_EQ(component->classId, ClassID::PHYSICS_GEOMETRY_COMPONENT);
    // A factory that makes something else gives nothing.
    kernel.factory(ClassID::PHYSICS_COMPONENT) = kernelFactory<cFakePhysics>;
    // cFakePhysics is no physics component, so the result is null even though the factory did make
    // an object.
    EXPECT_EQ(newPhysicsComponent(ClassID::PHYSICS_COMPONENT), nullptr);

    registerPhysicsComponent(component.get());
    unregisterPhysicsComponent(component.get());
    EXPECT_EQ(cPhysicsCalls::list(), (tCalls{"register", "unregister"}));
}

TEST_F(PhysicsCalls, GeometryComponentSettingsFollowTheInstanceName)
{
    installPhysics();
    cKvoGeometryTightPacked hull;
    // A single vertex is enough to recognise this hull in the journal as "1 vertices".
    hull.addVertex(0, 0, 0, 0);
    struct tCase {
        const char* name;
        bool dynamic;
        tCalls calls;
    };
    // Some names hold several keywords, which pins down their precedence: "ai_line_sound" expects
    // 5 and "wall_sound_side" expects 4, not the 6 that "fence_side" gets. A name without a
    // keyword, such as "house", gets 1, and the dynamic crate gets 7 plus an extra setting.
    const tCase cases[] = {
        {"crate(set/crate)", true, {"setDynamic 1", "setWorld physics 7", "setExtraSetting 3"}},
        {"road_ground(set/road)", false, {"setGround 1", "setWorld physics 1"}},
        {"ai_line_sound(set/x)", false, {"setWorld physics 5"}},
        {"wall_sound_side(set/x)", false, {"setWorld physics 4"}},
        {"fence_side(set/x)", false, {"setWorld physics 6"}},
        {"house(set/house)", false, {"setWorld physics 1"}},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this, each case would also see the calls of the cases before it.
        cPhysicsCalls::list().clear();
        cFakePhysicsGeometryComponent component;
        setUpPhysicsGeometryComponent(&component, &hull, nullptr, c.name, c.dynamic);
        tCalls expected = {"setCollisionGeometry 1 vertices"};
        expected.insert(expected.end(), c.calls.begin(), c.calls.end());
        EXPECT_EQ(cPhysicsCalls::list(), expected);
    }
}

// The vertices (1, 2, 3) and (5, 4, 3) span 4, 2 and 0, so the half extents are (2 1 0). Their
// centre is (3, 3, 3), and the expected offset is its negative. Without a drawn geometry both
// vectors are zero, but the calls still come.
TEST_F(PhysicsCalls, WithoutACollisionMeshTheDrawnBoundsGiveABox)
{
    installPhysics();
    cErrorGeometry errorGeometry;
    // Registered so that the error geometry passed below can be recognised as the sign of a
    // missing collision mesh.
    kernel.instance(ClassID::ERROR_GEOMETRY) = &errorGeometry;
    cKvoGeometryTightPacked drawn;
    drawn.addVertex(0, 1, 2, 3);
    drawn.addVertex(1, 5, 4, 3);
    cFakePhysicsGeometryComponent component;
    setUpPhysicsGeometryComponent(&component, &errorGeometry, &drawn, "crate", false);
    setUpPhysicsGeometryComponent(&component, &errorGeometry, nullptr, "crate", false);
    // The registry outlives this local geometry, so the pointer is removed before the test ends.
    kernel.instance(ClassID::ERROR_GEOMETRY) = nullptr;
    EXPECT_EQ(cPhysicsCalls::list(), (tCalls{"setBoxHalfExtents (2 1 0 0)", "setBoxOffset (-3 -3 -3 0)",
                                             "setCollisionGeometry other", "setWorld physics 1",
                                             "setBoxHalfExtents (0 0 0 0)", "setBoxOffset (0 0 0 0)",
                                             "setCollisionGeometry other", "setWorld physics 1"}));
}

// Runs without installPhysics: placement needs only the component, not the singleton. The order of
// the two calls is part of what is checked.
TEST_F(PhysicsCalls, PlacementGivesThePositionThenTheRotation)
{
    cFakePhysicsGeometryComponent component;
    const float position[4] = {1, 2, 3, 1};
    const float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    placePhysicsComponent(&component, position, rotation);
    EXPECT_EQ(cPhysicsCalls::list(), (tCalls{"setPosition (1 2 3 1)", "setRotation (1 0 0 0)..."}));
}
