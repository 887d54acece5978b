// The special render targets on the device: sun shadows through the cascaded sun camera and its
// depth-only shadow targets, the cube target's six faces, and the rules of the cube, cascaded,
// gray and white targets.

#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/render/cCubemapCamera.h"
#include "engine/render/cLightComponent.h"
#include "engine/render/cRenderTargetCascadedShadowMap.h"
#include "engine/render/cRenderTargetCube.h"
#include "engine/render/cRenderTargetWhite.h"
#include "engine/render/cWhiteCamera.h"

#include "render/renderTargetTestSupport.h"

#include <memory>
#include <set>

namespace {

using namespace rendertest;

// Shadow casters draw their depth with one material (key -3); every other pass uses the other.
class cShadowLodData : public ILodData {
public:
    cShadowLodData(IGeometry* geometry, IMaterial* material, IMaterial* shadow)
        : geometry(geometry), material(material), shadow(shadow)
    {
    }
    float getOffDistance() override { return FLT_MAX; }
    IGeometry* getGeometry(float) override { return geometry; }
    IMaterial* getMaterial(float key) override { return key == -3.0f ? shadow : material; }

    IGeometry* geometry;
    IMaterial* material;
    IMaterial* shadow;
};

// The diffuse colour, darkened where the shadow map of the pixel's split holds something nearer
// to the sun. The split is chosen by the pixel's projected depth against the split depths.
// The diffuse colour, darkened where the shadow map of the pixel's split holds something nearer
// to the sun. The split is chosen by the pixel's projected depth against the split depths. The
// shadow matrices and split depths are vertex-stage constants: the coordinates in all three
// maps are passed on.
const std::string SHADOWED_SHADER_TEXT = R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4x4 matShadowViewProjSplit1;
float4x4 matShadowViewProjSplit2;
float4x4 matShadowViewProjSplit3;
float4 splitDistances;
float4 materialDiffuse;
sampler2D tex0;
sampler2D tex1;
sampler2D tex2;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 coord0 : TEXCOORD0;
    float4 coord1 : TEXCOORD1;
    float4 coord2 : TEXCOORD2;
    float4 clip : TEXCOORD3;
    float4 splits : TEXCOORD4;
    float4 color : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    float4 world = mul(position, matWorld);
    output.position = mul(mul(world, matView), matProj);
    output.coord0 = mul(world, matShadowViewProjSplit1);
    output.coord1 = mul(world, matShadowViewProjSplit2);
    output.coord2 = mul(world, matShadowViewProjSplit3);
    output.clip = output.position;
    output.splits = splitDistances;
    output.color = materialDiffuse;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    float depth = input.clip.z / input.clip.w;
    float4 coord = input.coord2;
    float stored = tex2D(tex2, coord.xy).r;
    if (depth < input.splits.x) {
        coord = input.coord0;
        stored = tex2D(tex0, coord.xy).r;
    } else if (depth < input.splits.y) {
        coord = input.coord1;
        stored = tex2D(tex1, coord.xy).r;
    }
    float lit = coord.z > stored + 0.01 ? 0.4 : 1.0;
    return float4(input.color.rgb * lit, 1.0);
}
#endif
)";

class SpecialTargets : public RenderTargetTest {
protected:
    // A square ground of half size s at y = 0, facing up.
    cGeometry* addGround(float s)
    {
        geometries.push_back(std::make_unique<cGeometry>());
        cGeometry* ground = geometries.back().get();
        const float corners[4][3] = {{-s, 0, -s}, {-s, 0, s}, {s, 0, s}, {s, 0, -s}};
        for (const auto& corner : corners)
            ground->addVertex(corner);
        ground->addTriangle(0, 1, 2);
        ground->addTriangle(0, 2, 3);
        ground->setStateFlags(IRenderResource::RESOURCE_LOADED);
        return ground;
    }

    cObject* addCaster(IGeometry* geometry, IMaterial* material, IMaterial* shadow, const glm::vec3& position)
    {
        cObject* object = addObject(geometry, material, position);
        shadowLods.push_back(std::make_unique<cShadowLodData>(geometry, material, shadow));
        renderComponentOf(object)->setLodData(shadowLods.back().get());
        return object;
    }

