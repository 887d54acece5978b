#include "engine/implementation/kernel/cMain.h"

#include "engine/base/IRenderTarget.h"
#include "engine/base/cBoxObject.h"
#include "engine/base/cOptionsConfigResource.h"
#include "engine/game/IGame.h"
#include "engine/game/IGameDescriptor.h"
#include "engine/game/brastel/cBrastel.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel3/cBrastel3.h"
#include "engine/game/cEmptyGame.h"
#include "engine/game/cindervale/cCindervale.h"
#include "engine/game/loading/cLoadingTest.h"
#include "engine/game/menudemo/cMenuDemoGame.h"
#include "engine/game/minimal/cMinimalGame.h"
#include "engine/game/ostrane/cOstrane.h"
#include "engine/game/solwind2/cSolwind2.h"
#include "engine/game/vosk/cVosk.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/IDependencySolver.h"
#include "engine/kernel/IPerspective.h"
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
#include "engine/network/networkModule.h"
#include "engine/render/IRender.h"
#include "engine/sound/soundModule.h"
#include "engine/window/IWindowComponent.h"
#include "engine/window/cPersp.h"
#include "platform/gfx/cGfxShaderCompiler.h"
#include "platform/system/platformSystem.h"
#include "platform/window/platformWindow.h"

#include <cstdlib>
#include <cstring>

cMain::cMain(int32_t number)
    : gameNumber(number), commandLine(nullptr), view(nullptr), perspective(nullptr), descriptor(nullptr)
{
    classId = ClassID::MAIN;
}

cMain::~cMain()
{
    std::free(commandLine);
}

void cMain::setCommandLine(const char* text)
{
    if (!text)
        return;
    std::free(commandLine);
    commandLine = duplicateString(text);
}

IGameDescriptor* cMain::createDescriptor(int32_t number)
{
    switch (number) {
    case 4: return new cBrastelGameDescriptor;
    case 5: return new cBrastel2GameDescriptor;
    case 6: return new cBrastel3GameDescriptor;
    case 7: return new cCindervaleGameDescriptor;
    default: return nullptr;
    }
}

IGame* cMain::createGame(int32_t number)
{
    switch (number) {
    case 0: return new cOstrane;
    case 1: return new cVosk;
    case 2: return new cEmptyGame;
    case 3: return new cSolwind2;
    case 4: return new cBrastel;
    case 5: return new cBrastel2;
    case 6: return new cBrastel3;
    case 7: return new cCindervale;
    case 8: return new cMinimalGame;
    case 10: return new cLoadingTest;
    case 11: return new cMenuDemoGame;
    // 9 has no game at all.
    default: return nullptr;
    }
}

cMain::tLayout cMain::computeLayout(uint16_t desktopWidth, uint16_t desktopHeight, uint16_t width, uint16_t height,
                                    bool fullScreen)
{
    tLayout layout{};
    if (fullScreen) {
        const tLetterbox box = computeLetterbox(desktopWidth, desktopHeight, width, height);
        layout.windowWidth = desktopWidth;
        layout.windowHeight = desktopHeight;
        layout.viewWidth = box.width;
        layout.viewHeight = box.height;
        layout.viewX = box.x;
        layout.viewY = box.y;
    } else {
        layout.windowWidth = layout.viewWidth = width;
        layout.windowHeight = layout.viewHeight = height;
        // Centred across, a quarter of the free height from the top.
        layout.windowX = (static_cast<int32_t>(desktopWidth) - width) / 2;
        layout.windowY = (static_cast<int32_t>(desktopHeight) - height) / 4;
    }
    return layout;
}

void cMain::run()
{
    // Before the kernel timer is made: under "-lockstep" its clock starts at 0 with the frames.
    startLockstep(commandLine);
    // The video system starts before any thread of ours: on X11 it may start the desktop bus,
    // whose library forks a helper, and a fork while another thread holds the allocator's lock
    // leaves the helper (and the program waiting on it) stuck for good.
    const bool videoOpen = platform::openVideo();
    descriptor = createDescriptor(gameNumber);

    ILog* log = commandLine && std::strstr(commandLine, "-logdaemon") ? static_cast<ILog*>(new cLogDaemonLog)
                                                                       : new cWin32ConsoleLog;
    gLog = log;
    log->setFieldMask(ILog::FIELD_KIND | ILog::FIELD_TEXT);
    // Debug level 1 is what a developer traces for itself (a value every frame, a bare number):
    // a game turns it on for its developers; the console a player sees keeps level 0.
    log->levelEnabled[1] = 0;

    platform::setUpProgramHeap();
    // What takes long to start and is needed later starts beside the engine's own start.
    prepareSoundModule();
    if (!platform::hasCompiledShadersOnDisk())
        platform::prepareShaderCompiler();
    initKernelObjectLists();
    installKernelModule();
    installScriptModule();
    installBaseModule();
    installWindowModule();
    if (descriptor && descriptor->usesNetwork())
        installNetworkModule();
    if (descriptor)
        descriptor->queryStartupFlag();
    installRenderModule();
    initEngine();
    installSoundModule();
    // Physics comes from beside the engine; "-nophysics" leaves it out.
    installOutsideModules(commandLine);
    // Read once the renderer, window and sound exist, so that every key reaches its consumer.
    IConfigResource* options = cOptionsConfigResource::loadOptionsFile(optionsFilePath);

    IGame* game = createGame(gameNumber);
    if (game) {
        game->perspective = perspective;
        game->view = view;
        game->init(commandLine ? commandLine : "", perspective, view);
    } else {
        LOG_MSG(MAIN, "No game module for game number %d: the engine runs without a game.", gameNumber);
    }

    if (auto* scheduler = gKernel->getInstance<cScheduler>(ClassID::SCHEDULER))
        scheduler->run();

    delete descriptor;
    descriptor = nullptr;
    delete game;
    delete options;
    uninstallSoundModule();

    shutdownEngine();
    uninstallNetworkModule();
    uninstallOutsideModules();
    // No module of this system installs physics; an outside one may have left these filled.
    gKernel->uninstall(ClassID::PHYSICS_CHARACTER_COMPONENT);
    gKernel->uninstall(ClassID::PHYSICS_GEOMETRY_COMPONENT);
    gKernel->uninstall(ClassID::PHYSICS_CAR_COMPONENT);
    gKernel->uninstall(ClassID::PHYSICS);
    uninstallWindowModule();
    uninstallRenderModule();
    uninstallBaseModule();
    uninstallScriptModule();
    uninstallRenderPlaceholders();
    uninstallKernelModule();
    freeKernelObjectLists();
    if (videoOpen)
        platform::closeVideo();

    gLog = nullptr;
    delete log;
    stopLockstep();
}

