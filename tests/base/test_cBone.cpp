/*
 * Checks bones: their debug names, the transforms they own, their components, how channels of keys
 * are evaluated, and what resolving and graph insertion do. Keys go in through addKey,
 * setAnimationRange sets the current time and the range, and resolve advances the time by the
 * scene timer's delta and writes the pose and skin matrices. The scene test kernel is made first
 * in each test, before any bone.
 */
#include "sceneTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr float HALF_PI = 1.57079632679f;
constexpr float EPS = 1e-5f;

// A debug name starts with the number, as in "12# Bone", and atoi stops at the '#'.
int boneNumber(const cBone& bone)
{
    return std::atoi(bone.getName());
}

} // namespace

TEST(Bone, DebugNamesCountBonesApartFromObjects)
{
    cSceneTestKernel scene;
    cBone first;
    // A plain object made between the bones must not use up a bone number. The numbers are
    // compared with each other and not with fixed values, since earlier tests have made bones too.
    cObject between;
    cBone second;
    EXPECT_EQ(std::string(first.getName()), std::to_string(boneNumber(first)) + "# Bone");
    EXPECT_EQ(boneNumber(second), boneNumber(first) + 1);
    EXPECT_EQ(first.classId, ClassID::BONE);
    EXPECT_EQ(first.getBoneIndex(), -1);
    EXPECT_EQ(first.getInstanceId(), -1);
}

// The name of bone 1000 and later is longer than ten characters; it is kept whole.
TEST(Bone, DebugNamesOfFourDigitBonesAreWhole)
{
    cSceneTestKernel scene;
    auto bone = std::make_unique<cBone>();
    // The loop ends because a destroyed bone does not give its number back: each new bone gets a
    // higher one.
    while (boneNumber(*bone) < 1000)
        bone = std::make_unique<cBone>();
    const int number = boneNumber(*bone);
    EXPECT_EQ(std::string(bone->getName()), std::to_string(number) + "# Bone");
    EXPECT_GE(std::string(bone->getName()).size(), 10u);
}

TEST(Bone, FactoryMakesAlignedBonesWithThreeTransforms)
{
    cSceneTestKernel scene;
    std::vector<std::unique_ptr<IBase>> bones;
    // Several bones are made, since a single address could be a multiple of 16 by chance.
    for (int i = 0; i < 4; ++i) {
        bones.emplace_back(gKernel->get(ClassID::BONE));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bones.back().get()) % 16, 0u);
    }
    auto* bone = static_cast<cBone*>(bones[0].get());
    ASSERT_NE(bone->getTransform(), nullptr);
    EXPECT_NE(bone->getTransform(), bone->getBindTransform());
    EXPECT_NE(bone->getBindTransform(), bone->getSkinTransform());
    // The pose and bind transforms write the bone's own matrices.
    EXPECT_EQ(bone->getTransform()->getNUpdatePointers(), 1u);
    EXPECT_EQ(bone->getBindTransform()->getNUpdatePointers(), 1u);
    EXPECT_EQ(bone->getSkinTransform()->getNUpdatePointers(), 0u);
}

TEST(Bone, KeepsItsOwnTransformAndName)
{
    cSceneTestKernel scene;
    // Function names are logged along with the text, so the checks can tell which method raised
    // the assertion.
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cBone bone;
    cTransform* pose = bone.getTransform();
    cTransform other;
    // A bone refuses a foreign transform: it asserts and keeps the pose transform it was made
    // with.
    bone.setTransform(&other);
    EXPECT_EQ(bone.getTransform(), pose);
    EXPECT_TRUE(log.contains("cBone::setTransform"));
    EXPECT_TRUE(log.contains("ASSERT FAILED"));

    bone.setObjectName("spine");
    EXPECT_STREQ(bone.getObjectName(), "spine");
    // Null is reported but still stored, so the earlier name is gone afterwards.
    bone.setObjectName(nullptr);
    EXPECT_EQ(bone.getObjectName(), nullptr);
    EXPECT_TRUE(log.contains("cBone::setObjectName"));
    EXPECT_TRUE(log.contains("ASSERT name != NULL"));
}

