#include "engine/kernel/IBase.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/cConfigResourceRegistry.h"

#include <gtest/gtest.h>

namespace {

// Runs each test between initKernelObjectLists and freeKernelObjectLists, as the launcher does.
class KernelLists : public ::testing::Test {
protected:
    void SetUp() override { initKernelObjectLists(); }
    void TearDown() override { freeKernelObjectLists(); }

    static std::vector<IBase*> live()
    {
        return {gLiveObjectList->items, gLiveObjectList->items + gLiveObjectList->count};
    }
};

struct cCountingResource : IConfigResource {
    void load() override { ++loads; }
    void setBase(IBase*) override {}
    void addBaseNamed(const char*, IBase*) override {}
    int loads = 0;
};

} // namespace

TEST_F(KernelLists, ObjectsEnterAndLeaveTheLiveList)
{
    IBase a, b, c;
    EXPECT_EQ(live(), (std::vector<IBase*>{&a, &b, &c}));
    EXPECT_EQ(a.classId, ClassID::BASE);
    unregisterLiveObject(&b);
    EXPECT_EQ(live(), (std::vector<IBase*>{&a, &c}));
}

TEST_F(KernelLists, RemovingAnUnknownObjectChangesNothing)
{
    IBase a;
    int stranger = 0;
    unregisterLiveObject(reinterpret_cast<IBase*>(&stranger));
    EXPECT_EQ(live(), (std::vector<IBase*>{&a}));
}

TEST(LiveObjectList, ObjectBuiltBeforeTheListIsNotFoundLater)
{
    auto* early = new IBase;
    initKernelObjectLists();
    IBase later;
    delete early;
    EXPECT_EQ(gLiveObjectList->count, 1);
    EXPECT_EQ(gLiveObjectList->items[0], &later);
    unregisterLiveObject(&later);
    freeKernelObjectLists();
    EXPECT_EQ(gLiveObjectList, nullptr);
}

TEST_F(KernelLists, ConfigRegistryRemovalMovesTheLastIntoPlace)
{
    cCountingResource a, b;
    {
        cCountingResource c;
        EXPECT_EQ(gConfigResourceRegistry->count, 3);
        gConfigResourceRegistry->remove(&a);
        ASSERT_EQ(gConfigResourceRegistry->count, 2);
        EXPECT_EQ(gConfigResourceRegistry->items[0], &c);
        EXPECT_EQ(gConfigResourceRegistry->items[1], &b);
        gConfigResourceRegistry->remove(&a); // not listed any more: nothing happens
        EXPECT_EQ(gConfigResourceRegistry->count, 2);
        gConfigResourceRegistry->reloadAll();
        EXPECT_EQ(c.loads, 1);
    }
    EXPECT_EQ(gConfigResourceRegistry->count, 1);
    EXPECT_EQ(b.loads, 1);
    EXPECT_EQ(a.loads, 0);
}

TEST_F(KernelLists, ShaderFileListKeepsOrderOnRemoval)
{
    int storage[3];
    IShader* f[3];
    for (int i = 0; i < 3; ++i) {
        f[i] = reinterpret_cast<IShader*>(&storage[i]);
        registerShaderFile(f[i]);
    }
    unregisterShaderFile(f[0]);
    unregisterShaderFile(f[0]); // a second time: nothing
    ASSERT_EQ(gShaderFileList->count, 2);
    EXPECT_EQ(gShaderFileList->items[0], f[1]);
    EXPECT_EQ(gShaderFileList->items[1], f[2]);
}
