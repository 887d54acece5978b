// The render target's component lists without a device: membership and listing bits, the
// order of the lists, the blended regions, visibility, sub targets and the 64 target bits.

#include "engine/base/tRenderState.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"

#include "render/renderTargetTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>
#include <cstdio>
#include <limits>
#include <cstdlib>
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

namespace {

using rendertest::cTestLodData;

// A render component placed by the test instead of by an object's transform.
class cPlacedComponent : public cRenderComponent {
public:
    void place(float x, float y, float z)
    {
        worldPosition[0] = x;
        worldPosition[1] = y;
        worldPosition[2] = z;
    }
};

class RenderTargetLists : public ::testing::Test {
protected:
    // A component whose material has the render state and id.
    cPlacedComponent* component(int32_t renderState, uint8_t materialId)
    {
        materials.push_back(std::make_unique<cMaterial>());
        materials.back()->setRenderState(renderState);
        materials.back()->setMaterialId(materialId);
        lods.push_back(std::make_unique<cTestLodData>(nullptr, materials.back().get()));
        components.push_back(std::make_unique<cPlacedComponent>());
        components.back()->setLodData(lods.back().get());
        return components.back().get();
    }

    // Targets that hold every bit between them, in a process that made none before.
    static std::vector<std::unique_ptr<cRenderTarget>> sixtyFourTargets()
    {
        std::vector<std::unique_ptr<cRenderTarget>> made;
        while (made.size() < 64)
            made.push_back(std::make_unique<cRenderTarget>());
        return made;
    }

    std::vector<cRenderComponent*> listed(cRenderTarget& target)
    {
        std::vector<cRenderComponent*> order;
        for (uint32_t i = 0; i < target.getNumRenderComponentEntries(); ++i)
            order.push_back(target.getEntry(i).component);
        return order;
    }

