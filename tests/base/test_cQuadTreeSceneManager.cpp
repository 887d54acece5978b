/*
 * Exercises a scene manager that keeps each component in two quadtrees over the ground, one sorted
 * by world bounds and one by shadow boxes. Adding a component puts it in the root and grows the
 * root's box; resolve() then hands components down into quarters, and clear() returns to the
 * unbuilt state. The helpers walk the nodes and gather names, counts or depths, so a test can
 * compare the shape of a tree with numbers worked out by hand. Removal, lights and the queue of
 * leaves are covered as well.
 */
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "sceneTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace {

constexpr float QUAD_EPS = 1e-5f;

std::string nameOf(cSpacePartitionComponent* component)
{
    return component->getObject()->getObjectName();
}

// Reads this node alone and not its children. Being a set, it hides a component held twice;
// collectPaired is the helper that counts those.
std::set<std::string> namesIn(const cQuadTreeLeaf* leaf)
{
    std::set<std::string> names;
    for (cSpacePartitionComponent* component : leaf->components)
        names.insert(nameOf(component));
    return names;
}

// A query rectangle on the ground as four flattened planes facing inwards.
std::vector<tFlatPlane> rectanglePlanes(float x0, float x1, float z0, float z1)
{
    // A point is inside a plane when normal · point is at least the distance. The upper limit x <=
    // x1 is therefore written as -x >= -x1, with both normal and distance negated.
    std::vector<tFlatPlane> planes = {
        {glm::vec4(1, 0, 0, 0), x0, {}},
        {glm::vec4(-1, 0, 0, 0), -x1, {}},
        {glm::vec4(0, 0, 1, 0), z0, {}},
        {glm::vec4(0, 0, -1, 0), -z1, {}},
    };
    // planeTest reads the corner indices stored in each plane, so they have to be filled in before
    // the planes are used.
    for (tFlatPlane& plane : planes)
        cQuadTreeSceneManager::setPlaneCorners(plane);
    return planes;
}

// What a camera whose flattened frustum is the rectangle would show: the components of every
// node that is not outside, below nodes that are not outside.
void collectVisible(const cQuadTreeLeaf* leaf, const std::vector<tFlatPlane>& planes, std::set<std::string>& names)
{
    // An outside node ends the descent for its whole branch, which relies on a parent's box
    // enclosing its children. Components are not tested one by one: a node that is touched yields
    // everything it holds.
    if (cQuadTreeSceneManager::planeTest(leaf->corners, planes.data(), static_cast<int>(planes.size())) ==
        cQuadTreeLeaf::OUTSIDE)
        return;
    for (cSpacePartitionComponent* component : leaf->components)
        names.insert(nameOf(component));
    for (const cQuadTreeLeaf* child : leaf->leaf)
        if (child)
            collectVisible(child, planes, names);
}

void expectBox(const cQuadTreeLeaf* leaf, float cx, float cz, float hx, float hz)
{
    EXPECT_NEAR(leaf->centre.x, cx, QUAD_EPS);
    EXPECT_NEAR(leaf->centre.z, cz, QUAD_EPS);
    EXPECT_NEAR(leaf->halfExtents.x, hx, QUAD_EPS);
    EXPECT_NEAR(leaf->halfExtents.z, hz, QUAD_EPS);
}

size_t countComponents(const cQuadTreeLeaf* leaf)
{
    size_t count = leaf->components.size();
    for (const cQuadTreeLeaf* child : leaf->leaf)
        if (child)
            count += countComponents(child);
    return count;
}

// Depths are read from the nodes themselves, with the root's own depth as the starting value, so a
// tree without children gives that depth.
int deepestDepth(const cQuadTreeLeaf* leaf)
{
    int depth = static_cast<int>(leaf->depth);
    for (const cQuadTreeLeaf* child : leaf->leaf)
        if (child)
            depth = std::max(depth, deepestDepth(child));
    return depth;
}

// Three small cubes in three corners of the ground, a big one in the middle that no quarter can
// hold, and one near the middle that makes its quarter grow towards it.
struct tFiveObjects {
    // A braced list is evaluated from left to right, so scene.objects holds A, B, C, D and F at
    // indices 0 to 4, which later tests rely on. The five are added before resolve(), because a
    // component added afterwards stays in the root.
    tFiveObjects()
    {
        for (cSpacePartitionComponent* component :
             {scene.add("A", 10, 10, 0.5f), scene.add("B", -10, 10, 0.5f), scene.add("C", 10, -10, 0.5f),
              scene.add("D", 0, 0, 3.0f), scene.add("F", 1, 1, 1.5f)})
            manager.addSpacePartitionComponent(component, 0);
        manager.resolve();
    }
    // Declared first so that it exists before the scene and the manager and is destroyed after
    // both.
    cSceneTestKernel kernel;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
};

} // namespace

