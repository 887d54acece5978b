/*
 * Makes and takes down the flash texture with its material, and starts and stops the sound system,
 * looking both engine services up in the kernel on each call. Nothing is remembered here: the
 * caller holds the material, the texture and the flag that tells stopCastleSound whether there is
 * anything to stop.
 */
#include "engine/game/common/castleGameSetup.h"

#include "engine/base/ICursor.h"
#include "engine/game/gameSingletons.h"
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

cMaterialManager* materialManager()
{
    return kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
}

} // namespace

cBrastelWhiteFlashTexture* createWhiteFlash(uint16_t width, uint16_t height, IMaterial** material)
{
    cMaterialManager* materials = materialManager();
    *material = materials ? materials->getMaterial("whiteFlash", cMaterialManager::VARIANT_ORDINARY) : nullptr;
    if (!*material)
        return nullptr;
    // The new texture is added as number 0, so the material is expected to come without textures.
    KV_ASSERT_AS(GAME, (*material)->getNTexture() == 0, "whiteFlashMaterial->getTextureNumber() == 0");
    auto* texture = new cBrastelWhiteFlashTexture(width, height);
    (*material)->addTexture(texture, 0);
    return texture;
}

void destroyWhiteFlash(cBrastelWhiteFlashTexture*& texture, IMaterial*& material)
{
    // The material goes back while the texture added to it still exists. Its pointer is cleared
    // even when there is no manager to take it.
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
    // The graph is optional: without one the sound system is still initialised and the answer is
    // true.
    if (cDependencyGraph* graph = dependencyGraph())
        sound->insert(graph, 0);
    sound->setSoundDirectory("sound");
    sound->init();
    return true;
}

void stopCastleSound(bool& started)
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    // Clearing the flag at the end makes a second stop do nothing.
    if (!sound || !started)
        return;
    if (cDependencyGraph* graph = dependencyGraph())
        sound->remove(graph);
    sound->deinit();
    started = false;
}

void releaseCastleSound(ISoundInstance*& instance)
{
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    if (sound && instance)
        sound->releaseSoundInstance(instance);
    instance = nullptr;
}
