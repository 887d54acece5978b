/*
 * Brings up a menu scene and takes it down again. init borrows shared services from the kernel,
 * makes a fixed camera and a menu camera, and ties the menu camera and the render target together
 * in the dependency graph. It then loads texts, font, page script and sound before it loads the
 * menu and starts its intro. kill works back through this and clears the menu, both camera
 * pointers and the sound flag as it goes. Those members therefore record what is still standing,
 * and the destructor reads them to decide whether kill has work left.
 */
#include "engine/game/menudemo/cMenuDemoGame.h"

#include "engine/base/IRenderTarget.h"
#include "engine/base/cFontManager.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/menu/cMenu.h"
#include "engine/game/menudemo/cMenuDemoPageScript.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"
#include "engine/render/cFixedCamera.h"
#include "engine/render/cMenuCamera.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptSystem.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"

namespace {

// The menu camera's station: ten units in front of the menu level's origin, upright, looking at
// it.
constexpr float CAMERA_DISTANCE = 10.0f;
// In radians, 50 degrees. init gives the same value to the station and to the menu camera's
// projection, so the two start out alike.
constexpr float CAMERA_FOV = 0.8726646f;

// Each name is looked up before anything is created, so a second init in the same process
// registers nothing twice. The struct's name must stay the same as the string cMenuDemoPageScript
// uses to create and fetch its record.
void registerPageScript()
{
    if (auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
        system && !system->findScriptResource("menuDemoPageScript"))
        system->registerScriptResource(new cMenuDemoPageScriptResource, "menuDemoPageScript");
    if (auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
        container && !container->findStruct("cMenuDemoPageScriptNativeStruct"))
        container->registerStruct(new cMenuDemoPageScriptNativeStruct, "cMenuDemoPageScriptNativeStruct");
}

} // namespace

// The pointer must be a cMenu, because the cast takes it on trust; init passes its own menu. The
// number travels as text and is parsed by the page script's addClicks: with 5 clicks counted, the
// label's value becomes 105.
void menuDemoCheat(void* menu)
{
    if (menu)
        static_cast<cMenu*>(menu)->runCommand("addClicks", "100");
}

cMenuDemoGame::cMenuDemoGame() = default;

cMenuDemoGame::~cMenuDemoGame()
{
    // After a finished kill all four are null or false, so the scene is not unwound twice. Inside
    // a destructor the virtual call resolves to this class's own kill.
    if (menu || camera || station || soundStarted)
        kill();
}

void cMenuDemoGame::init(const char*, IPerspective*, IWindowComponent* newView)
{
    view = newView;
    graph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH);
    renderTarget = newView ? newView->getRenderTarget() : nullptr;
    if (auto* files = kernelSingleton<IFileManager>(ClassID::FILE_MANAGER))
        files->setRootDirectory("");
    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        shaders->setShaderFolder("shaders");
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        renderer->setClearColor(0, 0, 0);
    // The intro fades the menu in from black.
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        renderer->setFade(0.0f);

    station = kernelNew<cFixedCamera>(ClassID::CAMERA_FIXED);
    camera = kernelNew<cMenuCamera>(ClassID::CAMERA_MENU);
    // Without both cameras the whole wiring is skipped, and the menu is later given whatever
    // camera exists, possibly null. The projection needs a height other than zero to divide by,
    // and the width is cast first to keep the fraction: 800 by 600 gives 1.333, not 1.
    if (station && camera) {
        station->setFov(CAMERA_FOV);
        station->setPosition(glm::vec4(0.0f, 0.0f, -CAMERA_DISTANCE, 1.0f));
        station->setRotation(90.0f, 0.0f, 0.0f);
        camera->setNextCamera(station);
        // The menu picks items through the camera's projection before the first frame is drawn.
        if (newView && newView->height)
            camera->getProjectionMatrix(static_cast<float>(newView->width) / newView->height, CAMERA_FOV, 0.1f,
                                        1000.0f);
        if (renderTarget)
            renderTarget->setCamera(camera);
        if (graph) {
            // The menu camera moves every frame: the picture is drawn again after it.
            camera->insert(graph, 1);
            if (renderTarget)
                graph->queueLink(camera, renderTarget, 1, 0);
        }
    }

    // Texts, font, page script and sound come ahead of the menu, so they are in place when its XML
    // is read and its pages load.
    if (auto* locKit = kernelSingleton<cLocKit>(ClassID::LOC_KIT))
        locKit->loadLanguageFile(LANGUAGE_FILE);
    if (auto* fonts = kernelSingleton<cFontManager>(ClassID::FONT_MANAGER))
        fonts->loadFont(FONT);
    registerPageScript();
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND)) {
        sound->setSoundDirectory(SOUND_FOLDER);
        sound->init();
        // Set only after init was called, so that kill calls deinit only when there is an init to
        // pair it with.
        soundStarted = true;
    }

    menu = kernelSingleton<cMenu>(ClassID::MENU);
    // The cameras and the sound system may already be up at this point. They stay in the members,
    // and kill takes them down from there.
    if (!menu || !graph) {
        LOG_ERR(GAME, "The menu demo needs the menu and the dependency graph.");
        return;
    }
    menu->setView(newView);
    menu->setCamera(camera);
    if (renderTarget)
        menu->addRenderTarget(renderTarget);
    menu->loadMenuXml(MENU_FILE);
    menu->insert(graph, 1);
    menu->load();
    if (auto* lodData = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER))
        lodData->applyModifiers();
    // The third argument is what menuDemoCheat receives as its untyped pointer, so it has to be
    // the cMenu itself.
    menu->addCheat(CHEAT, menuDemoCheat, menu);
    menu->runCommand("runSequence", "intro");
    LOG_MSG(GAME, "Menu demo running: %zu pages.", menu->getNumPages());
}

// A second call finds nothing standing: it unloads the fonts again, passes a null station on and
// logs nothing.
void cMenuDemoGame::kill()
{
    // Read now because the pointers are null by the time the closing message is due.
    const bool running = menu || camera || station;
    if (menu) {
        menu->runCommand("deleteImage", "");
        menu->unload();
        if (renderTarget)
            menu->removeRenderTarget(renderTarget);
        if (graph)
            menu->remove(graph);
        // The menu is a kernel singleton, so it is only detached and forgotten here. The two
        // cameras came from kernelNew and are released.
        menu->setCamera(nullptr);
        menu->setView(nullptr);
        menu = nullptr;
    }
    if (auto* fonts = kernelSingleton<cFontManager>(ClassID::FONT_MANAGER))
        fonts->unloadFonts();
    if (camera) {
        // The render target and the graph let go of the camera before it is released; otherwise
        // both would keep a pointer to a deleted object.
        if (renderTarget)
            renderTarget->setCamera(nullptr);
        if (graph) {
            if (renderTarget)
                graph->removeLink(camera, renderTarget);
            camera->remove(graph);
        }
        releaseObject(camera);
        camera = nullptr;
    }
    // Released after the menu camera, which was pointed at it by setNextCamera.
    releaseObject(station);
    station = nullptr;
    if (soundStarted) {
        if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
            sound->deinit();
        soundStarted = false;
    }
    if (running)
        LOG_MSG(GAME, "Menu demo unwound.");
}
