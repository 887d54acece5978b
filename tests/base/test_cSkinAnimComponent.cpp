/*
 * Drives a skin animation component over a small four-bone skeleton. setSkinObject gathers the
 * bones from the root, points each bone's skin transform at its slot in one matrix palette and
 * gives that palette to the render component. Animations are named time ranges: playAnimation
 * selects or queues one, and each resolve advances the time by scene.timer.delta and deals with
 * the end of the range. Adding an animation also rewrites the root bone's keys as differences with
 * rates. Each test makes the scene kernel first, so it outlives the objects made after it.
 */
#include "sceneTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// A skinned object with a render component and a skeleton:
// root -> (a -> (a1), b), bone indices root 3, a 0, a1 2, b 1.
struct tSkeleton {
    // For root, a and b the bone index differs from the place in depth-first order, so a test can
    // tell the bone list from the palette: root is bone 0 of the list but uses palette slot 3.
    tSkeleton()
    {
        object.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
        root->setBoneIndex(3);
        a->setBoneIndex(0);
        a1->setBoneIndex(2);
        b->setBoneIndex(1);
        addChild(root, a);
        addChild(a, a1);
        addChild(root, b);
    }
    // Only the root is deleted by hand, because the other bones were handed to tree components
    // below it.
    ~tSkeleton() { delete root; }

    // The tree component is made with a bone's first child and reused afterwards: root gets one
    // when a is added, and b joins the same one.
    static void addChild(cBone* parent, cBone* child)
    {
        auto* tree = static_cast<cObjectTreeComponent*>(parent->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
        if (!tree) {
            tree = new cObjectTreeComponent;
            parent->setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
        }
        tree->addChild(child);
    }

    cObject object;
    cFakeRenderComponent* render = new cFakeRenderComponent;
    cBone* root = new cBone;
    cBone* a = new cBone;
    cBone* a1 = new cBone;
    cBone* b = new cBone;
};

} // namespace

// The component is destroyed before its skeleton below: nothing updates in between, so the bones'
// skin targets are never written after the palette is gone.

TEST(SkinAnimComponent, CollectsTheBonesDepthFirstAndHandsThePaletteToTheRenderer)
{
    cSceneTestKernel scene;
    tSkeleton skeleton;
    cSkinAnimComponent skin;
    EXPECT_EQ(skin.classId, ClassID::SKINANIM_COMPONENT);
    skin.setSkinObject(&skeleton.object, skeleton.root);
    ASSERT_EQ(skin.getBoneCount(), 4u);
    EXPECT_EQ(skin.getBone(0), skeleton.root);
    EXPECT_EQ(skin.getBone(1), skeleton.a);
    EXPECT_EQ(skin.getBone(2), skeleton.a1);
    EXPECT_EQ(skin.getBone(3), skeleton.b);
    ASSERT_NE(skeleton.render->skinData, nullptr);
    EXPECT_EQ(skeleton.render->skinData->nBones, 4u);
    // The renderer holds the same pointer, not a copy, so later writes to the palette reach it
    // without another call.
    EXPECT_EQ(skeleton.render->skinData->matrices, skin.getSkinMatrices());

    // Each bone's skin matrix lands at its bone index.
    skeleton.a1->getSkinTransform()->setPosition(glm::vec4(7, 8, 9, 0));
    // A matrix takes 16 floats and its x translation is element 12, so slot 2 has it at 2 * 16 +
    // 12 = 44. Setting the position is enough to write the palette; no resolve is needed.
    EXPECT_EQ(skin.getSkinMatrices()[2 * 16 + 12], 7);
    EXPECT_EQ(skin.getSkinMatrices()[2 * 16 + 0], 1);
    skeleton.root->getSkinTransform()->setPosition(glm::vec4(1, 0, 0, 0));
    // The root is first in the bone list, yet its matrix lands in slot 3, at element 60: the bone
    // index decides, not the list position.
    EXPECT_EQ(skin.getSkinMatrices()[3 * 16 + 12], 1);
}

// A bone index from a file beyond the palette would write past it.
TEST(SkinAnimComponent, BoneIndexOutsideThePaletteIsReportedAndSkipped)
{
    cSceneTestKernel scene;
    cCaptureLog log;
    tSkeleton skeleton;
    // Four bones give slots 0 to 3, so 4 is the first index outside.
    skeleton.b->setBoneIndex(4);
    cSkinAnimComponent skin;
    skin.setSkinObject(&skeleton.object, skeleton.root);
    EXPECT_TRUE(log.contains("ASSERT"));
    // The rejected bone gets no target to write to, while the others are still connected.
    EXPECT_EQ(skeleton.b->getSkinTransform()->getNUpdatePointers(), 0u);
    EXPECT_EQ(skeleton.a->getSkinTransform()->getNUpdatePointers(), 1u);
}

