/*
 * Carries a pause or resume request to the parts of a race that must stop together. Others write
 * pauseRequested at any time; resolve, run between the frame timer and the loop's end node,
 * compares it with pauseApplied and passes a difference on once. Environments and attached cameras
 * have to be registered beforehand, and one that joins during a pause is not told until the next
 * change. The node holds plain pointers and deletes none of them, so they must stay alive while it
 * can resolve.
 */
#include "engine/game/cindervale/cCindervalePause.h"

#include "engine/base/IPhysics.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleCountdown.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"
#include "engine/render/cAnimatedCamera.h"
#include "engine/render/cHistoryManager.h"

#include <algorithm>

cCindervalePause::cCindervalePause()
{
    classId = ClassID::DEPENDENCYNODE;
    setName("");
}

void cCindervalePause::insert(cDependencyGraph* graph, int)
{
    if (!graph)
        return;
    // The timer comes before this node and the loop's end after it, which puts the switch inside
    // the frame's order. If either singleton is absent, its link is left out.
    if (auto* timer = kernelSingleton<IDependencyNode>(ClassID::TIMER))
        graph->queueLink(timer, this, 1, 0);
    if (auto* end = kernelSingleton<IDependencyNode>(ClassID::LOOPDEPENDENCYNODE))
        graph->queueLink(this, end, 1, 0);
}

void cCindervalePause::remove(cDependencyGraph* graph)
{
    if (!graph)
        return;
    if (auto* timer = kernelSingleton<IDependencyNode>(ClassID::TIMER))
        graph->removeLink(timer, this);
    if (auto* end = kernelSingleton<IDependencyNode>(ClassID::LOOPDEPENDENCYNODE))
        graph->removeLink(this, end);
}

void cCindervalePause::registerBase(IBase* object, cCindervalePause* pauseNode)
{
    if (!object || !pauseNode)
        return;
    // The list is picked by classId alone; resolve later checks the real type with dynamic_cast.
    std::vector<IBase*>* list = nullptr;
    if (object->classId == ClassID::SCRIPT_ENVIRONMENT)
        list = &pauseNode->environments;
    else if (object->classId == ClassID::CAMERA_ATTACHED)
        list = &pauseNode->attachedCameras;
    if (!list) {
        LOG_WRN(GAME, "cCindervalePause - Unsupported classId %d", static_cast<int>(object->classId));
        return;
    }
    if (std::find(list->begin(), list->end(), object) == list->end())
        list->push_back(object);
}

bool cCindervalePause::resolve()
{
    // Only the value found here counts: a request set to 1 and back to 0 between two resolves
    // changes nothing.
    if (pauseRequested != pauseApplied) {
        const uint8_t p = pauseRequested;
        if (IPhysics* physics = getPhysics())
            physics->setPaused(p != 0);
        // Motion blur is touched on resume alone; a pause leaves the renderer's flag as it is.
        if (!p)
            if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
                renderer->setMotionBlurPaused(false);
        if (auto* history = kernelSingleton<cHistoryManager>(ClassID::HISTORY_MANAGER))
            history->setPaused(p);
        if (countdown)
            countdown->paused = p;
        // Camera kinds that can hold still take the flag; the others have nothing to pause.
        if (auto* camera = dynamic_cast<cAnimatedCamera*>(minimapCamera))
            camera->setPaused(p);
        for (IBase* attached : attachedCameras)
            if (auto* camera = dynamic_cast<cAnimatedCamera*>(attached))
                camera->setPaused(p);
        // The parameter is looked up by name at each change and must be an int32. An environment
        // without it trips the assert and is skipped, and the rest are still told.
        for (IBase* base : environments) {
            auto* environment = dynamic_cast<IScriptEnvironment*>(base);
            auto* paused = environment ? static_cast<int32_t*>(environment->getParameter("paused")) : nullptr;
            if (KV_ASSERT_AS(GAME, paused != nullptr, "pausedPtr != NULL"))
                *paused = p ? 1 : 0;
        }
        // Recorded after everyone has been told, so the next resolve finds both values equal and
        // does nothing.
        pauseApplied = p;
    }
    valid = 1;
    return true;
}
