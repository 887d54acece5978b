// The per-draw values behind the shader constants: light banks, the motion-blur history,
// the setters' marks in the active shader's dirty list.

#include "engine/base/ILightComponent.h"
#include "engine/base/IHistoryComponent.h"
#include "engine/base/IRenderComponent.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/render/tDamageData.h"
#include "engine/render/tLightData.h"

#include "render/renderTestSupport.h"

#include <glm/gtc/type_ptr.hpp>

#include <cfloat>
#include <set>

namespace {

using namespace rendertest;
using Renderer = cWin32DX9Render;

// A light with plain public values, so a test can change one between two calls and see whether the
// renderer reads it again.
class cTestLight : public ILightComponent {
public:
    cTestLight(glm::vec3 direction, glm::vec3 position, glm::vec3 color, float energy, bool specular = false)
        : color(color), energy(energy), specular(specular)
    {
        // The direction goes into row 1 of the matrix and the position into row 3, where the
        // renderer is expected to find them. The direction is stored as given, without normalising
        // it.
        matrix[4] = direction.x;
        matrix[5] = direction.y;
        matrix[6] = direction.z;
        matrix[12] = position.x;
        matrix[13] = position.y;
        matrix[14] = position.z;
        matrix[15] = 1.0f;
    }
    bool resolve() override { return true; }
    void setObject(IObject*) override {}
    // Hands out the live array: a change to matrix after construction is seen at the next read,
    // which the moved lamp below relies on.
    float* getMatrixPointer() override { return matrix; }
    void getAttenuation(float* out) override
    {
        out[0] = attenuation.x;
        out[1] = attenuation.y;
        out[2] = attenuation.z;
        // The caller's array needs room for four floats; the last is set to 0 so that none is left
        // undefined.
        out[3] = 0.0f;
    }
    void getColor(float* out) override
    {
        out[0] = color.r;
        out[1] = color.g;
        out[2] = color.b;
        out[3] = 0.0f;
    }
    float getEnergy() override { return energy; }
    uint8_t getSpecular() override { return specular; }
    void setType(int32_t) override {}
    void setColor(const float*) override {}
    void setEnergy(float) override {}
    void setSpecular(uint8_t) override {}
    void setShadowCaster(uint8_t) override {}

    float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    glm::vec3 color;
    glm::vec3 attenuation{0.0f, 0.0f, 1.0f};
    float energy;
    bool specular;
};

// Supplies fixed matrices and records what it was asked with, so a test can check both directions
// of the exchange with the renderer.
class cTestHistory : public IHistoryComponent {
public:
    bool resolve() override { return true; }
    void setObject(IObject*) override {}
    uint8_t getStencilId() override { return stencilId; }
    void getMotionBlurMatrix(float* out, const float* first, const float* second, const float* third) override
    {
        // Assigned rather than appended, so the list holds the three matrices of the last call,
        // and an empty list means that no call took place.
        arguments = {glm::make_mat4(first), glm::make_mat4(second), glm::make_mat4(third)};
        std::copy(glm::value_ptr(motion), glm::value_ptr(motion) + 16, out);
    }
    void getPreviousMatrix(float* out) override
    {
        std::copy(glm::value_ptr(previous), glm::value_ptr(previous) + 16, out);
    }
    void setStatic(bool) override {}
    void setStoredMatrix(const float*) override {}
    void getStoredMatrix(float*) override {}
    void update() override {}
    void undo() override {}

    uint8_t stencilId = 0;
    // Diagonals of 2 and 3 differ from each other and from the identity, so a mixed-up or skipped
    // copy is noticed.
    glm::mat4 motion{2.0f};
    glm::mat4 previous{3.0f};
    std::vector<glm::mat4> arguments;
};

// A renderer without a device and a shader that has every constant, so that every mark shows.
class RenderParameters : public ::testing::Test {
protected:
    void SetUp() override
    {
        auto* record = new cShaderConstantTable;
        // The offset of one gives each constant a handle other than 0, including the constant with
        // id 0.
        for (uint32_t id = 0; id < cShaderConstantTable::NUM_CONSTANTS; ++id)
            record->handles[id] = id + 1;
        shader.setRenderData(record);
        // There is no device to compile or bind with, so the flags and the record above put the
        // shader into the bound state by hand.
        shader.setStateFlags(IRenderResource::RESOURCE_LOADED | IRenderResource::RESOURCE_BINDED);
        activate();
    }
    // The fixture created the record with new and frees it here, cast back to the type it was
    // created as, while the shader is still alive.
    void TearDown() override { delete static_cast<cShaderConstantTable*>(shader.getRenderData()); }

