// The scene draw: the 3-D view of a 1280 by 720 window (the offscreen video driver unless one is
// set) drawing 1,000, 3,000, 10,000 or 30,000 box objects in a grid seen by a fixed camera, sharing four
// materials (two opaque, one alpha-tested, one alpha-blended, so the blended region is sorted
// every frame). One engine frame is the view's target resolving: camera matrices, sort keys,
// the blended region sorted, its surface cleared and every entry drawn. (Showing the view in the
// window adds the same two full-window passes at any object count; the minimal game's benchmark
// measures that frame.)
//
// Beside it, in the same run and interleaved frame by frame, the same boxes drawn with raw
// OpenGL 3.3 on a window of the same size: clear, one draw per box with its own world matrix,
// the same shading, render states and order (opaque materials in turn, then the blended boxes
// far to near), view and projection once per frame. Both finish every frame (see
// benchFrames.h). The engine's device hands its queued draws to the driver every few hundred
// draws (cGfxDevice::DRAWS_PER_FLUSH), so the software rasterizer's threads start on them
// while the rest are queued; the raw side hands over its whole frame at the end, as a plain
// program does. The counter "time_vs_raw" is the engine's frame time over the raw one; its
// inverse is the engine's speed as a share of raw GL's. "covered_vs_raw" compares the pixels
// both draw, with the view shown in the window once. With raw_flushes:1 the raw side hands its
// draws over as often as the engine's device does: the ratio is then the engine's cost a draw
// alone.

#include "engine/base/cMaterial.h"
#include "engine/base/cObject.h"
#include "engine/base/tRenderState.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cRenderComponent.h"
#include "platform/gfx/cGfxSurface.h"
#include "tests/support/cEngineSetup.h"
#include "bench/benchFrames.h"
#include "bench/benchRawGl.h"
#include "bench/benchScene.h"

#include <benchmark/benchmark.h>
#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <memory>
#include <numeric>
#include <vector>

namespace {

constexpr uint32_t WIDTH = 1280;
constexpr uint32_t HEIGHT = 720;
constexpr int MATERIALS = 4;
const int32_t STATES[MATERIALS] = {FLAT, FLAT, ALPHA_TEST, ALPHA_BLEND};

float diffuse(int material, int channel)
{
    return material == channel ? 1.0f : 0.3f;
}

// Materials in stripes of seven, on a square grid in the ground plane two units apart.
int materialOf(int object)
{
    return (object / 7) % MATERIALS;
}

glm::vec3 positionOf(int object, int objectCount)
{
    const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<double>(objectCount))));
    return glm::vec3(2.0f * static_cast<float>(object % side - side / 2), 0.0f,
                     2.0f * static_cast<float>(object / side - side / 2));
}

// The engine as the launcher sets it up (every module, the window with its 3-D view); the
// boxes are the view's target's.
class cScene {
public:
    bool open(int objectCount)
    {
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        if (!engine.open(WIDTH, HEIGHT))
            return false;
        renderer = gKernel->getInstance<cWin32DX9Render>(ClassID::RENDER);
        target = engine.renderTarget;
        if (!renderer || !renderer->getDevice() || !target)
            return false;

        buildBox(box);
        for (int i = 0; i < MATERIALS; ++i) {
            shaders.push_back(std::make_unique<cBenchShader>(STATES[i]));
            materials.push_back(std::make_unique<cMaterial>());
            materials[i]->setShader(shaders[i].get());
            materials[i]->setRenderState(NUM_RENDERSTATES);
            materials[i]->setMaterialId(static_cast<uint8_t>(i));
            materials[i]->setDiffuseR(diffuse(i, 0));
            materials[i]->setDiffuseG(diffuse(i, 1));
            materials[i]->setDiffuseB(diffuse(i, 2));
            lods.push_back(std::make_unique<cBenchLodData>(&box, materials[i].get()));
        }

        camera = std::make_unique<cFixedCamera>();
        camera->setPosition(glm::vec4(0, 40, -120, 1));
        // Looking down the grid, a quarter turn less 15 degrees.
        camera->setRotation(75, 0, 0);
        camera->resolve();
        target->setCamera(camera.get());

        for (int i = 0; i < objectCount; ++i) {
            auto* object = new cObject;
            auto* component = new cRenderComponent;
            component->setLodData(lods[materialOf(i)].get());
            object->setComponent(IObject::RENDER_COMPONENT_SLOT, component);
            object->getTransform()->setPosition(glm::vec4(positionOf(i, objectCount), 1.0f));
            objects.push_back(object);
            target->addRenderComponent(component);
        }
        context.remember();
        return true;
    }

