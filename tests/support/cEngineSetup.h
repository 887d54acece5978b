#pragma once

// The engine as the launcher sets it up for a game, in this process: every module installed,
// the window with its main 3-D view of a chosen size, the graph's fixed links and the main
// loop's solver. Shared by the game tests and the benchmarks; the working folder is theirs.

#include "engine/base/IRenderTarget.h"
#include "engine/base/cBoxObject.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPersp.h"
#include "engine/window/tPerspWindowData.h"

#include <cstdint>

// The engine's modules as the launcher installs them for a game (but the network and sound
// modules), with the kernel's object lists; and their removal in reverse order.
inline void installEngineModules()
{
    initKernelObjectLists();
    installKernelModule();
    installScriptModule();
    installBaseModule();
    installWindowModule();
    installRenderModule();
}

inline void uninstallEngineModules()
{
    uninstallWindowModule();
    uninstallRenderModule();
    uninstallBaseModule();
    uninstallScriptModule();
    uninstallRenderPlaceholders();
    uninstallKernelModule();
    freeKernelObjectLists();
}

class cEngineSetup {
public:
    cEngineSetup() = default;
    cEngineSetup(const cEngineSetup&) = delete;
    cEngineSetup& operator=(const cEngineSetup&) = delete;

    // False, with the view left out of the graph, when the view, the perspective or its window
    // could not be made.
    bool open(uint16_t width, uint16_t height)
    {
        installEngineModules();

        scheduler = gKernel->getInstance<cScheduler>(ClassID::SCHEDULER);
        solver = gKernel->getInstance<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
        graph = gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
        root = dynamic_cast<IDependencyNode*>(gKernel->instance(ClassID::TIMER));
        input = dynamic_cast<cWin32Input*>(gKernel->instance(ClassID::INPUT));
        scheduler->setSolver(solver);
        solver->setGraph(graph);
        graph->setRootNode(root);

        view = dynamic_cast<IWindowComponent*>(gKernel->get(ClassID::VIEW3D));
        perspective = dynamic_cast<cPerspective*>(gKernel->get(ClassID::PERSPECTIVE));
        if (!view || !perspective || !perspective->getWindowData()->renderWindowData)
            return false;
        perspective->setView(0, view);
        perspective->setWindowSize(width, height);
        perspective->setViewSize(static_cast<uint8_t>(0), width, height);
        renderTarget = view->getRenderTarget();
        renderTarget->insert(graph, 0);
        perspective->insert(graph, 0);
        graph->queueLink(root, perspective, 1, 0);
        input->setActiveScope(0);
        graph->queueLink(root, input, 1, 0);
        input->insert(graph, 0);
        return true;
    }

    // Undoes open, also one that failed half-way.
    void close()
    {
        cBoxObject::releaseSharedLodData();
        if (graph) {
            graph->removeLink(root, input);
            input->remove(graph);
            input->setWindow(nullptr, nullptr);
            if (renderTarget)
                renderTarget->remove(graph);
            if (perspective) {
                perspective->remove(graph);
                graph->removeLink(root, perspective);
            }
            scheduler->setSolver(nullptr);
            solver->setGraph(nullptr);
        }
        releaseObject(perspective);
        releaseObject(dynamic_cast<IBase*>(view));
        uninstallEngineModules();
    }

    cScheduler* scheduler = nullptr;
    IDependencySolver* solver = nullptr;
    cDependencyGraph* graph = nullptr;
    IDependencyNode* root = nullptr;
    cWin32Input* input = nullptr;
    IWindowComponent* view = nullptr;
    cPerspective* perspective = nullptr;
    IRenderTarget* renderTarget = nullptr;
};
