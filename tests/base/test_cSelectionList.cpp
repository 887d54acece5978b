// The editor's selection list: selected objects are tinted, their world positions averaged, and
// their start pose follows them while they are selected.

#include "engine/base/cSelectionList.h"

#include "base/sceneTestSupport.h"

#include <gtest/gtest.h>

#include <glm/gtc/type_ptr.hpp>

#include <memory>
#include <vector>

namespace {

// Builds objects with fake components that record what the selection list does to them: the render
// component keeps the tint, the script component keeps the start pose.
class SelectionList : public ::testing::Test {
protected:
    // An object at the position with a render component and, when asked, a script whose
    // environment declares the start pose.
    cObject* addObject(const glm::vec3& position, bool withScript = false)
    {
        objects.push_back(std::make_unique<cObject>());
        cObject* object = objects.back().get();
        object->setComponent(IObject::RENDER_COMPONENT_SLOT, new cFakeRenderComponent);
        if (withScript) {
            scripts.push_back(std::make_unique<cFakeScriptComponent>());
            // The parameters get their full size beforehand, three floats for a position and nine
            // for a 3x3 rotation, so there is storage to write into.
            scripts.back()->environment.parameters["initPosition"] = std::vector<float>(3, 0.0f);
            scripts.back()->environment.parameters["initRotation"] = std::vector<float>(9, 0.0f);
            object->setComponent(IObject::SCRIPT_COMPONENT_SLOT, scripts.back().get());
        }
        object->getTransform()->setPosition(glm::vec4(position, 1.0f));
        return object;
    }

    static glm::vec4 colorOf(IObject* object)
    {
        return static_cast<cFakeRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT))->color;
    }

    // Meant for objects made with withScript; without a script component there is nothing behind
    // the cast.
    static std::vector<float>& parameter(IObject* object, const char* name)
    {
        auto* script = static_cast<cFakeScriptComponent*>(object->getComponent(IObject::SCRIPT_COMPONENT_SLOT));
        return script->environment.parameters[name];
    }

    cSceneTestKernel env;
    std::vector<std::unique_ptr<cFakeScriptComponent>> scripts;
    // Declared last: the objects go before the scripts they hold.
    std::vector<std::unique_ptr<cObject>> objects;
    // Being declared after the objects, the list is destroyed before them, while whatever is still
    // selected exists.
    cSelectionList list;
};

TEST_F(SelectionList, SelectingTintsRedOnceAndRemovingKeepsTheOrderOfTheRest)
{
    cObject* a = addObject({1, 0, 0});
    cObject* b = addObject({2, 0, 0});
    cObject* c = addObject({3, 0, 0});
    // The casts give the braced list a single element type. The second a and the null pointer must
    // both be ignored, which leaves three entries out of five calls.
    for (IObject* object : {static_cast<IObject*>(a), static_cast<IObject*>(b), static_cast<IObject*>(c),
                            static_cast<IObject*>(a), static_cast<IObject*>(nullptr)})
        list.addObject(object);
    EXPECT_EQ(list.getNumSelectedObjects(), 3);
    EXPECT_EQ(colorOf(b), glm::vec4(1, 0, 0, 1));
    EXPECT_TRUE(list.contains(b));

    list.removeObject(b);
    EXPECT_EQ(list.getNumSelectedObjects(), 2);
    EXPECT_EQ(list.getSelectedObject(0), a);
    EXPECT_EQ(list.getSelectedObject(1), c);
    // An index past the end gives null instead of reading beyond the list.
    EXPECT_EQ(list.getSelectedObject(2), nullptr);
    EXPECT_FALSE(list.contains(b));
    EXPECT_EQ(colorOf(b), glm::vec4(1, 1, 1, 1));

    list.removeObject(b);  // not listed: nothing happens
    EXPECT_EQ(list.getNumSelectedObjects(), 2);

    list.clear();
    EXPECT_EQ(list.getNumSelectedObjects(), 0);
    EXPECT_EQ(colorOf(a), glm::vec4(1, 1, 1, 1));
    EXPECT_EQ(colorOf(c), glm::vec4(1, 1, 1, 1));
    // Every target the list registered was taken back.
    EXPECT_EQ(a->getTransform()->getNUpdatePointers(), 1u);  // the render component's own
}

TEST_F(SelectionList, TheCenterIsTheMeanOfTheSelectedPositionsAndFollowsThem)
{
    // Filled with nines so that the zeros expected for an empty selection must have been written
    // by the call.
    float center[4] = {9, 9, 9, 9};
    EXPECT_EQ(list.getCenter(center), 0);
    EXPECT_EQ(glm::make_vec4(center), glm::vec4(0.0f));

    cObject* a = addObject({2, 4, 6});
    list.addObject(a);
    EXPECT_EQ(list.getCenter(center), 1);
    EXPECT_EQ(glm::vec3(glm::make_vec4(center)), glm::vec3(2, 4, 6));

    cObject* b = addObject({4, 0, -6});
    list.addObject(b);
    // Moved after it was selected: the mean of (2, 4, 6) and (0, 0, 0) is (1, 2, 3), whereas a
    // position remembered from the moment of selection would give (3, 2, 0).
    b->getTransform()->setPosition(glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(list.getCenter(center), 2);
    EXPECT_EQ(glm::vec3(glm::make_vec4(center)), glm::vec3(1, 2, 3));
}

TEST_F(SelectionList, TheStartPoseFollowsASelectedObjectUntilItIsRemoved)
{
    cObject* object = addObject({1, 2, 3}, true);
    list.addObject(object);
    // The pose is copied at the moment of selection, without waiting for the object to move.
    EXPECT_EQ(parameter(object, "initPosition"), (std::vector<float>{1, 2, 3}));

    // Three rows of four floats go in and nine floats come out: the fourth of each row is dropped
    // and the rows follow one another in order.
    const glm::vec4 turned[3] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}};
    object->getTransform()->setRotationMatrix(turned);
    object->getTransform()->setPosition(glm::vec4(5, 6, 7, 1));
    EXPECT_EQ(parameter(object, "initPosition"), (std::vector<float>{5, 6, 7}));
    EXPECT_EQ(parameter(object, "initRotation"), (std::vector<float>{0, 0, 1, 0, 1, 0, -1, 0, 0}));

    list.removeObject(object);
    // After removal a move must no longer reach the script, so the start position stays at the
    // last one seen while selected.
    object->getTransform()->setPosition(glm::vec4(0, 0, 0, 1));
    EXPECT_EQ(parameter(object, "initPosition"), (std::vector<float>{5, 6, 7}));
}

} // namespace