void cMain::initEngine()
{
    kvSrand(startupRandomSeed());

    auto* scheduler = gKernel->getInstance<cScheduler>(ClassID::SCHEDULER);
    auto* solver = gKernel->getInstance<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
    auto* graph = gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    auto* root = gKernel->getInstance<IDependencyNode>(ClassID::TIMER);
    scheduler->setSolver(solver);
    solver->setGraph(graph);
    graph->setRootNode(root);

    // The registry hands out the view part of the 3-D view; the launcher keeps the window
    // component around it. Making the perspective makes the window (and the device).
    view = dynamic_cast<IWindowComponent*>(gKernel->get(ClassID::VIEW3D));
    auto* windowPerspective = dynamic_cast<cPerspective*>(gKernel->get(ClassID::PERSPECTIVE));
    perspective = windowPerspective;

    auto* global = gKernel->getInstance<cWin32Global>(ClassID::GLOBAL);
    uint16_t width = 1024, height = 768;
    const char* title = "Kovrane";
    bool fullScreen = global->isFullScreen();
    if (descriptor) {
        width = descriptor->getWidth();
        height = descriptor->getHeight();
        title = descriptor->getTitle();
        fullScreen = fullScreen || descriptor->getFullScreen();
        global->setFullScreen(fullScreen);
    }
    global->setWindowTitle(title);

    if (windowPerspective) {
        windowPerspective->setLayoutMode(cPerspective::LAYOUT_NORMAL);
        if (view)
            windowPerspective->setView(0, view);
    }

    uint16_t desktopWidth = 0, desktopHeight = 0;
    global->getScreenSize(desktopWidth, desktopHeight);
    const tLayout layout = computeLayout(desktopWidth, desktopHeight, width, height, fullScreen);
    if (windowPerspective) {
        windowPerspective->setWindowSize(layout.windowWidth, layout.windowHeight);
        if (!fullScreen)
            windowPerspective->setWindowPosition(layout.windowX, layout.windowY);
        // In full screen the view keeps the game's aspect inside the window.
        if (view) {
            const uint8_t mainSlot = 0;
            windowPerspective->setViewSize(mainSlot, layout.viewWidth, layout.viewHeight);
            windowPerspective->setViewPosition(mainSlot, static_cast<int16_t>(layout.viewX),
                                               static_cast<int16_t>(layout.viewY));
        }
    }

    if (IRenderTarget* target = view ? view->getRenderTarget() : nullptr)
        target->insert(graph, 0);
    if (perspective) {
        perspective->insert(graph, 0);
        // The window's frame is drawn every pass, also while no view's target is linked before it.
        graph->queueLink(root, perspective, 1, 0);
    }
    if (auto* renderer = gKernel->getInstance<IRender>(ClassID::RENDER))
        renderer->setFullscreen(fullScreen);

    auto* input = gKernel->getInstance<cWin32Input>(ClassID::INPUT);
    // The games bind their keys in scope 0.
    input->setActiveScope(0);
    graph->queueLink(root, input, 1, 0);
    input->insert(graph, 0);
}

void cMain::shutdownEngine()
{
    // Process-wide state the engine made goes with it: a second set-up starts afresh.
    cBoxObject::releaseSharedLodData();

    auto* solver = gKernel->getInstance<IDependencySolver>(ClassID::DEPENDENCY_SOLVER);
    auto* graph = gKernel->getInstance<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    auto* root = gKernel->getInstance<IDependencyNode>(ClassID::TIMER);
    auto* input = gKernel->getInstance<cWin32Input>(ClassID::INPUT);

    graph->removeLink(root, input);
    input->remove(graph);
    input->setWindow(nullptr, nullptr);
    if (IRenderTarget* target = view ? view->getRenderTarget() : nullptr)
        target->remove(graph);
    if (perspective) {
        perspective->remove(graph);
        graph->removeLink(root, perspective);
    }
    if (auto* scheduler = gKernel->getInstance<cScheduler>(ClassID::SCHEDULER))
        scheduler->setSolver(nullptr);
    solver->setGraph(nullptr);

    releaseObject(perspective);
    releaseObject(dynamic_cast<IBase*>(view));
    perspective = nullptr;
    view = nullptr;
}
