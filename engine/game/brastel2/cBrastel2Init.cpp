// cBrastel2: init and kill, and what lives for the whole run.

#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/gameSingletons.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cFileWave.h"
#include "engine/base/tRenderState.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/cWaveBank.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/common/castleCommandLine.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleSetUp.h"
#include "engine/game/common/castleTexts.h"
#include "engine/game/debugHotkeys.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/IRender.h"
#include "engine/render/cDisplay.h"
#include "engine/sound/ISound.h"
#include "engine/window/IWindowComponent.h"

#include <cstdio>
#include <cstring>

namespace {

// The textures that have a version per language, substituted when the language is not English.
const char* const LOCALISED_TEXTURES[] = {
    "/loading_flat", "/Common/powerups/powerup_unlock", "/Common/texts/combo_bonus_new",
    "/Common/texts/youreached", "/Screens/mainmenu/main_menu_text", "/Screens/map/map",
    "/Screens/storyscreen/storyscreen_flat", "/Screens/victory/victory_screen_build", "/Windows/leaderboard_steam",
    "/Windows/monster_info", "/Windows/perfect", "/Windows/tutorials", "/Windows/worldmarkers",
};

// The wave files preloaded into the wave bank, from "sound/<name>.wav".
const char* const WAVE_FILES[] = {
    "ballista_destroyed", "ballista_shoot", "ballista_turn", "batCave", "bird", "bloodBat_death",
    "catapult_shoot", "catapult_trigger", "catapult_turn", "countdown", "darkTower_destroyed",
    "darkTower_shoot", "dragon_death", "dragon_fireball", "gate_dark", "gate_green", "gate_orc", "gopher",
    "lineIntersection", "magicOrb_destroyed", "magicOrb_wave", "magicPowder", "menu_move", "menu_select",
    "orcTower_destroyed", "orcTower_shoot", "player_capture", "player_die", "powerup_1", "powerup_2",
    "powerup_3", "powerup_4", "powerup_5", "powerup_6", "powerup_7", "powerup_8", "powerup_9",
    "powerup_dissolve", "scroll", "shield", "tank", "tower_destroyed", "tower_shoot", "walk_ground",
    "walk_swamp", "walk_water", "letsarb_fire", "letsarb_mirrorEffect", "Zombie",
};
// Breaks the build when the list changes length. A lost comma would otherwise go unseen, since the
// language joins two neighbouring strings into one and the count drops to 48.
static_assert(sizeof(WAVE_FILES) / sizeof(WAVE_FILES[0]) == 49);

constexpr const char* FONTS[] = {"Otari-Bold", "Otari-Bold_simple", "Otari-Bold_yellow"};
constexpr size_t LOAD_LEVEL_NAME_SIZE = 256;

// Goes from display to display object to component slot. Null comes back when the display is null,
// has no object, or the slot holds something other than an IRenderComponent, so callers test the
// result.
IRenderComponent* displayComponent(IDisplay* display)
{
    cDisplayObject* object = display ? display->getDisplayObject() : nullptr;
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

} // namespace

bool cBrastel2::readLoadLevel(const char* commandLine, char* name, size_t size)
{
    return readLoadLevelSwitch(commandLine, name, size);
}

// Brings the game up in dependency order: view and profile first, then shaders and texts, the main
// render target, sound, and last the scripts and menus. Engine services are fetched one at a time,
// and a missing one just skips its part.
void cBrastel2::init(const char* commandLine, IPerspective* newPerspective, IWindowComponent* newView)
{
    takeView(newPerspective, newView);
    viewRenderTarget = view ? view->getRenderTarget() : nullptr;

    // Must precede the full-screen setting, the volumes and both scripts, which all take values or
    // the pointer from profile.
    initProfile();
    createCastleShaders({"flat", "simple", "letsarb"});
    initLocalization();

    if (profile)
        applyFullScreen(profile->getFullScreen() != 0, WIDTH, HEIGHT);

    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER)) {
        mainRenderTarget = renderer->createRenderTarget(0, 0, WIDTH, HEIGHT, IRender::RENDER_TARGET_PLAIN_1);
        if (mainRenderTarget)
            mainRenderTarget->setSortMode(IRenderTarget::SORT_BY_Z);
    }
    // Comes after the creation of the main render target, because the display made here is given
    // that target; earlier it would be left without one.
    initTopTexture(TOP_TEXTURE);
    initCursor("/Common/cursor/cursor");

    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND)) {
        if (cDependencyGraph* graph = dependencyGraph())
            sound->insert(graph, 0);
        sound->setSoundDirectory("sound");
        sound->init();
        if (profile) {
            profile->setSoundVolume(profile->getSoundVolume());
            profile->setMusicVolume(profile->getMusicVolume());
        }
        preloadWaveBank();
    }

    installCaptureArea();
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->registerHotkey(0, screenshotKey, SCREENSHOT_KEY, 0, IInput::EVENT_PRESS, nullptr);

    initFonts();
    initCamera(WIDTH, HEIGHT);
    initMenuScript();
    // Needs initMenuScript to have run, since it passes on the menu script's environment.
    initAchievementScript();
    initMenuSystem();

    char levelName[LOAD_LEVEL_NAME_SIZE];
    // A level named on the command line starts at once and the main menu sequence is not run. The
    // fade-in flag is then set by hand.
    if (readLoadLevel(commandLine, levelName, sizeof(levelName))) {
        initGame(levelName);
        if (levelScriptComponent)
            setParameter<int8_t>(environmentOf(levelScriptComponent), "isGlobalFadeInFinished", 1);
    } else {
        runMenuSequence("initMainMenu");
    }
}

