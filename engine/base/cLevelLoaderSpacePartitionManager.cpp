/*
 * Collects what a level adds to the scene in separate lists and replays them in commitChanges:
 * components first, then lights, second lights and the two settings. Removals work on these lists
 * alone, so something added and removed before the commit never reaches the real manager.
 */
#include "engine/base/cLevelLoaderSpacePartitionManager.h"

#include "engine/base/ILightComponent.h"
#include "engine/kernel/ILog.h"

#include <algorithm>

namespace {

template <class T, class P> void eraseWhere(std::vector<T>& list, P matches)
{
    // remove_if moves the kept entries forward in their old order and erase cuts off the rest, so
    // every match goes and the replay order of the others is unchanged.
    list.erase(std::remove_if(list.begin(), list.end(), matches), list.end());
}

} // namespace

cLevelLoaderSpacePartitionManager::cLevelLoaderSpacePartitionManager(ISpacePartitionManager* spacePartitionManager)
    : spacePartitionManager(spacePartitionManager)
{
    classId = ClassID::SPACE_PARTITION_MANAGER;
}

void cLevelLoaderSpacePartitionManager::addSpacePartitionComponent(cSpacePartitionComponent* component,
                                                                   uint8_t individual)
{
    // The flag is widened to 32 bits in the record and narrowed again at the commit, which loses
    // nothing because it began as one byte.
    components.push_back({component, individual});
}

void cLevelLoaderSpacePartitionManager::removeSpacePartitionComponent(cSpacePartitionComponent* component)
{
    eraseWhere(components, [component](const tComponentRecord& record) { return record.component == component; });
}

void cLevelLoaderSpacePartitionManager::addCamera(ICamera* camera, IRenderTarget* renderTarget)
{
    cameras.push_back({camera, renderTarget});
}

void cLevelLoaderSpacePartitionManager::removeCamera(ICamera* camera, IRenderTarget* renderTarget)
{
    // Both halves of the pair must match; the same camera recorded with another render target
    // stays.
    eraseWhere(cameras, [camera, renderTarget](const tCameraRecord& record) {
        return record.camera == camera && record.renderTarget == renderTarget;
    });
}

void cLevelLoaderSpacePartitionManager::addLight(ILightComponent* light)
{
    lights.push_back(light);
}

void cLevelLoaderSpacePartitionManager::addSecondLight(IComponent* component)
{
    secondLights.push_back(component);
}

void cLevelLoaderSpacePartitionManager::removeLight(IComponent* component)
{
    eraseWhere(secondLights, [component](IComponent* entry) { return entry == component; });
    // The entries are compared as IComponent pointers because that is the type the caller passes;
    // the cast needs the full definition of ILightComponent.
    eraseWhere(lights, [component](ILightComponent* entry) { return static_cast<IComponent*>(entry) == component; });
}

void cLevelLoaderSpacePartitionManager::commitChanges()
{
    // Without a real manager the call ends before anything is cleared, so the records stay.
    if (!KV_ASSERT(BASE, spacePartitionManager != NULL))
        return;
    for (const tComponentRecord& record : components)
        spacePartitionManager->addSpacePartitionComponent(record.component, static_cast<uint8_t>(record.argument));
    components.clear();
    for (ILightComponent* light : lights)
        spacePartitionManager->addLight(light);
    lights.clear();
    for (IComponent* component : secondLights)
        spacePartitionManager->addSecondLight(component);
    secondLights.clear();
    // Null doubles as the mark for not set, so a null setting is never passed on.
    if (pointerSetting) {
        spacePartitionManager->setPointerSetting(pointerSetting);
        pointerSetting = nullptr;
    }
    // The exact float comparison works because the marker is stored and read back without any
    // arithmetic. Resetting it afterwards keeps a later commit from sending an old value again.
    if (floatSetting != FLOAT_SETTING_UNSET) {
        spacePartitionManager->setFloatSetting(floatSetting);
        floatSetting = FLOAT_SETTING_UNSET;
    }
}
