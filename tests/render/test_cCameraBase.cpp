/*
 * Runs one set of projection and view checks against three camera kinds and tests two angle
 * helpers without a camera. Each parameterised test builds its camera through the factory in its
 * parameter and owns it until the body ends, while the fixture's scene outlives it. Matrices
 * arrive as float pointers and are compared as glm matrices, where index i gives row i as written
 * in rowMatrix.
 */
#include "cameraTestKernel.h"

#include "engine/render/c3rdCamera.h"
#include "engine/render/cCameraTV.h"
#include "engine/render/cFreeCamera.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <functional>
#include <memory>
#include <ostream>

namespace {

struct tKind {
    const char* name;
    std::function<ICamera*()> make;
};

// GoogleTest finds this overload by argument lookup and prints the kind's name instead of the
// struct's raw bytes.
void PrintTo(const tKind& kind, std::ostream* out)
{
    *out << kind.name;
}

class CameraProjection : public ::testing::TestWithParam<tKind> {
protected:
    cCameraTestKernel scene;
};

} // namespace

TEST_P(CameraProjection, LeftHandedPerspectiveFromTheFieldOfView)
{
    std::unique_ptr<ICamera> camera(GetParam().make());
    const glm::mat4 projection = matrixAt(camera->getProjectionMatrix(2.0f, kPi / 2.0f, 1.0f, 3.0f));
    // The y scale is 1 / tan(pi/4) = 1, and aspect 2 halves it for x. Depth uses 3 / (3 - 1) = 1.5
    // and -1 * 1.5. The 1 at the end of the third row copies view z into w, so +z is ahead.
    const glm::mat4 expected = rowMatrix({0.5f, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1.5f, 1}, {0, 0, -1.5f, 0});
    EXPECT_TRUE(nearMatrix(projection, expected)) << matrixText(projection);

    // A point on the near plane lands at depth 0, one on the far plane at depth 1.
    const glm::vec4 nearPoint = projection * glm::vec4(0, 0, 1, 1);
    // Here z becomes 3 * 1.5 - 1.5 = 3 and w is 3, which divides to 1.
    const glm::vec4 farPoint = projection * glm::vec4(0, 0, 3, 1);
    EXPECT_NEAR(nearPoint.z / nearPoint.w, 0.0f, 1e-6f);
    EXPECT_NEAR(farPoint.z / farPoint.w, 1.0f, 1e-6f);
}

TEST_P(CameraProjection, FourLargestFloatsReadTheLastProjection)
{
    std::unique_ptr<ICamera> camera(GetParam().make());
    float* first = camera->getProjectionMatrix(2.0f, kPi / 2.0f, 1.0f, 3.0f);
    const glm::mat4 before = matrixAt(first);
    // The copy in before was taken by value, so a matrix rewritten in place would show up even
    // though the pointer is the same.
    EXPECT_EQ(camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX), first);
    EXPECT_EQ(matrixAt(first), before);
}

TEST_P(CameraProjection, OwnFieldOfViewWinsOverTheArgument)
{
    std::unique_ptr<ICamera> camera(GetParam().make());
    camera->setFov(0.5f);
    const glm::mat4 projection = matrixAt(camera->getProjectionMatrix(1.0f, 1.2f, 0.1f, 100.0f));
    // The camera's 0.5 gives 1 / tan(0.25) = 3.916, while the argument 1.2 would give about 1.46.
    EXPECT_NEAR(projection[1][1], 1.0f / std::tan(0.25f), 1e-5f);
}

TEST_P(CameraProjection, ViewMatrixIsTheWorldMatrixKeptByTheTransform)
{
    std::unique_ptr<ICamera> camera(GetParam().make());
    ASSERT_NE(camera->getTransform(), nullptr);
    const glm::vec4 rows[3] = {{0, 0, 1, 0}, {0, 1, 0, 0}, {-1, 0, 0, 0}};
    camera->getTransform()->setRotationMatrix(rows);
    camera->getTransform()->setPosition(glm::vec4(1, 2, 3, 0));
    const glm::mat4 world = matrixAt(camera->getViewMatrix());
    EXPECT_EQ(world, rowMatrix(rows[0], rows[1], rows[2], {1, 2, 3, 1}));

    // What a render target draws with: the inverse, kept by the same transform.
    float view[16];
    camera->getTransform()->registerUpdatePointer(view, cTransform::UPDATE_INVERSE_LOCAL_MATRIX);
    // The last row is the negated position measured along the camera's axes: -3 on (0, 0, 1), -2
    // on y and +1 on (-1, 0, 0).
    const glm::mat4 expected = rowMatrix({0, 0, -1, 0}, {0, 1, 0, 0}, {1, 0, 0, 0}, {-3, -2, 1, 1});
    EXPECT_TRUE(nearMatrix(matrixAt(view), expected)) << matrixText(matrixAt(view));
    // Five units ahead of the camera is (0, 0, 5) in camera space.
    const glm::vec4 ahead = matrixAt(view) * glm::vec4(1 - 5, 2, 3, 1);
    EXPECT_TRUE(nearVector(ahead, glm::vec4(0, 0, 5, 1))) << ahead.x << " " << ahead.y << " " << ahead.z;
    // The transform holds the address of a local array, so it has to let go before the array
    // leaves scope.
    camera->getTransform()->unRegisterUpdatePointer(view);
}

INSTANTIATE_TEST_SUITE_P(Kinds, CameraProjection,
                         ::testing::Values(tKind{"Free", [] { return static_cast<ICamera*>(new cFreeCamera); }},
                                           tKind{"ThirdPerson", [] { return static_cast<ICamera*>(new c3rdCamera); }},
                                           tKind{"TV", [] { return static_cast<ICamera*>(new cCameraTV); }}),
                         [](const ::testing::TestParamInfo<tKind>& info) { return std::string(info.param.name); });

TEST(CameraAngles, WholeTurnsAreTakenOffKeepingTheSign)
{
    // 7 - 6.2832 leaves 0.7168 and -7 leaves -0.7168, while -1 is less than a turn and must not
    // become 5.283.
    EXPECT_NEAR(cCameraBase::reduceAngle(7.0f), 7.0f - 2.0f * kPi, 1e-5f);
    EXPECT_NEAR(cCameraBase::reduceAngle(-7.0f), -7.0f + 2.0f * kPi, 1e-5f);
    EXPECT_NEAR(cCameraBase::reduceAngle(-1.0f), -1.0f, 1e-6f);
}

TEST(CameraAngles, RotationTurnsAboutXThenYThenZ)
{
    // Rz(pi/2) * Rx(pi/2): the y axis goes to +z by the x turn, then stays on z.
    const glm::mat3 r = cCameraBase::rotationFromAngles(kPi / 2.0f, 0.0f, kPi / 2.0f);
    const glm::vec3 y = r * glm::vec3(0, 1, 0);
    EXPECT_NEAR(y.z, 1.0f, 1e-6f);
    // The x axis is untouched by the x turn and goes to +y by the z turn.
    const glm::vec3 x = r * glm::vec3(1, 0, 0);
    EXPECT_NEAR(x.y, 1.0f, 1e-6f);
}
