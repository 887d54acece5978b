#pragma once

// The engine as the launcher sets it up for a game, in this process: every module installed,
// the window with its main 3-D view of a chosen size, the graph's fixed links and the main
// loop's solver; the working folder a copy of the sample content. Logs are captured.

#include "engine/base/IRenderTarget.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/render/IRender.h"
#include "engine/render/win32/dx9/cWin32DX9Render.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPerspective.h"
#include "engine/window/tPerspectiveWindowData.h"

#include "support/cCaptureLog.h"
#include "support/cTempFolder.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

class cTestEngine {
public:
    cTestEngine(uint16_t width, uint16_t height)
    {
        const char* source = std::getenv("KV_SOURCE_DIR");
        if (source)
            std::filesystem::copy(std::filesystem::path(source) / "data", folder.path,
                                  std::filesystem::copy_options::recursive);
        previousFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder.path);

        initKernelObjectLists();
        installKernelModule();
        installScriptModule();
        installBaseModule();
        installWindowModule();
        installRenderModule();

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
        perspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        perspective->setView(0, view);
        perspective->setWindowSize(width, height);
        perspective->setViewSize(static_cast<uint8_t>(0), width, height);
        perspective->setViewPosition(static_cast<uint8_t>(0), 0, 0);
        renderTarget = view->getRenderTarget();
        renderTarget->insert(graph, 0);
        perspective->insert(graph, 0);
        graph->queueLink(root, perspective, 1, 0);
        input->setActiveScope(0);
        graph->queueLink(root, input, 1, 0);
        input->insert(graph, 0);
    }

    ~cTestEngine()
    {
        graph->removeLink(root, input);
        input->remove(graph);
        input->setWindow(nullptr, nullptr);
        renderTarget->remove(graph);
        perspective->remove(graph);
        graph->removeLink(root, perspective);
        scheduler->setSolver(nullptr);
        solver->setGraph(nullptr);
        releaseObject(perspective);
        releaseObject(dynamic_cast<IBase*>(view));

        uninstallWindowModule();
        uninstallRenderModule();
        uninstallBaseModule();
        uninstallScriptModule();
        uninstallKernelModule();
        freeKernelObjectLists();
        std::filesystem::current_path(previousFolder);
    }

    cTestEngine(const cTestEngine&) = delete;
    cTestEngine& operator=(const cTestEngine&) = delete;

    platform::tWindow* window() const
    {
        const tPerspectiveWindowData* data = perspective->getWindowData();
        return data && data->renderWindowData ? data->renderWindowData->hwnd : nullptr;
    }
    IRender* renderer() const { return dynamic_cast<IRender*>(gKernel->instance(ClassID::RENDER)); }

    cCaptureLog log;
    cTempFolder folder;
    std::filesystem::path previousFolder;
    cScheduler* scheduler = nullptr;
    IDependencySolver* solver = nullptr;
    cDependencyGraph* graph = nullptr;
    IDependencyNode* root = nullptr;
    cWin32Input* input = nullptr;
    IWindowComponent* view = nullptr;
    cPerspective* perspective = nullptr;
    IRenderTarget* renderTarget = nullptr;
};
