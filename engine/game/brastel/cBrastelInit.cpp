// cBrastel: init and kill, and what lives for the whole run.

#include "engine/game/brastel/cBrastel.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cFileWave.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cWaveBank.h"
#include "engine/base/menu/cMenu.h"
#include "engine/base/tRenderState.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/common/cBrastelWhiteFlashTexture.h"
#include "engine/game/common/castleCommandLine.h"
#include "engine/game/common/castleGameSetup.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleSetUp.h"
#include "engine/game/common/castleTexts.h"
#include "engine/game/debugHotkeys.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// The waves preloaded at start-up, from "sound/<name>.wav".
constexpr const char* WAVE_FILES[] = {
    "catapult_shoot", "catapult_trigger", "catapult_turn", "countdown",  "dragon_fireball", "magicPowder",
    "menu_move",      "menu_select",      "player_capture", "player_die", "powerup_1",       "powerup_2",
    "powerup_3",      "powerup_4",        "powerup_5",     "powerup_6",  "powerup_7",       "powerup_8",
    "powerup_dissolve", "scroll",         "tower_destroy", "tower_shoot", "letsarb_fire",   "letsarb_egg",
    "letsarb_layegg",
};
// Besides a changed list, this catches a lost comma: two neighbouring literals would silently join
// into one name and the count would drop to 24.
static_assert(sizeof(WAVE_FILES) / sizeof(WAVE_FILES[0]) == 25);

constexpr const char* FONTS[] = {"BASKVILL", "Tahomabd"};
constexpr size_t LOAD_LEVEL_NAME_SIZE = 256;

// The hot keys of scope 0: the developer keys, the texture reload and the invulnerability.
struct tHotkeyRow {
    // Key code and modifiers together identify a row, since unregisterHotkey is given just these
    // two and the scope. That is how 65 can appear twice below, once plain and once with Alt.
    uint16_t keyCode;
    uint8_t modifiers;
    uint32_t events;
    tHotkeyCallback callback;
};
const tHotkeyRow HOTKEYS[] = {
    {67, 0, IInput::EVENT_PRESS, crashReportKey},
    {66, 0, IInput::EVENT_PRESS, toggleInputModeKey},
    {65, 0, IInput::EVENT_PRESS, reloadResourcesKey},
    {64, 0, IInput::EVENT_PRESS, screenshotKey},
    {65, IInput::MODIFIER_ALT, IInput::EVENT_PRESS, reloadTexturesKey},
    {57, 0, IInput::EVENT_HELD, cBrastel::setInvulnerability},
};

} // namespace

// Builds the game in order of dependency. The profile comes first because full screen and the
// sound volumes are read from it; cursor, camera and menu script exist before initMenuSystem hands
// them to the menu. A level named on the command line is then started, or else the main menu.
void cBrastel::init(const char* commandLine, IPerspective* newPerspective, IWindowComponent* newView)
{
    takeView(newPerspective, newView);
    viewRenderTarget = view ? view->getRenderTarget() : nullptr;

    initProfile();
    createCastleShaders({"flat", "simple"});
    applyFullScreen(profile->getFullScreen() != 0, WIDTH, HEIGHT);
    mainRenderTarget = viewRenderTarget;
    if (mainRenderTarget)
        mainRenderTarget->setSortMode(IRenderTarget::SORT_BY_Z);
    initCursor("cursor");
    initWhiteFlash();
    initSound();
    loadLanguageFile("language.lang");
    installCaptureArea();
    registerHotkeys();
    initFonts();
    initCamera(WIDTH, HEIGHT);
    initMenuScript();
    initMenuSystem();

    char levelName[LOAD_LEVEL_NAME_SIZE];
    if (readLoadLevelSwitch(commandLine, levelName, sizeof(levelName)))
        initGame(levelName);
    // Tests the component and not the result of the switch, so a level that was named but failed
    // to load also ends in the menu branch.
    if (levelScriptComponent)
        setParameter<int8_t>(environmentOf(levelScriptComponent), "unpauseGameAtInit", 1);
    // Without a level to start, or when the one named did not load, the menu runs: the window
    // is not left empty.
    else if (cMenu* menu = menuSystem())
        menu->runCommand("runSequence", "initMainMenu");
}

