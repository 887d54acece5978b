/*
 * Tests a camera that divides a main camera's view into a grid of gray cameras and fits itself
 * around the filled cells. The fixture supplies the main camera and five layer depths; a test then
 * sets the resolution, calls resolve and reads the matrices. The bounds come from the kernel's
 * space partition manager, which one test replaces with a slab.
 */
#include "cameraTestKernel.h"

#include "engine/render/cFixedCamera.h"
#include "engine/render/cWhiteCamera.h"
#include "support/cCaptureLog.h"
#include "support/cNullSpacePartitionManager.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A space partition manager whose bounds query finds a slab from y = -5 to y = 5.
class cSlabManager : public cNullSpacePartitionManager {
public:
    void getBounds(const glm::vec4*, glm::vec4& centre, glm::vec4& halfExtents, int, float) override
    {
        centre = glm::vec4(0.0f);
        halfExtents = glm::vec4(1000, 5, 1000, 0);
    }
};

bool finiteMatrix(const glm::mat4& m)
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            if (!std::isfinite(m[i][j]))
                return false;
    return true;
}

class WhiteCamera : public ::testing::Test {
protected:
    WhiteCamera()
    {
        main.setPosition(glm::vec4(0, 2, 0, 1));
        main.setRotation(90, 0, 0);
        main.getProjectionMatrix(1.0f, 1.0f, 1.0f, 100.0f);
        white.setMainCamera(&main);
        const float depths[5] = {-1.0f, 0.5f, 0.9f, 0.95f, 0.99f};
        for (uint8_t i = 0; i < 5; ++i)
            white.setLayerDepth(depths[i], i);
    }
    // Counts the gray cameras whose projection is not all zero, the mark of an unfilled cell. The
    // index split needs a grid 2 wide and 4 high: i = 13 gives x 1, y 2, z 1.
    uint32_t filledCells()
    {
        uint32_t filled = 0;
        for (uint32_t i = 0; i < white.getNumGrayCameras(); ++i) {
            const glm::mat4 p = matrixAt(white.getGrayCamera(i % 2, (i / 2) % 4, i / 8)->getProjectionMatrix(0, 0, 0, 0));
            // NaN compares unequal to zero, so a broken matrix would otherwise pass as a filled
            // cell.
            EXPECT_TRUE(finiteMatrix(p));
            filled += p != glm::mat4(0.0f);
        }
        return filled;
    }

    // Members are destroyed in reverse order, so the kernel outlives the cameras, and white goes
    // before the main camera it was given.
    cCameraTestKernel scene;
    cCaptureLog log;
    cFixedCamera main;
    cWhiteCamera white;
};

} // namespace

TEST_F(WhiteCamera, TheGridHoldsResolutionXTimesYTimesZGrayCameras)
{
    white.setResolution(2, 3, 1);
    EXPECT_EQ(white.getNumGrayCameras(), 6u);
    cGrayCamera* fifth = white.getGrayCamera(1, 2, 0);
    white.setResolution(2, 3, 2);
    EXPECT_EQ(white.getNumGrayCameras(), 12u);
    // Growing the grid in z keeps the existing cameras, so a pointer taken earlier still matches.
    EXPECT_EQ(white.getGrayCamera(1, 2, 0), fifth);
    EXPECT_EQ(white.getGrayCamera(2, 0, 0), nullptr);
    white.setResolution(255, 255, 255);
    // The oversized request is refused and the old grid of 12 stays.
    EXPECT_EQ(white.getNumGrayCameras(), 12u);
    white.setLayerDepth(0.3f, 10);
    // One assert each for x index 2 in a grid 2 wide, the refused resolution and layer 10.
    EXPECT_EQ(log.count("ASSERT"), 3);
}

TEST_F(WhiteCamera, FillsEveryCellAroundTheViewAndEndsAsALightCameraAroundThem)
{
    scene.kernel.instance(ClassID::SPACE_PARTITION_MANAGER) = nullptr;
    cSlabManager manager;
    scene.kernel.instance(ClassID::SPACE_PARTITION_MANAGER) = &manager;
    // Resolution (2, 4, 3): the same eight cells, in 24 gray cameras.
    white.setResolution(2, 4, 3);
    EXPECT_TRUE(white.resolve());
    EXPECT_EQ(white.getNumFilledCells(), 8u);
    EXPECT_EQ(filledCells(), 8u);
    // Without a light the frame looks straight down: its third axis is (0, -1, 0).
    const glm::mat4 world = matrixAt(white.getViewMatrix());
    EXPECT_TRUE(nearVector(world[2], glm::vec4(0, -1, 0, 0), 1e-5f));
    const glm::mat4 projection = matrixAt(white.getProjectionMatrix(0, 0, 0, 0));
    EXPECT_TRUE(finiteMatrix(projection));
    EXPECT_GT(projection[0][0], 0.0f);
    EXPECT_FLOAT_EQ(projection[3][2], 0.5f);
    // Each filled cell's box: depth 0 to 1 over the slab's height along the light.
    cGrayCamera* gray = white.getGrayCamera(0, 0, 0);
    // The slab is 10 high and the depth range 10.1, one percent more, so the scale is about 0.099.
    EXPECT_NEAR(matrixAt(gray->getProjectionMatrix(0, 0, 0, 0))[2][2], 1.0f / (2.02f * 5.0f), 1e-5f);
    // The slab manager is local to this test, so the kernel must drop its pointer before the
    // fixture is torn down.
    scene.kernel.instance(ClassID::SPACE_PARTITION_MANAGER) = &scene.spaceManager;
}

TEST_F(WhiteCamera, CellsWithoutDepthKeepAnEmptyProjectionInsteadOfDividingByZero)
{
    // No bounds found and the light straight down: every cell has zero depth extent.
    white.setResolution(2, 4, 1);
    // Resolving succeeds even though no cell gets filled.
    EXPECT_TRUE(white.resolve());
    EXPECT_EQ(filledCells(), 0u);
    EXPECT_TRUE(finiteMatrix(matrixAt(white.getViewMatrix())));
    EXPECT_TRUE(finiteMatrix(matrixAt(white.getProjectionMatrix(0, 0, 0, 0))));

    // This camera was given no main camera, so resolve returns false.
    cWhiteCamera alone;
    EXPECT_FALSE(alone.resolve());
}
