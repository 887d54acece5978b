/*
 * Checks that the physics module can be put in and taken out, and that level objects load either
 * way. The first test goes through the list of outside modules and its command line, the second
 * calls the install function directly. Both judge the result by what the global accessors,
 * factories and component slots return. Each sets up its kernel before it installs anything.
 */
#include "physics/physicsModule.h"

#include "engine/base/IPhysics.h"
#include "engine/kernel/outsideModules.h"
#include "physics/cPhysics.h"
#include "physics/cPhysicsComponent.h"

#include "base/instancePoolTestSupport.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

namespace {

TEST(PhysicsModule, TheLauncherInstallsItUnlessTheSwitchLeavesItOut)
{
    cLocalKernel local;
    // The static makes the registration run once per process, so a repeated run of the test does
    // not add the module again.
    static const bool added =
        addOutsideModule({"physics", "-nophysics", installPhysicsModule, uninstallPhysicsModule});
    ASSERT_TRUE(added);

    installOutsideModules("initMinimal(); -nophysics");
    EXPECT_EQ(getPhysics(), nullptr);
    EXPECT_EQ(newPhysicsComponent(ClassID::PHYSICS_GEOMETRY_COMPONENT), nullptr);

    installOutsideModules("initMinimal();");
    EXPECT_NE(physicsWorld(), nullptr);
    for (ClassID id : {ClassID::PHYSICS_COMPONENT, ClassID::PHYSICS_CAR_COMPONENT, ClassID::PHYSICS_GEOMETRY_COMPONENT,
                       ClassID::PHYSICS_CHARACTER_COMPONENT}) {
        IPhysicsComponent* component = newPhysicsComponent(id);
        // Stops the test here on null, because the next line reads through the pointer.
        ASSERT_NE(component, nullptr) << static_cast<int>(id);
        EXPECT_EQ(component->classId, id);
        delete component;
    }
    uninstallOutsideModules();
    EXPECT_EQ(getPhysics(), nullptr);
    EXPECT_EQ(gKernel->factory(ClassID::PHYSICS_CAR_COMPONENT), nullptr);
}

// Level objects made by the instance pool: with the module they get bodies that fall, without
// it the same templates load as plain objects.
TEST(PhysicsModule, InstancesWithCollisionTemplatesLoadWithAndWithoutPhysics)
{
    for (const bool withPhysics : {true, false}) {
        cPoolTestKernel env;
        cPoolTestLevel level;
        // The module has to be in before createInstance, which fills the physics slot of the crate
        // and the wall.
        if (withPhysics)
            installPhysicsModule();
        const auto list = env.surfaces({"wood"}, &level);
        const int32_t id = env.pool->addObject(&list, "/set/crate");
        IObject* crate = env.pool->createInstance(id, "crate.000", nullptr, &env.graph, 1, id, 1, nullptr, nullptr);
        IObject* wall = env.pool->createInstance(id, "coll_wall", nullptr, &env.graph, 1, -1, 0, nullptr, nullptr);
        ASSERT_NE(crate, nullptr);
        ASSERT_NE(wall, nullptr);
        const float at[4] = {0.0f, 10.0f, 0.0f, 1.0f};
        const float rows[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        auto* body = dynamic_cast<cPhysicsComponent*>(crate->getComponent(IObject::PHYSICS_COMPONENT_SLOT));
        // Without physics the slot is empty and body is null, so this call covers the null case as
        // well.
        placePhysicsComponent(body, at, rows);

        if (withPhysics) {
            ASSERT_NE(body, nullptr);
            EXPECT_TRUE(body->isDynamic());
            EXPECT_EQ(body->getMode(), 7);
            auto* wallBody = dynamic_cast<cPhysicsComponent*>(wall->getComponent(IObject::PHYSICS_COMPONENT_SLOT));
            ASSERT_NE(wallBody, nullptr);
            EXPECT_FALSE(wallBody->isDynamic());
            EXPECT_EQ(physicsWorld()->getWorld()->getNumCollisionObjects(), 2);
            for (int i = 0; i < 25; ++i)
                physicsWorld()->step();
            float m[16];
            crate->getTransform()->getMatrix(m);
            // Element 13 is the height in the matrix's translation. The crate was placed at 10, so
            // it must have dropped by more than one unit.
            EXPECT_LT(m[13], 9.0f);
        } else {
            EXPECT_EQ(crate->getComponent(IObject::PHYSICS_COMPONENT_SLOT), nullptr);
            EXPECT_EQ(wall->getComponent(IObject::PHYSICS_COMPONENT_SLOT), nullptr);
        }
        // Both instances go while the module is still installed, so the count below can show that
        // their bodies left the world.
        env.pool->destroyInstance(crate);
        env.pool->destroyInstance(wall);
        if (withPhysics) {
            EXPECT_EQ(physicsWorld()->getWorld()->getNumCollisionObjects(), 0);
            uninstallPhysicsModule();
        }
    }
}

} // namespace