// Takes down what init built, users before the things they use: the scripts and the game go before
// the profile, and the top texture display before the main render target it was given. A second
// call finds profile and mainRenderTarget null and skips those parts.
void cBrastel2::kill()
{
    cDependencyGraph* graph = dependencyGraph();
    // The achievement script goes first because its environment holds a pointer to the menu
    // script's environment.
    destroyScriptComponent(achievementScriptComponent, graph);
    killMenuScript();
    unloadMenu();
    killGame();
    // init leaves profile set, so a null profile means that init has not run or kill already has;
    // the sound system is then left alone.
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND); sound && profile) {
        if (graph)
            sound->remove(graph);
        sound->deinit();
    }
    killMenuSystem();
    unloadCastleFonts();
    killCamera();
    killCursor();
    killTopTexture();
    if (mainRenderTarget) {
        if (graph)
            mainRenderTarget->remove(graph);
        if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER)) {
            renderer->unBindRenderTarget(mainRenderTarget);
            renderer->releaseRenderTarget(mainRenderTarget);
        }
        mainRenderTarget = nullptr;
    }
    if (profile) {
        if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
            input->unregisterHotkey(0, SCREENSHOT_KEY, 0);
    }
    delete profile;
    profile = nullptr;
    removeCaptureArea();
}

void cBrastel2::initProfile()
{
    auto* store = new cBrastel2Profile();
    store->load(PROFILE_FILE);
    profile = store;
}

// Switches textures to the player's language. English is the default: with no language file, no
// __LANG__ entry or the value eng, no replacement is registered and the plain names stay in use.
void cBrastel2::initLocalization()
{
    if (!loadLanguageFile("language.lang"))
        return;
    const char* language = localizedText("__LANG__");
    // Getting the key itself back is taken to mean that the file has no such entry.
    if (std::strcmp(language, "__LANG__") == 0) {
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return;
    }
    if (std::strcmp(language, "eng") == 0)
        return;
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    for (const char* name : LOCALISED_TEXTURES) {
        // The longest name in the list has 37 characters, so with the underscore and the final
        // zero 89 are left for the language; snprintf would cut a longer one, not overrun. For the
        // language ger, /Windows/perfect becomes /Windows/perfect_ger.
        char substitute[128];
        std::snprintf(substitute, sizeof(substitute), "%s_%s", name, language);
        if (materials)
            materials->addMaterialReplacement(name, substitute);
    }
}

