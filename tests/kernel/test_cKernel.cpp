/*
 * Checks how the kernel's registry hands out objects by class id, and which objects releaseObject
 * deletes. An id is installed with a factory, either to make a new object for each request or to
 * hold one instance. The doubles set their class id in the constructor, and two of them count
 * their living objects. Those counts are static and shared by the tests, so each test has to
 * delete what it made.
 */
#include "engine/kernel/cKernel.h"

#include <gtest/gtest.h>

namespace {

struct cMaterialDouble : IBase {
    cMaterialDouble() { classId = ClassID::MATERIAL; ++alive; }
    ~cMaterialDouble() override { --alive; }
    static inline int alive = 0;
};
struct cRenderDouble : IBase {
    cRenderDouble() { classId = ClassID::RENDER; ++alive; }
    ~cRenderDouble() override { --alive; }
    static inline int alive = 0;
};
struct cTextureDouble : IBase {
    cTextureDouble() { classId = ClassID::TEXTURE; }
};

} // namespace

TEST(ClassRegistry, OnDemandIdsMakeANewObjectEachTime)
{
    cKernel kernel;
    kernel.install(ClassID::MATERIAL, kernelFactory<cMaterialDouble>, false);
    IBase* a = kernel.get(ClassID::MATERIAL);
    IBase* b = kernel.get(ClassID::MATERIAL);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    EXPECT_EQ(a->classId, ClassID::MATERIAL);
    // Objects made on demand belong to the caller.
    delete a;
    delete b;
}

TEST(ClassRegistry, SingletonIdsAnswerTheSameInstance)
{
    cKernel kernel;
    kernel.install(ClassID::RENDER, kernelFactory<cRenderDouble>, true);
    // Installing a singleton makes the instance straight away, before the first get.
    EXPECT_EQ(cRenderDouble::alive, 1);
    EXPECT_EQ(kernel.get(ClassID::RENDER), kernel.get(ClassID::RENDER));
    kernel.destroySingleton(ClassID::RENDER);
    EXPECT_EQ(cRenderDouble::alive, 0);
    EXPECT_EQ(kernel.get(ClassID::RENDER), nullptr);
    // Destroying the singleton removes its factory too, so a later get cannot bring it back.
    EXPECT_EQ(kernel.factory(ClassID::RENDER), nullptr);
}

TEST(ClassRegistry, EmptyWordsAnswerNull)
{
    cKernel kernel;
    EXPECT_EQ(kernel.get(ClassID::MATERIAL), nullptr);
    EXPECT_EQ(kernel.get(ClassID::DYNAMIC_MAX), nullptr);
    EXPECT_EQ(kernel.get(ClassID::SCHEDULER), nullptr);
    EXPECT_EQ(kernel.get(ClassID::TEXTURE), nullptr);
}

TEST(ClassRegistry, FactoryCanBeSwapped)
{
    cKernel kernel;
    kernel.install(ClassID::MATERIAL, kernelFactory<cMaterialDouble>, false);
    // factory answers a reference to the entry, so assigning replaces it. The id asked for stays
    // MATERIAL while the object made is a TEXTURE.
    kernel.factory(ClassID::MATERIAL) = kernelFactory<cTextureDouble>;
    IBase* object = kernel.get(ClassID::MATERIAL);
    EXPECT_EQ(object->classId, ClassID::TEXTURE);
    delete object;
}

TEST(ClassRegistry, ClearEmptiesEveryWord)
{
    cKernel kernel;
    kernel.install(ClassID::MATERIAL, kernelFactory<cMaterialDouble>, false);
    kernel.install(ClassID::RENDER, kernelFactory<cRenderDouble>, true);
    // Fetched before clear, which forgets the instance without deleting it; the test would have no
    // other way to reach it.
    IBase* instance = kernel.get(ClassID::RENDER);
    kernel.clear();
    EXPECT_EQ(kernel.get(ClassID::RENDER), nullptr);
    EXPECT_EQ(kernel.get(ClassID::MATERIAL), nullptr);
    delete instance;
}

TEST(HolderRule, ReleaseObjectSparesRegistrySingletons)
{
    auto* render = new cRenderDouble;
    // No kernel takes part: the object's class id alone decides that it is spared.
    releaseObject(render);
    EXPECT_EQ(cRenderDouble::alive, 1);
    delete render;

    releaseObject(new cMaterialDouble);
    EXPECT_EQ(cMaterialDouble::alive, 0);

    auto* texture = new cTextureDouble;
    releaseObject(texture); // 164 is above the singleton band: deleted (ASan would see a leak otherwise)
    releaseObject(nullptr);
}
