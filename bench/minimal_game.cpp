// The minimal game's frame at 1280 by 720: one pass of the main loop (input, camera, the view's
// render target drawing the eight lit, textured boxes, the window's frame and present), beside
// the same eight draws made with raw OpenGL 3.3 on a window of the same size in this process
// (clear, one program, one texture, one buffer, eight matrix uploads and draws, swap). Both run
// where the tests do: the offscreen video driver and software GL unless the environment says
// otherwise. The counter "ratio" of the first is its frame time over the raw one measured
// before it in the same run (run both, raw first, for a ratio).

#include "engine/game/minimal/cMinimalGame.h"
#include "engine/kernel/cScheduler.h"
#include "tests/support/cEngineSetup.h"

#include <GL/glcorearb.h>
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <vector>

namespace {

constexpr uint16_t WIDTH = 1280;
constexpr uint16_t HEIGHT = 720;
constexpr int BOXES = 8;

double rawFrameSeconds = 0.0;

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
        std::filesystem::current_path(std::filesystem::path(__FILE__).parent_path().parent_path() / "data");
        if (!engine.open(WIDTH, HEIGHT))
            return false;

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
        engine.scheduler->addCallbackEvent(0, quitNow, false);
        engine.scheduler->run();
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
    cEngineSetup engine;
    cMinimalGame* game = nullptr;
    bool opened = false;
};

// ---- raw OpenGL ---------------------------------------------------------------------------

#define KV_RAW_GL(X)                                                          \
    X(PFNGLCREATESHADERPROC, glCreateShader)                                  \
    X(PFNGLSHADERSOURCEPROC, glShaderSource)                                  \
    X(PFNGLCOMPILESHADERPROC, glCompileShader)                                \
    X(PFNGLCREATEPROGRAMPROC, glCreateProgram)                                \
    X(PFNGLATTACHSHADERPROC, glAttachShader)                                  \
    X(PFNGLLINKPROGRAMPROC, glLinkProgram)                                    \
    X(PFNGLGETPROGRAMIVPROC, glGetProgramiv)                                  \
    X(PFNGLUSEPROGRAMPROC, glUseProgram)                                      \
    X(PFNGLDELETEPROGRAMPROC, glDeleteProgram)                                \
    X(PFNGLDELETESHADERPROC, glDeleteShader)                                  \
    X(PFNGLGETUNIFORMLOCATIONPROC, glGetUniformLocation)                      \
    X(PFNGLUNIFORMMATRIX4FVPROC, glUniformMatrix4fv)                          \
    X(PFNGLUNIFORM1IPROC, glUniform1i)                                        \
    X(PFNGLGENBUFFERSPROC, glGenBuffers)                                      \
    X(PFNGLDELETEBUFFERSPROC, glDeleteBuffers)                                \
    X(PFNGLBINDBUFFERPROC, glBindBuffer)                                      \
    X(PFNGLBUFFERDATAPROC, glBufferData)                                      \
    X(PFNGLGENVERTEXARRAYSPROC, glGenVertexArrays)                            \
    X(PFNGLDELETEVERTEXARRAYSPROC, glDeleteVertexArrays)                      \
    X(PFNGLBINDVERTEXARRAYPROC, glBindVertexArray)                            \
    X(PFNGLVERTEXATTRIBPOINTERPROC, glVertexAttribPointer)                    \
    X(PFNGLENABLEVERTEXATTRIBARRAYPROC, glEnableVertexAttribArray)            \
    X(PFNGLGENTEXTURESPROC, glGenTextures)                                    \
    X(PFNGLDELETETEXTURESPROC, glDeleteTextures)                              \
    X(PFNGLBINDTEXTUREPROC, glBindTexture)                                    \
    X(PFNGLTEXIMAGE2DPROC, glTexImage2D)                                      \
    X(PFNGLTEXPARAMETERIPROC, glTexParameteri)                                \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                \
    X(PFNGLVIEWPORTPROC, glViewport)                                          \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                      \
    X(PFNGLCLEARPROC, glClear)                                                \
    X(PFNGLENABLEPROC, glEnable)                                              \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)

