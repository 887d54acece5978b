// The minimal game's frame at 1280 by 720: one pass of the main loop (input, camera, the view's
// render target drawing the eight lit, textured boxes, the window's frame and present), beside
// the same eight draws made with raw OpenGL 3.3 on a window of the same size in this process
// (clear, one program, one texture, one buffer, eight matrix uploads and draws, swap). Both run
// where the tests do: the offscreen video driver and software GL unless the environment says
// otherwise. Frames interleave and both finish every frame (see benchFrames.h); the counter
// "time_vs_raw" is the engine's frame time over the raw one.

#include "engine/game/minimal/cMinimalGame.h"
#include "engine/kernel/cScheduler.h"
#include "tests/support/cEngineSetup.h"

#include "bench/benchDataCopy.h"
#include "bench/benchFrames.h"
#include "bench/benchRawGl.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr uint16_t WIDTH = 1280;
constexpr uint16_t HEIGHT = 720;
constexpr int BOXES = 8;

void setDefaults()
{
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
}

void quitNow()
{
    gKernel->getInstance<cScheduler>(ClassID::SCHEDULER)->quit();
}

// The engine as the launcher sets it up, with the minimal game running in it.
class cMinimalScene {
public:
    bool open()
    {
        setDefaults();
        previousFolder = std::filesystem::current_path();
        if (!benchData::copyMinimalContent(KV_DATA_FOLDER, data))
            return false;
        std::filesystem::current_path(data.path);
        if (!engine.open(WIDTH, HEIGHT))
            return false;
        context.remember();

        game = new cMinimalGame;
        game->perspective = engine.perspective;
        game->view = engine.view;
        game->init("", engine.perspective, engine.view);
        // Resources load and bind over the first frames.
        for (int i = 0; i < 10; ++i)
            frame();
        opened = game->boxCount == BOXES;
        return opened;
    }

    bool ready() const { return opened; }

    void frame()
    {
        context.makeCurrent();
        engine.scheduler->addCallbackEvent(0, quitNow, false);
        engine.scheduler->run();
        benchFrames::finish();
    }

    void close()
    {
        delete game;
        game = nullptr;
        opened = false;
        engine.close();
        std::filesystem::current_path(previousFolder);
    }

private:
    std::filesystem::path previousFolder;
    cTempFolder data;
    cEngineSetup engine;
    cEngineContext context;
    cMinimalGame* game = nullptr;
    bool opened = false;
};

// ---- raw OpenGL ---------------------------------------------------------------------------

const char* const RAW_VERTEX = R"(#version 330 core
layout(location = 0) in vec3 position;
layout(location = 1) in vec3 normal;
layout(location = 2) in vec2 uv;
uniform mat4 world;
uniform mat4 viewProjection;
out vec2 vUv;
out float vLight;
void main()
{
    gl_Position = viewProjection * world * vec4(position, 1.0);
    vLight = 0.3 + 0.7 * clamp(dot(normalize(mat3(world) * normal), normalize(vec3(-0.4, 0.8, -0.45))), 0.0, 1.0);
    vUv = uv;
}
)";

const char* const RAW_PIXEL = R"(#version 330 core
in vec2 vUv;
in float vLight;
uniform sampler2D tex0;
out vec4 color;
void main()
{
    color = vec4(texture(tex0, vUv).rgb * vLight, 1.0);
}
)";

