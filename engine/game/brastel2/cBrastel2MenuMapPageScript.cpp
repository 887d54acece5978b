/*
 * Runs the map page: it refreshes the territory buttons, fades the panel that announces an
 * unlocked powerup, and decides which page or sequence follows. The outcome of a battle arrives
 * through the menu script's block, and onShow hands it on to the button concerned and then clears
 * it. Other scripts are reached by menu item name, either by calling a function or by writing a
 * value into their environment. The active flag ties onShow and onHide together, and step carries
 * on the fade that onShow or "onCloseClick" has started.
 */
#include "engine/game/brastel2/cBrastel2MenuMapPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2MenuScript.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_MENU_MAP_PAGE_STRUCT_NAME = "cBrastel2MenuMapPageScriptNativeStruct";
constexpr uint8_t NUM_TERRITORIES = IBrastel2Profile::NUM_BRASTEL2_TERRITORIES;
// The panel fades in and out over this many seconds.
constexpr float PANEL_FADE_SECONDS = 0.5f;

// Switches whether the close button takes input, which is separate from showing its object; the
// panel code changes both together.
void setCloseEnabled(bool enabled)
{
    callMenuItem("map_powerupClose", "setEnabled", enabled ? "true" : "false");
}

} // namespace

cBrastel2MenuMapPageScriptNativeStruct::cBrastel2MenuMapPageScriptNativeStruct()
    : NativeStruct(BRASTEL2_MENU_MAP_PAGE_STRUCT_NAME, sizeof(tBrastel2MenuMapPageData))
{
    using T = tBrastel2MenuMapPageData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, menuScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, achievementScriptComponent, "IScriptComponent*");
    NATIVE_STRUCT_MEMBER(T, profile, "IBrastel2Profile*");
    NATIVE_STRUCT_MEMBER(T, powerupTitle, "IObject*");
    NATIVE_STRUCT_MEMBER(T, powerupBackground, "IObject*");
    NATIVE_STRUCT_MEMBER(T, powerupClose, "IObject*");
    NATIVE_STRUCT_MEMBER(T, powerupDescriptions, "IObject*[BRASTEL2_NUM_UNLOCKABLE_POWERUPS]");
    NATIVE_STRUCT_MEMBER(T, territoryFlashMask, "int32");
    NATIVE_STRUCT_MEMBER(T, territoryId, "uint8");
    NATIVE_STRUCT_MEMBER(T, castleId, "uint8");
    NATIVE_STRUCT_MEMBER(T, active, "uint8");
    NATIVE_STRUCT_MEMBER(T, powerupFadeState, "uint8");
    NATIVE_STRUCT_MEMBER(T, powerupId, "uint8");
    // Five single-byte fields and these three bytes make eight, which puts the float that follows
    // on a four-byte boundary.
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    NATIVE_STRUCT_MEMBER(T, powerupFadeTimer, "float");
    addTailPadding();
}

cBrastel2MenuMapPageScript::tData* cBrastel2MenuMapPageScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MENU_MAP_PAGE_STRUCT_NAME);
}

// Gives the powerup that a territory unlocks, from 1 to 8, or -1 for a territory that unlocks
// none, such as 3 or 8. Test the sign before narrowing the result: as a uint8_t, -1 would turn
// into 255.
int cBrastel2MenuMapPageScript::powerupOfTerritory(uint8_t territoryId)
{
    switch (territoryId) {
    case 0: return 5;
    case 1: return 4;
    case 2: return 2;
    case 4: return 1;
    case 5: return 8;
    case 6: return 7;
    case 7: return 3;
    case 9: return 6;
    default: return -1;
    }
}

IScriptEnvironment* cBrastel2MenuMapPageScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL2_MENU_MAP_PAGE_STRUCT_NAME);
}