struct tRawGl {
#define KV_DECLARE(type, name) type name = nullptr;
    KV_RAW_GL(KV_DECLARE)
#undef KV_DECLARE
    bool load()
    {
#define KV_LOAD(type, name) name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
        KV_RAW_GL(KV_LOAD)
#undef KV_LOAD
        return glCreateShader && glDrawArrays;
    }
};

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
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow("raw", 0, 0, WIDTH, HEIGHT, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        if (!context || !gl.load())
            return false;
        SDL_GL_SetSwapInterval(0);

        program = gl.glCreateProgram();
        for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, RAW_VERTEX}, {GL_FRAGMENT_SHADER, RAW_PIXEL}}) {
            const GLuint shader = gl.glCreateShader(kind);
            gl.glShaderSource(shader, 1, &text, nullptr);
            gl.glCompileShader(shader);
            gl.glAttachShader(program, shader);
            gl.glDeleteShader(shader);
        }
        gl.glLinkProgram(program);
        GLint linked = 0;
        gl.glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (!linked)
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
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
        gl.glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
        gl.glUseProgram(program);
        gl.glUniform1i(gl.glGetUniformLocation(program, "tex0"), 0);
        gl.glEnable(GL_DEPTH_TEST);
        opened = true;
        return true;
    }

    bool ready() const { return opened; }

    void frame()
    {
        SDL_GL_MakeCurrent(window, context);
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
        SDL_GL_SwapWindow(window);
    }

    void close()
    {
        if (context) {
            SDL_GL_MakeCurrent(window, context);
            gl.glDeleteTextures(1, &texture);
            gl.glDeleteBuffers(1, &buffer);
            gl.glDeleteVertexArrays(1, &vertexArray);
            gl.glDeleteProgram(program);
            SDL_GL_DeleteContext(context);
        }
        if (window)
            SDL_DestroyWindow(window);
        SDL_QuitSubSystem(SDL_INIT_VIDEO);
        context = nullptr;
        window = nullptr;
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

    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    tRawGl gl;
    GLuint program = 0, buffer = 0, vertexArray = 0, texture = 0;
    GLint worldLocation = -1, viewProjectionLocation = -1;
    bool opened = false;
};

// Seconds per frame over the benchmark's iterations, from the wall clock.
template <class tScene> double runFrames(benchmark::State& state, tScene& scene)
{
    const auto start = std::chrono::steady_clock::now();
    for (auto _ : state)
        scene.frame();
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return state.iterations() ? seconds / static_cast<double>(state.iterations()) : 0.0;
}

// Each scene is opened once per process: the boxes share one LOD data for the life of the
// process, which must not outlive the engine it was made in.
cRawScene* rawScene = nullptr;
cMinimalScene* minimalScene = nullptr;

void BM_RawGlEightBoxes(benchmark::State& state)
{
    if (!rawScene) {
        rawScene = new cRawScene;
        if (!rawScene->open())
            rawScene->close();
    }
    if (!rawScene->ready()) {
        state.SkipWithError("no OpenGL 3.3 window");
        return;
    }
    rawFrameSeconds = runFrames(state, *rawScene);
    state.counters["draws"] = BOXES;
}

void BM_MinimalGameFrame(benchmark::State& state)
{
    if (!minimalScene) {
        minimalScene = new cMinimalScene;
        minimalScene->open();
    }
    if (!minimalScene->ready()) {
        state.SkipWithError("the minimal game did not start (window, device or boxes missing)");
        return;
    }
    const double seconds = runFrames(state, *minimalScene);
    state.counters["draws"] = BOXES;
    if (rawFrameSeconds > 0.0)
        state.counters["ratio"] = seconds / rawFrameSeconds;
}

} // namespace

BENCHMARK(BM_RawGlEightBoxes)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_MinimalGameFrame)->Unit(benchmark::kMicrosecond);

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
