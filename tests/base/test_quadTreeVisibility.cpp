// The camera half of the quad-tree scene manager: per camera and render target, what the
// target is told to show and hide as the camera's flattened frustum moves over the trees.

#include "engine/base/ICamera.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"
#include "sceneTestSupport.h"
#include "support/cCaptureLog.h"
#include "support/cRecordingRenderTarget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace {

// A camera at a point, turned about the vertical by a yaw (0 looks along +z), with a 90-degree
// perspective from 1 to 100.
class cYawCamera : public ICamera {
public:
    cYawCamera(float x, float z, float yawDegrees) { place(x, z, yawDegrees); }
    void place(float x, float z, float yawDegrees)
    {
        const float a = yawDegrees * 0.017453292f;
        world = glm::mat4(glm::vec4(std::cos(a), 0, -std::sin(a), 0), glm::vec4(0, 1, 0, 0),
                          glm::vec4(std::sin(a), 0, std::cos(a), 0), glm::vec4(x, 0, z, 1));
    }
    bool resolve() override { return true; }
    IInputComponent* getInputComponent() override { return nullptr; }
    cTransform* getTransform() override { return nullptr; }
    float* getViewMatrix() override { return &world[0][0]; }
    float* getProjectionMatrix(float, float, float, float) override
    {
        projection = glm::mat4(0.0f);
        projection[0][0] = projection[1][1] = 1.0f;
        projection[2][2] = 100.0f / 99.0f;
        projection[2][3] = 1.0f;
        projection[3][2] = -100.0f / 99.0f;
        return &projection[0][0];
    }
    void setTimer(IDependencyNode*) override {}
    void setFov(float) override {}
    float getFov() override { return 0.0f; }
    float getAspectRatio() override { return 1.0f; }

    glm::mat4 world{1.0f};
    glm::mat4 projection{0.0f};
};

// A render target that keeps which components it was told to show (all, when added).
class cVisibilityTarget : public cRecordingRenderTarget {
public:
    explicit cVisibilityTarget(int32_t type = 0) : cRecordingRenderTarget(type) {}
    void setRenderComponentVisible(IRenderComponent* component, uint8_t visible, float distance) override
    {
        if (visible)
            shown.insert(component);
        else
            shown.erase(component);
        lastDistance = distance;
    }
    std::set<IRenderComponent*> shown;
    float lastDistance = -1.0f;
};

// A ten by ten grid of small objects, ten units apart, from -45 to 45 in x and z.
class QuadTreeVisibility : public ::testing::Test {
protected:
    QuadTreeVisibility()
    {
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                const float x = -45.0f + 10.0f * i, z = -45.0f + 10.0f * j;
                cSpacePartitionComponent* component = scene.add(nameAt(x, z), x, z, 0.5f);
                // Shadow boxes are taken as they are given: where the object stands.
                component->setShadowBoundingBox(glm::vec4(x - 0.5f, -0.5f, z - 0.5f, 0),
                                                glm::vec4(x + 0.5f, 0.5f, z + 0.5f, 0));
                manager.addSpacePartitionComponent(component, 0);
            }
    }
    static std::string nameAt(float x, float z) { return std::to_string(int(x)) + "," + std::to_string(int(z)); }
    IRenderComponent* at(float x, float z)
    {
        for (auto& object : scene.objects)
            if (nameAt(x, z) == object->getObjectName())
                return dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
        return nullptr;
    }
    // Every component starts shown in a target, as when it was added.
    void fill(cVisibilityTarget& target)
    {
        for (auto& object : scene.objects)
            target.shown.insert(dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)));
    }
    void passes(int n)
    {
        for (int i = 0; i < n; ++i)
            manager.resolve();
    }

    cSceneTestKernel kernel;
    cCaptureLog log;
    cGroundScene scene;
    cQuadTreeSceneManager manager;
};

} // namespace

TEST_F(QuadTreeVisibility, WhatLeavesTheFrustumIsHiddenWithinTwoPassesAndShownWhenTheCameraTurnsBack)
{
    cYawCamera camera(0, 0, 0);
    cVisibilityTarget target;
    manager.addCamera(&camera, &target);
    EXPECT_EQ(target.shown.size(), 100u);
    passes(2);
    EXPECT_TRUE(target.shown.count(at(5, 35)));
    EXPECT_TRUE(target.shown.count(at(-25, 35)));
    EXPECT_FALSE(target.shown.count(at(5, -35)));
    EXPECT_FALSE(target.shown.count(at(45, -45)));
    EXPECT_FALSE(target.shown.count(at(45, -15)));
    EXPECT_LT(target.shown.size(), 70u);
    EXPECT_FALSE(log.contains("ASSERT"));

    // Turned round: the back comes in, the front goes, again within two passes.
    camera.place(0, 0, 180);
    passes(2);
    EXPECT_TRUE(target.shown.count(at(5, -35)));
    EXPECT_FALSE(target.shown.count(at(5, 35)));
    // Shown again with the distance to the camera.
    EXPECT_GT(target.lastDistance, 0.0f);

    // resetVisibility shows everything again.
    manager.resetVisibility();
    EXPECT_EQ(target.shown.size(), 100u);
    EXPECT_FALSE(log.contains("ASSERT"));
}