// Looks up the panel's objects once, so that the fade need not search the level each frame, and
// turns the close button off until a panel is shown.
void cBrastel2MenuMapPageScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->powerupTitle = findLevelObject(stmp->level, "map_powerupUnlocked");
    stmp->powerupBackground = findLevelObject(stmp->level, "map_powerupBackground");
    stmp->powerupClose = findLevelObject(stmp->level, "map_powerupClose");
    KV_ASSERT_AS(GAME, stmp->powerupTitle != nullptr, "stmp->powerupTitle != NULL");
    KV_ASSERT_AS(GAME, stmp->powerupBackground != nullptr, "stmp->powerupBackground != NULL");
    KV_ASSERT_AS(GAME, stmp->powerupClose != nullptr, "stmp->powerupClose != NULL");
    setCloseEnabled(false);
    for (int i = 0; i < tData::NUM_UNLOCKABLE_POWERUPS; ++i) {
        char name[40];
        // The number has two digits, so powerup 5 belongs to "map_powerupDescription05". Unlike
        // the three objects above, a description is not asserted.
        std::snprintf(name, sizeof(name), "map_powerupDescription%02d", i);
        stmp->powerupDescriptions[i] = findLevelObject(stmp->level, name);
    }
}

void cBrastel2MenuMapPageScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stepPanelFade(stmp);
    // The whole mask is compared, so a missing bit or an extra one fails the test. The call
    // repeats each frame for as long as the mask stays equal; onShow sets it back to 0.
    if (stmp->territoryFlashMask == ALL_TERRITORIES_FLASHED)
        callScript(stmp->achievementScriptComponent, "setLetThereBeLight", "");
}

// Shows or hides the panel at once, without a fade. Hiding covers all descriptions, as the one on
// view may belong to an earlier powerupId; showing picks the one powerupId names, so set that
// first.
void cBrastel2MenuMapPageScript::showPanel(tData* stmp, bool shown)
{
    showLevelObject(stmp->level, stmp->powerupTitle, shown);
    showLevelObject(stmp->level, stmp->powerupBackground, shown);
    showLevelObject(stmp->level, stmp->powerupClose, shown);
    if (!shown)
        for (IObject* description : stmp->powerupDescriptions)
            showLevelObject(stmp->level, description, false);
    else if (stmp->powerupId < tData::NUM_UNLOCKABLE_POWERUPS)
        showLevelObject(stmp->level, stmp->powerupDescriptions[stmp->powerupId], true);
    setCloseEnabled(shown);
}

// One timer serves both directions: it climbs from 0 to PANEL_FADE_SECONDS while fading in and
// runs back to 0 while fading out, and the opacity follows from it. A panel that is fully shown or
// hidden needs no work.
void cBrastel2MenuMapPageScript::stepPanelFade(tData* stmp)
{
    if (stmp->powerupFadeState != PANEL_FADING_IN && stmp->powerupFadeState != PANEL_FADING_OUT)
        return;
    const float dt = frameSeconds();
    if (stmp->powerupFadeState == PANEL_FADING_IN) {
        stmp->powerupFadeTimer += dt;
        // The state changes here, but the code below still runs once more for this frame and
        // paints the panel at full opacity.
        if (stmp->powerupFadeTimer >= PANEL_FADE_SECONDS)
            stmp->powerupFadeState = PANEL_SHOWN;
    } else {
        stmp->powerupFadeTimer -= dt;
        if (stmp->powerupFadeTimer <= 0.0f) {
            stmp->powerupFadeState = PANEL_HIDDEN;
            // At the end of the fade the objects are hidden and the close button is turned off, so
            // the panel stops taking clicks. The return skips the opacity step, which no longer
            // matters.
            showLevelObject(stmp->level, stmp->powerupTitle, false);
            showLevelObject(stmp->level, stmp->powerupBackground, false);
            showLevelObject(stmp->level, stmp->powerupClose, false);
            if (stmp->powerupId < tData::NUM_UNLOCKABLE_POWERUPS)
                showLevelObject(stmp->level, stmp->powerupDescriptions[stmp->powerupId], false);
            setCloseEnabled(false);
            return;
        }
    }
    // The factor 2 is the inverse of PANEL_FADE_SECONDS and has to change with it. A timer of
    // 0.125 gives 0.25; one that overshoots to 0.51 gives 1.02 and is cut to 1.
    const float alpha = clampUnit(stmp->powerupFadeTimer * 2.0f);
    fadeObject(stmp->powerupTitle, alpha);
    fadeObject(stmp->powerupClose, alpha);
    fadeObject(stmp->powerupBackground, alpha);
    if (stmp->powerupId < tData::NUM_UNLOCKABLE_POWERUPS)
        fadeObject(stmp->powerupDescriptions[stmp->powerupId], alpha);
}

