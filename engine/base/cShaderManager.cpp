/*
 * Hands out shaders by name from a cache and makes a new one, with a file path and a render state,
 * when the name is not cached. getShader is the plain way in and derives the state from the name;
 * createShader is told the file, the defines and the state, and reuses the cached object when it
 * can. Both build the path from the folder set at that moment and append to the same entry list.
 * Removal detaches a shader from the renderer before releasing it, and the destructor empties the
 * list that way.
 */
#include "engine/base/cShaderManager.h"

#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IShader.h"
#include "engine/base/cFileShader.h"
#include "engine/base/tRenderState.h"
#include "engine/base/textBuffer.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>

namespace {

bool containsText(const char* text, const char* part)
{
    return std::strstr(text, part) != nullptr;
}

bool same(const char* a, const char* b)
{
    return std::strcmp(a, b) == 0;
}

// Drops what the renderer made of the shader, then the shader.
void deleteShader(IShader* shader)
{
    // The renderer is told while the shader still exists, since it is handed the pointer; with no
    // renderer this step is skipped.
    if (IRenderResourceBinder* renderer = getRenderResourceBinder())
        renderer->unBindShader(shader);
    releaseObject(shader);
}

} // namespace

cShaderManager::cShaderManager() : shaderFolder("shaders")
{
    classId = ClassID::SHADER_MANAGER;
}

cShaderManager::~cShaderManager()
{
    // removeShader takes the entry out of the list, so the list shrinks with each pass and the
    // loop ends.
    while (!entries.empty())
        removeShader(entries.back().shader);
}

// A name that matches no test stays FLAT. A name can match several: "flare_additive" becomes
// ADDITIVE by its content and then FLARE by its first five letters, so reordering the tests
// changes results.
int32_t cShaderManager::renderStateForName(const char* name)
{
    // Each test that matches overrides the ones before it.
    int32_t state = FLAT;
    if (containsText(name, "display"))
        state = 1;
    if (containsText(name, "additive"))
        state = ADDITIVE;
    if (std::strncmp(name, "flare", 5) == 0)
        state = FLARE;
    if (same(name, "glass") || same(name, "decal") || same(name, "cursor") || same(name, "window_notexture"))
        state = ALPHA_BLEND;
    if (same(name, "sky"))
        state = NO_ZTEST_NO_ZWRITE;
    if (same(name, "particle"))
        state = PARTICLE;
    if (same(name, "polygonemitter"))
        state = POLYGON_EMITTER;
    if (same(name, "sparkemitter"))
        state = SPARK_EMITTER;
    if (same(name, "flat"))
        state = ALPHA_TEST;
    if (same(name, "spotShadow"))
        state = SPOT_SHADOW;
    if (same(name, "window"))
        state = WINDOW;
    return state;
}

// Adds no extension: folder "shaders" and name "glass" give "shaders/glass".
std::string cShaderManager::pathOf(const char* name) const
{
    std::string path = shaderFolder ? *shaderFolder + "/" + name : std::string(name);
    return path;
}

std::string cShaderManager::boundedPathOf(const char* name) const
{
    std::string path = pathOf(name);
    fitToBuffer(path, PATH_BUFFER_SIZE);
    return path;
}

IShader* cShaderManager::getShader(const char* name)
{
    if (!KV_ASSERT(BASE, name != NULL))
        return nullptr;
    // The name is compared as passed, not as a path, so a shader cached before a folder change is
    // still found after it.
    for (const tShaderEntry& entry : entries)
        if (entry.name == name)
            return entry.shader;
    auto* shader = new (std::nothrow) cFileShader(boundedPathOf(name).c_str());
    if (!shader)
        return nullptr;
    shader->setRenderState(renderStateForName(name));
    entries.push_back({name, shader});
    return shader;
}

