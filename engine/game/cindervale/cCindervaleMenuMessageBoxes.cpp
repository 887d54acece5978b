// The menu's notice and question boxes, and the typed cheats that open the active profile's cars,
// races and paints.
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"

#include <cstdio>
#include <cstring>
#include <string>

namespace {

constexpr const char* MESSAGE_BOX = "MessageBox2";
constexpr const char* QUESTION_BOX = "AreYouSureBox";
// The label of the notice box's button.
constexpr const char* BUTTON_LABEL = "message2_03";
// The wait for the host after a LAN race, in seconds.
constexpr float HOST_WAIT_SECONDS = 20.0f;

// A member of 64 bytes takes the first 63 characters of the text.
template <size_t N> void copyCut(char (&member)[N], const char* text)
{
    std::snprintf(member, N, "%s", text ? text : "");
}

struct tCheatTarget {
    cCindervaleMenuScript* script;
    tCindervaleMenuScriptData* menu;
    cCindervaleProfile* profile;
};

// The call-back's arguments; no profile: nothing to open, and no box that says otherwise.
bool cheatTarget(void* script, void* menu, const char* cheat, tCheatTarget& target)
{
    target.script = static_cast<cCindervaleMenuScript*>(script);
    target.menu = static_cast<tCindervaleMenuScriptData*>(menu);
    target.profile = target.menu ? target.menu->profile : nullptr;
    if (target.script && target.profile)
        return true;
    LOG_WRN(GAME, "Cheat %s: there is no profile to change.", cheat);
    return false;
}

// After a wrong character, how much of the code is typed: the longest end of what was typed,
// that character included, that begins the code. A code typed right after another, or again
// after a slip, starts on the character that broke the match.
uint8_t restartedCheatPosition(const std::string& code, uint8_t position, char c)
{
    const std::string typed = code.substr(0, position) + c;
    for (size_t length = position; length > 0; --length)
        if (typed.compare(typed.size() - length, length, code, 0, length) == 0)
            return static_cast<uint8_t>(length);
    return 0;
}

} // namespace

// ---- boxes -------------------------------------------------------------------------------------

void cCindervaleMenuScript::openBoxPage(tCindervaleMenuScriptData* menu, const char* pageName)
{
    pointBoxesValid = false;
    if (!model.findPage(pageName)) {
        LOG_WRN(GAME, "menu.xml has no page %s: the box is not shown.", pageName);
        return;
    }
    // Opened again while it is shown, or over the other box: the player must still get back to
    // the page that opened the first box, not into a loop between boxes.
    const bool overBox = activePage && (activePage->name == MESSAGE_BOX || activePage->name == QUESTION_BOX);
    if (activePage && activePage->name == pageName)
        return;
    tCindervaleMenuPage* opener = previousPage;
    setActivePage(menu, pageName);
    if (overBox)
        previousPage = opener;
}

void cCindervaleMenuScript::showMessageBox(tCindervaleMenuScriptData* menu, const char* line0, const char* line1)
{
    if (!menu)
        return;
    playCue("menu_unlockpopup");
    setLabelText(MESSAGE_BOX, BUTTON_LABEL, "OK");
    openBoxPage(menu, MESSAGE_BOX);
    noticeShown = true;
    copyCut(menu->messageBoxLine0, line0);
    copyCut(menu->messageBoxLine1, line1);
}

void cCindervaleMenuScript::showDamagedProfilesNotice(tCindervaleMenuScriptData* menu)
{
    cCindervaleProfile* profile = menu ? menu->profile : nullptr;
    if (!profile || profile->damagedCopy.empty())
        return;
    showMessageBox(menu, cindervaleLocText("ProfilesDamaged"), cindervaleLocText("ProfilesKeptAsDamaged"));
    profile->damagedCopy.clear();
}

void cCindervaleMenuScript::showSaveFailureNotice(tCindervaleMenuScriptData* menu)
{
    cCindervaleProfile* profile = menu ? menu->profile : nullptr;
    // Told over a page of the menu, not over a box the player still has to answer.
    if (!profile || !activePage || activePage->name == MESSAGE_BOX || activePage->name == QUESTION_BOX)
        return;
    if (profile->takeSaveFailure())
        showMessageBox(menu, cindervaleLocText("ProfilesNotSaved"), cindervaleLocText("ProfilesNotSavedWhy"));
}

void cCindervaleMenuScript::showCancelPopup(tCindervaleMenuScriptData* menu)
{
    if (!menu)
        return;
    playCue("menu_unlockpopup");
    setLabelText(MESSAGE_BOX, BUTTON_LABEL, "CANCEL");
    openBoxPage(menu, MESSAGE_BOX);
    noticeShown = false;
}

