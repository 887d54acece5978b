/*
 * Turns a list of GL function names into callable objects with the names and signatures of the
 * real functions. The list is a macro that takes another macro, so one entry here yields the
 * declaration below and, in the source file, the definition and the loading. Code in the layer
 * first calls loadEntryPoints with a context current and then calls the objects as if they were
 * plain GL functions; each call passes through tEntryPoint. The call counter and the context flag
 * are shared by the whole layer.
 */
#pragma once

// The OpenGL 3.3 core entry points the graphics layer uses, loaded from the current context.
// Internal to platform/gfx (and its tests): nothing outside the layer sees GL.
//
// Each entry point is a small object that counts its calls before it forwards them, so tests
// can prove that the state caches leave GL alone when nothing changed. The driver runs with the
// floating-point exceptions masked, whatever the engine's code runs with.

#include "platform/crash/platformCrash.h"

#include <GL/glcorearb.h>

#include <cstdint>

// Not part of the core headers: the S3TC formats of GL_EXT_texture_compression_s3tc.
#ifndef GL_COMPRESSED_RGBA_S3TC_DXT1_EXT
#define GL_COMPRESSED_RGBA_S3TC_DXT1_EXT 0x83F1
// Sits under the DXT1 guard because a header that brings the extension's names defines both
// together.
#define GL_COMPRESSED_RGBA_S3TC_DXT5_EXT 0x83F3
#endif