TEST(QuadTreeSceneManager, FactoryMakesAnAlignedManagerWithItsDefaults)
{
    std::unique_ptr<IBase> made(kernelFactory<cQuadTreeSceneManager>());
    // The manager and its root nodes must lie on 16-byte boundaries, so the address modulo 16 has
    // to be 0.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(made.get()) % 16, 0u);
    auto* manager = static_cast<cQuadTreeSceneManager*>(made.get());
    EXPECT_EQ(manager->classId, ClassID::SPACE_PARTITION_MANAGER);
    EXPECT_EQ(manager->getFloatSetting(), 100.0f);
    EXPECT_FALSE(manager->isBuilt());
    EXPECT_EQ(reinterpret_cast<uintptr_t>(manager->getBoundsTree()->root) % 16, 0u);
    EXPECT_EQ(manager->getShadowTree()->root->quadrant, cQuadTreeLeaf::ROOT_QUADRANT);
    EXPECT_EQ(manager->getShadowTree()->root->state[9], cQuadTreeLeaf::NOT_TESTED);
    manager->setFloatSetting(3.0f);
    EXPECT_EQ(manager->getFloatSetting(), 3.0f);
}

TEST(QuadTreeSceneManager, AddedComponentsGrowTheRootToHoldThem)
{
    cSceneTestKernel kernel;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
    // The pointer is taken once and used throughout: the root grows in place and is not replaced.
    const cQuadTreeLeaf* root = manager.getBoundsTree()->root;
    manager.addSpacePartitionComponent(scene.add("A", 10, 10, 0.5f), 0);
    // A covers 9.5 to 10.5, yet the box runs from 0 to 10.5, giving centre and half size 5.25. The
    // empty root starts as a point at the origin, and growing keeps that point inside.
    expectBox(root, 5.25f, 5.25f, 5.25f, 5.25f);
    manager.addSpacePartitionComponent(scene.add("B", -10, 10, 0.5f), 0);
    expectBox(root, 0, 5.25f, 10.5f, 5.25f);
    manager.addSpacePartitionComponent(scene.add("C", 10, -10, 0.5f), 0);
    expectBox(root, 0, 0, 10.5f, 10.5f);
    // Corners are ordered by the signs of x and z: 0 is (+, +), 1 is (+, -), 2 is (-, +) and 3 is
    // (-, -).
    EXPECT_NEAR(root->corners[0].x, 10.5f, QUAD_EPS);
    EXPECT_NEAR(root->corners[1].z, -10.5f, QUAD_EPS);
    EXPECT_NEAR(root->corners[2].x, -10.5f, QUAD_EPS);
    EXPECT_NEAR(root->corners[3].z, -10.5f, QUAD_EPS);
    EXPECT_EQ(root->getNComponents(), 3u);
    EXPECT_EQ(manager.getShadowTree()->root->getNComponents(), 3u);
}

// Resolving marks the tree as built even when nothing is split; it takes three components in a
// node before quarters appear.
TEST(QuadTreeSceneManager, OneOrTwoComponentsNeverSubdivide)
{
    cSceneTestKernel kernel;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
    manager.addSpacePartitionComponent(scene.add("A", 10, 10, 0.5f), 0);
    manager.addSpacePartitionComponent(scene.add("B", -10, -10, 0.5f), 0);
    manager.resolve();
    EXPECT_TRUE(manager.isBuilt());
    for (const cQuadTreeLeaf* child : manager.getBoundsTree()->root->leaf)
        EXPECT_EQ(child, nullptr);
}

