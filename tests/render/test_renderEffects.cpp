// Effect geometry drawn by render state: polygon emitter strips, particles (and lens flares),
// sparks. The geometries have the emitters' shape; the scripts' writes are made by the test.

#include "render/renderTestSupport.h"
#include "render/testGeometry.h"

#include <cmath>

namespace {

using namespace rendertest;

// The colour is the vertex's (texture-coordinate set 1).
const std::string EFFECT_SHADER_TEXT = colorShader("", ", float2 uv : TEXCOORD0, float4 color : TEXCOORD1", "color");
const char* const EFFECT_SHADER = EFFECT_SHADER_TEXT.c_str();

// The same, coloured by the vertex's texture coordinate: (u, v, 0).
const std::string UV_SHADER_TEXT =
    colorShader("", ", float2 uv : TEXCOORD0, float4 color : TEXCOORD1", "float4(uv.x, uv.y, 0.0, 1.0)");
const char* const UV_SHADER = UV_SHADER_TEXT.c_str();

constexpr float RED_RGBA[4] = {1, 0, 0, 1};
constexpr float GREEN_RGBA[4] = {0, 1, 0, 1};

class RenderEffects : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        // World x, y to pixels with y growing upwards, as the game's cameras see the world:
        // pixel (x, SIZE - y). Depth z / 100.
        const float yUp[16] = {2.0f / SIZE, 0, 0, 0, 0, 2.0f / SIZE, 0, 0, 0, 0, 0.01f, 0, -1, -1, 0, 1};
        renderer->setProjectionMatrix(yUp);
    }

    cTestGeometry* addEffectGeometry(void (*make)(cTestGeometry&))
    {
        effectGeometries.push_back(std::make_unique<cTestGeometry>());
        make(*effectGeometries.back());
        return effectGeometries.back().get();
    }

    void drawEffect(cTestGeometry* geometry, int32_t renderState, const char* shader = EFFECT_SHADER)
    {
        static constexpr float WHITE[4] = {1, 1, 1, 1};
        if (!(geometry->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            renderer->bindGeometry(geometry);
        cMaterial* material = addMaterial(addShader(shader), renderState);
        bindMaterialResources(material, renderer.get());
        renderComponent(IDENTITY, renderer.get(), WHITE, nullptr, nullptr, nullptr, nullptr, nullptr, geometry,
                        material);
    }

    static void setParticle(cTestGeometry* geometry, uint32_t i, float x, float y, float z, float width, float height,
                            float angle, const float* color)
    {
        float* position = &geometry->positions.data[i * 4];
        position[0] = x, position[1] = y, position[2] = z;
        float* size = &geometry->sets[2].data[i * 4];
        size[0] = angle, size[1] = width, size[2] = height;
        std::copy(color, color + 4, &geometry->sets[1].data[i * 4]);
    }

    // Pixel (x, y) of a world point (x, y) in the y-up projection.
    uint32_t worldPixel(float x, float y) { return pixel(static_cast<uint32_t>(x), static_cast<uint32_t>(SIZE - y)); }

    std::vector<std::unique_ptr<cTestGeometry>> effectGeometries;
};

// ---------------------------------------------------------------------------------------------
// Particles

TEST_F(RenderEffects, ParticlesAreQuadsOfTheirSizeAroundTheirPosition)
{
    for (const int32_t state : {PARTICLE, LENS_FLARE}) {
        SCOPED_TRACE(state);
        clear(0xFF000000);
        cTestGeometry* particles = addEffectGeometry(makeParticleGeometry);
        setParticle(particles, 0, 16, 16, 10, 12, 8, 1.0f, RED_RGBA);
        setParticle(particles, 1, 44, 44, 10, 8, 8, 1.0f, GREEN_RGBA);
        particles->indexLength = 2;
        drawEffect(particles, state);
        EXPECT_TRUE(nearColor(worldPixel(16, 16), 0xFFFF0000));
        EXPECT_TRUE(nearColor(worldPixel(21, 18), 0xFFFF0000));
        EXPECT_TRUE(nearColor(worldPixel(24, 16), 0xFF000000));  // beyond half the width
        EXPECT_TRUE(nearColor(worldPixel(16, 22), 0xFF000000));  // beyond half the height
        EXPECT_TRUE(nearColor(worldPixel(44, 44), 0xFF00FF00));
    }
}

TEST_F(RenderEffects, AParticleIsRotatedUnlessItsAngleIsExactlyOne)
{
    struct tCase {
        float angle;
        bool standing;  // the long side along y
    };
    for (const tCase c : {tCase{1.0f, false}, tCase{0.0f, false}, tCase{static_cast<float>(M_PI / 2), true}}) {
        SCOPED_TRACE(c.angle);
        clear(0xFF000000);
        cTestGeometry* particles = addEffectGeometry(makeParticleGeometry);
        setParticle(particles, 0, 32, 32, 10, 30, 4, c.angle, RED_RGBA);
        particles->indexLength = 1;
        drawEffect(particles, PARTICLE);
        EXPECT_TRUE(nearColor(worldPixel(32, 32), 0xFFFF0000));
        EXPECT_TRUE(nearColor(worldPixel(44, 32), c.standing ? 0xFF000000 : 0xFFFF0000));
        EXPECT_TRUE(nearColor(worldPixel(32, 44), c.standing ? 0xFFFF0000 : 0xFF000000));
    }
}

TEST_F(RenderEffects, ParticleCornersTakeTheirTextureRectangleCorners)
{
    cTestGeometry* particles = addEffectGeometry(makeParticleGeometry);
    setParticle(particles, 0, 32, 32, 10, 40, 40, 1.0f, RED_RGBA);
    particles->indexLength = 1;
    drawEffect(particles, PARTICLE, UV_SHADER);
    // Corners (+w, +h) (1, 1), (+w, -h) (1, 0), (-w, +h) (0, 1), (-w, -h) (0, 0).
    EXPECT_TRUE(nearColor(worldPixel(50, 50), 0xFFFFFF00, 40));
    EXPECT_TRUE(nearColor(worldPixel(50, 14), 0xFFFF0000, 40));
    EXPECT_TRUE(nearColor(worldPixel(14, 50), 0xFF00FF00, 40));
    EXPECT_TRUE(nearColor(worldPixel(14, 14), 0xFF000000, 40));
}

TEST_F(RenderEffects, ParticlesAreDrawnFarthestFromTheCameraFirst)
{
    // Listed near first: unsorted, the far one would cover it.
    cTestGeometry* particles = addEffectGeometry(makeParticleGeometry);
    setParticle(particles, 0, 32, 32, 10, 20, 20, 1.0f, RED_RGBA);
    setParticle(particles, 1, 32, 32, 60, 20, 20, 1.0f, GREEN_RGBA);
    particles->indexLength = 2;
    drawEffect(particles, PARTICLE);
    EXPECT_TRUE(nearColor(worldPixel(32, 32), 0xFFFF0000));

    // The camera moved behind the far one, looking back (view = translation by minus its
    // position; depth grows the other way).
    clear(0xFF000000);
    const std::vector<float> view = translation(0, 0, -100);
    renderer->setViewMatrix(view.data());
    const float lookingBack[16] = {2.0f / SIZE, 0, 0, 0, 0, 2.0f / SIZE, 0, 0, 0, 0, -0.01f, 0, -1, -1, 0, 1};
    renderer->setProjectionMatrix(lookingBack);
    drawEffect(particles, PARTICLE);
    EXPECT_TRUE(nearColor(worldPixel(32, 32), 0xFF00FF00));
}

TEST_F(RenderEffects, ACountBeyondTheArraysDrawsTheFirstThousandParticles)
{
    cTestGeometry* particles = addEffectGeometry(makeParticleGeometry);
    for (uint32_t i = 0; i < 1000; ++i)
        setParticle(particles, i, 32, 32, 10, 8, 8, 1.0f, RED_RGBA);
    particles->indexLength = 5000;
    drawEffect(particles, PARTICLE);
    EXPECT_TRUE(nearColor(worldPixel(32, 32), 0xFFFF0000));
}

TEST_F(RenderEffects, AnEmitterWithoutParticlesDrawsNothing)
{
    cTestGeometry* particles = addEffectGeometry(makeParticleGeometry);
    setParticle(particles, 0, 32, 32, 10, 20, 20, 1.0f, RED_RGBA);
    drawEffect(particles, PARTICLE);
    EXPECT_TRUE(nearColor(worldPixel(32, 32), 0xFF000000));
}

TEST_F(RenderEffects, EffectMaterialsOnPlainGeometryDrawNothing)
{
    cCaptureLog log;
    // The quad's static buffer stays as it was: drawn plainly afterwards, it is whole.
    cGeometry* quad = addQuad(16, 0.5f, false);
    static constexpr float WHITE[4] = {1, 1, 1, 1};
    renderer->bindGeometry(quad);
    cMaterial* particle = addMaterial(addShader(TINT_SHADER), PARTICLE);
    bindMaterialResources(particle, renderer.get());
    renderComponent(translation(8, 8).data(), renderer.get(), WHITE, nullptr, nullptr, nullptr, nullptr, nullptr,
                    quad, particle);
    EXPECT_TRUE(nearColor(worldPixel(12, 12), 0xFF000000));
    EXPECT_TRUE(log.contains("ASSERT activeGeometry->getVertexLayout() == IGeometry::LAYOUT_DYNAMIC"));

    draw(quad, addMaterial(addShader(TINT_SHADER)), translation(8, 8));
    EXPECT_TRUE(nearColor(worldPixel(12, 12), 0xFFFFFFFF));
    EXPECT_TRUE(nearColor(worldPixel(22, 22), 0xFFFFFFFF));
}

// ---------------------------------------------------------------------------------------------
// Polygon emitter strips

class RenderPolygonEmitter : public RenderEffects {
protected:
    static constexpr float START = 1.0e9f;
    static constexpr float END = 2.0e9f;
    static constexpr float UNIT = 20.0f;  // pixels per world unit
    static constexpr float Z = 1.6f;      // the strips lie along x at this z

    void SetUp() override
    {
        RenderEffects::SetUp();
        // From above: world x to pixel x, world z to pixel y growing upwards, UNIT pixels a unit.
        const float s = 2.0f * UNIT / SIZE;
        const float top[16] = {s, 0, 0, 0, 0, 0, 0, 0, 0, s, 0, 0, -1, -1, 0.5f, 1};
        renderer->setProjectionMatrix(top);
        emitter = addEffectGeometry(makeParticleGeometry);
        for (uint32_t i = 0; i < 1000; ++i)
            std::copy(RED_RGBA, RED_RGBA + 4, &emitter->sets[1].data[i * 4]);
    }

    void setPoint(uint32_t segment, float x) { emitter->positions.data[segment * 4] = x, setZ(segment); }
    void setZ(uint32_t segment) { emitter->positions.data[segment * 4 + 2] = Z; }
    // Whether the strip covers world x on its line.
    bool covered(float x) { return nearColor(pixel(static_cast<uint32_t>(x * UNIT), SIZE - Z * UNIT), 0xFFFF0000); }

    cTestGeometry* emitter = nullptr;
};

TEST_F(RenderPolygonEmitter, AStripRunsFromThePointAfterItsStartToItsEnd)
{
    setPoint(0, START);
    const float xs[5] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
    for (uint32_t i = 0; i < 5; ++i)
        setPoint(1 + i, xs[i]);
    setPoint(6, END);
    drawEffect(emitter, POLYGON_EMITTER);
    EXPECT_TRUE(covered(0.75f));
    EXPECT_TRUE(covered(2.25f));
    EXPECT_FALSE(covered(0.25f));
    EXPECT_FALSE(covered(2.75f));
    // 0.2 either side of the line.
    EXPECT_TRUE(nearColor(pixel(30, static_cast<uint32_t>(SIZE - (Z + 0.15f) * UNIT)), 0xFFFF0000));
    EXPECT_TRUE(nearColor(pixel(30, static_cast<uint32_t>(SIZE - (Z + 0.3f) * UNIT)), 0xFF000000));
}

TEST_F(RenderPolygonEmitter, AStripWrappingPastTheEndOfTheRingIsDrawnInTwoPieces)
{
    setPoint(996, START);
    const uint32_t segments[5] = {997, 998, 999, 0, 1};
    const float xs[5] = {0.5f, 1.0f, 1.5f, 2.0f, 2.5f};
    for (uint32_t i = 0; i < 5; ++i)
        setPoint(segments[i], xs[i]);
    setPoint(2, END);
    drawEffect(emitter, POLYGON_EMITTER);
    EXPECT_TRUE(covered(0.75f));  // before the ring's end
    EXPECT_TRUE(covered(1.75f));  // across it
    EXPECT_TRUE(covered(2.25f));  // after it
    EXPECT_FALSE(covered(2.75f));
}

TEST_F(RenderPolygonEmitter, SeveralStripsAreDrawnEach)
{
    setPoint(10, START), setPoint(11, 0.2f), setPoint(12, 0.6f), setPoint(13, 1.0f), setPoint(14, END);
    setPoint(20, START), setPoint(21, 2.0f), setPoint(22, 2.4f), setPoint(23, 2.8f), setPoint(24, END);
    drawEffect(emitter, POLYGON_EMITTER);
    EXPECT_TRUE(covered(0.8f));
    EXPECT_FALSE(covered(1.5f));
    EXPECT_TRUE(covered(2.6f));
}

TEST_F(RenderPolygonEmitter, UnbalancedMarkersSkipTheFrame)
{
    cCaptureLog log;
    // A second start before the first strip ended.
    setPoint(10, START), setPoint(11, 0.5f), setPoint(12, 1.0f), setPoint(13, 1.5f);
    setPoint(20, START), setPoint(21, 2.0f), setPoint(22, 2.5f);
    drawEffect(emitter, POLYGON_EMITTER);
    EXPECT_TRUE(log.contains("nStartIndex is not equal to nEndIndex! Skipping render polygonEmitter for this frame!"));
    EXPECT_FALSE(covered(0.75f));
    EXPECT_FALSE(covered(2.25f));
}

// ---------------------------------------------------------------------------------------------
// Sparks

class RenderSparks : public RenderEffects {
protected:
    void SetUp() override
    {
        RenderEffects::SetUp();
        // The camera far in front, level with the sparks: their sides face up and down.
        const std::vector<float> view = translation(0, -32, 1000);
        renderer->setViewMatrix(view.data());
        const float yUp[16] = {2.0f / SIZE, 0, 0, 0, 0, 2.0f / SIZE, 0, 0, 0, 0, 0.0005f, 0, -1, 0, 0, 1};
        renderer->setProjectionMatrix(yUp);
        sparks = addEffectGeometry(makeSparkGeometry);
        for (uint32_t i = 0; i < 1000; ++i) {
            std::copy(GREEN_RGBA, GREEN_RGBA + 4, &sparks->sets[1].data[i * 4]);
            sparks->sets[2].data[i] = 3.0f;
        }
    }

    // Point i at (x, y).
    void setPoint(uint32_t i, float x, float y)
    {
        sparks->positions.data[i * 4] = x;
        sparks->positions.data[i * 4 + 1] = y;
    }

    cTestGeometry* sparks = nullptr;
};

TEST_F(RenderSparks, TenPointsMakeOneSparkTrail)
{
    for (uint32_t i = 0; i < 10; ++i)
        setPoint(i, 6.0f + 5.0f * i, 40.0f);
    for (uint32_t i = 10; i < 20; ++i)
        setPoint(i, 6.0f + 5.0f * (i - 10), 20.0f);
    sparks->indexLength = 20;
    drawEffect(sparks, SPARK_EMITTER);
    EXPECT_TRUE(nearColor(worldPixel(30, 40), 0xFF00FF00));
    EXPECT_TRUE(nearColor(worldPixel(30, 42), 0xFF00FF00));  // the width is 3 either side
    EXPECT_TRUE(nearColor(worldPixel(30, 45), 0xFF000000));
    EXPECT_TRUE(nearColor(worldPixel(30, 20), 0xFF00FF00));
    // No quad joins the last point of one spark to the first of the next.
    EXPECT_TRUE(nearColor(worldPixel(30, 30), 0xFF000000));
}

TEST_F(RenderSparks, ASparkEndsWhereTwoPointsCoincide)
{
    for (uint32_t i = 0; i < 10; ++i)
        setPoint(i, 6.0f + 5.0f * i, 40.0f);
    setPoint(5, 6.0f + 5.0f * 4, 40.0f);  // point 5 on point 4
    for (uint32_t i = 10; i < 20; ++i)
        setPoint(i, 6.0f + 5.0f * (i - 10), 20.0f);
    sparks->indexLength = 20;
    drawEffect(sparks, SPARK_EMITTER);
    EXPECT_TRUE(nearColor(worldPixel(18, 40), 0xFF00FF00));
    EXPECT_TRUE(nearColor(worldPixel(40, 40), 0xFF000000));
    EXPECT_TRUE(nearColor(worldPixel(40, 20), 0xFF00FF00));  // the next spark is whole
}

} // namespace
