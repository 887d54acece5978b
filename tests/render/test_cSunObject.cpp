// The sun and its lens flare: the glow fades with the sun's occlusion query, the flares lie on
// a line through the screen and fade the same way.

#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptComponent.h"
#include "engine/render/cLensFlareParticleEmitter.h"
#include "engine/render/cParticleGeometry.h"
#include "engine/render/cSunObject.h"
#include "engine/script/cNativeStructContainer.h"

#include "render/moduleTestSupport.h"
#include "support/cTestKernelTimer.h"

namespace {

using namespace rendertest;

// The glow: yellow times the visibility the renderer hands it (the glow's near-data factor).
const std::string FLARE_SHADER_TEXT = colorShader("float visibility;\n", "", "float4(1.0, 1.0, 0.0, 1.0)");
// The disc adds nothing in these pictures.
const std::string ADDITIVE_SHADER_TEXT = colorShader("", "", "float4(0.0, 0.0, 0.0, 0.0)");

class SunAndFlare : public RenderModuleTest {
protected:
    void SetUp() override
    {
        RenderModuleTest::SetUp();
        if (HasFatalFailure())
            return;
        // The pixel stage multiplies by the visibility.
        std::string flare = FLARE_SHADER_TEXT;
        flare.replace(flare.find("return color;"), 13, "return color * visibility;");
        folder.write("shaders/flare.shader", flare);
        folder.write("shaders/additive.shader", ADDITIVE_SHADER_TEXT);
        registry.kernel.instance(ClassID::KERNEL_TIMER) = &clock;
        clock.delta = 0.1f;
    }
    void TearDown() override
    {
        sun.reset();
        flare.reset();
        registry.kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
        RenderModuleTest::TearDown();
    }

    static IRenderComponent* renderOf(IObject* object)
    {
        return dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
    }

    // One pass: the sun's resolve reads the query's last answer, the frame asks it anew.
    void frame(IRenderTarget* target)
    {
        sun->resolve();
        for (int child = 0; child < cSunObject::NUM_CHILDS; ++child)
            sun->getChildObject(child)->resolve();
        drawFrame(target);
        renderer->fetchQueryResults();
    }

    uint32_t sunPixel(IRenderTarget* target)
    {
        const glm::ivec2 p = projectedPixel(target, glm::vec3(0, 0, 20));
        return readTarget(target)[p.y * SIZE + p.x];
    }

    cTestKernelTimer clock;
    std::unique_ptr<cSunObject> sun;
    std::unique_ptr<cLensFlareParticleEmitter> flare;
};

TEST_F(SunAndFlare, TheGlowShowsWithAClearLineOfSightAndFadesWhenABoxCoversTheSun)
{
    sun = std::make_unique<cSunObject>();
    sun->getTransform()->setPosition(glm::vec4(0, 0, 20, 1));
    sun->scaleChildGeometry(cSunObject::GLOW, 5.0f);
    IRenderTarget* target = addTarget(SIZE, SIZE);
    target->setCamera(addCamera(glm::vec3(0, 0, -10)));
    for (int child = 0; child < cSunObject::NUM_CHILDS; ++child)
        target->addRenderComponent(renderOf(sun->getChildObject(child)));
    sun->setQueryRenderTarget(target);
    ASSERT_NE(sun->getQueryId(), ISunObject::NO_QUERY);

    for (int i = 0; i < 3; ++i)
        frame(target);
    EXPECT_EQ(sun->getGlowFactor(), 1.0f);
    EXPECT_TRUE(nearColor(sunPixel(target), 0xFFFFFF00));

    // A red box between the camera and the sun: the glow (drawn over it) fades out in half a
    // second, one frame after the query first fails.
    cObject* box = addObject(addBox(1.0f), addTintMaterial(), glm::vec3(0, 0, 0), glm::vec4(1, 0, 0, 1));
    target->addRenderComponent(renderComponentOf(box));
    std::vector<float> factors;
    for (int i = 0; i < 7; ++i) {
        frame(target);
        factors.push_back(sun->getGlowFactor());
    }
    const std::vector<float> expected = {1.0f, 0.8f, 0.6f, 0.4f, 0.2f, 0.0f, 0.0f};
    for (size_t i = 0; i < expected.size(); ++i)
        EXPECT_NEAR(factors[i], expected[i], 1e-4f) << "frame " << i;
    EXPECT_TRUE(nearColor(sunPixel(target), 0xFFFF0000));

    // The box gone, the glow comes back.
    target->removeRenderComponent(renderComponentOf(box));
    for (int i = 0; i < 7; ++i)
        frame(target);
    EXPECT_EQ(sun->getGlowFactor(), 1.0f);
    EXPECT_TRUE(nearColor(sunPixel(target), 0xFFFFFF00));
}

TEST_F(SunAndFlare, TheQueryFollowsItsTargetAndTheDiscTurnsAlongTheSun)
{
    sun = std::make_unique<cSunObject>();
    // Without a query target the glow stays and the renderer is not asked.
    sun->resolve();
    EXPECT_EQ(sun->getGlowFactor(), 1.0f);
    EXPECT_EQ(renderer->getNQuery(), 0);

    IRenderTarget* first = addTarget(SIZE, SIZE);
    IRenderTarget* second = addTarget(SIZE, SIZE);
    sun->setQueryRenderTarget(first);
    const uint8_t id = sun->getQueryId();
    sun->setQueryRenderTarget(first);  // the same target: nothing happens
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(first)->getQueryIds(), std::vector<uint8_t>{id});
    sun->setQueryRenderTarget(second);
    EXPECT_TRUE(dynamic_cast<cRenderTarget*>(first)->getQueryIds().empty());
    EXPECT_EQ(dynamic_cast<cRenderTarget*>(second)->getQueryIds().size(), 1u);
    sun->setQueryRenderTarget(nullptr);
    EXPECT_EQ(sun->getQueryId(), ISunObject::NO_QUERY);
    EXPECT_TRUE(dynamic_cast<cRenderTarget*>(second)->getQueryIds().empty());