char* cShaderManager::readShaderFile(const char* name, size_t& size)
{
    size = 0;
    IFileManager* files = getFileManager();
    if (!KV_ASSERT(BASE, name != NULL))
        return nullptr;
    // This path is used at full length, unlike the ones given to shaders.
    const std::string path = pathOf(name);
    cBinaryFile* file = files ? files->openBinaryFile(path.c_str(), IFile::READ) : nullptr;
    if (!file)
        return nullptr;
    const int64_t length = file->getSize();
    const size_t wanted = length > 0 ? static_cast<size_t>(length) : 0;
    // An empty file still gets a buffer of one byte, so that NULL means failure and not an empty
    // file.
    char* buffer = static_cast<char*>(std::malloc(wanted > 0 ? wanted : 1));
    if (buffer)
        size = wanted > 0 ? file->read(buffer, wanted) : 0;
    files->closeFile(file);
    return buffer;
}

void cShaderManager::removeShaderByName(const char* name)
{
    if (!name)
        return;
    for (const tShaderEntry& entry : entries) {
        if (entry.name == name) {
            removeShader(entry.shader);
            // Returning at once matters: removeShader has just changed the list this loop walks.
            return;
        }
    }
}

void cShaderManager::createShader(const char* name, const char* fileName, const char* const* defines,
                                  uint8_t renderState)
{
    if (!KV_ASSERT(BASE, name != NULL) || !KV_ASSERT(BASE, fileName != NULL))
        return;
    tShaderEntry* existing = nullptr;
    for (tShaderEntry& entry : entries) {
        if (entry.name == name) {
            existing = &entry;
            break;
        }
    }
    // Materials hold the shader they were made with: a shader made again under a taken name
    // keeps its object, so that they draw with the new one instead of a deleted one.
    cFileShader* shader = existing ? dynamic_cast<cFileShader*>(existing->shader) : nullptr;
    if (shader) {
        if (IRenderResourceBinder* renderer = getRenderResourceBinder())
            renderer->unBindShader(shader);
        shader->redefine(boundedPathOf(fileName).c_str());
    } else {
        if (existing) {
            // The shader is deleted first because existing points into the list and the erase
            // invalidates it. The pointer difference gives the index: the third entry yields 2.
            deleteShader(existing->shader);
            entries.erase(entries.begin() + (existing - entries.data()));
        }
        shader = new (std::nothrow) cFileShader(boundedPathOf(fileName).c_str());
        if (!shader)
            return;
        entries.push_back({name, shader});
    }
    // Reached by new and reused shaders alike, global defines before the listed ones.
    for (const std::string& define : globalDefines)
        shader->addDefine(define.c_str());
    for (const char* const* define = defines; define && *define; ++define)
        shader->addDefine(*define);
    // No state is derived from the name here, unlike in getShader.
    if (renderState != 255)
        shader->setRenderState(renderState);
}

void cShaderManager::setShaderFolder(const char* folder)
{
    if (folder)
        shaderFolder = std::string(folder);
    else
        shaderFolder.reset();
}

void cShaderManager::addGlobalShaderDefine(const char* define)
{
    if (!KV_ASSERT(BASE, define != NULL))
        return;
    // A define already held is dropped silently, so repeated calls do not use up the limit below.
    for (const std::string& held : globalDefines)
        if (held == define)
            return;
    const size_t nGlobalDefine = globalDefines.size();
    // The count is one byte: a 256th define would wrap it.
    if (!KV_ASSERT(BASE, nGlobalDefine < 255))
        return;
    globalDefines.emplace_back(define);
}

void cShaderManager::removeShader(IShader* shader)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].shader == shader) {
            // The last entry is not moved onto itself. A shader that is not in the list is neither
            // removed nor deleted.
            if (i + 1 < entries.size())
                entries[i] = std::move(entries.back());
            entries.pop_back();
            deleteShader(shader);
            return;
        }
    }
}

IBase* newShaderManager()
{
    return new (std::nothrow) cShaderManager();
}