    // Makes the shader active and empties its dirty list.
    void activate()
    {
        // Selecting a shader may mark constants itself. Emptying the list afterwards leaves the
        // marks of the setter under test.
        renderer.setActiveShader(&shader);
        dirty();
    }
    // The ids marked since the last call.
    std::set<uint32_t> dirty()
    {
        std::set<uint32_t> ids;
        auto* record = static_cast<cShaderConstantTable*>(shader.getRenderData());
        // popDirty removes an id and returns a negative value once none is left, so reading the
        // marks also clears them. The set drops order and repeats, which lets tests compare it
        // directly.
        for (int32_t id = record->popDirty(); id >= 0; id = record->popDirty())
            ids.insert(static_cast<uint32_t>(id));
        return ids;
    }
    // A reference to the live block: a test that keeps it sees the effect of later setters without
    // asking again.
    const Renderer::tParameterBlock& values() const { return renderer.getParameters(); }

    cRenderTestKernel registry;
    // Declared after the registry, so it is constructed later and destroyed earlier.
    cWin32DX9Render renderer;
    cTestShader shader{TINT_SHADER};
};

bool contains(const std::set<uint32_t>& ids, std::initializer_list<uint32_t> wanted)
{
    // Ids beyond the wanted ones are allowed; tests that need an exact match compare whole sets
    // instead.
    for (uint32_t id : wanted)
        if (!ids.count(id))
            return false;
    return true;
}

TEST_F(RenderParameters, TheFirstLightDataReadsEveryLightIntoItsBank)
{
    // The specular light takes bank 0, which leaves banks 1 and 2 to the two plain distant lights.
    // All the values differ, so a light read into the wrong bank is caught.
    cTestLight specular({0, -1, 0}, {1, 2, 3}, {1.0f, 0.5f, 0.25f}, 2.0f, true);
    cTestLight distant({1, 0, 0}, {4, 5, 6}, {0.2f, 0.3f, 0.4f}, 3.0f);
    cTestLight distant2({0, 0, 1}, {7, 8, 9}, {0.5f, 0.6f, 0.7f}, 4.0f);
    cTestLight lamp({0, 1, 0}, {10, 11, 12}, {0.9f, 0.8f, 0.7f}, 5.0f);
    cTestLight lamp2({0, 1, 0}, {13, 14, 15}, {0.1f, 0.1f, 0.1f}, 6.0f);
    // Replaces the default of (0, 0, 1), so the check below proves that the lamp was asked.
    lamp.attenuation = {0.1f, 0.2f, 0.3f};
    ILightComponent* distants[] = {&specular, &distant, &distant2};
    ILightComponent* points[] = {&lamp, &lamp2};
    tLightData data{{std::begin(distants), std::end(distants)}, {std::begin(points), std::end(points)}, 0.7f};

    renderer.setLightData(&data);

    const Renderer::tParameterBlock& p = values();
    EXPECT_EQ(p.lightData, &data);
    EXPECT_EQ(p.distantLights[0].light, &specular);
    EXPECT_EQ(p.distantLights[0].direction, glm::vec3(0, -1, 0));
    EXPECT_EQ(p.distantLights[0].position, glm::vec3(1, 2, 3));
    // The first point light's colour goes into bank 0 too, and the specular light's after it.
    EXPECT_EQ(p.distantLights[0].color, glm::vec3(1.0f, 0.5f, 0.25f));
    EXPECT_EQ(p.distantLights[0].energy, 2.0f);
    EXPECT_EQ(p.distantLights[1].light, &distant);
    EXPECT_EQ(p.distantLights[1].direction, glm::vec3(1, 0, 0));
    EXPECT_EQ(p.distantLights[2].position, glm::vec3(7, 8, 9));
    EXPECT_EQ(p.pointLights[0].position, glm::vec3(10, 11, 12));
    EXPECT_EQ(p.pointLights[0].attenuation, glm::vec3(0.1f, 0.2f, 0.3f));
    EXPECT_EQ(p.pointLights[1].energy, 6.0f);
    // Two point lights leave the third bank empty, and the constants of that bank must then stay
    // unmarked.
    EXPECT_EQ(p.pointLights[2].light, nullptr);
    EXPECT_FLOAT_EQ(p.visibility, 0.7f);

    const std::set<uint32_t> ids = dirty();
    // Checked as a subset, because the setter may mark further constants for the same lights.
    EXPECT_TRUE(contains(ids, {LIGHT1_VECTOR, LIGHT1_COLOR, LIGHT_COLOR, POINT_LIGHT1_VECTOR, POINT_LIGHT2_VECTOR,
                               POINT_LIGHT1_ENERGY, POINT_LIGHT1_COLOR, POINT_LIGHT1_ATTENUATION, POINT_LIGHT2_ENERGY,
                               VISIBILITY, SPECULAR_LIGHT_VECTOR, SPECULAR_LIGHT_ATTENUATION, DISTANT_LIGHT1_VECTOR,
                               DISTANT_LIGHT1_ATTENUATION, DISTANT_LIGHT2_VECTOR, DISTANT_LIGHT2_ATTENUATION}));
    EXPECT_FALSE(ids.count(POINT_LIGHT3_VECTOR));
    EXPECT_FALSE(ids.count(POINT_LIGHT3_ENERGY));
}

TEST_F(RenderParameters, LightsAlreadyInTheirBanksAreNotReadAgainUntilATargetSwitch)
{
    cTestLight sun({0, -1, 0}, {0, 0, 0}, {1, 1, 1}, 1.0f, true);
    cTestLight lamp({0, 1, 0}, {1, 1, 1}, {1, 0, 0}, 1.0f);
    ILightComponent* distants[] = {&sun};
    ILightComponent* points[] = {&lamp};
    tLightData first{{std::begin(distants), std::end(distants)}, {std::begin(points), std::end(points)}, 1.0f};
    // A copy at another address that holds the same light pointers, which separates comparing
    // records from comparing lights.
    tLightData second = first;
    renderer.setLightData(&first);
    dirty();

    renderer.setLightData(&first);
    EXPECT_TRUE(dirty().empty());
    // Another record with the same lights: the moved lamp is not read.
    lamp.matrix[12] = 50.0f;
    renderer.setLightData(&second);
    EXPECT_TRUE(dirty().empty());
    EXPECT_EQ(values().pointLights[0].position, glm::vec3(1, 1, 1));

    // The switch drops the held record, so the next setLightData reads the lights again even
    // though the first record comes back.
    renderer.setCurrentRenderTargetInfo(IRender::RENDER_TARGET_INVALID, 0, 0, false);
    EXPECT_EQ(values().lightData, nullptr);
    // Empties the marks of the switch, so the one found below belongs to the new reading of the
    // lamp.
    activate();
    renderer.setLightData(&first);
    EXPECT_EQ(values().pointLights[0].position, glm::vec3(50, 1, 1));
    EXPECT_TRUE(dirty().count(POINT_LIGHT1_VECTOR));
}

TEST_F(RenderParameters, PointLightsAloneGiveTheFirstOnesColourToBankZero)
{
    cTestLight lamp({0, 1, 0}, {1, 1, 1}, {0.25f, 0.5f, 0.75f}, 1.0f);
    ILightComponent* points[] = {&lamp};
    tLightData data{{}, {std::begin(points), std::end(points)}, 1.0f};
    renderer.setLightData(&data);
    // No distant light exists, yet bank 0 gets a colour, since LIGHT_COLOR is fed from there.
    // LIGHT1_VECTOR stays unmarked because there is no direction to go with it.
    EXPECT_EQ(values().distantLights[0].color, glm::vec3(0.25f, 0.5f, 0.75f));
    const std::set<uint32_t> ids = dirty();
    EXPECT_TRUE(ids.count(LIGHT_COLOR));
    EXPECT_FALSE(ids.count(LIGHT1_VECTOR));
}

TEST_F(RenderParameters, AThirdDistantLightThatIsNotSpecularIsIgnored)
{
    cTestLight a({1, 0, 0}, {0, 0, 0}, {1, 0, 0}, 1.0f);
    cTestLight b({0, 1, 0}, {0, 0, 0}, {0, 1, 0}, 1.0f);
    cTestLight c({0, 0, 1}, {0, 0, 0}, {0, 0, 1}, 1.0f);
    // Without a specular light two distant lights fit. The third bank is filled in the first light
    // test, where one of the three lights is specular.
    ILightComponent* distants[] = {&a, &b, &c};
    tLightData data{{std::begin(distants), std::end(distants)}, {}, 1.0f};
    renderer.setLightData(&data);
    EXPECT_EQ(values().distantLights[0].light, &a);
    EXPECT_EQ(values().distantLights[1].light, &b);
    EXPECT_EQ(values().distantLights[2].light, nullptr);
    EXPECT_FALSE(dirty().count(SPECULAR_LIGHT_VECTOR));
}

TEST_F(RenderParameters, NoLightDataAfterSomeMakesEverythingVisible)
{
    // Right after construction NULL is the record already held: nothing changes.
    renderer.setLightData(nullptr);
    // The block starts with a visibility of 0. The value 1 is set when a held record is replaced
    // by none, not at construction.
    EXPECT_EQ(values().visibility, 0.0f);
    cTestLight lamp({0, 1, 0}, {1, 1, 1}, {1, 1, 1}, 1.0f);
    ILightComponent* points[] = {&lamp};
    tLightData data{{}, {std::begin(points), std::end(points)}, 0.25f};
    renderer.setLightData(&data);
    dirty();
    renderer.setLightData(nullptr);
    EXPECT_EQ(values().visibility, 1.0f);
    // An exact match: going from 0.25 to 1 marks the visibility and nothing that belongs to the
    // lamp.
    EXPECT_EQ(dirty(), std::set<uint32_t>{VISIBILITY});
}

TEST_F(RenderParameters, TheHistoryAdvancesOnlyOnHistoryTargetsAndWhileNotPaused)
{
    // glm takes columns, and each of them is a row in the engine's order, so the same 16 floats
    // serve both conventions.
    const glm::mat4 projection = glm::mat4(glm::vec4(2, 0, 0, 0), glm::vec4(0, 2, 0, 0), glm::vec4(0, 0, 1, 1),
                                           glm::vec4(0, 0, -1, 0));
    glm::mat4 view(1.0f);
    view[3] = glm::vec4(5, 0, 10, 1);  // row 3: the translation
    renderer.setProjectionMatrix(glm::value_ptr(projection));
    dirty();

    // The back buffer keeps no history.
    renderer.setViewMatrix(glm::value_ptr(view));
    EXPECT_EQ(dirty(), (std::set<uint32_t>{MAT_VIEW, CAM_POS}));
    // The new view is stored for drawing while the history still holds the identity it started
    // with.
    EXPECT_EQ(values().historyView, glm::mat4(1.0f));

    // For the multi target the last argument is true, which stands for a container with a history
    // target; the case without one follows after the loop.
    for (uint8_t type : {IRender::RENDER_TARGET_HISTORY, IRender::RENDER_TARGET_FLOAT2, IRender::RENDER_TARGET_MULTI}) {
        renderer.setCurrentRenderTargetInfo(type, 64, 64, type == IRender::RENDER_TARGET_MULTI);
        activate();
        glm::mat4 next = view;
        // Each pass moves the view by one, x = 6, 7, 8, so current and previous view always differ
        // and a stale history cannot go unnoticed.
        next[3].x += 1.0f;
        // Copied by value, because the next call overwrites the history in the block.
        const glm::mat4 previousHistory = values().historyView;
        renderer.setViewMatrix(glm::value_ptr(next));
        EXPECT_EQ(dirty(), (std::set<uint32_t>{MAT_VIEW, CAM_POS, PREV_MAT_VIEW})) << int(type);
        const Renderer::tParameterBlock& p = values();
        EXPECT_EQ(p.previousView, previousHistory);
        EXPECT_EQ(p.historyView, next);
        EXPECT_EQ(p.historyProjection, projection);
        // Engine order (row vectors): view x projection is glm's projection * view.
        EXPECT_EQ(p.currentViewProjection, projection * next);
        EXPECT_EQ(p.previousViewProjection, projection * previousHistory);
        // Read from right to left: the inverse takes a point from the current clip space back to
        // the world, and the previous matrix projects it as the frame before did.
        EXPECT_EQ(p.motionBlurMatrices[0], p.previousViewProjection * glm::inverse(p.currentViewProjection));
        view = next;
    }

    // A container without a history target, and a paused blur, keep the history.
    renderer.setCurrentRenderTargetInfo(IRender::RENDER_TARGET_MULTI, 64, 64, false);
    activate();
    // An identity view that must not get into the history; the last check of this test still finds
    // the view from the loop.
    renderer.setViewMatrix(glm::value_ptr(glm::mat4(1.0f)));
    EXPECT_FALSE(dirty().count(PREV_MAT_VIEW));
    renderer.setCurrentRenderTargetInfo(IRender::RENDER_TARGET_HISTORY, 64, 64, false);
    activate();
    // The target would allow the history to advance, so the missing PREV_MAT_VIEW mark is due to
    // the pause alone.
    renderer.setMotionBlurPaused(true);
    renderer.setViewMatrix(glm::value_ptr(view));
    EXPECT_EQ(dirty(), (std::set<uint32_t>{MAT_VIEW, CAM_POS}));
    EXPECT_EQ(values().historyView, view);
}

TEST_F(RenderParameters, AHistoryComponentStoresItsMotionMatrixUnderItsStencilId)
{
    cTestHistory history;
    history.stencilId = 3;
    renderer.setHistoryComponent(&history);
    const Renderer::tParameterBlock& p = values();
    // The stencil id is the index into the table, and the count becomes id + 1: id 3 gives 4
    // matrices, with the lower slots counted too.
    EXPECT_EQ(p.motionBlurMatrices[3], history.motion);
    EXPECT_EQ(p.nMotionBlurMatrices, 4);
    EXPECT_EQ(p.stencilValue, 3.0f);
    EXPECT_EQ(p.previousWorld, history.previous);
    EXPECT_EQ(p.historyComponent, &history);
    // Stops the test here if the component was not asked, since the lines below index into the
    // list.
    ASSERT_EQ(history.arguments.size(), 3u);
    EXPECT_EQ(history.arguments[0], p.previousViewProjection);
    EXPECT_EQ(history.arguments[1], p.currentViewProjection);
    EXPECT_EQ(history.arguments[2], p.inverseViewProjection);
    EXPECT_EQ(dirty(), (std::set<uint32_t>{PREV_MAT_WORLD, STENCIL_VALUE}));

    // Stencil id 0: no matrix, but the previous world and a stencil value of 0.
    cTestHistory still;
    renderer.setHistoryComponent(&still);
    // The count is not lowered by a component without a matrix, so the entry stored before remains
    // within range.
    EXPECT_EQ(p.nMotionBlurMatrices, 4);
    EXPECT_EQ(p.stencilValue, 0.0f);
    EXPECT_EQ(p.previousWorld, still.previous);
    EXPECT_TRUE(still.arguments.empty());

    // Without a component the previous world is this draw's world.
    const std::vector<float> world = translation(1, 2, 3);
    // The world must be set first: without a component it is copied as the previous world, which
    // makes the object appear unmoved.
    renderer.setWorldMatrix(world.data());
    renderer.setHistoryComponent(nullptr);
    EXPECT_EQ(p.previousWorld, glm::make_mat4(world.data()));
    EXPECT_EQ(p.historyComponent, nullptr);
}

TEST_F(RenderParameters, AStencilIdBeyondTheTableIsReportedAndWritesNothing)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    cTestHistory history;
    // One past the last index; entry 29 is still read in ConstructionValues.
    history.stencilId = 30;
    renderer.setHistoryComponent(&history);
    EXPECT_TRUE(log.contains("ASSERT stencilID < MAX_MOTION_BLUR_MATRICES"));
    EXPECT_EQ(values().nMotionBlurMatrices, 0);
    // The table and its count stay as they were, but the stencil value itself is still taken over.
    EXPECT_EQ(values().stencilValue, 30.0f);
}

