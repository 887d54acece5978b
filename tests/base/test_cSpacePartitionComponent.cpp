/*
 * Checks a component that keeps an object's bounding box in world space for spatial queries: half
 * extents and centre, the eight corners and six face planes. Attaching it to an object registers
 * two matrices that the object's transform writes whenever it updates, and getWorldBounds
 * recomputes from them when the cached result is stale. The shadow box is handled alongside but
 * stays in local space. The component also refers to a near data record, either the scene's shared
 * default or one handed to it, and the tests follow who frees which.
 */
#include "sceneTestSupport.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <memory>

namespace {

// Leaves room for float rounding, such as that of the rotated box.
constexpr float PARTITION_EPS = 1e-4f;

void expectVec3(const glm::vec4& actual, float x, float y, float z)
{
    EXPECT_NEAR(actual.x, x, PARTITION_EPS);
    EXPECT_NEAR(actual.y, y, PARTITION_EPS);
    EXPECT_NEAR(actual.z, z, PARTITION_EPS);
}

// An object holding a space partition component with a box.
struct tPlacedObject {
    // The box is set before the component is attached. The object then holds the component, and
    // the raw pointer is kept only for access.
    tPlacedObject(const glm::vec4& minimum, const glm::vec4& maximum) : partition(new cSpacePartitionComponent)
    {
        partition->setBoundingBox(minimum, maximum);
        object.setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
    }
    cObject object;
    cSpacePartitionComponent* partition;
};

} // namespace

TEST(SpacePartitionComponent, FactoryMakesAlignedComponentsWithTheSharedNearData)
{
    cSceneTestKernel scene;
    std::unique_ptr<IBase> components[3];
    // Several components are made because a single one could be aligned to 16 bytes by chance.
    for (auto& component : components) {
        component.reset(kernelFactory<cSpacePartitionComponent>());
        EXPECT_EQ(reinterpret_cast<uintptr_t>(component.get()) % 16, 0u);
    }
    auto* partition = static_cast<cSpacePartitionComponent*>(components[0].get());
    EXPECT_STREQ(partition->getName(), "Space Partition Component");
    EXPECT_EQ(partition->classId, ClassID::SPACE_PARTITION_COMPONENT);
    EXPECT_EQ(partition->getNearData(), &scene.defaultNearData);
}

TEST(SpacePartitionComponent, EmptyBoxAnswersZeroExtentsAtTheObjectPosition)
{
    cSceneTestKernel scene;
    tPlacedObject placed(glm::vec4(0.0f), glm::vec4(0.0f));
    placed.object.getTransform()->setPosition(glm::vec4(3, 0, 0, 0));
    glm::vec4 half, centre;
    placed.partition->getWorldBounds(half, centre);
    expectVec3(half, 0, 0, 0);
    expectVec3(centre, 3, 0, 0);
    // Zero extents count as stale: a later move shows at once.
    placed.object.getTransform()->setPosition(glm::vec4(8, 0, 0, 0));
    placed.partition->getWorldBounds(half, centre);
    expectVec3(centre, 8, 0, 0);
}

TEST(SpacePartitionComponent, RotatedBoxGivesAxisAlignedWorldBounds)
{
    cSceneTestKernel scene;
    tPlacedObject placed(glm::vec4(-1, -1, -1, 0), glm::vec4(1, 1, 1, 0));
    // A quarter of pi is 45 degrees about the y axis. The corners at x and z of 1 then reach the
    // square root of 2 along x and z, while the y extent stays 1.
    placed.object.getTransform()->setRotation(glm::vec4(0, 0.78539816f, 0, 0));
    placed.object.getTransform()->setPosition(glm::vec4(10, 0, 0, 0));
    glm::vec4 half, centre;
    placed.partition->getWorldBounds(half, centre);
    expectVec3(half, std::sqrt(2.0f), 1, std::sqrt(2.0f));
    expectVec3(centre, 10, 0, 0);
}

TEST(SpacePartitionComponent, BoundsAreStaleUntilTheTransformUpdatesAfterSetObject)
{
    cSceneTestKernel scene;
    cObject object;
    object.getTransform()->setPosition(glm::vec4(5, 0, 0, 0));
    auto* partition = new cSpacePartitionComponent;
    partition->setBoundingBox(glm::vec4(-1, -1, -1, 0), glm::vec4(1, 1, 1, 0));
    object.setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
    // Attaching registers two targets with the transform: the matrix used for the bounds and the
    // object world matrix.
    EXPECT_EQ(object.getTransform()->getNUpdatePointers(), 2u);

    // The tracked matrix is all ones: every corner sums its three coordinates.
    glm::vec4 half, centre;
    // With all ones, the translation adds 1 as well: corner (1, 1, 1) becomes 3 + 1 = 4 and (-1,
    // -1, -1) becomes -3 + 1 = -2. That gives half extents of 3 and a centre of 1.
    partition->getWorldBounds(half, centre);
    expectVec3(half, 3, 3, 3);
    expectVec3(centre, 1, 1, 1);

    // Resolving the object makes its transform write both matrices, and only then does the
    // position set before attaching show in the bounds.
    object.resolve();
    partition->getWorldBounds(half, centre);
    expectVec3(half, 1, 1, 1);
    expectVec3(centre, 5, 0, 0);
    // The object world matrix follows too.
    EXPECT_EQ(partition->getObjectTranform()[12], 5);
}

