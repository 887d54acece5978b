/*
 * Exercises cObject through its slots: components are attached, the object is inserted into or
 * removed from a recording graph, and the links it asks for are compared with exact lists.
 * Position changes go through the object's transform, which writes into registered targets such as
 * the matrices of the fake render and light components. Log captures check the assertions raised
 * on bad input. Ownership shapes the setup: script and input components stay with the test, so
 * those living on the stack are taken out of their slots before they go out of scope.
 */
#include "sceneTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

using tLink = cRecordingGraph::tLink;

// atoi stops at the first character that is not a digit, so "12# Obj" yields 12. A name without a
// leading number yields 0.
int debugNumber(const IDependencyNode& node)
{
    return std::atoi(node.getName());
}

} // namespace

TEST(Object, DebugNamesCountUpAcrossObjects)
{
    cSceneTestKernel scene;
    cObject first, second;
    // The expected name is built from the number just read, so no absolute start value is assumed.
    // If the first object is "5# Obj", the second must start with 6.
    EXPECT_EQ(std::string(first.getName()), std::to_string(debugNumber(first)) + "# Obj");
    EXPECT_EQ(debugNumber(second), debugNumber(first) + 1);
    EXPECT_EQ(first.classId, ClassID::OBJECT);
    EXPECT_EQ(first.getObjectName(), nullptr);
    EXPECT_EQ(first.getInstanceId(), -1);
    EXPECT_TRUE(first.isValid());
}

TEST(Object, TransformComesFromTheRegistry)
{
    {
        cSceneTestKernel scene;
        cObject object;
        ASSERT_NE(object.getTransform(), nullptr);
        EXPECT_EQ(object.getTransform()->classId, ClassID::TRANSFORM);
    }
    // The global kernel is swapped for a stack one, so it has to be restored before this function
    // returns. The inner block ends the object's life while the empty kernel is still current. The
    // check inside it is an EXPECT, because a failing ASSERT would return early and leave gKernel
    // dangling.
    cKernel empty;
    cKernel* previous = gKernel;
    gKernel = &empty;
    {
        cObject object;
        EXPECT_EQ(object.getTransform(), nullptr);
    }
    gKernel = previous;
}

TEST(Object, RenderAndLightComponentsFollowTheWorldMatrix)
{
    cSceneTestKernel scene;
    cObject object;
    auto* render = new cFakeRenderComponent;
    auto* light = new cFakeLightComponent;
    object.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    object.setComponent(IObject::LIGHT_COMPONENT_SLOT, light);
    EXPECT_EQ(render->object, &object);
    EXPECT_EQ(light->object, &object);

    // The translation lands in elements 12 to 14: (4, 5, 6) gives matrix[12] = 4 and matrix[14] =
    // 6. Element 15 is 1 even though the w passed in is 0.
    object.getTransform()->setPosition(glm::vec4(4, 5, 6, 0));
    EXPECT_EQ(render->matrix[12], 4);
    EXPECT_EQ(light->matrix[14], 6);
    EXPECT_EQ(render->matrix[15], 1);

    // Taken out: no longer written, not told, not deleted.
    EXPECT_EQ(object.removeComponent(IObject::RENDER_COMPONENT_SLOT), render);
    EXPECT_EQ(object.getComponent(IObject::RENDER_COMPONENT_SLOT), nullptr);
    // The remaining pointer belongs to the light component; removing the render component withdrew
    // just its own registration.
    EXPECT_EQ(object.getTransform()->getNUpdatePointers(), 1u);
    object.getTransform()->setPosition(glm::vec4(7, 0, 0, 0));
    EXPECT_EQ(render->matrix[12], 4);
    EXPECT_EQ(render->object, &object);
    // removeComponent handed the pointer back, so the object's destructor no longer reaches it and
    // the test has to free it.
    delete render;
}

TEST(Object, RemovingFromAnEmptySlotTouchesNothing)
{
    cSceneTestKernel scene;
    cObject object;
    float target[16];
    // An unrelated registration is the witness here: removing from an empty slot must not
    // unregister somebody else's target, so the count stays 1.
    object.getTransform()->registerUpdatePointer(target, cTransform::UPDATE_WORLD_MATRIX);
    EXPECT_EQ(object.removeComponent(IObject::RENDER_COMPONENT_SLOT), nullptr);
    EXPECT_EQ(object.getTransform()->getNUpdatePointers(), 1u);
}