// Brings the map up to date when the page appears: resets the panel and the glows, passes a fresh
// conquest to its territory, opens the panel if a powerup was won, and aims the mouse at the next
// goal.
void cBrastel2MenuMapPageScript::onShow(tData* stmp)
{
    // A second "onShow" without an "onHide" between them does nothing, so it cannot restart the
    // panel or move the mouse.
    if (stmp->active)
        return;
    showPanel(stmp, false);
    cBrastel2MenuScript::tData* menu = cBrastel2MenuScript::dataOf(stmp->menuScriptEnvironment);
    const int32_t difficulty = stmp->profile ? stmp->profile->getDifficulty() : 0;
    for (uint8_t i = 0; i < NUM_TERRITORIES; ++i) {
        char id[32];
        std::snprintf(id, sizeof(id), "territory%d", i);
        IScriptComponent* button = cBrastel2::findMenuItem(id);
        // A territory without a menu item is passed over and the rest are still refreshed.
        if (!button)
            continue;
        IScriptEnvironment* environment = environmentOf(button);
        IObject** glow = parameterOf<IObject*>(environment, "glowObject");
        if (glow && *glow)
            colourObject(*glow, 1.0f, 1.0f, 1.0f, 0.0f);
        if (menu && menu->justConquered && i == menu->territoryId) {
            // Set before the button's own "onShow" is called below, so the flag is already in its
            // environment by then.
            setParameter<bool>(environment, "justConquered", true);
            const int powerup = powerupOfTerritory(i);
            // A territory without a powerup stores 0 rather than a wrapped -1; the test below uses
            // the signed value, so that 0 does not open the panel.
            stmp->powerupId = static_cast<uint8_t>(powerup < 0 ? 0 : powerup);
            // The panel opens for a first conquest of a territory that has a powerup. Powerup 6,
            // which belongs to territory 9, is left out at difficulty 0, and a missing profile
            // counts as difficulty 0.
            if (!menu->wasPreviouslyConquered && powerup >= 0 && !(difficulty == 0 && powerup == 6)) {
                showPanel(stmp, true);
                stmp->powerupFadeTimer = 0.0f;
                stmp->powerupFadeState = PANEL_FADING_IN;
            }
        }
        callScript(button, "onShow", "");
    }
    // Cleared after the loop, which still reads it, so that the next visit to the map does not
    // announce the same conquest again.
    if (menu)
        menu->justConquered = false;
    alignMouseToNextChallengingTerritory(stmp);
    stmp->active = 1;
    stmp->territoryFlashMask = 0;
}

// Picks the lowest-numbered territory that is unlocked but not completed and has its button pull
// the mouse there.
void cBrastel2MenuMapPageScript::alignMouseToNextChallengingTerritory(tData* stmp)
{
    uint8_t territory = 0;
    for (; territory < NUM_TERRITORIES; ++territory) {
        char parameter[8];
        std::snprintf(parameter, sizeof(parameter), "%d", territory);
        // The script of territory 0 answers for every territory, with the number passed as the
        // parameter. Without a profile no territory qualifies.
        if (callMenuItem("territory0", "isTerritoryUnlocked", parameter) == 1 && stmp->profile &&
            !stmp->profile->getTerritoryCompleted(territory))
            break;
    }
    // Nothing found, for instance because all are completed: the last territory is taken.
    if (territory >= NUM_TERRITORIES)
        territory = NUM_TERRITORIES - 1;
    char id[32], parameter[8];
    std::snprintf(id, sizeof(id), "territory%d", territory);
    std::snprintf(parameter, sizeof(parameter), "%d", territory);
    callMenuItem(id, "alignMouseToTerritory", parameter);
}

// Offers the choice of castle for a completed territory with more than one castle. In all other
// cases, a missing profile included, castle 0 is set and the territory starts directly.
void cBrastel2MenuMapPageScript::selectCastleIfNecessary(tData* stmp)
{
    IBrastel2Profile* profile = stmp->profile;
    if (profile && stmp->territoryId < NUM_TERRITORIES && profile->getTerritoryCompleted(stmp->territoryId) &&
        profile->getNumTerritoryCastles(stmp->territoryId) > 1) {
        runMenuCommand("setPage", "'castleSelect', false");
        return;
    }
    stmp->castleId = 0;
    runMenuCommand("runSequence", "startTerritory");
}

