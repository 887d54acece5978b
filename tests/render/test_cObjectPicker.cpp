// The object picker of a render target: what lies under a screen point, nearest first.

#include "engine/render/cObjectPicker.h"

#include "render/renderTargetTestSupport.h"

#include <array>

namespace {

using namespace rendertest;

class ObjectPicker : public RenderTargetTest {
protected:
    void SetUp() override
    {
        RenderTargetTest::SetUp();
        if (HasFatalFailure())
            return;
        target = addTarget(SIZE, SIZE);
        target->setCamera(addCamera(glm::vec3(0, 0, -10)));
        material = addTintMaterial();
    }

    cObject* addBox(float half, const glm::vec3& position)
    {
        cObject* box = addObject(RenderTargetTest::addBox(half), material, position);
        target->addRenderComponent(renderComponentOf(box));
        return box;
    }

    // The objects under the screen point (0..1, y up), at most `room` of them.
    std::vector<IObject*> pick(float x, float y, uint16_t room = 8)
    {
        std::vector<IObject*> found(room, nullptr);
        const float point[4] = {x, y, 0, 0};
        const uint16_t n = target->getObjectPicker()->select(point, nullptr, found.data(), room);
        found.resize(n);
        return found;
    }

    // The world point on the near plane under a screen point.
    glm::vec3 nearPoint(float x, float y)
    {
        float point[3] = {x, y, 0};
        target->unproject(point);
        return glm::vec3(point[0], point[1], point[2]);
    }

    IRenderTarget* target = nullptr;
    cMaterial* material = nullptr;
    cCaptureLog log;
};

// The picker tests the point on the near plane under the screen point against the boxes' x
// and y extents: the boxes stand around such points.
TEST_F(ObjectPicker, AnswersTheNearestOfOverlappingBoxesFirstThenTheOtherWhenTheFirstIsHidden)
{
    drawFrame(target);  // the target takes its camera's projection
    const glm::vec3 p = nearPoint(0.75f, 0.75f);
    const float half = p.x / 2.0f;
    cObject* far = addBox(2.0f * half, {p.x, p.y, 5});
    cObject* near = addBox(half, {p.x, p.y, 0});

    EXPECT_EQ(pick(0.75f, 0.75f), (std::vector<IObject*>{near, far}));
    EXPECT_TRUE(pick(0.25f, 0.25f).empty());

    target->setRenderComponentVisible(renderComponentOf(near), 0, 1.0f);
    EXPECT_EQ(pick(0.75f, 0.75f), (std::vector<IObject*>{far}));
    target->setRenderComponentVisible(renderComponentOf(near), 1, 1.0f);
    EXPECT_EQ(pick(0.75f, 0.75f), (std::vector<IObject*>{near, far}));
    target->removeRenderComponent(renderComponentOf(far));
    EXPECT_EQ(pick(0.75f, 0.75f), (std::vector<IObject*>{near}));
}

TEST_F(ObjectPicker, ScreenPointsAreClampedAndAFullArrayStopsTheScanWithAMessage)
{
    drawFrame(target);
    const glm::vec3 rightEdge = nearPoint(1.0f, 0.75f);
    const glm::vec3 leftEdge = nearPoint(0.0f, 0.75f);
    const float half = rightEdge.x / 4.0f;
    cObject* right = addBox(half, {rightEdge.x, rightEdge.y, 0});
    cObject* left = addBox(half, {leftEdge.x, leftEdge.y, 0});
    cObject* behind = addBox(half, {rightEdge.x, rightEdge.y, 3});

    EXPECT_EQ(pick(7.0f, 0.75f), (std::vector<IObject*>{right, behind}));
    // A NaN counts as 0.
    EXPECT_EQ(pick(std::nanf(""), 0.75f), (std::vector<IObject*>{left}));

    // Room for one: the first hit in list order, not the nearest.
    target->removeRenderComponent(renderComponentOf(right));
    target->addRenderComponent(renderComponentOf(right));
    EXPECT_EQ(pick(1.0f, 0.75f, 1), (std::vector<IObject*>{behind}));
    EXPECT_TRUE(log.contains("Number of objects to pick is limited by nMaxNumObjects."));
}

TEST_F(ObjectPicker, AWorldPositionAtDepthKeepsTheDepthOfTheWorldPoint)
{
    drawFrame(target);
    const float worldPoint[4] = {1, 2, 7, 1};
    const float screenPoint[4] = {0.5f, 0.5f, 0, 0};
    float out[4] = {};
    target->getObjectPicker()->getWorldPositionAtDepth(worldPoint, screenPoint, out);
    EXPECT_NEAR(out[0], 0.0f, 1e-4f);
    EXPECT_NEAR(out[1], 0.0f, 1e-4f);
    EXPECT_NEAR(out[2], 7.0f, 1e-4f);
}

} // namespace