TEST(QuadTreeSceneManager, ChildrenAppearOnlyWhereComponentsLand)
{
    cSceneTestKernel kernel;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
    for (cSpacePartitionComponent* component :
         {scene.add("A", 10, 10, 0.5f), scene.add("B", -10, 10, 0.5f), scene.add("C", 10, -10, 0.5f)})
        manager.addSpacePartitionComponent(component, 0);
    manager.resolve();

    const cQuadTreeLeaf* root = manager.getBoundsTree()->root;
    EXPECT_EQ(root->getNComponents(), 0u);
    ASSERT_NE(root->leaf[0], nullptr);
    ASSERT_NE(root->leaf[1], nullptr);
    EXPECT_EQ(root->leaf[2], nullptr);
    ASSERT_NE(root->leaf[3], nullptr);
    // Quarters are numbered 0 for (-x, +z), 1 for (+x, +z), 2 for (-x, -z) and 3 for (+x, -z). No
    // component lies in quarter 2, so that child stays null and code walking the children has to
    // allow for it.
    EXPECT_EQ(namesIn(root->leaf[0]), std::set<std::string>{"B"});
    EXPECT_EQ(namesIn(root->leaf[1]), std::set<std::string>{"A"});
    EXPECT_EQ(namesIn(root->leaf[3]), std::set<std::string>{"C"});
    expectBox(root->leaf[0], -5.25f, 5.25f, 5.25f, 5.25f);
    expectBox(root->leaf[3], 5.25f, -5.25f, 5.25f, 5.25f);
    EXPECT_EQ(root->leaf[3]->quadrant, 3);
    EXPECT_EQ(root->leaf[3]->depth, 1u);
    EXPECT_EQ(root->leaf[3]->parent, root);
    EXPECT_EQ(root->leaf[3]->baseHalfExtents.x, 5.25f);
    // The shadow tree sorts by the shadow boxes, all empty here: every component at the same
    // point, so its tree runs down to the depth limit with all three in the last node.
    EXPECT_EQ(deepestDepth(manager.getShadowTree()->root), 201);
    EXPECT_EQ(countComponents(manager.getShadowTree()->root), 3u);
}

TEST(QuadTreeSceneManager, TooLargeComponentsStayUpAndNearOnesGrowTheirQuarter)
{
    tFiveObjects five;
    const cQuadTreeLeaf* root = five.manager.getBoundsTree()->root;
    // D reaches further than 1.5 times any quarter's base half size from its centre.
    EXPECT_EQ(namesIn(root), std::set<std::string>{"D"});
    ASSERT_NE(root->leaf[1], nullptr);
    EXPECT_EQ(namesIn(root->leaf[1]), (std::set<std::string>{"A", "F"}));
    // F crossed the quarter's lower edges by 0.5: the quarter grew towards it (its far edges
    // stay), the root did not.
    expectBox(root->leaf[1], 5.0f, 5.0f, 5.5f, 5.5f);
    // Growth changes halfExtents to 5.5 but not the base size, so taking in one component does not
    // raise the limit for the next.
    EXPECT_EQ(root->leaf[1]->baseHalfExtents.x, 5.25f);
    expectBox(root, 0, 0, 10.5f, 10.5f);
    EXPECT_EQ(root->leaf[2], nullptr);
}

TEST(QuadTreeSceneManager, ComponentRecordsHoldTheOrientedBox)
{
    tFiveObjects five;
    const cQuadTreeLeaf* root = five.manager.getBoundsTree()->root;
    ASSERT_EQ(root->records.size(), 1u);
    const tQuadTreeComponentRecord& record = root->records[0];
    // Corner 0 is the low end and corner 7 the high end of D's box, which is centred on the origin
    // with half size 3. Normal 4 points along +x, with its face at distance 3.
    EXPECT_NEAR(record.corners[0].x, -3, QUAD_EPS);
    EXPECT_NEAR(record.corners[7].z, 3, QUAD_EPS);
    EXPECT_EQ(record.corners[7].w, 0.0f);
    EXPECT_NEAR(record.normals[4].x, 1, QUAD_EPS);
    EXPECT_NEAR(record.distances[4], 3, QUAD_EPS);
    EXPECT_EQ(record.renderComponent, five.scene.objects[3]->getComponent(IObject::RENDER_COMPONENT_SLOT));
}

// The sign of the growth selects the edge that moves. The quarter spans -0.5 to 10.5 in x; growing
// by 2 moves the far edge to 12.5, giving centre 6 and half size 6.5. The root has to follow to
// 12.5 and becomes centre 1, half size 11.5.
TEST(QuadTreeSceneManager, GrowthPassesOutwardGrowthToTheParent)
{
    tFiveObjects five;
    cQuadTreeLeaf* root = five.manager.getBoundsTree()->root;
    cQuadTreeLeaf* quarter = root->leaf[1];
    cQuadTreeSceneManager::growLeaf(quarter, 2, 0);
    expectBox(quarter, 6.0f, 5.0f, 6.5f, 5.5f);
    expectBox(root, 1.0f, 0, 11.5f, 10.5f);
    EXPECT_NEAR(root->corners[0].x, 12.5f, QUAD_EPS);

    // Inward growth of quarter 1 stays in the quarter.
    cQuadTreeSceneManager::growLeaf(quarter, -2, 0);
    // The low edge went from -0.5 to -2.5, so the quarter spans -2.5 to 12.5. The root already
    // reaches down to -10.5 and needs no change.
    expectBox(quarter, 5.0f, 5.0f, 7.5f, 5.5f);
    expectBox(root, 1.0f, 0, 11.5f, 10.5f);
}