TEST_F(RenderParameters, PerDrawDataWithoutAShaderIsKeptAndReported)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    // Takes away the shader that SetUp made active, so the setters have no dirty list to mark.
    renderer.setActiveShader(nullptr);
    const float uv[3] = {0.5f, 0.25f, 1.0f};
    float bones[16] = {};
    tSkinData skin{1, bones};
    tDamageData damage;
    cTestHistory history;
    renderer.setUvData(uv);
    renderer.setSkinData(&skin);
    renderer.setDamageData(&damage);
    renderer.setHistoryComponent(&history);
    // One report from each of the four setters. Their values are stored all the same, as the
    // checks below show.
    EXPECT_EQ(log.count("ASSERT activeMaterialData.shader != NULL"), 4);
    // Three floats are read and the fourth component is filled with 0; a null pointer clears all
    // four.
    EXPECT_EQ(values().uvData, glm::vec4(0.5f, 0.25f, 1.0f, 0.0f));
    EXPECT_EQ(values().skinData, &skin);
    EXPECT_EQ(values().damageData, &damage);
    renderer.setUvData(nullptr);
    EXPECT_EQ(values().uvData, glm::vec4(0.0f));
}

TEST_F(RenderParameters, SettersMarkOnlyWhatTheirValueFeeds)
{
    // Null stands for the identity. The constants are marked although the world was the identity
    // already.
    renderer.setWorldMatrix(nullptr);
    EXPECT_EQ(dirty(), (std::set<uint32_t>{MAT_WORLD_VIEW_INV, MAT_WORLD}));
    EXPECT_EQ(values().world, glm::mat4(1.0f));

    const std::vector<float> projection = translation(0, 0, 1);
    renderer.setProjectionMatrix(projection.data());
    EXPECT_EQ(dirty(), std::set<uint32_t>{MAT_PROJ});
    // Setting the same projection again marks nothing, which spares an upload between draws.
    renderer.setProjectionMatrix(projection.data());
    EXPECT_TRUE(dirty().empty());

    // The split index counts from 0 while the constants count from 1, so index 2 marks SPLIT3.
    renderer.setShadowSplitMatrix(projection.data(), 2);
    EXPECT_EQ(dirty(), (std::set<uint32_t>{MAT_SHADOW_VIEW_PROJ, MAT_SHADOW_VIEW_PROJ_SPLIT3,
                                          SCREEN_POS_TO_GRAY_CAMERA_POS_MATRIX}));

    // White is the value from construction, so this is no change; the next call alters just the
    // green part.
    renderer.setDiffuseColor(1, 1, 1, 1);
    EXPECT_TRUE(dirty().empty());
    renderer.setDiffuseColor(1, 0, 1, 1);
    EXPECT_EQ(dirty(), std::set<uint32_t>{MATERIAL_DIFFUSE});

    float bones[16] = {};
    tSkinData skin{1, bones};
    renderer.setSkinData(&skin);
    renderer.setSkinData(&skin);
    EXPECT_EQ(dirty(), std::set<uint32_t>{MAT_BONE_WORLD});
    // Removing the skin marks nothing, as there are no bones left to upload.
    renderer.setSkinData(nullptr);
    EXPECT_TRUE(dirty().empty());

    renderer.setFade(0.5f);
    renderer.setShadowZBias(0.1f);
    // The fog colour and the bloom differ from their construction values, but no constant of this
    // shader is marked for them.
    renderer.setFogColor(1, 0, 0);
    renderer.setBloom(2, 0, 1);
    EXPECT_EQ(dirty(), (std::set<uint32_t>{FADE, SHADOW_Z_BIAS}));

    // With FLT_MAX the fade factor stays at 4, the value from construction, while the hardness is
    // taken over.
    renderer.setShadowParams(0.75f, FLT_MAX);
    EXPECT_EQ(values().shadowHardness, 0.75f);
    EXPECT_EQ(values().shadowFadeFactor, 4.0f);

    cMaterial material;
    material.setHardness(7.0f);
    renderer.setActiveMaterial(&material);
    dirty();
    // The same material is changed in place. The renderer has to compare the stored values and not
    // the pointer, and marks just the two that differ.
    material.setHardness(8.0f);
    material.setRimReflection(0.5f);
    renderer.setActiveMaterial(&material);
    EXPECT_EQ(dirty(), (std::set<uint32_t>{MATERIAL_HARDNESS, RIM_REFLECTION}));
    EXPECT_EQ(values().materialHardness, 8.0f);
}

