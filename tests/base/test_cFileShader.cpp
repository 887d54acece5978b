/*
 * Checks shaders that read their source from "<name>.shader" and a shader with its source built
 * in. Both kinds register in gShaderFileList when constructed and leave it when destroyed, and
 * reloadShaderFiles() walks that list to load them again. The tests also pin the define list, the
 * messages logged after a failed compile, and the state flags left by success and failure.
 */
#include "engine/base/cErrorShader.h"
#include "engine/base/cFileShader.h"

#include "engine/kernel/cConfigResourceRegistry.h"

#include "base/cConfigTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Creates the kernel object lists before a test body constructs shaders and frees them after its
// local shaders are gone. That order matters because shaders enter and leave gShaderFileList in
// their constructors and destructors.
class FileShader : public ::testing::Test {
protected:
    void SetUp() override { initKernelObjectLists(); }
    void TearDown() override { freeKernelObjectLists(); }

    cConfigTestKernel env;
    cCaptureLog log{ILog::FIELD_KIND | ILog::FIELD_LEVEL | ILog::FIELD_TEXT};
};

TEST_F(FileShader, ReadsNameDotShaderWholeIncludingLineEnds)
{
    // The \r\n pairs must survive, so a read that translates line ends would fail the comparison.
    const std::string source = "#ifdef VERTEX_SHADER\r\nfloat4x4 matWorld;\r\n#endif\r\n";
    env.tmp.write("shaders/car.shader", source);
    cFileShader shader("shaders/car");
    EXPECT_EQ(shader.classId, ClassID::SHADER);
    EXPECT_EQ(shader.getRenderState(), 3);
    shader.preload();
    EXPECT_EQ(shader.getSource(), source);
    EXPECT_EQ(shader.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(FileShader, MissingFileWarnsAndLeavesNoSourceButCountsAsLoaded)
{
    cFileShader shader("shaders/none");
    shader.preload();
    EXPECT_TRUE(log.contains("WRN Failed to open file:shaders/none.shader")) << log.all();
    EXPECT_EQ(shader.getSource(), nullptr);
    // A failed read still sets RESOURCE_LOADED, so callers have to test getSource() to learn
    // whether there is any text.
    EXPECT_EQ(shader.getStateFlags(), IRenderResource::RESOURCE_LOADED);
}

TEST_F(FileShader, DefinesAreKeptOnceEachUpTo255)
{
    cFileShader shader("s");
    shader.addDefine("GLOW");
    shader.addDefine("REFLECTION");
    shader.addDefine("GLOW");
    ASSERT_EQ(shader.getNumDefines(), 2);
    EXPECT_STREQ(shader.getDefines()[0], "GLOW");
    EXPECT_STREQ(shader.getDefines()[1], "REFLECTION");

    // Adds D2 to D254, 253 names on top of the two present, which makes 255. Each name's number
    // equals its index in getDefines().
    for (int i = 2; i < 255; ++i)
        shader.addDefine(("D" + std::to_string(i)).c_str());
    EXPECT_EQ(shader.getNumDefines(), 255);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    // A 256th would wrap the one-byte count.
    shader.addDefine("ONE_TOO_MANY");
    EXPECT_TRUE(log.contains("ASSERT ASSERT nDefine < 255")) << log.all();
    EXPECT_EQ(shader.getNumDefines(), 255);
    EXPECT_STREQ(shader.getDefines()[2], "D2");
    EXPECT_STREQ(shader.getDefines()[254], "D254");
}

TEST_F(FileShader, FailedCompileLogsNameErrorAndEveryDefine)
{
    cFileShader shader("shaders/glass");
    shader.addDefine("REFLECTION");
    shader.addDefine("SHADOW");
    shader.setRenderDebugMessage("line 3: syntax error");
    // The whole list is compared, so the order counts: name, error, then the defines in the order
    // they were added.
    EXPECT_EQ(log.lines, (std::vector<std::string>{
                             "ERR shader compile failed <shaders/glass>\n",
                             "ERR error: line 3: syntax error\n",
                             "DBG_0 DBG define: REFLECTION\n",
                             "DBG_0 DBG define: SHADOW\n",
                         }));
    log.lines.clear();
    shader.print();
    EXPECT_EQ(log.lines, (std::vector<std::string>{"PRINT Shader name=\"shaders/glass\"\n"}));
}

TEST_F(FileShader, ShadersJoinTheShaderFileListAndLeaveItInOrder)
{
    {
        cFileShader a("a");
        cErrorShader error;
        cFileShader b("b");
        ASSERT_EQ(gShaderFileList->count, 3);
        // The error shader takes a place in the same list, between its neighbours, by order of
        // construction.
        EXPECT_EQ(gShaderFileList->items[1], &error);
        {
            cFileShader c("c");
            EXPECT_EQ(gShaderFileList->count, 4);
        }
        EXPECT_EQ(gShaderFileList->items[2], &b);
    }
    EXPECT_EQ(gShaderFileList->count, 0);
}

TEST_F(FileShader, ReloadReadsEveryListedShaderAgain)
{
    env.tmp.write("sky.shader", "old");
    cFileShader sky("sky");
    // This shader is not loaded before the reload, so its RESOURCE_LOADED flag and its single
    // warning below both come from reloadShaderFiles().
    cFileShader gone("gone");
    cErrorShader error;
    sky.preload();
    error.preload();
    // Adds RESOURCE_BINDED to show that a reload renews the text but keeps the other flags.
    sky.setStateFlags(sky.getStateFlags() | IRenderResource::RESOURCE_BINDED);

    env.tmp.write("sky.shader", "new text");
    reloadShaderFiles();
    EXPECT_STREQ(sky.getSource(), "new text");
    EXPECT_EQ(sky.getStateFlags(), IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
    EXPECT_EQ(gone.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_EQ(error.getStateFlags(), IRenderResource::RESOURCE_LOADED);
    EXPECT_STREQ(error.getSource(), cErrorShader::SOURCE);
    EXPECT_EQ(log.count("Failed to open file:gone.shader"), 1) << log.all();
}

TEST_F(FileShader, OverlongPathIsCutTo127Characters)
{
    const std::string path(200, 'p');
    cFileShader shader(path.c_str());
    // Of 200 characters the first 127 are kept. The cut is reported by an error and an assertion,
    // not made silently.
    EXPECT_EQ(shader.getName(), path.substr(0, 127));
    EXPECT_TRUE(log.contains("ERR Buffer too small!")) << log.all();
    EXPECT_TRUE(log.contains("ASSERT ASSERT FAILED")) << log.all();
}

TEST_F(FileShader, ErrorShaderCarriesItsBuiltInSource)
{
    cErrorShader shader;
    EXPECT_EQ(shader.classId, ClassID::SHADER);
    EXPECT_EQ(shader.getRenderState(), 3);
    // The source can be read before preload(), which here just sets RESOURCE_LOADED.
    const std::string source = shader.getSource();
    for (const char* part : {"#ifdef VERTEX_SHADER", "#ifdef PIXEL_SHADER", "float4x4 matWorld;", "float4x4 matView;",
                             "float4x4 matProj;", "mul(mul(mul(input.position, matWorld), matView), matProj)",
                             "sampler tex0;", "tex2D(tex0, texCoord0)", " main("})
        EXPECT_NE(source.find(part), std::string::npos) << part;
    EXPECT_EQ(shader.getStateFlags(), 0);
    shader.preload();
    EXPECT_EQ(shader.getStateFlags(), IRenderResource::RESOURCE_LOADED);

    // No duplicate test, and compile messages are ignored.
    shader.addDefine("GLOW");
    shader.addDefine("GLOW");
    // Adding "GLOW" twice gives two entries, while cFileShader would keep one.
    EXPECT_EQ(shader.getNumDefines(), 2);
    shader.setRenderDebugMessage("failed");
    shader.print();
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

} // namespace
