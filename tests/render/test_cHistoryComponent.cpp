/*
 * Checks the per-object record of motion: the matrix that takes a point from its present place to
 * where it was one frame ago, and the undo built on the same previous pose. The order of calls
 * matters. historyManager.resolve() takes the present pose as the previous one, then the object is
 * moved, and only then does history->resolve() compare the two and ask for a stencil id. Matrices
 * pass as 16 floats that glm reads as columns and the transform as rows, so m[0] to m[2] are the
 * object's axes in both and m[3] is its position.
 */
#include "cameraTestKernel.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include "platform/crash/platformCrash.h"

#include <cfloat>
#include <cmath>

namespace {

glm::mat4 pose(const glm::mat3& rotation, const glm::vec3& position)
{
    return glm::mat4(glm::vec4(rotation[0], 0), glm::vec4(rotation[1], 0), glm::vec4(rotation[2], 0), glm::vec4(position, 1));
}

// Sets rotation and position apart, as the transform takes them; the columns of m go in as its
// rows without a transpose.
void place(cObject& object, const glm::mat4& m)
{
    const glm::vec4 rows[3] = {m[0], m[1], m[2]};
    object.getTransform()->setRotationMatrix(rows);
    object.getTransform()->setPosition(m[3]);
}

glm::mat4 worldOf(cObject& object)
{
    float values[16];
    return matrixAt(object.getTransform()->getMatrix(values));
}

class HistoryComponent : public ::testing::Test {
protected:
    HistoryComponent() : history(static_cast<cHistoryComponent*>(scene.historyManager.addHistoryComponent()))
    {
        // The object deletes the component in its slot, so the fixture never does. As object is
        // declared after scene, the component is gone before the manager it is listed with.
        object.setComponent(IObject::HISTORY_COMPONENT_SLOT, history);
    }

    cCameraTestKernel scene;
    cCaptureLog log;
    cObject object;
    cHistoryComponent* history;
};

} // namespace

TEST_F(HistoryComponent, MotionMatrixTakesTodaysPointsToYesterdays)
{
    const glm::mat4 previous = pose(cCameraBase::rotationFromAngles(0.3f, 0.0f, 0.0f), {1, 2, 3});
    const glm::mat4 current = pose(cCameraBase::rotationFromAngles(0.0f, kPi / 2.0f, 0.1f), {4, -1, 0});
    place(object, previous);
    // Takes the pose placed above as the previous one. Without this step the motion would be
    // measured from an older pose.
    scene.historyManager.resolve();
    place(object, current);
    EXPECT_TRUE(history->resolve());
    EXPECT_EQ(history->getStencilId(), 1);

    float previousOut[16];
    history->getPreviousMatrix(previousOut);
    EXPECT_TRUE(nearMatrix(matrixAt(previousOut), previous));

    const glm::vec4 localPoints[] = {{0, 0, 0, 1}, {1, 0, 0, 1}, {0, 2, -1, 1}, {-3, 5, 7, 1}};
    for (const glm::vec4& p : localPoints) {
        const glm::vec4 now = current * p;
        const glm::vec4 then = previous * p;
        // In glm's order the motion is previous x inverse(current): it undoes the present pose,
        // then applies the earlier one. Points away from the origin are needed to test the
        // rotation as well as the offset.
        EXPECT_TRUE(nearVector(history->getMotionMatrix() * now, then, 1e-4f)) << p.x << " " << p.y << " " << p.z;
    }
}

// A part scaled to nothing in one direction (a hidden streak) has no inverse: it gets no blur
// record instead of a matrix of infinities (or a division trap).
TEST_F(HistoryComponent, PartScaledToNothingGetsNoMotion)
{
    place(object, pose(glm::mat3(1.0f), {0, 0, 0}));
    scene.historyManager.resolve();
    const glm::mat3 flat(glm::vec3(20, 0, 0), glm::vec3(0, 0, 0), glm::vec3(0, 0, 0));
    // The object also moves by 1 along x, so the id of 0 comes from the missing inverse and not
    // from standing still.
    place(object, pose(flat, {1, 0, 0}));
    EXPECT_TRUE(history->resolve());
    EXPECT_EQ(history->getStencilId(), 0);
}

