#include "engine/game/common/castleGameSetup.h"

#include "engine/base/ICursor.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cMaterialManager.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/common/cBrastelWhiteFlashTexture.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"
#include "engine/window/cPersp.h"

namespace {

cDependencyGraph* dependencyGraph()
{
    return kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
}

cMaterialManager* materialManager()
{
    return kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
}

} // namespace

ICursor* createCastleCursor(IPerspective* perspective)
{
    cMaterialManager* materials = materialManager();
    IMaterial* material = materials ? materials->getMaterial("cursor", cMaterialManager::VARIANT_ORDINARY) : nullptr;
    if (material)
        material->preload();
    auto* cursor = kernelNew<ICursor>(ClassID::CURSOR);
    if (!cursor) {
        if (material)
            materials->releaseMaterial(material);
        return nullptr;
    }
    cursor->setMaterial(material);
    cursor->setScale(0.8f);
    cursor->setVisible(1);
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(perspective))
        windowPerspective->setCursor(cursor);
    return cursor;
}

void destroyCastleCursor(ICursor*& cursor, IPerspective* perspective)
{
    if (!cursor)
        return;
    if (auto* windowPerspective = dynamic_cast<cPerspective*>(perspective))
        windowPerspective->setCursor(nullptr);
    if (cMaterialManager* materials = materialManager(); materials && cursor->getMaterial())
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
        target->setCamera(nullptr);
        if (graph)
            graph->removeLink(camera, target);
    }
    if (graph)
        camera->remove(graph);
    delete camera;
    camera = nullptr;
}

cBrastelWhiteFlashTexture* createWhiteFlash(uint16_t width, uint16_t height, IMaterial** material)
{
    cMaterialManager* materials = materialManager();
    *material = materials ? materials->getMaterial("whiteFlash", cMaterialManager::VARIANT_ORDINARY) : nullptr;
    if (!*material)
        return nullptr;
    KV_ASSERT_AS(GAME, (*material)->getNTexture() == 0, "whiteFlashMaterial->getTextureNumber() == 0");
    auto* texture = new cBrastelWhiteFlashTexture(width, height);
    (*material)->addTexture(texture, 0);
    return texture;
}

void destroyWhiteFlash(cBrastelWhiteFlashTexture*& texture, IMaterial*& material)
{
    if (material) {
        if (cMaterialManager* materials = materialManager())
            materials->releaseMaterial(material);
        material = nullptr;
    }
    delete texture;
    texture = nullptr;
}

bool startCastleSound()
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    if (!sound)
        return false;
    if (cDependencyGraph* graph = dependencyGraph())
        sound->insert(graph, 0);
    sound->setSoundDirectory("sound");
    sound->init();
    return true;
}

void stopCastleSound(bool& started)
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    if (!sound || !started)
        return;
    if (cDependencyGraph* graph = dependencyGraph())
        sound->remove(graph);
    sound->deinit();
    started = false;
}
