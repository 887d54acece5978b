/*
 * Enters and leaves the menu around the scripts that are already set up. Entering prepares the
 * render targets, loads the menu level if it isn't loaded yet and picks its opening sequence from
 * the profile, the command line and the options. It then loads the environment and colour display,
 * and gives the game server the menu's script environment. Leaving undoes the environment, colour
 * display and server parts but keeps the loaded mark, so a later entry skips the load and the
 * choice of sequence. If the menu file can't be loaded, entry stops early and a quit is scheduled.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/IPhysics.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/ITexture.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cOptions.h"
#include "engine/base/cReplaySystem.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/render/cCameraSunCascaded_v2.h"
#include "engine/game/cindervale/cCindervaleMenuReader.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/startup.h"
#include "engine/network/IGameServer.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The menu level's groups, in the order they are activated (NULL-terminated).
const char* const MENU_GROUP_NAMES[] = {
    "mainmenu", "options", "controls", "level", "campaing_map_select", "multiplayer", "freeplay", "credits",
    "carsel", "trophy", "achi", "profile", "video", "audio", "gamesettings", "lobby", "icons", "yesno",
    "unlock", "mapshot_names", "message2", nullptr,
};

// The result is null if the component, its environment or the block is absent. initMenu()
// therefore tests the block separately from the script pointer.
tCindervaleMenuScriptData* cindervaleMenuStartStopMenuBlockOf(IScriptComponent* component)
{
    IScriptEnvironment* environment = component ? component->getEnvironment() : nullptr;
    if (!environment || !environment->hasParameter(cCindervaleMenuScript::STRUCT_NAME))
        return nullptr;
    return static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
}

} // namespace

// Reads a join target from the command line, either a lobby number or an address with a port. On
// false the ip, port and lobby arguments keep their old values; byLobby is written in every case.
bool cCindervale::readConnectSwitch(const char* text, uint32_t& ip, uint32_t& port, uint64_t& lobby, bool& byLobby)
{
    byLobby = false;
    if (!text)
        return false;
    // Tested first because "+connect" is also the beginning of "+connect_lobby". A lobby switch
    // without a number fails here and isn't tried as an address.
    if (const char* at = std::strstr(text, "+connect_lobby")) {
        unsigned long long id = 0;
        if (std::sscanf(at, "+connect_lobby %llu", &id) != 1)
            return false;
        lobby = id;
        byLobby = true;
        return true;
    }
    const char* at = std::strstr(text, "+connect");
    int a = 0, b = 0, c = 0, d = 0, p = 0;
    // All five numbers must be read, so an address without a port is refused.
    if (!at || std::sscanf(at, "+connect %d.%d.%d.%d:%d", &a, &b, &c, &d, &p) != 5)
        return false;
    // Each part of the address a byte, the port 16 bits: anything else is no address.
    for (int part : {a, b, c, d})
        if (part < 0 || part > 255)
            return false;
    if (p < 0 || p > 0xFFFF)
        return false;
    // The first part lands in the top byte: parts 1, 2, 3 and 4 give 0x01020304. The casts come
    // before the shifts because a part of 128 or more, shifted by 24, wouldn't fit a signed int.
    ip = static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(b) << 16 | static_cast<uint32_t>(c) << 8 |
         static_cast<uint32_t>(d);
    port = static_cast<uint32_t>(p);
    return true;
}

// Loads the environment named by the menu model. The same ini file is read twice: once as a config
// resource that stays in environmentConfig, and once through a short-lived reader that only
// supplies texture names.
void cCindervale::initMenuEnvironment()
{
    char path[160];
    // Without a menu script the name becomes the literal text "NULL", which leads to an ini path
    // of that name and not to a null pointer.
    std::snprintf(path, sizeof(path), "ini\\environment\\%s.ini",
                  menuScript ? menuScript->getModel().environmentName.c_str() : "NULL");
    // This runs on every menu entry, so a config still held from before is released first.
    releaseObject(environmentConfig);
    environmentConfig = nullptr;
    if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER))
        environmentConfig = loader->load(path);
    // The cameras are added by name before load() runs. A failed load of the config skips this
    // block, but the texture names below are still looked up.
    if (environmentConfig) {
        if (sunCamera)
            environmentConfig->addBaseNamed("sunCamera", dynamic_cast<IBase*>(sunCamera));
        if (splitScreenSunCamera)
            environmentConfig->addBaseNamed("sunCamera", dynamic_cast<IBase*>(splitScreenSunCamera));
        environmentConfig->load();
    }
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!reader)
        return;
    reader->load(path, false);
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    char texturePath[160];
    // The second argument of getText() is the fallback, so an ini file without this entry gives
    // "textures\cubemap_01.kvt".
    std::snprintf(texturePath, sizeof(texturePath), "textures\\%s",
                  reader->getText("reflection_cubemap_texture_filename", "cubemap_01.kvt").c_str());
    if (materials)
        materials->setReflectionTextureName(texturePath);
    if (cubeRenderTarget) {
        if (materials)
            materials->setReflectionTexture(kernelSingleton<ITexture>(ClassID::PLACEHOLDER_TEXTURE1));
        if (mainRenderTarget)
            mainRenderTarget->setSubstituteTexture(cubeRenderTarget->getTexture());
    }
    std::snprintf(texturePath, sizeof(texturePath), "textures\\%s",
                  reader->getText("colorCorrectionTexture_filename", "3d.kvt").c_str());
    if (volumeTextureLoader)
        volumeTextureLoader->getTexture(texturePath);
    // The reader was only needed for the two texture names; unlike environmentConfig it doesn't
    // outlive this method.
    releaseObject(reader);
}

// Brings the menu up, both at program start and on a return to it. Loading and the opening
// sequence depend on menuLoaded; the remaining steps run on each entry that isn't cut short by a
// failed load.
void cCindervale::initMenu()
{
    // The menu is pointed at: its pointer is the system pointer's place in the window from the
    // first move (the game's capture at start, or a race's, would keep it where it was).
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->releaseMouse();
    fillRenderTargetList();
    carLayersForRace = 0;
    initCarRenderLayers();
    if (options)
        options->setActivateDepthOfFieldSetting(0);
    LOG_DBG(GAME, 1, "%s:%d", __func__, __LINE__);
    tCindervaleMenuScriptData* menu = cindervaleMenuStartStopMenuBlockOf(menuScriptComponent);
    if (menuScript) {
        // Handed over on each entry, and on the first one before load() is called.
        menuScript->setActiveGroupNames(MENU_GROUP_NAMES);
        menuScript->setRenderTargetList(renderTargetList);
        menuScript->setCameraContainer(cameraContainer);
    }
    if (!menuLoaded && menuScript && menu) {
        // Without its menu the game shows a black window that takes no key: it says which file
        // it missed and ends.
        if (!menuScript->load(dependencyGraph)) {
            LOG_ERR(GAME, "The menu file <%s> is missing or damaged: the game cannot run without it and ends.",
                    cCindervaleMenuReader::MENU_FILE);
            endOverMissingContent();
            // Leaves before menuLoaded and menuActive are set, so the menu never counts as running
            // while the scheduled quit is pending.
            return;
        }
        menuLoaded = 1;
        const bool skip = options && options->getMenuSkip();
        // The first matching case wins: a restart after changed options, then a connect switch,
        // then a named sequence, then the default. The menu-skip option replaces the last two with
        // "demoSeq" but doesn't override the first two.
        if (profile && profile->takeOptionsChangedRestart()) {
            profile->save();
            menuScript->runLoadSequence("optionsChanged");
        } else if (commandLine && std::strstr(commandLine, "+connect")) {
            uint32_t ip = 0, port = 0;
            uint64_t lobby = 0;
            bool byLobby = false;
            if (readConnectSwitch(commandLine, ip, port, lobby, byLobby)) {
                if (byLobby)
                    LOG_MSG(GAME, "connect to %lld", static_cast<long long>(lobby));
                else
                    LOG_MSG(GAME, "connect to %u.%u.%u.%u:%u", ip >> 24, (ip >> 16) & 0xFF, (ip >> 8) & 0xFF, ip & 0xFF, port);
                menuScript->runLoadSequence("joinToServerFromSteam");
                // Only the target that was named is written: the lobby number, or the address with
                // its port.
                if (byLobby) {
                    menu->lobbyToConnect = lobby;
                } else {
                    menu->serverToConnectIP = ip;
                    menu->serverToConnectPort = port;
                }
            } else {
                // A connect switch that can't be read isn't fatal; the menu opens as it does
                // without a switch.
                menuScript->runLoadSequence(nullptr);
            }
            // The switch acts once.
            std::free(commandLine);
            // Cleared because later entries and other tests look at this pointer. The text must
            // have come from malloc() or a relative, since free() ends it.
            commandLine = nullptr;
        } else if (const char* at = commandLine ? std::strstr(commandLine, "-loadSequence=") : nullptr) {
            // Room for the 128 characters that sscanf may store plus the terminating zero; change
            // the size and the "%128s" together. Reading stops at the first white space, so a
            // sequence name can't contain any.
            char sequence[129] = {};
            if (skip)
                menuScript->runLoadSequence("demoSeq");
            else if (std::sscanf(at, "-loadSequence=%128s", sequence) == 1)
                menuScript->runLoadSequence(sequence);
            else
                menuScript->runLoadSequence(nullptr);
        } else {
            menuScript->runLoadSequence(skip ? "demoSeq" : nullptr);
        }
    }
    LOG_DBG(GAME, 1, "%s:%d", __func__, __LINE__);
    initMenuEnvironment();
    initColorDisplay(menuScript ? menuScript->getModel().environmentName.c_str() : "NULL");
    // The server is given the menu's environment in four places. killMenu() passes null in the
    // same four, so a new one added here has to be matched there.
    if (auto* server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER); server && menuScriptComponent) {
        IScriptEnvironment* environment = menuScriptComponent->getEnvironment();
        server->setServerListEnvironment(environment, 6);
        server->setDisconnectedUsersEnvironment(environment);
        server->setConnectedUsersEnvironment(environment);
        server->setTimeoutUsersEnvironment(environment);
    }
    menuActive = 1;
    if (dependencyGraph)
        dependencyGraph->compress();
    if (menu)
        menu->component = menuScriptComponent;
    if (IPhysics* physics = getPhysics())
        physics->setPaused(0);
}

// Ends the program with exit code 1 when required content is missing. It returns to its caller,
// which must stop its own work, because the quit itself happens later.
void cCindervale::endOverMissingContent()
{
    endingOverMissingContent = true;
    setProgramExitCode(1);
    // The main loop does not run yet: the quit waits for its first pass.
    if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
        scheduler->addCallbackEvent(0, [] {
            // The callback captures nothing and looks the game up when it runs, so a game that is
            // gone by then is simply skipped.
            if (cindervale)
                cindervale->quit();
        }, false);
}

// Counterpart of initMenu(). It leaves the scripts, the menu level and menuLoaded alone; the
// scripts and the level are taken down by killMenuScript().
void cCindervale::killMenu()
{
    if (profile)
        profile->save();
    if (auto* replay = kernelSingleton<cReplaySystem>(ClassID::REPLAY_SYSTEM))
        replay->unregisterAllEntries();
    killColorDisplay();
    releaseObject(environmentConfig);
    // initMenuEnvironment() releases whatever this pointer holds on the next entry, so leaving the
    // old value would release the same object twice.
    environmentConfig = nullptr;
    // The texture goes back through the loader and is not released directly. The pointer is
    // cleared even without a loader.
    if (motionBlurMaskTexture) {
        if (textureLoader)
            textureLoader->releaseTexture(motionBlurMaskTexture);
        motionBlurMaskTexture = nullptr;
    }
    if (auto* server = kernelSingleton<IGameServer>(ClassID::GAME_SERVER)) {
        // Detaches the server from the menu's environment, so it no longer holds a pointer that
        // would dangle once the menu script's component is released.
        server->setServerListEnvironment(nullptr, 6);
        server->setDisconnectedUsersEnvironment(nullptr);
        server->setConnectedUsersEnvironment(nullptr);
        server->setTimeoutUsersEnvironment(nullptr);
    }
    menuActive = 0;
    echoRenderTargets();
}