// The pending land type is kept in the environment of the "newLandType" page, where -1 means that
// there is nothing to show. The parameter "true" opens the page regardless, with type 0; anything
// else, null included, opens it if a type is pending.
void cBrastel2MenuMapPageScript::showNewLandTypeIfNeeded(const char* parameters)
{
    IScriptEnvironment* page = menuItemEnvironment("newLandType");
    int32_t* newLandType = parameterOf<int32_t>(page, "newLandType");
    if (!newLandType)
        return;
    if (parameters && std::strcmp(parameters, "true") == 0) {
        *newLandType = 0;
        runMenuCommand("setPage", "'newLandType', false");
    } else if (*newLandType != -1) {
        runMenuCommand("setPage", "'newLandType', false");
    }
}

// Opens the story for as long as territory 0 is not completed; without a profile it does nothing.
void cBrastel2MenuMapPageScript::showStoryIfNeeded(tData* stmp)
{
    if (!stmp->profile || stmp->profile->getTerritoryCompleted(0))
        return;
    runMenuCommand("setPage", "'story', false");
}

// Starts the animation by setting the timer in the button's environment. The territory comes from
// the menu's block, not from this page's territoryId, and has to be completed. It can still be
// read after onShow, which clears justConquered but leaves the number alone.
void cBrastel2MenuMapPageScript::startConqueringAnimation(tData* stmp)
{
    cBrastel2MenuScript::tData* menu = cBrastel2MenuScript::dataOf(stmp->menuScriptEnvironment);
    if (!menu || !stmp->profile || menu->territoryId >= NUM_TERRITORIES ||
        !stmp->profile->getTerritoryCompleted(menu->territoryId))
        return;
    char id[32];
    std::snprintf(id, sizeof(id), "territory%d", menu->territoryId);
    float* fadeInTimer = parameterOf<float>(menuItemEnvironment(id), "fadeInTimer");
    if (KV_ASSERT_AS(GAME, fadeInTimer != nullptr, "fadeInTimer != NULL"))
        *fadeInTimer = 1.4f;
}

// Answers 1 for a name it handled, 0 for an unknown name or a missing block, and -1 for a key that
// "backButtonOnKey" does not use.
int cBrastel2MenuMapPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        onShow(stmp);
    } else if (std::strcmp(name, "onHide") == 0) {
        // Lets the next "onShow" do its full work again.
        stmp->active = 0;
        stmp->powerupFadeTimer = 0.0f;
    } else if (std::strcmp(name, "onCloseClick") == 0) {
        stmp->powerupFadeState = PANEL_FADING_OUT;
        // Closing during the fade-in goes on from the opacity reached: at 0.2 seconds the panel
        // fades out from 0.4. A timer of exactly 0 would end the fade on the next step, so it is
        // given the full half second.
        if (stmp->powerupFadeTimer == 0.0f)
            stmp->powerupFadeTimer = PANEL_FADE_SECONDS;
    } else if (std::strcmp(name, "alignMouseToNextChallangingTerritory") == 0) {
        alignMouseToNextChallengingTerritory(stmp);
    } else if (std::strcmp(name, "backButtonOnKey") == 0) {
        // A null or non-numeric parameter becomes 0, which is not among the accepted codes.
        const int key = parameters ? std::atoi(parameters) : 0;
        const bool direction = key == 200 || key == 203 || key == 205 || key == 208 || (key >= 450 && key <= 457) ||
                               (key >= 480 && key <= 483);
        if (!direction)
            return -1;
        alignMouseToNextChallengingTerritory(stmp);
    } else if (std::strcmp(name, "selectCastleIfNecessary") == 0) {
        selectCastleIfNecessary(stmp);
    } else if (std::strcmp(name, "showNewLandTypeIfNeeded") == 0) {
        showNewLandTypeIfNeeded(parameters);
    } else if (std::strcmp(name, "showStoryIfNeeded") == 0) {
        showStoryIfNeeded(stmp);
    } else if (std::strcmp(name, "startConqueringAnimation") == 0) {
        startConqueringAnimation(stmp);
    } else {
        return 0;
    }
    return 1;
}