TEST(QuadTreeSceneManager, CoincidentComponentsStopSubdividingAtTheDepthLimit)
{
    cSceneTestKernel kernel;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
    for (const char* name : {"P", "Q", "R"})
        manager.addSpacePartitionComponent(scene.add(name, 1, 1, 0), 0);
    manager.resolve();
    // Three components at one point fall into the same quarter each time, so their number never
    // drops below what is split. Only the depth limit ends the descent.
    EXPECT_EQ(deepestDepth(manager.getBoundsTree()->root), 201);
}

// One query rectangle and the names it should find. The name also becomes the last part of the
// test's name, so it has to be unique and made of letters, digits or underscores.
struct tQueryCase {
    const char* name;
    float x0, x1, z0, z1;
    std::set<std::string> expected;
};

class QuadTreeQuery : public testing::TestWithParam<tQueryCase> {};

TEST_P(QuadTreeQuery, AnswersTheComponentsOfTheNodesNotOutside)
{
    tFiveObjects five;
    const tQueryCase& query = GetParam();
    std::set<std::string> visible;
    collectVisible(five.manager.getBoundsTree()->root, rectanglePlanes(query.x0, query.x1, query.z0, query.z1),
                   visible);
    EXPECT_EQ(visible, query.expected);
}

// GoogleTest finds this function through the parameter's type and uses it to print the rectangle
// when a case fails. It has to stay in the namespace of tQueryCase for that.
void PrintTo(const tQueryCase& query, std::ostream* os)
{
    *os << "x " << query.x0 << ".." << query.x1 << ", z " << query.z0 << ".." << query.z1;
}

// The tree of tFiveObjects: root [-10.5, 10.5]^2 {D}; quarter 0 [-10.5, 0] x [0, 10.5] {B};
// quarter 1 grown to [-0.5, 10.5]^2 {A, F}; quarter 3 [0, 10.5] x [-10.5, 0] {C}.
INSTANTIATE_TEST_SUITE_P(Rectangles, QuadTreeQuery, testing::Values(
    tQueryCase{"InsideQuarterOne", 6, 9, 6, 9, {"D", "A", "F"}},
    tQueryCase{"OverTheOuterCornerOfQuarterZero", -12, -8, 8, 12, {"D", "B"}},
    tQueryCase{"OutsideTheRoot", 20, 30, 20, 30, {}},
    tQueryCase{"AroundTheWholeTree", -20, 20, -20, 20, {"A", "B", "C", "D", "F"}},
    // Only the grown quarter reaches below zero here.
    tQueryCase{"InTheGrownEdgeOfQuarterOne", -0.4f, -0.2f, -0.4f, -0.2f, {"D", "A", "F"}},
    tQueryCase{"InsideQuarterThree", 1, 3, -9, -7, {"D", "C"}},
    tQueryCase{"WhereNoQuarterHasALeaf", -9, -7, -9, -7, {"D"}}),
    [](const testing::TestParamInfo<tQueryCase>& info) { return std::string(info.param.name); });

TEST(QuadTreeSceneManager, PlaneTestTellsInsideIntersectingAndOutside)
{
    // A square from -1 to 1, with its corners in the same order as a node's, since the indices
    // stored in the planes refer to that order.
    const glm::vec4 corners[4] = {{1, 0, 1, 0}, {1, 0, -1, 0}, {-1, 0, 1, 0}, {-1, 0, -1, 0}};
    const auto around = rectanglePlanes(-2, 2, -2, 2);
    // This rectangle starts at x = 0 and so cuts the square in half; the one below starts at x =
    // 3, beyond the square's largest x of 1.
    const auto across = rectanglePlanes(0, 2, -2, 2);
    const auto away = rectanglePlanes(3, 4, -2, 2);
    EXPECT_EQ(cQuadTreeSceneManager::planeTest(corners, around.data(), 4), cQuadTreeLeaf::INSIDE);
    EXPECT_EQ(cQuadTreeSceneManager::planeTest(corners, across.data(), 4), cQuadTreeLeaf::INTERSECTING);
    EXPECT_EQ(cQuadTreeSceneManager::planeTest(corners, away.data(), 4), cQuadTreeLeaf::OUTSIDE);

    // Corner pairs by the normal's signs: the corner furthest along, then furthest against.
    tFlatPlane plane{glm::vec4(-1, 0, 1, 0), 0, {}};
    cQuadTreeSceneManager::setPlaneCorners(plane);
    // For the normal (-1, +1), corner 2 at (-, +) lies furthest along it and corner 1 at (+, -)
    // furthest against it. The pair depends on the normal, so it has to be set again after the
    // normal changes, as is done below.
    EXPECT_EQ(plane.corners[0], 2);
    EXPECT_EQ(plane.corners[1], 1);
    plane.normal = glm::vec4(-1, 0, -1, 0);
    cQuadTreeSceneManager::setPlaneCorners(plane);
    EXPECT_EQ(plane.corners[0], 3);
    EXPECT_EQ(plane.corners[1], 0);
}

