/*
 * Tests the global lists that kernel objects enter and leave: live objects, configuration
 * resources and shader files. Building an IBase or a resource lists it and destroying it takes it
 * out again, so most tests just let objects come and go and compare the list with what they
 * expect. The lists differ in how they close a gap: live objects and shader files keep their
 * order, while the configuration registry moves its last entry into the hole. A parameterised test
 * runs long removal patterns on the live list against a plain vector as the model.
 */
#include "engine/kernel/IBase.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/cConfigResourceRegistry.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace {

// Runs each test between initKernelObjectLists and freeKernelObjectLists, as the launcher does.
class KernelLists : public ::testing::Test {
protected:
    void SetUp() override { initKernelObjectLists(); }
    // Objects local to a test body are destroyed before this runs, so they still find the lists
    // when they leave them.
    void TearDown() override { freeKernelObjectLists(); }

    // Copies the pointers into a vector, so one comparison covers count, order and identity.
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
    // b is still destroyed at the end of the test, when it is no longer listed; that second
    // removal has to be harmless.
    unregisterLiveObject(&b);
    EXPECT_EQ(live(), (std::vector<IBase*>{&a, &c}));
}

TEST_F(KernelLists, RemovingAnUnknownObjectChangesNothing)
{
    IBase a;
    int stranger = 0;
    // The address belongs to an int, so the search may compare it but must not read an IBase
    // through it.
    unregisterLiveObject(reinterpret_cast<IBase*>(&stranger));
    EXPECT_EQ(live(), (std::vector<IBase*>{&a}));
}

// A plain TEST, because the fixture would have made the list before the early object could be
// built.
TEST(LiveObjectList, ObjectBuiltBeforeTheListIsNotFoundLater)
{
    auto* early = new IBase;
    initKernelObjectLists();
    IBase later;
    delete early;
    EXPECT_EQ(gLiveObjectList->count, 1);
    EXPECT_EQ(gLiveObjectList->items[0], &later);
    // Taken out by hand because the list is freed before this object goes out of scope; its
    // destructor then runs with no list at all.
    unregisterLiveObject(&later);
    freeKernelObjectLists();
    EXPECT_EQ(gLiveObjectList, nullptr);
}

namespace {

// How objects leave a list of many: the list must keep the order of the rest, whichever end
// the removals start from and whatever is added in between.
struct tChurnCase {
    const char* name;
    int made;
    // Which of the objects still listed goes next, by its position in the list.
    int (*next)(int listed, uint32_t& seed);
    // After every this many removals one new object joins (0: none).
    int addEvery;
};

// A linear congruential generator that relies on unsigned wrap-around. The low bits of such a
// sequence repeat quickly, so they are shifted away. From seed 7 the first state is 1025555898 and
// the result 4006077, which picks position 77 in a list of 2000.
uint32_t step(uint32_t& seed)
{
    seed = seed * 1664525u + 1013904223u;
    return seed >> 8;
}

// In the cases with objects that stay, position 50, or listed - 51 from the other end, spares the
// first 50 and the last 50 until 100 are left; those then go from the front. New objects join at
// the end.
const tChurnCase kChurnCases[] = {
    {"OldestFirst", 3000, [](int, uint32_t&) { return 0; }, 0},
    {"NewestFirst", 3000, [](int listed, uint32_t&) { return listed - 1; }, 0},
    {"MiddleFirst", 1000, [](int listed, uint32_t&) { return listed / 2; }, 0},
    {"OldestFirstWhileNewOnesCome", 3000, [](int, uint32_t&) { return 0; }, 3},
    {"NewestFirstWhileNewOnesCome", 3000, [](int listed, uint32_t&) { return listed - 1; }, 3},
    {"AnywhereWhileNewOnesCome", 2000, [](int listed, uint32_t& seed) { return static_cast<int>(step(seed) % listed); }, 2},
    // A level's objects going while what was made before and after it stays.
    {"OldestFirstBetweenOnesThatStay", 3000, [](int listed, uint32_t&) { return listed > 100 ? 50 : 0; }, 0},
    {"NewestFirstBetweenOnesThatStay", 3000, [](int listed, uint32_t&) { return listed > 100 ? listed - 51 : 0; }, 0},
    {"OldestFirstBetweenOnesThatStayWhileNewOnesCome", 3000, [](int listed, uint32_t&) { return listed > 100 ? 50 : 0; }, 3},
};

class LiveObjectChurn : public KernelLists, public ::testing::WithParamInterface<tChurnCase> {};

} // namespace

