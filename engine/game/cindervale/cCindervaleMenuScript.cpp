/*
 * Runs the game's menu from its loading through each frame to its end. load turns the menu text
 * into the model, createEnvironment supplies the zeroed data block, and init fills that block,
 * registers input and publishes the running script. step then decides what a frame does: an active
 * event holds back nearly everything, otherwise the load sequence, the page and the lobby work
 * follow in a fixed order. kill gives back what init took, so the two belong in pairs around the
 * steps. The file-level pointers let code without the block, and the static hot key handler, reach
 * the running menu.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/ICursor.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cOptions.h"
#include "engine/base/IMaterial.h"
#include "engine/base/cMaterialManager.h"
#include "engine/game/cindervale/cCindervaleMenuConfigResource.h"
#include "engine/game/cindervale/cCindervaleMenuReader.h"
#include "engine/game/cindervale/cCindervaleMenuScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/IInputComponent.h"
#include "engine/kernel/IKernelTimer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/startup.h"
#include "engine/render/IRender.h"
#include "engine/render/cMenuCamera.h"
#include "engine/sound/ISound.h"

#include <cfloat>
#include <cstring>

// The menu's globals: the running script (the hot key reads it), the profile, and the tables
// that code without the block reads.
cCindervaleProfile* cindervaleMenuProfile = nullptr;
// These three are borrowed copies of the block's table pointers: init sets them, kill nulls them,
// and nothing is freed through them.
char** cindervaleMenuRaceNames = nullptr;
char** cindervaleMenuCarNames = nullptr;
int32_t* cindervaleMenuRaceShotIds = nullptr;

namespace {

cCindervaleMenuScript* menuScriptInstance = nullptr;

// Gives null both for a missing environment and for one without the block, so callers test the
// result before using it.
tCindervaleMenuScriptData* cindervaleMenuBlockOf(IScriptEnvironment* environment)
{
    if (!environment || !environment->hasParameter(cCindervaleMenuScript::STRUCT_NAME))
        return nullptr;
    return static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
}

// Without a timer a frame counts as 0 seconds, so animations stand still instead of jumping.
float frameSeconds()
{
    auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER);
    return timer ? timer->getDeltaSeconds() : 0.0f;
}

// Grows by dt and starts again at 0 past two seconds.
void advanceTwoSecondTimer(float& timer, float dt)
{
    timer += dt;
    // Exactly 2.0 still stands; 1.99 plus 0.02 gives 2.01 and drops to 0, so the excess is not
    // carried over.
    if (timer > 2.0f)
        timer = 0.0f;
}

} // namespace

// A replaceable function pointer: when it is null, stepRestart takes the same path as for a
// restart that failed.
cCindervaleMenuScript::tRestart cCindervaleMenuScript::restartProgram = requestProgramRestart;

cCindervaleMenuScript::cCindervaleMenuScript()
{
    menuScriptInstance = nullptr;
}

cCindervaleMenuScript::~cCindervaleMenuScript()
{
    // Another script may have become the running one since, and its registration must survive this
    // destructor.
    if (menuScriptInstance == this)
        menuScriptInstance = nullptr;
    for (cNearData* nearData : ownNearData)
        delete nearData;
    freeShotUvRecords();
}

// Expects an empty model, since the reader adds to what is there. The result is false when no text
// can be read or the text is not a whole menu; a cache that cannot be written does not make the
// load fail.
bool cCindervaleMenuScript::load(cDependencyGraph* newGraph)
{
    KV_ASSERT_AS(GAME, model.characterSets.empty(), "nCharacterSet == 0");
    KV_ASSERT_AS(GAME, model.pages.empty(), "nPage == 0");
    KV_ASSERT_AS(GAME, model.loadSequences.empty(), "nLoadSequence == 0");
    graph = newGraph;
    std::string text;
    if (!cCindervaleMenuReader::readMenuText(cCindervaleMenuReader::MENU_FILE, text))
        return false;
    // The reader asks for colours through this callback, which holds a bare pointer to the script;
    // the reader is local, so it cannot outlive it.
    cCindervaleMenuReader reader([this](const std::string& name) { return getMaterialColour(name); });
    if (!reader.read(text, model))
        return false;
    // Only a text that made a whole menu is kept for the next start.
    cCindervaleMenuReader::writeCache(cCindervaleMenuReader::MENU_FILE, text);
    return true;
}

// Looks the name up in the cache first and asks the material manager only once per name.
tCindervaleMenuColour cCindervaleMenuScript::getMaterialColour(const std::string& materialName)
{
    for (const auto& entry : colourCache)
        if (entry.first == materialName)
            return entry.second;
    tCindervaleMenuColour colour;
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    if (IMaterial* material = materials ? materials->getMaterial(materialName.c_str(), -1.0f) : nullptr) {
        // The colours are copied out before the material is released, so nothing here keeps a
        // reference to it.
        colour = {material->getDiffuseR(), material->getDiffuseG(), material->getDiffuseB(), 1.0f};
        materials->releaseMaterial(material);
    }
    // A material that was not found is cached too, with the default colour, so later calls do not
    // search for it again.
    colourCache.emplace_back(materialName, colour);
    return colour;
}

cCindervaleMenuScript* cCindervaleMenuScript::getInstance()
{
    return menuScriptInstance;
}

// Not meant to be called on this script: it reports a failed assertion and answers with no link,
// whatever the argument.
uint32_t cCindervaleMenuScript::getBlocker(uint32_t)
{
    LOG_ASSERT_TEXT(SCRIPT, "FAILED");
    return INVALID_LINK;
}

uint32_t cCindervaleMenuScript::getDependent(uint32_t)
{
    LOG_ASSERT_TEXT(SCRIPT, "FAILED");
    return INVALID_LINK;
}

IScriptEnvironment* cCindervaleMenuScript::createEnvironment()
{
    IScriptEnvironment* environment = createNativeStructEnvironment(STRUCT_NAME);
    if (tCindervaleMenuScriptData* menu = cindervaleMenuBlockOf(environment)) {
        // The whole block is cleared bytewise, so its members must stay plain data. Fields that
        // start with another value have to be set after this line.
        std::memset(menu, 0, sizeof(*menu));
        menu->serverToConnectIP = 0xFFFFFFFFu;
    }
    return environment;
}

void cCindervaleMenuScript::deleteEnvironment(IScriptEnvironment* environment)
{
    releaseObject(environment);
}

// The list ends at its first null entry; a null list just leaves the stored one empty.
void cCindervaleMenuScript::setRenderTargetList(IRenderTarget* const* list)
{
    renderTargetList.clear();
    for (; list && *list; ++list)
        renderTargetList.push_back(*list);
}

void cCindervaleMenuScript::setActiveGroupNames(const char* const* names)
{
    activeGroupNames.clear();
    for (; names && *names; ++names)
        activeGroupNames.emplace_back(*names);
}

void cCindervaleMenuScript::init(IScriptEnvironment* environment)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuBlockOf(environment);
    if (!KV_ASSERT_AS(SCRIPT, menu != nullptr, "menuStruct != NULL"))
        return;
    // A menu started again after a race types its cheats from their start.
    cheats.clear();
    initCheats(menu);
    // step acts on a timer of exactly 1.0, so this start value keeps a race or map change from
    // firing before an animation has run.
    menu->campaignBoxAnimTimer = FLT_MAX;
    menu->raceInfoBoxAnimTimer = FLT_MAX;
    menu->loadedCarID = -1;
    // A cleared block has currCarID 0, which differs from -1, so the first stepPage calls
    // changeCar even though nobody has picked a car.
    menu->prevCurrCarID = -1;
    menu->freePlayLaps = 1;

    cindervaleMenuProfile = menu->profile;
    if (menu->profile) {
        uint8_t effects = 0, music = 0;
        menu->profile->getVolumes(&effects, &music);
        menu->audioSoundVol = effects;
        menu->audioMusicVol = music;
    }
    // The profile's volumes are whole numbers scaled here to fractions, music lower than effects:
    // a stored 80 gives 0.8 for effects and 0.6 for music.
    if (auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS))
        options->setVolumes(0.85f, menu->audioSoundVol * 0.01f, menu->audioMusicVol * 0.0075f);
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        menu->origGlobalVolume = sound->getVolume(0, nullptr);

    auto* config = new cCindervaleMenuConfigResource;
    config->setBase(environment);
    config->load();
    menu->configResource = config;

    inputComponent = new cCindervaleMenuScriptInputComponent;
    inputComponent->setScript(this, environment);
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
        inputComponentIndex = input->registerInputComponent(inputComponent, 0);

    loadCindervaleUnlockTables(menu);

    minicarBlinkPhase = 0.0f;
    minicarBlinkDirection = 1;
    // From here on getInstance and the hide key find this script; before it the key handler
    // returns at once.
    menuScriptInstance = this;
    cachedLevel = nullptr;
    auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    // The hide key is bound only when debug binds are enabled, and hideKeyBound remembers the
    // outcome so that kill unbinds only what was bound.
    if (auto* input = kernelSingleton<IInput>(ClassID::INPUT); input && options && options->getDebugBindsEnabled())
        hideKeyBound = input->registerHotkey(0, toggleMenuHidden, HIDE_KEY, 0, 1, this);

    // Only the pointers are copied: a table allocated anew later would not be seen through these
    // globals.
    cindervaleMenuRaceNames = menu->raceNames;
    cindervaleMenuCarNames = menu->carNames;
    cindervaleMenuRaceShotIds = menu->raceShotIds;
}

// One frame of the menu. The order matters: a page fading out goes on even during an event, while
// an event ends the frame early and leaves the sequence, page, lobby and restart work for a later
// step.
void cCindervaleMenuScript::step(IScriptEnvironment* environment)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuBlockOf(environment);
    if (!menu)
        return;
    const float dt = frameSeconds();
    // The first level seen is kept until the next init; toggleMenuHidden has no block at hand and
    // works on this pointer.
    if (!cachedLevel)
        cachedLevel = menu->level;

    if (lingeringPage)
        stepPageFadeOut(menu, dt);
    if (menu->activeEventType != 0) {
        holdInputForEvent();
        stepActiveEvent(menu);
        // Input goes back only in the step in which the event ended, and the rest of the menu
        // resumes one step later.
        if (menu->activeEventType == 0)
            returnInputAfterEvent(menu);
        return;
    }
    if (activeSequence) {
        if (cursor)
            cursor->setVisible(0);
        stepLoadSequence(menu);
    } else if (cursor && !menu->loopScriptEnvironment) {
        cursor->setVisible(1);
    }
    // A save that failed (in the menu, or at a race's end) is told once the menu stands on a page.
    if (!activeSequence && !menu->loopScriptEnvironment)
        showSaveFailureNotice(menu);
    if (menu->raceInfoBoxAnimTimer == 1.0f) {
        if (const char* race = menu->raceAfterRaceSelectAnim) {
            // The request is cleared before it is carried out: the timer may still stand at 1.0 in
            // the next step, and the change must not run twice.
            menu->raceAfterRaceSelectAnim = nullptr;
            changeRace(menu, race);
        }
        if (const char* map = menu->mapAfterRaceSelectAnim) {
            menu->mapAfterRaceSelectAnim = nullptr;
            changeMap(menu, map);
        }
    }
    if (activePage)
        stepPage(environment, menu, dt);
    else
        advanceTwoSecondTimer(labelBlinkTimer, dt);
    // A mouse move put off earlier is handled once the page stands still, at the position
    // remembered for it.
    if (hoverPending && pageStandsStill(menu))
        handleMouseMove(environment, pendingHoverX, pendingHoverY);
    stepLobbyPages(environment, menu);
    stepLobbyStartRace(menu);

    if (menu->environmentLoaded) {
        if (cMenuCamera* camera = menu->menuCamera)
            camera->setIdleMovement(menu->cameraIdleMovementX, menu->cameraIdleMovementY, menu->cameraIdleMovementSpeed);
        // The flag works once per loaded environment, and is cleared even when there is no camera
        // to receive the idle movement.
        menu->environmentLoaded = 0;
    }
    stepRestart(menu);
    stepMultiplayerLobbyReturn(environment);
}

// Needs an active page on entry, since its name is read without a check. After the input field and
// labels have been stepped, the page is tested again before each use.
void cCindervaleMenuScript::stepPage(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu, float dt)
{
    if (menu->currCarID != menu->prevCurrCarID) {
        // The old car is hidden before changeCar runs, while menuCarData still refers to it.
        if (menu->menuCarData)
            setMenuCarVisible(menu, false);
        changeCar(menu);
    }
    if (activePage->name == "CarSelect") {
        stepMiniCars(menu, dt);
        stepPaintSwatches(menu, dt);
    } else {
        // Outside the car selection the blinking of new cars and paints rests.
        minicarBlinkPhase = paintBlinkPhase = 0.0f;
        minicarBlinkDirection = paintBlinkDirection = 0;
    }
    stepActiveInputField(environment, dt);
    stepPageLabels(environment, activePage);
    if (activePage && activePage->name == "Campaign")
        stepCampaignPage(menu, dt);
    stepRaceShotPulse(menu, dt);
    advanceTwoSecondTimer(labelBlinkTimer, dt);
    if (activePage && arrowHighlightTimer > 0.0f) {
        // While an arrow is highlighted the time runs down; at its end the selection returns from
        // the arrow to the point it belongs to.
        arrowHighlightTimer -= dt;
        if (arrowHighlightTimer <= 0.0f && activePage->activePoint) {
            arrowHighlightTimer = 0.0f;
            std::string id = activePage->activePoint->id;
            size_t at = std::string::npos;
            // The id is cut at the first of these words found, tried in this order: "LapsRight"
            // has no "Left", has "Right" at 4, and so selects "Laps".
            for (const char* cut : {"Left", "Right", "Up", "Down"})
                if ((at = id.find(cut)) != std::string::npos)
                    break;
            if (KV_ASSERT_AS(GAME, at != std::string::npos, "ch != NULL"))
                setActivePagePoint(menu, id.substr(0, at).c_str());
        }
    }
}

// The restart waits until "MessageBox2" is the page before the current one, that is, until that
// box has been left.
void cCindervaleMenuScript::stepRestart(tCindervaleMenuScriptData* menu)
{
    // When there is no previous page object, the name stored on its own decides.
    const std::string before = previousPage ? previousPage->name : previousPageName;
    if (!restartPending || before != "MessageBox2")
        return;
    // Tried once: a restart that cannot start is reported and the menu goes on.
    restartPending = false;
    if (menu->profile) {
        // The mark is set before the save so that the profile is written with it.
        menu->profile->setOptionsChangedRestart();
        menu->profile->save();
    }
    if (restartProgram && restartProgram(nullptr)) {
        // The program runs again once this run has ended through the launcher's usual teardown.
        LOG_MSG(GAME, "Restarting for the new video settings.");
        if (auto* scheduler = kernelSingleton<cScheduler>(ClassID::SCHEDULER))
            scheduler->quit();
        return;
    }
    LOG_ERR(GAME, "The game could not start again for the new video settings: they apply at the next start.");
}

// Undoes init and also copes with a missing block: the input component, hot key and globals are
// then still cleared. The component is unregistered before it is deleted, as the input system
// would otherwise keep a dangling pointer.
void cCindervaleMenuScript::kill(IScriptEnvironment* environment)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuBlockOf(environment);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (input && inputComponent)
        input->unregisterInputComponent(inputComponent);
    inputComponentIndex = 0xFF;
    if (menu) {
        // Pictures and loading screens of a sequence cut short go with the menu.
        deleteImageObject(menu);
        releaseLoadingScreen(menu);
        for (IFunctor** functor : {&menu->applicationInitGameFunctor, &menu->applicationKillGameFunctor}) {
            delete *functor;
            *functor = nullptr;
        }
        releaseObject(menu->configResource);
        menu->configResource = nullptr;
        cCindervaleMenuConfigResource::freeTables(menu);
        freeCindervaleUnlockTables(menu);
    }
    delete inputComponent;
    inputComponent = nullptr;
    cheats.clear();
    if (input && hideKeyBound)
        input->unregisterHotkey(0, HIDE_KEY, 0);
    hideKeyBound = false;
    // The tables behind these pointers have been given up by now, so readers must find null
    // instead of freed memory.
    cindervaleMenuRaceNames = nullptr;
    cindervaleMenuCarNames = nullptr;
    cindervaleMenuRaceShotIds = nullptr;
    cindervaleMenuProfile = nullptr;
    if (menuScriptInstance == this)
        menuScriptInstance = nullptr;
}

// The hot key's callback, which ignores its argument and works on the running script. The same key
// hides and shows, depending on the hidden flag, which keeps its old value until the last line.
void cCindervaleMenuScript::toggleMenuHidden(void*)
{
    cCindervaleMenuScript* script = menuScriptInstance;
    // The key is the digit 8, which a text field takes as typed.
    if (!script || script->activeInputField)
        return;
    // The labels give up their texts while hidden and get them back when shown.
    size_t saved = 0;
    if (!script->hidden)
        script->savedLabels.clear();
    // Saved texts carry no names, only their order: both passes walk pages and labels alike, so
    // the third label saved is the third restored. Labels must not be added or removed in between.
    for (tCindervaleMenuPage& page : script->model.pages)
        for (tCindervaleMenuLabel& label : page.labels) {
            if (script->hidden) {
                // Labels beyond the saved count keep what they have instead of reading past the
                // end.
                if (saved < script->savedLabels.size()) {
                    label.value = script->savedLabels[saved].first;
                    label.hasRefValue = script->savedLabels[saved].second;
                }
                ++saved;
            } else {
                script->savedLabels.emplace_back(label.value, label.hasRefValue);
                label.value.clear();
                label.hasRefValue = false;
            }
        }
    if (ILevel* level = script->cachedLevel) {
        for (uint8_t group = 0; group < level->getNumActiveGroups(); ++group)
            for (uint32_t i = 0; i < level->getNObjectsInGroup(group); ++i) {
                IObject* object = level->getObjectFromGroup(group, i);
                if (!object)
                    continue;
                // The cast gives null for an object whose slot holds no render component; it is
                // then shown or hidden without a colour change.
                auto* drawn = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT));
                const float shade = script->hidden ? 1.0f : 0.0f;
                if (script->hidden)
                    level->showObject(object);
                else
                    level->hideObject(object);
                if (drawn)
                    drawn->setColor(shade, shade, shade, shade);
            }
    }
    // Hiding turns the background full green and showing turns it black; the flag still tells the
    // state before the key press.
    if (auto* renderer = kernelSingleton<IRender>(ClassID::RENDER))
        renderer->setClearColor(0, script->hidden ? 0 : 255, 0);
    // Flipped last, because every branch above reads the old state.
    script->hidden ^= 1;
}