// A part turned almost exactly onto an axis: products of its near-zero elements fall below the
// smallest float. With the crash report's float exceptions unmasked that must not trap, and the
// matrices handed on hold no such values.
TEST_F(HistoryComponent, APoseWithElementsNearZeroDoesNotTrapWithTheFloatExceptionsUnmasked)
{
    place(object, pose(glm::mat3(1.0f), {0, 0, 0}));
    scene.historyManager.resolve();
    // Its square, 1e-40, is below FLT_MIN (about 1.2e-38), while the value itself is still a
    // normal float.
    const float tiny = 1e-20f;
    place(object, pose(glm::mat3(glm::vec3(1, tiny, 0), glm::vec3(-tiny, 1, 0), glm::vec3(0, 0, 1)), {1, 0, 0}));
    const float near[16] = {1, tiny, 0, 0, -tiny, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    float blur[16];
    // Only the two calls under test run while the exceptions are unmasked. Their results are kept
    // and checked after masking, so that float work in the test framework cannot trap.
    platform::enableFloatingPointExceptions();
    const bool resolved = history->resolve();
    history->getMotionBlurMatrix(blur, near, near, near);
    platform::maskFloatingPointExceptions();
    EXPECT_TRUE(resolved);
    EXPECT_EQ(history->getStencilId(), 1);
    // Each element is either exactly zero or at least FLT_MIN in size; nothing in between may be
    // passed on.
    for (const float value : blur)
        EXPECT_TRUE(value == 0.0f || std::fabs(value) >= FLT_MIN) << value;
    EXPECT_NEAR(history->getMotionMatrix()[3][0], -1.0f, 1e-6f);
}

TEST_F(HistoryComponent, MotionBlurMatrixIsThirdTimesMotionTimesFirst)
{
    place(object, pose(glm::mat3(1.0f), {0, 0, 0}));
    scene.historyManager.resolve();
    place(object, pose(glm::mat3(1.0f), {2, 0, 0}));
    history->resolve();

    // Row vectors: v x third, then x motion, then x first.
    glm::mat4 first(1.0f);
    first[3] = glm::vec4(0, 0, 5, 1);
    // Not used while the object counts as moving. It differs from the other two so that a mix-up
    // would show in the result.
    const glm::mat4 second = glm::mat4(glm::vec4(0, 1, 0, 0), glm::vec4(-1, 0, 0, 0), glm::vec4(0, 0, 1, 0), glm::vec4(0, 0, 1, 1));
    const glm::mat4 third = glm::mat4(glm::vec4(3, 0, 0, 0), glm::vec4(0, 3, 0, 0), glm::vec4(0, 0, 3, 0), glm::vec4(0, 0, 0, 1));
    float out[16];
    history->getMotionBlurMatrix(out, &first[0][0], &second[0][0], &third[0][0]);
    const glm::vec4 v(1, 1, 1, 1);
    // (3, 3, 3) moved back by 2 along x, then forward 5 along z.
    EXPECT_TRUE(nearVector(matrixAt(out) * v, glm::vec4(1, 3, 8, 1))) << matrixText(matrixAt(out));

    // A static object skips the motion: third x second (a quarter turn about z, up 1 along z).
    history->setStatic(true);
    history->getMotionBlurMatrix(out, &first[0][0], &second[0][0], &third[0][0]);
    // (1, 1, 1) is scaled to (3, 3, 3), the quarter turn makes it (-3, 3, 3), and the offset lifts
    // z to 4.
    EXPECT_TRUE(nearVector(matrixAt(out) * v, glm::vec4(-3, 3, 4, 1))) << matrixText(matrixAt(out));
}

TEST_F(HistoryComponent, UndoRestoresThePreviousPoseByItsQuaternion)
{
    // Half the angle goes into the quaternion, with w last: a turn of pi/2 about y has sin(pi/4)
    // in y and cos(pi/4) in w.
    const glm::vec4 quarterTurnAboutY(0.0f, std::sin(kPi / 4.0f), 0.0f, std::cos(kPi / 4.0f));
    object.getTransform()->setRotationQuat(quarterTurnAboutY);
    object.getTransform()->setPosition(glm::vec4(1, 2, 3, 0));
    const glm::mat4 previous = worldOf(object);
    scene.historyManager.resolve();

    place(object, pose(cCameraBase::rotationFromAngles(1.0f, 0.0f, 0.0f), {9, 9, 9}));
    // history->resolve() was not called: undo needs only the pose taken by the manager's pass.
    history->undo();
    EXPECT_TRUE(nearMatrix(worldOf(object), previous)) << matrixText(worldOf(object));
}

TEST_F(HistoryComponent, UndoWithoutAQuaternionRestoresTheRowsOfThePreviousMatrix)
{
    // A quaternion of zero length stays with the transform while rotation rows are set.
    object.getTransform()->setRotationQuat(glm::vec4(0.0f));
    // A zero quaternion describes no rotation, so a restore that relied on it would lose this
    // quarter turn. The rows of the previous matrix have to be used instead.
    const glm::mat4 previous = pose(cCameraBase::rotationFromAngles(0.0f, 0.0f, kPi / 2.0f), {-1, 0, 4});
    place(object, previous);
    scene.historyManager.resolve();

    place(object, pose(glm::mat3(1.0f), {0, 0, 0}));
    history->undo();
    EXPECT_TRUE(nearMatrix(worldOf(object), previous)) << matrixText(worldOf(object));
}

TEST_F(HistoryComponent, FollowsItsObjectAndLetsGoOfIt)
{
    EXPECT_EQ(history->getObject(), &object);
    EXPECT_FALSE(history->isValid());
    const size_t withHistory = object.getTransform()->getNUpdatePointers();
    cObject other;
    history->setObject(&other);
    // The component keeps two update pointers with its object's transform. A change of object
    // takes both back from the old transform and registers two with the new one.
    EXPECT_EQ(object.getTransform()->getNUpdatePointers(), withHistory - 2);
    EXPECT_EQ(other.getTransform()->getNUpdatePointers(), 2u);
    history->setObject(&object);

    auto* loose = static_cast<cHistoryComponent*>(scene.historyManager.addHistoryComponent());
    loose->setObject(&other);
    // This one was never put in an object's slot, so the test has to delete it. Its destructor
    // must withdraw from the transform and from the manager, which is left with the fixture's
    // component only.
    delete loose;
    EXPECT_EQ(other.getTransform()->getNUpdatePointers(), 0u);
    EXPECT_EQ(scene.historyManager.getNumHistoryComponents(), 1u);
}

TEST_F(HistoryComponent, LinksOnceAfterItsObject)
{
    cRecordingGraph graph;
    history->remove(&graph);
    history->insert(&graph, 6);
    history->insert(&graph, 6);
    history->remove(&graph);
    history->remove(&graph);
    using tLink = cRecordingGraph::tLink;
    EXPECT_EQ(graph.requested, (std::vector<tLink>{{&object, history, 6, 0}}));
    // The removes before the insert and after the first real removal leave no trace.
    EXPECT_EQ(graph.removed, (std::vector<tLink>{{&object, history, 0, 0}}));
}

TEST_F(HistoryComponent, StoredMatrixIsKeptAsGiven)
{
    const glm::mat4 stored = pose(cCameraBase::rotationFromAngles(0.2f, 0.4f, 0.0f), {7, 8, 9});
    float out[16];
    history->getStoredMatrix(out);
    // Identity until something is stored. The comparisons are exact because the matrix is only
    // copied, not computed with.
    EXPECT_EQ(matrixAt(out), glm::mat4(1.0f));
    history->setStoredMatrix(&stored[0][0]);
    history->getStoredMatrix(out);
    EXPECT_EQ(matrixAt(out), stored);
}