    cCaptureLog log;
    std::vector<std::unique_ptr<cMaterial>> materials;
    std::vector<std::unique_ptr<cTestLodData>> lods;
    std::vector<std::unique_ptr<cPlacedComponent>> components;
};

TEST_F(RenderTargetLists, AComponentAddedTwiceIsListedOnceAndAHiddenMemberIsShownAgain)
{
    cRenderTarget target;
    cPlacedComponent* c = component(FLAT, 0);
    target.addRenderComponent(c);
    target.addRenderComponent(c);
    EXPECT_EQ(target.getNumRenderComponentEntries(), 1u);
    EXPECT_EQ(c->membershipMask, target.getTargetBit());
    EXPECT_EQ(c->listingMask, target.getTargetBit());

    target.setRenderComponentVisible(c, 0, 10.0f);
    EXPECT_EQ(target.getNumRenderComponentEntries(), 0u);
    EXPECT_EQ(c->listingMask, 0u);
    EXPECT_EQ(c->membershipMask, target.getTargetBit());
    target.addRenderComponent(c);
    EXPECT_EQ(target.getNumRenderComponentEntries(), 1u);

    target.removeRenderComponent(c);
    EXPECT_EQ(target.getNumRenderComponentEntries(), 0u);
    EXPECT_EQ(c->membershipMask | c->listingMask, 0u);
    // Not a member: visibility changes nothing.
    target.setRenderComponentVisible(c, 1, 10.0f);
    EXPECT_EQ(target.getNumRenderComponentEntries(), 0u);
}

TEST_F(RenderTargetLists, EntriesStandInRenderStateThenMaterialOrder)
{
    cRenderTarget target;
    cPlacedComponent* flat5 = component(FLAT, 5);
    cPlacedComponent* flat2 = component(FLAT, 2);
    cPlacedComponent* state1 = component(1, 9);
    cPlacedComponent* alphaTest = component(ALPHA_TEST, 0);
    cPlacedComponent* flat2b = component(FLAT, 2);
    for (cPlacedComponent* c : {flat5, flat2, state1, alphaTest, flat2b})
        target.addRenderComponent(c);
    EXPECT_EQ(listed(target), (std::vector<cRenderComponent*>{state1, flat2, flat2b, flat5, alphaTest}));
    EXPECT_EQ(target.regionBegin(FLAT), 1u);
    EXPECT_EQ(target.regionEnd(FLAT), 4u);

    target.removeRenderComponent(flat2);
    EXPECT_EQ(listed(target), (std::vector<cRenderComponent*>{state1, flat2b, flat5, alphaTest}));
    EXPECT_EQ(target.regionEnd(FLAT), 3u);
}

// The lists' tables, to compare two targets.
class cOpenTarget : public cRenderTarget {
public:
    bool sameListsAs(cOpenTarget& other)
    {
        settleEntries();
        other.settleEntries();
        for (uint32_t list = 0; list < NUM_LISTS; ++list)
            if (listStart[list] != other.listStart[list] || listCount[list] != other.listCount[list])
                return false;
        return true;
    }
};

struct tListingCase {
    const char* name;
    // "+x" adds component x, "-x" removes it, "hx" / "sx" hides / shows it, "?" reads the list.
    std::vector<const char*> steps;
    // The list afterwards.
    const char* expected;
};

// Components a and b share a list, c is the next list, d an earlier state, h the last list of
// its state, g a later state; e and f stand in the blended region.
const tListingCase LISTING_CASES[] = {
    {"first of a list", {"+a", "+b", "+c", "?", "-a"}, "bc"},
    {"middle of a list", {"+a", "+b", "+h", "+d", "+c", "?", "-b"}, "dach"},
    {"last of a list", {"+a", "+b", "+c", "?", "-b", "-c"}, "a"},
    {"empty lists between", {"+d", "+h", "+g", "+a", "?", "-h", "-a"}, "dg"},
    {"removing all", {"+a", "+b", "+c", "+d", "+e", "+f", "+g", "+h", "?", "-a", "-b", "-c", "-d", "-e", "-f", "-g", "-h"},
     ""},
    {"re-adding goes to the end of its list", {"+a", "+b", "+c", "?", "-a", "+a"}, "bac"},
    {"re-added before being read", {"+a", "+b", "-a", "+a", "-b", "+b", "-a"}, "b"},
    {"the blended region takes the latest first", {"+e", "+f", "+a", "?", "-e", "+e", "+g", "-f", "+f"}, "agfe"},
    {"hidden and shown again", {"+a", "+b", "+c", "?", "ha", "hc", "sa", "?", "sc"}, "bac"},
    {"read after every step", {"+c", "?", "+a", "?", "+e", "?", "-c", "?", "+b", "?", "+f", "?", "-a", "?"}, "bfe"},
};

// Whatever the order of the changes, and whenever the list is read between them, the target
// holds what a target given the remaining components one at a time holds: the same entries in
// the same order, each list's start and length alike.
TEST_F(RenderTargetLists, AnyOrderOfAddingAndRemovingGivesWhatAddingTheRestOneByOneGives)
{
    const int32_t states[8] = {FLAT, FLAT, FLAT, 1, ALPHA_BLEND, ALPHA_BLEND, ALPHA_TEST, FLAT};
    const uint8_t ids[8] = {2, 2, 5, 9, 1, 7, 0, 119};
    cPlacedComponent* byLetter[8];
    for (int i = 0; i < 8; ++i)
        byLetter[i] = component(states[i], ids[i]);
    // Two targets for all cases: the engine-wide count of targets is small.
    cOpenTarget target, fresh;
    for (const tListingCase& test : LISTING_CASES) {
        SCOPED_TRACE(test.name);
        std::vector<cPlacedComponent*> lastAdded;
        for (const char* step : test.steps) {
            cPlacedComponent* c = step[0] == '?' ? nullptr : byLetter[step[1] - 'a'];
            switch (step[0]) {
            case '+':
                target.addRenderComponent(c);
                break;
            case '-':
                target.removeRenderComponent(c);
                break;
            case 'h':
                target.setRenderComponentVisible(c, 0, 10.0f);
                break;
            case 's':
                target.setRenderComponentVisible(c, 1, 10.0f);
                break;
            default:
                target.getNumRenderComponentEntries();
            }
            // Adding or showing a listed component leaves it where it stands.
            const bool present = std::find(lastAdded.begin(), lastAdded.end(), c) != lastAdded.end();
            if ((step[0] == '+' || step[0] == 's') && !present)
                lastAdded.push_back(c);
            else if (step[0] == '-' || step[0] == 'h')
                std::erase(lastAdded, c);
        }
        for (cPlacedComponent* c : lastAdded) {
            fresh.addRenderComponent(c);
            fresh.getNumRenderComponentEntries();
        }

        std::string letters;
        for (cRenderComponent* c : listed(target))
            letters += static_cast<char>('a' + (std::find(byLetter, byLetter + 8, c) - byLetter));
        EXPECT_EQ(letters, test.expected);
        ASSERT_EQ(target.getNumRenderComponentEntries(), fresh.getNumRenderComponentEntries());
        for (uint32_t i = 0; i < fresh.getNumRenderComponentEntries(); ++i) {
            EXPECT_EQ(target.getEntry(i).component, fresh.getEntry(i).component) << i;
            EXPECT_EQ(target.getEntry(i).renderState, fresh.getEntry(i).renderState) << i;
            EXPECT_EQ(target.getEntry(i).materialId, fresh.getEntry(i).materialId) << i;
        }
        EXPECT_TRUE(target.sameListsAs(fresh));

        for (cPlacedComponent* c : byLetter) {
            target.removeRenderComponent(c);
            fresh.removeRenderComponent(c);
        }
        EXPECT_EQ(target.getNumRenderComponentEntries() + fresh.getNumRenderComponentEntries(), 0u);
    }
}

// The same at a level's scale: thousands of changes queued between two reads, so that the
// queue's tables grow, and components taken out, put back and taken out again in one queue.
TEST_F(RenderTargetLists, ThousandsOfQueuedChangesGiveWhatAddingTheRestOneByOneGives)
{
    const int32_t states[4] = {FLAT, ALPHA_BLEND, ALPHA_TEST, FLAT};
    std::vector<cPlacedComponent*> pool;
    for (int i = 0; i < 3000; ++i)
        pool.push_back(component(states[i % 4], static_cast<uint8_t>(i % 7)));
    cOpenTarget target, fresh;
    std::vector<cPlacedComponent*> lastAdded;
    uint32_t seed = 12345;
    const auto next = [&seed] { return (seed = seed * 1103515245u + 12345u) >> 8; };
    for (int step = 0; step < 20000; ++step) {
        cPlacedComponent* c = pool[next() % pool.size()];
        const bool present = std::find(lastAdded.begin(), lastAdded.end(), c) != lastAdded.end();
        if (next() % 3 != 0) {
            target.addRenderComponent(c);
            if (!present)
                lastAdded.push_back(c);
        } else {
            target.removeRenderComponent(c);
            std::erase(lastAdded, c);
        }
        if (step % 4000 == 3999)
            target.getNumRenderComponentEntries();
    }
    for (cPlacedComponent* c : lastAdded) {
        fresh.addRenderComponent(c);
        fresh.getNumRenderComponentEntries();
    }
    ASSERT_EQ(target.getNumRenderComponentEntries(), fresh.getNumRenderComponentEntries());
    for (uint32_t i = 0; i < fresh.getNumRenderComponentEntries(); ++i)
        ASSERT_EQ(target.getEntry(i).component, fresh.getEntry(i).component) << i;
    EXPECT_TRUE(target.sameListsAs(fresh));

    for (cPlacedComponent* c : pool)
        target.removeRenderComponent(c);
    EXPECT_EQ(target.getNumRenderComponentEntries(), 0u);
}

TEST_F(RenderTargetLists, ABlendedComponentGoesToTheStartOfItsRegionWhichSortsFarToNear)
{
    cRenderTarget target;
    cPlacedComponent* flat = component(FLAT, 0);
    cPlacedComponent* near = component(ALPHA_BLEND, 1);
    cPlacedComponent* far = component(ALPHA_BLEND, 7);
    cPlacedComponent* middle = component(ALPHA_BLEND, 3);
    near->place(0, 0, 1);
    far->place(0, 0, 9);
    middle->place(0, 4, 0);
    for (cPlacedComponent* c : {flat, near, far, middle})
        target.addRenderComponent(c);
    // Whatever their material ids, each went to the front of the region.
    EXPECT_EQ(listed(target), (std::vector<cRenderComponent*>{flat, middle, far, near}));

    target.computeSortKeys(glm::vec3(0.0f));
    target.sortRegions();
    EXPECT_EQ(listed(target), (std::vector<cRenderComponent*>{flat, far, middle, near}));
    EXPECT_FLOAT_EQ(target.getEntry(1).key, 81.0f);

    // Sorted by z difference instead.
    target.setSortMode(IRenderTarget::SORT_BY_Z);
    target.computeSortKeys(glm::vec3(0, 0, 2));
    target.sortRegions();
    EXPECT_EQ(listed(target), (std::vector<cRenderComponent*>{flat, far, near, middle}));
}

// A crash report runs with float overflow and invalid operations trapping: a component far
// beyond any view, or at a position that is no number, neither overflows its squared distance nor
// puts a NaN into the sort; it sorts as the farthest and is said once.
TEST_F(RenderTargetLists, AComponentBeyondReachOrAtNoNumberSortsFarthestWithoutAFloatException)
{
    const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
    const glm::vec3 beyond[] = {{2e19f, 0, 0}, {0, -1e30f, 0}, {0, 0, inf}, {nan, 0, 0}, {0, 0, FLT_MAX}};
    for (int32_t mode : {IRenderTarget::SORT_BY_DISTANCE, IRenderTarget::SORT_BY_Z})
        for (const glm::vec3& at : beyond) {
            log.lines.clear();
            cRenderTarget target;
            target.setSortMode(mode);
            cPlacedComponent* near = component(ALPHA_BLEND, 1);
            cPlacedComponent* far = component(ALPHA_BLEND, 2);
            cPlacedComponent* farther = component(ALPHA_BLEND, 3);
            near->place(0, 0, 3);
            far->place(at.x, at.y, at.z);
            farther->place(-at.x, -at.y, -at.z);
            for (cPlacedComponent* c : {near, far, farther})
                target.addRenderComponent(c);
            std::feclearexcept(FE_ALL_EXCEPT);
            for (int frame = 0; frame < 2; ++frame) {
                target.computeSortKeys(glm::vec3(0, 0, 1));
                target.sortRegions();
            }
            EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW | FE_INVALID)) << at.x << " " << at.y << " " << at.z;
            EXPECT_EQ(target.getEntry(2).component, near) << at.x << " " << at.y << " " << at.z;
            EXPECT_FLOAT_EQ(target.getEntry(2).key, mode == IRenderTarget::SORT_BY_Z ? 2.0f : 4.0f);
            EXPECT_EQ(target.getEntry(0).key, FLT_MAX);
            EXPECT_EQ(target.getEntry(1).key, FLT_MAX);
            EXPECT_EQ(log.count("beyond the reach of any view: not drawn."), 1) << log.all();
        }
}

