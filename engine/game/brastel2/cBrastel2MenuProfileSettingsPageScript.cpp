/*
 * Fills the current player's page from the profile and lets the player switch difficulty, either
 * there or in a separate choice. Showing the page copies the profile's values into named
 * parameters and tells each difficulty button whether it is the chosen one. A button that receives
 * "onSelectDifficulty" writes the profile and then sends "select" or "unselect" to the whole row,
 * itself included, and those calls move the highlight and the leaf. The scripts hold no C++ state
 * of their own: they meet through the profile pointer and through calls to menu items by name. A
 * handled call returns 1 and an unknown name 0.
 */
#include "engine/game/brastel2/cBrastel2MenuProfileSettingsPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IText.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr int NUM_DIFFICULTIES = IBrastel2Profile::NUM_DIFFICULTIES;
// Indexed by difficulty, so the order has to follow the profile's numbers: 0 is easy, 3 is
// impossible.
constexpr const char* DIFFICULTY_MARKS[NUM_DIFFICULTIES] = {
    "profileSettings_difficultyEasy", "profileSettings_difficultyNormal", "profileSettings_difficultyHard",
    "profileSettings_difficultyImpossible"};

// May be null when no profile is set, so the callers test the result before using it.
IBrastel2Profile* brastel2MenuProfileSettingsPageProfileOf(IScriptEnvironment* environment)
{
    return valueOf<IBrastel2Profile*>(environment, "profile");
}

// Returns the buffer so that the call can stand directly as an argument. The text lasts only until
// the buffer is written again, and onShow reuses one buffer for three names in each round.
const char* numbered(char* buffer, size_t size, const char* format, int number)
{
    std::snprintf(buffer, size, format, number);
    return buffer;
}

// "select" to the button of the difficulty, "unselect" to the others.
void markDifficultyButtons(int chosen)
{
    // Goes through the whole row so that one button stays selected: for 2, the buttons 0, 1 and 3
    // get "unselect" and button 2 gets "select".
    for (int d = 0; d < NUM_DIFFICULTIES; ++d) {
        char id[40];
        callMenuItem(numbered(id, sizeof(id), "profileSettings_difficulty%d", d), d == chosen ? "select" : "unselect");
    }
}

// The difficulty of a call's text: an unsigned byte below 4, or -1 (reported).
int difficultyOf(const char* parameters)
{
    unsigned value = 0;
    // Missing or non-numeric text becomes 255, which the range check below refuses like any other
    // bad number.
    if (!parameters || std::sscanf(parameters, "%u", &value) != 1)
        value = 255;
    // Keeps the low eight bits: "-1" is read as the largest unsigned value and becomes 255, so it
    // is refused too.
    const auto difficulty = static_cast<uint8_t>(value);
    return KV_ASSERT_AS(GAME, difficulty < NUM_DIFFICULTIES, "difficulty < 4") ? difficulty : -1;
}

} // namespace

// ---- the player's page ---------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuProfileSettingsPageScript::createEnvironment()
{
    // Parameters are found by name and read with a fixed type, so a change here must be matched in
    // the valueOf and setParameter calls. "progress0" to "progress3" are written in onShow under
    // names built from "progress%d".
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_INT32, "isPageActive"}, {IScript::SCRIPT_PARAMETER_TEXT, "gender"}, {IScript::SCRIPT_PARAMETER_TEXT, "playername"},
                                   {IScript::SCRIPT_PARAMETER_POINTER, "level"}, {IScript::SCRIPT_PARAMETER_POINTER, "profile"}, {IScript::SCRIPT_PARAMETER_INT32, "progress0"},
                                   {IScript::SCRIPT_PARAMETER_INT32, "progress1"}, {IScript::SCRIPT_PARAMETER_INT32, "progress2"}, {IScript::SCRIPT_PARAMETER_INT32, "progress3"},
                                   {IScript::SCRIPT_PARAMETER_INT32, "isComingFromFinalWin"}, {IScript::SCRIPT_PARAMETER_INT32, "towers"}, {IScript::SCRIPT_PARAMETER_INT32, "monsters"},
                                   {IScript::SCRIPT_PARAMETER_INT32, "powerups"}, {IScript::SCRIPT_PARAMETER_FLOAT, "captures"}, {IScript::SCRIPT_PARAMETER_FLOAT, "distance"}});
}

