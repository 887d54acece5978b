// The track's loose objects: an object the car hit is pushed up at first and along the car's
// direction after about a second, harder the faster the car went, let go when far away, and
// every dynamic object near the car tinted by its distance.

#include "cindervaleEffectTestSupport.h"

#include "engine/game/cindervale/cCindervaleDynamicObjectControlScript.h"
#include "engine/render/cRenderComponent.h"

#include <gtest/gtest.h>

namespace cCindervaleDynamicObjectControlScriptTests {

using namespace cindervaletest;
using S = cCindervaleDynamicObjectControlScript;

// Steps the script on arrays of objects filled by hand and reads the forces recorded by test
// bodies and the colours of render components. The fixture owns the objects, while the script's
// arrays hold plain pointers to them. An object joins the pushing through the collided array and
// the tinting through the dynamic array, and one object can be in both. A test places its objects,
// sets the car's speed if it needs one, then calls step.
class cCindervaleDynamicObjectControlScriptTest : public cScriptTest {
protected:
    cCindervaleDynamicObjectControlScriptTest()
    {
        structs.registerStruct(new cCindervaleDynamicObjectControlScriptNativeStruct,
                               cCindervaleDynamicObjectControlScriptNativeStruct::NAME);
        environment = script().createEnvironment();
        script().init(environment);
        data = S::dataOf(environment);
        data->dynamicObjectUpwardForce = 10.0f;
        data->dynamicObjectBackwardForce = 20.0f;
        data->maxSpeed = 40.0f;
        // The car looks along z: its first row.
        data->carRotation[2] = 1.0f;
        // The matrix has three floats a row: (0, 0, 1), (0, 1, 0) and (-1, 0, 0), which together
        // form a proper rotation.
        data->carRotation[4] = 1.0f;
        data->carRotation[6] = -1.0f;
    }
    ~cCindervaleDynamicObjectControlScriptTest() override { script().deleteEnvironment(environment); }
    S& script() { return *static_cast<S*>(resource.getScript()); }

    cObject* add(IScript::tArray& array, std::unique_ptr<cObject> object)
    {
        // Writes past the current end without a check, so the array must already have room. The
        // pointer stays valid after the move, which only hands over ownership.
        static_cast<IObject**>(array.data)[array.nElem++] = object.get();
        objects.push_back(std::move(object));
        return objects.back().get();
    }
    // A hit object at the place, its body of mass 2.
    cTestBody* hit(glm::vec3 at)
    {
        auto* body = new cTestBody(true, 2.0f);
        add(data->collidedObjectArray, makeObject("woobox.001", at, body));
        // The times run parallel to the hit objects, so both counts must stay equal.
        data->objectPathModifyTimeArray.nElem = data->collidedObjectArray.nElem;
        return body;
    }

    cCindervaleDynamicObjectControlScriptResource resource;
    IScriptEnvironment* environment = nullptr;
    S::tStruct* data = nullptr;
    std::vector<std::unique_ptr<cObject>> objects;
};

TEST_F(cCindervaleDynamicObjectControlScriptTest, AHitObjectIsPushedUpFirstThenAlongTheCarForFiftySteps)
{
    cTestBody* body = hit(glm::vec3(0.0f, 0.0f, 5.0f));
    data->carVelocity = 40.0f;
    // Ten steps more than the push lasts, so the count below also proves that it stops.
    for (int i = 0; i < 60; i++)
        script().step(environment);
    // t runs from 0 to 1 in steps of 0.02; the float sum stays just below 1 after fifty.
    ASSERT_GE(body->forces.size(), 50u);
    ASSERT_LE(body->forces.size(), 51u);
    // At t = 0 the whole push is upward: 2 * 10 / 4 = 5, and nothing goes along the car.
    EXPECT_NEAR(body->forces[0].y, 2.0f * 10.0f / 4.0f, 1e-4f);
    EXPECT_NEAR(body->forces[0].z, 0.0f, 1e-4f);
    // The fiftieth push has t = 49 * 0.02 = 0.98, giving 0.98 * 2 * 20 / 4 = 9.8 forward; the
    // upward share has shrunk to 0.02, or 0.1.
    EXPECT_NEAR(body->forces[49].z, 0.98f * 2.0f * 20.0f / 4.0f, 1e-3f) << "along the car's first row";
    EXPECT_NEAR(body->forces[49].y, 0.02f * 2.0f * 10.0f / 4.0f, 1e-3f);
    EXPECT_EQ(body->points[0], glm::vec4(0.0f, -2.0f, 0.0f, 0.0f));
}

TEST_F(cCindervaleDynamicObjectControlScriptTest, AHitAtStandingSpeedPushesNothingAndAFarObjectIsLetGo)
{
    cTestBody* near = hit(glm::vec3(0.0f, 0.0f, 5.0f));
    cTestBody* far = hit(glm::vec3(0.0f, 0.0f, 25.0f));
    script().step(environment);
    // At zero speed the push is still applied, but as a zero force, so one entry is recorded.
    ASSERT_EQ(near->forces.size(), 1u);
    EXPECT_EQ(near->forces[0], glm::vec4(0.0f));
    // The object at 25 gets no force at all, not even a zero one, unlike the one at 5.
    EXPECT_TRUE(far->forces.empty());
    EXPECT_EQ(far->sleepModes, std::vector<int32_t>{3});
}

TEST_F(cCindervaleDynamicObjectControlScriptTest, DynamicObjectsNearTheCarAreTintedByTheirDistance)
{
    auto renderOf = [](cObject* object) {
        auto* render = new cRenderComponent();
        object->setComponent(IObject::RENDER_COMPONENT_SLOT, render);
        return render;
    };
    cRenderComponent* atCar = renderOf(add(data->dynamicObjects, makeObject("a")));
    cRenderComponent* half = renderOf(add(data->dynamicObjects, makeObject("b", glm::vec3(32.5f, 0.0f, 0.0f))));
    cRenderComponent* away = renderOf(add(data->dynamicObjects, makeObject("c", glm::vec3(65.0f, 0.0f, 0.0f))));
    hit(glm::vec3(32.5f, 0.0f, 0.0f));
    // hit() returns the body, so the object itself is fetched as the last one added.
    cObject* hitOne = objects.back().get();
    cRenderComponent* hitRender = renderOf(hitOne);
    // Entered by hand and not with add(), because the fixture already owns this object.
    static_cast<IObject**>(data->dynamicObjects.data)[data->dynamicObjects.nElem++] = hitOne;
    script().step(environment);
    EXPECT_NEAR(atCar->getColor()[0], 0.0f, 1e-5f);
    EXPECT_NEAR(atCar->getColor()[1], 0.36470586f, 1e-5f);
    EXPECT_NEAR(atCar->getColor()[2], 0.78039216f, 1e-5f);
    EXPECT_FLOAT_EQ(atCar->getColor()[3], 1.0f);
    // Colours blend towards 1 with distance / 65: at 32.5 red is halfway from 0 to 1.
    EXPECT_NEAR(half->getColor()[0], 0.5f, 1e-5f);
    EXPECT_FLOAT_EQ(away->getColor()[1], 1.0f) << "65 units or more: left as it is";
    // The alpha follows the same ratio, 32.5 / 65 = 0.5, whereas the object at the car that was
    // not hit keeps 1.
    EXPECT_NEAR(hitRender->getColor()[3], 0.5f, 1e-5f) << "a hit object fades its alpha as well";
}

} // namespace cCindervaleDynamicObjectControlScriptTests
