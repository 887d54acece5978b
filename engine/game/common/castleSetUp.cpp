/*
 * Sets up and takes down what a castle game holds while it runs: cursor, camera, preloaded waves
 * and shaders. Cursor and camera come as create and destroy pairs, where the second undoes the
 * links and references made by the first before it deletes the object. Both destroyers null the
 * caller's pointer, so calling them again does nothing. Waves and shaders are left with their
 * managers.
 */
#include "engine/game/common/castleSetUp.h"

#include "engine/base/ICursor.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cFileWave.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/tRenderState.h"
#include "engine/base/cWaveBank.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/window/cPersp.h"

#include <cstdio>

namespace {

} // namespace

ICursor* createCastleCursor(const char* materialName, IPerspective* perspective)
{
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    IMaterial* material = materials ? materials->getMaterial(materialName, cMaterialManager::VARIANT_ORDINARY) : nullptr;
    if (material)
        material->preload();
    auto* cursor = kernelNew<ICursor>(ClassID::CURSOR);
    if (!cursor) {
        // The material was taken before the cursor was made, so it must be given back when there
        // is no cursor to carry it. The manager is not null here, since the material came from it.
        if (material)
            materials->releaseMaterial(material);
        return nullptr;
    }
    cursor->setMaterial(material);
    cursor->setScale(0.8f);
    cursor->setVisible(1);
    // Only a cPerspective can take the cursor. For null or another kind the cast gives null, and
    // the cursor is returned unattached.
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(perspective))
        windowPerspective->setCursor(cursor);
    return cursor;
}

void destroyCastleCursor(ICursor*& cursor, IPerspective* perspective)
{
    if (!cursor)
        return;
    // The perspective lets go first, so that it does not keep a pointer to a released cursor.
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(perspective))
        windowPerspective->setCursor(nullptr);
    // The material is known only through the cursor, so it is given back before the cursor goes.
    if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER); materials && cursor->getMaterial())
        materials->releaseMaterial(cursor->getMaterial());
    releaseObject(cursor);
    cursor = nullptr;
}

cBrastelCamera* createCastleCamera(uint16_t width, uint16_t height, IRenderTarget* target)
{
    auto* camera = new cBrastelCamera(width, height);
    cDependencyGraph* graph = dependencyGraph();
    if (graph)
        camera->insert(graph, 1);
    if (target) {
        target->setCamera(camera);
        if (graph)
            graph->queueLink(camera, target, 1, 0);
    }
    return camera;
}

void destroyCastleCamera(cBrastelCamera*& camera, IRenderTarget* target)
{
    if (!camera)
        return;
    cDependencyGraph* graph = dependencyGraph();
    if (target) {
        // The target drops the camera and the link is removed while the camera still exists;
        // deleting it first would leave both with a dangling pointer.
        target->setCamera(nullptr);
        if (graph)
            graph->removeLink(camera, target);
    }
    if (graph)
        camera->remove(graph);
    delete camera;
    camera = nullptr;
}

void preloadCastleWaves(const char* const* names, size_t count)
{
    auto* waveBank = kernelSingleton<cWaveBank>(ClassID::WAVE_BANK);
    if (!KV_ASSERT_AS(GAME, waveBank != nullptr, "waveBank != NULL"))
        return;
    for (size_t i = 0; i < count; ++i) {
        char path[64];
        // The folder, the extension and the closing zero take 11 of the 64 bytes, which leaves 53
        // characters for a name. A longer one is cut at the end, so it loses part of ".wav" first.
        std::snprintf(path, sizeof(path), "sound/%s.wav", names[i]);
        if (cFileWave* wave = waveBank->getWave(path))
            wave->load();
    }
}

void createCastleShaders(std::initializer_list<const char*> names)
{
    auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER);
    if (!shaders)
        return;
    shaders->setShaderFolder("shaders");
    for (const char* name : names)
        shaders->createShader(name, name, nullptr, ALPHA_BLEND);
}