    void close()
    {
        if (target) {
            for (cObject* object : objects)
                target->removeRenderComponent(dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)));
            target->setCamera(nullptr);
        }
        for (cObject* object : objects)
            delete object;
        objects.clear();
        camera.reset();
        engine.close();
        lods.clear();
        materials.clear();
        shaders.clear();
    }

    // The view's target draws the boxes. The renderer clears a target's surfaces when the
    // target is set, not when it is set again: the window's frame moves on to the back buffer
    // after the view, so every frame's target starts cleared; here too.
    void frame()
    {
        context.makeCurrent();
        target->resolve();
        renderer->setRenderTarget(nullptr);
        benchFrames::finish();
    }

    // Pixels that are not the clear colour once the window's frame showed the view.
    size_t coveredPixels()
    {
        frame();
        engine.perspective->resolve();
        platform::cGfxSurface* backBuffer = nullptr;
        std::vector<uint8_t> bgra;
        if (renderer->getDevice()->getBackBuffer(0, 0, platform::D3DBACKBUFFER_TYPE_MONO, &backBuffer) == platform::D3D_OK) {
            backBuffer->readPixels(bgra);
            backBuffer->release();
        }
        size_t covered = 0;
        for (size_t i = 0; i + 3 < bgra.size(); i += 4)
            covered += (bgra[i] | bgra[i + 1] | bgra[i + 2]) != 0;
        return covered;
    }

    // What the raw side needs to see the same picture.
    // The target's view: the inverse of the camera's matrix.
    glm::mat4 view() { return glm::inverse(glm::make_mat4(camera->getViewMatrix())); }
    const float* projection()
    {
        return camera->getProjectionMatrix(renderer->getAspectRatio(), renderer->getFov(),
                                           cRenderTarget::NEAR_DISTANCE, cRenderTarget::FAR_DISTANCE);
    }
    glm::vec3 cameraPosition() { return glm::vec3(glm::make_mat4(camera->getViewMatrix())[3]); }

private:
    cEngineSetup engine;
    cEngineContext context;
    cWin32DX9Render* renderer = nullptr;
    cGeometry box;
    std::vector<std::unique_ptr<cBenchShader>> shaders;
    std::vector<std::unique_ptr<cMaterial>> materials;
    std::vector<std::unique_ptr<cBenchLodData>> lods;
    std::unique_ptr<cFixedCamera> camera;
    IRenderTarget* target = nullptr;
    std::vector<cObject*> objects;
};

// The engine's bench shader in GLSL, with the engine's matrices as they are in memory (rows
// first, row vectors: the GL column-major reading transposes them, so P * V * W * p).
const char* const RAW_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
uniform mat4 world;
uniform mat4 view;
uniform mat4 projection;
uniform vec4 materialDiffuse;
out vec4 color;
void main()
{
    gl_Position = projection * (view * (world * vec4(position, 1.0)));
    color = materialDiffuse * (0.5 + 0.5 * abs(normal.z));
}
)";

const char* const RAW_PIXEL = R"(#version 330 core
in vec4 color;
out vec4 target;
void main()
{
    target = color;
}
)";

// The alpha-tested material: alpha at least 128 of 255 passes.
const char* const RAW_PIXEL_ALPHA_TEST = R"(#version 330 core
in vec4 color;
out vec4 target;
void main()
{
    target = color;
    if (floor(clamp(color.a, 0.0, 1.0) * 255.0 + 0.5) < 128.0)
        discard;
}
)";

