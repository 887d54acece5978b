// cWin32DX9Render: shader compilation, device textures, channel textures and the shaders whose
// source the renderer holds.

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/base/IRenderResource.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/kernel/ILog.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "platform/gfx/cGfxBlob.h"
#include "platform/gfx/cGfxConstantTable.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxShader.h"
#include "platform/gfx/cGfxShaderCompiler.h"
#include "platform/gfx/cGfxSurface.h"
#include "platform/gfx/cGfxTexture.h"
#include "platform/gfx/gfxImage.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

using namespace platform;

// Turns shader and texture resources into Direct3D 9 objects and hands them to the device.
// bindShader and bindTexture hang a record on a resource, mark it bound and enter it in the
// container; the unbind methods undo this. A resource that fails to build borrows the error
// shader's or error texture's objects, so unbinding compares pointers before it frees. Drawing
// runs through setChannelTexture, which notes changed channels in a bit mask, and bindSamplers,
// which binds missing textures and assigns them to sampler units. Built-in shaders must be
// compiled first, since a failing shader copies the error shader's pointers.
const char* const cWin32DX9Render::DISPLAY_RENDER_TARGET_SHADER = R"(//displayRenderTargetShader
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorldViewProj;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(position, matWorldViewProj);
    output.texCoord0 = texCoord0;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

float4 main(float2 texCoord0 : TEXCOORD0) : COLOR0
{
    return tex2D(tex0, texCoord0);
}
#endif
)";

// The fade factor multiplies all four components, alpha included: 1 leaves the texel as it is and
// 0 gives transparent black. It is a pixel-stage constant, so compileBuiltInShaders keeps this
// shader's pixel table while it drops those of the other two.
const char* const cWin32DX9Render::DISPLAY_VIDEO_TEXTURE_SHADER = R"(//displayVideoTextureShader
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorldViewProj;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(position, matWorldViewProj);
    output.texCoord0 = texCoord0;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float fade;

float4 main(float2 texCoord0 : TEXCOORD0) : COLOR0
{
    return tex2D(tex0, texCoord0) * fade;
}
#endif
)";

// Reads nothing but the position, so it needs no texture coordinates or samplers from the mesh
// whose own shader failed. Positions are row vectors, multiplied by world, then view, then
// projection. The result is opaque magenta.
const char* const cWin32DX9Render::ERROR_SHADER = R"(//errorShader
#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

float4 main(float4 position : POSITION) : POSITION
{
    return mul(mul(mul(position, matWorld), matView), matProj);
}
#endif

#ifdef PIXEL_SHADER
float4 main() : COLOR0
{
    return float4(1.0, 0.0, 1.0, 1.0);
}
#endif
)";

// Takes a texture coordinate but does not use it. The colour is constant blue with alpha 0, so
// what reaches the target depends on the blend state and colour write mask in force.
const char* const cWin32DX9Render::WINDOW_BUTTON_SHADER = R"(//windowButtonShader
#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

float4 main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0) : POSITION
{
    return mul(mul(mul(position, matWorld), matView), matProj);
}
#endif

#ifdef PIXEL_SHADER
float4 main() : COLOR0
{
    return float4(0.0, 0.0, 1.0, 0.0);
}
#endif
)";

const float cWin32DX9Render::GRADIENT_TABLE[96] = {
    -0.3429f,  0.8639f,  -0.3689f,  0.3442f,   //
    0.1373f,   -0.9288f, -0.09915f, 0.009929f, //
    -0.995f,   -0.3476f, 0.1406f,   -0.927f,   //
    0.4784f,   0.6453f,  -0.5956f,  0.2621f,   //
    0.07418f,  -0.9622f, 0.2826f,   0.08755f,  //
    -0.9552f,  0.4016f,  0.7979f,   0.4496f,   //
    0.05402f,  0.9971f,  -0.0541f,  0.4527f,   //
    0.2878f,   0.8439f,  0.1532f,   0.976f,    //
    0.155f,    -0.3934f, 0.8085f,   0.4376f,   //
    -0.4952f,  0.431f,   0.7543f,   0.2852f,   //
    0.08934f,  0.9543f,  0.02181f,  0.9995f,   //
    0.02181f,  -0.4823f, 0.6317f,   0.6069f,   //
    0.4659f,   0.6816f,  0.5643f,   0.2916f,   //
    0.9061f,   0.3064f,  -0.1259f,  0.9839f,   //
    0.1269f,   -0.1961f, 0.96f,     0.2001f,   //
    0.3097f,   0.1074f,  -0.9448f,  -0.4533f,  //
    0.2889f,   -0.8433f, 0.3542f,   0.1471f,   //
    0.9235f,   0.06125f, 0.9962f,   -0.06137f, //
    -0.4957f,  0.4345f,  -0.752f,   0.4675f,   //
    0.6773f,   0.5681f,  0.1413f,   0.02038f,  //
    0.9898f,   0.2045f,  0.04372f,  -0.9779f,  //
    0.1352f,   0.9814f,  0.1364f,   0.1559f,   //
    0.9751f,   0.1579f,  0.2437f,   0.9366f,   //
    0.2519f,   0.3711f,  0.8351f,   0.4061f,   //
};