TEST(QuadTreeSceneManager, RemovedComponentsLeaveTheirNodes)
{
    tFiveObjects five;
    auto* f = static_cast<cSpacePartitionComponent*>(five.scene.objects[4]->getComponent(2));
    auto* d = static_cast<cSpacePartitionComponent*>(five.scene.objects[3]->getComponent(2));
    five.manager.removeSpacePartitionComponent(f);
    five.manager.removeSpacePartitionComponent(d);
    const cQuadTreeLeaf* root = five.manager.getBoundsTree()->root;
    EXPECT_EQ(root->getNComponents(), 0u);
    EXPECT_EQ(namesIn(root->leaf[1]), std::set<std::string>{"A"});
    // The record leaves together with its component: two entries held A and F, and one is left.
    EXPECT_EQ(root->leaf[1]->records.size(), 1u);
    // The shadow tree held them too.
    EXPECT_EQ(countComponents(five.manager.getShadowTree()->root), 3u);
}

namespace {

// Every component in the tree, checking on the way that each record still belongs to the
// component beside it.
std::multiset<cSpacePartitionComponent*> collectPaired(const cQuadTreeLeaf* leaf)
{
    // A multiset keeps repeated entries, so a component held twice, or one lost while another is
    // doubled, shows up in a comparison.
    std::multiset<cSpacePartitionComponent*> out;
    EXPECT_EQ(leaf->components.size(), leaf->records.size());
    // A failed EXPECT does not stop the function, so the loop is bounded by both sizes and never
    // reads past the shorter list.
    for (size_t i = 0; i < leaf->components.size() && i < leaf->records.size(); ++i) {
        out.insert(leaf->components[i]);
        EXPECT_EQ(leaf->records[i].renderComponent, leaf->components[i]->getRenderComponent()) << "entry " << i;
    }
    for (const cQuadTreeLeaf* child : leaf->leaf)
        if (child)
            out.merge(collectPaired(child));
    return out;
}

struct tRemovalCase {
    const char* name;
    // Tells whether resolve() runs before the removals, which decides between one flat list in the
    // root and components spread over many nodes.
    bool built;
    // Position in the list of what is still in the tree of the next one to go.
    size_t (*next)(size_t left);
};

const tRemovalCase kRemovalCases[] = {
    {"OldestFirstInTheRoot", false, [](size_t) -> size_t { return 0; }},
    {"NewestFirstInTheRoot", false, [](size_t left) { return left - 1; }},
    {"MiddleFirstInTheRoot", false, [](size_t left) { return left / 2; }},
    {"OldestFirstInTheBuiltTree", true, [](size_t) -> size_t { return 0; }},
    {"MiddleFirstInTheBuiltTree", true, [](size_t left) { return left / 2; }},
};

class QuadTreeRemoval : public ::testing::TestWithParam<tRemovalCase> {};

} // namespace

// Empties a manager of 150 components one at a time in the chosen order, comparing both trees with
// a plain list after each step. A removal that takes the wrong component, or parts one from its
// record, is caught at the step where it happens.
TEST_P(QuadTreeRemoval, EachComponentLeavesItsNodeAndTheRestStay)
{
    const tRemovalCase& removal = GetParam();
    cSceneTestKernel kernel;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
    std::vector<cSpacePartitionComponent*> left;
    // A grid of 15 columns and 10 rows, 4 apart, with half sizes cycling through 0.5, 1.5, 2.5 and
    // 3.5. Component 16 is at (4, 4) with half size 0.5. The mixed sizes leave some components in
    // upper nodes.
    for (int i = 0; i < 150; ++i) {
        left.push_back(scene.add("N" + std::to_string(i), static_cast<float>(i % 15) * 4.0f,
                                 static_cast<float>(i / 15) * 4.0f, 0.5f + static_cast<float>(i % 4)));
        manager.addSpacePartitionComponent(left.back(), 0);
    }
    if (removal.built)
        manager.resolve();
    // Before the build the root holds them all, in the order the removals leave.
    std::vector<cSpacePartitionComponent*> rootOrder = left;
    cQuadTreeLeaf* root = manager.getBoundsTree()->root;
    // Guards the premise of the case: the root must have at least one child when built and none
    // otherwise.
    ASSERT_EQ(removal.built, root->leaf[0] || root->leaf[1] || root->leaf[2] || root->leaf[3]);

    while (!left.empty()) {
        cSpacePartitionComponent* gone = left[removal.next(left.size())];
        left.erase(std::find(left.begin(), left.end(), gone));
        manager.removeSpacePartitionComponent(gone);
        const std::multiset<cSpacePartitionComponent*> expected(left.begin(), left.end());
        ASSERT_EQ(collectPaired(root), expected) << nameOf(gone) << " left the bounds tree";
        ASSERT_EQ(collectPaired(manager.getShadowTree()->root), expected) << nameOf(gone) << " left the shadow tree";
        if (!removal.built) {
            // Mirrors the removal expected of the root: the last entry moves into the gap and the
            // list gets shorter by one. Taking N0 out of N0, N1, N2 leaves N2, N1. If the removed
            // one is itself last, it is written onto itself and dropped.
            auto at = std::find(rootOrder.begin(), rootOrder.end(), gone);
            *at = rootOrder.back();
            rootOrder.pop_back();
            ASSERT_EQ(root->components, rootOrder);
        }
        // Taking it away again changes nothing.
        manager.removeSpacePartitionComponent(gone);
        // The repeated removal must find nothing, even though the component may have had a stored
        // place in the tree a moment ago.
        ASSERT_EQ(countComponents(root), left.size());
    }
}

