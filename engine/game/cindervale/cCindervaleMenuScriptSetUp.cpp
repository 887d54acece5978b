/*
 * Builds and tears down the two script components behind the menu: the menu script itself and the
 * updater script that works on it. Each is created, given its resource, linked into the dependency
 * graph and then handed its data through its script environment. The menu script comes first,
 * because the updater's data holds pointers to it and its environment. Teardown runs the other way
 * round, and everything that needs the menu component's environment is done before that component
 * is released.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleFunctor.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuUpdaterScript.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/IOnlineGameOrganizer.h"
#include "engine/render/cMenuCamera.h"

// Lets a holder of the functor run a game method without knowing the game's class. The argument is
// passed on unchanged, and a missing game or method makes the call do nothing.
void cCindervaleFunctor::call(int32_t argument)
{
    if (game && operation)
        (game->*operation)(argument);
}

namespace {

// Gives null when there is no kernel or when the instance isn't a dependency node, so callers test
// the result before linking or unlinking.
IDependencyNode* kernelNode(ClassID id)
{
    return gKernel ? dynamic_cast<IDependencyNode*>(gKernel->instance(id)) : nullptr;
}

// Finds the data block shared with the menu script by its parameter name. The result is null if
// the component, its environment or the parameter is absent, and callers then leave the block
// alone.
tCindervaleMenuScriptData* cindervaleMenuSetUpMenuBlockOf(IScriptComponent* component)
{
    IScriptEnvironment* environment = component ? component->getEnvironment() : nullptr;
    if (!environment || !environment->hasParameter(cCindervaleMenuScript::STRUCT_NAME))
        return nullptr;
    return static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
}

} // namespace

void cCindervale::initMenuScript()
{
    // Both nodes may be null; each link below is queued only for a node that was found.
    IDependencyNode* loop = kernelNode(ClassID::LOOPDEPENDENCYNODE);
    IDependencyNode* input = kernelNode(ClassID::INPUT);
    menuScriptResource = new cCindervaleMenuScriptResource;
    menuScriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    if (menuScriptComponent) {
        menuScriptComponent->setName("menuScriptComponent");
        menuScriptComponent->setResource(menuScriptResource);
        if (dependencyGraph) {
            // Queued twice, as the game always has: the graph keeps one link.
            if (loop) {
                dependencyGraph->queueLink(loop, menuScriptComponent, 1, 0);
                dependencyGraph->queueLink(loop, menuScriptComponent, 1, 0);
            }
            if (input)
                dependencyGraph->queueLink(input, menuScriptComponent, 1, 0);
            menuScriptComponent->insert(dependencyGraph, 1);
        }
    }
    menuScript = static_cast<cCindervaleMenuScript*>(menuScriptResource->getScript());
    // The race reads the menu's choices (car, paint, the LAN lobby) through it.
    menuScriptEnvironment = menuScriptComponent ? menuScriptComponent->getEnvironment() : nullptr;

    menuCamera = kernelNew<cMenuCamera>(ClassID::CAMERA_MENU);
    if (menuCamera && dependencyGraph)
        menuCamera->insert(dependencyGraph, 1);
    // The block receives the game's own pointers, so the menu script works on the same profile,
    // render targets and cameras as the game.
    if (tCindervaleMenuScriptData* menu = cindervaleMenuSetUpMenuBlockOf(menuScriptComponent)) {
        menu->profile = profile;
        menu->mainRenderTarget = mainRenderTarget;
        menu->depthRenderTarget = depthRenderTarget;
        menu->shadowRenderTarget = nullptr;
        menu->cubeRenderTarget = cubeRenderTarget;
        menu->view3dRenderTarget = view3dRenderTarget;
        menu->cameraContainer = cameraContainer;
        menu->cindervale = this;
        menu->menuCamera = menuCamera;
        // The block holds the only pointers to these two functors. They let the menu script start
        // and end a race on this game object, and killMenuScript() deletes them if they are still
        // there.
        menu->applicationInitGameFunctor = new cCindervaleFunctor(&cCindervale::initRace, this);
        menu->applicationKillGameFunctor = new cCindervaleFunctor(&cCindervale::killRace, this);
    }
    // Must follow the creation of the menu script, its component and the menu camera: the updater
    // copies pointers to the first two and is linked behind the third.
    initMenuUpdaterScript();
    // Each shared lobby member is registered by name against the menu's environment.
    // killMenuScript() walks the same list with the same environment, so both places must keep
    // using lobbySharedMembers().
    if (auto* organizer = kernelSingleton<IOnlineGameOrganizer>(ClassID::ONLINE_GAME_ORGANIZER); organizer && menuScriptComponent) {
        for (const std::string& name : cCindervaleMenuScript::lobbySharedMembers())
            organizer->registerValue(menuScriptComponent->getEnvironment(), name.c_str());
        if (menuScript)
            organizer->setReceivedCheck(menuScript->lobbyValueCheck(menuScriptComponent->getEnvironment()));
    }
}

// Creates the updater and points it at the menu script. If the component can't be created, the
// resource stays behind for killMenuUpdaterScript() to delete.
void cCindervale::initMenuUpdaterScript()
{
    menuUpdaterScriptResource = new cCindervaleMenuUpdaterScriptResource;
    menuUpdaterScriptComponent = kernelNew<IScriptComponent>(ClassID::SCRIPT_COMPONENT);
    if (!menuUpdaterScriptComponent)
        return;
    menuUpdaterScriptComponent->setName("menuUpdaterScriptComponent");
    IScriptEnvironment* environment = menuUpdaterScriptComponent->setResource(menuUpdaterScriptResource);
    if (auto* data = cCindervaleMenuUpdaterScript::dataOf(environment)) {
        data->menuScript = menuScript;
        data->menuScriptEnvironment = menuScriptComponent ? menuScriptComponent->getEnvironment() : nullptr;
    }
    if (dependencyGraph) {
        // The timer and the menu camera are the updater's two sources in the graph; a source added
        // here also needs its removeLink() in killMenuUpdaterScript().
        if (IDependencyNode* timer = kernelNode(ClassID::TIMER))
            dependencyGraph->queueLink(timer, menuUpdaterScriptComponent, 1, 0);
        if (menuCamera)
            dependencyGraph->queueLink(menuCamera, menuUpdaterScriptComponent, 1, 0);
        menuUpdaterScriptComponent->insert(dependencyGraph, 1);
    }
}

// Undoes initMenuUpdaterScript() and may be called again without effect, since both pointers are
// null afterwards.
void cCindervale::killMenuUpdaterScript()
{
    if (menuUpdaterScriptComponent) {
        if (dependencyGraph) {
            if (IDependencyNode* timer = kernelNode(ClassID::TIMER))
                dependencyGraph->removeLink(timer, menuUpdaterScriptComponent);
            if (menuCamera)
                dependencyGraph->removeLink(menuCamera, menuUpdaterScriptComponent);
            // The links and the node leave the graph before the release below, so the graph isn't
            // left with a pointer to a released component.
            menuUpdaterScriptComponent->remove(dependencyGraph);
        }
        releaseObject(menuUpdaterScriptComponent);
        menuUpdaterScriptComponent = nullptr;
    }
    // Deleted after the component that was given it. This also covers a resource whose component
    // was never created.
    delete menuUpdaterScriptResource;
    menuUpdaterScriptResource = nullptr;
}

// The order matters throughout: the updater, the lobby registrations, the menu level and the
// functors all go while the component and its environment still exist, and the component goes
// before its resource.
void cCindervale::killMenuScript()
{
    if (!KV_ASSERT_AS(GAME, menuScriptComponent != nullptr, "menuScriptComponent != NULL")) {
        delete menuScriptResource;
        menuScriptResource = nullptr;
        return;
    }
    // The updater reaches the menu script every frame: it goes first.
    killMenuUpdaterScript();
    if (auto* organizer = kernelSingleton<IOnlineGameOrganizer>(ClassID::ONLINE_GAME_ORGANIZER)) {
        // The check was made by the menu script for its environment, so it is withdrawn before
        // either of them goes.
        organizer->setReceivedCheck(nullptr);
        for (const std::string& name : cCindervaleMenuScript::lobbySharedMembers())
            organizer->unregisterValue(menuScriptComponent->getEnvironment(), name.c_str());
    }
    if (menuScript)
        menuScript->setCursor(nullptr);
    // The menu level and its glyphs go before the script that made them.
    if (tCindervaleMenuScriptData* menu = cindervaleMenuSetUpMenuBlockOf(menuScriptComponent); menu && menuScript)
        menuScript->unloadMenu(menu);
    // Gone even when the script never ran its own kill.
    if (tCindervaleMenuScriptData* menu = cindervaleMenuSetUpMenuBlockOf(menuScriptComponent))
        for (IFunctor** functor : {&menu->applicationInitGameFunctor, &menu->applicationKillGameFunctor}) {
            // Set to null after the delete, so the script's own kill, run later by the component's
            // release, finds nothing to free a second time.
            delete *functor;
            *functor = nullptr;
        }
    if (dependencyGraph) {
        if (IDependencyNode* loop = kernelNode(ClassID::LOOPDEPENDENCYNODE))
            dependencyGraph->removeLink(loop, menuScriptComponent);
        if (IDependencyNode* input = kernelNode(ClassID::INPUT))
            dependencyGraph->removeLink(input, menuScriptComponent);
        menuScriptComponent->remove(dependencyGraph);
    }
    // The component's end runs the script's kill, which frees the block's tables and functors.
    releaseObject(menuScriptComponent);
    menuScriptComponent = nullptr;
    // This pointer came from the component just released, and the race reads through it, so it is
    // cleared at once.
    menuScriptEnvironment = nullptr;
    delete menuScriptResource;
    menuScriptResource = nullptr;
    // The script was obtained from the resource just deleted, so its pointer is dropped too.
    menuScript = nullptr;
}