TEST(SkinAnimComponent, MissingRenderComponentOrSkinRootObjectIsReported)
{
    cSceneTestKernel scene;
    // The function name is captured beside the text, so that the checks can tell which method
    // reported.
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cObject bare;
    cBone root;
    cSkinAnimComponent skin;
    root.setBoneIndex(0);
    skin.setSkinObject(&bare, &root);
    EXPECT_TRUE(log.contains("cSkinAnimComponent::setSkinObject"));
    EXPECT_TRUE(log.contains("ASSERT renderComponent != NULL"));
    // The root bone was given as the skin above, and the component's own object must be a
    // different one.
    skin.setObject(&root);
    EXPECT_TRUE(log.contains("ASSERT object != skin"));
    // The skeleton consists of a single bone, so index 1 is past the list: the answer is null
    // together with a report.
    EXPECT_EQ(skin.getBone(1), nullptr);
    EXPECT_TRUE(log.contains("cSkinAnimComponent::getBone"));
}

TEST(SkinAnimComponent, InsertLinksAfterTheTimerAndBeforeTheFirstBoneOnce)
{
    cSceneTestKernel scene;
    cRecordingGraph graph;
    tSkeleton skeleton;
    cSkinAnimComponent skin;
    skin.setSkinObject(&skeleton.object, skeleton.root);
    skin.insert(&graph, 5);
    skin.insert(&graph, 5);
    // The timer comes before the component and the component before the root bone, so the bones
    // follow the time of the same frame. The second insert adds no link.
    const std::vector<cRecordingGraph::tLink> expected = {
        {&scene.timerRoot, &skin, 1, 0}, {&skin, skeleton.root, 1, 0}};
    EXPECT_EQ(graph.requested, expected);
    // No recorded link names b, yet it is inserted too: inserting the component reaches the whole
    // skeleton.
    EXPECT_TRUE(skeleton.b->isInserted());
    skin.remove(&graph);
    EXPECT_TRUE(graph.removed.empty());
}

TEST(SkinAnimComponent, AnimationAddedTwiceKeepsOneRecordWithTheLaterTimes)
{
    cSceneTestKernel scene;
    cSkinAnimComponent skin;
    skin.addAnimation("walk", 0, 1);
    skin.addAnimation("run", 1, 2);
    skin.addAnimation("walk", 3, 4);
    EXPECT_EQ(skin.getNAnimations(), 2);
    skin.playAnimation("walk", 0, 1);
    // Playing starts at the beginning of the range, so time 3 shows that the second "walk"
    // replaced the range 0 to 1.
    EXPECT_FLOAT_EQ(skin.getTime(), 3);
}

TEST(SkinAnimComponent, PlayingStartsAtOnceWhenNothingPlaysEvenWithADelay)
{
    cSceneTestKernel scene;
    tSkeleton skeleton;
    cSkinAnimComponent skin;
    skin.setSkinObject(&skeleton.object, skeleton.root);
    skin.addAnimation("idle", 2, 3);
    // Neither 0 nor 1, so the 0 expected below must have been written by a call.
    uint8_t atEnd = 7;
    EXPECT_EQ(skin.getCurrentAnimation(&atEnd), nullptr);
    skin.playAnimation("idle", 0.5f, 1);
    EXPECT_STREQ(skin.getCurrentAnimation(&atEnd), "idle");
    EXPECT_EQ(atEnd, 0);
    EXPECT_FLOAT_EQ(skin.getTime(), 2);
    // The start time is passed on to the bones at once, down to the leaf, without waiting for a
    // resolve.
    EXPECT_FLOAT_EQ(skeleton.a1->getAnimationTime(), 2);

    // The same animation with looping set restarts nothing.
    scene.timer.delta = 0.25f;
    // 2 + 0.25 = 2.25; a restart by the next call would put the time back to 2.
    skin.resolve();
    skin.playAnimation("idle", 0, 1);
    EXPECT_FLOAT_EQ(skin.getTime(), 2.25f);
    // An unknown name changes nothing else.
    skin.playAnimation("fly", 0, 1);
    EXPECT_STREQ(skin.getCurrentAnimation(&atEnd), "idle");
}

