/*
 * Drives the transform through its setters, its parent link and update, and checks the floats that
 * reach registered targets or come back from getMatrix. Matrices are row-major and multiply points
 * as row vectors, so the translation sits in floats 12 to 14 and a world matrix is local times
 * parent. A child keeps a copy of its parent's matrix and applies it in its own update, so a chain
 * has to be updated from the top down. Sentinel values in the targets show how many floats each
 * update type writes.
 */
#include "engine/base/cTransform.h"
#include "engine/kernel/cKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>

namespace {

// Ninety degrees in radians. The float's cosine is about -4e-8 rather than 0, so rotated matrices
// are compared with a tolerance.
constexpr float TRANSFORM_HALF_PI = 1.57079632679f;
// Absolute tolerance; near 11, the largest value compared here, neighbouring floats are about 1e-6
// apart.
constexpr float TRANSFORM_EPS = 1e-5f;

// A plain float[16] is only guaranteed the alignment of a float, too little for a target
// registered as UPDATE_WORLD_MATRIX_ALIGNED.
struct alignas(16) tMatrixTarget {
    float m[16];
};

using tRows = float[4][4];

void expectRows(const float* actual, const tRows& rows)
{
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(actual[r * 4 + c], rows[r][c], TRANSFORM_EPS) << "row " << r << " column " << c;
}

// Checks only as many floats as the list holds, so a caller can compare the start of a larger
// array; the array must be at least that long.
void expectFloats(const float* actual, std::initializer_list<float> expected)
{
    int i = 0;
    for (float value : expected) {
        EXPECT_NEAR(actual[i], value, TRANSFORM_EPS) << "float " << i;
        ++i;
    }
}

// A point as a row vector times a row-major matrix.
glm::vec4 placePoint(const glm::vec4& point, const float* m)
{
    glm::vec4 out(0.0f);
    // With (1, 0, 0, 1) the sum is row 0 plus row 3, so w = 1 is what lets the translation in.
    for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r)
            out[c] += point[r] * m[r * 4 + c];
    return out;
}

} // namespace

TEST(Transform, NewTransformIsIdentityAndUpdateWritesNothing)
{
    cTransform transform;
    EXPECT_EQ(transform.classId, ClassID::TRANSFORM);
    transform.update();
    float out[16];
    // getMatrix returns the pointer it was given.
    EXPECT_EQ(transform.getMatrix(out), out);
    expectRows(out, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
}

TEST(Transform, FactoryMakesSixteenByteAlignedTransforms)
{
    // All four stay alive together, so the alignment is checked at four different addresses.
    std::unique_ptr<IBase> transforms[4];
    for (auto& transform : transforms) {
        transform.reset(kernelFactory<cTransform>());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(transform.get()) % 16, 0u);
    }
}

TEST(Transform, RotationThenTranslationPlacesPointsAsRowVectors)
{
    cTransform transform;
    tMatrixTarget world;
    transform.registerUpdatePointer(world.m, cTransform::UPDATE_WORLD_MATRIX_ALIGNED);
    transform.setRotation(glm::vec4(0, 0, TRANSFORM_HALF_PI, 0));
    // The setters write the registered target themselves; no update call comes before the check.
    transform.setPosition(glm::vec4(1, 2, 3, 0));
    // 90 degrees about z takes x to y; the position comes after the rotation.
    expectRows(world.m, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}});
    // (1, 0, 0) turns to (0, 1, 0), and adding (1, 2, 3) gives (1, 3, 3).
    const glm::vec4 moved = placePoint(glm::vec4(1, 0, 0, 1), world.m);
    EXPECT_NEAR(moved.x, 1, TRANSFORM_EPS);
    EXPECT_NEAR(moved.y, 3, TRANSFORM_EPS);
    EXPECT_NEAR(moved.z, 3, TRANSFORM_EPS);
}

TEST(Transform, RotationAboutAllAxesFollowsTheEulerRows)
{
    // x = 90 degrees, y = 90 degrees, z = 0: row 0 = (0, 0, -1), row 1 = (1, 0, 0), row 2 = (0, -1, 0).
    cTransform transform;
    float local[16];
    transform.registerUpdatePointer(local, cTransform::UPDATE_LOCAL_MATRIX);
    // The turn about x is applied before the one about y: row 1 goes from y to z, then from z to
    // x. The 7 in w must not show up in the matrix.
    transform.setRotation(glm::vec4(TRANSFORM_HALF_PI, TRANSFORM_HALF_PI, 0, 7));
    expectRows(local, {{0, 0, -1, 0}, {1, 0, 0, 0}, {0, -1, 0, 0}, {0, 0, 0, 1}});
}

