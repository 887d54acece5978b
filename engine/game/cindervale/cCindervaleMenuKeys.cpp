/*
 * Turns a key press on the menu into a page action and carries it out. handleKeyEvent finds the
 * action that the active page binds to the key at its active point, then passes it to
 * applyPageRules, which may refuse it, replace it or hand it on to startRaceGate and
 * nextPageRules. A rule that returns false has dealt with the press, including any sound or page
 * change of its own; otherwise the action's sound is played and runCommand performs it. The
 * methods share the menu block taken from the script environment and the activePage and
 * previousPage pointers, which change as pages are set. Fades and depth of field are started
 * before some of the later checks, so a refusal there has to undo them.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cOptions.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cMenuCamera.h"
#include "engine/sound/ISound.h"

#include <cfloat>
#include <cstdlib>
#include <cstring>

namespace {

// Page actions are bound to these codes; keyMatches translates the profile's own control keys to
// them.
constexpr uint16_t KEY_ESC = 1;
constexpr uint16_t KEY_ENTER = 28;
constexpr uint16_t KEY_UP = 200;
constexpr uint16_t KEY_LEFT = 203;
constexpr uint16_t KEY_RIGHT = 205;
constexpr uint16_t KEY_DOWN = 208;

// The index is the first visible list row plus the selected row, so the order here has to be that
// of the track list on the audio page.
const char* const CINDERVALE_MENU_KEYS_MUSIC_TRACKS[8] = {"sound/menu.ogg", "sound/002.ogg", "sound/003.ogg", "sound/004.ogg",
                                     "sound/005.ogg",  "sound/006.ogg", "sound/007.ogg", "sound/008.ogg"};

// Gives null when there is no environment or it doesn't hold the block; handleKeyEvent then
// ignores the key.
tCindervaleMenuScriptData* cindervaleMenuKeysBlockOf(IScriptEnvironment* environment)
{
    if (!environment || !environment->hasParameter(cCindervaleMenuScript::STRUCT_NAME))
        return nullptr;
    return static_cast<tCindervaleMenuScriptData*>(environment->getParameter(cCindervaleMenuScript::STRUCT_NAME));
}

// The cast is unchecked: a name used by an increase or decrease action must refer to an int32_t in
// the environment.
int32_t* cindervaleMenuKeysIntMember(IScriptEnvironment* environment, const char* name)
{
    if (!environment || !name || !environment->hasParameter(name))
        return nullptr;
    return static_cast<int32_t*>(environment->getParameter(name));
}

// Whether the pressed code stands for the action's key, directly or through the profile's
// control keys (an axis bound to both directions of a pair decides by its value).
bool keyMatches(cCindervaleProfile* profile, uint16_t actionKey, uint16_t pressed, float value)
{
    if (pressed == actionKey)
        return true;
    if (!profile)
        return false;
    // Controls 0 and 1 are the up and down pair, 3 and 4 the left and right pair.
    const uint16_t k0 = profile->getControlKey(0), k1 = profile->getControlKey(1);
    const uint16_t k3 = profile->getControlKey(3), k4 = profile->getControlKey(4);
    switch (actionKey) {
    // When one axis is bound to both up and down, a value of 0.2 means up and 0.8 means down,
    // while exactly 0.5 matches neither. With two different keys the value plays no part.
    case KEY_UP: return pressed == k0 && (k0 != k1 || value < 0.5f);
    case KEY_DOWN: return pressed == k1 && (k0 != k1 || value > 0.5f);
    case KEY_LEFT: return pressed == k3 && (k3 != k4 || value < 0.5f);
    case KEY_RIGHT: return pressed == k4 && (k3 != k4 || value > 0.5f);
    // Only codes above 255 can stand in for Enter or Escape. A profile key with a lower code bound
    // to control 5 or 6 therefore doesn't confirm or cancel in the menu.
    case KEY_ENTER: return pressed > 255 && pressed == profile->getControlKey(5);
    case KEY_ESC: return pressed > 255 && pressed == profile->getControlKey(6);
    default: return false;
    }
}

// Falls back to the text itself when there is no kit or no translation, so callers can pass the
// result on without a check. nextPageRules also compares message box lines with it, so both sides
// must go through this function.
const char* cindervaleMenuKeysLocText(const char* text)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    const char* translated = kit ? kit->getLocText(text) : nullptr;
    return translated ? translated : text;
}

} // namespace

// Actions without a sound carry an empty string, which is dropped here so that callers needn't
// test for it.
void cCindervaleMenuScript::playCue(const char* cue)
{
    if (!cue || !*cue)
        return;
    if (auto* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->playSound(cue);
}

// The loop settles which action the key means, stepping over points that can't be chosen; the part
// after it applies the rules and runs the action. The value matters only for keys on a shared
// axis. The action pointer refers into the page's own list, so that list must not be altered while
// the key is handled.
void cCindervaleMenuScript::handleKeyEvent(IScriptEnvironment* environment, uint16_t key, float value)
{
    tCindervaleMenuScriptData* menu = cindervaleMenuKeysBlockOf(environment);
    if (!menu)
        return;
    // A key's choice stands over a pointer move the page was not ready for.
    hoverPending = false;
    processCheatKey(key);
    const tCindervaleMenuAction* action = nullptr;
    // A skip moves past one point; a page has no more points than that to move past.
    uint32_t skips = 0;
    for (;;) {
        // During a sequence a key only raises the keyPressed flag; no page action is looked up.
        if (activeSequence) {
            menu->keyPressed = 1;
            return;
        }
        if (!activePage)
            return;
        // An open input field takes the keys before the page does, so typing can't trigger page
        // actions.
        if (activeInputField) {
            inputFieldHandleKeyEvent(environment, key);
            return;
        }
        // With no active point the id is empty, which still matches actions bound to an empty
        // point id.
        const std::string current = activePage->activePoint ? activePage->activePoint->id : std::string();
        action = nullptr;
        // The first match in the page's order wins, so the order of the actions matters when two
        // share a point and a key.
        for (const tCindervaleMenuAction& candidate : activePage->actions)
            if (candidate.pointId == current && keyMatches(menu->profile, candidate.key, key, value)) {
                action = &candidate;
                break;
            }
        if (!action)
            return;
        // On the campaign page, a step back to the map while the race info box is hidden has
        // nothing to close. It becomes the page's own action for going to MainMenu, and if the
        // page has none the key does nothing.
        if (activePage->name == "Campaign" && action->command == COMMAND_NEXT_POINT &&
            action->parameter == "mapSelect" && !menu->isRaceInfoBoxVisible) {
            const tCindervaleMenuAction* back = nullptr;
            for (const tCindervaleMenuAction& candidate : activePage->actions)
                if (candidate.command == COMMAND_NEXT_PAGE && candidate.parameter == "MainMenu") {
                    back = &candidate;
                    break;
                }
            if (!back)
                return;
            action = back;
        }
        // Only moves between points are subject to skipping; any other command leaves the loop at
        // once and goes to the rules.
        if (action->command != COMMAND_NEXT_POINT)
            break;
        tCindervaleMenuPoint* target = activePage->findPoint(action->parameter);
        if (!KV_ASSERT_AS(GAME, target != nullptr, "pointId < activePage->nPoint"))
            break;
        // The label that shares the target's object tells whether the point can be chosen. A point
        // without one is accepted as it is.
        const tCindervaleMenuLabel* label = activePage->findLabel(target->objectName);
        if (!label)
            break;
        bool empty = false;
        // A label with a format is never taken as empty. For a reference, value is the name of an
        // environment parameter holding the text; a parameter that doesn't exist doesn't count as
        // empty, but one holding "" does.
        if (!label->hasFormat) {
            if (label->hasRefValue) {
                const char* text = environment->hasParameter(label->value.c_str())
                                       ? static_cast<const char*>(environment->getParameter(label->value.c_str()))
                                       : nullptr;
                empty = text && text[0] == '\0';
            } else {
                empty = label->value.empty();
            }
        }
        // An enabled label with text ends the search, and runCommand then makes the move.
        if (!label->disabled && !empty)
            break;
        // Escape doesn't search further for a usable point; it stops at the first unusable target.
        if (key == KEY_ESC)
            return;
        // Ends the search when the points lead round in a circle of unusable ones: on a page with
        // 3 points the fourth skip gives up.
        if (++skips > activePage->points.size())
            return;
        // The unusable point becomes active so that the next pass looks up the same key from
        // there.
        prevActivePagePoint = activePage->activePoint;
        activePage->activePoint = target;
        value = FLT_MAX;
    }

    // Hiding comes first, so a group named in both fields ends up visible.
    if (!action->hideGroup.empty())
        setGroupVisible(menu, action->hideGroup.c_str(), false);
    if (!action->showGroup.empty())
        setGroupVisible(menu, action->showGroup.c_str(), true);

    // Arrow keys that change a value also light up the matching arrow. These three commands are
    // left out because they move the point or leave the page themselves.
    const bool direction = key == KEY_UP || key == KEY_DOWN || key == KEY_LEFT || key == KEY_RIGHT;
    if (direction && action->command != COMMAND_NEXT_POINT && action->command != COMMAND_NEXT_PAGE &&
        action->command != COMMAND_NEXT_LOAD_SEQUENCE && activePage->activePoint) {
        // The new id is the active one cut at the direction word, plus the direction of the key:
        // at "lapsLeft" the right key gives "lapsRight", and "laps" gives the same. Nothing
        // changes if the page has no such point.
        std::string base = activePage->activePoint->id;
        for (const char* cut : {"Left", "Right", "Up", "Down"})
            if (const size_t at = base.find(cut); at != std::string::npos) {
                base.resize(at);
                break;
            }
        base += key == KEY_UP ? "Up" : key == KEY_LEFT ? "Left" : key == KEY_RIGHT ? "Right" : "Down";
        if (base.size() < 64 && activePage->findPoint(base)) {
            setActivePagePoint(menu, base.c_str());
            arrowHighlightTimer = 0.2f;
        }
    }

    bool doubleStep = false;
    // May swap the action for another one, so the sound and the command below have to use the
    // pointer as it stands after this call.
    if (!applyPageRules(environment, menu, action, key, doubleStep))
        return;
    playCue(action->playSound.c_str());
    runCommand(environment, menu, *action);
    // Set by nextPageRules when it has started the map fade; the steps come after runCommand, when
    // the new page is already active.
    if (doubleStep) {
        step(environment);
        step(environment);
    }
}

// Decides whether a "startRaceSeq" action may go ahead. True lets the caller continue with the
// action, which may by then be a different one; false means the press ends here. The checks run
// before anything is written to the profile, so a refused race leaves no used marks.
bool cCindervaleMenuScript::startRaceGate(tCindervaleMenuScriptData* menu, const tCindervaleMenuAction*& action)
{
    cCindervaleProfile* profile = menu->profile;
    const bool carInRange = menu->currCarID >= 0 && menu->currCarID < NUM_CINDERVALE_CARS;
    // Stays 0 without a profile or with a car out of range. With 3 unlocked paints the ids 0 to 2
    // pass and 3 is refused; with 0 even paint 0 is refused.
    const uint8_t paints = profile && carInRange ? profile->getCarNumUnlockedPaint(static_cast<uint8_t>(menu->currCarID)) : 0;
    if (menu->currCarPaintID >= paints) {
        playCue("menutilt");
        return false;
    }
    // On the car page opened from the lobby, Enter confirms the car and doesn't start a race. The
    // replaced action goes back to applyPageRules, where a page change then passes through
    // nextPageRules like any other.
    if (activePage->name == "CarSelect" && menu->carSelectFromLobbyScreen) {
        const tCindervaleMenuAction* back = nullptr;
        for (const tCindervaleMenuAction& candidate : activePage->actions)
            if (candidate.pointId == "back") {
                back = &candidate;
                break;
            }
        // A page without a "back" point: Enter takes the point's own way back, Escape's, which
        // keeps the choice as Escape does.
        constexpr uint16_t ESCAPE_KEY = 1;
        const std::string point = activePage->activePoint ? activePage->activePoint->id : std::string();
        // Runs to the end but takes only the first match, and changes nothing when a "back" point
        // was already found.
        for (const tCindervaleMenuAction& candidate : activePage->actions)
            if (!back && candidate.pointId == point && candidate.key == ESCAPE_KEY &&
                candidate.command == COMMAND_NEXT_PAGE)
                back = &candidate;
        if (!back)
            return false;
        action = back;
        return true;
    }
    // While lobbyStartRace is 0 the press goes to lobbyStartGate instead of the race; once it is
    // set, the remaining checks apply.
    if (activePage->name == "MultiplayerLobby" && menu->lobbyStartRace == 0) {
        lobbyStartGate(menu);
        playCue(action->playSound.c_str());
        return false;
    }
    const bool raceInRange = menu->currRaceID >= 0 && menu->currRaceID < NUM_CAMPAIGN_RACES;
    // The race must be in range here because its id is narrowed to uint8_t for the profile and
    // later used as an index.
    if (!menu->currCarUnlocked || !raceInRange) {
        playCue("menutilt");
        return false;
    }
    if (refuseRaceWithoutTrack(menu))
        return false;
    if (profile) {
        profile->setCampaignRaceUsed(static_cast<uint8_t>(menu->currRaceID));
        profile->setCarUsed(static_cast<uint8_t>(menu->currCarID));
        profile->setCurrentCar(static_cast<uint8_t>(menu->currCarID), static_cast<uint8_t>(menu->currCarPaintID));
    }
    // The table holds zeros past nRaceProperty, which would pass for race type 0, so only listed
    // races are looked up.
    if (menu->gameType == 0 && profile && menu->raceTypes && menu->currRaceID < menu->nRaceProperty) {
        // Each race type here has a tutorial that is shown once per profile, in place of starting
        // the race.
        static const struct {
            int32_t type;
            const char* sequence;
        } TUTORIALS[] = {{11, "tutorSeq_SuddenDeath"}, {2, "tutorSeq_RunOut"}, {1, "tutorSeq_Knockout"}, {0, "tutorSeq_IntroRun"}};
        const int32_t type = menu->raceTypes[menu->currRaceID];
        for (const auto& tutorial : TUTORIALS) {
            if (type != tutorial.type || profile->getRaceModeTutorialShown(static_cast<uint8_t>(tutorial.type)))
                continue;
            // The flag is set and saved before the tutorial runs, so the next press finds it set
            // and goes on to the race.
            profile->setRaceModeTutorialShown(static_cast<uint8_t>(tutorial.type));
            profile->save();
            runLoadSequence(tutorial.sequence);
            playCue(action->playSound.c_str());
            return false;
        }
    }
    return true;
}

// True means the race was refused and the player told; false means go on. It also gives false when
// the race has no entry in the name table, so callers check the range themselves.
bool cCindervaleMenuScript::refuseRaceWithoutTrack(tCindervaleMenuScriptData* menu)
{
    if (!menu->raceNames || menu->currRaceID < 0 || menu->currRaceID >= menu->nRaceProperty)
        return false;
    const char* race = menu->raceNames[menu->currRaceID];
    char path[300];
    // The race's ini names its level, and the level file must exist: a race "hill" with level
    // "dale" needs levels/dale.kvl. If no reader can be created the level stays "NULL" and the
    // race is refused.
    std::snprintf(path, sizeof(path), "ini\\race\\%s.ini", race);
    std::string level = "NULL";
    if (auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER)) {
        reader->load(path, false);
        level = reader->getText("level", "NULL");
        releaseObject(reader);
    }
    // The buffer is used again, so the warning below shows the level's path and not that of the
    // ini.
    std::snprintf(path, sizeof(path), "levels/%s.kvl", level.c_str());
    IFileManager* files = getFileManager();
    // getFileTime serves as the test for existence, with -1 for a file that isn't there.
    if (level != "NULL" && files && files->getFileTime(path) != -1)
        return false;
    LOG_WRN(GAME, "Race <%s> has no track (<%s> is missing): it is not started.", race, path);
    // The map fade the key began would put the box aside.
    stopLoadSequence();
    playCue("menutilt");
    showMessageBox(menu, cindervaleMenuKeysLocText("This race has no track!"), cindervaleMenuKeysLocText(race));
    return true;
}

// The order matters: the race gate comes first because it can turn the action into a page change,
// which the page rules below must still see. Returning false stops the action's sound and its
// command.
bool cCindervaleMenuScript::applyPageRules(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu,
                                           const tCindervaleMenuAction*& action, uint16_t key, bool& doubleStep)
{
    (void)environment;
    if (action->command == COMMAND_NEXT_LOAD_SEQUENCE && action->parameter == "startRaceSeq" &&
        !startRaceGate(menu, action))
        return false;
    // Any action that gets this far on the campaign page closes the open info box and goes back to
    // the map point. Resetting the timer here also affects the check on point changes further
    // down.
    if (menu->isRaceInfoBoxVisible && activePage->name == "Campaign") {
        menu->isRaceInfoBoxShowing = 0;
        menu->raceInfoBoxAnimTimer = 0.0f;
        playCue("menu_atfordul");
        setActivePagePoint(menu, "mapSelect");
    }
    if (action->command == COMMAND_NEXT_PAGE && !nextPageRules(menu, *action, key, doubleStep))
        return false;
    // Nothing to delete in an empty slot: the box says so, without the action's sound or question.
    if (action->command == COMMAND_SHOW_ARE_YOU_SURE_BOX && activePage->name == "Profile" && activePage->activePoint &&
        activePage->activePoint->id == "delete") {
        // Without a profile object, or with a selection beyond the last slot, the slot counts as
        // empty.
        const char* name = menu->profile && menu->selectedProfileID < MAX_CINDERVALE_PROFILE
                               ? menu->profile->getProfileName(static_cast<uint8_t>(menu->selectedProfileID))
                               : nullptr;
        if (!name || !*name) {
            showMessageBox(menu, cindervaleMenuKeysLocText("This is an empty profile!"), "");
            return false;
        }
    }
    if (action->command == COMMAND_NEXT_POINT && activePage->name == "Campaign") {
        // The timer is set to 0 each time the box is opened or closed here, and point changes are
        // refused until it has reached 0.5. The box therefore can't be reversed halfway through
        // its movement.
        if (menu->raceInfoBoxAnimTimer < 0.5f)
            return false;
        if (action->parameter == "raceInfo") {
            // A locked race has no info box to open; the cue answers and the point stays where it
            // is.
            if (!menu->currRaceUnlocked) {
                playCue("menutilt");
                return false;
            }
            menu->isRaceInfoBoxShowing = 1;
            menu->raceInfoBoxAnimTimer = 0.0f;
        } else if (action->parameter == "mapSelect") {
            menu->isRaceInfoBoxShowing = 0;
            menu->raceInfoBoxAnimTimer = 0.0f;
        }
    }
    return true;
}

// Returns true when runCommand should make the page change, and false when the change is refused
// or has already been made here. In the second case the sounds are played here too, because
// handleKeyEvent stops before its own.
bool cCindervaleMenuScript::nextPageRules(tCindervaleMenuScriptData* menu, const tCindervaleMenuAction& action,
                                          uint16_t key, bool& doubleStep)
{
    const std::string& target = action.parameter;
    // The names are copied because activePage and previousPage can point elsewhere once a page has
    // been set below.
    const std::string from = activePage->name;
    const std::string before = previousPage ? previousPage->name : std::string();
    auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS);
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);

    if (target == "MultiplayerLobby")
        resetLobbyMembers(menu);
    // The menu car's lights go out over the server list and come on again back on the main page.
    if (target == "Multiplayer")
        setMenuCarLightsVisible(menu, false);
    // The lobby's rules run before the general ones and can end the page change themselves.
    if (!lobbyPageRules(menu, action, target, from))
        return false;
    // The return from a box or subpage is handled completely in this branch. Every path through it
    // gives false, so runCommand never gets "_PREVPAGE_" as a page name from here.
    if (target == "_PREVPAGE_") {
        playCue(action.playSound.c_str());
        const std::string point = activePage->activePoint ? activePage->activePoint->id : std::string();
        // The action's key is tested and not the pressed one, so a controller button standing for
        // Enter confirms as well.
        if (point == "yes" && action.key == KEY_ENTER)
            onAreYouSureYes(menu);
        // Completes the way out of the video page that the restart notice interrupted. Setting the
        // page directly avoids going through the settings comparison a second time.
        if (point == "ok" && before == "Video" && previousPage->activePoint && previousPage->activePoint->id == "back") {
            setActivePage(menu, "Options");
            return false;
        }
        // Confirmed a profile loaded or created: on to the main menu.
        if (point == "ok" && before == "Profile" && previousPage->activePoint) {
            // The box is recognized by its first line, since other boxes can appear over the same
            // points. Both texts must stay the same as those shown when a profile is loaded or
            // created.
            const std::string& profilePoint = previousPage->activePoint->id;
            if ((profilePoint == "load" && std::strcmp(menu->messageBoxLine0, cindervaleMenuKeysLocText("Profile loaded:")) == 0) ||
                (profilePoint == "create" && std::strcmp(menu->messageBoxLine0, cindervaleMenuKeysLocText("New profile created:")) == 0)) {
                setActivePage(menu, "MainMenu");
                checkNewUnlockedItems();
                playCue("fomenusuhog");
                return false;
            }
        }
        // A box over the lobby confirmed (a notice, or the wait for the host cancelled): the
        // lobby is left for the server list.
        if (point == "ok" && before == "MultiplayerLobby") {
            leaveLobby(menu);
            // The page and its point id are kept before any page is set, so the lobby gets its own
            // point back before the server list opens.
            tCindervaleMenuPage* lobby = previousPage;
            const std::string lobbyPoint = lobby->activePoint ? lobby->activePoint->id : std::string();
            setActivePage(menu, lobby->name.c_str());
            if (!lobbyPoint.empty())
                setActivePagePoint(menu, lobbyPoint.c_str());
            setActivePage(menu, "Multiplayer");
            playCue("fomenusuhog");
            return false;
        }
        // After a box over the campaign the next race is chosen first, so the page opens with it
        // selected.
        if (point == "ok" && before == "Campaign") {
            findNextCampaignRace(menu);
            setActivePage(menu, "Campaign");
            return false;
        }
        if (!previousPage)
            return false;
        // The plain return: the page before, at its own point.
        tCindervaleMenuPage* page = previousPage;
        // Saved before setActivePage and put back after it, so the player returns to the point he
        // left.
        const std::string pagePoint = page->activePoint ? page->activePoint->id : std::string();
        setActivePage(menu, page->name.c_str());
        if (!pagePoint.empty())
            setActivePagePoint(menu, pagePoint.c_str());
        if (previousPage && previousPage->name != "MessageBox2" && menu->menuCamera)
            menu->menuCamera->finishTransition();
        (void)key;
        return false;
    }

    if (target == "MainMenu" && from == "Multiplayer")
        setMenuCarLightsVisible(menu, true);
    if (from == "Achivements")
        hideAchievementIcons();

    // These page changes are covered by the map fade: everything to or from Campaign and FreePlay,
    // the server list except on the way to MainMenu, the create page except into the lobby, and
    // every way out of the lobby.
    const bool fade = from == "Campaign" || target == "Campaign" || from == "FreePlay" || target == "FreePlay" ||
                      (from == "Multiplayer" && target != "MainMenu") ||
                      (from == "MultiplayerCreateGame" && target != "MultiplayerLobby") || from == "MultiplayerLobby";
    if (fade) {
        runLoadSequence("mapFadeSeq");
        doubleStep = true;
        // Campaign to CarSelect gives 0, MainMenu to Campaign gives 1. Refusals below that stay on
        // the old page set it back to 1.
        const bool deep = target == "Campaign" || target == "MultiplayerLobby" || target == "FreePlay" ||
                          target == "MultiplayerCreateGame";
        if (options)
            options->setActivateDepthOfFieldSetting(deep ? 1 : 0);
    } else if (sound && !(!previousPage && from == "Profile" && target == "Options")) {
        sound->playSound("fomenusuhog");
    }

    if ((target == "Campaign" || target == "startRaceSeq") && from == "CarSelect") {
        // Leaving for the lobby keeps the chosen car; the other ways out below restore the
        // profile's car.
        if (menu->carSelectFromLobbyScreen) {
            returnToLobbyWithCar(menu, action);
            return false;
        }
        // The choice is dropped: the profile's car again.
        if (menu->profile) {
            menu->currCarID = menu->profile->getCurrentCar();
            // Cars are numbered in groups of 5 models per type: car 13 is type 2, model 3. The
            // three ids have to be changed together.
            menu->currTypeID = menu->currCarID / 5;
            menu->currModelID = menu->currCarID % 5;
        }
        // The action names Campaign, but a visit begun from free play must end there, so the page
        // is set here.
        if (menu->carSelectFromFreePlay) {
            setActivePage(menu, "FreePlay");
            playCue("menu_select");
            if (activePage)
                playCue(action.playSound.c_str());
            return false;
        }
        homeSelectedRaceBox(menu);
    } else if (target == "Campaign") {
        findNextCampaignRace(menu);
    } else if (target == "CarSelect") {
        // Remembers where the car page was opened from; startRaceGate and the way out above depend
        // on these two flags.
        menu->carSelectFromFreePlay = from == "FreePlay";
        menu->carSelectFromLobbyScreen = from == "MultiplayerLobby";
        // Guards the later reads of raceNames, as currRaceID can lie outside the listed races.
        const bool raceKnown = menu->currRaceID >= 0 && menu->currRaceID < menu->nRaceProperty && menu->raceNames;
        // The lobby shows the first map's races too, and its car page picks the car for the LAN
        // race: only the campaign goes past it.
        if (menu->gameType == 0 && menu->selectedLevelID == 0 && !menu->carSelectFromLobbyScreen) {
            // The first map's races are run with the profile's car, without the car page.
            if (refuseRaceWithoutTrack(menu)) {
                // The fade was already started and depth of field switched off for the car page.
                // refuseRaceWithoutTrack stops the fade, and this brings the setting back.
                if (options)
                    options->setActivateDepthOfFieldSetting(1);
                return false;
            }
            if (menu->profile && menu->currRaceID >= 0 && menu->currRaceID < NUM_CAMPAIGN_RACES) {
                // This route starts the sequence directly and doesn't pass through startRaceGate,
                // so the car, paint and used marks are written here.
                menu->currCarID = menu->profile->getCurrentCar();
                menu->currCarPaintID = menu->profile->getCurrentPaint();
                menu->profile->setCampaignRaceUsed(static_cast<uint8_t>(menu->currRaceID));
                menu->profile->setCarUsed(static_cast<uint8_t>(menu->currCarID));
                menu->profile->setCurrentCar(static_cast<uint8_t>(menu->currCarID),
                                             static_cast<uint8_t>(menu->currCarPaintID));
            }
            if (options && raceKnown)
                options->setRaceName(menu->raceNames[menu->currRaceID]);
            runLoadSequence("startRaceSeq");
            playCue("menu_racestart");
            return false;
        }
        if (menu->carSelectFromLobbyScreen) {
            // In place of START: what Enter (and Escape) do here.
            setLabelText("CarSelect", "carsel_11", cindervaleMenuKeysLocText("BACK TO THE LOBBY"));
        } else {
            // Must be set again on each visit, since an earlier one from the lobby may have left
            // the other text.
            setLabelText("CarSelect", "carsel_11", "START");
            // For a locked race the car page stays closed, and the depth of field and the fade
            // begun above are both undone.
            if (!menu->currRaceUnlocked) {
                if (options)
                    options->setActivateDepthOfFieldSetting(1);
                playCue("menutilt");
                stopLoadSequence();
                return false;
            }
            if (options && raceKnown)
                options->setRaceName(menu->raceNames[menu->currRaceID]);
        }
    } else if (target == "Profile" && from == "Options") {
        // A profile page first shown without a profile had its way back taken away.
        setLabelText("Profile", "profile_10", "BACK");
        setObjectVisible(menu, "menubackplane.064", true);
    } else if (target == "Video") {
        // Loads the video members on entry; the branch below compares them with the profile when
        // the player leaves.
        loadVideoMembers(menu);
    } else if (target == "Options" && from == "Video" && menu->profile) {
        cCindervaleProfile* profile = menu->profile;
        bool changed = false;
        // Pairs each menu value with the profile's stored one and its setter. The stored values
        // are all read before the first setter runs. A new setting that needs a restart belongs in
        // this list as well as in loadVideoMembers.
        const struct {
            int32_t value;
            uint8_t stored;
            void (cCindervaleProfile::*set)(uint8_t);
        } VIDEO[] = {
            {menu->videoResolution, profile->getVideoResolution(), &cCindervaleProfile::setVideoResolution},
            {menu->videoMotionBlur, profile->getVideoMotionBlur(), &cCindervaleProfile::setVideoMotionBlur},
            {menu->videoDOF, profile->getVideoDOF(), &cCindervaleProfile::setVideoDOF},
            {menu->videoShadowDetail, profile->getVideoShadowDetail(), &cCindervaleProfile::setVideoShadowDetail},
            {menu->videoReflectionDetail, profile->getVideoReflectionDetail(), &cCindervaleProfile::setVideoReflectionDetail},
            {menu->videoParticleDetail, profile->getVideoParticleDetail(), &cCindervaleProfile::setVideoParticleDetail},
            {menu->videoDrawDistance, profile->getVideoDrawDistance(), &cCindervaleProfile::setVideoDrawDistance},
        };
        for (const auto& entry : VIDEO)
            if (entry.value != entry.stored) {
                (profile->*entry.set)(static_cast<uint8_t>(entry.value));
                profile->save();
                changed = true;
            }
        // The page change is held back so that the notice can be read; confirming it leads on to
        // Options. With nothing changed the player goes there straight away.
        if (changed) {
            showMessageBox(menu, cindervaleMenuKeysLocText("You have to restart the game"), cindervaleMenuKeysLocText("for changes to take effect!"));
            setRestartPending(true);
            return false;
        }
    } else if (from == "Profile" && menu->profile) {
        if (!previousPage && target == "Options")
            return false;
        const char* name = menu->profile->getProfileName(static_cast<uint8_t>(menu->profile->getActiveProfile()));
        if (!name || !*name) {
            playCue("menutilt");
            return false;
        }
    }
    return true;
}

// Carries out an action that has passed the rules. It makes no checks of its own on pages, races
// or locks, so new restrictions belong in applyPageRules or nextPageRules.
void cCindervaleMenuScript::runCommand(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu,
                                       const tCindervaleMenuAction& action)
{
    const char* parameter = action.parameter.c_str();
    auto* sound = kernelSingleton<ISound>(ClassID::SOUND);
    switch (action.command) {
    case COMMAND_NEXT_POINT:
        setActivePagePoint(menu, parameter);
        break;
    case COMMAND_NEXT_PAGE:
        setActivePage(menu, parameter);
        break;
    case COMMAND_NEXT_LOAD_SEQUENCE:
        runLoadSequence(parameter);
        break;
    case COMMAND_CHANGE_MAP:
        changeMap(menu, parameter);
        break;
    case COMMAND_CHANGE_RACE:
        changeRace(menu, parameter);
        break;
    case COMMAND_CHANGE_CAR:
        changeCarCommand(menu, parameter);
        break;
    case COMMAND_CHANGE_PAINT:
        changePaintCommand(menu, parameter);
        break;
    case COMMAND_CHANGE_TYPE:
        changeTypeCommand(menu, parameter);
        break;
    case COMMAND_CHANGE_MODEL:
        changeModelCommand(menu, parameter);
        break;
    case COMMAND_INCREASE:
    case COMMAND_DECREASE:
        changeNumber(environment, menu, action, action.command == COMMAND_INCREASE);
        break;
    case COMMAND_SELECT_MUSIC_TRACK:
        if (action.parameter == "play") {
            // The first row runs from 0 to 3 and the selection from 0 to 4 in changeNumber, so the
            // last track is 3 + 4 = 7, the end of the list of 8.
            const int32_t index = menu->musicTrackListStartIdx + menu->selectedMusicTrackID;
            if (KV_ASSERT_AS(GAME, index >= 0 && index < 8,
                             "stmp->musicTrackListStartIdx + stmp->selectedMusicTrackID < NUM_MUSIC_TRACK") && sound)
                sound->playMusic(CINDERVALE_MENU_KEYS_MUSIC_TRACKS[index], true);
        } else {
            // Any parameter other than "play" is a row number; text that isn't a number gives row
            // 0.
            menu->selectedMusicTrackID = std::atoi(parameter);
            refreshAudioScreen(menu);
        }
        break;
    case COMMAND_ENTER_CHAT_MESSAGE:
        startChatInput(menu);
        break;
    case COMMAND_CANCEL_CHAT_MESSAGE:
        restorePreviousPagePoint(menu);
        break;
    case COMMAND_SEND_CHAT_MESSAGE:
        sendChatMessage(menu);
        break;
    case COMMAND_SET_READY_FLAG:
        setReadyFlag(environment, parameter);
        break;
    case COMMAND_SHOW_ARE_YOU_SURE_BOX:
        // The parameter is the question itself, translated before it is shown.
        showAreYouSureBox(menu, cindervaleMenuKeysLocText(parameter));
        break;
    case COMMAND_SELECT_PROFILE:
        selectProfile(menu, parameter);
        break;
    case COMMAND_DEFAULT_SETTINGS:
        restoreDefaults(menu, parameter);
        break;
    case COMMAND_REBIND_CONTROL:
        startKeyRebind(menu, parameter);
        break;
    case COMMAND_CHANGE_INPUT_DEVICE:
        changeInputDevice(menu, parameter);
        break;
    default:
        break;
    }
}

// Changes the named number by the action's amount, then brings whatever depends on it up to date.
// The limit is the upper bound when increasing and the lower bound when decreasing.
void cCindervaleMenuScript::changeNumber(IScriptEnvironment* environment, tCindervaleMenuScriptData* menu,
                                         const tCindervaleMenuAction& action, bool increase)
{
    int32_t* number = cindervaleMenuKeysIntMember(environment, action.parameter.c_str());
    if (!KV_ASSERT_AS(GAME, number != nullptr, "numPtr != NULL"))
        return;
    const int32_t amount = action.amount, limit = action.limit;
    // In race type 1 laps and opponents move together, with laps one more than opponents: 1 to 5
    // laps against 0 to 4 opponents. Changing either one changes both.
    const bool knockout = menu->freePlayRaceType == 1;
    if (knockout && (action.parameter == "freePlayLaps" || action.parameter == "freePlayAiPlayers")) {
        int32_t& laps = menu->freePlayLaps;
        int32_t& opponents = menu->freePlayAiPlayers;
        const bool lapsMember = action.parameter == "freePlayLaps";
        if (increase && lapsMember) {
            // From 3 laps and 2 opponents a step of 1 gives 4 and 3. At 5 and 4 the step is
            // refused, and with turnOver set the pair starts again at its low end. The partner
            // always moves by 1, so the pair stays in step only for an amount of 1.
            if (laps + amount <= limit && opponents + 1 <= 4) {
                laps += amount;
                opponents += 1;
            } else if (action.turnOver) {
                laps = action.turnOverVal;
                opponents = 0;
            }
        } else if (increase) {
            if (opponents + amount <= limit && laps + 1 <= 5) {
                opponents += amount;
                laps += 1;
            } else if (action.turnOver) {
                opponents = action.turnOverVal;
                laps = 1;
            }
        } else if (lapsMember) {
            if (laps - amount >= limit && opponents - 1 >= 0) {
                laps -= amount;
                opponents -= 1;
            } else if (action.turnOver) {
                // Stepping down past the low end goes to the fixed top pair and doesn't use
                // turnOverVal, unlike the other branches.
                laps = 5;
                opponents = 4;
            }
        } else {
            if (opponents - amount >= limit && laps - 1 >= 1) {
                opponents -= amount;
                laps -= 1;
            } else if (action.turnOver) {
                opponents = action.turnOverVal;
                laps = 5;
            }
        }
    } else if (increase) {
        // A step that would pass the limit isn't shortened: with amount 10 and limit 100, a value
        // of 95 becomes turnOverVal or stays at 95.
        if (*number + amount <= limit)
            *number += amount;
        else if (action.turnOver)
            *number = action.turnOverVal;
    } else {
        if (*number - amount >= limit)
            *number -= amount;
        else if (action.turnOver)
            *number = action.turnOverVal;
    }

    // The updates below run after every change command, even if the limit kept the number as it
    // was.
    const std::string& name = action.parameter;
    if (name == "trophyListStartIdx") {
        refreshTrophyScreen(menu);
    } else if (name == "freePlayRaceType" && *number == 1) {
        // Switching to type 1 sets up the pairing that the steps above then keep: 3 opponents give
        // 4 laps.
        menu->freePlayLaps = menu->freePlayAiPlayers + 1;
        if (increase)
            if (tCindervaleMenuLabel* label = activePage ? activePage->findLabel("freePlayLaps") : nullptr) {
                label->colour.r = label->colour.g = label->colour.b = 0.5f;
                label->colourChanged = true;
            }
    } else if (name == "lobbyAiNumber") {
        setupLobbyAiPlayers(environment);
    } else if (name == "lobbyRaceType") {
        // The same rule for the lobby: in type 1 the laps follow from the number of AI players.
        if (menu->lobbyRaceType == 1)
            menu->lobbyLapNumber = menu->lobbyAiNumber + 1;
        if (tCindervaleMenuLabel* label = activePage ? activePage->findLabel("lobby_04b") : nullptr) {
            // In type 1 the lap label is disabled, and handleKeyEvent steps over points whose
            // label is disabled, so the laps can't be reached by key. Other types enable it again.
            label->disabled = menu->lobbyRaceType == 1;
            label->colourChanged = true;
        }
    } else if (name.compare(0, 5, "audio") == 0 && menu->profile) {
        menu->profile->setVolumes(static_cast<uint8_t>(menu->audioSoundVol), static_cast<uint8_t>(menu->audioMusicVol));
    } else if (name == "selectedMusicTrackID") {
        // The selection may briefly be -1 or 5, one step outside the five visible rows, to ask for
        // scrolling. From row 4 with the list at 0, a step down the list gives 5, which becomes
        // row 4 with the list at 1, so track 5 is selected. At the ends of the list only the row
        // is put back.
        if (!increase && menu->selectedMusicTrackID == -1) {
            menu->selectedMusicTrackID = 0;
            if (menu->musicTrackListStartIdx > 0)
                --menu->musicTrackListStartIdx;
        } else if (increase && menu->selectedMusicTrackID == 5) {
            menu->selectedMusicTrackID = 4;
            if (menu->musicTrackListStartIdx < 3)
                ++menu->musicTrackListStartIdx;
        }
        refreshAudioScreen(menu);
    } else if (name == "achievementListStartIdx") {
        refreshAchievementScreen(menu);
    }
}
