/*
 * Checks the lookup from class id number to name, for sampled ids and for ids that must give the
 * fallback text, and pins two enumerators to their numbers.
 */
#include "engine/kernel/ClassID.h"
#include "engine/kernel/cKernel.h"

#include <gtest/gtest.h>

#include <cstring>

TEST(ClassIdNames, NamesMatchTheirNumbers)
{
    const struct { int id; const char* name; } cases[] = {
        {0, "PERSPECTIVE"}, {38, "GEOMETRY"}, {94, "BUILDTOOL_NODES_EXECUTENODE"}, {96, "BUILDTOOL_CONFIGURATION"},
        {100, "PROJECTION"}, {101, "DYNAMIC_MAX"}, {117, "ERROR_TEXTURE"}, {122, "ERROR_MATERIAL"},
        {157, "NETWORK_NETWORK"}, {159, "SINGLETON_MAX"}, {168, "SCRIPT_RESURCE"}, {183, "BASE"},
        {184, "DEPENDENCYNODE"}, {186, "WINDOW_COMPONENT"}, {187, "MAX"},
    };
    for (const auto& c : cases)
        EXPECT_STREQ(getClassIdName(c.id), c.name) << c.id;
    // CALL_STACK has an enumerator but no name, as the next test shows, so its number can't be
    // checked through the table.
    EXPECT_EQ(static_cast<int>(ClassID::CALL_STACK), 158);
    EXPECT_EQ(static_cast<int>(ClassID::TEXTURE), 164);
}

TEST(ClassIdNames, IdsWithoutNameAreInvalid)
{
    // Besides gaps within the range, -1 and the numbers above MAX (187) make the lookup check both
    // ends.
    for (int id : {95, 118, 119, 120, 121, 158, -1, 188, 200})
        EXPECT_STREQ(getClassIdName(id), "Invalid Class ID") << id;
}
