// The track blockers' running lights: a step down the block each time the gathered time passes
// the flash time, a scale that grows with the camera's distance within its bounds, hidden lights
// of knocked-over blocks, the pause and the opening cut scene, and more blocks than flags.

#include "cindervaleEffectTestSupport.h"

#include "engine/base/ICamera.h"
#include "engine/game/cindervale/cCindervaleSimblockLightScript.h"
#include "engine/render/cRenderComponent.h"

#include <gtest/gtest.h>

#include <cstdlib>

namespace cCindervaleSimblockLightScriptTests {

using namespace cindervaletest;
using S = cCindervaleSimblockLightScript;

// A camera standing at a place: its view matrix carries the position in elements 12 to 14.
class cStandingCamera : public ICamera {
public:
    bool resolve() override { return true; }
    IInputComponent* getInputComponent() override { return nullptr; }
    cTransform* getTransform() override { return nullptr; }
    float* getViewMatrix() override { return view; }
    // Returns the view matrix as a mere placeholder; only the view matrix carries a value the
    // tests set.
    float* getProjectionMatrix(float, float, float, float) override { return view; }
    void setTimer(IDependencyNode*) override {}
    void setFov(float) override {}
    float getFov() override { return 0.0f; }
    float getAspectRatio() override { return 0.0f; }
    // The identity, so the camera stands at the origin until a test writes element 12, its x.
    float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

// Builds a row of blocks with lights and steps the script over them. The constructor only makes
// the environment; init waits for makeBlocks, because it needs the number of blocks.
class cCindervaleSimblockLightScriptTest : public cScriptTest {
protected:
    cCindervaleSimblockLightScriptTest()
    {
        structs.registerStruct(new cCindervaleSimblockLightScriptNativeStruct,
                               cCindervaleSimblockLightScriptNativeStruct::NAME);
        environment = script().createEnvironment();
        data = S::dataOf(environment);
        timer.delta = 0.1f;
    }
    ~cCindervaleSimblockLightScriptTest() override
    {
        // Runs before the members are destroyed, so the blocks, lights and camera the data points
        // to still exist.
        script().kill(environment);
        script().deleteEnvironment(environment);
    }
    S& script() { return *static_cast<S*>(resource.getScript()); }

    // n blocks along x, 10 units apart from 10 on, each with its light; the script's init run.
    void makeBlocks(uint32_t n)
    {
        data->nSimblock = n;
        // These arrays only list the objects; the blocks and lights themselves are owned by the
        // fixture's vectors.
        data->simblockObjects = static_cast<IObject**>(std::malloc(n * sizeof(IObject*)));
        data->simblockLightObjects = static_cast<IObject**>(std::malloc(n * sizeof(IObject*)));
        for (uint32_t i = 0; i < n; i++) {
            blocks.push_back(makeObject("simblock.004", glm::vec3(10.0f * (i + 1), 0.0f, 0.0f)));
            lights.push_back(makeObject("blockerlight"));
            // Hanging the light on its block makes its position relative to it, so moving the
            // light down needs no knowledge of where the block stands.
            lights.back()->getTransform()->setParent(blocks.back()->getTransform());
            // The script hides a light through its render component, and hidden() reads the same
            // slot.
            lights.back()->setComponent(IObject::RENDER_COMPONENT_SLOT, new cRenderComponent());
            data->simblockObjects[i] = blocks.back().get();
            data->simblockLightObjects[i] = lights.back().get();
        }
        // The data takes the address of the pointer, not of the camera, so activeCamera has to
        // live as long as the script runs.
        data->activeCameraPtr = &activeCamera;
        // Comes after the count and both arrays are filled, since init sizes the activity flags by
        // the count.
        script().init(environment);
        // At steps of 0.1 s the lights move on every third step. The scale is 0.05 for each unit
        // of distance, up to 6.
        data->simblockLightFlashTime = 0.25f;
        data->simblockLightScaleFactor = 0.05f;
        data->simblockLightMaxScale = 6.0f;
    }
    float lightY(uint32_t i)
    {
        float m[16];
        lights[i]->getTransform()->getMatrix(m);
        // Element 13 is the y of the translation in a column-major matrix.
        return m[13];
    }
    float lightScale(uint32_t i)
    {
        float m[16];
        lights[i]->getTransform()->getMatrix(m);
        // Element 0 is the x scale, which holds as long as the light is not rotated.
        return m[0];
    }
    bool hidden(uint32_t i)
    {
        return static_cast<cRenderComponent*>(lights[i]->getComponent(IObject::RENDER_COMPONENT_SLOT))->isHidden();
    }
    void steps(int n)
    {
        for (int i = 0; i < n; i++)
            script().step(environment);
    }

