/*
 * Turns named calls from the menu into changes of button looks, page switches and profile writes.
 * The scripts hold no fields of their own: what they need between calls lives in the environment
 * that createEnvironment lays out and is read back by parameter name. Each callFunction answers 1
 * for a name it knows, even if a missing object or profile left nothing to do, and 0 for an
 * unknown name or a null environment or name. The difficulty page works through its buttons by
 * item name, while the tutorial box writes straight into the map page's environment.
 */
#include "engine/game/brastel/cBrastelMenuNewGameButtonScript.h"

#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/brastelMenuPages.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/render/cRenderComponent.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// The caption's v offset: [isNewGame][selected].
constexpr float CAPTION_V[2][2] = {{0.0029296875f, 0.2841796875f}, {0.90625f, 0.953125f}};

} // namespace

// ---- the new-game button ---------------------------------------------------------------------

IScriptEnvironment* cBrastelMenuNewGameButtonScript::createEnvironment()
{
    // The uvData entry is filled by the first select or unselect call and emptied again by kill,
    // since this button's init does nothing.
    return createCastleEnvironment({{SCRIPT_PARAMETER_POINTER, "level"},
                                    {SCRIPT_PARAMETER_POINTER, "profile"},
                                    {SCRIPT_PARAMETER_INT32, "isNewGame"},
                                    {SCRIPT_PARAMETER_POINTER, "uvData"}});
}

void cBrastelMenuNewGameButtonScript::kill(IScriptEnvironment* environment)
{
    // A null uvData means the button was never selected or unselected, so nothing was attached and
    // there is nothing to detach.
    auto* uvData = valueOf<cUvData*>(environment, "uvData");
    if (!uvData)
        return;
    IObject* button = menuLevelObject(environment, "menu_newGame");
    KV_ASSERT_AS(GAME, button != nullptr, "button != NULL");
    detachUvData(button, uvData);
    // Clearing the entry keeps a later kill from detaching the same data twice and lets a later
    // select attach anew.
    setParameter<cUvData*>(environment, "uvData", nullptr);
}

int cBrastelMenuNewGameButtonScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    const bool select = std::strcmp(name, "select") == 0;
    if (select || std::strcmp(name, "unselect") == 0) {
        auto* uvData = valueOf<cUvData*>(environment, "uvData");
        // Attaching happens once, on first use; later calls reuse the stored pointer.
        if (!uvData) {
            IObject* button = menuLevelObject(environment, "menu_newGame");
            if (!KV_ASSERT_AS(GAME, button != nullptr, "button != NULL"))
                return 1;
            uvData = attachUvData(button);
            setParameter<cUvData*>(environment, "uvData", uvData);
        }
        // Both indices are squeezed to 0 or 1, so any nonzero isNewGame stays inside the 2 by 2
        // table. With isNewGame 1, unselect gives 0.90625 and select gives 0.953125.
        setUvV(uvData, CAPTION_V[intOf(environment, "isNewGame") ? 1 : 0][select ? 1 : 0]);
        return 1;
    }
    if (std::strcmp(name, "onClick") == 0) {
        auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
        // A missing profile counts as an unfinished tutorial, so the click then opens the message
        // box rather than the map.
        if (profile && profile->getTutorialCompleted())
            runMenuCommand("runSequence", "goToMapSeq");
        else
            runMenuCommand("setPage", "'messageBoxSelectTutorial', false");
        return 1;
    }
    return 0;
}

// ---- the tutorial message box ----------------------------------------------------------------

IScriptEnvironment* cBrastelMenuMsgBoxSelectTutorialScript::createEnvironment()
{
    return createCastleEnvironment({{SCRIPT_PARAMETER_POINTER, "profile"}});
}

int cBrastelMenuMsgBoxSelectTutorialScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    if (std::strcmp(name, "setTutorial") == 0) {
        // The choice is handed over through the map page's own territoryId, so that page's
        // environment must exist by now; without it the call changes nothing.
        if (IScriptEnvironment* map = menuItemEnvironment("map"))
            intOf(map, "territoryId") = cBrastelProfile::TUTORIAL_TERRITORY;
        return 1;
    }
    if (std::strcmp(name, "setTutorialCompleted") == 0) {
        if (auto* profile = valueOf<cBrastelProfile*>(environment, "profile"))
            profile->setTutorialCompleted();
        return 1;
    }
    return 0;
}

// ---- the change-difficulty page and its buttons ----------------------------------------------

IScriptEnvironment* cBrastelMenuChangeDifficultyPageScript::createEnvironment()
{
    return createCastleEnvironment({{SCRIPT_PARAMETER_POINTER, "profile"}});
}

int cBrastelMenuChangeDifficultyPageScript::callFunction(IScriptEnvironment* environment, const char* name,
                                                          const char* parameters)
{
    if (!environment || !name)
        return 0;
    if (std::strcmp(name, "onSelectDifficulty") == 0) {
        // The cast to eight unsigned bits comes before the range check, so one comparison also
        // rejects small negatives: "-1" becomes 255 and fails. Null or non-numeric parameters give
        // 0.
        const auto difficulty = static_cast<uint8_t>(parameters ? std::atoi(parameters) : 0);
        if (!KV_ASSERT_AS(GAME, difficulty < 4, "difficulty < 4"))
            return 1;
        auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
        // Difficulty belongs to the current record, not to the profile as a whole. Without a
        // profile or a record the choice is dropped and nothing is saved.
        if (cBrastelProfile::tRecord* record = profile ? profile->getCurrentRecord() : nullptr) {
            record->difficulty = difficulty;
            profile->save();
        }
        return 1;
    }
    if (std::strcmp(name, "onShow") == 0) {
        // Runs to 4 inclusive because the cancel button has a highlight too. Each unselect hides
        // one, so no highlight from an earlier visit stays lit.
        for (int i = 0; i <= 4; ++i) {
            char id[32];
            std::snprintf(id, sizeof(id), "changeDifficulty%d", i);
            callMenuItem(id, "unselect");
        }
        return 1;
    }
    return 0;
}

IScriptEnvironment* cBrastelMenuDifficultyButtonScript::createEnvironment()
{
    IScriptEnvironment* environment = createCastleEnvironment({{SCRIPT_PARAMETER_INT32, "difficulty"},
                                                               {SCRIPT_PARAMETER_POINTER, "level"},
                                                               {SCRIPT_PARAMETER_POINTER, "renderComponent"}});
    // Starts at 4, the cancel entry of HIGHLIGHT_OBJECTS, so a button given no other number still
    // has a valid index when init reads it.
    intOf(environment, "difficulty") = 4;
    return environment;
}

void cBrastelMenuDifficultyButtonScript::init(IScriptEnvironment* environment)
{
    const int32_t difficulty = intOf(environment, "difficulty");
    // The number indexes a five-entry table, so anything outside 0 to 4 must stop here, before the
    // lookup.
    if (difficulty < 0 || difficulty > 4) {
        LOG_ASSERT_TEXT(GAME, "FAILED");
        return;
    }
    setParameter<cRenderComponent*>(environment, "renderComponent",
                                    renderComponentOf(menuLevelObject(environment, HIGHLIGHT_OBJECTS[difficulty])));
}

int cBrastelMenuDifficultyButtonScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    const bool select = std::strcmp(name, "select") == 0;
    if (!select && std::strcmp(name, "unselect") != 0)
        return 0;
    // Select shows the highlight and unselect hides it; a button without a render component
    // accepts both calls silently.
    if (auto* render = valueOf<cRenderComponent*>(environment, "renderComponent"))
        render->setHidden(!select);
    return 1;
}
