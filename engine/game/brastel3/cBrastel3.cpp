/*
 * Builds, starts and tears down the game object for a castle game that plays a single level. The
 * constructor registers the script and struct tables, and init then sets up view, cursor, flash
 * texture, sound, fonts, camera and menu before passing a level name to initGame. That loads the
 * level, links its rules script first and the player second, because the player block receives the
 * rules environment. kill takes the level down before the shared resources, since the script
 * blocks hold plain pointers to the cursor, view and flash texture.
 */
#include "engine/game/brastel3/cBrastel3.h"

#include "engine/base/ICursor.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLevel.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cShaderManager.h"
#include "engine/base/cTransform.h"
#include "engine/base/menu/cMenu.h"
#include "engine/base/tRenderState.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"
#include "engine/game/common/cBrastelCamera.h"
#include "engine/game/common/cBrastelWhiteFlashTexture.h"
#include "engine/game/common/castleCommandLine.h"
#include "engine/game/common/castleGameSetup.h"
#include "engine/game/common/castleLevelScripts.h"
#include "engine/game/common/castleSetUp.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"
#include "engine/window/IWindowComponent.h"

#include <cstring>

namespace {

// The instance getInstance returns: set by the constructor, null again once that same object is
// destroyed.
cBrastel3* brastel3 = nullptr;

// NUM_SCRIPTS sizes this table and the struct table below: a row too many does not compile, but a
// forgotten one leaves a row of null pointers that is still counted at registration. Raise the
// constant together with both tables.
const tCastleScriptRow SCRIPT_ROWS[cBrastel3::NUM_SCRIPTS] = {
    {"brastel3DragonScript", nullptr, makeCastleResource<cBrastel3DragonScriptResource>},
    {"brastel3GameScript", nullptr, makeCastleResource<cBrastel3GameScriptResource>},
    {"brastel3GiantScript", nullptr, makeCastleResource<cBrastel3GiantScriptResource>},
    {"brastel3PlayerControlScript", nullptr, makeCastleResource<cBrastel3PlayerControlScriptResource>},
    {"brastel3TowerScript", nullptr, makeCastleResource<cBrastel3TowerScriptResource>},
    {"brastel3CatapultScript", nullptr, makeCastleResource<cBrastel3CatapultScriptResource>},
};

const tCastleStructRow STRUCT_ROWS[cBrastel3::NUM_SCRIPTS] = {
    {"cBrastel3DragonScriptNativeStruct", makeCastleStruct<cBrastel3DragonScriptNativeStruct>},
    {"cBrastel3GameScriptNativeStruct", makeCastleStruct<cBrastel3GameScriptNativeStruct>},
    {"cBrastel3GiantScriptNativeStruct", makeCastleStruct<cBrastel3GiantScriptNativeStruct>},
    {"cBrastel3PlayerControlScriptNativeStruct", makeCastleStruct<cBrastel3PlayerControlScriptNativeStruct>},
    {"cBrastel3TowerScriptNativeStruct", makeCastleStruct<cBrastel3TowerScriptNativeStruct>},
    {"cBrastel3CatapultScriptNativeStruct", makeCastleStruct<cBrastel3CatapultScriptNativeStruct>},
};

// Counts the terminating zero. DEFAULT_LEVEL takes 18 bytes with its own, so the unchecked strcpy
// in init fits.
constexpr size_t LOAD_LEVEL_NAME_SIZE = 256;

} // namespace

// The name given to the base class has to match the player row in SCRIPT_ROWS.
cBrastel3::cBrastel3() : cCastleGame("brastel3PlayerControlScript")
{
    classId = ClassID::GAME;
    perspective = nullptr;
    view = nullptr;
    KV_ASSERT_AS(GAME, brastel3 == nullptr, "brastel3 == NULL");
    brastel3 = this;
    registerCastleScripts(SCRIPT_ROWS, NUM_SCRIPTS);
    registerCastleStructs(STRUCT_ROWS, NUM_SCRIPTS);
}

cBrastel3::~cBrastel3()
{
    // In a destructor the virtual call resolves to this class's kill, so a game deleted without an
    // explicit kill still gives back what init took.
    kill();
    // A different instance may have taken the pointer since; only its current holder clears it.
    if (brastel3 == this)
        brastel3 = nullptr;
}

cBrastel3* cBrastel3::getInstance()
{
    return brastel3;
}

void cBrastel3::init(const char* commandLine, IPerspective* newPerspective, IWindowComponent* newView)
{
    // Has to come first, as the render target is fetched from view on the next line. Without a
    // view the target stays null, and the later uses here test for that.
    takeView(newPerspective, newView);
    mainRenderTarget = view ? view->getRenderTarget() : nullptr;
    if (mainRenderTarget)
        mainRenderTarget->setSortMode(IRenderTarget::SORT_BY_Z);
    createCastleShaders({"flat", "simple"});
    if (auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL); global && global->isFullScreen())
        goFullScreen();
    initCursor("cursor");
    whiteFlashTexture = createWhiteFlash(WHITE_FLASH_WIDTH, WHITE_FLASH_HEIGHT, &whiteFlashMaterial);
    // The rules play their music through the sound system: it is started here and stopped in kill.
    soundStarted = startCastleSound();
    installCaptureArea();
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setActiveScope(0);
    loadCastleFonts("objects", "fonts", nullptr, 0);
    initCamera(WIDTH, HEIGHT);
    // Cursor and camera must exist by now because the menu is given their pointers.
    if (cMenu* menu = menuSystem()) {
        menu->setCursor(cursor);
        menu->setCamera(camera);
        if (mainRenderTarget)
            menu->addRenderTarget(mainRenderTarget);
        if (cDependencyGraph* graph = dependencyGraph())
            menu->insert(graph, 1);
        // Remembered so that kill detaches from the menu only what was attached here.
        menuInserted = true;
    }

    char levelName[LOAD_LEVEL_NAME_SIZE];
    // Without a level switch on the command line the buffer receives the default name, so initGame
    // gets a filled string either way.
    if (!readLoadLevelSwitch(commandLine, levelName, sizeof(levelName)))
        std::strcpy(levelName, DEFAULT_LEVEL);
    initGame(levelName);
}