void cBrastel2MenuProfileSettingsPageScript::init(IScriptEnvironment* environment)
{
    setParameter<int32_t>(environment, "isComingFromFinalWin", 0);
}

void cBrastel2MenuProfileSettingsPageScript::step(IScriptEnvironment* environment)
{
    // The flag may be set while the page is still hidden. The suggestion then waits until onShow
    // has marked the page active.
    if (valueOf<int32_t>(environment, "isPageActive") == 0 || valueOf<int32_t>(environment, "isComingFromFinalWin") != 1)
        return;
    runMenuCommand("setPage", "'msgBoxTryOtherDifficulty', false");
    // Clearing the flag makes the suggestion appear once; otherwise each further step would open
    // the message box again.
    setParameter<int32_t>(environment, "isComingFromFinalWin", 0);
}

// A territory counts with all its castles or not at all, so castles won in an unfinished territory
// add nothing. With territories of 3 and 5 castles and only the first completed, the result is 3 *
// 100 / 8 = 37.
uint8_t cBrastel2MenuProfileSettingsPageScript::progressOf(IBrastel2Profile* profile)
{
    uint32_t total = 0, won = 0;
    for (uint8_t t = 0; t < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES; ++t) {
        total += profile->getNumTerritoryCastles(t);
        if (profile->getTerritoryCompleted(t))
            won += profile->getNumTerritoryCastles(t);
    }
    // Multiplying before dividing keeps the integer division from giving 0 for everything short of
    // complete. The result is rounded down, so 100 means every castle; a campaign without castles
    // gives 0.
    return total ? static_cast<uint8_t>(won * 100u / total) : 0;
}

void cBrastel2MenuProfileSettingsPageScript::onShow(IScriptEnvironment* environment, IBrastel2Profile* profile)
{
    ILevel* level = valueOf<ILevel*>(environment, "level");
    // Remembered because the loop below changes the profile's own difficulty.
    const int32_t current = profile->getDifficulty();
    char name[48];
    for (int d = 0; d < NUM_DIFFICULTIES; ++d) {
        // A button is called only if the level has the mark object for its difficulty.
        if (findLevelObject(level, DIFFICULTY_MARKS[d]))
            callMenuItem(numbered(name, sizeof(name), "profileSettings_difficulty%d", d), d == current ? "select" : "unselect");
        // progressOf takes no difficulty and answers for the one set in the profile, so the
        // profile is switched to each in turn.
        profile->setDifficulty(d);
        const uint8_t progress = progressOf(profile);
        setParameter<int32_t>(environment, numbered(name, sizeof(name), "progress%d", d), progress);
        // The same text names both the level object shown or hidden here and the menu item enabled
        // below; with no progress there is nothing to delete, so both are turned off.
        numbered(name, sizeof(name), "profileSettings_deleteProgress%u", d);
        IObject* progressDeleteObj = findLevelObject(level, name);
        if (KV_ASSERT_AS(GAME, progressDeleteObj != nullptr, "progressDeleteObj != NULL"))
            showLevelObject(level, progressDeleteObj, progress != 0);
        callMenuItem(name, "setEnabled", progress != 0 ? "true" : "false");
    }
    // Without this the profile would be left at the last difficulty of the loop, 3, merely because
    // the page was opened.
    profile->setDifficulty(current);
    setTextParameter(environment, "gender", localizedText(profile->getGender() != 0 ? "Lady" : "Sir"));
    setTextParameter(environment, "playername", profile->getName(IBrastel2Profile::CURRENT_PLAYER));
    setParameter<int32_t>(environment, "towers", profile->getStatInt32Value(0));
    setParameter<int32_t>(environment, "monsters", profile->getStatInt32Value(8));
    setParameter<int32_t>(environment, "powerups", profile->getStatInt32Value(2));
    // The divisor of the average below, which is 0 as long as nothing has been counted: 7 over 2
    // gives 3.5, and 7 over 0 gives 0.
    const int32_t finished = profile->getStatInt32Value(5);
    setParameter<float>(environment, "captures",
                        finished != 0 ? static_cast<float>(profile->getStatInt32Value(4)) / static_cast<float>(finished) : 0.0f);
    setParameter<float>(environment, "distance", profile->getStatFloatValue(0));
    // Set last, when all labels have their values, since step acts on it.
    setParameter<int32_t>(environment, "isPageActive", 1);
}

