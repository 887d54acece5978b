#pragma once

// What the render-target tests share: LOD data that answers one geometry and material, a box
// geometry, scene objects with render components, fixed cameras, and a renderer fixture whose
// registry makes targets, transforms and history components.

#include "engine/base/ILodData.h"
#include "engine/base/cObject.h"
#include "engine/base/cTransform.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cHistoryComponent.h"
#include "engine/render/cHistoryManager.h"
#include "engine/render/cRenderComponent.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"

#include "render/renderTestSupport.h"

#include <glm/glm.hpp>

#include <cfloat>
#include <memory>
#include <vector>

namespace rendertest {

// Answers its geometry and material for every key.
class cTestLodData : public ILodData {
public:
    cTestLodData(IGeometry* geometry, IMaterial* material) : geometry(geometry), material(material) {}
    float getOffDistance() override { return offDistance; }
    IGeometry* getGeometry(float) override { return geometry; }
    IMaterial* getMaterial(float) override { return material; }

    IGeometry* geometry;
    IMaterial* material;
    float offDistance = FLT_MAX;
};

// A cube from -half to half around the origin; faces wound clockwise seen from outside, as the
// device's culling wants them.
inline std::unique_ptr<cGeometry> makeBox(float half)
{
    auto box = std::make_unique<cGeometry>();
    // Per face: the normal's axis and sign, and two axes a, b with a x b = normal.
    struct tFace {
        glm::vec3 normal, a, b;
    };
    const glm::vec3 X(1, 0, 0), Y(0, 1, 0), Z(0, 0, 1);
    const tFace faces[6] = {{X, Y, Z}, {-X, Z, Y}, {Y, Z, X}, {-Y, X, Z}, {Z, X, Y}, {-Z, Y, X}};
    for (const tFace& face : faces) {
        const glm::vec3 centre = face.normal * half;
        const glm::vec3 corners[4] = {centre - (face.a + face.b) * half, centre + (face.a - face.b) * half,
                                      centre + (face.a + face.b) * half, centre + (face.b - face.a) * half};
        uint32_t first = 0;
        for (int i = 0; i < 4; ++i) {
            const float position[3] = {corners[i].x, corners[i].y, corners[i].z};
            const uint32_t vertex = box->addVertex(position);
            if (i == 0)
                first = vertex;
        }
        box->addTriangle(first, first + 1, first + 2);
        box->addTriangle(first, first + 2, first + 3);
    }
    box->setStateFlags(IRenderResource::RESOURCE_LOADED);
    return box;
}

// A renderer on a hidden window that is also the registry's RENDER singleton, with the
// factories the scene needs. Targets are released before the cameras they follow.
class RenderTargetTest : public RenderDeviceTest {
protected:
    void SetUp() override
    {
        RenderDeviceTest::SetUp();
        if (HasFatalFailure())
            return;
        cKernel& kernel = registry.kernel;
        kernel.instance(ClassID::RENDER) = renderer.get();
        kernel.factory(ClassID::TRANSFORM) = kernelFactory<cTransform>;
        kernel.factory(ClassID::RENDER_TARGET) = kernelFactory<cRenderTarget>;
        kernel.factory(ClassID::RENDER_COMPONENT) = kernelFactory<cRenderComponent>;
        kernel.factory(ClassID::HISTORY_COMPONENT) = kernelFactory<cHistoryComponent>;
        kernel.instance(ClassID::HISTORY_MANAGER) = &historyManager;
    }

    void TearDown() override
    {
        if (renderer)
            for (IRenderTarget* target : targets)
                renderer->releaseRenderTarget(target);
        targets.clear();
        for (cObject* object : objects)
            delete object;
        objects.clear();
        cameras.clear();
        lods.clear();
        registry.kernel.instance(ClassID::HISTORY_MANAGER) = nullptr;
        registry.kernel.instance(ClassID::RENDER) = nullptr;
        RenderDeviceTest::TearDown();
    }

    IRenderTarget* addTarget(uint16_t width, uint16_t height, uint8_t type = IRender::RENDER_TARGET_PLAIN)
    {
        IRenderTarget* target = renderer->createRenderTarget(0, 0, width, height, type);
        if (target)
            targets.push_back(target);
        return target;
    }

    // A fixed camera at the position, turned by the angles in degrees, placed at once. The
    // fixed camera stands upright at an x angle of 90 degrees (looking along +z) and turns
    // about the vertical axis by its z angle.
    cFixedCamera* addCamera(const glm::vec3& position, const glm::vec3& angles = glm::vec3(90.0f, 0.0f, 0.0f))
    {
        cameras.push_back(std::make_unique<cFixedCamera>());
        cFixedCamera* camera = cameras.back().get();
        camera->setPosition(glm::vec4(position, 1.0f));
        camera->setRotation(angles.x, angles.y, angles.z);
        camera->resolve();
        return camera;
    }

    // A scene object drawing the geometry with the material at the position.
    cObject* addObject(IGeometry* geometry, IMaterial* material, const glm::vec3& position,
                       const glm::vec4& color = glm::vec4(1.0f))
    {
        auto* object = new cObject;
        objects.push_back(object);
        lods.push_back(std::make_unique<cTestLodData>(geometry, material));
        auto* component = new cRenderComponent;
        component->setLodData(lods.back().get());
        component->setColor(color.r, color.g, color.b, color.a);
        object->setComponent(IObject::RENDER_COMPONENT_SLOT, component);
        moveObject(object, position);
        return object;
    }

    // One frame of the target: the window frame makes the back buffer current first, so the
    // target is switched to (and cleared) again.
    void drawFrame(IRenderTarget* target)
    {
        renderer->setRenderTarget(nullptr);
        target->resolve();
    }

    static void moveObject(cObject* object, const glm::vec3& position)
    {
        object->getTransform()->setPosition(glm::vec4(position, 1.0f));
        object->resolve();
    }

    static cRenderComponent* renderComponentOf(IObject* object)
    {
        return dynamic_cast<cRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
    }

    cGeometry* addBox(float half)
    {
        geometries.push_back(makeBox(half));
        return geometries.back().get();
    }

    cMaterial* addTintMaterial()
    {
        cMaterial* material = addMaterial(addShader(TINT_SHADER));
        bindMaterialResources(material, renderer.get());
        return material;
    }

    // The colour surface of a bound target as 0xAARRGGBB, top row first, with its width.
    std::vector<uint32_t> readTarget(IRenderTarget* target, uint32_t* width = nullptr)
    {
        auto* data = static_cast<cWin32DX9RenderTargetData*>(target->getRenderData());
        std::vector<uint8_t> bgra;
        if (!data || !data->surface || !data->surface->readPixels(bgra))
            return {};
        if (width)
            *width = data->surface->getWidth();
        std::vector<uint32_t> pixels(bgra.size() / 4);
        std::memcpy(pixels.data(), bgra.data(), pixels.size() * 4);
        return pixels;
    }

    // The pixel that the world point projects to in a target of the given size (y down).
    static glm::ivec2 projectedPixel(IRenderTarget* target, const glm::vec3& world)
    {
        float point[3] = {world.x, world.y, world.z};
        target->project(point);
        return glm::ivec2(static_cast<int>(point[0] * target->getWidth()),
                          static_cast<int>((1.0f - point[1]) * target->getHeight()));
    }

    cHistoryManager historyManager;
    std::vector<IRenderTarget*> targets;
    std::vector<std::unique_ptr<cFixedCamera>> cameras;
    std::vector<cObject*> objects;
    std::vector<std::unique_ptr<cTestLodData>> lods;
};

} // namespace rendertest
