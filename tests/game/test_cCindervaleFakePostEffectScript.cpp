// The race screen's overlays: the air lines' visibility at and around the camera speed bounds
// (equal bounds included), the border growing with nitro within its bounds, the cut-scene and
// pause scales that leave the border's own scale alone, and the three draws of every step.

#include "cindervaleEffectTestSupport.h"

#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/game/cindervale/cCindervaleFakePostEffectScript.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cRenderComponent.h"

#include <gtest/gtest.h>

namespace cCindervaleFakePostEffectScriptTests {

using namespace cindervaletest;
using S = cCindervaleFakePostEffectScript;

// Checks the overlay script in two ways. The visibility formula is a static function of the data
// block, so a table of speeds tests it without any script environment. The rest runs the script
// through a fixture that supplies an air line object and a border object, steps it and reads back
// the block, the objects' matrices and the near data. The random draws are checked by replaying
// the generator from the same seed.
struct tVisibilityCase {
    const char* name;
    float minSpeed;
    float maxSpeed;
    float cameraSpeed;
    float visibility;
};

// Between the bounds the value is linear: (15 - 10) / (30 - 10) = 0.25. Equal bounds would divide
// by zero, so they act as a switch: 0 below the bound, 1 from it upwards.
const tVisibilityCase VISIBILITY_CASES[] = {
    {"BelowTheMinimum", 10.0f, 30.0f, 5.0f, 0.0f},
    {"AtTheMinimum", 10.0f, 30.0f, 10.0f, 0.0f},
    {"Between", 10.0f, 30.0f, 15.0f, 0.25f},
    {"AtTheMaximum", 10.0f, 30.0f, 30.0f, 1.0f},
    {"AboveTheMaximum", 10.0f, 30.0f, 90.0f, 1.0f},
    {"EqualBoundsBelow", 20.0f, 20.0f, 19.0f, 0.0f},
    {"EqualBoundsAt", 20.0f, 20.0f, 20.0f, 1.0f},
    {"EqualBoundsAbove", 20.0f, 20.0f, 21.0f, 1.0f},
};

class cFakePostVisibilityTest : public ::testing::TestWithParam<tVisibilityCase> {};

TEST_P(cFakePostVisibilityTest, AirLinesShowWithTheCameraSpeed)
{
    S::tStruct data{};
    data.airLineMinSpeed = GetParam().minSpeed;
    data.airLineMaxSpeed = GetParam().maxSpeed;
    data.cameraSpeed = GetParam().cameraSpeed;
    EXPECT_FLOAT_EQ(S::airLineVisibility(data), GetParam().visibility);
}

// The case name becomes the test's suffix, so each must be unique and made only of characters
// GoogleTest accepts.
INSTANTIATE_TEST_SUITE_P(Speeds, cFakePostVisibilityTest, ::testing::ValuesIn(VISIBILITY_CASES),
                         [](const ::testing::TestParamInfo<tVisibilityCase>& info) { return std::string(info.param.name); });

class cCindervaleFakePostEffectScriptTest : public cScriptTest {
protected:
    cCindervaleFakePostEffectScriptTest()
    {
        // Made before anything else, as the space partition component and the script work with the
        // shared default record.
        createDefaultNearData();
        structs.registerStruct(new cCindervaleFakePostEffectNativeStruct, cCindervaleFakePostEffectNativeStruct::NAME);
        environment = script().createEnvironment();
        data = S::dataOf(environment);
        airLines->setComponent(IObject::RENDER_COMPONENT_SLOT, new cRenderComponent());
        airLines->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, new cSpacePartitionComponent());
        data->airLineObject = airLines.get();
        data->borderObject = border.get();
        script().init(environment);
        // The bounds are set after init, so the border can take its minimum only once a step runs.
        data->borderMinScaleX = 0.1f;
        data->borderMinScaleY = 0.2f;
        data->borderMaxScaleX = 0.3f;
        data->borderMaxScaleY = 0.4f;
        data->borderScaleChangeTime = 1.0f;
        data->airLineMinSpeed = 10.0f;
        data->airLineMaxSpeed = 30.0f;
        timer.delta = 0.05f;
    }
    ~cCindervaleFakePostEffectScriptTest() override
    {
        script().kill(environment);
        script().deleteEnvironment(environment);
        // As a member it would outlive this body, so it is released here, before the default near
        // data it may refer to is destroyed.
        airLines.reset();
        destroyDefaultNearData();
    }
    S& script() { return *static_cast<S*>(resource.getScript()); }
    // Reads the matrix diagonal, which equals the scale only while the border is not rotated.
    glm::vec3 borderScale()
    {
        float m[16];
        border->getTransform()->getMatrix(m);
        return glm::vec3(m[0], m[5], m[10]);
    }