    // The pixel of a world point in a square target read back as its surface.
    static uint32_t pixelOf(IRenderTarget* target, const std::vector<uint32_t>& pixels, uint32_t width,
                            const glm::vec3& world)
    {
        const glm::ivec2 p = projectedPixel(target, world);
        return pixels.at(size_t(p.y) * width + p.x);
    }

    std::vector<std::unique_ptr<cShadowLodData>> shadowLods;
    // Outlives the targets that follow its faces.
    std::unique_ptr<cCubemapCamera> cubeCamera;
};

} // namespace

TEST_F(SpecialTargets, ABoxOnTheGroundCastsTheSunsShadowAndTheShadowFollowsTheSun)
{
    // The main view: 128 x 128, from above and in front of a box standing on the ground.
    cFixedCamera* camera = addCamera(glm::vec3(0, 6, -10), glm::vec3(60, 0, 0));
    camera->getProjectionMatrix(1.0f, renderer->getFov(), cRenderTarget::NEAR_DISTANCE, cRenderTarget::FAR_DISTANCE);
    renderer->setClearColor(0, 0, 0);
    IRenderTarget* main = addTarget(128, 128);
    main->setCamera(camera);

    cLightComponent sunLight;
    cCameraSunCascaded_v2 sun;
    sun.setMainCamera(camera);
    sun.setLight(&sunLight);
    sun.setShadowDistance(60.0f);
    IRenderTarget* splits[3];
    for (uint8_t i = 0; i < 3; ++i) {
        splits[i] = addTarget(256, 256, IRender::RENDER_TARGET_SHADOW_MAP_V2);
        splits[i]->setCamera(sun.getCameraSplitForRender(i));
    }
    main->setShadowTarget1(splits[0]);
    main->setShadowTarget2(splits[1]);
    main->setShadowTarget3(splits[2]);

    cMaterial* depthOnly = addTintMaterial();
    cMaterial* shadowed = addMaterial(addShader(SHADOWED_SHADER_TEXT.c_str()));
    shadowed->setDiffuseR(0.8f);
    shadowed->setDiffuseG(0.8f);
    shadowed->setDiffuseB(0.8f);
    for (ClassID placeholder : {ClassID::PLACEHOLDER_TEXTURE2, ClassID::PLACEHOLDER_TEXTURE3, ClassID::PLACEHOLDER_TEXTURE4})
        shadowed->addTexture(dynamic_cast<ITexture*>(registry.kernel.instance(placeholder)), IMaterial::ADDRESS_CLAMP);
    for (cObject* object : {addCaster(addGround(20.0f), shadowed, depthOnly, glm::vec3(0, 0, 0)),
                            addCaster(addBox(1.0f), shadowed, depthOnly, glm::vec3(0, 1, 0))}) {
        main->addRenderComponent(renderComponentOf(object));
        for (IRenderTarget* split : splits)
            split->addRenderComponent(renderComponentOf(object));
    }

    auto frame = [&](const glm::vec3& towardsSun) {
        float* light = sunLight.getMatrixPointer();
        light[4] = towardsSun.x;
        light[5] = towardsSun.y;
        light[6] = towardsSun.z;
        sun.resolve();
        for (IRenderTarget* split : splits)
            split->resolve();
        drawFrame(main);
        uint32_t width = 0;
        std::vector<uint32_t> pixels = readTarget(main, &width);
        // Beside the box on either side, on the ground in front of its middle.
        return std::pair<int, int>(red(pixelOf(main, pixels, width, glm::vec3(-1.6f, 0, -0.5f))),
                                   red(pixelOf(main, pixels, width, glm::vec3(1.6f, 0, -0.5f))));
    };
    // Lit ground is 0.8 x 255 = 204; shadowed 0.4 of it, 82: at least 80 darker.
    constexpr int LIT = 204, MIN_DARKER = 80;

    // The sun high in +x: the shadow falls towards -x, out to x = -2.
    const auto [westOfBox, eastOfBox] = frame(glm::vec3(1, 2, 0));
    EXPECT_NEAR(eastOfBox, LIT, 3);
    EXPECT_GE(eastOfBox - westOfBox, MIN_DARKER) << westOfBox << " " << eastOfBox;

    // The sun moves over to -x: so does the shadow.
    const auto [westAfter, eastAfter] = frame(glm::vec3(-1, 2, 0));
    EXPECT_NEAR(westAfter, LIT, 3);
    EXPECT_GE(westAfter - eastAfter, MIN_DARKER) << westAfter << " " << eastAfter;
}