INSTANTIATE_TEST_SUITE_P(Orders, QuadTreeRemoval, ::testing::ValuesIn(kRemovalCases),
                         [](const ::testing::TestParamInfo<tRemovalCase>& info) { return std::string(info.param.name); });

TEST(QuadTreeSceneManager, ComponentAddedTwiceLeavesOnceForEachRemoval)
{
    tFiveObjects five;
    auto* a = static_cast<cSpacePartitionComponent*>(five.scene.objects[0]->getComponent(2));
    // The tree is already built, so this second entry for A goes to the root while the first stays
    // in quarter 1: 5 + 1 = 6 entries.
    five.manager.addSpacePartitionComponent(a, 0);
    const cQuadTreeLeaf* root = five.manager.getBoundsTree()->root;
    ASSERT_EQ(countComponents(root), 6u);
    five.manager.removeSpacePartitionComponent(a);
    EXPECT_EQ(collectPaired(root).count(a), 1u);
    five.manager.removeSpacePartitionComponent(a);
    EXPECT_EQ(collectPaired(root).count(a), 0u);
    // Both entries of A are gone, 6 - 2 = 4, and the other four components are untouched.
    EXPECT_EQ(countComponents(root), 4u);
    // Cleared and filled again, the tree finds its components by their places once more.
    five.manager.clear();
    five.manager.addSpacePartitionComponent(a, 0);
    five.manager.removeSpacePartitionComponent(a);
    EXPECT_EQ(countComponents(root), 0u);
}

// Each component has room for its places in two trees: a second manager's trees find the
// components without them, and find them by their places again once the first let them go.
TEST(QuadTreeSceneManager, ComponentsPlacedInTwoTreesStillLeaveAThirdAndFourth)
{
    tFiveObjects five;
    cQuadTreeSceneManager second;
    std::vector<cSpacePartitionComponent*> components;
    for (int i = 0; i < 5; ++i)
        components.push_back(static_cast<cSpacePartitionComponent*>(five.scene.objects[i]->getComponent(2)));
    for (cSpacePartitionComponent* component : components)
        second.addSpacePartitionComponent(component, 0);
    second.resolve();
    // The first manager's two trees took both places each component has room for, so its flag is
    // 1. The second manager's trees found no room and are marked 0, which means they have to find
    // components without stored places.
    EXPECT_EQ(five.manager.getBoundsTree()->placesExact, 1);
    EXPECT_EQ(second.getBoundsTree()->placesExact, 0);
    EXPECT_EQ(second.getShadowTree()->placesExact, 0);

    for (size_t i = 0; i < components.size(); ++i) {
        // Alternately from the first manager and the second, the others staying in both.
        cQuadTreeSceneManager& from = i % 2 ? five.manager : second;
        from.removeSpacePartitionComponent(components[i]);
        for (cQuadTree* tree : {from.getBoundsTree(), from.getShadowTree()}) {
            const std::multiset<cSpacePartitionComponent*> all = collectPaired(tree->root);
            EXPECT_EQ(all.count(components[i]), 0u) << i;
            // One of five is out at this point. Adding it back below returns the tree to five, so
            // the next round starts from the same count.
            EXPECT_EQ(all.size(), 4u) << i;
        }
        from.addSpacePartitionComponent(components[i], 0);
    }
    // Out of the first manager, the components leave room for the second's places.
    for (cSpacePartitionComponent* component : components)
        five.manager.removeSpacePartitionComponent(component);
    // Clearing comes after the first manager has let go, so that adding the components again can
    // record their places and the flags return to 1.
    second.clear();
    for (cSpacePartitionComponent* component : components)
        second.addSpacePartitionComponent(component, 0);
    second.resolve();
    EXPECT_EQ(second.getBoundsTree()->placesExact, 1);
    EXPECT_EQ(second.getShadowTree()->placesExact, 1);
    // The index is compared before it is lowered, so the body sees 4 down to 0 and the unsigned
    // value is never used after wrapping. After removing components[i], exactly i are left.
    for (size_t i = components.size(); i-- > 0;) {
        second.removeSpacePartitionComponent(components[i]);
        EXPECT_EQ(collectPaired(second.getBoundsTree()->root).size(), i);
        EXPECT_EQ(collectPaired(second.getShadowTree()->root).size(), i);
    }
}

