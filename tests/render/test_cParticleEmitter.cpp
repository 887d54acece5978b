// The effect emitters fed by scripts: the script receives the geometry's arrays, writes
// particles into them, and the renderer draws them where their numbers put them.

#include "engine/base/IScriptComponent.h"
#include "engine/base/cLodData.h"
#include "engine/base/cShaderManager.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cParticleEmitter.h"
#include "engine/render/cParticleGeometry.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include "render/moduleTestSupport.h"

#include <cstddef>

namespace {

using namespace rendertest;

// The smoke script's record: what an emitter hands a script.
struct tSmokeRecord {
    // Four floats a particle: the script writes x, y and z at i * 4 and leaves the fourth alone,
    // so particle 2 starts at float 8.
    float* particlePos;
    float* particleColor;
    float* particleRotSize;
    // Points at the geometry's own counter, not at a copy: a number written here is at once the
    // number of particles the geometry answers for.
    uint32_t* nParticle;
    // Held by value, unlike the arrays around it: the sixteen floats lie in the record itself and
    // are kept up to date from the object's transform.
    float objectMatrix[16];
    // The spark emitter's pair: it hands out its sizes and its counter under these two names,
    // where the particle and polygon emitters use nParticle for the count.
    float* particleSize;
    uint32_t* particleNum;
};

// Describes tSmokeRecord member by member, each with its type as a string. A member added to the
// record needs its line here too, in the same place, or the description no longer matches the
// memory the script casts to the record.
class cSmokeNativeStruct : public NativeStruct {
public:
    cSmokeNativeStruct() : NativeStruct("cSmokeNativeStruct", sizeof(tSmokeRecord))
    {
        NATIVE_STRUCT_MEMBER(tSmokeRecord, particlePos, "float*");
        NATIVE_STRUCT_MEMBER(tSmokeRecord, particleColor, "float*");
        NATIVE_STRUCT_MEMBER(tSmokeRecord, particleRotSize, "float*");
        NATIVE_STRUCT_MEMBER(tSmokeRecord, nParticle, "uint32*");
        NATIVE_STRUCT_MEMBER(tSmokeRecord, objectMatrix, "float[16]");
        NATIVE_STRUCT_MEMBER(tSmokeRecord, particleSize, "float*");
        NATIVE_STRUCT_MEMBER(tSmokeRecord, particleNum, "uint32*");
        addTailPadding();
    }
};

// Each step puts N red particles of one unit at places drawn from the engine's generator with
// a fixed seed, x and y from -3 to 3 on the plane z = 0.
class cSmokeScript : public IScript {
public:
    static constexpr uint32_t N = 5;
    static constexpr uint32_t SEED = 1234;

    // The name has to be the one the fixture registers the struct under, and the one getParameter
    // is asked for in step() and record().
    IScriptEnvironment* createEnvironment() override { return createNativeStructEnvironment("cSmokeNativeStruct"); }
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment* environment) override
    {
        auto* record = static_cast<tSmokeRecord*>(environment->getParameter("cSmokeNativeStruct"));
        // Without a position array and a counter there is nowhere to write, so the step leaves
        // everything as it is.
        if (!record || !record->particlePos || !record->nParticle)
            return;
        // Seeding anew in every step gives the same five places each time. It also lets a test
        // seed the generator itself and draw the same places again, to know where the particles
        // must be.
        kvSrand(SEED);
        for (uint32_t i = 0; i < N; ++i) {
            const glm::vec2 place = nextPlace();
            float* position = record->particlePos + i * 4;
            position[0] = place.x, position[1] = place.y, position[2] = 0.0f;
            const float red[4] = {1, 0, 0, 1};
            std::copy(red, red + 4, record->particleColor + i * 4);
            const float rotationAndSize[4] = {1.0f, 1.0f, 1.0f, 0.0f};  // an angle of 1: unrotated
            std::copy(rotationAndSize, rotationAndSize + 4, record->particleRotSize + i * 4);
        }
        *record->nParticle = N;
    }
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    // Shared by the script and the test, so that both turn the generator's numbers into places
    // alike. A draw of 0 gives -3 and one of KV_RAND_MAX gives 3. x and y are drawn in two
    // statements because the order in which function arguments are evaluated is not fixed.
    static glm::vec2 nextPlace()
    {
        const float x = static_cast<float>(kvRand()) / KV_RAND_MAX * 6.0f - 3.0f;
        const float y = static_cast<float>(kvRand()) / KV_RAND_MAX * 6.0f - 3.0f;
        return glm::vec2(x, y);
    }
};

// The colour of the vertex (texture-coordinate set 1), placed by the matrices.
const std::string EMITTER_SHADER_TEXT = colorShader("", ", float2 uv : TEXCOORD0, float4 color : TEXCOORD1", "color");