TEST_F(RenderTargetLists, VisibilityFollowsTheMaterialAndTheBitAlwaysSaysWhetherItIsListed)
{
    cRenderTarget target;
    cPlacedComponent* c = component(FLAT, 0);
    target.addRenderComponent(c);
    IMaterial* material = lods.back()->material;

    // Without a material for the distance nothing changes, so the list and the bit agree.
    lods.back()->material = nullptr;
    target.setRenderComponentVisible(c, 0, 100.0f);
    EXPECT_EQ(c->listingMask, target.getTargetBit());
    EXPECT_EQ(target.getNumRenderComponentEntries(), 1u);
    lods.back()->material = material;
    target.setRenderComponentVisible(c, 0, 100.0f);
    EXPECT_EQ(target.getNumRenderComponentEntries(), 0u);
    lods.back()->material = nullptr;
    target.setRenderComponentVisible(c, 1, 100.0f);
    EXPECT_EQ(c->listingMask, 0u);
    lods.back()->material = material;

    // A batch stops at the first record without a material.
    cPlacedComponent* other = component(FLAT, 1);
    cPlacedComponent* third = component(FLAT, 2);
    target.addRenderComponent(other);
    target.addRenderComponent(third);
    lods[1]->material = nullptr;
    const IRenderTarget::tRenderComponentVisibility batch[3] = {{c, 1}, {other, 0}, {third, 0}};
    target.setRenderComponentsVisible(batch, 3);
    EXPECT_EQ(listed(target), (std::vector<cRenderComponent*>{c, other, third}));
}

