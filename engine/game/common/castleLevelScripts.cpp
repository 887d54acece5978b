/*
 * Hangs script components in the dependency graph behind the nodes they wait for, fills the HUD
 * script's links, gathers a level's components by name and ends level loading. The timed script
 * pair is the link and unlink pair with the timer as its one blocker. Removal must name the same
 * blockers as linking did, because nothing here records them.
 */
#include "engine/game/common/castleLevelScripts.h"

#include "engine/base/ILevel.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/cScriptSystem.h"

#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

} // namespace

void linkScriptComponent(IScriptComponent* component, std::initializer_list<IDependencyNode*> blockers)
{
    cDependencyGraph* graph = dependencyGraph();
    if (!component || !graph)
        return;
    // The component enters the graph first, since the links queued next name it as their end.
    component->insert(graph, 1);
    for (IDependencyNode* blocker : blockers)
        if (blocker)
            graph->queueLink(blocker, component, 1, 0);
}

void unlinkScriptComponent(IScriptComponent*& component, std::initializer_list<IDependencyNode*> blockers)
{
    if (!component)
        return;
    cDependencyGraph* graph = dependencyGraph();
    // The links are taken off while the component still exists, as they are found by its pointer.
    // Without a graph this is skipped and the component is still destroyed.
    for (IDependencyNode* blocker : blockers)
        if (graph && blocker)
            graph->removeLink(blocker, component);
    destroyScriptComponent(component, graph);
}

IScriptComponent* createTimedScript(const char* scriptName)
{
    IScriptComponent* component = createScriptComponent(scriptName);
    // A NULL component needs no check here: linkScriptComponent ignores it and the caller gets the
    // NULL.
    linkScriptComponent(component, {kernelSingleton<IDependencyNode>(ClassID::TIMER)});
    return component;
}

void destroyTimedScript(IScriptComponent*& component)
{
    unlinkScriptComponent(component, {kernelSingleton<IDependencyNode>(ClassID::TIMER)});
}

void startHudScript(IScriptComponent* hud, const tCastleHudLinks& links)
{
    if (!hud)
        return;
    IScriptEnvironment* environment = hud->getEnvironment();
    // The type of the value selects the type of parameter looked up. The check is on the
    // parameter's slot, not on the link's value, and a missing slot skips that one link while the
    // others are still set.
    auto fill = [environment](const char* name, auto value, const char* assertion) {
        if (KV_ASSERT_AS(GAME, parameterOf<decltype(value)>(environment, name) != nullptr, assertion))
            setParameter(environment, name, value);
    };
    fill("gameScriptEnvironment", links.gameScriptEnvironment, "hudData_gameScriptEnvironment != NULL");
    fill("renderTarget", links.renderTarget, "hudData_renderTarget != NULL");
    fill("cursor", links.cursor, "hudData_cursor != NULL");
    fill("view", links.view, "hudData_view != NULL");
    fill("level", links.level, "hudData_level != NULL");
    fill("hudLevel", links.hudLevel, "hudData_hudLevel != NULL");
    fill("playerControlScriptEnvironment", links.playerControlScriptEnvironment,
         "hudData_playerControlScriptEnvironment != NULL");
    // Initialised last, so that the script finds its links in place when it starts.
    if (auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM))
        system->initScriptComponent(hud);
}

void collectLevelScripts(ILevel* level, const char* const* names, size_t count, IScriptComponent**& list,
                         uint32_t& n)
{
    // The list passed in must be NULL or come from std::malloc. It is freed even when there is no
    // level, so other copies of the old pointer are dead from here on.
    std::free(list);
    list = nullptr;
    n = 0;
    if (!level)
        return;
    std::vector<IScriptComponent*> found;
    // The order is by name, then by the level's own index: two components of the first name and
    // one of the second give first 0, first 1, second 0. A name listed twice brings its components
    // in twice.
    for (size_t k = 0; k < count; ++k)
        for (uint32_t i = 0; i < level->getNScriptComponents(names[k]); ++i)
            if (IScriptComponent* component = level->getScriptComponent(names[k], i))
                found.push_back(component);
    // Leaving here avoids std::malloc(0), which may return a pointer that is not NULL for an empty
    // list.
    if (found.empty())
        return;
    auto* copy = static_cast<IScriptComponent**>(std::malloc(found.size() * sizeof(IScriptComponent*)));
    if (!copy)
        return;
    std::memcpy(copy, found.data(), found.size() * sizeof(IScriptComponent*));
    list = copy;
    n = static_cast<uint32_t>(found.size());
}

void finishCastleLevelLoading(ILevel* level, const char* const* groups, IRenderTarget** targets)
{
    // The level must not be NULL. Directories, groups and targets are all set before finishLoading
    // is called.
    level->setKvoDirectory("objects");
    level->setKvbDirectory("objects");
    level->setActiveGroups(groups);
    level->setRenderTargets(targets);
    level->finishLoading();
}

void finishHudLevelLoading(ILevel* hudLevel, bool tutorial, IRenderTarget** targets)
{
    // The list carries no count, so the NULL must stay last.
    const char* const groups[] = {"pause", "player_win", "player_lose", "monster_description", "confirm",
                                  tutorial ? "tutorial" : "achievement", nullptr};
    finishCastleLevelLoading(hudLevel, groups, targets);
}

void settleAfterLevelLoad()
{
    if (auto* lodData = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER))
        lodData->applyModifiers();
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER)) {
        // The first update takes in the time spent loading; the second then measures only the
        // short time since the first.
        timer->update();
        timer->update();
    }
}
