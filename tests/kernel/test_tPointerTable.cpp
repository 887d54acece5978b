#include "engine/kernel/tPointerTable.h"

#include <gtest/gtest.h>

#include <random>
#include <unordered_map>

namespace {

// Long runs of adding, changing, taking out and clearing, beside a standard map: after every
// step both hold the same keys with the same values. Few keys in a small table make long probe
// runs, so taking a key out of the middle of a run and the runs that wrap past the array's end
// are met often; the table grows in between, and clear() starts new rounds over old slots.
TEST(PointerTable, HoldsWhatAMapHoldsThroughAnyMixOfSetEraseAndClear)
{
    struct tCase {
        const char* name;
        int keys;
        int steps;
        int clearEvery;  // on average, in steps
        int lookEvery;   // every key is looked up after this many steps
    };
    const tCase cases[] = {
        {"few keys, crowded runs", 12, 20000, 500, 1},
        {"many keys, growing", 3000, 60000, 20000, 1000},
        {"cleared often", 40, 20000, 15, 1},
        {"megabytes of slots", 120000, 250000, 1000000, 50000},
    };
    for (const tCase& test : cases) {
        SCOPED_TRACE(test.name);
        std::vector<int> objects(test.keys);
        tPointerTable<uint32_t> table;
        std::unordered_map<const void*, uint32_t> expected;
        std::mt19937 random(7);
        for (int step = 0; step < test.steps; ++step) {
            const void* key = &objects[random() % objects.size()];
            const uint32_t choice = random() % 100;
            if (random() % test.clearEvery == 0) {
                table.clear();
                expected.clear();
            } else if (choice < 55) {
                table.set(key, static_cast<uint32_t>(step));
                expected[key] = static_cast<uint32_t>(step);
            } else {
                table.erase(key);
                expected.erase(key);
            }
            ASSERT_EQ(table.size(), expected.size()) << "step " << step;
            ASSERT_EQ(table.empty(), expected.empty());
            if (step % test.lookEvery != 0)
                continue;
            for (const int& object : objects) {
                const auto found = expected.find(&object);
                const uint32_t* value = table.find(&object);
                ASSERT_EQ(value != nullptr, found != expected.end()) << "step " << step;
                if (value) {
                    ASSERT_EQ(*value, found->second) << "step " << step;
                }
                ASSERT_EQ(table.contains(&object), value != nullptr);
            }
        }
    }
}

// Reserving and prefetching change nothing that the table holds.
TEST(PointerTable, ReserveKeepsTheKeysAndPrefetchNeedsNoSlots)
{
    int objects[100];
    tPointerTable<bool> table;
    table.prefetch(&objects[0]);
    EXPECT_EQ(table.find(&objects[0]), nullptr);
    for (int i = 0; i < 10; ++i)
        table.set(&objects[i], true);
    table.reserve(100);
    for (int i = 0; i < 100; ++i) {
        table.prefetch(&objects[i]);
        EXPECT_EQ(table.contains(&objects[i]), i < 10) << i;
    }
    EXPECT_EQ(table.size(), 10u);
}

} // namespace
