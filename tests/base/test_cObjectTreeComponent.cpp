/*
 * Tests how an object tree component keeps its child list and ties the children's transforms to
 * those of its owner. Adding a child parents its transform to the owner's, and removing it undoes
 * that and gives the child back to the caller. The tree is put into the owner's slot before
 * children are added, since the parent transform comes from that owner.
 */
#include "sceneTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

TEST(ObjectTreeComponent, AddChildParentsTheChildTransform)
{
    cSceneTestKernel scene;
    cObject owner;
    auto* tree = new cObjectTreeComponent;
    EXPECT_STREQ(tree->getName(), "Simple Object Tree Component");
    EXPECT_EQ(tree->classId, ClassID::OBJECT_TREE_COMPONENT);
    owner.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
    auto* child = new cObject;
    tree->addChild(child);
    EXPECT_EQ(tree->getNChild(), 1);
    EXPECT_EQ(tree->getChild(0), child);
    EXPECT_EQ(child->getTransform()->getParent(), owner.getTransform());
}

TEST(ObjectTreeComponent, RemoveChildUnparentsAndKeepsTheOrder)
{
    cSceneTestKernel scene;
    cObject owner;
    auto* tree = new cObjectTreeComponent;
    owner.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
    cObject* children[3] = {new cObject, new cObject, new cObject};
    for (cObject* child : children)
        tree->addChild(child);

    // Removing the middle child closes the gap: children 0, 1, 2 become 0, 2, and the last one
    // moves to index 1.
    tree->removeChild(children[1]);
    EXPECT_EQ(tree->getNChild(), 2);
    EXPECT_EQ(tree->getChild(0), children[0]);
    EXPECT_EQ(tree->getChild(1), children[2]);
    EXPECT_EQ(children[1]->getTransform()->getParent(), nullptr);
    // The owner's transform holds one update pointer for each child still attached, so two remain
    // of three.
    EXPECT_EQ(owner.getTransform()->getNUpdatePointers(), 2u);

    // Not a child: nothing changes.
    tree->removeChild(children[1]);
    EXPECT_EQ(tree->getNChild(), 2);
    // A removed child no longer belongs to the tree, so the test deletes it.
    delete children[1];
}

TEST(ObjectTreeComponent, AddThenRemoveLeavesTheCountAndNoParent)
{
    cSceneTestKernel scene;
    cObject owner;
    auto* tree = new cObjectTreeComponent;
    owner.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
    cObject child;
    const uint16_t before = tree->getNChild();
    tree->addChild(&child);
    // The child is a stack object destroyed before the owner, so it must leave the tree first.
    tree->removeChild(&child);
    EXPECT_EQ(tree->getNChild(), before);
    EXPECT_EQ(child.getTransform()->getParent(), nullptr);
}

TEST(ObjectTreeComponent, ChildIndexPastTheEndIsReported)
{
    cSceneTestKernel scene;
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cObjectTreeComponent tree;
    // The tree is empty, so even index 0 fails the check 0 < 0; the call logs and returns null.
    EXPECT_EQ(tree.getChild(0), nullptr);
    EXPECT_TRUE(log.contains("cObjectTreeComponent::getChild"));
    EXPECT_TRUE(log.contains("ASSERT idx < nChild"));
}

TEST(ObjectTreeComponent, BoneChildrenFollowTheOwnersBindTransformToo)
{
    cSceneTestKernel scene;
    cBone owner;
    auto* tree = new cObjectTreeComponent;
    owner.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
    auto* bone = new cBone;
    tree->addChild(bone);
    EXPECT_EQ(bone->getTransform()->getParent(), owner.getTransform());
    // Bones are linked pairwise, pose to pose and bind to bind, while the skin transform gets no
    // parent.
    EXPECT_EQ(bone->getBindTransform()->getParent(), owner.getBindTransform());
    EXPECT_EQ(bone->getSkinTransform()->getParent(), nullptr);

    // An ordinary object below a bone follows only the pose.
    auto* object = new cObject;
    tree->addChild(object);
    EXPECT_EQ(object->getTransform()->getParent(), owner.getTransform());
}

TEST(ObjectTreeComponent, InsertAndRemoveOnlyMarkTheComponent)
{
    cRecordingGraph graph;
    cObjectTreeComponent tree;
    tree.insert(&graph, 1);
    EXPECT_TRUE(tree.isInserted());
    tree.remove(&graph);
    EXPECT_FALSE(tree.isInserted());
    // The tree requests no links of its own, even on insert; links to children are requested by
    // the owning object's insert.
    EXPECT_TRUE(graph.requested.empty());
    EXPECT_TRUE(graph.removed.empty());
}
