// The scene manager culling for a real render target: what its camera cannot see is taken out
// of the target's lists and not drawn, and comes back when the camera turns to it.

#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/scene/cQuadTreeSceneManager.h"

#include "render/renderTargetTestSupport.h"

namespace {

using namespace rendertest;

class CameraVisibility : public RenderTargetTest {
protected:
    cObject* addPlacedBox(const glm::vec3& position, const glm::vec4& color)
    {
        cObject* object = addObject(box ? box : (box = addBox(1.0f)), tint ? tint : (tint = addTintMaterial()),
                                    glm::vec3(0.0f), color);
        auto* partition = new cSpacePartitionComponent;
        partition->setBoundingBox(glm::vec4(-1, -1, -1, 0), glm::vec4(1, 1, 1, 0));
        object->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, partition);
        moveObject(object, position);
        manager.addSpacePartitionComponent(partition, 0);
        return object;
    }
    uint32_t centre(IRenderTarget* target)
    {
        drawFrame(target);
        uint32_t width = 0;
        const std::vector<uint32_t> pixels = readTarget(target, &width);
        return pixels.empty() ? 0 : pixels[32 * width + 32];
    }

    cQuadTreeSceneManager manager;
    cGeometry* box = nullptr;
    cMaterial* tint = nullptr;
};

} // namespace

TEST_F(CameraVisibility, WhatTheCameraCannotSeeIsNotDrawnUntilItTurnsToIt)
{
    cFixedCamera* camera = addCamera(glm::vec3(0.0f));
    renderer->setClearColor(0, 0, 0);
    IRenderTarget* target = addTarget(SIZE, SIZE);
    target->setCamera(camera);
    auto* listed = dynamic_cast<cRenderTarget*>(target);
    cObject* ahead = addPlacedBox(glm::vec3(0, 0, 10), glm::vec4(1, 0, 0, 1));
    cObject* behind = addPlacedBox(glm::vec3(0, 0, -10), glm::vec4(0, 1, 0, 1));
    cObject* aside = addPlacedBox(glm::vec3(30, 0, 10), glm::vec4(0, 0, 1, 1));
    for (cObject* object : {ahead, behind, aside})
        target->addRenderComponent(renderComponentOf(object));
    manager.addCamera(camera, target);
    EXPECT_EQ(listed->getNumRenderComponentEntries(), 3u);
    // A first frame gives the camera the target's projection, which the culling reads.
    drawFrame(target);

    // The first pass tests the visible list, the second the invisible one: two passes hide
    // what is behind and beside.
    manager.resolve();
    manager.resolve();
    EXPECT_EQ(listed->getNumRenderComponentEntries(), 1u);
    EXPECT_TRUE(nearColor(centre(target), 0xFFFF0000));

    // Turned round, within two passes the box behind is drawn and the one ahead is gone.
    camera->setRotation(90, 0, 180);
    camera->resolve();
    manager.resolve();
    manager.resolve();
    EXPECT_TRUE(nearColor(centre(target), 0xFF00FF00));
    EXPECT_EQ(listed->getNumRenderComponentEntries(), 1u);
    manager.removeCamera(camera, target);
    EXPECT_EQ(listed->getNumRenderComponentEntries(), 0u);
}
