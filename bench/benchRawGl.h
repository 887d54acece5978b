/*
 * A single list of GL functions is expanded twice, once into null pointers and once into the
 * lookups that fill them, so the two cannot drift apart. The window class creates its context
 * first and fills the table second, because the lookup needs a current context. Calls through the
 * table act on whichever context is current on the thread, not on the window that owns the table.
 * A benchmark with two sides therefore switches contexts around each reference frame: to the raw
 * window before it, back to the remembered engine context after it.
 */
#pragma once

// The raw OpenGL 3.3 side of the drawing benchmarks: entry points loaded through SDL, a hidden
// window with a context of its own, and program building. The references draw what the engine
// draws with the fewest GL calls a hand-written program would make.

#include <GL/glcorearb.h>
#include <SDL.h>

#include <cstdlib>
#include <initializer_list>
#include <utility>

// Each row gives the pointer type and the function name. The name also becomes the string that is
// looked up, so it must be spelled exactly as GL spells it. A further function needs one more row
// here and nothing else.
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
    X(PFNGLUNIFORM4FVPROC, glUniform4fv)                                      \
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
    X(PFNGLGENERATEMIPMAPPROC, glGenerateMipmap)                              \
    X(PFNGLACTIVETEXTUREPROC, glActiveTexture)                                \
    X(PFNGLVIEWPORTPROC, glViewport)                                          \
    X(PFNGLCLEARCOLORPROC, glClearColor)                                      \
    X(PFNGLCLEARPROC, glClear)                                                \
    X(PFNGLENABLEPROC, glEnable)                                              \
    X(PFNGLDISABLEPROC, glDisable)                                            \
    X(PFNGLDEPTHMASKPROC, glDepthMask)                                        \
    X(PFNGLBLENDFUNCPROC, glBlendFunc)                                        \
    X(PFNGLCULLFACEPROC, glCullFace)                                          \
    X(PFNGLFRONTFACEPROC, glFrontFace)                                        \
    X(PFNGLCLIPCONTROLPROC, glClipControl)                                    \
    X(PFNGLDRAWARRAYSPROC, glDrawArrays)                                      \
    X(PFNGLDRAWELEMENTSPROC, glDrawElements)                                  \
    X(PFNGLREADPIXELSPROC, glReadPixels)                                      \
    X(PFNGLFLUSHPROC, glFlush)

struct tRawGl {
#define KV_DECLARE(type, name) type name = nullptr;
    KV_RAW_GL(KV_DECLARE)
#undef KV_DECLARE
    bool load()
    {
// Needs a current context. glClipControl is not part of core 3.3 (it came with 4.5 and
// ARB_clip_control), so load() answers false where its lookup gives null, even though the context
// itself was made.
#define KV_LOAD(type, name) name = reinterpret_cast<type>(SDL_GL_GetProcAddress(#name));
        KV_RAW_GL(KV_LOAD)
#undef KV_LOAD
        return glCreateShader && glDrawElements && glClipControl;
    }

    // 0 when a stage does not compile or the program does not link.
    GLuint buildProgram(const char* vertexText, const char* pixelText) const
    {
        const GLuint program = glCreateProgram();
        // The first element spells out std::pair so that the list's type can be deduced; the
        // second one's braces then convert to it.
        for (const auto& [kind, text] : {std::pair{GL_VERTEX_SHADER, vertexText}, {GL_FRAGMENT_SHADER, pixelText}}) {
            const GLuint shader = glCreateShader(kind);
            glShaderSource(shader, 1, &text, nullptr);
            glCompileShader(shader);
            glAttachShader(program, shader);
            // The shader is still attached, so this only marks it: GL frees it together with the
            // program, and neither way out below has shaders to clean up.
            glDeleteShader(shader);
        }
        // Compile results are not asked for one by one: a stage that failed to compile makes the
        // link fail too, so the link status covers both.
        glLinkProgram(program);
        GLint linked = 0;
        glGetProgramiv(program, GL_LINK_STATUS, &linked);
        if (linked)
            return program;
        glDeleteProgram(program);
        return 0;
    }
};

// A hidden window of its own with a GL 3.3 core context, no vertical sync; the video
// subsystem is opened for it and closed with it.
class cRawWindow {
public:
    bool open(const char* title, int width, int height)
    {
        // The last argument 0 keeps a value already set in the environment, so a run can choose
        // another driver. Both must be set before SDL opens the video subsystem, which picks its
        // driver then.
        setenv("SDL_VIDEODRIVER", "offscreen", 0);
        setenv("LIBGL_ALWAYS_SOFTWARE", "1", 0);
        if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0)
            return false;
        // Noted at once, so that close() after a later failure gives back exactly the one opening
        // made here. SDL counts the openings, so a video subsystem the engine holds open stays
        // open.
        videoOpen = true;
        // SDL reads these attributes when it creates the window and the context; set later they
        // would have no effect on this one.
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 3);
        SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_CORE);
        SDL_GL_SetAttribute(SDL_GL_DEPTH_SIZE, 24);
        window = SDL_CreateWindow(title, 0, 0, width, height, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
        // Creating a context also makes it current, which gl.load() and the swap interval below
        // rely on. It displaces the engine's context, if one was current.
        context = window ? SDL_GL_CreateContext(window) : nullptr;
        // What was made so far stays in the members, so the caller calls close() after a failure
        // as well.
        if (!context || !gl.load())
            return false;
        // Applies to the current context. With vertical sync a swap could wait for the display,
        // and that wait would count as frame time.
        SDL_GL_SetSwapInterval(0);
        return true;
    }

    void makeCurrent() { SDL_GL_MakeCurrent(window, context); }
    void swap() { SDL_GL_SwapWindow(window); }

    // What was made in the context must be deleted before.
    void close()
    {
        // Goes backwards through open(): context, window, subsystem. Each step is tested, so a
        // half-finished open() is undone too, and the reset members make a second close() do
        // nothing.
        if (context)
            SDL_GL_DeleteContext(context);
        if (window)
            SDL_DestroyWindow(window);
        if (videoOpen)
            SDL_QuitSubSystem(SDL_INIT_VIDEO);
        context = nullptr;
        window = nullptr;
        videoOpen = false;
    }

    // Filled by open(). The pointers are not cleared by close(), so use them only while the window
    // is open.
    tRawGl gl;

private:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
    bool videoOpen = false;
};

// The context the engine's device made, current again after a reference frame.
class cEngineContext {
public:
    // Call while the engine's context is current.
    void remember()
    {
        // Both handles are borrowed and never destroyed here. Call this before cRawWindow::open(),
        // which leaves its own context current, and again if the engine makes a new window or
        // context.
        window = SDL_GL_GetCurrentWindow();
        context = SDL_GL_GetCurrentContext();
    }
    void makeCurrent() { SDL_GL_MakeCurrent(window, context); }

private:
    SDL_Window* window = nullptr;
    SDL_GLContext context = nullptr;
};
