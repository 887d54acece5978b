#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cLevel.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

// The race scene's scripts (sun and flares, blocker lights, loose objects, the screen's air lines,
// the minimap's markers) come with the effects; until then each builder says so once per race and
// builds only what needs no script.

namespace {

IRenderComponent* renderComponentOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

} // namespace

void cCindervale::initSunObject()
{
    LOG_DBG(GAME, 1, "<cCindervale::initSunObject> is not built: the race has no sun.");
}

void cCindervale::initLensFlares()
{
    LOG_DBG(GAME, 1, "<cCindervale::initLensFlares> is not built: no lens flares.");
}

void cCindervale::initMiniMap()
{
    ILevel* level = cindervaleRaceLevel;
    if (!level)
        return;
    // The track's minimap pictures leave the scene's targets for the minimap's own.
    if (IObject* map = level->getObjectByName("minimap")) {
        IRenderComponent* render = renderComponentOf(map);
        for (IRenderTarget* target : {mainRenderTarget, splitScreenPlayerOneMainRenderTarget,
                                      splitScreenPlayerTwoMainRenderTarget, cubeRenderTarget, depthRenderTarget})
            if (target && render)
                target->removeRenderComponent(render);
        if (minimapRenderTarget && render)
            minimapRenderTarget->addRenderComponent(render);
        auto* scene = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER);
        if (auto* place = dynamic_cast<cSpacePartitionComponent*>(map->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT));
            place && scene)
            scene->removeSpacePartitionComponent(place);
    }
    if (IObject* start = level->getObjectByName("minimap_start")) {
        IRenderComponent* render = renderComponentOf(start);
        for (IRenderTarget* target : {mainRenderTarget, cubeRenderTarget, depthRenderTarget})
            if (target && render)
                target->removeRenderComponent(render);
        if (minimapRenderTarget && render)
            minimapRenderTarget->addRenderComponent(render);
    }
    LOG_DBG(GAME, 1, "<cCindervaleMiniMap> is not built: no minimap camera or markers.");
}

void cCindervale::initSimblockLights()
{
    LOG_DBG(GAME, 1, "<cCindervaleSimblockLightScriptResource> is not built: no blocker lights.");
}

void cCindervale::initDynamicObjects()
{
    LOG_DBG(GAME, 1, "<cCindervaleDynamicObjectControlScriptResource> is not built: loose objects are not pushed.");
    // The race's physics settings apply to the loop block all the same.
    auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    physicsConfig = loader ? loader->load("ini\\physics.ini") : nullptr;
    if (physicsConfig) {
        physicsConfig->setBase(cindervaleRace::loopEnvironment());
        physicsConfig->load();
    }
}

void cCindervale::initFakePostEffectScript()
{
    LOG_DBG(GAME, 1, "<cCindervaleFakePostEffectScriptResource> is not built: no air lines.");
}