TEST(Bone, RenderComponentFollowsThePoseAndGetsNoHistory)
{
    cSceneTestKernel scene;
    cBone bone;
    auto* render = new cFakeRenderComponent;
    bone.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    // The render component learns its object but not this history component, so its history stays
    // null.
    bone.setComponent(IObject::HISTORY_COMPONENT_SLOT, new cFakeComponent(ClassID::HISTORY_COMPONENT));
    EXPECT_EQ(render->object, &bone);
    EXPECT_EQ(render->history, nullptr);
    // The position reaches the component's matrix without a resolve, through the update pointer
    // registered on the pose transform. Element 13 is the y of the translation.
    bone.getTransform()->setPosition(glm::vec4(0, 3, 0, 0));
    EXPECT_EQ(render->matrix[13], 3);
    // removeComponent hands the component back, so the test deletes it. The bone must also drop
    // the update pointer, or the pose transform would go on writing into freed memory; the one
    // left is the bone's own.
    EXPECT_EQ(bone.removeComponent(IObject::RENDER_COMPONENT_SLOT), render);
    EXPECT_EQ(bone.getTransform()->getNUpdatePointers(), 1u);
    delete render;
}

// One evaluation: the keys as (time, value), the bone's start and end, the time asked for and the
// value expected.
struct tChannelCase {
    const char* name;
    std::vector<std::pair<float, float>> keys;
    float start, end, time, expected;
};

// GoogleTest finds this function by argument-dependent lookup, so it must stay in the namespace of
// tChannelCase.
void PrintTo(const tChannelCase& c, std::ostream* os)
{
    *os << c.keys.size() << " keys, range " << c.start << ".." << c.end << ", at " << c.time;
}

class BoneChannel : public testing::TestWithParam<tChannelCase> {};

TEST_P(BoneChannel, EvaluatesAsCatmullRomBetweenKeys)
{
    cSceneTestKernel scene;
    cBone bone;
    const tChannelCase& c = GetParam();
    for (auto [time, value] : c.keys)
        bone.addKey(2, time, value);
    // The first argument is the current time; the other two bound the range that decides whether
    // outer keys take part.
    bone.setAnimationRange(0, c.start, c.end);
    EXPECT_NEAR(bone.evaluateChannel(2, c.time), c.expected, EPS);
}

// At 1.5 the segment runs from 10 to 20. With a range from 0 the key at time 0 does not lie after
// the start, so 10 is repeated in its place: 0.5 (20 + 5 + 12.5 - 5) = 16.25, against 16.875 with
// the real key.
const std::vector<std::pair<float, float>> kFourKeys = {{0, 0}, {1, 10}, {2, 20}, {3, 0}};

INSTANTIATE_TEST_SUITE_P(Cases, BoneChannel, testing::Values(
    // No keys: 0; one key: its value at any time.
    tChannelCase{"NoKeys", {}, 0, 10, 0.5f, 0.0f},
    tChannelCase{"OneKeyAfterTheTime", {{1, 7}}, 0, 10, 0.5f, 7.0f},
    tChannelCase{"OneKeyBeforeTheTime", {{1, 7}}, 0, 10, 5.0f, 7.0f},
    // Outer keys inside the range join in: 0.5 (20 + 10 + 7.5 - 3.75).
    tChannelCase{"OuterKeysInsideTheRange", kFourKeys, -1, 10, 1.5f, 16.875f},
    // The key before stands only when it lies after the bone's start: P0 = P1.
    tChannelCase{"KeyBeforeNotAfterTheStart", kFourKeys, 0, 10, 1.5f, 16.25f},
    // The key after stands only when the bone's end lies past it: P3 = P2, 0.5 (20 + 10 + 2.5 - 1.25).
    tChannelCase{"KeyAfterNotBeforeTheEnd", kFourKeys, -1, 3, 1.5f, 15.625f},
    // On a key: its value.
    tChannelCase{"OnAKey", kFourKeys, -1, 10, 2.0f, 20.0f},
    // Outside the keys (and exactly at the first): the last key's value.
    tChannelCase{"PastTheLastKey", {{0, 5}, {1, 6}}, 0, 10, 3.0f, 6.0f},
    tChannelCase{"BeforeTheFirstKey", {{0, 5}, {1, 6}}, 0, 10, -1.0f, 6.0f}),
    [](const testing::TestParamInfo<tChannelCase>& info) { return std::string(info.param.name); });