// Takes down what init built. The menu script goes before the profile it points to, and
// killMenuSystem runs before killCamera and killCursor because it takes both out of the menu.
void cBrastel::kill()
{
    killMenuScript();
    // Has to come before killMenuSystem, which clears menuInserted.
    if (cMenu* menu = menuSystem(); menu && menuInserted)
        menu->unload();
    killGame();
    stopCastleSound(soundStarted);
    killMenuSystem();
    // The profile is created early in init, so a null one means there are no fonts of this game to
    // unload. It is nulled below, which makes a second call skip this too.
    if (profile)
        unloadCastleFonts();
    unregisterHotkeys();
    killCamera();
    killWhiteFlash();
    killCursor();
    delete profile;
    profile = nullptr;
    removeCaptureArea();
}

// The game owns the profile and deletes it in kill; the menu script only borrows the pointer.
void cBrastel::initProfile()
{
    profile = new cBrastelProfile();
    profile->load(cBrastelProfile::DATA_FILE_NAME);
}

void cBrastel::initWhiteFlash()
{
    whiteFlashTexture = createWhiteFlash(1024, 1024, &whiteFlashMaterial);
}

void cBrastel::killWhiteFlash()
{
    destroyWhiteFlash(whiteFlashTexture, whiteFlashMaterial);
}

void cBrastel::initSound()
{
    soundStarted = startCastleSound();
    // Without sound the stored volumes stay untouched and no waves are loaded. soundStarted is
    // kept because kill passes it to stopCastleSound.
    if (!soundStarted)
        return;
    // A volume above 100 in the file comes back as 100, and is saved so.
    profile->setSoundVolume(std::min<uint8_t>(profile->getSoundVolume(), 100));
    profile->setMusicVolume(std::min<uint8_t>(profile->getMusicVolume(), 100));
    preloadWaveBank();
}

void cBrastel::preloadWaveBank()
{
    preloadCastleWaves(WAVE_FILES, sizeof(WAVE_FILES) / sizeof(WAVE_FILES[0]));
}

void cBrastel::registerHotkeys()
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input)
        return;
    for (const tHotkeyRow& row : HOTKEYS)
        input->registerHotkey(0, row.callback, row.keyCode, row.modifiers, row.events, nullptr);
    // The rows were registered under scope 0, so that scope is made the active one.
    input->setActiveScope(0);
    hotkeysRegistered = true;
}

// Walks the same table as registerHotkeys, so the two cannot drift apart. The flag makes the call
// do nothing when nothing was registered or when it is repeated.
void cBrastel::unregisterHotkeys()
{
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (!input || !hotkeysRegistered)
        return;
    for (const tHotkeyRow& row : HOTKEYS)
        input->unregisterHotkey(0, row.keyCode, row.modifiers);
    input->releaseMouse();
    hotkeysRegistered = false;
}

void cBrastel::initFonts()
{
    loadCastleFonts("objects", "fonts", FONTS, sizeof(FONTS) / sizeof(FONTS[0]));
}

void cBrastel::initMenuScript()
{
    menuScriptComponent = createTimedScript("brastelMenuScript");
    if (!menuScriptComponent)
        return;
    IScriptEnvironment* environment = menuScriptComponent->getEnvironment();
    // The script gets plain pointers to the game and its profile, so both must outlive the
    // component. kill sees to that by destroying the script first.
    setParameter<cBrastel*>(environment, "brastel", this);
    setParameter<cBrastelProfile*>(environment, "profile", profile);
}

void cBrastel::killMenuScript()
{
    destroyTimedScript(menuScriptComponent);
}

// The menu is a shared object that this game only fills in. Script, cursor, view and camera are
// lent to it and taken back in killMenuSystem.
void cBrastel::initMenuSystem()
{
    cMenu* menu = menuSystem();
    if (!menu)
        return;
    menu->loadMenuXml("menu.xml");
    menu->setMenuScript(menuScriptComponent);
    menu->setCursor(cursor);
    menu->setView(view);
    menu->setCamera(camera);
    if (mainRenderTarget)
        menu->addRenderTarget(mainRenderTarget);
    if (cDependencyGraph* graph = dependencyGraph())
        menu->insert(graph, 1);
    // Set even when there was no dependency graph to insert into, because the pointers lent above
    // must be taken back in either case.
    menuInserted = true;
}

void cBrastel::killMenuSystem()
{
    cMenu* menu = menuSystem();
    if (!menu || !menuInserted)
        return;
    // The target goes with this game; a game made later must not find it in the menu.
    if (mainRenderTarget)
        menu->removeRenderTarget(mainRenderTarget);
    if (cDependencyGraph* graph = dependencyGraph())
        menu->remove(graph);
    // The menu outlives this game, so the lent pointers are cleared before their objects are
    // destroyed or given up.
    menu->setMenuScript(nullptr);
    menu->setCursor(nullptr);
    menu->setView(nullptr);
    menu->setCamera(nullptr);
    menuInserted = false;
}
