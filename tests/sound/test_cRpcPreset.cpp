/*
 * Checks how a curve turns an input x into a value and how a preset holds its curves. Points are
 * added in rising x; evaluate() finds the segment around x and shapes it by the type stored with
 * the segment's first point. Outside the points it gives the nearest end value, and without points
 * 0.
 */
#include "engine/base/cRpcPreset.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

struct tCurveCase {
    const char* name;
    int32_t type;
    float x;
    float expected;
};

class RpcPresetCurve : public ::testing::TestWithParam<tCurveCase> {};

TEST_P(RpcPresetCurve, EvaluatesBetweenAndBeyondItsPoints)
{
    const tCurveCase& c = GetParam();
    cRpcPresetCurve curve;
    curve.addPoint(0.0f, 0.0f, c.type);
    curve.addPoint(10.0f, 100.0f, c.type);
    EXPECT_FLOAT_EQ(curve.evaluate(c.x), c.expected);
}

// Each name becomes part of a test's name, so it has to be unique and hold only letters, digits
// and underscores. FastStartMiddle is halfway: (1 - 0.5^3) * 100 = 87.5. A type the curve does not
// know gives 0 between the points.
INSTANTIATE_TEST_SUITE_P(Cases, RpcPresetCurve,
                         ::testing::Values(tCurveCase{"LinearMiddle", 0, 5.0f, 50.0f},
                                           tCurveCase{"LinearTwoMiddle", 2, 2.5f, 25.0f},
                                           tCurveCase{"BelowFirstPoint", 0, -1.0f, 0.0f},
                                           tCurveCase{"AboveLastPoint", 0, 20.0f, 100.0f},
                                           tCurveCase{"FastStartMiddle", 1, 5.0f, 87.5f},
                                           tCurveCase{"FastStartEnd", 1, 10.0f, 100.0f},
                                           tCurveCase{"UnknownTypeLeavesZero", 7, 5.0f, 0.0f}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(RpcPresetCurveEdges, BelowTheFirstPointAnswersItsValue)
{
    cRpcPresetCurve curve;
    curve.addPoint(0.0f, 10.0f, 0);
    curve.addPoint(1.0f, 20.0f, 0);
    EXPECT_FLOAT_EQ(curve.evaluate(-5.0f), 10.0f);
}

TEST(RpcPresetCurveEdges, CurveWithoutPointsAnswersZero)
{
    cRpcPresetCurve curve;
    EXPECT_EQ(curve.evaluate(-1.0f), 0.0f);
    EXPECT_EQ(curve.evaluate(3.0f), 0.0f);
}

TEST(RpcPresetCurveEdges, SharedPointTakesTheLaterSegmentsEqualValue)
{
    cRpcPresetCurve curve;
    curve.addPoint(0.0f, 0.0f, 0);
    // Type 1 applies from this point to the next one, not to the segment that ends here. Both
    // segments give 5 at x = 1.
    curve.addPoint(1.0f, 5.0f, 1);
    curve.addPoint(2.0f, 9.0f, 0);
    EXPECT_FLOAT_EQ(curve.evaluate(1.0f), 5.0f);
    // Fast start from 5 to 9: 5 + (1 - 0.5^3) * 4.
    EXPECT_FLOAT_EQ(curve.evaluate(1.5f), 8.5f);
}

TEST(RpcPresetCurveEdges, SinglePointHoldsItsValueOnBothSides)
{
    cRpcPresetCurve curve;
    curve.addPoint(2.0f, 7.0f, 0);
    EXPECT_FLOAT_EQ(curve.evaluate(1.0f), 7.0f);
    EXPECT_FLOAT_EQ(curve.evaluate(3.0f), 7.0f);
}

TEST(RpcPreset, OwnsItsCurvesAndAnswersNoneBeyondThem)
{
    cRpcPreset preset;
    // The preset takes ownership with addCurve(), so the test must not delete the curve.
    auto* curve = new cRpcPresetCurve;
    curve->setName("rpm");
    curve->setIndex(2);
    preset.addCurve(curve);
    EXPECT_EQ(preset.classId, ClassID::RPC_PRESET);
    EXPECT_EQ(curve->classId, ClassID::RPC_PRESET_CURVE);
    EXPECT_EQ(preset.getNumCurves(), 1);
    EXPECT_EQ(preset.getCurve(0), curve);
    EXPECT_EQ(preset.getCurve(1), nullptr);
    EXPECT_STREQ(curve->getName(), "rpm");
    EXPECT_EQ(curve->getIndex(), 2);
    EXPECT_EQ(curve->getParameterKind(), 2);
}

} // namespace
