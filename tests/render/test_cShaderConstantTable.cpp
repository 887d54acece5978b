/*
 * Tests the fixed list of shader constants and the table that queues constant ids. The list gives
 * an id its name and stage, and one id has no name. The table holds handles, a queue with its
 * count and a flag per id: markDirty and markAllUsedDirty fill the queue, popDirty takes from its
 * end, and reset clears both handles and queue.
 */
#include "engine/render/win32/dx9/cShaderConstantTable.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// Pops until popDirty returns a negative value, its sign for an empty queue, so the table ends
// with nothing queued.
std::vector<int32_t> drain(cShaderConstantTable& table)
{
    std::vector<int32_t> ids;
    for (int32_t id = table.popDirty(); id >= 0; id = table.popDirty())
        ids.push_back(id);
    return ids;
}

TEST(ShaderConstantIds, NamesStandAtTheirFixedIds)
{
    struct tCase {
        uint32_t id;
        const char* name;
        tShaderConstantStage stage;
    };
    // Sample rows only: a constant inserted into the list or moved shifts the rows after it and
    // shows up here.
    const tCase cases[] = {
        {0, "matView", STAGE_VERTEX},
        {3, "matWorldViewINV", STAGE_VERTEX},
        {5, "matWorld", STAGE_VERTEX},
        {18, "lightColor", STAGE_VERTEX},
        {19, "horzTapOffs", STAGE_PIXEL},
        {23, "gradTable", STAGE_VERTEX},
        {44, "visibility", STAGE_PIXEL},
        {45, "occlusionQuery", NO_UPLOAD},
        {47, "prevMatWorld", NO_UPLOAD},
        {49, "matProj", STAGE_VERTEX},
        {51, "motionBlurFactor", STAGE_PIXEL},
        {66, "specularLightVector", STAGE_VERTEX},
        {74, "materialDiffuse", STAGE_VERTEX},
        {80, "matViewPS", STAGE_PIXEL},
        {82, "fade", STAGE_PIXEL},
        {88, "damageWeights", STAGE_VERTEX},
        {91, "Zfocus", STAGE_PIXEL},
        {94, "rendertargetSize", STAGE_VERTEX},
        {95, "uvOffset", STAGE_PIXEL},
        {98, "screenPosToGrayCameraPosMatrix", STAGE_PIXEL},
        {100, "tex0", NO_UPLOAD},
        {115, "tex15", NO_UPLOAD},
        {116, "texelOffset", STAGE_PIXEL},
    };
    for (const tCase& c : cases) {
        ASSERT_NE(SHADER_CONSTANTS[c.id].name, nullptr) << c.id;
        EXPECT_STREQ(SHADER_CONSTANTS[c.id].name, c.name) << c.id;
        EXPECT_EQ(SHADER_CONSTANTS[c.id].stage, c.stage) << c.name;
    }
    EXPECT_EQ(NUM_PREDEFINED_CONSTANTS, 117u);
    EXPECT_EQ(SHADER_CONSTANTS[UNNAMED_CONSTANT].name, nullptr);
    EXPECT_EQ(UNNAMED_CONSTANT, 99u);
}

TEST(ShaderConstantIds, EveryNamedIdHasItsOwnName)
{
    std::set<std::string> names;
    for (uint32_t id = 0; id < NUM_PREDEFINED_CONSTANTS; ++id) {
        if (id == UNNAMED_CONSTANT)
            continue;
        // A null name must end the test, because building a std::string from a null pointer is
        // undefined.
        ASSERT_NE(SHADER_CONSTANTS[id].name, nullptr) << id;
        EXPECT_TRUE(names.insert(SHADER_CONSTANTS[id].name).second) << SHADER_CONSTANTS[id].name;
    }
    EXPECT_EQ(names.size(), 116u);
}

TEST(ShaderConstantTable, AnIdIsQueuedOnceAndPoppedLastFirst)
{
    cShaderConstantTable table;
    EXPECT_EQ(table.popDirty(), -1);
    table.markDirty(5);
    table.markDirty(82);
    table.markDirty(5);
    table.markDirty(0);
    EXPECT_EQ(table.dirtyCount, 3u);
    // The queue was filled as 5, 82, 0. The second mark of 5 does not move it up, so it still
    // comes out last.
    EXPECT_EQ(drain(table), (std::vector<int32_t>{0, 82, 5}));
    // Popped ids can be queued again.
    table.markDirty(5);
    EXPECT_EQ(drain(table), (std::vector<int32_t>{5}));
}

TEST(ShaderConstantTable, MarkAllUsedQueuesExactlyTheIdsWithHandlesInIdOrder)
{
    cShaderConstantTable table;
    table.handles[3] = 7;
    table.handles[100] = 9;
    table.handles[49] = 8;
    table.markDirty(20);  // no handle: dropped by the full mark
    table.markAllUsedDirty();
    EXPECT_EQ(table.dirtyCount, 3u);
    // The dropped id gets its flag back to 1, the value reset gives an id that is not queued.
    EXPECT_EQ(table.notQueued[20], 1);
    // The handles were set as 3, 100, 49 but are queued as 3, 49, 100, so popping from the end
    // gives 100 first.
    EXPECT_EQ(drain(table), (std::vector<int32_t>{100, 49, 3}));
    // Marking a used id after the full mark still queues it only once.
    table.markAllUsedDirty();
    table.markDirty(49);
    EXPECT_EQ(table.dirtyCount, 3u);
}

TEST(ShaderConstantTable, ResetForgetsHandlesAndQueueButKeepsTheShaders)
{
    cShaderConstantTable table;
    // No shader stands behind this address; the test only compares the pointer before and after
    // the reset.
    auto* fakeShader = reinterpret_cast<platform::cGfxVertexShader*>(&table);
    table.vertexShader = fakeShader;
    table.handles[5] = 1;
    table.markAllUsedDirty();
    table.reset();
    EXPECT_EQ(table.vertexShader, fakeShader);
    EXPECT_EQ(table.handles[5], 0u);
    EXPECT_EQ(table.popDirty(), -1);
    // After a reset the list holds each id at its own index, not zeros.
    for (uint32_t i = 0; i < cShaderConstantTable::NUM_CONSTANTS; ++i) {
        EXPECT_EQ(table.dirtyList[i], i);
        EXPECT_EQ(table.notQueued[i], 1);
    }
}

} // namespace