// The same eight boxes drawn straight on GL.
class cRawScene {
public:
    bool open()
    {
        setDefaults();
        if (!window.open("raw", WIDTH, HEIGHT))
            return false;
        const tRawGl& gl = window.gl;
        program = gl.buildProgram(RAW_VERTEX, RAW_PIXEL);
        if (!program)
            return false;
        worldLocation = gl.glGetUniformLocation(program, "world");
        viewProjectionLocation = gl.glGetUniformLocation(program, "viewProjection");

        const std::vector<float> vertices = boxVertices();
        gl.glGenVertexArrays(1, &vertexArray);
        gl.glBindVertexArray(vertexArray);
        gl.glGenBuffers(1, &buffer);
        gl.glBindBuffer(GL_ARRAY_BUFFER, buffer);
        gl.glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(vertices.size() * sizeof(float)), vertices.data(),
                        GL_STATIC_DRAW);
        const GLsizei stride = 8 * sizeof(float);
        gl.glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, stride, nullptr);
        gl.glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(3 * sizeof(float)));
        gl.glVertexAttribPointer(2, 2, GL_FLOAT, GL_FALSE, stride, reinterpret_cast<void*>(6 * sizeof(float)));
        for (GLuint attribute = 0; attribute < 3; ++attribute)
            gl.glEnableVertexAttribArray(attribute);

        std::vector<uint8_t> texels(32 * 32 * 4);
        for (int i = 0; i < 32 * 32; ++i) {
            const bool light = ((i % 32) / 8 + (i / 32) / 8) % 2 != 0;
            texels[i * 4 + 0] = light ? 235 : 230;
            texels[i * 4 + 1] = light ? 220 : 150;
            texels[i * 4 + 2] = light ? 200 : 60;
            texels[i * 4 + 3] = 255;
        }
        gl.glGenTextures(1, &texture);
        gl.glActiveTexture(GL_TEXTURE0);
        gl.glBindTexture(GL_TEXTURE_2D, texture);
        gl.glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, 32, 32, 0, GL_RGBA, GL_UNSIGNED_BYTE, texels.data());
        // The engine's filtering of material textures: trilinear over the whole mip chain.
        gl.glGenerateMipmap(GL_TEXTURE_2D);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR_MIPMAP_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glUseProgram(program);
        gl.glUniform1i(gl.glGetUniformLocation(program, "tex0"), 0);
        gl.glEnable(GL_DEPTH_TEST);
        // The engine culls the boxes' inner faces as well; their outer faces turn clockwise.
        gl.glFrontFace(GL_CW);
        gl.glCullFace(GL_BACK);
        gl.glEnable(GL_CULL_FACE);
        opened = true;
        return true;
    }

    bool ready() const { return opened; }

    void frame()
    {
        window.makeCurrent();
        const tRawGl& gl = window.gl;
        gl.glViewport(0, 0, WIDTH, HEIGHT);
        gl.glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
        gl.glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
        // A camera at (0, 0, -10) looking along +z, 60 degrees high.
        const float f = 1.0f / std::tan(0.5235988f), aspect = float(WIDTH) / HEIGHT, n = 0.1f, far = 4000.0f;
        const float viewProjection[16] = {f / aspect, 0, 0, 0, 0, f, 0, 0, 0, 0, far / (far - n), 1,
                                          0, 0, 10.0f * far / (far - n) - n * far / (far - n), 10.0f};
        gl.glUniformMatrix4fv(viewProjectionLocation, 1, GL_FALSE, viewProjection);
        for (int i = 0; i < BOXES; ++i) {
            const float world[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0,
                                     (i & 4) ? 0.0f : -4.0f, (i & 2) ? 0.0f : -4.0f, (i & 1) ? 0.0f : -4.0f, 1};
            gl.glUniformMatrix4fv(worldLocation, 1, GL_FALSE, world);
            gl.glDrawArrays(GL_TRIANGLES, 0, 36);
        }
        window.swap();
        benchFrames::finish();
    }

    void close()
    {
        window.makeCurrent();
        const tRawGl& gl = window.gl;
        if (opened) {
            gl.glDeleteTextures(1, &texture);
            gl.glDeleteBuffers(1, &buffer);
            gl.glDeleteVertexArrays(1, &vertexArray);
            gl.glDeleteProgram(program);
        }
        window.close();
        opened = false;
    }

private:
    // Two triangles per face of a box two units wide: position, corner-diagonal normal, uv.
    static std::vector<float> boxVertices()
    {
        std::vector<float> vertices;
        const float corners[6][4][3] = {
            {{1, 1, 1}, {1, 1, -1}, {1, -1, 1}, {1, -1, -1}},     {{-1, 1, 1}, {-1, -1, 1}, {-1, 1, -1}, {-1, -1, -1}},
            {{1, 1, 1}, {1, -1, 1}, {-1, 1, 1}, {-1, -1, 1}},     {{-1, 1, -1}, {-1, -1, -1}, {1, 1, -1}, {1, -1, -1}},
            {{1, 1, 1}, {-1, 1, 1}, {1, 1, -1}, {-1, 1, -1}},     {{1, -1, 1}, {1, -1, -1}, {-1, -1, 1}, {-1, -1, -1}},
        };
        const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
        const int order[6] = {2, 1, 0, 1, 2, 3};
        const float diagonal = 1.0f / std::sqrt(3.0f);
        for (const auto& face : corners)
            for (int corner : order) {
                for (float c : face[corner])
                    vertices.push_back(c);
                for (float c : face[corner])
                    vertices.push_back(c * diagonal);
                vertices.push_back(uvs[corner][0]);
                vertices.push_back(uvs[corner][1]);
            }
        return vertices;
    }

    cRawWindow window;
    GLuint program = 0, buffer = 0, vertexArray = 0, texture = 0;
    GLint worldLocation = -1, viewProjectionLocation = -1;
    bool opened = false;
};

// Each scene is opened once per process: the boxes share one LOD data for the life of the
// process, which must not outlive the engine it was made in.
cRawScene* rawScene = nullptr;
cMinimalScene* minimalScene = nullptr;

void BM_MinimalGameBesideRawGl(benchmark::State& state)
{
    if (!rawScene) {
        rawScene = new cRawScene;
        if (!rawScene->open())
            rawScene->close();
        minimalScene = new cMinimalScene;
        minimalScene->open();
    }
    if (!rawScene->ready() || !minimalScene->ready()) {
        state.SkipWithError("no OpenGL 3.3 window, or the minimal game did not start (device or boxes missing)");
        return;
    }
    state.counters["warm_up_frames"] = benchFrames::warmUp([&] {
        minimalScene->frame();
        rawScene->frame();
    });
    benchFrames::interleave(state, [&] { minimalScene->frame(); }, [&] { rawScene->frame(); });
    state.counters["draws"] = BOXES;
}

} // namespace

BENCHMARK(BM_MinimalGameBesideRawGl)->Unit(benchmark::kMicrosecond)->UseManualTime();

int main(int argc, char** argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (minimalScene) {
        minimalScene->close();
        delete minimalScene;
    }
    if (rawScene) {
        if (rawScene->ready())
            rawScene->close();
        delete rawScene;
    }
    return 0;
}