TEST_F(SpecialTargets, EachCubeFaceSeesTheBoxOnItsAxis)
{
    renderer->setClearColor(0, 0, 0);
    IRenderTarget* cube = addTarget(32, 32, IRender::RENDER_TARGET_CUBE);
    cubeCamera = std::make_unique<cCubemapCamera>();
    cCubemapCamera& camera = *cubeCamera;
    cube->setCamera(&camera);
    IRenderTarget* faces[6];
    for (uint8_t i = 0; i < 6; ++i) {
        faces[i] = addTarget(32, 32, IRender::RENDER_TARGET_CUBE_FACE);
        cube->addSubRenderTarget(faces[i]);
        faces[i]->setCamera(camera.getFaceCamera(i));
    }
    // +x red, +y green, +z blue, -x yellow, -y cyan, -z magenta, five units out.
    const glm::vec3 axes[6] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {-1, 0, 0}, {0, -1, 0}, {0, 0, -1}};
    const uint32_t colors[6] = {0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFFFF00, 0xFF00FFFF, 0xFFFF00FF};
    cMaterial* tint = addTintMaterial();
    cGeometry* box = addBox(1.0f);
    for (int i = 0; i < 6; ++i) {
        const glm::vec4 color(red(colors[i]) / 255.0f, green(colors[i]) / 255.0f, blue(colors[i]) / 255.0f, 1.0f);
        cRenderComponent* component = renderComponentOf(addObject(box, tint, axes[i] * 5.0f, color));
        cube->addRenderComponent(component);
    }
    // The cube lists nothing itself; every face lists all six.
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(cube)->getNumRenderComponentEntries(), 0u);

    cube->resolve();
    for (int i = 0; i < 6; ++i) {
        camera.getFaceCamera(static_cast<uint8_t>(i))->resolve();
        drawFrame(faces[i]);
        EXPECT_EQ(dynamic_cast<cRenderTarget*>(faces[i])->getNumRenderComponentEntries(), 6u);
        uint32_t width = 0;
        const std::vector<uint32_t> pixels = readTarget(faces[i], &width);
        ASSERT_FALSE(pixels.empty());
        EXPECT_TRUE(nearColor(pixels[16 * width + 16], colors[i])) << "face " << i;
        EXPECT_TRUE(nearColor(pixels[1 * width + 1], 0xFF000000)) << "face " << i;
    }
}

TEST_F(SpecialTargets, TheRendererMakesEachSpecialKindForItsType)
{
    const struct {
        uint8_t type;
        bool (*is)(IRenderTarget*);
    } kinds[] = {
        {IRender::RENDER_TARGET_SHADOW_MAP, [](IRenderTarget* t) { return dynamic_cast<cRenderTargetCascadedShadowMap*>(t) != nullptr; }},
        {IRender::RENDER_TARGET_SHADOW_MAP_V2, [](IRenderTarget* t) { return dynamic_cast<cRenderTargetCascadedShadowMap_v2*>(t) != nullptr; }},
        {IRender::RENDER_TARGET_CUBE, [](IRenderTarget* t) { return dynamic_cast<cRenderTargetCube*>(t) != nullptr; }},
        {IRender::RENDER_TARGET_GRAY_BUFFER, [](IRenderTarget* t) { return dynamic_cast<cRenderTargetGrayBuffer*>(t) != nullptr; }},
        {IRender::RENDER_TARGET_WHITE, [](IRenderTarget* t) { return dynamic_cast<cRenderTargetWhite*>(t) != nullptr; }},
    };
    for (const auto& kind : kinds) {
        IRenderTarget* target = addTarget(16, 16, kind.type);
        ASSERT_NE(target, nullptr);
        EXPECT_TRUE(kind.is(target)) << int(kind.type);
        EXPECT_EQ(target->getType(), kind.type);
    }
    // Three second-form maps in a row take the three cascade indices.
    std::set<uint8_t> indices;
    for (int i = 0; i < 3; ++i)
        indices.insert(dynamic_cast<cRenderTargetCascadedShadowMap_v2*>(
                           addTarget(16, 16, IRender::RENDER_TARGET_SHADOW_MAP_V2))->getCascadeIndex());
    EXPECT_EQ(indices, (std::set<uint8_t>{0, 1, 2}));
}