// The history pointer is passed on at the moment the history component is set, to whatever render
// component is present then. In the second block there is none yet, and setting the render
// component later does not catch up, so its history stays null.
TEST(Object, HistoryReachesTheRenderComponentOnlyWhenAttachedAfterIt)
{
    cSceneTestKernel scene;
    {
        cObject object;
        auto* render = new cFakeRenderComponent;
        auto* history = new cFakeComponent(ClassID::HISTORY_COMPONENT);
        object.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
        object.setComponent(IObject::HISTORY_COMPONENT_SLOT, history);
        EXPECT_EQ(render->history, history);
        EXPECT_EQ(history->object, &object);
    }
    {
        cObject object;
        auto* render = new cFakeRenderComponent;
        auto* history = new cFakeComponent(ClassID::HISTORY_COMPONENT);
        object.setComponent(IObject::HISTORY_COMPONENT_SLOT, history);
        object.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
        EXPECT_EQ(render->history, nullptr);
    }
}

TEST(Object, InsertLinksComponentsAndChildrenInSlotOrder)
{
    cSceneTestKernel scene;
    cRecordingGraph graph;
    cObject object;
    auto* physics = new cFakeComponent(ClassID::PHYSICS_COMPONENT);
    auto* render = new cFakeRenderComponent;
    auto* partition = new cSpacePartitionComponent;
    auto* tree = new cObjectTreeComponent;
    auto* light = new cFakeLightComponent;
    // Script and input are declared after the object and so are destroyed before it. They must
    // leave their slots at the end of the test, or the object would be destroyed holding pointers
    // to dead components.
    cFakeScriptComponent script;
    cFakeComponent input(ClassID::INPUT_COMPONENT);
    auto* skin = new cFakeComponent(ClassID::SKINANIM_COMPONENT);
    auto* history = new cFakeComponent(ClassID::HISTORY_COMPONENT);
    // The array index is the slot number, from physics at 0 to history at 8.
    IComponent* slots[9] = {physics, render, partition, tree, light, &script, &input, skin, history};
    // Filling from slot 8 down to 0 shows that the link order below follows the slots and not the
    // order of attachment.
    for (int i = 8; i >= 0; --i)
        object.setComponent(i, slots[i]);
    auto* child1 = new cObject;
    auto* child2 = new cObject;
    tree->addChild(child1);
    tree->addChild(child2);

    object.insert(&graph, 7);
    // The object's own component links come first, then those leaving the space partition, then
    // the children in the order they were added. Physics, tree, script and input get no link from
    // the object.
    const std::vector<tLink> expected = {
        {&object, render, 1, 0},     {&object, partition, 1, 0}, {&object, light, 1, 0},
        {&object, skin, 1, 0},       {&object, history, 1, 0},   {partition, render, 1, 0},
        {partition, tree, 1, 0},     {&object, child1, 1, 0},    {&object, child2, 1, 0},
    };
    EXPECT_EQ(graph.requested, expected);
    EXPECT_TRUE(object.isInserted());
    // Physics has no link in the list, yet its insert is called directly and receives the word 7.
    // The input component is not called at all.
    EXPECT_EQ(physics->nInsert, 1);
    EXPECT_EQ(physics->lastWord, 7);
    EXPECT_TRUE(tree->isInserted());
    EXPECT_TRUE(partition->isInserted());
    EXPECT_EQ(input.nInsert, 0);
    EXPECT_TRUE(child1->isInserted());

    // A second insert requests nothing more.
    object.insert(&graph, 7);
    EXPECT_EQ(graph.requested.size(), expected.size());

    object.remove(&graph);
    // Removal walks the same order as insertion, not the reverse; the third value is 0 here where
    // it was 1 above.
    const std::vector<tLink> removed = {
        {&object, render, 0, 0},  {&object, partition, 0, 0}, {&object, light, 0, 0},
        {&object, skin, 0, 0},    {&object, history, 0, 0},   {partition, render, 0, 0},
        {partition, tree, 0, 0},  {&object, child1, 0, 0},    {&object, child2, 0, 0},
    };
    EXPECT_EQ(graph.removed, removed);
    EXPECT_EQ(physics->nRemove, 1);
    EXPECT_EQ(input.nRemove, 0);
    EXPECT_FALSE(object.isInserted());
    EXPECT_FALSE(tree->isInserted());
    EXPECT_FALSE(child2->isInserted());

    object.removeComponent(IObject::SCRIPT_COMPONENT_SLOT);
    object.removeComponent(IObject::INPUT_COMPONENT_SLOT);
}

