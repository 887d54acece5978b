/*
 * Checks a projection that writes its matrix straight into float arrays registered by the caller.
 * Each target is registered with a type, an address and an aspect ratio; the next call of a setter
 * then computes and writes the matrices. The projection works on the caller's memory, so an array
 * must outlive its registration. Arrays are filled with -1 beforehand, which makes an untouched
 * target recognisable.
 */
#include "engine/base/cProjection.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

constexpr float PROJECTION_HALF_PI = 1.57079632679f;

// Sixteen floats, row-major; elements not named are zero.
struct tMatrix {
    // Row r and column c are at index r * 4 + c, so at(3, 2) reads m[14].
    float m[16];
    float at(int r, int c) const { return m[r * 4 + c]; }
};

tMatrix filled(float value)
{
    tMatrix matrix;
    std::fill(std::begin(matrix.m), std::end(matrix.m), value);
    return matrix;
}

} // namespace

// Registering writes nothing by itself, neither before the first setter nor after it.
TEST(Projection, StartsUnsetAndWritesNothingUntilASetter)
{
    cProjection projection;
    EXPECT_EQ(projection.classId, ClassID::PROJECTION);
    EXPECT_EQ(projection.getMode(), cProjection::NOT_SET);
    tMatrix target = filled(-1);
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION, target.m, 1.0f);
    EXPECT_EQ(target.at(0, 0), -1);
    projection.setPerspective(PROJECTION_HALF_PI, 100, 1);
    EXPECT_EQ(projection.getMode(), cProjection::PERSPECTIVE);
    EXPECT_NE(target.at(0, 0), -1);

    // A target registered after the setter waits for the next one.
    tMatrix late = filled(-1);
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION, late.m, 1.0f);
    EXPECT_EQ(late.at(0, 0), -1);
}

TEST(Projection, PerspectiveUsesEachTargetsAspect)
{
    cProjection projection;
    tMatrix wide = filled(-1), square = filled(-1);
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION, wide.m, 2.0f);
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION2, square.m, 1.0f);
    // The arguments are the angle, then the far distance, then the near one. The half angle is 45
    // degrees with tangent 1, so the x scale is 1 / aspect: 0.5 for the wide target and 1 for the
    // square one.
    projection.setPerspective(PROJECTION_HALF_PI, 100, 1);

    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float expected = 0;
            if (r == 0 && c == 0) expected = 0.5f;
            if (r == 1 && c == 1) expected = 1.0f;
            if (r == 2 && c == 2) expected = 100.0f / 99.0f;
            if (r == 2 && c == 3) expected = 1.0f;
            if (r == 3 && c == 2) expected = -100.0f / 99.0f;
            EXPECT_NEAR(wide.at(r, c), expected, 1e-6f) << r << "," << c;
        }
    EXPECT_NEAR(square.at(0, 0), 1.0f, 1e-6f);
    // Depth 0 at the near plane, 1 at the far one (after the divide by w = z).
    for (float z : {1.0f, 100.0f}) {
        // At z = 1 this is (100/99 - 100/99) / 1 = 0, and at z = 100 it is (10000/99 - 100/99) /
        // 100 = 1.
        const float depth = (z * wide.at(2, 2) + wide.at(3, 2)) / z;
        EXPECT_NEAR(depth, z == 1.0f ? 0.0f : 1.0f, 1e-6f);
    }
}

TEST(Projection, InverseTargetsReceiveTheInverse)
{
    cProjection projection;
    tMatrix matrix, inverse;
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION, matrix.m, 1.5f);
    projection.registerUpdatePointer(cProjection::TARGET_INVERSE_PROJECTION, inverse.m, 1.5f);
    // Both inverse types write into the same array, so the product below checks what the last of
    // the two writes left there.
    projection.registerUpdatePointer(cProjection::TARGET_INVERSE_PROJECTION2, inverse.m, 1.5f);
    projection.setPerspective(1.0f, 50, 0.5f);
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c) {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += matrix.at(r, k) * inverse.at(k, c);
            EXPECT_NEAR(sum, r == c ? 1.0f : 0.0f, 1e-4f);
        }
}

TEST(Projection, OrthographicIgnoresTheAspect)
{
    cProjection projection;
    tMatrix target = filled(-1);
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION, target.m, 3.0f);
    projection.setOrthographic(4, 8, 10);
    EXPECT_EQ(projection.getMode(), cProjection::ORTHOGRAPHIC);
    // The scales are 2 / 4 = 0.5, 2 / 8 = 0.25 and 1 / 10 = 0.1. An aspect of 3 would have shown
    // in the first one.
    const float expected[16] = {0.5f, 0, 0, 0, 0, 0.25f, 0, 0, 0, 0, 0.1f, 0, 0, 0, 0, 1};
    for (int i = 0; i < 16; ++i)
        EXPECT_FLOAT_EQ(target.m[i], expected[i]) << i;
}

TEST(Projection, TypeFourIsNeverWrittenAndReportedOnEveryWrite)
{
    cCaptureLog log;
    cProjection projection;
    tMatrix target = filled(-1), unknown = filled(-1);
    projection.registerUpdatePointer(cProjection::TARGET_REFUSED, target.m, 1.0f);
    projection.registerUpdatePointer(7, unknown.m, 1.0f);
    projection.setOrthographic(1, 1, 1);
    projection.setPerspective(1, 10, 1);
    // Two setters ran and each reported the refused target once. The unknown type 7 is passed over
    // without a report.
    EXPECT_EQ(log.count("ASSERT FAILED"), 2);
    for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(target.m[i], -1);
        EXPECT_EQ(unknown.m[i], -1);
    }
}

TEST(Projection, UnregisterKeepsTheOrderOfTheOthers)
{
    cCaptureLog log;
    cProjection projection;
    tMatrix first = filled(-1), second = filled(-1), third = filled(-1);
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION, first.m, 1.0f);
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION, second.m, 1.0f);
    projection.registerUpdatePointer(cProjection::TARGET_PROJECTION, third.m, 1.0f);
    projection.unregisterUpdatePointer(second.m);
    EXPECT_EQ(projection.getNUpdatePointers(), 2u);
    projection.setOrthographic(2, 2, 1);
    // The entries on both sides of the removed one are still written: 2 / 2 gives 1.
    EXPECT_EQ(first.at(0, 0), 1.0f);
    EXPECT_EQ(second.at(0, 0), -1.0f);
    EXPECT_EQ(third.at(0, 0), 1.0f);
    EXPECT_TRUE(log.lines.empty());

    // Removing an address that is no longer registered is reported and leaves the count at 2.
    projection.unregisterUpdatePointer(second.m);
    EXPECT_TRUE(log.contains("ASSERT i != nUpdatePointers"));
    EXPECT_EQ(projection.getNUpdatePointers(), 2u);
}
