/*
 * Checks a level-of-detail table in small scenarios: levels are added by distance, then asked for
 * by squared distance or by a negative key that marks a special pass. The fixture supplies a test
 * kernel with two geometries and two counted materials, so a test can see which level answers and
 * how many references to a material remain. Modifiers reach a table directly or through the
 * container, which lists the live tables and hands its factors on in applyModifiers.
 */
#include "engine/base/cLodData.h"
#include "engine/base/cLodDataContainer.h"

#include "base/instancePoolTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cfenv>
#include <cfloat>

namespace {

class LodData : public ::testing::Test {
protected:
    cCaptureLog log;
    cPoolTestKernel env;
    cGeometry* g0 = env.geometry(1.0f);
    cGeometry* g1 = env.geometry(2.0f);
    IMaterial* m0 = env.materials.getMaterial("near", -1.0f);
    IMaterial* m1 = env.materials.getMaterial("far", -1.0f);
};

TEST_F(LodData, SwitchesToTheFartherLevelAtItsSquaredDistanceScaledByTheLodModifier)
{
    cLodData lod;
    lod.addLodLevel(-1.0f, g0, m0);
    lod.addLodLevel(50.0f, g1, m1);

    struct tCase {
        float lodModifier;
        float squaredDistance;
        IGeometry* geometry;
    };
    // The level added at 50 answers from 50 x 50 = 2500, the limit included. A modifier of 2 moves
    // that to 5000, not to 100 x 100 = 10000, because it multiplies the squared distance.
    const tCase cases[] = {
        {1.0f, 0.0f, g0}, {1.0f, 2400.0f, g0}, {1.0f, 2500.0f, g1}, {1.0f, 2600.0f, g1},
        {2.0f, 4999.0f, g0}, {2.0f, 5000.0f, g1},
    };
    for (const tCase& c : cases) {
        lod.setModifiers(1.0f, c.lodModifier);
        EXPECT_EQ(lod.getGeometry(c.squaredDistance), c.geometry) << c.lodModifier << " " << c.squaredDistance;
        EXPECT_EQ(lod.getMaterial(c.squaredDistance), c.geometry == g0 ? m0 : m1);
    }
}

TEST_F(LodData, SpecialPassesAnswerOnlyTheirOwnLevel)
{
    cLodData lod;
    lod.addLodLevel(-1.0f, g0, m0);
    EXPECT_EQ(lod.getGeometry(-3.0f), nullptr);
    EXPECT_EQ(lod.getMaterial(-3.0f), nullptr);

    IMaterial* shadow = env.materials.getMaterial("near", -3.0f);
    lod.addLodLevel(-3.0f, g1, shadow);
    EXPECT_EQ(lod.getGeometry(-3.0f), g1);
    EXPECT_EQ(lod.getMaterial(-3.0f), shadow);
    // A distance never reaches a special level.
    EXPECT_EQ(lod.getGeometry(1e9f), g0);
}

TEST_F(LodData, AddingADistanceTwiceKeepsOneLevelAndGivesBackTheReplacedMaterial)
{
    cLodData lod;
    lod.addLodLevel(-1.0f, g0, m0);
    lod.addLodLevel(50.0f, g0, m0);
    // Takes a second reference beside the fixture's, so that one can be given back while the
    // material stays. Replacing the level at 50 then brings the count from 2 to 1.
    env.materials.getMaterial("near", -1.0f);
    lod.addLodLevel(50.0f, g1, m1);

    EXPECT_EQ(lod.getNLodLevel(), 2);
    EXPECT_EQ(lod.getGeometry(2500.0f), g1);
    EXPECT_EQ(env.materials.references("near", -1.0f), 1);
}

TEST_F(LodData, RemovingALevelMovesTheLastIntoItsPlace)
{
    cLodData lod;
    lod.addLodLevel(-1.0f, g0, m0);
    lod.addLodLevel(50.0f, g1, m1);
    lod.addLodLevel(-3.0f, g1, m1);
    lod.removeLodLevel(-1.0f);

    ASSERT_EQ(lod.getNLodLevel(), 2);
    // The last level, key -3, now fills slot 0. Special keys are kept as given, while 50 is kept
    // as 2500. With the -1 level gone, nothing answers a distance below 2500.
    EXPECT_EQ(lod.getDistanceKey(0), -3.0f);
    EXPECT_EQ(lod.getDistanceKey(1), 2500.0f);
    EXPECT_EQ(lod.getGeometry(100.0f), nullptr);
}

TEST_F(LodData, OffDistanceIsKeptSquaredAndScaledByTheOffModifier)
{
    cLodData lod;
    EXPECT_EQ(lod.getOffDistance(), FLT_MAX);
    lod.setOffDistance(10.0f);
    EXPECT_EQ(lod.getOffDistance(), 100.0f);
    lod.setModifiers(2.0f, 1.0f);
    EXPECT_EQ(lod.getOffDistance(), 200.0f);

    // Never set, it stays the largest float under a modifier above 1, without an overflow (which
    // a program started with the crash report traps).
    cLodData unset;
    unset.setModifiers(2.0f, 2.0f);
    // Clears flags left by earlier arithmetic, so that an overflow found below can only come from
    // reading the off distance.
    std::feclearexcept(FE_ALL_EXCEPT);
    EXPECT_EQ(unset.getOffDistance(), FLT_MAX);
    EXPECT_FALSE(std::fetestexcept(FE_OVERFLOW));
}

TEST_F(LodData, ALevelIndexPastTheEndIsReportedAndAnswersNull)
{
    cLodData lod;
    lod.addLodLevel(-1.0f, g0, m0);
    EXPECT_EQ(lod.getMaterialByIndex(0), m0);
    EXPECT_EQ(lod.getMaterialByIndex(1), nullptr);
    EXPECT_TRUE(log.contains("ASSERT lodLevelIdx < nLodLevel"));
}

TEST_F(LodData, ALevelWithoutGeometryIsReported)
{
    cLodData lod;
    lod.addLodLevel(-1.0f, nullptr, m0);
    EXPECT_EQ(lod.getGeometry(0.0f), nullptr);
    EXPECT_TRUE(log.contains("ASSERT geometry[distIdx] != NULL"));
}

TEST_F(LodData, EveryLodDataIsInTheContainerWhileItLivesAndTakesItsModifiers)
{
    {
        cLodData first;
        cLodData second;
        EXPECT_EQ(env.container.getNLodData(), 2u);
        // The constructor has already entered the table, so adding it again returns its existing
        // index and leaves the count at 2.
        EXPECT_EQ(env.container.addLodData(&first), 0u);
        EXPECT_EQ(env.container.getNLodData(), 2u);

        first.addLodLevel(-1.0f, g0, m0);
        first.addLodLevel(50.0f, g1, m1);
        env.container.setLodModifier(2.0f);
        env.container.setOffModifier(3.0f);
        env.container.applyModifiers();
        // The modifier 2 raises the limit from 2500 to 5000, so 2600 still gets the near geometry.
        EXPECT_EQ(first.getGeometry(2600.0f), g0);
        EXPECT_EQ(second.getLodModifier(), 2.0f);
        EXPECT_EQ(second.getOffModifier(), 3.0f);
    }
    EXPECT_EQ(env.container.getNLodData(), 0u);
}

} // namespace