TEST(Object, RenderAndSpacePartitionWithoutTreeGiveExactlyThreeLinks)
{
    cSceneTestKernel scene;
    cRecordingGraph graph;
    cObject object;
    auto* render = new cFakeRenderComponent;
    auto* partition = new cSpacePartitionComponent;
    object.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    object.setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
    object.insert(&graph, 0);
    // With the tree slot empty, the link from partition to tree is left out rather than requested
    // with a null end.
    const std::vector<tLink> expected = {
        {&object, render, 1, 0}, {&object, partition, 1, 0}, {partition, render, 1, 0}};
    EXPECT_EQ(graph.requested, expected);
}

TEST(Object, RemoveOfAnObjectNeverInsertedDoesNothing)
{
    cSceneTestKernel scene;
    cRecordingGraph graph;
    cObject object;
    auto* render = new cFakeRenderComponent;
    object.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    // A render component is attached so that there is a link to cut. The empty list therefore
    // comes from the object not being inserted.
    object.remove(&graph);
    EXPECT_TRUE(graph.removed.empty());
}

TEST(Object, ResolveUpdatesTheTransformTargets)
{
    cSceneTestKernel scene;
    cObject parent;
    auto* tree = new cObjectTreeComponent;
    parent.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
    auto* child = new cObject;
    tree->addChild(child);
    float childPosition[3] = {};
    child->getTransform()->registerUpdatePointer(childPosition, cTransform::UPDATE_WORLD_POSITION);
    child->getTransform()->setPosition(glm::vec4(1, 0, 0, 0));
    parent.getTransform()->setPosition(glm::vec4(0, 0, 5, 0));

    parent.invalidate();
    EXPECT_TRUE(parent.resolve());
    EXPECT_TRUE(parent.isValid());
    EXPECT_EQ(childPosition[2], 0);  // the child moves with its own update
    // Resolving the parent left the child's target alone; the tree's resolve carries the update
    // down. The child's world position is then (0, 0, 5) + (1, 0, 0) = (1, 0, 5).
    EXPECT_TRUE(tree->resolve());
    EXPECT_EQ(childPosition[0], 1);
    EXPECT_EQ(childPosition[2], 5);
}

TEST(Object, ObjectNameIsACopyAndNullIsReported)
{
    cSceneTestKernel scene;
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cObject object;
    std::string name = "crate";
    object.setObjectName(name.c_str());
    // Changing the source buffer tells a copy from a stored pointer, which would now read "grate".
    name[0] = 'g';
    EXPECT_STREQ(object.getObjectName(), "crate");
    EXPECT_TRUE(log.lines.empty());
    // Null is reported by an assertion, but the call still goes through and clears the earlier
    // name.
    object.setObjectName(nullptr);
    EXPECT_EQ(object.getObjectName(), nullptr);
    EXPECT_TRUE(log.contains("cObject::setObjectName"));
    EXPECT_TRUE(log.contains("ASSERT name != NULL"));
}