TEST_F(RenderTargetLists, AMaterialBeyondTheTablesIsReportedAndStillListed)
{
    cRenderTarget target;
    cPlacedComponent* wideId = component(FLAT, 200);
    cPlacedComponent* badState = component(NUM_RENDERSTATES + 4, 0);
    target.addRenderComponent(wideId);
    target.addRenderComponent(badState);
    EXPECT_TRUE(log.contains("ASSERT matID < MAX_NUM_MATERIAL"));
    EXPECT_EQ(target.getNumRenderComponentEntries(), 2u);
    EXPECT_EQ(target.getEntry(0).component, badState);
    target.removeRenderComponent(wideId);
    target.removeRenderComponent(badState);
    EXPECT_EQ(target.getNumRenderComponentEntries(), 0u);
    EXPECT_EQ(target.regionEnd(0), 0u);
}

TEST_F(RenderTargetLists, SubTargetsKnowTheirParentAndAnIndexBeyondThemIsReported)
{
    cRenderTarget parent;
    cRenderTarget first, second;
    parent.addSubRenderTarget(&first);
    parent.addSubRenderTarget(&second);
    EXPECT_EQ(parent.getNumSubRenderTargets(), 2);
    EXPECT_TRUE(second.isSubRenderTarget());
    EXPECT_EQ(second.getParentRenderTarget(), &parent);
    EXPECT_EQ(second.getSubIndex(), 1);
    EXPECT_EQ(parent.getSubRenderTarget(1), &second);
    EXPECT_EQ(parent.getSubRenderTarget(2), nullptr);
    EXPECT_TRUE(log.contains("ASSERT idx < nSubRenderTarget"));
    parent.addSubRenderTarget(nullptr);
    EXPECT_TRUE(log.contains("ASSERT subRenderTarget != NULL"));
}