TEST(SpacePartitionComponent, StaticObjectKeepsItsCachedBounds)
{
    cSceneTestKernel scene;
    tPlacedObject placed(glm::vec4(-1, -1, -1, 0), glm::vec4(1, 1, 1, 0));
    placed.object.resolve();
    glm::vec4 half, centre;
    placed.partition->getWorldBounds(half, centre);
    // A new box does not drop the cached bounds by itself, so the next query still answers 1. Code
    // that changes the box of a resting object sees the effect only after its transform updates.
    placed.partition->setBoundingBox(glm::vec4(-5, -5, -5, 0), glm::vec4(5, 5, 5, 0));
    placed.partition->getWorldBounds(half, centre);
    expectVec3(half, 1, 1, 1);
    // A move recomputes with the new box.
    placed.object.getTransform()->setPosition(glm::vec4(0, 1, 0, 0));
    placed.partition->getWorldBounds(half, centre);
    expectVec3(half, 5, 5, 5);
    expectVec3(centre, 0, 1, 0);
}

TEST(SpacePartitionComponent, CornersAndFacePlanesDescribeTheOrientedBox)
{
    cSceneTestKernel scene;
    tPlacedObject placed(glm::vec4(-1, -2, -3, 0), glm::vec4(1, 2, 3, 0));
    placed.object.getTransform()->setPosition(glm::vec4(10, 0, 0, 0));
    glm::vec4 half, centre;
    // Called here for its update after the move; half and centre themselves are not checked.
    placed.partition->getWorldBounds(half, centre);

    const glm::vec4* corners = placed.partition->getWorldCorners();
    // The bits of the index choose the side: bit 0 the larger x, bit 1 the larger y, bit 2 the
    // larger z. Corner 5 is therefore (11, -2, 3).
    for (int i = 0; i < 8; ++i)
        expectVec3(corners[i], 10 + ((i & 1) ? 1 : -1), (i & 2) ? 2 : -2, (i & 4) ? 3 : -3);

    // Faces: min z, max z, max y, min y, max x, min x; outward unit normals.
    const float normals[6][3] = {{0, 0, -1}, {0, 0, 1}, {0, 1, 0}, {0, -1, 0}, {1, 0, 0}, {-1, 0, 0}};
    // A distance is the outward normal times a point on the face. The smaller x side lies at 9
    // with normal -1, giving -9, so distances can be negative when the box is away from the
    // origin.
    const float distances[6] = {3, 3, 2, 2, 11, -9};
    for (int f = 0; f < 6; ++f) {
        expectVec3(placed.partition->getFacePlanes()[f], normals[f][0], normals[f][1], normals[f][2]);
        EXPECT_NEAR(placed.partition->getFaceDistances()[f], distances[f], PARTITION_EPS) << "face " << f;
    }

    // A point is inside when it lies strictly below all six planes; one exactly on a face counts
    // as outside.
    auto inside = [&](const glm::vec3& p) {
        for (int f = 0; f < 6; ++f)
            if (!(glm::dot(p, glm::vec3(placed.partition->getFacePlanes()[f])) <
                  placed.partition->getFaceDistances()[f]))
                return false;
        return true;
    };
    EXPECT_TRUE(inside({10, 0, 0}));
    EXPECT_TRUE(inside({10.9f, 1.9f, -2.9f}));
    // The origin fails at the smaller x face, because 0 is not less than -9.
    EXPECT_FALSE(inside({0, 0, 0}));
    EXPECT_FALSE(inside({10, 2.1f, 0}));
}

