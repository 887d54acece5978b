/*
 * Queues the menu's level for loading, prepares its objects once it has arrived, and takes the
 * whole arrangement down again. loadMenuLevel only starts the work; the loader later calls
 * animatedLevelLoadFinished, which finds its menu through loadingFor, sets up the camera, moves
 * the listed groups into the separate 3D target and fills in colours, car and arrows.
 * levelLoadRequested, levelLoadFinished and menuLevelLoaded tell the load sequence and unloadMenu
 * how far this has come. Objects moved to the separate target get a near data record of their own,
 * owned either by their space partition component or by ownNearData. unloadMenu must therefore
 * take objects out of the target before the level goes, and free the menu's own records after it.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/IMaterial.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cMenuCamera.h"
#include "engine/render/cRenderComponent.h"

#include <cstdio>

namespace {

// The page groups, in the order the menu level hides them once loaded.
const char* const HIDDEN_GROUPS[] = {"mainmenu", "options",  "controls", "campaing_map_select", "multiplayer",
                                     "freeplay", "credits",  "carsel",   "trophy",              "achi",
                                     "profile",  "video",    "audio",    "gamesettings",        "lobby"};
// Every group the separate target draws, in the order they are moved and taken back.
const char* const SEPARATE_GROUPS[] = {"mainmenu", "options", "controls", "campaing_map_select", "freeplay",
                                       "credits",  "carsel",  "trophy",   "achi",                "profile",
                                       "video",    "audio",   "multiplayer", "lobby",            "gamesettings",
                                       "icons",    "unlock",  "yesno",    "message2"};

// A null object, an empty slot and a component of another type all give null, so callers need a
// single test.
IRenderComponent* renderComponentOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// Copies the diffuse colour out and releases the material at once, so no reference is held
// afterwards. Alpha is fixed at 1, and a missing manager or material gives the default
// tCindervaleMenuColour.
tCindervaleMenuColour diffuseOf(const char* materialName)
{
    tCindervaleMenuColour colour;
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    IMaterial* material = materials ? materials->getMaterial(materialName, -1.0f) : nullptr;
    if (material) {
        colour = {material->getDiffuseR(), material->getDiffuseG(), material->getDiffuseB(), 1.0f};
        materials->releaseMaterial(material);
    }
    return colour;
}

} // namespace

// Takes the object out of the four ordinary targets, so that it is drawn by the separate one
// alone, and gives it a fresh near data record. An object without a render component is left as it
// was, and no record is allocated for it.
void cCindervaleMenuScript::moveObjectToSeparateRenderTarget(tCindervaleMenuScriptData* menu, IObject* object)
{
    if (!KV_ASSERT_AS(GAME, object != nullptr, "object != NULL"))
        return;
    IRenderComponent* drawn = renderComponentOf(object);
    if (!drawn)
        return;
    for (IRenderTarget* target : {menu->mainRenderTarget, menu->depthRenderTarget, menu->shadowRenderTarget, menu->cubeRenderTarget})
        if (target)
            target->removeRenderComponent(drawn);
    if (menu->view3dRenderTarget)
        menu->view3dRenderTarget->addRenderComponent(drawn);
    // Ownership of the new record passes to giveNearData, which settles who deletes it.
    giveNearData(object, new cNearData);
}

// Puts one record in both places that refer to it, the render component and the space partition
// component, and settles its owner. Without a partition component the script keeps it in
// ownNearData until unloadMenu.
void cCindervaleMenuScript::giveNearData(IObject* object, cNearData* nearData)
{
    // This comes before the old record is deleted below, so the render component is already on the
    // new one by then.
    if (IRenderComponent* drawn = renderComponentOf(object))
        drawn->setLightData(nearData);
    auto* partition = object ? dynamic_cast<cSpacePartitionComponent*>(object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)) : nullptr;
    if (!partition) {
        ownNearData.push_back(nearData);
        return;
    }
    // The space partition component owns its record and deletes it with itself.
    cNearData* previous = partition->getNearData();
    partition->setNearData(nearData);
    // gDefaultNearData is shared between objects and must outlive them. Setting the same record a
    // second time must not delete it either.
    if (previous && previous != gDefaultNearData && previous != nearData)
        delete previous;
}

// Group index 255 is treated as no group, so a name the level does not have can be passed straight
// from getGroupIndex.
void cCindervaleMenuScript::moveGroupToSeparateRenderTarget(tCindervaleMenuScriptData* menu, uint8_t group)
{
    if (group == 255 || !menu->level)
        return;
    for (uint32_t i = 0; i < menu->level->getNObjectsInGroup(group); ++i)
        moveObjectToSeparateRenderTarget(menu, menu->level->getObjectFromGroup(group, i));
}

// Undoes only the registration with the separate target: the object is not put back into the
// ordinary targets, and its near data stays with its owner.
void cCindervaleMenuScript::removeObjectFromSeparateRenderTarget(tCindervaleMenuScriptData* menu, IObject* object)
{
    if (!KV_ASSERT_AS(GAME, object != nullptr, "object != NULL"))
        return;
    if (IRenderComponent* drawn = renderComponentOf(object); drawn && menu->view3dRenderTarget)
        menu->view3dRenderTarget->removeRenderComponent(drawn);
}

void cCindervaleMenuScript::removeGroupFromSeparateRenderTarget(tCindervaleMenuScriptData* menu, uint8_t group)
{
    if (group == 255 || !menu->level)
        return;
    for (uint32_t i = 0; i < menu->level->getNObjectsInGroup(group); ++i)
        removeObjectFromSeparateRenderTarget(menu, menu->level->getObjectFromGroup(group, i));
}

// Queues the level and returns without waiting for it. Each early return comes before
// levelLoadRequested is set, which lets EVENT_LOADPAGE open its page without a level instead of
// waiting for one.
void cCindervaleMenuScript::loadMenuLevel(tCindervaleMenuScriptData* menu)
{
    char path[128];
    // The buffer holds 127 characters and the terminator; a longer path is cut off.
    std::snprintf(path, sizeof(path), "levels/%s", model.levelFileName.c_str());
    // A level the loader cannot read would keep the page waiting for ever.
    IFileManager* files = getFileManager();
    if (files && files->getFileTime(path) == -1) {
        LOG_WRN(GAME, "The menu level <%s> is missing: the menu opens without it.", path);
        return;
    }
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    auto* kernelGraph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    if (!loader)
        return;
    if (kernelGraph) {
        // The links put the timer before the loader and the loader before the menu's component.
        // The finished callback takes the loader's link to the component away again.
        kernelGraph->queueLink(kernelSingleton<IDependencyNode>(ClassID::TIMER), loader, 1, 0);
        if (menu->component)
            kernelGraph->queueLink(loader, menu->component, 1, 0);
    }
    // The script itself is passed as the user pointer, because the callback is static and has no
    // other way to reach it.
    cLevel* level = loader->queueLevel(path, animatedLevelLoadFinished, this, nullptr);
    if (!level)
        return;
    menu->level = level;
    std::vector<IRenderTarget*> targets = renderTargetList;
    // The list carries no count, so a null pointer marks its end; the group names below are ended
    // in the same way.
    targets.push_back(nullptr);
    level->setRenderTargets(targets.data());
    std::vector<const char*> groups;
    for (const std::string& name : activeGroupNames)
        groups.push_back(name.c_str());
    groups.push_back(nullptr);
    level->setActiveGroups(groups.data());
    level->setCameraContainer(cameraContainer);
    level->setSpacePartitionManager(kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER));
    level->finishLoading();
    // The loader's progress goes into the menu's data, from where stepLoadingAnimation copies it
    // to the loading screen.
    level->setProgressPointer(&menu->loadingProgress);
    // Requested without finished is the state in which EVENT_LOADPAGE keeps waiting. loadingFor
    // names the menu that the callback is to complete.
    levelLoadRequested = 1;
    levelLoadFinished = 0;
    loadingFor = menu;
}

// Completes the menu once its level is there. The order matters: groups are moved before they are
// hidden, the arrows are duplicated after the groups have moved, and menuLevelLoaded is set only
// near the end.
void cCindervaleMenuScript::animatedLevelLoadFinished(ILevel*, void* user)
{
    auto* script = static_cast<cCindervaleMenuScript*>(user);
    tCindervaleMenuScriptData* menu = script ? script->loadingFor : nullptr;
    if (!menu)
        return;
    // Cleared first, so a second call for the same load finds no menu and returns.
    script->loadingFor = nullptr;
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    if (script->graph && loader) {
        if (menu->component)
            script->graph->removeLink(loader, menu->component);
        if (menu->level)
            script->graph->removeLink(loader, menu->level);
    }
    if (menu->cameraContainer && menu->menuCamera) {
        if (ICamera* start = menu->cameraContainer->getCameraByName("menucam_mainmenu"))
            menu->menuCamera->setNextCamera(start);
        if (menu->view3dRenderTarget)
            menu->view3dRenderTarget->setCamera(menu->menuCamera);
        // 255 is handed on as the index when the menu camera has no input component or there is no
        // input system.
        uint8_t index = 255;
        if (IInputComponent* input = menu->menuCamera->getInputComponent())
            if (auto* system = kernelSingleton<IInput>(ClassID::INPUT))
                index = system->registerInputComponent(input, 0);
        menu->cameraContainer->addCamera(menu->menuCamera, index, nullptr);
        // Steps through the container until the menu camera is the current one. The number of
        // cameras limits the tries, so the loop ends even if the camera is never met.
        for (uint8_t tries = 0; tries < menu->cameraContainer->getNumCameras(); ++tries) {
            if (menu->cameraContainer->getCamera(menu->cameraContainer->nextCamera()) == menu->menuCamera)
                break;
        }
    }
    script->levelLoadFinished = 1;
    if (ILevel* level = menu->level) {
        for (const char* name : SEPARATE_GROUPS)
            script->moveGroupToSeparateRenderTarget(menu, level->getGroupIndex(name));
    }
    script->setupMenuGroups(menu);
    // The groups icons, unlock, yesno and message2 are moved to the separate target but are not in
    // this list, so this loop leaves their visibility alone.
    for (const char* group : HIDDEN_GROUPS)
        script->setGroupVisible(menu, group, false);
    script->minimapSelectedColour = diffuseOf("custom/minimap_selected");
    script->minimapColour = diffuseOf("custom/minimap");
    script->orangeColour = diffuseOf("custom/characterset_RUB_CBI_orange");
    script->initCharactersets(menu);
    script->initAchievementIcons(menu);
    menu->prevCurrCarID = -1;
    // Without a profile the car and paint already in the menu's data stay chosen, and changeCar
    // works from those.
    if (menu->profile) {
        menu->currCarID = menu->profile->getCurrentCar();
        menu->currCarPaintID = menu->profile->getCurrentPaint();
    }
    script->changeCar(menu);
    if (ILevel* level = menu->level) {
        menu->arrowObjects[0] = level->getObjectByName("icon.001s");
        menu->arrowObjects[1] = level->getObjectByName("icon.000s");
        // Entries 3 and 4 are second instances of the objects in entries 0 and 1. They are made
        // only if the original exists; otherwise the entry is null.
        menu->arrowObjects[3] = level->getObjectByName("icon.001s") ? level->duplicateInstanceAutoId("/levels/menu/icon.001s.kvo", "icon.001s_u") : nullptr;
        menu->arrowObjects[4] = level->getObjectByName("icon.000s") ? level->duplicateInstanceAutoId("/levels/menu/icon.000s.kvo", "icon.000s_d") : nullptr;
        menu->arrowObjects[2] = level->getObjectByName("icon.002s");
        for (int i : {3, 4})
            if (menu->arrowObjects[i]) {
                // The duplicates were created after the groups had been moved, so each needs its
                // own move here and its own removal in unloadMenu.
                script->moveObjectToSeparateRenderTarget(menu, menu->arrowObjects[i]);
                setObjectVisible(menu->arrowObjects[i], false);
            }
    }
    script->makeShotUvRecords(menu);
    // From here on unloadMenu takes its full path; before this it only calls off a load.
    script->menuLevelLoaded = 1;
    if (auto* lods = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER)) {
        // Runs last, when the duplicated arrows and the chosen car have been dealt with too.
        lods->applyModifiers();
        lods->bindAll();
    }
}

// Gives each picture object a record of three floats that the script can change later. The index
// is split into four name ranges, each numbered from 001: 0 gives track_shot.001, 5 gives
// unlocked_car_shot.001, 8 gives unlocked_shot_top.001 and 12 gives unlocked_shot_bot.001.
void cCindervaleMenuScript::makeShotUvRecords(tCindervaleMenuScriptData* menu)
{
    char name[40];
    for (int i = 0; i < NUM_SHOT_UV; ++i) {
        if (i < 5)
            std::snprintf(name, sizeof(name), "track_shot.%03d", i + 1);
        else if (i < 8)
            std::snprintf(name, sizeof(name), "unlocked_car_shot.%03d", i - 4);
        else if (i < 12)
            std::snprintf(name, sizeof(name), "unlocked_shot_top.%03d", i - 7);
        else
            std::snprintf(name, sizeof(name), "unlocked_shot_bot.%03d", i - 11);
        // A record from an earlier load is replaced; deleting a null entry does nothing.
        delete[] shotUv[i];
        // The record is made, and zeroed, before the object is looked up, so the entry is filled
        // even when the level lacks the object.
        shotUv[i] = new float[3]();
        IObject* object = levelObject(menu, name);
        if (!KV_ASSERT_AS(GAME, object != nullptr, "otmp != NULL"))
            continue;
        // The component gets a pointer into shotUv, and the array stays the owner, so the record
        // has to last as long as the object is drawn.
        if (auto* drawn = dynamic_cast<cRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)))
            drawn->setUvData(shotUv[i]);
    }
}

// Entries are set to null after deletion, so calling this twice, or before any record was made, is
// harmless.
void cCindervaleMenuScript::freeShotUvRecords()
{
    for (float*& record : shotUv) {
        delete[] record;
        record = nullptr;
    }
}

// Has two paths. Before menuLevelLoaded is set, a pending load is cancelled and the state reset;
// afterwards the objects leave the separate target, then the level is removed, then the records
// they used are freed.
void cCindervaleMenuScript::unloadMenu(tCindervaleMenuScriptData* menu)
{
    if (!menuLevelLoaded) {
        // A level still loading goes too: left behind it would outlive the targets it draws into.
        if (levelLoadRequested && menu->level) {
            auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
            if (graph && loader && menu->component)
                graph->removeLink(loader, menu->component);
            // The callback cast the other way when the level was stored, so menu->level really is
            // a cLevel here.
            if (loader)
                loader->removeLevel(static_cast<cLevel*>(menu->level));
            menu->level = nullptr;
        }
        levelLoadRequested = levelLoadFinished = 0;
        // With no menu named, a finished callback that still arrives returns without touching
        // anything.
        loadingFor = nullptr;
        // A car chosen while the menu had no level has no parts to take apart, but its paints
        // were taken all the same.
        releaseMenuCarPaints(menu);
        menu->loadedCarID = menu->prevCurrCarID = -1;
        return;
    }
    if (graph)
        graph->decompress();
    // Runs the car change with -1, meaning no car, while the level pointer is still set and before
    // the paints are released below.
    menu->currCarID = -1;
    changeCar(menu);
    // Paint IDs count from 0 and the names from 01, so ID 0 becomes "01" and ID 11 becomes "12".
    std::snprintf(menu->playerMaterialName, sizeof(menu->playerMaterialName), "%02d", menu->currCarPaintID + 1);
    activePage = nullptr;
    previousPage = nullptr;
    lingeringPage = nullptr;
    for (tCindervaleMenuPage& page : model.pages) {
        page.activePoint = nullptr;
        for (tCindervaleMenuLabel& label : page.labels) {
            for (auto& pool : label.glyphs) {
                for (tCindervaleMenuLabel::tGlyph& glyph : pool) {
                    // The pool holds the pointers to the glyph objects, so they must leave the
                    // target before the pool is cleared.
                    if (IRenderComponent* drawn = renderComponentOf(glyph.object); drawn && menu->view3dRenderTarget)
                        menu->view3dRenderTarget->removeRenderComponent(drawn);
                }
                pool.clear();
            }
            label.currentText.clear();
            label.placed.clear();
        }
    }
    unloadCharacterSets();
    if (ILevel* level = menu->level) {
        uint8_t groups[sizeof(SEPARATE_GROUPS) / sizeof(SEPARATE_GROUPS[0])];
        // sizeof(groups) equals the number of names only because each element is one byte; a wider
        // index type would need a division here.
        for (size_t i = 0; i < sizeof(groups); ++i)
            groups[i] = level->getGroupIndex(SEPARATE_GROUPS[i]);
        for (uint8_t group : groups)
            removeGroupFromSeparateRenderTarget(menu, group);
        for (int i : {3, 4})
            if (menu->arrowObjects[i])
                removeObjectFromSeparateRenderTarget(menu, menu->arrowObjects[i]);
        // The achievement icons belong to the level and go with it.
        for (IObject*& icon : achievementIcons) {
            if (icon)
                removeObjectFromSeparateRenderTarget(menu, icon);
            icon = nullptr;
        }
    }
    // The level goes only after its objects have left the separate target, which would otherwise
    // keep pointers to their render components.
    if (auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER); loader && menu->level)
        loader->removeLevel(static_cast<cLevel*>(menu->level));
    menu->level = nullptr;
    cachedLevel = nullptr;
    releaseMenuCarPaints(menu);
    // The records of objects without a space partition component are the menu's own.
    for (cNearData* nearData : ownNearData)
        delete nearData;
    ownNearData.clear();
    // Only the pointers are dropped, since the arrow objects belong to the level.
    for (int i = 0; i < NUM_ARROW_OBJECT; ++i)
        menu->arrowObjects[i] = menu->arrowObjectTargets[i] = nullptr;
    clearTransformGroups();
    freeShotUvRecords();
    menuLevelLoaded = 0;
    if (KV_ASSERT_AS(GAME, menu->cameraContainer != nullptr, "stmp->cameraContainer != NULL") && menu->menuCamera) {
        // Moves on to another camera first, so the menu camera is not the current one when it is
        // taken out.
        menu->cameraContainer->nextCamera();
        menu->cameraContainer->removeCamera(menu->menuCamera);
    }
    // The target got this camera from the finished callback and must not go on using it.
    if (menu->view3dRenderTarget)
        menu->view3dRenderTarget->setCamera(nullptr);
}