class Emitters : public RenderModuleTest {
protected:
    void SetUp() override
    {
        RenderModuleTest::SetUp();
        // A fatal failure in the base's SetUp only returns from that function, so it has to be
        // asked for here before its folder and kernel are used.
        if (HasFatalFailure())
            return;
        // All three emitters get the same simple shader under their own file names, written before
        // a test makes an emitter.
        for (const char* name : {"particle", "polygonemitter", "sparkemitter"})
            folder.write(std::string("shaders/") + name + ".shader", EMITTER_SHADER_TEXT);
        structs()->registerStruct(new cSmokeNativeStruct, "cSmokeNativeStruct");
    }
    void TearDown() override
    {
        // The script component goes first, then the emitters, and both before the base tears down.
        // Left to the fixture's destructor, they would be released only after the base's TearDown
        // had run.
        script.reset();
        emitters.clear();
        RenderModuleTest::TearDown();
    }

    static cNativeStructContainer* structs()
    {
        return gKernel->getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    }

    // The fixture owns what the kernel made; the caller gets a plain pointer, null if the object
    // is not a T.
    template <class T> T* addEmitter(ClassID id)
    {
        emitters.emplace_back(gKernel->get(id));
        return dynamic_cast<T*>(emitters.back().get());
    }

    // The smoke script on a new script component.
    IScriptComponent* smokeScript()
    {
        // A second call in one test destroys the holder of the first, so record() answers for the
        // latest script only.
        script = std::make_unique<cScriptComponentHolder>();
        return script->component;
    }

    struct cScriptComponentHolder {
        cScriptComponentHolder()
        {
            component = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
            component->setResource(&resource);
        }
        // The body runs before the members are destroyed, so the component is released while the
        // resource it uses still exists.
        ~cScriptComponentHolder() { releaseObject(component); }
        IScriptResource resource{new cSmokeScript};
        IScriptComponent* component;
    };

    // The same record the script's step receives. A test that writes through its pointers
    // therefore acts as the script would. It needs smokeScript() to have been called, and
    // setControlScript() for the pointers to be the emitter's.
    tSmokeRecord* record()
    {
        return static_cast<tSmokeRecord*>(script->component->getEnvironment()->getParameter("cSmokeNativeStruct"));
    }

    std::vector<std::unique_ptr<IBase>> emitters;
    std::unique_ptr<cScriptComponentHolder> script;
};