    struct tCase {
        glm::vec4 direction;
        glm::vec3 rows[3];
    };
    const tCase cases[] = {
        {{0, 0, 1, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}},
        {{2, 0, 0, 0}, {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}},
        // Straight down has no side from the vertical: it takes x.
        {{0, -3, 0, 0}, {{1, 0, 0}, {0, 0, 1}, {0, -1, 0}}},
    };
    for (const tCase& c : cases) {
        sun->setDirection(c.direction);
        float m[16];
        sun->getChildObject(cSunObject::DISC)->getTransform()->getMatrix(m);
        for (int row = 0; row < 3; ++row)
            for (int k = 0; k < 3; ++k)
                EXPECT_NEAR(m[4 * row + k], c.rows[row][k], 1e-5f) << "row " << row;
    }
}

TEST_F(SunAndFlare, TheFlaresLieOnOneLineAndFadeWithTheQuery)
{
    auto* structs = gKernel->getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    flare = std::make_unique<cLensFlareParticleEmitter>();
    const size_t registered = structs->getNumStructs();
    { cLensFlareParticleEmitter second; }
    EXPECT_EQ(structs->getNumStructs(), registered);

    IScriptComponent* script = flare->getScriptComponent();
    auto* record = static_cast<tLensFlareScriptRecord*>(
        script->getEnvironment()->getParameter("cLensFlareScriptNativeStruct"));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->queryID, IRender::NO_QUERY);
    script->resolve();  // init
    cParticleGeometry* particles = flare->getGeometry();
    ASSERT_EQ(particles->getBufferLength(IGeometry::INDEX_BUFFER), 4u);
    EXPECT_EQ(std::vector<float>(record->uv + 8, record->uv + 16), (std::vector<float>{0.5f, 1, 0.5f, 0, 0.25f, 1, 0.25f, 0}));

    // Without cameras the step leaves the particles where init put them.
    script->resolve();
    EXPECT_EQ(std::vector<float>(record->particlePos, record->particlePos + 16), std::vector<float>(16, 0.0f));

    IRenderTarget* target = addTarget(SIZE, SIZE);
    target->setCamera(addCamera(glm::vec3(0, 0, -10)));
    drawFrame(target);  // the camera's projection is made
    cFixedCamera* hud = addCamera(glm::vec3(0, 0, 0));
    hud->getProjectionMatrix(1.0f, 1.0f, 0.1f, 100.0f);
    const float sunMatrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 3, 2, 20, 1};
    record->sunWorldMatrix = const_cast<float*>(sunMatrix);
    record->camera = static_cast<ICamera*>(cameras.front().get());
    record->hudCamera = static_cast<ICamera*>(hud);
    const float lengths[4] = {0.0f, 0.5f, 1.0f, 2.0f};
    const float images[4] = {0.1f, 0.2f, 0.3f, 0.4f};
    std::copy(lengths, lengths + 4, record->lengthScale);
    std::copy(images, images + 4, record->imageScale);
    {
        // Before the game gives it a query the script asks the renderer nothing.
        cCaptureLog quiet;
        script->resolve();
        EXPECT_FALSE(quiet.contains("ASSERT")) << quiet.all();
        EXPECT_EQ(flare->getVisibility(), 1.0f);
    }
    const float point[3] = {3, 2, 20};
    record->queryID = renderer->addVertexToQuery(point, target);
    drawFrame(target);
    renderer->fetchQueryResults();
    script->resolve();
    EXPECT_EQ(flare->getVisibility(), 1.0f);

    // Flare 0 stands at the HUD camera's position plus its forward axis; the others follow
    // along one unit direction at their lengths.
    auto at = [&](int i) { return glm::vec3(record->particlePos[4 * i], record->particlePos[4 * i + 1], record->particlePos[4 * i + 2]); };
    EXPECT_EQ(at(0), glm::vec3(0, 0, 1));
    const glm::vec3 direction = at(2) - at(0);
    EXPECT_NEAR(glm::length(direction), 1.0f, 1e-4f);
    for (int i = 1; i < 4; ++i) {
        EXPECT_NEAR(glm::length(at(i) - at(0) - lengths[i] * direction), 0.0f, 1e-4f) << i;
        EXPECT_EQ(glm::vec3(record->particleRotSize[4 * i], record->particleRotSize[4 * i + 1],
                            record->particleRotSize[4 * i + 2]),
                  glm::vec3(0, images[i], images[i]));
    }

    // The query point is hidden behind a box: the flares fade by 0.2 a frame of 0.1 seconds.
    target->addRenderComponent(renderComponentOf(addObject(addBox(3.0f), addTintMaterial(), glm::vec3(3, 2, 10))));
    drawFrame(target);
    renderer->fetchQueryResults();
    for (float expected : {0.8f, 0.6f, 0.4f}) {
        script->resolve();
        EXPECT_NEAR(flare->getVisibility(), expected, 1e-4f);
    }

    cCaptureLog log;
    flare->setTexture("flares.kvt");
    flare->setTexture("more.kvt");
    flare->setControlScript(nullptr);
    EXPECT_TRUE(log.contains("ASSERT material->getTextureNumber() == 0"));
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
    EXPECT_EQ(flare->getMaterial()->getNTexture(), 2);
}

} // namespace