int cBrastel2MenuProfileSettingsPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        // Without a profile the call still counts as handled, but the page keeps its old values
        // and is not marked active.
        if (IBrastel2Profile* profile = brastel2MenuProfileSettingsPageProfileOf(environment))
            onShow(environment, profile);
        return 1;
    }
    if (std::strcmp(name, "onHide") == 0) {
        setParameter<int32_t>(environment, "isPageActive", 0);
        return 1;
    }
    if (std::strcmp(name, "deleteProgress") == 0) {
        playSoundCue("menu_select");
        int difficulty = 0;
        char rest = 0;
        // The extra %c detects trailing text: "2" converts one item and passes, "2x" converts two
        // and is refused, and empty text converts none.
        if (parameters && std::sscanf(parameters, "%d %c", &difficulty, &rest) == 1) {
            // The message box learns the difficulty before it opens, so that it asks about the
            // right one.
            setParameter<int32_t>(menuItemEnvironment("messageBoxDeleteProgress"), "difficulty", difficulty);
            runMenuCommand("setPage", "'messageBoxDeleteProgress', false");
        } else {
            LOG_DBG(GAME, 1, "Invalid profile ID: %s", parameters ? parameters : "");
        }
        return 1;
    }
    return 0;
}

// ---- a difficulty button -------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuDifficultyButtonScript::createEnvironment()
{
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_INT32, "difficulty"}, {IScript::SCRIPT_PARAMETER_INT32, "isSelected"}, {IScript::SCRIPT_PARAMETER_POINTER, "level"}, {IScript::SCRIPT_PARAMETER_POINTER, "object"},
                                   {IScript::SCRIPT_PARAMETER_POINTER, "highlightObject"}, {IScript::SCRIPT_PARAMETER_POINTER, "leafObject"}, {IScript::SCRIPT_PARAMETER_POINTER, "uvData"},
                                   {IScript::SCRIPT_PARAMETER_POINTER, "profile"}, {IScript::SCRIPT_PARAMETER_POINTER, "text"}});
}

// Needs "difficulty" to be set beforehand, since the highlight's name is built from it. Objects
// not found are reported and stored as null, and callFunction tests for that.
void cBrastel2MenuDifficultyButtonScript::init(IScriptEnvironment* environment)
{
    itemUvData(environment);
    ILevel* level = valueOf<ILevel*>(environment, "level");
    char name[48];
    numbered(name, sizeof(name), "profileSettings_difficulty%uHighlight", valueOf<int32_t>(environment, "difficulty"));
    IObject* highlight = findLevelObject(level, name);
    KV_ASSERT_AS(GAME, highlight != nullptr, "*highlightObject != NULL");
    setParameter<IObject*>(environment, "highlightObject", highlight);
    IObject* leaf = findLevelObject(level, "profileSettings_leaf");
    KV_ASSERT_AS(GAME, leaf != nullptr, "*leafObject != NULL");
    setParameter<IObject*>(environment, "leafObject", leaf);
}

void cBrastel2MenuDifficultyButtonScript::kill(IScriptEnvironment* environment)
{
    releaseItemUvData(environment);
}

