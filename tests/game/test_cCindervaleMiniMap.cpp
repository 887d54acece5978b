// The minimap: markers that take their car's place and rotation every frame, one car's markers
// hidden alone, and the camera hovering over its car at the displacement scaled by the speed
// curve.

#include "cindervaleEffectTestSupport.h"

#include "engine/game/cindervale/cCindervaleMiniMap.h"
#include "engine/game/cindervale/cCindervaleMiniMapCamera.h"
#include "engine/render/cRenderComponent.h"

#include <gtest/gtest.h>

namespace cCindervaleMiniMapTests {

using namespace cindervaletest;

// Moves, hides and views minimap markers with real scene objects. addMarker() pairs a car with its
// marker; update() then carries the car's transform over to the marker, and setCarVisible() finds
// the marker's render component by the car. The camera is tested apart from the markers: it takes
// a car, a displacement and curve points, and resolve() makes the view matrix from them. The
// fixture's objects outlive the minimap and the camera, which are locals of the tests.
class cCindervaleMiniMapTest : public cScriptTest {
protected:
    std::unique_ptr<cObject> car0 = makeObject("car_0", glm::vec3(1.0f, 2.0f, 3.0f));
    std::unique_ptr<cObject> car1 = makeObject("car_1", glm::vec3(-5.0f, 0.0f, 7.0f));
    std::unique_ptr<cObject> marker0 = makeObject("playerCursor");
    std::unique_ptr<cObject> marker1 = makeObject("opponnentCursor");
};

TEST_F(cCindervaleMiniMapTest, MarkersTakeTheirCarsPlaceAndRotation)
{
    cCindervaleMiniMap minimap;
    minimap.addMarker(car0.get(), marker0.get());
    minimap.addMarker(car1.get(), marker1.get());
    // A quarter turn about the y axis. The rows fill m from 0, 4 and 8 and the position from 12,
    // so the 1 of the first row is read back at m[2] and the -1 of the third at m[8].
    const glm::vec4 rows[3] = {glm::vec4(0, 0, 1, 0), glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0)};
    car1->getTransform()->setRotationMatrix(rows);
    car1->getTransform()->setPosition(glm::vec4(4.0f, 0.5f, -2.0f, 1.0f));
    minimap.update();
    float m[16];
    marker0->getTransform()->getMatrix(m);
    EXPECT_FLOAT_EQ(m[12], 1.0f);
    EXPECT_FLOAT_EQ(m[14], 3.0f);
    marker1->getTransform()->getMatrix(m);
    EXPECT_FLOAT_EQ(m[12], 4.0f);
    EXPECT_FLOAT_EQ(m[13], 0.5f);
    EXPECT_FLOAT_EQ(m[2], 1.0f) << "the car's first row";
    EXPECT_FLOAT_EQ(m[8], -1.0f);
    minimap.destroy();
    // The car lives on after the minimap, so destroy() must take back what was registered with its
    // transform.
    EXPECT_EQ(car1->getTransform()->getNUpdatePointers(), 0u);
}

TEST_F(cCindervaleMiniMapTest, HidingACarHidesOnlyItsOwnMarker)
{
    auto* render0 = new cRenderComponent();
    auto* render1 = new cRenderComponent();
    marker0->setComponent(IObject::RENDER_COMPONENT_SLOT, render0);
    marker1->setComponent(IObject::RENDER_COMPONENT_SLOT, render1);
    cCindervaleMiniMap minimap;
    minimap.addMarker(car0.get(), marker0.get());
    minimap.addMarker(car1.get(), marker1.get());
    minimap.setCarVisible(car1.get(), false);
    EXPECT_TRUE(render1->isHidden());
    EXPECT_FALSE(render0->isHidden());
    minimap.setCarVisible(car1.get(), true);
    EXPECT_FALSE(render1->isHidden());
}

struct tCurveCase {
    const char* name;
    float speed;
    float scale;
};

// The curve runs from scale 1 at speed 0 to 2 at 200: speed 100 lies halfway and gives 1.5, while
// 300 keeps the last point's 2 and does not run on to 2.5.
const tCurveCase CURVE_CASES[] = {
    {"Standing", 0.0f, 1.0f}, {"Halfway", 100.0f, 1.5f}, {"AtTheLastPoint", 200.0f, 2.0f}, {"Beyond", 300.0f, 2.0f}};

class cMiniMapCurveTest : public ::testing::TestWithParam<tCurveCase> {};

TEST_P(cMiniMapCurveTest, TheDisplacementScalesWithTheSpeedCurve)
{
    cCindervaleMiniMapCamera camera;
    // The later point is set first, so the result must rest on the index and not on the order of
    // calls.
    camera.setCurvePoint(1, 200.0f, 0.0f, 0.0f, 2.0f, 0.0f, 0.0f);
    camera.setCurvePoint(0, 0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f);
    EXPECT_FLOAT_EQ(camera.curveScale(GetParam().speed), GetParam().scale);
}

INSTANTIATE_TEST_SUITE_P(Speeds, cMiniMapCurveTest, ::testing::ValuesIn(CURVE_CASES),
                         [](const ::testing::TestParamInfo<tCurveCase>& info) { return std::string(info.param.name); });

TEST_F(cCindervaleMiniMapTest, TheCameraHoversAtTheDisplacementInItsCarsFrameAndLooksAtIt)
{
    cCindervaleMiniMapCamera camera;
    EXPECT_FLOAT_EQ(camera.curveScale(150.0f), 1.0f) << "no points: scale 1";
    camera.setObject(car0.get());
    camera.setDisplacement(glm::vec4(0.0f, 30.0f, -1.0f, 0.0f));
    camera.resolve();
    // A second call must give the same place; a displacement added to the previous result would
    // end at y = 62.
    camera.resolve();
    const float* view = camera.getViewMatrix();
    // The car at (1, 2, 3) plus (0, 30, -1) at scale 1 gives (1, 32, 2).
    EXPECT_NEAR(view[12], 1.0f, 1e-4f);
    EXPECT_NEAR(view[13], 32.0f, 1e-4f);
    EXPECT_NEAR(view[14], 2.0f, 1e-4f);
    EXPECT_LT(view[9], -0.99f) << "looking down at the car";
}

} // namespace cCindervaleMiniMapTests