TEST_F(RenderParameters, ConstructionValues)
{
    const Renderer::tParameterBlock& p = values();
    EXPECT_EQ(p.fogColor, glm::vec3(0, 0, 1));
    EXPECT_EQ(p.bloom, glm::vec3(1, 0, 1));
    EXPECT_EQ(p.depthRenderTargetUvMax, glm::vec2(1, 1));
    EXPECT_EQ(p.shadowHardness, 0.5f);
    EXPECT_EQ(p.shadowFadeFactor, 4.0f);
    EXPECT_EQ(p.diffuseColor, glm::vec4(1.0f));
    EXPECT_EQ(p.world, glm::mat4(1.0f));
    // The last entry of the table starts as zeros, not as the identity.
    EXPECT_EQ(p.motionBlurMatrices[29], glm::mat4(0.0f));
    EXPECT_EQ(renderer.getFov(), 1.0471976f);
    EXPECT_EQ(renderer.getRenderState(), IRender::NO_RENDER_STATE);
    EXPECT_EQ(renderer.getShaderCompileFlags(), 0x8000u);
}

// The motion-blur factor as a shader sees it: 1 / (scale x 2.2 x frame delta).
class cTestTimer : public IKernelTimer {
public:
    void update() override {}
    void setFixedStep(float) override {}
    void setTimeScale(float) override {}
    uint32_t getMilliseconds() override { return 0; }
    uint64_t getMicroseconds() override { return 0; }
    float getSeconds() override { return 0; }
    uint32_t getDeltaMilliseconds() override { return 0; }
    uint64_t getDeltaMicroseconds() override { return 0; }
    float getDeltaSeconds() override { return delta; }
    void setWrapTime(float) override {}
    // The one value a test varies; the other getters return 0 and the setters do nothing.
    float delta = 0.0f;
};