TEST(QuadTreeSceneManager, LaterComponentsStayInTheRootAndClearBuildsAgain)
{
    tFiveObjects five;
    cQuadTreeLeaf* root = five.manager.getBoundsTree()->root;
    // G would fit well inside quarter 1, but the tree is already built, so it stays in the root
    // beside D.
    five.manager.addSpacePartitionComponent(five.scene.add("G", 9, 9, 0.1f), 0);
    EXPECT_EQ(namesIn(root), (std::set<std::string>{"D", "G"}));

    five.manager.clear();
    EXPECT_FALSE(five.manager.isBuilt());
    // The root object survives clear(): the pointer taken earlier is still used, now for an empty
    // node with no children and a box of size zero.
    EXPECT_EQ(root->getNComponents(), 0u);
    for (const cQuadTreeLeaf* child : root->leaf)
        EXPECT_EQ(child, nullptr);
    expectBox(root, 0, 0, 0, 0);
    EXPECT_EQ(root->state[0], cQuadTreeLeaf::NOT_TESTED);

    // A, B and C are just enough to make the root split again.
    for (int i = 0; i < 3; ++i)
        five.manager.addSpacePartitionComponent(
            static_cast<cSpacePartitionComponent*>(five.scene.objects[i]->getComponent(2)), 0);
    five.manager.resolve();
    EXPECT_TRUE(five.manager.isBuilt());
    EXPECT_EQ(namesIn(root->leaf[1]), std::set<std::string>{"A"});
}

TEST(QuadTreeSceneManager, IndividualComponentsStayOutOfTheTrees)
{
    cSceneTestKernel kernel;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
    cSpacePartitionComponent* sky = scene.add("sky", 0, 0, 1000);
    cSpacePartitionComponent* box = scene.add("box", 0, 0, 1);
    // The second argument selects the list: 1 keeps a component out of both trees, 0 puts it into
    // them. The sky's half size of 1000 would otherwise stretch the root's box.
    manager.addSpacePartitionComponent(sky, 1);
    manager.addSpacePartitionComponent(box, 1);
    EXPECT_EQ(manager.getBoundsTree()->root->getNComponents(), 0u);
    EXPECT_EQ(manager.getIndividualComponents().size(), 2u);
    // Removal takes no such flag, so the manager has to find the component in the individual list
    // by itself.
    manager.removeSpacePartitionComponent(sky);
    ASSERT_EQ(manager.getIndividualComponents().size(), 1u);
    EXPECT_EQ(manager.getIndividualComponents()[0], box);
    manager.clear();
    EXPECT_TRUE(manager.getIndividualComponents().empty());
}

