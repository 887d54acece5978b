#include "engine/application/cToolMain.h"

#include "engine/application/IApplicationDescriptor.h"
#include "engine/application/cToolApplications.h"
#include "engine/application/editor/cEditor.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cOptionsConfigResource.h"
#include "engine/implementation/kernel/cMain.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cLogDaemonLog.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32ConsoleLog.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/cWin32Input.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/kernel/lockstep.h"
#include "engine/kernel/outsideModules.h"
#include "engine/kernel/startup.h"
#include "engine/render/IRender.h"
#include "engine/sound/soundModule.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPersp.h"
#include "platform/window/platformWindow.h"

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <thread>

namespace {

// A main loop without a window has no frame to wait for (a game's waits for the display): this
// node, below the timer root, waits for the next frame's time, sixty a second, so that the loop
// does not spin a core. Messages (a stop asked for from outside) are read between the waits.
class cToolFramePacer : public IDependencyNode {
public:
    static constexpr std::chrono::microseconds FRAME{16667};

    bool resolve() override
    {
        const auto now = std::chrono::steady_clock::now();
        // Behind by more than a frame (a slow pass): the next frame is counted from now.
        if (next < now - FRAME)
            next = now;
        next += FRAME;
        std::this_thread::sleep_until(next);
        return true;
    }

private:
    std::chrono::steady_clock::time_point next = std::chrono::steady_clock::now();
};

} // namespace

cToolMain::cToolMain(int32_t type)
    : toolType(type), commandLine(nullptr), perspective(nullptr), view(nullptr), descriptor(nullptr)
{
    classId = ClassID::MAIN;
}

cToolMain::~cToolMain()
{
    std::free(commandLine);
}

void cToolMain::setCommandLine(const char* text)
{
    if (!text)
        return;
    std::free(commandLine);
    commandLine = duplicateString(text);
}

IApplicationDescriptor* cToolMain::createDescriptor(int32_t type)
{
    switch (type) {
    case EDITOR: return new cEditorApplicationDescriptor;
    case MODEL_VIEWER:
    case KVO2KVB: return new cConverterApplicationDescriptor;
    default: return nullptr;
    }
}

IApplication* cToolMain::createApplication(int32_t type)
{
    switch (type) {
    case EDITOR: return createEditorApplication();
    case MODEL_VIEWER: return new cModelViewer;
    case KVO2KVB: return new cKvo2KvbConverter;
    case INI2DAT: return new cIni2DatConverter;
    case GEOMETRY_OPTIMIZER: return new cGeometryOptimizer;
    default: return nullptr;
    }
}

void cToolMain::run()
{
    // Before the kernel timer is made: under "-lockstep" its clock starts at 0 with the frames.
    startLockstep(commandLine);
    descriptor = createDescriptor(toolType);
    const bool usesWindow = descriptor && descriptor->usesWindow();
    // As in the game launcher, the video system starts before the log daemon's thread (the
    // desktop bus may fork a helper there). Like the modules, it stays open until the process
    // ends. A tool without a window (a converter) has no use for it, nor for sound.
    if (usesWindow)
        platform::openVideo();
    else
        platform::useVideoWithoutDisplay();

    // Unlike the game launcher, the field mask stays as the logger starts.
    ILog* log = commandLine && std::strstr(commandLine, "-logdaemon") ? static_cast<ILog*>(new cLogDaemonLog)
                                                                       : new cWin32ConsoleLog;
    gLog = log;

    initKernelObjectLists();
    installKernelModule();
    installScriptModule();
    installBaseModule();
    installRenderModule();
    if (usesWindow)
        installWindowModule();
    initEngine();
    if (usesWindow)
        installSoundModule();

    IConfigResource* options = nullptr;
    if (usesWindow) {
        // The editor hosts a game, which reads its options and may use physics like any game.
        installOutsideModules(commandLine);
        options = cOptionsConfigResource::loadOptionsFile(optionsFilePath);
    }

    IApplication* application = createApplication(toolType);
    if (application) {
        application->init(commandLine ? commandLine : "", perspective, view);
        cToolFramePacer pacer;
        auto* graph = gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
        auto* root = gKernel->getInstance<IDependencyNode>(ClassID::TIMER);
        if (!usesWindow && graph && root)
            graph->queueLink(root, &pacer, 1, 0);
        if (auto* scheduler = gKernel->getInstance<cScheduler>(ClassID::SCHEDULER))
            scheduler->run();
        if (!usesWindow && graph && root)
            graph->removeLink(root, &pacer);
    } else {
        LOG_ERR(APPLICATION, "Tool %d is not part of this build.", toolType);
    }

    // The application stays and the modules stay installed: the process ends after run. Only
    // the sound system goes first: its music thread would otherwise go on using the sound
    // library while the library's exit handlers close the device under it.
    uninstallSoundModule();
    delete options;
    delete descriptor;
    descriptor = nullptr;
    gLog = nullptr;
    delete log;
    stopLockstep();
}

void cToolMain::initEngine()
{
    kvSrand(startupRandomSeed());

    auto* scheduler = gKernel->getInstance<cScheduler>(ClassID::SCHEDULER);
    auto* solver = gKernel->getInstance<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
    auto* graph = gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    auto* root = gKernel->getInstance<IDependencyNode>(ClassID::TIMER);
    scheduler->setSolver(solver);
    solver->setGraph(graph);
    graph->setRootNode(root);

    if (descriptor && descriptor->usesWindow()) {
        view = dynamic_cast<IWindowComponent*>(gKernel->get(ClassID::VIEW3D));
        auto* windowPerspective = dynamic_cast<cPerspective*>(gKernel->get(ClassID::PERSPECTIVE));
        perspective = windowPerspective;

        auto* global = gKernel->getInstance<cWin32Global>(ClassID::GLOBAL);
        global->setWindowTitle(descriptor->title());
        const bool fullScreen = global->isFullScreen();
        if (windowPerspective) {
            // The tools' window can be resized, unlike a game's.
            windowPerspective->setLayoutMode(cPerspective::LAYOUT_EDITING);
            if (view)
                windowPerspective->setView(0, view);
        }
        uint16_t desktopWidth = 0, desktopHeight = 0;
        global->getScreenSize(desktopWidth, desktopHeight);
        const cMain::tLayout layout =
            cMain::computeLayout(desktopWidth, desktopHeight, descriptor->width(), descriptor->height(), fullScreen);
        if (windowPerspective) {
            windowPerspective->setWindowSize(layout.windowWidth, layout.windowHeight);
            if (!fullScreen)
                windowPerspective->setWindowPosition(layout.windowX, layout.windowY);
            if (view) {
                windowPerspective->setViewSize(uint8_t(0), layout.viewWidth, layout.viewHeight);
                windowPerspective->setViewPosition(uint8_t(0), static_cast<int16_t>(layout.viewX),
                                                   static_cast<int16_t>(layout.viewY));
            }
        }
        if (IRenderTarget* target = view ? view->getRenderTarget() : nullptr)
            target->insert(graph, 0);
        if (perspective) {
            perspective->insert(graph, 0);
            graph->queueLink(root, perspective, 1, 0);
        }
        if (auto* renderer = gKernel->getInstance<IRender>(ClassID::RENDER))
            renderer->setFullscreen(fullScreen);
    }

    auto* input = gKernel->getInstance<cWin32Input>(ClassID::INPUT);
    input->setActiveScope(0);
    graph->queueLink(root, input, 1, 0);
    input->insert(graph, 0);
}