TEST_P(LiveObjectChurn, KeepsTheOrderOfTheOthers)
{
    const tChurnCase& churn = GetParam();
    std::vector<std::unique_ptr<IBase>> owned;
    std::vector<IBase*> expected;
    auto make = [&] {
        owned.push_back(std::make_unique<IBase>());
        expected.push_back(owned.back().get());
    };
    for (int i = 0; i < churn.made; ++i)
        make();
    ASSERT_EQ(live(), expected);

    uint32_t seed = 7;
    int removed = 0;
    while (!expected.empty()) {
        IBase* gone = expected[churn.next(static_cast<int>(expected.size()), seed)];
        expected.erase(std::find(expected.begin(), expected.end(), gone));
        // Resetting the pointer destroys the object, which takes it off the live list. The emptied
        // slot stays in owned and can't match again, as gone is never null.
        for (auto& object : owned)
            if (object.get() == gone)
                object.reset();
        ++removed;
        // The limit makes sure the loop ends: with addEvery 1 each removal would bring a
        // replacement for ever. With 3000 made and one added per 3 removals, the list runs empty
        // after 4499, well below 6000.
        if (churn.addEvery && removed % churn.addEvery == 0 && removed < 2 * churn.made)
            make();
        // Comparing the whole list each time would be slow. 97 shares no factor with 2 or 3, so
        // the checks fall at varying distances from the last addition.
        if (removed % 97 == 0) {
            ASSERT_EQ(live(), expected) << "after " << removed << " removals";
        }
    }
    EXPECT_EQ(gLiveObjectList->count, 0);
    // Empty again, the list takes objects as at the start.
    IBase again;
    EXPECT_EQ(live(), std::vector<IBase*>{&again});
}

// The case name becomes part of the test name, so a new case needs a unique one of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Removals, LiveObjectChurn, ::testing::ValuesIn(kChurnCases),
                         [](const ::testing::TestParamInfo<tChurnCase>& info) { return std::string(info.param.name); });

TEST_F(KernelLists, ObjectsKeepTheirClassIdsAcrossGrowth)
{
    std::vector<std::unique_ptr<IBase>> objects;
    for (int i = 0; i < 5000; ++i) {
        objects.push_back(std::make_unique<IBase>());
        objects.back()->classId = i % 2 ? ClassID::DEPENDENCY_GRAPH : ClassID::BASE;
    }
    ASSERT_EQ(gLiveObjectList->count, 5000);
    for (int i = 0; i < 5000; ++i) {
        // Stops at a wrong pointer before the next line reads through it.
        ASSERT_EQ(gLiveObjectList->items[i], objects[i].get());
        EXPECT_EQ(gLiveObjectList->items[i]->classId, i % 2 ? ClassID::DEPENDENCY_GRAPH : ClassID::BASE);
    }
}

TEST_F(KernelLists, ConfigRegistryRemovalMovesTheLastIntoPlace)
{
    cCountingResource a, b;
    {
        cCountingResource c;
        EXPECT_EQ(gConfigResourceRegistry->count, 3);
        // Slots a, b, c become c, b: the last entry fills slot 0 and b stays where it was.
        gConfigResourceRegistry->remove(&a);
        ASSERT_EQ(gConfigResourceRegistry->count, 2);
        EXPECT_EQ(gConfigResourceRegistry->items[0], &c);
        EXPECT_EQ(gConfigResourceRegistry->items[1], &b);
        gConfigResourceRegistry->remove(&a); // not listed any more: nothing happens
        EXPECT_EQ(gConfigResourceRegistry->count, 2);
        gConfigResourceRegistry->reloadAll();
        EXPECT_EQ(c.loads, 1);
    }
    // c left the registry at the end of the block, through its destructor.
    EXPECT_EQ(gConfigResourceRegistry->count, 1);
    EXPECT_EQ(b.loads, 1);
    EXPECT_EQ(a.loads, 0);
}

TEST_F(KernelLists, ShaderFileListKeepsOrderOnRemoval)
{
    int storage[3];
    // The list is given addresses of plain ints, so registering, removing and freeing it must not
    // look into the entries.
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
