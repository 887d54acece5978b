// An environment file's fog as the renderer hands it to a shader: near objects keep their
// colour, far ones take the fog's.

#include "engine/base/cConfigReader.h"
#include "engine/base/cEnvironmentConfigResource.h"
#include "engine/kernel/IFileManager.h"

#include "render/renderTargetTestSupport.h"
#include "support/cTempFolder.h"

#include <filesystem>

namespace {

using namespace rendertest;

// Red, blended into the fog colour linearly from objectFogStart over objectFogDistance.
const char* const FOG_SHADER = R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 camPos;
float4 fogColor;
float objectFogStart;
float objectFogDistance;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float distance : TEXCOORD0;
    float3 fog : TEXCOORD1;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    float4 world = mul(position, matWorld);
    output.position = mul(mul(world, matView), matProj);
    output.distance = length(world.xyz - camPos.xyz);
    output.fog = fogColor.rgb;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(float distance : TEXCOORD0, float3 fog : TEXCOORD1) : COLOR0
{
    float amount = saturate((distance - objectFogStart) / objectFogDistance);
    return float4(lerp(float3(1.0, 0.0, 0.0), fog, amount), 1.0);
}
#endif
)";

// Loads fog settings from a file, then draws two red boxes at different distances and reads back
// the pixel at each centre. The shader turns distance into a blend amount clamped to 0 to 1.
TEST_F(RenderTargetTest, EnvironmentFogColoursFarObjectsAndLeavesNearOnes)
{
    cTempFolder folder;
    std::filesystem::create_directories(folder / "ini/environment");
    std::filesystem::copy_file(std::string(KV_TEST_DATA_DIR) + "/fixtures/fog.ini", folder / "ini/environment/fog.ini");
    cWin32FileManager files;
    files.setRootDirectory(folder.path.c_str());
    // The kernel gets a pointer to a local, so the entry is reset at the end of the test.
    registry.kernel.instance(ClassID::FILE_MANAGER) = &files;
    registry.kernel.factory(ClassID::CONFIG_READER) = kernelFactory<cConfigReader>;
    {
        // The resource is destroyed before anything is drawn, so the fog values must outlast it to
        // reach the shader.
        cEnvironmentConfigResource environment;
        environment.setFilename("ini\\environment\\fog.ini");
        environment.load();
    }

    IRenderTarget* target = addTarget(SIZE, SIZE);
    target->setCamera(addCamera(glm::vec3(0, 0, -10)));
    cMaterial* fog = addMaterial(addShader(FOG_SHADER));
    bindMaterialResources(fog, renderer.get());
    // Seen from the camera at z -10, the near box is about 10 units away (2 across, 10 deep) and
    // the far one about 76 (30 across, 70 deep).
    const glm::vec3 nearPlace(-2, 0, 0), farPlace(30, 0, 60);
    // The far box is made six times larger, so it still covers its projected pixel despite the
    // distance.
    for (const glm::vec3& place : {nearPlace, farPlace})
        target->addRenderComponent(renderComponentOf(addObject(addBox(place.z > 0 ? 6.0f : 1.0f), fog, place)));
    drawFrame(target);

    const std::vector<uint32_t> pixels = readTarget(target);
    const glm::ivec2 nearPixel = projectedPixel(target, nearPlace), farPixel = projectedPixel(target, farPlace);
    ASSERT_FALSE(pixels.empty());
    // Still pure red within the tolerance, so the blend amount here is about 0.
    EXPECT_TRUE(nearColor(pixels[nearPixel.y * SIZE + nearPixel.x], 0xFFFF0000, 8));
    // Pure blue means the amount has reached 1: no red is left and the fog colour stands alone.
    EXPECT_TRUE(nearColor(pixels[farPixel.y * SIZE + farPixel.x], 0xFF0000FF, 8));
    registry.kernel.instance(ClassID::FILE_MANAGER) = nullptr;
}

} // namespace