void cCindervaleMenuScript::showWaitingForHostPopup(tCindervaleMenuScriptData* menu)
{
    if (!menu)
        return;
    if (!activePage || activePage->name != MESSAGE_BOX) {
        setLabelText(MESSAGE_BOX, BUTTON_LABEL, cindervaleLocText("CANCEL"));
        openBoxPage(menu, MESSAGE_BOX);
        copyCut(menu->messageBoxLine0, cindervaleLocText("Waiting for the host ..."));
        noticeShown = false;
    }
    // Two characters: a wait outside 0 to 99 seconds shows its nearer end.
    float left = HOST_WAIT_SECONDS - menu->timer;
    left = left < 0.0f ? 0.0f : left > 99.0f ? 99.0f : left;
    std::snprintf(menu->messageBoxLine1, sizeof(menu->messageBoxLine1), "%i", static_cast<int>(left));
}

void cCindervaleMenuScript::showAreYouSureBox(tCindervaleMenuScriptData* menu, const char* question)
{
    if (!menu)
        return;
    playCue("menucarselect");
    openBoxPage(menu, QUESTION_BOX);
    copyCut(menu->areYouSureBoxMessage, question);
}

void cCindervaleMenuScript::onAreYouSureYes(tCindervaleMenuScriptData* menu)
{
    if (!menu || !previousPage)
        return;
    const std::string& asked = previousPage->name;
    const std::string point = previousPage->activePoint ? previousPage->activePoint->id : std::string();
    if (asked == "MainMenu")
        runLoadSequence("quitGameSeq");
    else if (asked == "Profile" && point == "delete")
        selectProfile(menu, "delete");
    else if (asked == "Controls" && point == "defaults")
        restoreDefaults(menu, "Controls");
    else if (asked == "Audio" && point == "defaults")
        restoreDefaults(menu, "Audio");
}

bool cCindervaleMenuScript::checkNewUnlockedItems()
{
    LOG_TRIGGER(GAME, "No more unlock text");
    return false;
}

// ---- typed cheats ------------------------------------------------------------------------------

void cCindervaleMenuScript::addCheat(const char* code, tCheatCallback callback, void* userData, void* parameter)
{
    // The count is a byte.
    if (!KV_ASSERT_AS(GAME, cheats.size() < 255, "nCheat < 255"))
        return;
    tCheat cheat;
    cheat.code = code ? code : "";
    cheat.userData = userData;
    cheat.parameter = parameter;
    cheat.callback = callback;
    cheats.push_back(std::move(cheat));
}

void cCindervaleMenuScript::initCheats(tCindervaleMenuScriptData* menu)
{
    addCheat("BRIGHTFERNOWL", cheatGrantCars, this, menu);
    addCheat("QUIETMAPLEMISTS", cheatGrantTracks, this, menu);
    addCheat("SILVERPEBBLESUNDERMOONS", cheatGrantPaints, this, menu);
}

void cCindervaleMenuScript::processCheatKey(uint16_t key)
{
    const char c = IInput::getKeyCharacter(key);
    if (!c)
        return;
    // By index: a call-back may add cheats.
    for (size_t i = 0; i < cheats.size(); ++i) {
        tCheat& cheat = cheats[i];
        if (cheat.position < cheat.code.size() && cheat.code[cheat.position] == c) {
            if (++cheat.position < cheat.code.size())
                continue;
            cheat.position = 0;
            if (cheat.callback)
                cheat.callback(cheat.userData, cheat.parameter);
        } else {
            cheat.position = restartedCheatPosition(cheat.code, cheat.position, c);
        }
    }
}

void cCindervaleMenuScript::cheatGrantCars(void* script, void* menu)
{
    tCheatTarget target;
    if (!cheatTarget(script, menu, "cars", target))
        return;
    for (uint8_t car = 0; car < NUM_CINDERVALE_CARS; ++car)
        target.profile->setCarUnlockedByCheat(car);
    LOG_MSG(GAME, "Cheat: every car unlocked.");
    target.script->showMessageBox(target.menu, cindervaleLocText("ALL CARS UNLOCKED!"), "");
}

void cCindervaleMenuScript::cheatGrantTracks(void* script, void* menu)
{
    tCheatTarget target;
    if (!cheatTarget(script, menu, "tracks", target))
        return;
    for (uint8_t race = 0; race < NUM_CAMPAIGN_RACES; ++race)
        target.profile->setRaceUnlockedByCheat(race);
    LOG_MSG(GAME, "Cheat: every campaign race unlocked.");
    target.script->showMessageBox(target.menu, cindervaleLocText("ALL TRACKS UNLOCKED!"), "");
}

void cCindervaleMenuScript::cheatGrantPaints(void* script, void* menu)
{
    tCheatTarget target;
    if (!cheatTarget(script, menu, "paints", target))
        return;
    for (uint8_t car = 0; car < NUM_CINDERVALE_CARS; ++car)
        for (uint8_t n = target.profile->getCarNumUnlockedPaint(car); n < NUM_CINDERVALE_PAINTS_PER_CAR; ++n)
            target.profile->increaseCarNumUnlockedPaint(car);
    LOG_MSG(GAME, "Cheat: every paint unlocked.");
    target.script->showMessageBox(target.menu, cindervaleLocText("ALL CONFIGURATIONS UNLOCKED!"), "");
}
