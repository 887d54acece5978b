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
        std::unique_ptr<IBase> made(kernel.get(id));
        ASSERT_NE(made, nullptr) << static_cast<int>(id);
        EXPECT_EQ(made->classId, id);
        // Matrices written with aligned stores live in these.
        if (id == ClassID::TRANSFORM || id == ClassID::SPACE_PARTITION_COMPONENT || id == ClassID::BONE) {
            EXPECT_EQ(reinterpret_cast<uintptr_t>(made.get()) % 16, 0u);
        }
    }
    auto* manager = dynamic_cast<cQuadTreeSceneManager*>(kernel.get(ClassID::SPACE_PARTITION_MANAGER));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(manager) % 16, 0u);
    ASSERT_NE(gDefaultNearData, nullptr);
    EXPECT_EQ(gDefaultNearData->factor, 1.0f);
    EXPECT_EQ(gDefaultNearData->getNLight(), 0);
    EXPECT_EQ(gDefaultNearData->getNSecond(), 0);
    {
        cObject object;
        EXPECT_NE(object.getTransform(), nullptr);
    }

    uninstallBaseModule();
    EXPECT_EQ(gDefaultNearData, nullptr);
    EXPECT_EQ(kernel.get(ClassID::SPACE_PARTITION_MANAGER), nullptr);
    EXPECT_EQ(kernel.factory(ClassID::OBJECT), nullptr);
    gKernel = previous;
}