TEST(Transform, WorldIsLocalTimesParentThroughAChain)
{
    // Locals are destroyed in reverse order, so each child goes before the parent it is linked to.
    cTransform grandparent, parent, child;
    parent.setParent(&grandparent);
    child.setParent(&parent);
    tMatrixTarget world;
    child.registerUpdatePointer(world.m, cTransform::UPDATE_WORLD_MATRIX);

    grandparent.setPosition(glm::vec4(10, 0, 0, 0));
    parent.setRotation(glm::vec4(0, 0, TRANSFORM_HALF_PI, 0));
    child.setPosition(glm::vec4(1, 0, 0, 0));
    // Each level pushes to the next only on its own update.
    parent.update();
    child.update();
    // The child's origin: (1, 0, 0) rotated to (0, 1, 0), then moved by (10, 0, 0).
    expectRows(world.m, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {10, 1, 0, 1}});
}

TEST(Transform, ChildSeesItsParentMoveOnlyAfterItsOwnUpdate)
{
    cTransform parent, child;
    child.setParent(&parent);
    // Starts at -1 so that the zeros checked next can only come from registration.
    float position[3] = {-1, -1, -1};
    child.registerUpdatePointer(position, cTransform::UPDATE_WORLD_POSITION);
    expectFloats(position, {0, 0, 0});

    parent.setPosition(glm::vec4(5, 0, 0, 0));
    // Brings the new matrix as far as the child, whose own targets still hold the old position.
    parent.update();
    expectFloats(position, {0, 0, 0});
    child.update();
    expectFloats(position, {5, 0, 0});
}

TEST(Transform, SetParentNullWithdrawsAndKeepsTheLastParentMatrix)
{
    cTransform parent, child;
    parent.setPosition(glm::vec4(3, 0, 0, 0));
    // Linking registers a target with the parent and also fetches its current matrix, so the child
    // knows about x = 3 without an update.
    child.setParent(&parent);
    EXPECT_EQ(parent.getNUpdatePointers(), 1u);
    child.setParent(nullptr);
    EXPECT_EQ(parent.getNUpdatePointers(), 0u);
    EXPECT_EQ(child.getParent(), nullptr);

    float position[3];
    // Still x = 3: unlinking stops further writes from the parent but does not reset the stored
    // matrix to identity.
    child.registerUpdatePointer(position, cTransform::UPDATE_WORLD_POSITION);
    expectFloats(position, {3, 0, 0});
}

TEST(Transform, PositionTargetIsWrittenAtRegistrationAndKeepsRowThreeW)
{
    cTransform transform;
    float position[3] = {9, 9, 9};
    transform.registerUpdatePointer(position, cTransform::UPDATE_WORLD_POSITION);
    expectFloats(position, {0, 0, 0});
    transform.setPosition(glm::vec4(1, 2, 3, 0));
    expectFloats(position, {1, 2, 3});
    float local[16];
    transform.getMatrix(local);
    // The position was passed with w = 0, yet float 15 stays exactly 1, which keeps the matrix a
    // valid affine one.
    EXPECT_EQ(local[15], 1.0f);
}