TEST(Bone, AnimationTimeRunsFourTimesFasterAndWrapsAfterTen)
{
    cSceneTestKernel scene;
    cBone bone;
    scene.timer.delta = 1.0f;
    bone.resolve();
    EXPECT_FLOAT_EQ(bone.getAnimationTime(), 4.0f);
    bone.resolve();
    EXPECT_FLOAT_EQ(bone.getAnimationTime(), 8.0f);
    // 8 + 4 = 12 is past ten, and the time restarts at 0 rather than at the remainder 2.
    bone.resolve();
    EXPECT_FLOAT_EQ(bone.getAnimationTime(), 0.0f);
    EXPECT_TRUE(bone.isValid());
}

// Bind pose at (1, 0, 0) unrotated; at time 0.5 the pose is at (2, 0, 0) turned 45 degrees
// about z. The skin matrix inverse(bind) x pose takes the bind origin to the pose origin.
TEST(Bone, ResolveWritesInverseBindTimesPoseToTheSkinTargets)
{
    cSceneTestKernel scene;
    cBone bone;
    // Channel 0 is the x position and channel 5 the rotation about z. The keys at time 0 give the
    // bind pose. With two keys the middle is their mean: x = 2 and an angle of 45 degrees.
    bone.addKey(0, 0, 1);
    bone.addKey(0, 1, 3);
    bone.addKey(5, 0, 0);
    bone.addKey(5, 1, HALF_PI);
    bone.setAnimationRange(0.5f, 0, 1);
    float skin[16];
    bone.getSkinTransform()->registerUpdatePointer(skin, cTransform::UPDATE_WORLD_MATRIX);
    // A delta of 0 keeps the time at the 0.5 set above.
    scene.timer.delta = 0;
    bone.resolve();

    const float c = std::sqrt(0.5f);
    // Four numbers per matrix column, the translation last. The bind origin (1, 0, 0) goes to x =
    // c + 2 - c = 2 and y = c - c = 0, which is the pose origin.
    const float expected[16] = {c, c, 0, 0, -c, c, 0, 0, 0, 0, 1, 0, 2 - c, -c, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(skin[i], expected[i], EPS) << i;
    float pose[16];
    bone.getTransform()->getMatrix(pose);
    EXPECT_NEAR(pose[12], 2, EPS);
}

TEST(Bone, InsertOnlyMarksAndRemoveUnlinksEveryComponentWithPhysics)
{
    cSceneTestKernel scene;
    cRecordingGraph graph;
    cBone bone;
    auto* physics = new cFakeComponent(ClassID::PHYSICS_COMPONENT);
    auto* tree = new cObjectTreeComponent;
    bone.setComponent(IObject::PHYSICS_COMPONENT_SLOT, physics);
    bone.setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
    auto* child = new cBone;
    tree->addChild(child);

    // Not inserted yet, so there is nothing to unlink.
    bone.remove(&graph);
    EXPECT_TRUE(graph.removed.empty());
    // For a bone, insert only sets the inserted mark: it asks the graph for no links and does not
    // pass the call on to its components.
    bone.insert(&graph, 3);
    EXPECT_TRUE(graph.requested.empty());
    EXPECT_EQ(physics->nInsert, 0);
    EXPECT_TRUE(bone.isInserted());

    // The child needs its own insert, because the parent's does not reach it. The removal does: it
    // unlinks the physics component first and the child second, and takes the child out as well.
    child->insert(&graph, 3);
    bone.remove(&graph);
    const std::vector<cRecordingGraph::tLink> removed = {{&bone, physics, 0, 0}, {&bone, child, 0, 0}};
    EXPECT_EQ(graph.removed, removed);
    EXPECT_EQ(physics->nRemove, 1);
    EXPECT_FALSE(child->isInserted());
}