TEST(SpacePartitionComponent, ShadowBoundsStayLocal)
{
    cSceneTestKernel scene;
    tPlacedObject placed(glm::vec4(-1, -1, -1, 0), glm::vec4(1, 1, 1, 0));
    placed.partition->setShadowBoundingBox(glm::vec4(0, 0, 0, 0), glm::vec4(2, 4, 6, 0));
    placed.object.getTransform()->setPosition(glm::vec4(100, 0, 0, 0));
    glm::vec4 half, centre;
    placed.partition->getWorldBounds(half, centre);
    // Overwrites the world values from the call before. The box from 0 to (2, 4, 6) gives (1, 2,
    // 3) for both results, with nothing of the object's x of 100 in the centre.
    placed.partition->getShadowBounds(half, centre);
    expectVec3(half, 1, 2, 3);
    expectVec3(centre, 1, 2, 3);
    expectVec3(placed.partition->getShadowCorners()[7], 2, 4, 6);
    // Face 4 is the larger x side, at 2 and not at 102.
    EXPECT_NEAR(placed.partition->getShadowFaceDistances()[4], 2, PARTITION_EPS);
}

TEST(SpacePartitionComponent, NearLightCountOnlyGrowsAndSecondCountIsExact)
{
    cSceneTestKernel scene;
    cSpacePartitionComponent partition;
    auto* own = new cNearData;
    partition.setNearData(own);
    partition.setNearLightCount(3);
    ASSERT_EQ(own->getNLight(), 3);
    cFakeLightComponent light;
    own->lights[0] = &light;
    // Asking for fewer lights than are held changes nothing: the count stays 3 and the stored
    // pointer survives.
    partition.setNearLightCount(2);
    EXPECT_EQ(own->getNLight(), 3);
    EXPECT_EQ(own->lights[0], &light);
    // Growing clears the existing entries too, so lights have to be filled in again after the
    // count has grown.
    partition.setNearLightCount(4);
    EXPECT_EQ(own->getNLight(), 4);
    EXPECT_EQ(own->lights[0], nullptr);

    partition.setNearSecondCount(5);
    EXPECT_EQ(own->getNSecond(), 5);
    // The second count follows the request downwards as well, from 5 to 1.
    partition.setNearSecondCount(1);
    EXPECT_EQ(own->getNSecond(), 1);
    EXPECT_EQ(own->factor, 1.0f);
}

TEST(SpacePartitionComponent, DeletingLeavesTheSharedNearDataAlone)
{
    cSceneTestKernel scene;
    // Two entries make it visible if destroying the component emptied or changed the shared
    // record.
    scene.defaultNearData.lights.assign(2, nullptr);
    {
        cSpacePartitionComponent shared;
    }
    EXPECT_EQ(scene.defaultNearData.getNLight(), 2);
    {
        // Its own record is freed with it (the sanitizer build would report a leak).
        cSpacePartitionComponent owning;
        // From here on the component answers for this record instead of the shared one, so the
        // test does not delete it.
        owning.setNearData(new cNearData);
    }
}

TEST(SpacePartitionComponent, DeletingWithdrawsTheMatricesFromTheTransform)
{
    cSceneTestKernel scene;
    cObject object;
    auto* partition = new cSpacePartitionComponent;
    object.setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
    EXPECT_EQ(object.getTransform()->getNUpdatePointers(), 2u);
    // removeComponent gives the component back to the caller, who deletes it. Both matrices must
    // leave the transform's list then, or its next update would write into freed memory.
    delete object.removeComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT);
    EXPECT_EQ(object.getTransform()->getNUpdatePointers(), 0u);
}

TEST(SpacePartitionComponent, MissingObjectOrNearDataIsReported)
{
    cSceneTestKernel scene;
    cCaptureLog log(ILog::FIELD_FUNCTION | ILog::FIELD_TEXT);
    cSpacePartitionComponent partition;
    // Without an object the call reports an assertion but still returns a matrix, so the caller
    // gets a usable pointer.
    EXPECT_NE(partition.getObjectTranform(), nullptr);
    EXPECT_TRUE(log.contains("cSpacePartitionComponent::getObjectTranform"));
    EXPECT_TRUE(log.contains("ASSERT object != NULL"));
    partition.setNearData(nullptr);
    // The null is stored despite the report, so getNearData can return null afterwards.
    EXPECT_EQ(partition.getNearData(), nullptr);
    EXPECT_TRUE(log.contains("ASSERT nearData != NULL"));
    EXPECT_EQ(partition.getRenderComponent(), nullptr);
}

TEST(SpacePartitionComponent, RenderComponentIsTheObjectsSlotOne)
{
    cSceneTestKernel scene;
    cObject object;
    auto* render = new cFakeRenderComponent;
    auto* partition = new cSpacePartitionComponent;
    object.setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
    // The render component is looked up when asked for, not remembered when attaching, so the
    // order in which the two are added does not matter.
    EXPECT_EQ(partition->getRenderComponent(), nullptr);
    object.setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    EXPECT_EQ(partition->getRenderComponent(), render);
}
