/*
 * Checks the dependency links that dummy and display objects request when inserted into a graph,
 * and what the light and particle holders contain. A recording graph keeps the requested and
 * removed links, so the tests can compare who blocks whom without running a real schedule. Fake
 * components stand in the slots and show what was written to them or called on them. Each test
 * builds its own pool kernel before the objects that depend on it.
 */
#include "engine/base/cDisplayObject.h"
#include "engine/base/cDummyObject.h"
#include "engine/base/cLight.h"

#include "base/instancePoolTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

namespace {

// Compares the two ends of a link and ignores its other fields, so a match says nothing about the
// word passed to insert.
bool requested(const cRecordingGraph& graph, IDependencyNode* blocker, IDependencyNode* dependent)
{
    return std::any_of(graph.requested.begin(), graph.requested.end(), [&](const cRecordingGraph::tLink& link) {
        return link.blocker == blocker && link.dependent == dependent;
    });
}

TEST(DummyObject, IsMadeWithAnObjectTreeAndNoInstance)
{
    cPoolTestKernel env;
    std::unique_ptr<IObject> dummy(static_cast<IObject*>(env.kernel.get(ClassID::DUMMY_OBJECT)));
    ASSERT_NE(dummy, nullptr);
    EXPECT_EQ(dummy->classId, ClassID::DUMMY_OBJECT);
    EXPECT_STREQ(static_cast<cDummyObject*>(dummy.get())->getName(), "Dummy Object");
    // An instance ID of -1 means that the object holds no instance.
    EXPECT_EQ(dummy->getInstanceId(), -1);
    auto* tree = dynamic_cast<cObjectTreeComponent*>(dummy->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    ASSERT_NE(tree, nullptr);
    EXPECT_NE(dummy->getTransform(), nullptr);
}

// Unlike a cObject, the render component does not wait for the space partition component, and
// the transform does not write into it.
TEST(DummyObject, RenderComponentIsNeitherLinkedAfterTheSpacePartitionNorFedByTheTransform)
{
    cPoolTestKernel env;
    cDummyObject dummy;
    auto* render = new cFakeRenderComponent;
    auto* spacePartition = new cSpacePartitionComponent;
    dummy.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    dummy.setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, spacePartition);
    IComponent* tree = dummy.getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT);
    EXPECT_EQ(render->object, &dummy);

    dummy.insert(&env.graph, 1);
    // The blocker comes first: the dummy precedes both components, and the space partition
    // precedes the object tree. No link orders the space partition before the render component.
    EXPECT_TRUE(requested(env.graph, &dummy, render));
    EXPECT_TRUE(requested(env.graph, &dummy, spacePartition));
    EXPECT_TRUE(requested(env.graph, spacePartition, tree));
    EXPECT_FALSE(requested(env.graph, spacePartition, render));

    dummy.resolve();
    // The first matrix element is still zero after resolve, which shows that the transform was not
    // copied into the render component.
    EXPECT_EQ(render->matrix[0], 0.0f);

    // removeComponent hands the pointer back and the test deletes it itself, after the dummy has
    // left the graph.
    EXPECT_EQ(dummy.removeComponent(IObject::RENDER_COMPONENT_SLOT), render);
    dummy.remove(&env.graph);
    delete render;
}

TEST(DisplayObject, InsertingWithoutAParentDisplayIsReported)
{
    // Declared before the kernel, so the log outlives it and also captures what is said while it
    // is built and torn down.
    cCaptureLog log;
    cPoolTestKernel env;
    cDisplayObject object;
    EXPECT_EQ(object.classId, ClassID::DISPLAY_OBJECT);
    EXPECT_STREQ(object.getName(), "display Object");
    // The missing parent is logged as a failed assertion and the call still returns, so the test
    // can go on to read the log.
    object.insert(&env.graph, 1);
    EXPECT_TRUE(log.contains("ASSERT parent != NULL"));
}

TEST(DisplayObject, ResolvesAfterItsDisplayWhichItInserts)
{
    cPoolTestKernel env;
    cDisplayObject object;
    cFakeComponent display;
    object.setParentDisplay(&display);

    object.insert(&env.graph, 5);
    // Calling back() on an empty vector is undefined, so an empty list has to end the test first.
    ASSERT_FALSE(env.graph.requested.empty());
    // Here the whole link is compared: the display blocks the object, and the 5 given to insert is
    // carried in the link as well as passed on to the display.
    const cRecordingGraph::tLink link{&display, &object, 5, 0};
    EXPECT_EQ(env.graph.requested.back(), link);
    EXPECT_EQ(display.nInsert, 1);
    EXPECT_EQ(display.lastWord, 5);

    object.remove(&env.graph);
    ASSERT_FALSE(env.graph.removed.empty());
    EXPECT_EQ(env.graph.removed.back().blocker, &display);
    EXPECT_EQ(env.graph.removed.back().dependent, &object);
}

TEST(LightHolders, HoldAnObjectWithALightOfTheirTypeOrABareObject)
{
    cPoolTestKernel env;
    // The kernel makes these holders through its factories, so they are installed before the first
    // get.
    env.kernel.factory(ClassID::LIGHT) = kernelFactory<cLight>;
    env.kernel.factory(ClassID::POINT_LIGHT) = kernelFactory<cPointLight>;
    env.kernel.factory(ClassID::PARTICLE) = kernelFactory<cParticle>;
    struct tCase {
        ClassID id;
        int32_t lightType;
    };
    // The holder's class ID decides the light type: LIGHT gives 0 and POINT_LIGHT gives 1.
    for (const tCase c : {tCase{ClassID::LIGHT, 0}, tCase{ClassID::POINT_LIGHT, 1}}) {
        std::unique_ptr<cLight> holder(static_cast<cLight*>(env.kernel.get(c.id)));
        ASSERT_NE(holder, nullptr);
        EXPECT_EQ(holder->classId, c.id);
        IObject* object = holder->getObject();
        ASSERT_NE(object, nullptr);
        // The cast gives null for an empty slot as well as for a component of another class, so
        // one check covers both.
        auto* light = dynamic_cast<cFakeLightComponent*>(object->getComponent(IObject::LIGHT_COMPONENT_SLOT));
        ASSERT_NE(light, nullptr);
        EXPECT_EQ(light->type, c.lightType);
        EXPECT_NE(dynamic_cast<cSpacePartitionComponent*>(object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)),
                  nullptr);
    }
    std::unique_ptr<cParticle> particle(static_cast<cParticle*>(env.kernel.get(ClassID::PARTICLE)));
    ASSERT_NE(particle->getObject(), nullptr);
    // A particle holder has an object too, but its light slot stays empty.
    EXPECT_EQ(particle->getObject()->getComponent(IObject::LIGHT_COMPONENT_SLOT), nullptr);
}

} // namespace