TEST_F(SpecialTargets, ACascadedMapTakesFourCascadesAndOnlyTheSunCamera)
{
    cCaptureLog log;
    IRenderTarget* map = addTarget(64, 64, IRender::RENDER_TARGET_SHADOW_MAP);
    std::vector<IRenderTarget*> cascades;
    for (int i = 0; i < 5; ++i) {
        cascades.push_back(addTarget(64, 64, IRender::RENDER_TARGET_SHADOW_MAP));
        map->addSubRenderTarget(cascades.back());
    }
    EXPECT_EQ(map->getNumSubRenderTargets(), 4);
    EXPECT_TRUE(log.contains("nSubRenderTarget < MAX_NUM_VIEW_FRUSTUM_SPLIT"));
    EXPECT_EQ(dynamic_cast<cRenderTargetCascadedShadowMap*>(cascades[3])->getCascadeIndex(), 3);

    // A component reaches the map and each cascade.
    cObject* box = addObject(addBox(1.0f), addTintMaterial(), glm::vec3(0.0f));
    map->addRenderComponent(renderComponentOf(box));
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(map)->getNumRenderComponentEntries(), 1u);
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(cascades[2])->getNumRenderComponentEntries(), 1u);
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(cascades[4])->getNumRenderComponentEntries(), 0u);

    map->setCamera(addCamera(glm::vec3(0.0f)));
    map->resolve();
    EXPECT_TRUE(log.contains("camera->classId == ClassID::CAMERA_SUN"));
    cCameraSunCascaded_v2 sun;
    map->setCamera(&sun);
    cascades[0]->setCamera(sun.getCameraSplitForRender(0));
    sun.resolve();
    map->resolve();
    cascades[0]->resolve();
    EXPECT_TRUE(map->isValid());
    map->setCamera(nullptr);
}

TEST_F(SpecialTargets, AWhiteTargetSkipsEveryEmptyCellAndDrawsNothing)
{
    cCaptureLog log;
    IRenderTarget* white = addTarget(32, 32, IRender::RENDER_TARGET_WHITE);
    IRenderTarget* gray = addTarget(32, 32, IRender::RENDER_TARGET_GRAY_BUFFER);
    white->addSubRenderTarget(gray);
    white->addSubRenderTarget(addTarget(32, 32, IRender::RENDER_TARGET_GRAY_BUFFER));
    EXPECT_TRUE(log.contains("nSubRenderTarget == 0"));
    white->addSubRenderTarget(addTarget(32, 32));
    EXPECT_TRUE(log.contains("subRenderTarget->getType() == IRender::RENDER_TARGET_GRAY_BUFFER"));

    cWhiteCamera camera;
    camera.setResolution(2, 2, 1);
    camera.resetGrayCameras();
    white->setCamera(&camera);
    EXPECT_EQ(dynamic_cast<cRenderTargetWhite*>(white)->getWhiteCamera(), &camera);
    white->resolve();
    EXPECT_EQ(log.count("skipped: "), 4);
    EXPECT_TRUE(log.contains("skipped: 1 1 0"));
    white->setCamera(nullptr);
}
