// The box primitive drawn by a render target: its shared mesh and LOD data reach the device.

#include "engine/base/cBoxObject.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cSpacePartitionComponent.h"

#include "render/renderTargetTestSupport.h"

#include <cstring>

namespace {

using namespace rendertest;

// Answers one material for "box" and counts nothing.
class cBoxMaterialManager : public cMaterialManager {
public:
    // The box finds its material by this name; another name or a null one yields no material. The
    // second argument has no influence.
    IMaterial* getMaterial(const char* name, float) override
    {
        return name && std::strcmp(name, "box") == 0 ? material : nullptr;
    }
    // Nothing to give back: the manager holds a plain pointer that it does not own.
    void releaseMaterial(IMaterial*) override {}
    IMaterial* material = nullptr;
};

class BoxObjectDrawn : public RenderTargetTest {
protected:
    void SetUp() override
    {
        RenderTargetTest::SetUp();
        // A fatal assertion in the base SetUp ends that function alone, so without this check the
        // code below would run with a half-built fixture.
        if (HasFatalFailure())
            return;
        cKernel& kernel = registry.kernel;
        // The kernel must have these factories before a cBoxObject is created, since the box's
        // parts are made through them.
        kernel.factory(ClassID::OBJECT) = kernelFactory<cObject>;
        kernel.factory(ClassID::OBJECT_TREE_COMPONENT) = kernelFactory<cObjectTreeComponent>;
        kernel.factory(ClassID::SPACE_PARTITION_COMPONENT) = kernelFactory<cSpacePartitionComponent>;
        kernel.factory(ClassID::LOD_DATA) = kernelFactory<cLodData>;
        kernel.factory(ClassID::GEOMETRY) = newGeometry;
        materials.material = addTintMaterial();
        kernel.instance(ClassID::MATERIAL_MANAGER) = &materials;
    }
    void TearDown() override
    {
        // The shared mesh outlives boxes, but not this renderer and material.
        if (cLodData* shared = cBoxObject::getSharedLodData()) {
            // The mesh is reached through the LOD data, so it has to be fetched before that is
            // deleted.
            IGeometry* mesh = shared->getGeometry(-1.0f);
            // The renderer is null when SetUp failed early. Otherwise it must let go of the mesh
            // before the mesh is deleted.
            if (renderer && mesh)
                renderer->unBindGeometry(mesh);
            delete mesh;
            delete shared;
        }
        // Drops the shared pointer to the data just deleted, so that a box in a later test does
        // not pick it up.
        cBoxObject::forgetSharedLodData();
        registry.kernel.instance(ClassID::MATERIAL_MANAGER) = nullptr;
        // Comes last, because the unbinding above still needs the renderer.
        RenderTargetTest::TearDown();
    }

    cBoxMaterialManager materials;
};

TEST_F(BoxObjectDrawn, ABoxOfSizeOneCoversTwoUnitsAroundItsPlace)
{
    // A black background lets the checks outside the box compare with BLACK.
    renderer->setClearColor(0, 0, 0);
    IRenderTarget* target = addTarget(SIZE, SIZE);
    target->setCamera(addCamera(glm::vec3(0, 0, -10)));
    auto box = std::make_unique<cBoxObject>();
    IObject* object = box->getObject();
    auto* component = dynamic_cast<cRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
    ASSERT_NE(component, nullptr);
    component->setColor(1, 0, 0, 1);
    object->getTransform()->setPosition(glm::vec4(2, 1, 0, 1));
    object->resolve();
    target->addRenderComponent(component);
    drawFrame(target);

    const std::vector<uint32_t> pixels = readTarget(target);
    ASSERT_EQ(pixels.size(), SIZE * SIZE);
    auto at = [&](glm::ivec2 p) { return pixels[p.y * SIZE + p.x]; };
    // The camera stands at z = -10, so it sees the face at z = 0 - 1 = -1. Around (2, 1) that face
    // ends at x = 3 on the right and y = 2 at the top.
    const glm::ivec2 centre = projectedPixel(target, glm::vec3(2, 1, -1));
    const glm::ivec2 right = projectedPixel(target, glm::vec3(3, 1, -1));
    const glm::ivec2 top = projectedPixel(target, glm::vec3(2, 2, -1));
    EXPECT_TRUE(nearColor(at(centre), RED));
    // Samples lie two pixels to either side of an edge, so rounding in the projection or
    // rasterizer does not decide the result.
    EXPECT_TRUE(nearColor(at(right - glm::ivec2(2, 0)), RED));
    EXPECT_TRUE(nearColor(at(right + glm::ivec2(2, 0)), BLACK));
    // Rows run downwards, so adding to y moves from the top edge into the box.
    EXPECT_TRUE(nearColor(at(top + glm::ivec2(0, 2)), RED));
    EXPECT_TRUE(nearColor(at(top - glm::ivec2(0, 2)), BLACK));
    // The middle of the picture shows x = 0, left of the box's span from 1 to 3. Red here would
    // mean the position was ignored.
    EXPECT_TRUE(nearColor(at(glm::ivec2(SIZE / 2, SIZE / 2)), BLACK));
    // The box and its component go at the end of this scope while the target stays with the
    // fixture, so the target must drop its pointer first.
    target->removeRenderComponent(component);
}

} // namespace