void cBrastel3::initGame(const char* levelFile)
{
    auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER);
    cLevel* loaded = loader && levelFile ? loader->loadLevelNow(levelFile, nullptr, nullptr) : nullptr;
    // A missing loader, a null name and a failed load all end here. The level member stays null
    // while the camera, cursor and other resources remain until kill.
    if (!loaded) {
        LOG_ERR(GAME, "Level load failed from <%s>", levelFile ? levelFile : "");
        return;
    }
    level = loaded;
    // The list carries no count and ends at the null entry; without a main target it is simply
    // empty.
    IRenderTarget* targets[] = {mainRenderTarget, nullptr};
    finishCastleLevelLoading(level, nullptr, targets);

    linkLevelRules();
    IScriptEnvironment* rules = environmentOf(levelScriptComponent);
    // The block is null if the level's script is not the rules script, in which case the level
    // goes on without these two links.
    if (tBrastel3GameScriptData* stmp = cBrastel3GameScript::dataOf(rules)) {
        stmp->mainRenderTarget = mainRenderTarget;
        stmp->whiteFlashTexture = whiteFlashTexture;
    }
    // The playable rectangle inside the 1280 x 800 field: x from 138 to 1261 and y from 21 to 780,
    // so 1123 wide and 759 high.
    setGameArea(GAME_AREA_MIN_X, GAME_AREA_MIN_Y, GAME_AREA_MAX_X, GAME_AREA_MAX_Y);
    // Needs the rules component linked above and hands its environment to the player. The opposite
    // link, from rules to player, can only follow once the player exists.
    initPlayerObjectAndScript();
    linkPlayerToRules();
    level->getObject("game/bullet.kvo");
    settleAfterLevelLoad();
    LOG_MSG(GAME, "Level <%s> started.", levelFile);
}

void cBrastel3::initPlayerObjectAndScript()
{
    if (!KV_ASSERT_AS(GAME, levelScriptComponent != nullptr, "levelScriptComponent != NULL"))
        return;
    addPlayerDependent();
    if (!KV_ASSERT_AS(GAME, level != nullptr, "level != NULL"))
        return;
    IObject* object = createPlayerObject({"game/player.kvo", "game/playerCursor.kvo"});
    // Without a player component there is no block to fill, so the start position is not applied
    // either.
    if (!playerControlScriptComponent)
        return;
    tBrastel3PlayerControlScriptData* player =
        cBrastel3PlayerControlScript::dataOf(playerControlScriptComponent->getEnvironment());
    if (!player)
        return;
    player->cursor = cursor;
    player->view = view;
    player->life = 1;
    player->gameScriptEnvironment = environmentOf(levelScriptComponent);
    player->destinationCursorObj = level->duplicateInstanceAutoId("game/playerCursor.kvo", "playerCursor");

    // The start on the level's frame "player"; without one, the origin.
    float position[4] = {0, 0, 0, 0};
    // Three rows of four floats, preset to the identity. The fourth float of each row is skipped
    // below, which is why the second row reads indices 4, 5 and 6.
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    level->getCameraFrame("player", position, rotation, nullptr);
    const glm::vec4 rows[3] = {glm::vec4(rotation[0], rotation[1], rotation[2], 0.0f),
                               glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                               glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
    startPlayerAt(object, player, glm::vec4(position[0], position[1], position[2], 0.0f), rows);
}

void cBrastel3::kill()
{
    // The level goes first: its rules and player blocks still point at the flash texture, render
    // target and cursor released further down.
    killGame();
    stopCastleSound(soundStarted);
    if (cMenu* menu = menuSystem(); menu && menuInserted) {
        if (mainRenderTarget)
            menu->removeRenderTarget(mainRenderTarget);
        if (cDependencyGraph* graph = dependencyGraph())
            menu->remove(graph);
        // The menu lets go of cursor and camera before killCursor and killCamera destroy them,
        // otherwise it would keep dangling pointers.
        menu->setCursor(nullptr);
        menu->setCamera(nullptr);
        menuInserted = false;
    }
    unloadCastleFonts();
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->releaseMouse();
    killCamera();
    destroyWhiteFlash(whiteFlashTexture, whiteFlashMaterial);
    killCursor();
    removeCaptureArea();
}

void cBrastel3::killGame()
{
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        input->setActiveInputComponent(0, IInput::NONE);
    // Done while the level still exists, because the rules component comes from it.
    unlinkLevelRules();
    if (level) {
        if (auto* loader = kernelSingleton<cLevelLoader>(ClassID::LEVEL_LOADER))
            loader->removeLevel(dynamic_cast<cLevel*>(level));
        // Cleared even when no loader was found, so a second call skips the removal.
        level = nullptr;
    }
    // The script component pointers must not outlive the level they were taken from.
    forgetLevelScripts();
    // These replacements are stored by alias in the material manager, not in the level, so
    // removing the level would leave them in force.
    if (auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER))
        for (const char* alias : {"background", "background_b", "background_mask"})
            materials->removeMaterialReplacement(alias);
}
