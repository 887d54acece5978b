#pragma once

// What the scene benchmarks share: a shader lit by the normal's z, LOD data that answers one
// geometry and material, and a unit box with normals.

#include "engine/base/ILodData.h"
#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cRenderTarget.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "platform/gfx/cGfxDevice.h"
#include "tests/support/cHeadlessDevice.h"

#include <cfloat>
#include <cstdlib>
#include <memory>
#include <vector>

namespace {

const char* const SHADER = R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 color : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float3 normal : NORMAL)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.color = materialDiffuse * (0.5 + 0.5 * abs(normal.z));
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(float4 color : COLOR0) : COLOR0
{
    return color;
}
#endif
)";

class cBenchShader : public IShader, public IRenderResource {
public:
    explicit cBenchShader(int32_t state) : state(state) { stateFlags = RESOURCE_LOADED; }
    void preload() override {}
    void addDefine(const char* define) override { defines.add(define); }
    const char* const* getDefines() override { return defines.data(); }
    uint8_t getNumDefines() override { return defines.count(); }
    const char* getSource() override { return SHADER; }
    int32_t getRenderState() override { return state; }

private:
    int32_t state;
    cShaderDefineList defines;
};

class cBenchLodData : public ILodData {
public:
    cBenchLodData(IGeometry* geometry, IMaterial* material) : geometry(geometry), material(material) {}
    float getOffDistance() override { return FLT_MAX; }
    IGeometry* getGeometry(float) override { return geometry; }
    IMaterial* getMaterial(float) override { return material; }

private:
    IGeometry* geometry;
    IMaterial* material;
};

// A unit cube: four corners a face (position, normal), two triangles a face wound clockwise
// from outside.
void boxMesh(std::vector<float>& vertices, std::vector<uint16_t>& indices)
{
    struct tFace {
        float n[3], a[3], b[3];
    };
    const tFace faces[6] = {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}},  {{-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
                            {{0, 1, 0}, {0, 0, 1}, {1, 0, 0}},  {{0, -1, 0}, {1, 0, 0}, {0, 0, 1}},
                            {{0, 0, 1}, {1, 0, 0}, {0, 1, 0}},  {{0, 0, -1}, {0, 1, 0}, {1, 0, 0}}};
    const float signs[4][2] = {{-1, -1}, {1, -1}, {1, 1}, {-1, 1}};
    for (const tFace& face : faces) {
        const auto first = static_cast<uint16_t>(vertices.size() / 6);
        for (int i = 0; i < 4; ++i) {
            for (int k = 0; k < 3; ++k)
                vertices.push_back(0.5f * (face.n[k] + signs[i][0] * face.a[k] + signs[i][1] * face.b[k]));
            vertices.insert(vertices.end(), face.n, face.n + 3);
        }
        for (uint16_t corner : {0, 1, 2, 0, 2, 3})
            indices.push_back(static_cast<uint16_t>(first + corner));
    }
}

// The unit cube as geometry with normals.
void buildBox(cGeometry& box)
{
    std::vector<float> vertices;
    std::vector<uint16_t> indices;
    boxMesh(vertices, indices);
    for (size_t v = 0; v < vertices.size(); v += 6) {
        const uint32_t vertex = box.addVertex(&vertices[v]);
        box.addVertexProperty(vertex, IGeometry::NORMAL_BUFFER, 3, &vertices[v + 3]);
    }
    for (size_t i = 0; i < indices.size(); i += 3)
        box.addTriangle(indices[i], indices[i + 1], indices[i + 2]);
    box.setStateFlags(IRenderResource::RESOURCE_LOADED);
}

// A class registry of its own with transforms and render targets, and, when asked, a hidden
// window (the offscreen video driver unless one is set) with a device handed to a renderer
// that is the registry's RENDER singleton.
class cBenchRegistry {
public:
    bool open(uint32_t width, uint32_t height, bool withRenderer)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        initKernelObjectLists();
        previousKernel = gKernel;
        gKernel = &kernel;
        kernel.factory(ClassID::TRANSFORM) = kernelFactory<cTransform>;
        kernel.factory(ClassID::RENDER_TARGET) = kernelFactory<cRenderTarget>;
        if (!withRenderer)
            return true;
        if (!headless.open("bench", width, height))
            return false;
        device = headless.device;
        renderer = std::make_unique<cWin32DX9Render>();
        if (!renderer->initDevice(device))
            return false;
        kernel.instance(ClassID::RENDER) = renderer.get();
        return true;
    }

    // Before the camera and objects a target follows go.
    void release(IRenderTarget*& target)
    {
        if (renderer && target)
            renderer->releaseRenderTarget(target);
        target = nullptr;
    }

    void close()
    {
        renderer.reset();
        headless.close();
        kernel.clear();
        gKernel = previousKernel;
        freeKernelObjectLists();
    }

    cKernel kernel;
    platform::cGfxDevice* device = nullptr;
    std::unique_ptr<cWin32DX9Render> renderer;

private:
    cKernel* previousKernel = nullptr;
    cHeadlessDevice headless;
};

} // namespace