TEST_F(RenderTargetLists, ProjectAndUnprojectAreInverse)
{
    cRenderTarget target;
    target.setWidth(300);
    target.setHeight(200);
    EXPECT_EQ(target.getTexture()->getWidth(), 512);
    EXPECT_EQ(target.getTexture()->getHeight(), 256);
    float point[3] = {1.0f, -2.0f, 0.25f};
    target.project(point);
    EXPECT_FLOAT_EQ(point[0], 1.0f);  // identity matrices: halved and moved by a half
    EXPECT_FLOAT_EQ(point[1], -0.5f);
    EXPECT_FLOAT_EQ(point[2], 0.125f);
    target.unproject(point);
    EXPECT_FLOAT_EQ(point[0], 1.0f);
    EXPECT_FLOAT_EQ(point[1], -2.0f);
    EXPECT_FLOAT_EQ(point[2], 0.25f);
}

// The index is engine-wide: these run in a child, so that this process keeps its bits.
TEST_F(RenderTargetLists, ATargetMadeWhileSixtyFourOthersHoldTheirBitsHasNoBitAndListsNothing)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<cRenderTarget>> made = sixtyFourTargets();
            cRenderTarget late;
            cPlacedComponent* c = component(FLAT, 0);
            late.addRenderComponent(c);
            uint64_t held = 0;
            for (const auto& target : made)
                held |= target->getTargetBit();
            const bool ok = late.getTargetBit() == 0 && late.getNumRenderComponentEntries() == 0 &&
                            held == ~uint64_t(0) && log.contains("made while 64 others hold components");
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

// A game started again makes its targets again: the bits of the ones that went come back, but
// not one a component still holds (the new target would find it a member already).
TEST_F(RenderTargetLists, ATargetThatWentGivesItsBitBackUnlessAComponentStillHoldsIt)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<cRenderTarget>> made = sixtyFourTargets();
            cPlacedComponent* kept = component(FLAT, 0);
            cPlacedComponent* removed = component(FLAT, 1);
            made[10]->addRenderComponent(kept);
            made[20]->addRenderComponent(removed);
            made[20]->removeRenderComponent(removed);
            const uint64_t bit10 = made[10]->getTargetBit();
            const uint64_t bit20 = made[20]->getTargetBit();
            made[10].reset();
            made[20].reset();
            made[30].reset();
            // The lowest given-back bit first; the one the kept component holds never.
            cRenderTarget again;
            cRenderTarget againToo;
            cRenderTarget none;
            cPlacedComponent* fresh = component(FLAT, 2);
            again.addRenderComponent(removed);
            again.addRenderComponent(fresh);
            again.settleEntries();
            const bool ok = again.getTargetBit() == bit20 && againToo.getTargetBit() == uint64_t(1) << 30 &&
                            none.getTargetBit() == 0 && (kept->membershipMask & bit10) != 0 &&
                            again.getNumRenderComponentEntries() == 2 &&
                            (fresh->membershipMask & removed->membershipMask) == bit20;
            std::_Exit(ok ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

} // namespace