// Runs the script for one step, draws, then draws the same places again from the same seed: each
// centre must be red, and every pixel away from all particles must be black.
TEST_F(Emitters, ASeededScriptsParticlesAreDrawnWhereItPutsThem)
{
    auto* emitter = addEmitter<cParticleEmitter>(ClassID::PARTICLE_EMITTER);
    ASSERT_NE(emitter, nullptr);
    IObject* object = emitter->getObject();
    EXPECT_EQ(emitter->getGeometry()->getBufferLength(IGeometry::INDEX_BUFFER), 0u);

    // Puts the component into the object's script slot and fills the script's record with the
    // addresses of the geometry's arrays and counter.
    emitter->setControlScript(smokeScript());
    EXPECT_EQ(object->getComponent(IObject::SCRIPT_COMPONENT_SLOT), script->component);
    EXPECT_EQ(record()->nParticle, emitter->getGeometry()->getCountAddress());
    object->getTransform()->setPosition(glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(record()->objectMatrix[15], 1.0f);  // follows the object's world matrix

    IRenderTarget* target = addTarget(SIZE, SIZE);
    target->setCamera(addCamera(glm::vec3(0, 0, -10)));
    target->addRenderComponent(renderComponentOf(static_cast<cObject*>(object)));
    object->resolve();
    script->component->resolve();  // init
    // The first resolve only initialises, which writes nothing here. Without this second one the
    // count would still be 0 and nothing would be drawn.
    script->component->resolve();  // step
    ASSERT_EQ(emitter->getGeometry()->getBufferLength(IGeometry::INDEX_BUFFER), cSmokeScript::N);
    drawFrame(target);
    drawFrame(target);  // the material's resources come in on the first frame

    const std::vector<uint32_t> pixels = readTarget(target);
    // Fatal on a mismatch, because the loops below index the pixels by SIZE.
    ASSERT_EQ(pixels.size(), size_t(SIZE) * SIZE);
    kvSrand(cSmokeScript::SEED);
    std::vector<bool> covered(pixels.size(), false);
    for (uint32_t i = 0; i < cSmokeScript::N; ++i) {
        const glm::vec2 place = cSmokeScript::nextPlace();
        const glm::ivec2 p = projectedPixel(target, glm::vec3(place, 0.0f));
        EXPECT_TRUE(nearColor(pixels[p.y * SIZE + p.x], 0xFFFF0000)) << "particle " << i;
        // Half a unit around the centre is the particle's.
        const glm::ivec2 low = projectedPixel(target, glm::vec3(place - 0.6f, 0.0f));
        // Rows count downwards on the screen, so the corner with the larger y has the smaller row:
        // the loop runs from high.y to low.y. The 0.6 leaves a tenth of a unit beyond the
        // particle's half for pixels on its edge.
        const glm::ivec2 high = projectedPixel(target, glm::vec3(place + 0.6f, 0.0f));
        // A place at 3 reaches to 3.6 with its margin, which may lie off the target; the limits
        // keep the indices inside the picture.
        for (int y = std::max(0, high.y); y <= std::min(int(SIZE) - 1, low.y); ++y)
            for (int x = std::max(0, low.x); x <= std::min(int(SIZE) - 1, high.x); ++x)
                covered[y * SIZE + x] = true;
    }
    // Nothing is drawn anywhere else.
    int strays = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        strays += !covered[i] && !nearColor(pixels[i], 0xFF000000, 8);
    EXPECT_EQ(strays, 0);
}

// No script is stepped here: the test reads the addresses each emitter put into the record and
// writes the counts through them by hand.
TEST_F(Emitters, EachEmitterHandsItsScriptItsOwnArraysAndCountsBeyondThemAreHeld)
{
    auto* polygon = addEmitter<cPolygonEmitter>(ClassID::POLYGON_EMITTER);
    polygon->setControlScript(smokeScript());
    EXPECT_EQ(record()->particlePos, polygon->getGeometry()->getPositions());
    EXPECT_EQ(record()->particleRotSize, nullptr);  // not the polygon emitter's
    EXPECT_STREQ(polygon->getObject()->getName(), "PolygonEmitter object");
    *record()->nParticle = 5000;
    // Writing through the pointer runs no code of the geometry, so the limit has to be applied
    // when the length is asked for: 5000 comes back as MAX_PARTICLES.
    EXPECT_EQ(polygon->getGeometry()->getBufferLength(IGeometry::INDEX_BUFFER), cParticleGeometry::MAX_PARTICLES);

    auto* spark = addEmitter<cSparkEmitter>(ClassID::SPARK_EMITTER);
    spark->setControlScript(smokeScript());
    EXPECT_EQ(record()->particleSize, spark->getGeometry()->getSizes());
    EXPECT_EQ(record()->particleNum, spark->getGeometry()->getCountAddress());
    *record()->particleNum = 4000000000u;
    // 4000000000 does not fit a signed 32-bit number, where it would turn into -294967296 and slip
    // under an upper limit. The comparison has to be unsigned.
    EXPECT_EQ(spark->getGeometry()->getBufferLength(IGeometry::INDEX_BUFFER), cSparkEmitterGeometry::MAX_POINTS);
    EXPECT_STREQ(spark->getRenderComponent()->getName(), "PolygonEmitter renderComponent");

    // Each draws with its shader's render state; every particle starts with the full texture.
    EXPECT_EQ(polygon->getMaterial()->getRenderState(), POLYGON_EMITTER);
    auto* particle = addEmitter<cParticleEmitter>(ClassID::PARTICLE_EMITTER);
    EXPECT_EQ(particle->getMaterial()->getRenderState(), PARTICLE);
    const float* uv = static_cast<const float*>(particle->getGeometry()->getBuffer(IGeometry::PROPERTY_BUFFER, 0));
    // Eight floats a particle, two for each of four corners. Particle 999 takes floats 7992 to
    // 7999, which shows that the table is filled far beyond the first particles before any script
    // has run.
    EXPECT_EQ(std::vector<float>(uv + 8 * 999, uv + 8 * 1000), (std::vector<float>{1, 1, 1, 0, 0, 1, 0, 0}));
}

TEST_F(Emitters, ASoftParticleEmitterSamplesTheDepthTarget)
{
    auto* emitter = addEmitter<cParticleEmitter>(ClassID::PARTICLE_EMITTER);
    cCaptureLog log;
    emitter->setDepthRenderTarget(nullptr);
    EXPECT_TRUE(log.contains("ASSERT depthRenderTarget != NULL"));
    IRenderTarget* depth = addTarget(SIZE, SIZE);
    emitter->setDepthRenderTarget(depth);
    // The depth target's texture becomes the second one, at index 1, and the shader gets the one
    // define that goes with it. The null refused before has added neither.
    ASSERT_EQ(emitter->getMaterial()->getNTexture(), 2);
    EXPECT_EQ(emitter->getMaterial()->getTexture(1), depth->getTexture());
    IShader* shader = emitter->getMaterial()->getShader();
    ASSERT_EQ(shader->getNumDefines(), 1);
    EXPECT_STREQ(shader->getDefines()[0], "SOFT_PARTICLE");
}

} // namespace