namespace platform::gl {

// Total over all entry points, required and optional. It only grows here, so a test takes the
// value before and after an action and compares the two: an equal value means that no GL call went
// through these objects.
extern uint64_t callCount;

// Declared without a body on purpose: only the specialisation for function pointers below can be
// used, so a list entry whose type is something else fails to compile instead of giving an object
// that cannot be called.
template <typename tFunction>
struct tEntryPoint;

// Takes the function pointer type apart into result and arguments. For PFNGLDEPTHMASKPROC the
// result is void and the one argument a GLboolean, so the call operator gets exactly that
// signature and converts arguments as a plain function would; nothing is deduced at the call.
template <typename tResult, typename... tArguments>
struct tEntryPoint<tResult (*)(tArguments...)> {
    // Null until loadEntryPoints fills it, and null afterwards if the context lacks the function.
    // The call operator does not test it, so a caller of an optional entry point has to check
    // pointer first.
    tResult (*pointer)(tArguments...) = nullptr;
    // Const because a call changes the global counter and not the object itself.
    tResult operator()(tArguments... arguments) const
    {
        // Counted before the driver is entered, whatever the call then does; a call that GL
        // rejects with an error counts too.
        ++callCount;
        // Needs its name: an unnamed temporary would be destroyed at the semicolon, before the
        // driver runs. As a local it lives until the function is left, so its destructor runs
        // after the driver has returned.
        const cMaskedFloatScope masked;
        // Returning the call's expression also works when tResult is void, so one template serves
        // glFlush as well as glGetError.
        return pointer(arguments...);
    }
};

// The list applies X to a name and its pointer type. The name is used both as the identifier of
// the object and, turned into a string, as the name asked of the context, so it must be spelled
// exactly as GL spells it. An entry here is required: if the context does not offer it,
// loadEntryPoints returns false. A function the layer can do without belongs in the optional list
// below. Every line but the last ends in a backslash, which must be the line's final character.
#define KV_GL_ENTRY_POINTS(X)                                   \
    X(glGetString, PFNGLGETSTRINGPROC)                          \
    X(glGetStringi, PFNGLGETSTRINGIPROC)                        \
    X(glGetIntegerv, PFNGLGETINTEGERVPROC)                      \
    X(glGetError, PFNGLGETERRORPROC)                            \
    X(glEnable, PFNGLENABLEPROC)                                \
    X(glDisable, PFNGLDISABLEPROC)                              \
    X(glBlendFunc, PFNGLBLENDFUNCPROC)                          \
    X(glDepthFunc, PFNGLDEPTHFUNCPROC)                          \
    X(glDepthMask, PFNGLDEPTHMASKPROC)                          \
    X(glColorMask, PFNGLCOLORMASKPROC)                          \
    X(glCullFace, PFNGLCULLFACEPROC)                            \
    X(glFrontFace, PFNGLFRONTFACEPROC)                          \
    X(glPolygonOffset, PFNGLPOLYGONOFFSETPROC)                  \
    X(glViewport, PFNGLVIEWPORTPROC)                            \
    X(glScissor, PFNGLSCISSORPROC)                              \
    X(glDepthRange, PFNGLDEPTHRANGEPROC)                        \
    X(glClipControl, PFNGLCLIPCONTROLPROC)                      \
    X(glClearColor, PFNGLCLEARCOLORPROC)                        \
    X(glClearDepth, PFNGLCLEARDEPTHPROC)                        \
    X(glClearStencil, PFNGLCLEARSTENCILPROC)                    \
    X(glClear, PFNGLCLEARPROC)                                  \
    X(glPixelStorei, PFNGLPIXELSTOREIPROC)                      \
    X(glGenTextures, PFNGLGENTEXTURESPROC)                      \
    X(glDeleteTextures, PFNGLDELETETEXTURESPROC)                \
    X(glBindTexture, PFNGLBINDTEXTUREPROC)                      \
    X(glActiveTexture, PFNGLACTIVETEXTUREPROC)                  \
    X(glTexImage2D, PFNGLTEXIMAGE2DPROC)                        \
    X(glTexImage3D, PFNGLTEXIMAGE3DPROC)                        \
    X(glTexSubImage2D, PFNGLTEXSUBIMAGE2DPROC)                  \
    X(glTexSubImage3D, PFNGLTEXSUBIMAGE3DPROC)                  \
    X(glCompressedTexImage2D, PFNGLCOMPRESSEDTEXIMAGE2DPROC)    \
    X(glCompressedTexSubImage2D, PFNGLCOMPRESSEDTEXSUBIMAGE2DPROC) \
    X(glTexParameteri, PFNGLTEXPARAMETERIPROC)                  \
    X(glGenerateMipmap, PFNGLGENERATEMIPMAPPROC)                \
    X(glGetTexImage, PFNGLGETTEXIMAGEPROC)                      \
    X(glGetCompressedTexImage, PFNGLGETCOMPRESSEDTEXIMAGEPROC)  \
    X(glGenSamplers, PFNGLGENSAMPLERSPROC)                      \
    X(glDeleteSamplers, PFNGLDELETESAMPLERSPROC)                \
    X(glBindSampler, PFNGLBINDSAMPLERPROC)                      \
    X(glSamplerParameteri, PFNGLSAMPLERPARAMETERIPROC)          \
    X(glGenBuffers, PFNGLGENBUFFERSPROC)                        \
    X(glDeleteBuffers, PFNGLDELETEBUFFERSPROC)                  \
    X(glBindBuffer, PFNGLBINDBUFFERPROC)                        \
    X(glBufferData, PFNGLBUFFERDATAPROC)                        \
    X(glBufferSubData, PFNGLBUFFERSUBDATAPROC)                  \
    X(glBindBufferBase, PFNGLBINDBUFFERBASEPROC)                \
    X(glBindBufferRange, PFNGLBINDBUFFERRANGEPROC)              \
    X(glMapBufferRange, PFNGLMAPBUFFERRANGEPROC)                \
    X(glUnmapBuffer, PFNGLUNMAPBUFFERPROC)                      \
    X(glGenVertexArrays, PFNGLGENVERTEXARRAYSPROC)              \
    X(glDeleteVertexArrays, PFNGLDELETEVERTEXARRAYSPROC)        \
    X(glBindVertexArray, PFNGLBINDVERTEXARRAYPROC)              \
    X(glVertexAttribPointer, PFNGLVERTEXATTRIBPOINTERPROC)      \
    X(glEnableVertexAttribArray, PFNGLENABLEVERTEXATTRIBARRAYPROC) \
    X(glDisableVertexAttribArray, PFNGLDISABLEVERTEXATTRIBARRAYPROC) \
    X(glVertexAttrib4f, PFNGLVERTEXATTRIB4FPROC)                \
    X(glDrawArrays, PFNGLDRAWARRAYSPROC)                        \
    X(glDrawElementsBaseVertex, PFNGLDRAWELEMENTSBASEVERTEXPROC) \
    X(glGenFramebuffers, PFNGLGENFRAMEBUFFERSPROC)              \
    X(glDeleteFramebuffers, PFNGLDELETEFRAMEBUFFERSPROC)        \
    X(glBindFramebuffer, PFNGLBINDFRAMEBUFFERPROC)              \
    X(glFramebufferTexture2D, PFNGLFRAMEBUFFERTEXTURE2DPROC)    \
    X(glFramebufferRenderbuffer, PFNGLFRAMEBUFFERRENDERBUFFERPROC) \
    X(glCheckFramebufferStatus, PFNGLCHECKFRAMEBUFFERSTATUSPROC) \
    X(glDrawBuffers, PFNGLDRAWBUFFERSPROC)                      \
    X(glReadBuffer, PFNGLREADBUFFERPROC)                        \
    X(glBlitFramebuffer, PFNGLBLITFRAMEBUFFERPROC)              \
    X(glReadPixels, PFNGLREADPIXELSPROC)                        \
    X(glGenRenderbuffers, PFNGLGENRENDERBUFFERSPROC)            \
    X(glDeleteRenderbuffers, PFNGLDELETERENDERBUFFERSPROC)      \
    X(glBindRenderbuffer, PFNGLBINDRENDERBUFFERPROC)            \
    X(glRenderbufferStorage, PFNGLRENDERBUFFERSTORAGEPROC)      \
    X(glCreateShader, PFNGLCREATESHADERPROC)                    \
    X(glDeleteShader, PFNGLDELETESHADERPROC)                    \
    X(glShaderSource, PFNGLSHADERSOURCEPROC)                    \
    X(glCompileShader, PFNGLCOMPILESHADERPROC)                  \
    X(glGetShaderiv, PFNGLGETSHADERIVPROC)                      \
    X(glGetShaderInfoLog, PFNGLGETSHADERINFOLOGPROC)            \
    X(glCreateProgram, PFNGLCREATEPROGRAMPROC)                  \
    X(glDeleteProgram, PFNGLDELETEPROGRAMPROC)                  \
    X(glAttachShader, PFNGLATTACHSHADERPROC)                    \
    X(glLinkProgram, PFNGLLINKPROGRAMPROC)                      \
    X(glGetProgramiv, PFNGLGETPROGRAMIVPROC)                    \
    X(glGetProgramInfoLog, PFNGLGETPROGRAMINFOLOGPROC)          \
    X(glUseProgram, PFNGLUSEPROGRAMPROC)                        \
    X(glGetUniformLocation, PFNGLGETUNIFORMLOCATIONPROC)        \
    X(glGetUniformfv, PFNGLGETUNIFORMFVPROC)                    \
    X(glUniform1i, PFNGLUNIFORM1IPROC)                          \
    X(glUniform4fv, PFNGLUNIFORM4FVPROC)                        \
    X(glGetActiveUniformBlockiv, PFNGLGETACTIVEUNIFORMBLOCKIVPROC) \
    X(glFenceSync, PFNGLFENCESYNCPROC)                          \
    X(glClientWaitSync, PFNGLCLIENTWAITSYNCPROC)                \
    X(glDeleteSync, PFNGLDELETESYNCPROC)                        \
    X(glGetUniformBlockIndex, PFNGLGETUNIFORMBLOCKINDEXPROC)    \
    X(glUniformBlockBinding, PFNGLUNIFORMBLOCKBINDINGPROC)      \
    X(glGenQueries, PFNGLGENQUERIESPROC)                        \
    X(glDeleteQueries, PFNGLDELETEQUERIESPROC)                  \
    X(glBeginQuery, PFNGLBEGINQUERYPROC)                        \
    X(glEndQuery, PFNGLENDQUERYPROC)                            \
    X(glGetQueryObjectuiv, PFNGLGETQUERYOBJECTUIVPROC)          \
    X(glFlush, PFNGLFLUSHPROC)                                  \
    X(glFinish, PFNGLFINISHPROC)

// Entry points beyond GL 3.3 that the layer uses when the context has them (null otherwise).
#define KV_GL_OPTIONAL_ENTRY_POINTS(X)                          \
    X(glViewportIndexedf, PFNGLVIEWPORTINDEXEDFPROC)

// Only declares the objects; the source file expands the same lists to define each of them once.
// An entry added to a list therefore needs no further declaration, definition or loading code.
#define KV_GL_DECLARE(name, type) extern tEntryPoint<type> name;
// The objects live in platform::gl, so code outside this namespace names them with gl:: or a using
// directive.
KV_GL_ENTRY_POINTS(KV_GL_DECLARE)
KV_GL_OPTIONAL_ENTRY_POINTS(KV_GL_DECLARE)
#undef KV_GL_DECLARE

// Loads every entry point from the current context; false (and the missing name) when one is
// not there. Optional ones that are not there stay null.
bool loadEntryPoints(const char*& missing);

// Whether the current context lists the extension.
bool hasExtension(const char* name);

// True while a device holds a current context: objects that outlive it free no GL names.
extern bool contextAlive;

} // namespace platform::gl