class cRawScene {
public:
    bool open(int objectCount, cScene& engine)
    {
        if (!window.open("raw scene", WIDTH, HEIGHT))
            return false;
        const tRawGl& gl = window.gl;
        programs[0] = gl.buildProgram(RAW_VERTEX, RAW_PIXEL);
        programs[1] = gl.buildProgram(RAW_VERTEX, RAW_PIXEL_ALPHA_TEST);
        if (!programs[0] || !programs[1])
            return false;
        for (int p = 0; p < 2; ++p) {
            worldLocation[p] = gl.glGetUniformLocation(programs[p], "world");
            diffuseLocation[p] = gl.glGetUniformLocation(programs[p], "materialDiffuse");
            viewLocation[p] = gl.glGetUniformLocation(programs[p], "view");
            projectionLocation[p] = gl.glGetUniformLocation(programs[p], "projection");
        }
        const glm::mat4 engineView = engine.view();
        std::memcpy(view, glm::value_ptr(engineView), sizeof(view));
        std::memcpy(projection, engine.projection(), sizeof(projection));

        std::vector<float> vertices;
        std::vector<uint16_t> indices;
        boxMesh(vertices, indices);
        indexCount = static_cast<GLsizei>(indices.size());
        gl.glGenVertexArrays(1, &vertexArray);
        gl.glBindVertexArray(vertexArray);
        gl.glGenBuffers(2, buffers);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffers[0]);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                        GL_STATIC_DRAW);
        gl.glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, buffers[1]);
        gl.glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indices.size() * sizeof(uint16_t)),
                        indices.data(), GL_STATIC_DRAW);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float), nullptr);
        gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, 6 * sizeof(float),
                                 reinterpret_cast<void*>(3 * sizeof(float)));
        gl.glEnableVertexAttribArray(0);
        gl.glEnableVertexAttribArray(1);
        // The engine's conventions: depth 0..1, top row first, clockwise front faces.
        gl.glClipControl(GL_UPPER_LEFT, GL_ZERO_TO_ONE);
        gl.glFrontFace(GL_CW);
        gl.glCullFace(GL_BACK);
        gl.glEnable(GL_CULL_FACE);
        gl.glEnable(GL_DEPTH_TEST);
        gl.glBlendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);

        // The engine's order: by material, the blended boxes far to near.
        const glm::vec3 eye = engine.cameraPosition();
        for (int material = 0; material < MATERIALS; ++material) {
            std::vector<int> list;
            for (int i = 0; i < objectCount; ++i) {
                if (materialOf(i) == material)
                    list.push_back(i);
            }
            if (STATES[material] == ALPHA_BLEND) {
                std::stable_sort(list.begin(), list.end(), [&](int a, int b) {
                    const glm::vec3 da = positionOf(a, objectCount) - eye, db = positionOf(b, objectCount) - eye;
                    return glm::dot(da, da) > glm::dot(db, db);
                });
            }
            for (int i : list) {
                const glm::vec3 p = positionOf(i, objectCount);
                worlds.push_back({1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, p.x, p.y, p.z, 1});
            }
            counts[material] = list.size();
        }
        return true;
    }

    // Hands the draws over every `every` draws, the end of the frame aside (0: never).
    void flushEvery(uint32_t every) { drawsPerFlush = every; }

    // With `covered`, counts the pixels that are not the clear colour before the frame ends.
    void frame(size_t* covered = nullptr)
    {
        window.makeCurrent();
        const tRawGl& gl = window.gl;
        gl.glViewport(0, 0, WIDTH, HEIGHT);
        gl.glDepthMask(GL_TRUE);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        for (int p = 0; p < 2; ++p) {
            gl.glUseProgram(programs[p]);
            gl.glUniformMatrix4fv(viewLocation[p], 1, GL_FALSE, view);
            gl.glUniformMatrix4fv(projectionLocation[p], 1, GL_FALSE, projection);
        }
        size_t next = 0;
        for (int material = 0; material < MATERIALS; ++material) {
            const int p = STATES[material] == ALPHA_TEST ? 1 : 0;
            const bool blended = STATES[material] == ALPHA_BLEND;
            gl.glUseProgram(programs[p]);
            blended ? gl.glEnable(GL_BLEND) : gl.glDisable(GL_BLEND);
            gl.glDepthMask(blended ? GL_FALSE : GL_TRUE);
            const float color[4] = {diffuse(material, 0), diffuse(material, 1), diffuse(material, 2), 1.0f};
            gl.glUniform4fv(diffuseLocation[p], 1, color);
            for (size_t i = 0; i < counts[material]; ++i, ++next) {
                gl.glUniformMatrix4fv(worldLocation[p], 1, GL_FALSE, worlds[next].data());
                gl.glDrawElements(GL_TRIANGLES, indexCount, GL_UNSIGNED_SHORT, nullptr);
                if (drawsPerFlush && (next + 1) % drawsPerFlush == 0)
                    gl.glFlush();
            }
        }
        if (covered) {
            std::vector<uint8_t> rgba(static_cast<size_t>(WIDTH) * HEIGHT * 4);
            gl.glReadPixels(0, 0, WIDTH, HEIGHT, GL_RGBA, GL_UNSIGNED_BYTE, rgba.data());
            *covered = 0;
            for (size_t i = 0; i < rgba.size(); i += 4)
                *covered += (rgba[i] | rgba[i + 1] | rgba[i + 2]) != 0;
        }
        benchFrames::finish();
    }

    void close()
    {
        window.makeCurrent();
        const tRawGl& gl = window.gl;
        if (gl.glDeleteProgram) {
            gl.glDeleteBuffers(2, buffers);
            gl.glDeleteVertexArrays(1, &vertexArray);
            for (GLuint program : programs)
                gl.glDeleteProgram(program);
        }
        window.close();
    }