    cCindervaleSimblockLightScriptResource resource;
    IScriptEnvironment* environment = nullptr;
    S::tStruct* data = nullptr;
    cStandingCamera camera;
    ICamera* activeCamera = &camera;
    std::vector<std::unique_ptr<cObject>> lights;
    std::vector<std::unique_ptr<cObject>> blocks;
};

TEST_F(cCindervaleSimblockLightScriptTest, TheLightStepsDownItsBlockWhenTheGatheredTimePassesTheFlashTime)
{
    makeBlocks(1);
    steps(2);
    EXPECT_EQ(data->lightPosIdx, 0) << "0.2 s do not pass 0.25 s";
    steps(1);
    EXPECT_EQ(data->lightPosIdx, 1);
    EXPECT_FLOAT_EQ(lightY(0), 0.97f);
    // Gathering starts again from 0, so the next move takes three more steps. It lowers the light
    // by 0.33, from 0.97 to 0.64.
    steps(3);
    EXPECT_EQ(data->lightPosIdx, 2) << "the time beyond the flash time is dropped";
    EXPECT_FLOAT_EQ(lightY(0), 0.64f);
}

TEST_F(cCindervaleSimblockLightScriptTest, TheScaleGrowsWithTheCameraDistanceWithinItsBounds)
{
    makeBlocks(1);
    steps(3);
    // 10 * 0.05 = 0.5 lies below the lower bound of 1.
    EXPECT_FLOAT_EQ(lightScale(0), 1.0f) << "10 units away: raised to 1";
    // The block stands at x = 10, so the distance is 200, and 200 * 0.05 = 10 is cut to 6.
    camera.view[12] = -190.0f;
    steps(3);
    EXPECT_FLOAT_EQ(lightScale(0), 6.0f) << "200 units away: held to the maximum";
    camera.view[12] = -70.0f;
    steps(3);
    // From -70 to 10 are 80 units, and 80 * 0.05 = 4 lies within the bounds, so it is used as it
    // is.
    EXPECT_NEAR(lightScale(0), 4.0f, 1e-3f);
}

TEST_F(cCindervaleSimblockLightScriptTest, AKnockedOverBlocksLightIsHiddenAtTheNextStepOfTheLight)
{
    makeBlocks(2);
    steps(3);
    // Clears the second block's flag directly, as if it had been knocked over. The light has just
    // moved, so the gathered time is 0 and two more steps reach only 0.2 s.
    static_cast<int32_t*>(data->simblockLightActive.data)[1] = 0;
    steps(2);
    EXPECT_FALSE(hidden(1)) << "nothing changes between two steps of the light";
    steps(1);
    EXPECT_TRUE(hidden(1));
    EXPECT_FALSE(hidden(0));
    // Hiding is not final: with the flag set again the light returns at its next move.
    static_cast<int32_t*>(data->simblockLightActive.data)[1] = 1;
    steps(3);
    EXPECT_FALSE(hidden(1));
}

TEST_F(cCindervaleSimblockLightScriptTest, TheLightsFreezeWhilePausedButRunDuringTheOpeningCutScene)
{
    makeBlocks(1);
    data->paused = 1;
    steps(6);
    EXPECT_EQ(data->lightPosIdx, 0);
    // The pause flag stays set; the running cut scene overrides it, and three steps move the light
    // as usual.
    data->cutSceneRunning = 1;
    steps(3);
    EXPECT_EQ(data->lightPosIdx, 1);
}

TEST_F(cCindervaleSimblockLightScriptTest, MoreBlocksThanFlagsLightOnlyTheFirstEighty)
{
    makeBlocks(85);
    // There is room for 80 flags, so init logs the failed check and holds the count at 80 instead
    // of writing past them.
    EXPECT_TRUE(log.contains("simblockLightActive.nElem > stmp->simblockLightActive.nAllocatedElem"));
    EXPECT_EQ(data->simblockLightActive.nElem, 80u);
    steps(3);
    // Index 79 is the last light with a flag and has moved; index 80 keeps the height it was made
    // with.
    EXPECT_FLOAT_EQ(lightY(79), 0.97f);
    EXPECT_FLOAT_EQ(lightY(80), 0.0f) << "beyond the flags: untouched";
}

} // namespace cCindervaleSimblockLightScriptTests