// Needs a device, since the factor is read back from drawn pixels and not from the parameter
// block.
class MotionBlurFactor : public RenderDeviceTest {};

TEST_F(MotionBlurFactor, UsesTheFrameDeltaOrWhilePausedTheOneBeforeThePause)
{
    cTestTimer timer;
    // The timer is a local, so the slot has to be emptied at the end of the test, before the timer
    // goes out of scope.
    registry.kernel.instance(ClassID::KERNEL_TIMER) = &timer;
    // Writes the factor to red and the frame delta to green, so one pixel shows both and tells a
    // held factor from a held delta.
    cMaterial* material = addMaterial(addShader(R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float motionBlurFactor;
float deltaTime;
#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return mul(mul(mul(position, matWorld), matView), matProj); }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0 { return float4(motionBlurFactor, deltaTime, 0, 1); }
#endif
)"));
    cGeometry* quad = addQuad(8);
    auto drawAt = [&](float x) {
        renderer->setMaterial(nullptr);  // the shader's constants are uploaded again
        // Steps of 8 put the four quads side by side, so all results can be read after the last
        // draw.
        draw(quad, material, translation(x, 0));
    };
    renderer->setMotionBlurFactor(2.0f);
    // 1 / (2 x 2.2 x 1 / 2.2) = 0.5 gives red 0x80, and the delta of 0.4545 gives green 0x74.
    timer.delta = 1.0f / 2.2f;  // factor 0.5
    drawAt(0);
    renderer->setMotionBlurPaused(true);
    // While paused the factor keeps the delta from before and red stays 0x80, but deltaTime
    // follows the timer and green falls to 0x40.
    timer.delta = 0.25f;
    drawAt(8);
    renderer->setMotionBlurPaused(false);
    drawAt(16);
    // A scale of 0 would divide by zero in the formula; the shader gets a factor of 0 instead, so
    // red is 0.
    renderer->setMotionBlurFactor(0.0f);
    drawAt(24);

    EXPECT_TRUE(nearColor(pixel(4, 4), 0xFF807400));
    EXPECT_TRUE(nearColor(pixel(12, 4), 0xFF804000));
    EXPECT_TRUE(nearColor(pixel(20, 4), 0xFFE94000));  // 1 / (2 x 2.2 x 0.25) = 0.909
    EXPECT_TRUE(nearColor(pixel(28, 4), 0xFF004000));
    registry.kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
}

} // namespace

TEST_F(RenderParameters, EmptySlotsEndTheLightLists)
{
    // Near data sized for a light the scene manager has not found yet: nothing is read.
    tLightData unlit{{nullptr}, {nullptr}, 1.0f};
    // The lists have one slot each, but the slots are null: the size alone does not mean that
    // there is a light to read.
    renderer.setLightData(&unlit);
    EXPECT_EQ(values().distantLights[0].light, nullptr);
    EXPECT_EQ(values().pointLights[0].light, nullptr);

    cTestLight sun({0, -1, 0}, {0, 0, 0}, {1, 1, 1}, 1.0f);
    // The null behind the sun ends the list, so bank 0 is filled and bank 1 stays empty.
    tLightData lit{{&sun, nullptr}, {nullptr}, 1.0f};
    renderer.setLightData(&lit);
    EXPECT_EQ(values().distantLights[0].light, &sun);
    EXPECT_EQ(values().distantLights[1].light, nullptr);
}