TEST(SkinAnimComponent, EndOfAnimationHoldsLoopsOrSwitches)
{
    cSceneTestKernel scene;
    cSkinAnimComponent skin;
    skin.addAnimation("jump", 0, 1);
    skin.addAnimation("land", 5, 6);
    scene.timer.delta = 0.75f;
    uint8_t atEnd = 0;

    skin.playAnimation("jump", 0, 1);
    skin.resolve();
    EXPECT_FLOAT_EQ(skin.getTime(), 0.75f);
    // 0.75 + 0.75 = 1.5 passes the end at 1. A loop returns to the start of the range and drops
    // the extra 0.5.
    skin.resolve();
    EXPECT_FLOAT_EQ(skin.getTime(), 0.0f);

    // Asking again for the looping animation that plays changes nothing, not even the loop.
    skin.playAnimation("jump", 0, 1);
    EXPECT_FLOAT_EQ(skin.getTime(), 0.0f);

    // Without looping the same two steps hold the time at the end, 1.0, and atEnd becomes 1 while
    // "jump" remains current.
    skin.playAnimation("jump", 0, 0);
    skin.resolve();
    skin.resolve();
    EXPECT_FLOAT_EQ(skin.getTime(), 1.0f);
    EXPECT_STREQ(skin.getCurrentAnimation(&atEnd), "jump");
    EXPECT_EQ(atEnd, 1);

    // A delayed switch waits for the end of the current animation.
    skin.playAnimation("jump", 0, 0);
    // The first resolve keeps "jump" although its 0.75 is more than the delay of 0.3. The second
    // passes the end of "jump" and starts "land" at exactly 5, without carrying the overshoot
    // over.
    skin.playAnimation("land", 0.3f, 0);
    EXPECT_STREQ(skin.getCurrentAnimation(&atEnd), "jump");
    skin.resolve();
    EXPECT_STREQ(skin.getCurrentAnimation(&atEnd), "jump");
    skin.resolve();
    EXPECT_STREQ(skin.getCurrentAnimation(&atEnd), "land");
    EXPECT_FLOAT_EQ(skin.getTime(), 5.0f);
    EXPECT_TRUE(skin.isValid());
}

TEST(SkinAnimComponent, RootMotionKeysBecomeDifferencesWithRates)
{
    cSceneTestKernel scene;
    tSkeleton skeleton;
    const float keys[4][2] = {{0, 0}, {1, 2}, {2, 6}, {3, 7}};
    for (auto [time, value] : keys) {
        skeleton.root->addKey(0, time, value);
        skeleton.root->addKey(1, time, value);
    }
    cSkinAnimComponent skin;
    skin.setSkinObject(&skeleton.object, skeleton.root);
    // The keys are rewritten by this call, so the bones must have been set and the keys added
    // before it.
    skin.addAnimation("walk", 1, 2);

    // Keys 1 and 2 lie in the range: keys 0 to 2 change (key 3 has no successor).
    const std::vector<cBone::tKey>& x = skeleton.root->getKeys(0);
    // Each changed key holds its old value minus the next one: 0 - 2 = -2, 2 - 6 = -4, 6 - 7 = -1.
    // The keys are one time unit apart, so the rates equal the differences.
    const float values[4] = {-2, -4, -1, 7};
    const float rates[4] = {-2, -4, -1, 0};
    for (int k = 0; k < 4; ++k) {
        EXPECT_FLOAT_EQ(x[k].value, values[k]) << k;
        EXPECT_FLOAT_EQ(x[k].rate, rates[k]) << k;
    }
    // Channel 1 was given the same keys but keeps its values.
    EXPECT_FLOAT_EQ(skeleton.root->getKeys(1)[1].value, 2);

    // The rate of the key that ends the interval holding the time.
    EXPECT_FLOAT_EQ(skin.getChannelRate(0), 0);
    skin.playAnimation("walk", 0, 1);
    scene.timer.delta = 0.5f;
    skin.resolve();
    // The time is 1 + 0.5 = 1.5, between key 1 at time 1 and key 2 at time 2. Key 2 ends that
    // interval, and its rate is -1.
    EXPECT_FLOAT_EQ(skin.getChannelRate(0), -1);
    // Channel 2 was given no keys, which yields a rate of 0.
    EXPECT_FLOAT_EQ(skin.getChannelRate(2), 0);
}