private:
    cRawWindow window;
    GLuint programs[2] = {};
    GLint worldLocation[2] = {}, diffuseLocation[2] = {}, viewLocation[2] = {}, projectionLocation[2] = {};
    GLuint vertexArray = 0, buffers[2] = {};
    GLsizei indexCount = 0;
    float view[16] = {}, projection[16] = {};
    std::vector<std::array<float, 16>> worlds;
    size_t counts[MATERIALS] = {};
    uint32_t drawsPerFlush = 0;
};

void BM_SceneBesideRawGl(benchmark::State& state)
{
    const int objectCount = static_cast<int>(state.range(0));
    auto scene = std::make_unique<cScene>();
    auto raw = std::make_unique<cRawScene>();
    if (!scene->open(objectCount) || !raw->open(objectCount, *scene)) {
        state.SkipWithError("no device or no OpenGL 3.3 window");
    } else {
        if (state.range(1) != 0)
            raw->flushEvery(platform::cGfxDevice::DRAWS_PER_FLUSH);
        // Binds the geometry and materials, links the programs, warms the JIT and lets the
        // driver size its memory, on both sides.
        state.counters["warm_up_frames"] = benchFrames::warmUp([&] {
            scene->frame();
            raw->frame();
        });
        // Both sides draw the same picture: about as many pixels covered.
        const size_t engineCovered = scene->coveredPixels();
        size_t rawCovered = 0;
        raw->frame(&rawCovered);
        state.counters["covered_vs_raw"] =
            rawCovered ? static_cast<double>(engineCovered) / static_cast<double>(rawCovered) : 0.0;
        benchFrames::interleave(state, [&] { scene->frame(); }, [&] { raw->frame(); });
        state.SetItemsProcessed(state.iterations() * objectCount);
    }
    raw->close();
    scene->close();
}
BENCHMARK(BM_SceneBesideRawGl)
    ->ArgNames({"objects", "raw_flushes"})
    ->ArgsProduct({{1000, 3000, 10000, 30000}, {0, 1}})
    // Long enough for medians of more than a few dozen frames at 30,000 boxes: single runs of
    // half a second swung by a tenth at the larger counts.
    ->MinTime(2.0)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime();

} // namespace