// Builds the display that joins the main render target and the texture and hooks it into the
// view's render target. Only the display itself is required: a missing target, shader, graph or
// texture leaves out its own step.
void cBrastel2::initTopTexture(const char* textureName)
{
    auto* display = kernelNew<IDisplay>(ClassID::DISPLAY);
    if (!display)
        return;
    // Stored at once, since killTopTexture finds the display through this member.
    topTextureDisplay = display;
    if (mainRenderTarget)
        display->addRenderTarget(mainRenderTarget);
    if (auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER))
        display->setShader(shaders->getShader("display"));
    display->setRenderState(NO_ZTEST_NO_ZWRITE);
    cDependencyGraph* graph = dependencyGraph();
    IRenderComponent* component = displayComponent(display);
    if (viewRenderTarget && component) {
        viewRenderTarget->addRenderComponent(component);
        if (graph)
            graph->queueLink(component, viewRenderTarget, 1, 0);
    }
    if (auto* textures = kernelSingleton<cTextureLoader>(ClassID::TEXTURE_LOADER))
        topTexture = textures->getTexture(textureName);
    if (topTexture)
        display->addTexture(topTexture);
    if (graph)
        display->insert(graph, 1);
}

// Undoes initTopTexture, unhooking the display before releasing it. Both pointers are cleared once
// their object is given back, so a repeated call does nothing.
void cBrastel2::killTopTexture()
{
    auto* display = dynamic_cast<IDisplay*>(topTextureDisplay);
    if (display) {
        cDependencyGraph* graph = dependencyGraph();
        IRenderComponent* component = displayComponent(display);
        if (viewRenderTarget && component) {
            // The link and the render component come off in the reverse of the order they were
            // added, while both ends still exist.
            if (graph)
                graph->removeLink(component, viewRenderTarget);
            viewRenderTarget->removeRenderComponent(component);
        }
        if (graph) {
            if (cDisplayObject* object = display->getDisplayObject())
                object->remove(graph);
            display->remove(graph);
        }
        releaseObject(display);
        topTextureDisplay = nullptr;
    }
    if (topTexture) {
        if (auto* textures = kernelSingleton<cTextureLoader>(ClassID::TEXTURE_LOADER))
            textures->releaseTexture(topTexture);
        topTexture = nullptr;
    }
}

void cBrastel2::preloadWaveBank()
{
    preloadCastleWaves(WAVE_FILES, sizeof(WAVE_FILES) / sizeof(WAVE_FILES[0]));
}

void cBrastel2::initFonts()
{
    loadCastleFonts("objects", "fonts", FONTS, sizeof(FONTS) / sizeof(FONTS[0]));
}

// The script gets raw pointers to this object and to the profile, so it must be destroyed before
// either; kill does that before it deletes the profile.
void cBrastel2::initMenuScript()
{
    menuScriptComponent = createTimedScript("brastel2MenuScript");
    if (!menuScriptComponent)
        return;
    IScriptEnvironment* environment = menuScriptComponent->getEnvironment();
    setParameter<cBrastel2*>(environment, "brastel2", this);
    setParameter<IBrastel2Profile*>(environment, "profile", profile);
}

void cBrastel2::killMenuScript()
{
    destroyTimedScript(menuScriptComponent);
}

// The component is created and put into the graph once, but the two pointers are written on each
// call, so calling again refreshes them, for instance after the menu script was made anew.
void cBrastel2::initAchievementScript()
{
    if (!achievementScriptComponent) {
        achievementScriptComponent = createScriptComponent("brastel2AchievementScript");
        if (achievementScriptComponent)
            if (cDependencyGraph* graph = dependencyGraph())
                achievementScriptComponent->insert(graph, 1);
    }
    IScriptEnvironment* environment = environmentOf(achievementScriptComponent);
    setParameter<IBrastel2Profile*>(environment, "profile", profile);
    setParameter<IScriptEnvironment*>(environment, "menuScriptEnvironment", environmentOf(menuScriptComponent));
}