// x and y in 0..1 to clip space with y down; z over near 0.01 to far 4000.
const float cWin32DX9Render::SCREEN_ALIGNED_MATRIX[16] = {
    2.0f, 0.0f, 0.0f, 0.0f, 0.0f, -2.0f, 0.0f, 0.0f, 0.0f, 0.0f, 0.00025000062f, 0.0f, -1.0f, 1.0f, -0.0000025000063f, 1.0f,
};

const float cWin32DX9Render::TAP_OFFSETS[6] = {0.0026105468f, 0.0066982424f, 0.010598438f,
                                               0.014523243f,  0.01844453f,   0.022343945f};

namespace {

// Yields null for a null object and for one that does not implement IRenderResource, so callers
// test the result before they use it.
IRenderResource* renderResource(IBase* object)
{
    return dynamic_cast<IRenderResource*>(object);
}

// Reads up to the terminating zero and ignores the blob's size, so it suits message text and not
// bytecode. A missing blob or buffer gives an empty string.
std::string blobText(cGfxBlob* blob)
{
    if (!blob || !blob->getBufferPointer())
        return std::string();
    return std::string(static_cast<const char*>(blob->getBufferPointer()));
}

// One stage of a text: code, table and the compiler's text.
struct tStageResult {
    // Counts as failed until the compiler has answered.
    HRESULT result = E_FAIL;
    // Code and table each carry a reference that passes to the caller: the code is released once
    // the device has made its shader, the table is kept in a record.
    cGfxShaderCode* code = nullptr;
    cGfxConstantTable* table = nullptr;
    std::string errors;
};

// Compiles the entry point "main" for one profile. Only the pointer to the macros is passed on,
// without a count, so the list must end with a pair of null pointers.
tStageResult compileStage(const char* source, const std::vector<D3DXMACRO>& macros, const char* profile,
                          uint32_t flags)
{
    tStageResult stage;
    cGfxBlob* errors = nullptr;
    stage.result = compileShader(source, static_cast<uint32_t>(std::strlen(source)), macros.data(), nullptr, "main",
                                 profile, flags, &stage.code, &errors, &stage.table);
    // The text is copied out before the blob is released, because its buffer goes with it.
    stage.errors = blobText(errors);
    if (errors)
        errors->release();
    return stage;
}

// Only reports: it returns nothing, so callers still test hr themselves. The specific codes come
// before the general check to name the cause; E_OUTOFMEMORY, for example, trips the third
// assertion and then the last.
void checkCreation(HRESULT hr)
{
    KV_ASSERT(RENDER, hr != D3DERR_INVALIDCALL);
    KV_ASSERT(RENDER, hr != D3DERR_OUTOFVIDEOMEMORY);
    KV_ASSERT(RENDER, hr != E_OUTOFMEMORY);
    KV_ASSERT(RENDER, !FAILED(hr));
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Shaders

void cWin32DX9Render::tBuiltInShader::release()
{
    // Null entries are skipped, so a shader with only one compiled stage can be released too. The
    // assignment afterwards overwrites the pointers that were just given up.
    for (cGfxObject* object : std::initializer_list<cGfxObject*>{vertexShader, pixelShader, vertexConstantTable,
                                                                  pixelConstantTable})
        if (object)
            object->release();
    *this = tBuiltInShader{};
}

// Looks up the handle of each predefined constant by name and stores it under the constant's id.
// It is called once for each stage's table with the same record, and the first table that knows a
// name wins. The record's handles must start at zero, or old ones would be taken for found ones.
void cWin32DX9Render::setupPredefinedConstantHandles(cGfxConstantTable* table, cShaderConstantTable* record)
{
    if (!table || !record)
        return;
    for (uint32_t id = 0; id < NUM_PREDEFINED_CONSTANTS; ++id) {
        // An id without a name has no constant to look up, and its handle is left alone.
        const char* name = SHADER_CONSTANTS[id].name;
        if (!name)
            continue;
        // Zero means not found so far. A name in neither stage stays zero, which bindSamplers
        // reads as "this shader does not use the channel". If the vertex table already supplied
        // the handle and the pixel table has the name too, the vertex handle stays and the clash
        // is logged.
        if (record->handles[id] == 0)
            record->handles[id] = table->getConstantByName(0, name);
        else if (table->getConstantByName(0, name) != 0)
            LOG_ERR(RENDER, "Shader constand defined in pixel and vertex shader too:<%s>", name);
    }
}

void cWin32DX9Render::bindShader(IShader* shader)
{
    // An already bound shader is left alone; compiling it again would overwrite its record and
    // lose the objects in it.
    IRenderResource* resource = renderResource(shader);
    if (!resource || !device || (resource->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        return;

    // Owned through the resource's render data from here on, and deleted in unBindShader.
    auto* record = new cShaderConstantTable;
    // The first entry is a slot for the stage name and is rewritten for each stage below. The
    // shader's own defines follow, so with two defines the list has four entries, terminator
    // included.
    std::vector<D3DXMACRO> macros = {{"VERTEX_SHADER", "1"}};
    for (uint8_t i = 0; i < shader->getNumDefines(); ++i)
        macros.push_back({shader->getDefines()[i], "1"});
    // The terminator that compileStage needs.
    macros.push_back({nullptr, nullptr});
    // A shader whose file could not be read has no text: it fails to compile like a bad one.
    const char* source = shader->getSource() ? shader->getSource() : "";
    bool failed = false;

    // Both stages are tried even when the vertex stage fails, so the messages of both reach the
    // resource. Vertex comes first, which gives its table precedence for the constant handles.
    for (const bool pixel : {false, true}) {
        macros[0].Name = pixel ? "PIXEL_SHADER" : "VERTEX_SHADER";
        tStageResult stage = compileStage(
            source, macros, pixel ? getPixelShaderProfile(device) : getVertexShaderProfile(device), shaderCompileFlags);
        // Starts as the compiler's result and is replaced by the device's, so the one test below
        // catches bad source as well as a shader the device refuses.
        HRESULT created = stage.result;
        if (SUCCEEDED(stage.result))
            created = pixel ? device->createPixelShader(stage.code, &record->pixelShader)
                            : device->createVertexShader(stage.code, &record->vertexShader);
        if (FAILED(created)) {
            resource->setRenderDebugMessage(pixel ? "Failed to compile pixel shader!"
                                                  : "Failed to compile vertex shader!");
            resource->setRenderDebugMessage(stage.errors.c_str());
            failed = true;
        }
        // The device has its own shader object by now, so the bytecode is no longer needed,
        // whether creation worked or not.
        if (stage.code)
            stage.code->release();
        // Stored even if the device refused the shader; the failure branch below then releases it
        // with the rest.
        if (stage.table) {
            (pixel ? record->pixelConstantTable : record->vertexConstantTable) = stage.table;
            setupPredefinedConstantHandles(stage.table, record);
        }
    }

    // A failed shader is marked as bound too. It is therefore not compiled again at the next call,
    // and unBindShader will clean it up.
    resource->setRenderData(record);
    resource->setStateFlags(resource->getStateFlags() | IRenderResource::RESOURCE_BINDED);
    container->addResource(resource);

    if (failed) {
        // Drawn with the error shader: what compiled of the other stage is not used.
        for (cGfxObject* object : std::initializer_list<cGfxObject*>{record->vertexShader, record->pixelShader,
                                                                      record->vertexConstantTable,
                                                                      record->pixelConstantTable})
            if (object)
                object->release();
        // Also drops the handles, which belonged to the tables just released. Without this the
        // lookup below would keep them, since it only fills handles that are zero.
        record->reset();
        // These pointers are borrowed without an added reference. unBindShader recognises them by
        // comparing with errorShader, so the error shader has to stay unchanged while such a
        // record exists.
        record->vertexShader = errorShader.vertexShader;
        record->pixelShader = errorShader.pixelShader;
        record->vertexConstantTable = errorShader.vertexConstantTable;
        record->pixelConstantTable = errorShader.vertexConstantTable;
        setupPredefinedConstantHandles(errorShader.vertexConstantTable, record);
    } else {
        // Entered in the container one by one with size 0; unBindShader takes each out again
        // before releasing it. Borrowed error shader objects are not entered.
        for (cGfxObject* object : std::initializer_list<cGfxObject*>{record->vertexShader, record->pixelShader,
                                                                      record->vertexConstantTable,
                                                                      record->pixelConstantTable})
            if (object)
                container->addUnknown(object, 0, cWin32DX9RenderResourceContainer::NOT_COUNTED);
    }
}

void cWin32DX9Render::unBindShader(IShader* shader)
{
    IRenderResource* resource = renderResource(shader);
    // A second call finds the flag cleared and does nothing.
    if (!resource || !(resource->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        return;
    if (auto* record = static_cast<cShaderConstantTable*>(resource->getRenderData())) {
        // Leaves the container first, so that it does not keep a pointer to an object whose
        // reference is gone.
        auto drop = [this](cGfxObject* object) {
            if (!object)
                return;
            container->removeUnknown(object);
            object->release();
        };
        // The shader pointer decides for its constant table as well: both were made here or both
        // were borrowed. For a record that fell back, neither this test nor the next one passes
        // and nothing is released.
        if (record->vertexShader != errorShader.vertexShader) {
            drop(record->vertexShader);
            drop(record->vertexConstantTable);
        }
        if (record->pixelShader != errorShader.pixelShader) {
            drop(record->pixelShader);
            drop(record->pixelConstantTable);
        }
        // The renderer may still point at this record from the last draw. Both pointers are
        // cleared before the delete, so none is left to freed memory.
        if (record == activeShaderRecord) {
            activeShader = nullptr;
            activeShaderRecord = nullptr;
        }
        delete record;
    }
    // The pointer and the flag are cleared together, so a later bindShader starts from nothing.
    resource->setRenderData(nullptr);
    resource->setStateFlags(resource->getStateFlags() & ~IRenderResource::RESOURCE_BINDED);
    container->removeResource(resource);
}

// Compiles both stages with only the stage name defined and leaves the objects in shader. There is
// no fallback here: a failed stage leaves no shader object behind and makes the result false,
// while the other stage is still tried. namedMessages governs only the line with the shader's
// name; the compiler's text is logged on any failure.
bool cWin32DX9Render::compileBuiltInShader(const char* source, const char* name, tBuiltInShader& shader,
                                           const char* vertexProfile, const char* pixelProfile, bool namedMessages)
{
    bool compiled = true;
    for (const bool pixel : {false, true}) {
        // The stage name and the terminator; built-in shaders take no further defines.
        const std::vector<D3DXMACRO> macros = {{pixel ? "PIXEL_SHADER" : "VERTEX_SHADER", "1"}, {nullptr, nullptr}};
        tStageResult stage = compileStage(source, macros, pixel ? pixelProfile : vertexProfile, shaderCompileFlags);
        HRESULT created = stage.result;
        if (SUCCEEDED(stage.result))
            created = pixel ? device->createPixelShader(stage.code, &shader.pixelShader)
                            : device->createVertexShader(stage.code, &shader.vertexShader);
        if (FAILED(created)) {
            if (namedMessages)
                LOG_ERR(RENDER, "Failed to compile %s %s shader!", name, pixel ? "pixel" : "vertex");
            LOG_ERR(RENDER, "%s", stage.errors.c_str());
            LOG_ASSERT_TEXT(RENDER, "FAILED");
            compiled = false;
        }
        // As in bindShader, the bytecode goes once the device has been given it, while the table
        // stays with the shader.
        if (stage.code)
            stage.code->release();
        (pixel ? shader.pixelConstantTable : shader.vertexConstantTable) = stage.table;
    }
    return compiled;
}

void cWin32DX9Render::compileBuiltInShaders()
{
    // Asked of the device, so a device must exist before this is called.
    const char* vertexProfile = getVertexShaderProfile(device);
    const char* pixelProfile = getPixelShaderProfile(device);
    compileBuiltInShader(DISPLAY_RENDER_TARGET_SHADER, "displayRenderTarget", displayRenderTargetShader, vertexProfile,
                         pixelProfile, true);
    compileBuiltInShader(DISPLAY_VIDEO_TEXTURE_SHADER, "displayVideoTexture", displayVideoTextureShader,
                         vertexProfile, pixelProfile, true);
    // Clears the handles of an earlier compilation, since setupPredefinedConstantHandles fills
    // only those that are zero.
    videoShaderRecord.reset();
    // The record shares these four pointers with displayVideoTextureShader and adds no references,
    // so only that shader releases them.
    videoShaderRecord.vertexShader = displayVideoTextureShader.vertexShader;
    videoShaderRecord.pixelShader = displayVideoTextureShader.pixelShader;
    videoShaderRecord.vertexConstantTable = displayVideoTextureShader.vertexConstantTable;
    videoShaderRecord.pixelConstantTable = displayVideoTextureShader.pixelConstantTable;
    setupPredefinedConstantHandles(videoShaderRecord.vertexConstantTable, &videoShaderRecord);
    setupPredefinedConstantHandles(videoShaderRecord.pixelConstantTable, &videoShaderRecord);
    compileBuiltInShader(ERROR_SHADER, "error", errorShader, vertexProfile, pixelProfile, true);
    // Only the vertex tables of these two are used.
    for (tBuiltInShader* shader : {&displayRenderTargetShader, &errorShader})
        if (shader->pixelConstantTable) {
            // The pointer is cleared after the release, otherwise tBuiltInShader::release would
            // give up the same reference again.
            shader->pixelConstantTable->release();
            shader->pixelConstantTable = nullptr;
        }
}

void cWin32DX9Render::releaseBuiltInShaders()
{
    // Shader records that borrowed the error shader have to be unbound before this runs.
    // Afterwards unBindShader could no longer recognise the borrowed pointers and would release
    // them once more.
    displayRenderTargetShader.release();
    // The video record holds the video shader's objects.
    displayVideoTextureShader.release();
    // The objects are already released, so the shared pointers are cleared before reset() gets to
    // see them.
    videoShaderRecord.vertexShader = nullptr;
    videoShaderRecord.pixelShader = nullptr;
    videoShaderRecord.vertexConstantTable = nullptr;
    videoShaderRecord.pixelConstantTable = nullptr;
    videoShaderRecord.reset();
    errorShader.release();
}

bool cWin32DX9Render::compileWindowButtonShader()
{
    // The flag records an attempt, not a success. The first call with a device returns the real
    // outcome, and later calls return true without compiling.
    if (windowButtonShaderCompiled)
        return true;
    // Leaves the flag unset, so a call made once there is a device still compiles.
    if (!device)
        return false;
    // Set before compiling, so source that fails is not compiled again at each call.
    windowButtonShaderCompiled = true;
    // Uses fixed shader model 2.0 profiles instead of asking the device, and leaves out the line
    // with the shader's name on failure.
    return compileBuiltInShader(WINDOW_BUTTON_SHADER, "windowButton", windowButtonShader, "vs_2_0", "ps_2_0", false);
}

// ---------------------------------------------------------------------------------------------
// Textures

bool cWin32DX9Render::createTextureObject(ITexture* texture, cWin32DX9TextureRenderData* data)
{
    // On success data->texture holds one reference to the new device texture. bindTexture judges
    // by that pointer and not by the return value, so a failing path has to leave it null.
    const uint32_t width = texture->getWidth();
    const uint32_t height = texture->getHeight();
    const int32_t format = texture->getFormat();
    HRESULT hr = E_FAIL;

    switch (format) {
    case ITexture::RGB24:
    case ITexture::ARGB32: {
        cGfxTexture* deviceTexture = nullptr;
        // Zero levels with automatic generation asks for the full mip chain, of which only the top
        // level is filled below. Both source formats end up as 32-bit A8R8G8B8.
        hr = device->createTexture(width, height, 0, D3DUSAGE_AUTOGENMIPMAP, D3DFMT_A8R8G8B8, D3DPOOL_DEFAULT,
                                   &deviceTexture);
        checkCreation(hr);
        if (FAILED(hr))
            return false;
        // Stored before the upload, so that the shared failure code at the end can release it.
        data->texture = deviceTexture;
        cGfxSurface* surface = nullptr;
        hr = deviceTexture->getSurfaceLevel(0, &surface);
        if (KV_ASSERT(RENDER, !FAILED(hr))) {
            const bool rgb = format == ITexture::RGB24;
            const RECT area = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
            const uint8_t* pixels = texture->getData(0, 0);
            // Rows are taken as tightly packed: a width of 100 gives 300 bytes a row for RGB24 and
            // 400 for ARGB32. The loader converts 24-bit pixels to the surface's format. Missing
            // pixels count as a failed upload.
            hr = pixels ? loadSurfaceFromMemory(surface, nullptr, nullptr, pixels,
                                                rgb ? D3DFMT_R8G8B8 : D3DFMT_A8R8G8B8, width * (rgb ? 3 : 4), nullptr,
                                                &area, D3DX_DEFAULT, 0)
                        : E_FAIL;
            // getSurfaceLevel added a reference of its own, which is given back whether the upload
            // worked or not.
            surface->release();
        }
        if (FAILED(hr))
            break;
        // Comes after the upload, because the smaller levels are derived from the top one.
        deviceTexture->generateMipSubLevels();
        return true;
    }
    case ITexture::DXT1:
    case ITexture::DXT5:
    case ITexture::DXT1_CUBEMAP: {
        const bool cube = format == ITexture::DXT1_CUBEMAP;
        // A cube map differs from plain DXT1 only in its faces, so it shares the block format.
        const D3DFORMAT deviceFormat = format == ITexture::DXT5 ? D3DFMT_DXT5 : D3DFMT_DXT1;
        // The source counts the levels below the top one, so a count of 3 gives 4 levels here.
        const uint32_t levels = texture->getNumMipMap() + 1u;
        cGfxTexture* plain = nullptr;
        cGfxCubeTexture* cubeTexture = nullptr;
        uint32_t faces = 1;
        if (cube) {
            const uint8_t nSurface = texture->getNumSurface();
            // Checked before anything is created, so this early return has nothing to release.
            if (!KV_ASSERT(RENDER, nSurface == 6))
                return false;
            // The faces are square, so the width alone gives their size and the height is not
            // passed.
            hr = device->createCubeTexture(width, levels, 0, deviceFormat, D3DPOOL_DEFAULT, &cubeTexture);
            data->texture = cubeTexture;
            data->type = cWin32DX9TextureRenderData::CUBE;
            faces = 6;
        } else {
            hr = device->createTexture(width, height, levels, 0, deviceFormat, D3DPOOL_DEFAULT, &plain);
            data->texture = plain;
        }
        checkCreation(hr);
        if (FAILED(hr))
            return false;
        // Bytes for one block of 4 x 4 texels. A DXT1 level 100 texels wide has 25 blocks and a
        // row of 200 bytes; the next, 50 wide, needs 13 blocks and 104 bytes, not 100.
        const uint32_t blockBytes = format == ITexture::DXT5 ? 16 : 8;
        // Both loops also test hr, so the first level that fails ends the whole upload.
        for (uint32_t face = 0; face < faces && !FAILED(hr); ++face)
            for (uint32_t level = 0; level < levels && !FAILED(hr); ++level) {
                cGfxSurface* surface = nullptr;
                // Each call adds a reference to the surface, given back at the end of the pass.
                hr = cube ? cubeTexture->getCubeMapSurface(static_cast<D3DCUBEMAP_FACES>(face), level, &surface)
                          : plain->getSurfaceLevel(level, &surface);
                if (!KV_ASSERT(RENDER, !FAILED(hr)))
                    break;
                // A side never drops below one texel. A 256 x 16 texture at level 6 is 4 x 1,
                // although 16 >> 6 is 0.
                const uint32_t levelWidth = std::max(1u, width >> level);
                const RECT area = {0, 0, static_cast<int32_t>(levelWidth),
                                   static_cast<int32_t>(std::max(1u, height >> level))};
                // One row of this level's 4 x 4 blocks: the top level's row halved is another
                // length unless the width is a power of two.
                const uint32_t pitch = (levelWidth + 3) / 4 * blockBytes;
                // A level the source does not have makes the whole texture fail, since the device
                // texture was created with that level.
                const uint8_t* blocks = texture->getData(static_cast<uint8_t>(level), static_cast<uint8_t>(face));
                hr = blocks ? loadSurfaceFromMemory(surface, nullptr, nullptr, blocks, deviceFormat, pitch,
                                                    nullptr, &area, D3DX_DEFAULT, 0)
                            : E_FAIL;
                surface->release();
            }
        if (FAILED(hr))
            break;
        return true;
    }
    case ITexture::VOLUME_RGB24: {
        cGfxVolumeTexture* volume = nullptr;
        // The height serves as the depth too, so the volume is width x height x height. It has a
        // single level and lives in the managed pool, which allows the lock below without a
        // staging copy.
        hr = device->createVolumeTexture(width, height, height, 1, 0, D3DFMT_X8R8G8B8, D3DPOOL_MANAGED, &volume);
        checkCreation(hr);
        if (FAILED(hr))
            return false;
        data->texture = volume;
        data->type = cWin32DX9TextureRenderData::VOLUME;
        // Picked up in bindSamplers, which then sets the clamp address mode for the sampler unit.
        data->flags = cWin32DX9TextureRenderData::CLAMP;
        D3DLOCKED_BOX box{};
        hr = volume->lockBox(0, &box, nullptr, 0);
        if (!KV_ASSERT(RENDER, !FAILED(hr)))
            break;
        // Texels in the source's order, each as four bytes: its three bytes reversed, then 0.
        // A source shorter than the volume leaves the rest black.
        const uint8_t* source = texture->getData(0, 0);
        // Whole texels in the source. A volume of 32 x 32 x 32 needs 32768 of them, or 98304
        // bytes; a null source counts as none and gives an all black volume.
        const size_t available = source ? texture->getSize() / 3 : 0;
        // Runs on across rows and slices, because the source has no padding while the locked box
        // may have some.
        size_t texel = 0;
        for (uint32_t z = 0; z < height; ++z)
            for (uint32_t y = 0; y < height; ++y) {
                // Each row's address is worked out from the pitches, which may be larger than
                // width * 4 and width * 4 * height.
                uint8_t* out = static_cast<uint8_t*>(box.pBits) + size_t(z) * box.SlicePitch + size_t(y) * box.RowPitch;
                for (uint32_t x = 0; x < width; ++x, ++texel, out += 4) {
                    if (texel < available) {
                        const uint8_t* in = source + texel * 3;
                        // X8R8G8B8 lies in memory as blue, green, red and an unused byte, so
                        // source bytes 10, 20, 30 are written as 30, 20, 10, 0.
                        out[0] = in[2];
                        out[1] = in[1];
                        out[2] = in[0];
                    } else {
                        out[0] = out[1] = out[2] = 0;
                    }
                    out[3] = 0;
                }
            }
        // The new texels can be used only once the box is unlocked, so a failed unlock counts as a
        // failed upload.
        hr = volume->unlockBox(0);
        KV_ASSERT(RENDER, !FAILED(hr));
        if (FAILED(hr))
            break;
        return true;
    }
    // Other formats get no device texture here, and bindTexture then gives them the error
    // texture's record.
    default:
        return false;
    }

    // An upload failed: the texture counts as not made.
    if (data->texture)
        data->texture->release();
    // Tells bindTexture that there is no texture, and keeps the released pointer from being used.
    data->texture = nullptr;
    return false;
}

void cWin32DX9Render::bindTexture(ITexture* texture)
{
    IRenderResource* resource = renderResource(texture);
    // Bound textures are left alone, so to rebuild one it must go through unBindTexture first.
    if (!resource || !device || (resource->getStateFlags() & IRenderResource::RESOURCE_BINDED))
        return;
    auto* data = new cWin32DX9TextureRenderData;
    // The return value is not needed: data->texture is null exactly when no device texture is left
    // to use.
    createTextureObject(texture, data);
    // Done for failed textures as well, because unBindTexture removes the resource in either case.
    container->addResource(resource);
    void* renderData = data;
    if (data->texture) {
        container->addUnknown(data->texture, texture->getSize(), cWin32DX9RenderResourceContainer::TEXTURE);
        resource->setRenderDebugMessage("Successfully binded!");
    } else {
        KV_ASSERT(RENDER, errorTexture != texture);
        IRenderResource* errorResource = renderResource(errorTexture);
        // The error texture is bound on first need. The recursion goes one level deep at most,
        // since the error texture does not try to bind itself.
        if (errorResource && errorTexture != texture &&
            !(errorResource->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            bindTexture(errorTexture);
        void* errorTextureRenderData = errorResource ? errorResource->getRenderData() : nullptr;
        KV_ASSERT(RENDER, errorTextureRenderData != NULL);
        // The texture's own record is dropped and it shares the error texture's record instead.
        // unBindTexture compares against that record so as not to free it.
        delete data;
        renderData = errorTextureRenderData;
        resource->setRenderDebugMessage("Failed to bind!");
    }
    resource->setRenderData(renderData);
    // Set after a failure too, so bindSamplers does not try to load the same bad texture at each
    // draw.
    resource->setStateFlags(resource->getStateFlags() | IRenderResource::RESOURCE_BINDED);
}

void cWin32DX9Render::unBindTexture(ITexture* texture)
{
    IRenderResource* resource = renderResource(texture);
    // The error texture stays bound, because the records of failed textures point into it.
    if (!resource || texture == errorTexture)
        return;
    // Placeholder textures are likewise not unbound through here.
    for (ITexture* placeholder : placeholderTextures)
        if (texture == placeholder)
            return;
    IRenderResource* errorResource = renderResource(errorTexture);
    void* errorData = errorResource ? errorResource->getRenderData() : nullptr;
    auto* data = static_cast<cWin32DX9TextureRenderData*>(resource->getRenderData());
    // A record equal to the error texture's is only borrowed. It is detached below but not
    // deleted, as other textures may share it.
    if (data && data != errorData) {
        if (data->texture) {
            // Taken out of the container before the reference is given up, as for shaders.
            container->removeUnknown(data->texture);
            data->texture->release();
        }
        delete data;
    }
    resource->setRenderData(nullptr);
    resource->setStateFlags(resource->getStateFlags() & ~IRenderResource::RESOURCE_BINDED);
    container->removeResource(resource);
}

void cWin32DX9Render::updateDynamicTexture(ITexture* texture)
{
    IRenderResource* resource = renderResource(texture);
    if (!resource)
        return;
    // Only the two uncompressed formats can be rewritten in place; the rest just log below.
    const int32_t format = texture->getFormat();
    if (format == ITexture::RGB24 || format == ITexture::ARGB32) {
        IRenderResource* errorResource = renderResource(errorTexture);
        auto* data = static_cast<cWin32DX9TextureRenderData*>(resource->getRenderData());
        // A texture drawn with the error texture's record must not write into it.
        if (device && data && data->texture && data->texture->getType() == D3DRTYPE_TEXTURE &&
            (!errorResource || data != errorResource->getRenderData())) {
            const uint32_t width = texture->getWidth();
            const uint32_t height = texture->getHeight();
            const bool rgb = format == ITexture::RGB24;
            cGfxSurface* level = nullptr;
            cGfxSurface* staging = nullptr;
            // The cast relies on the D3DRTYPE_TEXTURE test above, as a cube or volume texture is
            // of another class.
            HRESULT hr = static_cast<cGfxTexture*>(data->texture)->getSurfaceLevel(0, &level);
            KV_ASSERT(RENDER, SUCCEEDED(hr));
            if (SUCCEEDED(hr)) {
                // The texture is in the default pool and cannot be locked directly, so the pixels
                // go through a surface in system memory. updateSurface does not convert, so the
                // surface has the same A8R8G8B8 format as the texture.
                hr = device->createOffscreenPlainSurface(width, height, D3DFMT_A8R8G8B8, D3DPOOL_SYSTEMMEM, &staging);
                KV_ASSERT(RENDER, SUCCEEDED(hr));
            }
            const uint8_t* pixels = texture->getData(0, 0);
            if (SUCCEEDED(hr) && pixels) {
                const RECT area = {0, 0, static_cast<int32_t>(width), static_cast<int32_t>(height)};
                // Any conversion from 24-bit pixels happens in this step, with the same packed row
                // length as in createTextureObject.
                hr = loadSurfaceFromMemory(staging, nullptr, nullptr, pixels, rgb ? D3DFMT_R8G8B8 : D3DFMT_A8R8G8B8,
                                           width * (rgb ? 3 : 4), nullptr, &area, D3DX_DEFAULT, 0);
                KV_ASSERT(RENDER, SUCCEEDED(hr));
                if (SUCCEEDED(hr)) {
                    // Null for the rectangle and the point copies the whole surface to the top
                    // left corner.
                    hr = device->updateSurface(staging, nullptr, level, nullptr);
                    KV_ASSERT(RENDER, SUCCEEDED(hr));
                }
            }
            // Either surface may be missing after a failure, so each is tested by itself.
            if (staging)
                staging->release();
            if (level)
                level->release();
        }
    } else if (format == ITexture::UNDEFINED || format == 5 || format == ITexture::RENDER_TARGET) {
        LOG_ASSERT_TEXT(RENDER, "FAILED");
    } else {
        LOG_ERR(RENDER, "Not supported texture format in updateDynamicTexture()");
    }
    // Cleared whether or not the update worked, so a texture that cannot be updated does not log
    // again each time it is set on a channel.
    resource->setStateFlags(resource->getStateFlags() & ~IRenderResource::RESOURCE_DYNAMIC);
}

ITexture* cWin32DX9Render::getChannelTexture(uint8_t channel)
{
    // A channel out of range reads as empty.
    return channel < MAX_TEXTURE_CHANNEL ? channelTextures[channel] : nullptr;
}

void cWin32DX9Render::setChannelTexture(uint8_t channel, ITexture* texture)
{
    if (channel >= MAX_TEXTURE_CHANNEL)
        return;
    // A placeholder is swapped for the substitute with the same index, so the channel stores the
    // substitute. The search goes on with the swapped texture, and a substitute that is itself a
    // later placeholder would be swapped again.
    for (int k = 0; k < 4; ++k)
        if (texture && texture == placeholderTextures[k])
            texture = substituteTextures[k];
    channelTextures[channel] = texture;
    // An emptied channel is not marked as changed; bindSamplers skips channels without a texture.
    if (!texture)
        return;
    // One bit for each channel: channel 3 sets the value 8. bindSamplers clears it once a shader
    // has used the channel.
    changedChannels |= 1u << channel;
    IRenderResource* resource = renderResource(texture);
    if (!resource)
        return;
    if (resource->getStateFlags() & IRenderResource::RESOURCE_DYNAMIC)
        updateDynamicTexture(texture);
    if (resource->getStateFlags() & IRenderResource::RESOURCE_RELOAD) {
        // The flag goes first, then the old device texture, then the new one is made. bindTexture
        // returns at once for a bound texture, so the unbind has to come before it.
        resource->setStateFlags(resource->getStateFlags() & ~IRenderResource::RESOURCE_RELOAD);
        unBindTexture(texture);
        bindTexture(texture);
    }
}

void cWin32DX9Render::bindSamplers(cShaderConstantTable* record)
{
    // Only the channels set since: a draw that changed no texture looks at none.
    for (uint32_t pending = changedChannels; pending != 0; pending &= pending - 1) {
        // The index of the lowest set bit. With channels 0 and 2 changed the mask is 5: the first
        // pass takes channel 0, the step leaves 4, and the second takes channel 2. The loop walks
        // a copy, so clearing bits in changedChannels does not disturb it.
        const auto channel = static_cast<uint8_t>(__builtin_ctz(pending));
        ITexture* texture = channelTextures[channel];
        // Relies on the ids from TEX0 onwards being consecutive and in channel order.
        const D3DXHANDLE handle = record->handles[TEX0 + channel];
        // The bit stays set, so a texture this shader does not use is still handed over when a
        // later one does.
        if (!texture || handle == 0)
            continue;
        changedChannels &= ~(1u << channel);
        // The sampler unit is the register the compiler chose and need not equal the channel: a
        // shader that uses only channel 2 may have it in unit 0. The device calls below therefore
        // use the unit.
        const int32_t sampler = record->pixelConstantTable ? record->pixelConstantTable->getSamplerIndex(handle) : -1;
        if (sampler == -1)
            continue;
        IRenderResource* resource = renderResource(texture);
        if (!resource)
            continue;
        // A texture whose device texture went (its material was released, or the device was
        // reset) since it was set on the channel is bound again here.
        if (!(resource->getStateFlags() & IRenderResource::RESOURCE_BINDED))
            bindTexture(texture);
        // Read after the binding above, which may just have replaced the record.
        auto* data = static_cast<cWin32DX9TextureRenderData*>(resource->getRenderData());
        const uint8_t unit = static_cast<uint8_t>(sampler);
        // Without a record the unit is emptied, so it does not go on showing the previous texture.
        if (device)
            device->setTexture(unit, data ? data->texture : nullptr);
        if (!data)
            continue;
        switch (data->type) {
        case cWin32DX9TextureRenderData::VOLUME:
            // A volume has only one level, so there is nothing to filter between.
            setTextureFilter(unit, FILTER_LINEAR, FILTER_POINT, FILTER_NONE);
            break;
        case cWin32DX9TextureRenderData::FLOAT_RENDER_TARGET:
            // Float targets are read without any interpolation, in all three filters.
            setTextureFilter(unit, FILTER_POINT, FILTER_POINT, FILTER_POINT);
            break;
        default:
            setTextureFilter(unit, FILTER_LINEAR, FILTER_LINEAR, FILTER_LINEAR);
            break;
        }
        if (data->flags & cWin32DX9TextureRenderData::CLAMP)
            setTextureAddressMode(unit, ADDRESS_CLAMP);
    }
}