TEST_F(QuadTreeVisibility, TwoCamerasOnTwoTargetsCullIndependently)
{
    cYawCamera forward(0, 0, 0), backward(0, 0, 180), right(0, 0, 90);
    cVisibilityTarget a, b, c;
    for (auto* target : {&a, &b, &c})
        fill(*target);
    manager.addCamera(&forward, &a);
    manager.addCamera(&backward, &b);
    manager.addCamera(&right, &c);
    passes(2);
    EXPECT_TRUE(a.shown.count(at(5, 35)) && !a.shown.count(at(5, -35)));
    EXPECT_TRUE(b.shown.count(at(5, -35)) && !b.shown.count(at(5, 35)));
    EXPECT_TRUE(c.shown.count(at(35, 5)) && !c.shown.count(at(-35, 5)));

    // Removing the second hides what it showed; the first and third go on as before.
    manager.removeCamera(&backward, &b);
    EXPECT_TRUE(b.shown.empty());
    EXPECT_EQ(manager.getNumCameras(), 2);
    right.place(0, 0, -90);
    passes(2);
    EXPECT_TRUE(c.shown.count(at(-35, 5)) && !c.shown.count(at(35, 5)));
    EXPECT_TRUE(a.shown.count(at(5, 35)) && !a.shown.count(at(5, -35)));

    manager.removeCamera(&backward, &b);
    EXPECT_TRUE(log.contains("i != nPair"));
}

TEST_F(QuadTreeVisibility, IndividualComponentsAreTestedOneByOne)
{
    cYawCamera camera(0, 0, 0);
    cVisibilityTarget target;
    manager.addCamera(&camera, &target);
    cSpacePartitionComponent* behind = scene.add("behind", 0, -20, 0.5f);
    manager.addSpacePartitionComponent(behind, 1);
    IRenderComponent* render = behind->getRenderComponent();
    EXPECT_TRUE(target.shown.count(render));
    passes(1);
    EXPECT_FALSE(target.shown.count(render));
    camera.place(0, 0, 180);
    passes(2);
    EXPECT_TRUE(target.shown.count(render));
    manager.removeSpacePartitionComponent(behind);
    EXPECT_TRUE(manager.getCameraRecord(0).visibleIndividuals.empty());
}

TEST_F(QuadTreeVisibility, ShadowCasterBoundsCoverTheShadowNodesACameraSees)
{
    passes(1);
    cYawCamera away(0, -1000, 180);
    glm::vec4 centre, half;
    manager.getShadowCasterBounds(&away, centre, half, nullptr);
    EXPECT_EQ(half, glm::vec4(-100000, -100000, -100000, 0));

    cYawCamera over(0, 0, 0);
    manager.getShadowCasterBounds(&over, centre, half, nullptr);
    EXPECT_NEAR(half.x, 45.5f, 1e-3f);
    EXPECT_NEAR(centre.x, 0.0f, 1e-3f);
    EXPECT_GT(centre.z, -45.5f + half.z - 1e-3f);
}

TEST_F(QuadTreeVisibility, ShadowMapCamerasCullTheShadowTreeOfCastersOnly)
{
    // One more object whose LOD data has neither a shadow nor a depth-stencil material.
    cFakeLodData noShadow({5.0f});
    cSpacePartitionComponent* plain = scene.add("plain", 0, 0, 0.5f);
    dynamic_cast<IRenderComponent*>(scene.objects.back()->getComponent(IObject::RENDER_COMPONENT_SLOT))
        ->setLodData(&noShadow);
    manager.addSpacePartitionComponent(plain, 0);
    passes(1);
    size_t inShadowTree = 0;
    std::vector<const cQuadTreeLeaf*> stack{manager.getShadowTree()->root};
    while (!stack.empty()) {
        const cQuadTreeLeaf* leaf = stack.back();
        stack.pop_back();
        inShadowTree += leaf->components.size();
        for (const cQuadTreeLeaf* child : leaf->leaf)
            if (child)
                stack.push_back(child);
    }
    EXPECT_EQ(inShadowTree, 100u);

    cYawCamera sunSplit(0, 0, 0);
    cVisibilityTarget shadowMap(4);
    manager.addCamera(&sunSplit, &shadowMap);
    EXPECT_EQ(manager.getCameraRecord(0).tree, manager.getShadowTree());
    EXPECT_EQ(shadowMap.shown.size(), 100u);
}

TEST_F(QuadTreeVisibility, TheSidesOfTheViewCullAsWellAsItsBack)
{
    // From 60 units behind the grid every object is in front; near the camera the view is narrow.
    cYawCamera camera(0, -60, 0);
    cVisibilityTarget target;
    manager.addCamera(&camera, &target);
    passes(2);
    EXPECT_TRUE(target.shown.count(at(5, -45)));
    EXPECT_TRUE(target.shown.count(at(45, 45)));
    EXPECT_FALSE(target.shown.count(at(45, -45)));
    EXPECT_FALSE(target.shown.count(at(-45, -45)));
}