    cCindervaleFakePostEffectScriptResource resource;
    IScriptEnvironment* environment = nullptr;
    S::tStruct* data = nullptr;
    std::unique_ptr<cObject> airLines = makeObject("air_lines.000");
    std::unique_ptr<cObject> border = makeObject("border");
};

TEST_F(cCindervaleFakePostEffectScriptTest, TheBorderStartsAtItsMinimumAndGrowsWithNitroToItsMaximum)
{
    script().step(environment);
    EXPECT_FLOAT_EQ(data->borderScaleX, 0.1f);
    EXPECT_FLOAT_EQ(data->borderScaleY, 0.2f);
    // The object is scaled by one minus the border value: 1 - 0.1 = 0.9 across and 1 - 0.2 = 0.8
    // down.
    EXPECT_NEAR(borderScale().x, 0.9f, 1e-6f);
    EXPECT_NEAR(borderScale().y, 0.8f, 1e-6f);
    EXPECT_FLOAT_EQ(borderScale().z, 1.0f);
    data->nitroLevel = 0.5f;
    script().step(environment);
    // One step adds delta / change time = 0.05 / 1, so 0.1 becomes 0.15. Full nitro in the next
    // test adds the same 0.05, so the level does not set the pace.
    EXPECT_NEAR(data->borderScaleX, 0.15f, 1e-6f);
    // Unbounded, twenty more steps would add 1.0; both axes must stop at their maximum instead.
    for (int i = 0; i < 20; i++)
        script().step(environment);
    EXPECT_FLOAT_EQ(data->borderScaleX, 0.3f);
    EXPECT_FLOAT_EQ(data->borderScaleY, 0.4f);
}

TEST_F(cCindervaleFakePostEffectScriptTest, ACutSceneShowsItsOwnScaleAndTheBorderResumesFromItsOwn)
{
    data->nitroLevel = 1.0f;
    // Three steps bring the border to 0.25 at most, which leaves room for the last 0.05 before the
    // maximum of 0.3.
    for (int i = 0; i < 3; i++)
        script().step(environment);
    const float own = data->borderScaleX;
    data->cutSceneRunning = 1;
    data->borderCutSceneScaleX = 0.5f;
    data->borderCutSceneScaleY = 0.5f;
    script().step(environment);
    EXPECT_NEAR(borderScale().x, 0.5f, 1e-6f);
    // The cut scene's scale goes to the object only; the stored value is kept, even with nitro on,
    // for the border to resume from.
    EXPECT_FLOAT_EQ(data->borderScaleX, own);
    data->cutSceneRunning = 0;
    script().step(environment);
    EXPECT_NEAR(data->borderScaleX, own + 0.05f, 1e-6f);
}

TEST_F(cCindervaleFakePostEffectScriptTest, AirLinesTurnAndFadeAndThreeNumbersAreDrawnEveryStep)
{
    data->cameraSpeed = 20.0f;
    kvSrand(3);
    script().step(environment);
    auto* space = dynamic_cast<cSpacePartitionComponent*>(airLines->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT));
    ASSERT_NE(space->getNearData(), gDefaultNearData) << "the shared record is left alone";
    // Speed 20 lies midway between 10 and 30, so the visibility written to the object's own record
    // is 0.5.
    EXPECT_FLOAT_EQ(space->getNearData()->factor, 0.5f);
    // The number following the step's draws. Reseeding and skipping three must lead to the same
    // one, which ties the step to exactly three draws; another count would shift every later
    // random result.
    const int next = kvRand();
    kvSrand(3);
    kvRand(), kvRand(), kvRand();
    EXPECT_EQ(kvRand(), next);

    // Without jitter amplitudes the lines keep scale 1, lying in the screen's plane.
    float m[16];
    airLines->getTransform()->getMatrix(m);
    // The squared length of the first row does not depend on the random turn, so it shows the
    // scale alone.
    EXPECT_NEAR(m[0] * m[0] + m[1] * m[1] + m[2] * m[2], 1.0f, 1e-5f);
    // Row 1 points along -z whatever the angle drawn.
    EXPECT_NEAR(m[6], -1.0f, 1e-6f);
}

} // namespace cCindervaleFakePostEffectScriptTests