TEST(Object, ResetAppliesTheScriptStartPose)
{
    cSceneTestKernel scene;
    cCaptureLog log;
    cObject object;
    float local[16];

    // Without a script component nothing changes.
    object.getTransform()->setPosition(glm::vec4(9, 9, 9, 0));
    object.reset();
    object.getTransform()->getMatrix(local);
    EXPECT_EQ(local[12], 9);

    cFakeScriptComponent script;
    object.setComponent(IObject::SCRIPT_COMPONENT_SLOT, &script);
    script.environment.parameters["initPosition"] = {1, 2, 3};
    object.reset();
    object.getTransform()->getMatrix(local);
    EXPECT_EQ(local[12], 1);
    EXPECT_EQ(local[13], 2);
    EXPECT_EQ(local[14], 3);
    EXPECT_EQ(local[0], 1);  // no rotation parameter: the axes stay
    // A missing initRotation is not an error, so nothing has been logged up to here.
    EXPECT_TRUE(log.lines.empty());

    script.environment.parameters["initRotation"] = {0, 0, 1, 0, 1, 0, -1, 0, 0};
    object.reset();
    object.getTransform()->getMatrix(local);
    // The nine rotation values fill elements 0-2, 4-6 and 8-10 in threes, so (-1, 0, 0) lands at
    // 8. Elements 12-14 still hold the position (1, 2, 3).
    const float expected[16] = {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 1, 2, 3, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_EQ(local[i], expected[i]) << i;

    // Wrong sizes are reported and the values still used.
    script.environment.parameters["initPosition"] = {4, 5, 6, 7};
    script.environment.parameters["initRotation"] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0};
    object.reset();
    EXPECT_TRUE(log.contains("ASSERT environment->getParameterSize(\"initPosition\") == 3 * sizeof(float)"));
    EXPECT_TRUE(log.contains("ASSERT environment->getParameterSize(\"initRotation\") == 9 * sizeof(float)"));
    object.getTransform()->getMatrix(local);
    EXPECT_EQ(local[12], 4);
    EXPECT_EQ(local[0], 1);

    object.removeComponent(IObject::SCRIPT_COMPONENT_SLOT);
}

TEST(Object, DestructorReleasesChildrenOwnedComponentsAndNotScriptOrInput)
{
    cSceneTestKernel scene;
    // The flags live outside the block because the components that set them are gone by the time
    // they are read.
    bool physicsDeleted = false, historyDeleted = false, scriptDeleted = false, inputDeleted = false;
    bool grandchildComponentDeleted = false;
    auto* script = new cFakeComponent(ClassID::SCRIPT_COMPONENT, &scriptDeleted);
    auto* input = new cFakeComponent(ClassID::INPUT_COMPONENT, &inputDeleted);
    {
        cObject object;
        object.setComponent(IObject::PHYSICS_COMPONENT_SLOT,
                            new cFakeComponent(ClassID::PHYSICS_COMPONENT, &physicsDeleted));
        object.setComponent(IObject::RENDER_COMPONENT_SLOT, new cFakeRenderComponent);
        object.setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, new cSpacePartitionComponent);
        object.setComponent(IObject::SCRIPT_COMPONENT_SLOT, script);
        object.setComponent(IObject::INPUT_COMPONENT_SLOT, input);
        object.setComponent(IObject::HISTORY_COMPONENT_SLOT,
                            new cFakeComponent(ClassID::HISTORY_COMPONENT, &historyDeleted));
        auto* tree = new cObjectTreeComponent;
        object.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
        auto* child = new cObject;
        tree->addChild(child);
        // This flag proves the whole chain: the object releases its tree, the tree its child, and
        // the child its own component.
        child->setComponent(IObject::SKINANIM_COMPONENT_SLOT,
                            new cFakeComponent(ClassID::SKINANIM_COMPONENT, &grandchildComponentDeleted));
    }
    EXPECT_TRUE(physicsDeleted);
    EXPECT_TRUE(historyDeleted);
    EXPECT_TRUE(grandchildComponentDeleted);
    EXPECT_FALSE(scriptDeleted);
    EXPECT_FALSE(inputDeleted);
    delete script;
    delete input;
}

TEST(Object, SlotIndexOutsideTheNineIsRefused)
{
    cSceneTestKernel scene;
    cCaptureLog log;
    cObject object;
    cFakeComponent component;
    object.setComponent(9, &component);
    EXPECT_EQ(object.getComponent(9), nullptr);
    EXPECT_EQ(object.removeComponent(-1), nullptr);
    EXPECT_EQ(component.object, nullptr);
    // Valid slots run from 0 to 8. Each of the three calls with 9 or -1 logs one assertion, and
    // the refused component never receives an owner.
    EXPECT_EQ(log.count("ASSERT"), 3);
}