TEST(QuadTreeSceneManager, LightsAreCopiedIntoNearDataWithAMatchingCount)
{
    cSceneTestKernel kernel;
    cCaptureLog log;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
    cFakeLightComponent sun, lamp;

    // The shared near data takes the list once its count matches.
    kernel.defaultNearData.lights.assign(2, nullptr);
    manager.addLight(&sun);
    EXPECT_EQ(kernel.defaultNearData.lights[0], nullptr);
    manager.addLight(&lamp);
    EXPECT_EQ(kernel.defaultNearData.lights, (std::vector<ILightComponent*>{&sun, &lamp}));

    cSpacePartitionComponent* lit = scene.add("lit", 0, 0, 1);
    lit->setNearData(new cNearData);
    lit->setNearLightCount(2);
    cSpacePartitionComponent* dim = scene.add("dim", 0, 0, 1);
    dim->setNearData(new cNearData);
    dim->setNearLightCount(1);
    manager.addSpacePartitionComponent(lit, 0);
    manager.addSpacePartitionComponent(dim, 0);
    EXPECT_EQ(lit->getNearData()->lights, (std::vector<ILightComponent*>{&sun, &lamp}));
    // This component expects one light while the manager has two, so its list keeps the null
    // entry, and no report is made.
    EXPECT_EQ(dim->getNearData()->lights, (std::vector<ILightComponent*>{nullptr}));
    EXPECT_TRUE(log.lines.empty());

    // A second list is reported when components arrive.
    cFakeComponent glow;
    manager.addSecondLight(&glow);
    manager.addSpacePartitionComponent(scene.add("late", 0, 0, 1), 0);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));

    manager.removeLight(&sun);
    EXPECT_EQ(manager.getLights(), (std::vector<ILightComponent*>{&lamp}));
    // Removing a light shortens the shared list too, from 2 entries to 1 and in the end to 0.
    EXPECT_EQ(kernel.defaultNearData.lights, (std::vector<ILightComponent*>{&lamp}));
    // The same call also serves the second list, from which glow is taken here.
    manager.removeLight(&glow);
    EXPECT_TRUE(manager.getSecondLights().empty());
    manager.removeLight(&lamp);
    EXPECT_TRUE(manager.getLights().empty());
    EXPECT_TRUE(kernel.defaultNearData.lights.empty());
}

TEST(QuadTreeSceneManager, ShadowTreeSortsByTheShadowBoxes)
{
    cSceneTestKernel kernel;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
    // Shadow boxes are local: far apart in the shadow tree, all at the origin in the world.
    const float spots[3][2] = {{10, 10}, {-10, 10}, {10, -10}};
    for (int i = 0; i < 3; ++i) {
        cSpacePartitionComponent* component = scene.add(std::string(1, char('K' + i)), 0, 0, 0.5f);
        const glm::vec4 at(spots[i][0], 0, spots[i][1], 0);
        // Each shadow box extends 0.5 around its spot, so the shadow tree sees the layout that the
        // world bounds of A, B and C give in the tests above.
        component->setShadowBoundingBox(at - glm::vec4(0.5f), at + glm::vec4(0.5f));
        glm::vec4 half, centre;
        component->getWorldBounds(half, centre);
        manager.addSpacePartitionComponent(component, 0);
    }
    manager.resolve();
    const cQuadTreeLeaf* shadowRoot = manager.getShadowTree()->root;
    expectBox(shadowRoot, 0, 0, 10.5f, 10.5f);
    EXPECT_EQ(shadowRoot->getNComponents(), 0u);
    EXPECT_EQ(namesIn(shadowRoot->leaf[1]), std::set<std::string>{"K"});
    // In the world the three lie at the origin, so the root spans -0.5 to 0.5 and a quarter's base
    // half size is 0.25. Each reaches 0.25 + 0.5 = 0.75 from a quarter's centre, beyond 1.5 * 0.25
    // = 0.375, so none goes down.
    EXPECT_EQ(manager.getBoundsTree()->root->getNComponents(), 3u);
}

TEST(QuadTreeLeafQueue, StackOperationsAndTheirAssertions)
{
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cQuadTree tree(0);
    // The leaves live on the stack and have no parent; the queue is checked only for the pointers
    // it returns.
    cQuadTreeLeaf a(&tree, nullptr, 0, 1), b(&tree, nullptr, 1, 1), c(&tree, nullptr, 2, 1);
    cQuadTreeLeafQueue queue;
    EXPECT_EQ(queue.pop(), nullptr);
    queue.remove(0);
    EXPECT_TRUE(log.contains("cQuadTreeLeafQueue::remove"));
    EXPECT_TRUE(log.contains("ASSERT nElem != 0"));
    for (cQuadTreeLeaf* leaf : {&a, &b, &c, &a})
        queue.push(leaf);
    EXPECT_EQ(queue.getNElem(), 4u);
    // Just the first match goes and the rest close up in order: a, b, c, a becomes b, c, a.
    queue.removeValue(&a);
    EXPECT_EQ(queue.getElem(0), &b);
    EXPECT_EQ(queue.getElem(2), &a);
    EXPECT_TRUE(queue.contain(&c));
    queue.remove(0);
    EXPECT_FALSE(queue.contain(&b));
    EXPECT_EQ(queue.getElem(5), nullptr);
    EXPECT_TRUE(log.contains("cQuadTreeLeafQueue::getElem"));
    EXPECT_TRUE(log.contains("ASSERT i < nElem"));
    // After remove(0) the queue holds c, a. Pop takes from the end, so a comes before c.
    EXPECT_EQ(queue.pop(), &a);
    EXPECT_EQ(queue.pop(), &c);
    EXPECT_EQ(queue.getNElem(), 0u);
}