// Every update type against a transform rotated 90 degrees about z, placed at (1, 2, 3), below
// a parent placed at (10, 0, 0).
TEST(Transform, UpdateWritesEachTypeToItsTarget)
{
    cTransform parent, transform;
    parent.setPosition(glm::vec4(10, 0, 0, 0));
    transform.setParent(&parent);
    transform.setRotation(glm::vec4(0, 0, TRANSFORM_HALF_PI, 0));
    transform.setPosition(glm::vec4(1, 2, 3, 0));

    // Equal to no expected value, so a float that still holds it was never written.
    const float sentinel = -42.0f;
    struct alignas(16) tTarget {
        float v[16];
    };
    tTarget targets[13];
    for (tTarget& target : targets)
        std::fill(std::begin(target.v), std::end(target.v), sentinel);
    // Registration alone fills the targets: the transform was set up beforehand, and neither a
    // setter nor update runs before the checks.
    for (uint32_t type = 0; type <= 12; ++type)
        transform.registerUpdatePointer(targets[type].v, type);

    // Row 3 is the local position plus the parent's: (1, 2, 3) + (10, 0, 0).
    const tRows world = {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {11, 2, 3, 1}};
    expectRows(targets[1].v, world);
    expectRows(targets[2].v, world);
    // The inverse of the local matrix: rotate back by -90 degrees, then undo the position.
    expectRows(targets[3].v, {{0, -1, 0, 0}, {1, 0, 0, 0}, {0, 0, 1, 0}, {-2, 1, -3, 1}});
    expectRows(targets[4].v, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {10, 0, 0, 1}});
    expectRows(targets[5].v, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {1, 2, 3, 1}});
    expectFloats(targets[7].v, {11, 2, 3, 1});
    // Three floats only, whereas type 7 adds a fourth of 1; the sentinel after them guards callers
    // with a float[3].
    expectFloats(targets[8].v, {11, 2, 3, sentinel});
    // Three rows of four floats, 12 in all, with the translation left out; type 10 packs the same
    // axes into nine.
    expectFloats(targets[9].v, {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 1, 0, sentinel});
    expectFloats(targets[10].v, {0, 1, 0, -1, 0, 0, 0, 0, 1, sentinel});
    // Still (0, 0, 0, 1), although setRotation has turned the transform.
    expectFloats(targets[11].v, {0, 0, 0, 1, sentinel});
    // Types 0, 6 and above 11 are not written by update.
    for (int type : {0, 6, 12})
        for (float value : targets[type].v)
            EXPECT_EQ(value, sentinel) << "type " << type;

    for (uint32_t type = 0; type <= 12; ++type)
        transform.unRegisterUpdatePointer(targets[type].v);
    EXPECT_EQ(transform.getNUpdatePointers(), 0u);
}

TEST(Transform, SetRotationWritesTheAnglesToTypeSixTargets)
{
    cTransform transform;
    float angles[3] = {};
    transform.registerUpdatePointer(angles, cTransform::UPDATE_EULER_ANGLES);
    // Angle targets are written here and not by update, and they take three floats, without w.
    transform.setRotation(glm::vec4(0, 0, TRANSFORM_HALF_PI, 0));
    expectFloats(angles, {0, 0, TRANSFORM_HALF_PI});
    float local[16];
    transform.getMatrix(local);
    expectFloats(local, {0, 1, 0, 0, -1, 0, 0, 0});
}

TEST(Transform, QuaternionRotationMatchesTheEulerRotationAndIdentityRestores)
{
    cTransform transform;
    float quaternion[4] = {};
    float local[16];
    transform.registerUpdatePointer(quaternion, cTransform::UPDATE_QUATERNION);
    // Sine and cosine of 45 degrees: a quaternion holds half the angle, so (0, 0, s, s) is 90
    // degrees about z.
    const float s = std::sqrt(0.5f);
    transform.setRotationQuat(glm::vec4(0, 0, s, s));
    transform.getMatrix(local);
    expectRows(local, {{0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    expectFloats(quaternion, {0, 0, s, s});

    // Replaces the rotation instead of adding to it; a composed result would still be turned by 90
    // degrees.
    transform.setRotationQuat(glm::vec4(0, 0, 0, 1));
    transform.getMatrix(local);
    expectRows(local, {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}});
    expectFloats(quaternion, {0, 0, 0, 1});
}

TEST(Transform, SetRotationMatrixReplacesTheAxesAndKeepsTheirW)
{
    cTransform transform;
    // The 5s must be dropped: the w column of the local matrix stays 0.
    const glm::vec4 rows[3] = {{0, 0, 1, 5}, {0, 1, 0, 5}, {-1, 0, 0, 5}};
    transform.setRotationMatrix(rows);
    float local[16];
    transform.getMatrix(local);
    expectRows(local, {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}, {0, 0, 0, 1}});
}

TEST(Transform, UnregisterRemovesOneRecordPerCall)
{
    cCaptureLog log;
    cTransform transform;
    float target[16];
    transform.registerUpdatePointer(target, cTransform::UPDATE_WORLD_MATRIX);
    // The same address now has two records, and one unregister call takes away just one of them.
    transform.registerUpdatePointer(target, cTransform::UPDATE_LOCAL_MATRIX);
    transform.unRegisterUpdatePointer(target);
    EXPECT_EQ(transform.getNUpdatePointers(), 1u);
    float other[16];
    // An address that was never registered is ignored without a message, unlike null below, which
    // is logged and also leaves the count alone.
    transform.unRegisterUpdatePointer(other);
    EXPECT_EQ(transform.getNUpdatePointers(), 1u);
    EXPECT_TRUE(log.lines.empty());

    transform.unRegisterUpdatePointer(nullptr);
    EXPECT_TRUE(log.contains("ASSERT data != NULL"));
    EXPECT_EQ(transform.getNUpdatePointers(), 1u);
}