int cBrastel2MenuDifficultyButtonScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    if (!name)
        return 0;
    ILevel* level = valueOf<ILevel*>(environment, "level");
    IObject* highlight = valueOf<IObject*>(environment, "highlightObject");
    const int32_t difficulty = valueOf<int32_t>(environment, "difficulty");
    cUvData* uvData = valueOf<cUvData*>(environment, "uvData");
    // Does nothing without UV data, so the calls below need no test of their own.
    auto setV = [uvData](float v) {
        if (uvData)
            uvData->offset[1] = v;
    };
    const bool selected = valueOf<int32_t>(environment, "isSelected") != 0;
    if (std::strcmp(name, "onSelectDifficulty") == 0) {
        const int chosen = difficultyOf(parameters);
        // A refused number changes nothing: no sound, no new selection, and the profile stays as
        // it was.
        if (chosen >= 0) {
            if (IBrastel2Profile* profile = brastel2MenuProfileSettingsPageProfileOf(environment))
                profile->setDifficulty(chosen);
            playSoundCue("menu_select");
            markDifficultyButtons(chosen);
        }
        return 1;
    }
    if (std::strcmp(name, "select") == 0) {
        setParameter<int32_t>(environment, "isSelected", 1);
        // An offset already at HIGHLIGHT_V means that "highlight" has shown the object before. The
        // exact comparison works because the same constant was stored; without UV data the object
        // is simply shown again.
        if (!uvData || uvData->offset[1] != HIGHLIGHT_V)
            showLevelObject(level, highlight, true);
        setV(HIGHLIGHT_V);
        if (highlight) {
            // Only the leaf's height follows the button; its x and z are fixed.
            if (IObject* leaf = valueOf<IObject*>(environment, "leafObject"))
                placeObject(leaf, 395.0f, worldPositionOf(highlight).y, 15.0f);
            // An out-of-range difficulty falls back to the first colour instead of reading past
            // the table.
            const float* colour = COLOURS[difficulty >= 0 && difficulty < 4 ? difficulty : 0];
            colourObject(highlight, colour[0], colour[1], colour[2], colour[3]);
            // The last difficulty has a black highlight, so its text turns gold here and brown
            // again on "unselect".
            if (difficulty == 3)
                colourTextGold(valueOf<IText*>(environment, "text"));
        }
        return 1;
    }
    if (std::strcmp(name, "unselect") == 0) {
        setParameter<int32_t>(environment, "isSelected", 0);
        setV(0.0f);
        if (highlight) {
            showLevelObject(level, highlight, false);
            if (difficulty == 3)
                colourTextBrown(valueOf<IText*>(environment, "text"));
        }
        return 1;
    }
    if (std::strcmp(name, "highlight") == 0) {
        // A selected button ignores hovering, which would otherwise replace its difficulty colour
        // with the hover colour.
        if (!selected) {
            setV(HIGHLIGHT_V);
            if (highlight) {
                showLevelObject(level, highlight, true);
                colourObject(highlight, 0.917647f, 0.839216f, 0.25098f, 1.0f);
            }
        }
        return 1;
    }
    if (std::strcmp(name, "unhighlight") == 0) {
        // The same test keeps the highlight of the selected button visible when the pointer
        // leaves.
        if (!selected && highlight) {
            setV(0.0f);
            showLevelObject(level, highlight, false);
        }
        return 1;
    }
    return 0;
}

// ---- the difficulty choice -----------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuChangeDifficultyPageScript::createEnvironment()
{
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_POINTER, "profile"}});
}

int cBrastel2MenuChangeDifficultyPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "onSelectDifficulty") == 0) {
        const int chosen = difficultyOf(parameters);
        IBrastel2Profile* profile = brastel2MenuProfileSettingsPageProfileOf(environment);
        // Only the profile is written here; unlike the button's call of the same name, this plays
        // no sound and marks no buttons.
        if (chosen >= 0 && profile)
            profile->setDifficulty(chosen);
        return 1;
    }
    if (std::strcmp(name, "onShow") == 0) {
        // Clears what an earlier visit left selected, so these items start unselected on each
        // showing.
        for (int i = 0; i <= 4; ++i) {
            char id[32];
            callMenuItem(numbered(id, sizeof(id), "changeDifficulty%d", i), "unselect");
        }
        return 1;
    }
    return 0;
}
