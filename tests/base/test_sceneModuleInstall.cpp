/*
 * Runs the base module's install and uninstall against a private kernel and checks which classes
 * the kernel then hands out. Each test points gKernel at a kernel on its stack, installs, asks for
 * objects by ClassID, uninstalls, and puts the previous kernel back. Install and uninstall take no
 * kernel argument, so the swap has to be in place around both. The second test also has to give
 * back the data that boxes share before the module goes.
 */
#include "engine/base/IGeometry.h"
#include "engine/base/cBoxObject.h"
#include "engine/base/cInstancePool.h"
#include "engine/base/cLodData.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

// The base module installs the scene classes and the shared near data, and takes them away.
TEST(SceneModuleInstall, BaseModuleInstallsTheSceneClassesAndTheSharedNearData)
{
    cCaptureLog log;
    cKernel* previous = gKernel;
    cKernel kernel;
    gKernel = &kernel;
    installBaseModule();

    for (ClassID id : {ClassID::OBJECT, ClassID::TRANSFORM, ClassID::SPACE_PARTITION_COMPONENT,
                       ClassID::OBJECT_TREE_COMPONENT, ClassID::SKINANIM_COMPONENT, ClassID::BONE,
                       ClassID::PROJECTION}) {
        // The unique_ptr deletes each object at the end of its turn, so none of them is still
        // alive when the module is uninstalled.
        std::unique_ptr<IBase> made(kernel.get(id));
        ASSERT_NE(made, nullptr) << static_cast<int>(id);
        EXPECT_EQ(made->classId, id);
        // Matrices written with aligned stores live in these.
        if (id == ClassID::TRANSFORM || id == ClassID::SPACE_PARTITION_COMPONENT || id == ClassID::BONE) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(made.get()) % 16, 0u);
        }
    }
    // Held by a plain pointer and not deleted here, unlike the objects above; after the uninstall
    // the same id has to answer null.
    auto* manager = dynamic_cast<cQuadTreeSceneManager*>(kernel.get(ClassID::SPACE_PARTITION_MANAGER));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(manager) % 16, 0u);
    ASSERT_NE(gDefaultNearData, nullptr);
    EXPECT_EQ(gDefaultNearData->factor, 1.0f);
    EXPECT_EQ(gDefaultNearData->getNLight(), 0);
    EXPECT_EQ(gDefaultNearData->getNSecond(), 0);
    {
        // The inner scope ends the object's life before the uninstall.
        cObject object;
        EXPECT_NE(object.getTransform(), nullptr);
    }

    uninstallBaseModule();
    EXPECT_EQ(gDefaultNearData, nullptr);
    EXPECT_EQ(kernel.get(ClassID::SPACE_PARTITION_MANAGER), nullptr);
    EXPECT_EQ(kernel.factory(ClassID::OBJECT), nullptr);
    gKernel = previous;
}

// The primitives, the camera container, the instance pool and the LOD classes come from the base module's registry.
TEST(SceneModuleInstall, BaseModuleInstallsThePrimitivesThePoolAndTheLodClasses)
{
    cCaptureLog log;
    cKernel* previous = gKernel;
    cKernel kernel;
    gKernel = &kernel;
    installBaseModule();

    for (ClassID id : {ClassID::DUMMY_OBJECT, ClassID::DISPLAY_OBJECT, ClassID::LIGHT, ClassID::POINT_LIGHT,
                       ClassID::PARTICLE, ClassID::PLANE, ClassID::BOX, ClassID::CURSOR, ClassID::LOD_DATA,
                       ClassID::CAMERA_CONTAINER}) {
        std::unique_ptr<IBase> made(kernel.get(id));
        ASSERT_NE(made, nullptr) << static_cast<int>(id);
        EXPECT_EQ(made->classId, id);
    }
    EXPECT_NE(dynamic_cast<cInstancePool*>(kernel.get(ClassID::INSTANCE_POOL)), nullptr);
    EXPECT_NE(dynamic_cast<cLodDataContainer*>(kernel.get(ClassID::LOD_DATA_CONTAINER)), nullptr);

    // The box mesh outlives boxes; this registry's resources do not outlive the test.
    if (cLodData* shared = cBoxObject::getSharedLodData()) {
        // Geometry and material are both looked up through shared, so they are given back first
        // and shared is deleted last.
        releaseObject(shared->getGeometry(-1.0f));
        kernel.getInstance<cMaterialManager>(ClassID::MATERIAL_MANAGER)->releaseMaterial(shared->getMaterial(-1.0f));
        delete shared;
    }
    // Comes after the block, which still asks the class for the shared data, and before the
    // uninstall. It runs even when there was no shared data.
    cBoxObject::forgetSharedLodData();
    uninstallBaseModule();
    gKernel = previous;
}
