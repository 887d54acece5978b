/*
 * Runs three menu pages: the profile's own high scores, the online leaderboard and the
 * achievements. The scripts keep their state in named environment parameters, and the menu drives
 * them through callFunction with names such as "onShow". The leaderboard page works in two halves:
 * showing it or switching its view clears the rows and requests entries, and the entries then
 * arrive one by one through a call-back that fills the rows. That call-back holds the page's
 * environment as its user data, so init registers it and kill must take it back.
 */
#include "engine/game/brastel/cBrastelMenuHighScoresPageScript.h"

#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel/brastelMenuPages.h"
#include "engine/game/brastel/cBrastelAchievementScript.h"
#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/ISteam.h"

#include <cstdio>
#include <cstring>

namespace {

ISteam* onlineServices()
{
    return kernelSingleton<ISteam>(ClassID::STEAM);
}

// A text parameter to write, or NULL.
char* textOf(IScriptEnvironment* environment, const char* name)
{
    // A parameter smaller than TEXT_PARAMETER_SIZE is refused, because setText may write up to
    // that many bytes into it.
    return environment && environment->getParameterSize(name) >= IScript::TEXT_PARAMETER_SIZE
               ? static_cast<char*>(environment->getParameter(name))
               : nullptr;
}

// Longer text is cut to fit, and a missing parameter is skipped. The value goes through "%s" so
// that a percent sign in a player's name is not read as a format.
void setText(IScriptEnvironment* environment, const char* name, const char* value)
{
    if (char* text = textOf(environment, name))
        std::snprintf(text, IScript::TEXT_PARAMETER_SIZE, "%s", value);
}

} // namespace

// ---- high scores -----------------------------------------------------------------------------

IScriptEnvironment* cBrastelMenuHighScoresPageScript::createEnvironment()
{
    return createHighScoresEnvironment(NUM_ROWS);
}

void cBrastelMenuHighScoresPageScript::init(IScriptEnvironment* environment)
{
    intOf(environment, "isComingFromFinalWin") = 0;
}

int cBrastelMenuHighScoresPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        setObjectHidden(menuLevelObject(environment, "leaderboard"), true);
        auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
        // The lambda below uses profile without a check, so the entry count must stay 0 whenever
        // profile is null.
        const uint8_t entries = profile ? profile->getNumHighScoreEntries() : 0;
        fillHighScoreRows(environment, NUM_ROWS, entries, [profile](uint8_t entry, uint32_t* score) {
            return profile->getHighScoreEntry(entry, score);
        });
        return 1;
    }
    int32_t& fromFinalWin = intOf(environment, "isComingFromFinalWin");
    bool comingFromFinalWin = fromFinalWin == 1;
    // answerScorePageBack works on a bool copy of the flag, which is written back only when it
    // handled the call; a zero answer leaves the parameter alone.
    if (const int answer = answerScorePageBack(name, comingFromFinalWin)) {
        fromFinalWin = comingFromFinalWin ? 1 : 0;
        return answer;
    }
    return std::strcmp(name, "onClickLeaderboard") == 0 ? 1 : 0;
}

// ---- the online board ------------------------------------------------------------------------

IScriptEnvironment* cBrastelMenuLeaderboardPageScript::createEnvironment()
{
    IScriptEnvironment* environment = createCastleEnvironment({{SCRIPT_PARAMETER_INT32, "activeView"},
                                                               {SCRIPT_PARAMETER_INT32, "nLeaderboardEtries"},
                                                               {SCRIPT_PARAMETER_POINTER, "level"},
                                                               {SCRIPT_PARAMETER_POINTER, "titleObject"},
                                                               {SCRIPT_PARAMETER_POINTER, "uvData"},
                                                               {SCRIPT_PARAMETER_POINTER, "profile"}});
    // Each row has a name and a score parameter, from highScore0Name upward. onLeaderboardEntry
    // and callFunction build the same names again, so the formats must match in all three places.
    for (int n = 0; environment && n < NUM_ROWS; ++n) {
        char name[32];
        std::snprintf(name, sizeof(name), "highScore%dName", n);
        environment->addParameter(SCRIPT_PARAMETER_TEXT, name);
        std::snprintf(name, sizeof(name), "highScore%dScore", n);
        environment->addParameter(SCRIPT_PARAMETER_TEXT, name);
    }
    return environment;
}

void cBrastelMenuLeaderboardPageScript::init(IScriptEnvironment* environment)
{
    IObject* title = menuLevelObject(environment, "leaderboard_title");
    setParameter<IObject*>(environment, "titleObject", title);
    setParameter<cUvData*>(environment, "uvData", attachUvData(title));
    setObjectHidden(title, true);
    // The call-back is registered before the board is looked up. Without the online service the
    // page still works, but its rows stay empty.
    if (ISteam* steam = onlineServices()) {
        steam->setLeaderboardEntryCallback(onLeaderboardEntry, environment);
        steam->findLeaderboard(BOARD);
    }
}

void cBrastelMenuLeaderboardPageScript::kill(IScriptEnvironment* environment)
{
    // The call-back is cleared first, so no entry can be delivered to this environment once the
    // page is gone.
    if (ISteam* steam = onlineServices())
        steam->setLeaderboardEntryCallback(nullptr, nullptr);
    auto* uvData = valueOf<cUvData*>(environment, "uvData");
    detachUvData(valueOf<IObject*>(environment, "titleObject"), uvData);
    setParameter<cUvData*>(environment, "uvData", nullptr);
}

// Takes one entry and writes it to the next free row; nLeaderboardEtries is both the count and
// that row's index. With 3 rows filled, the entry goes to highScore3Name and highScore3Score and
// the count becomes 4. Entries beyond NUM_ROWS are dropped, and one without a player name leaves
// no gap because the count doesn't move.
void cBrastelMenuLeaderboardPageScript::onLeaderboardEntry(void* userData, int rank, uint64_t userId, int score)
{
    auto* environment = static_cast<IScriptEnvironment*>(userData);
    int32_t& filled = intOf(environment, "nLeaderboardEtries");
    ISteam* steam = onlineServices();
    if (!environment || filled >= NUM_ROWS || !steam)
        return;
    const char* player = steam->getPlayerName(userId);
    if (!player)
        return;
    char name[32], key[32];
    std::snprintf(name, sizeof(name), "%d. %s", rank, player);
    std::snprintf(key, sizeof(key), "highScore%dName", filled);
    setText(environment, key, name);
    char value[16];
    std::snprintf(value, sizeof(value), "%d", score);
    std::snprintf(key, sizeof(key), "highScore%dScore", filled);
    setText(environment, key, value);
    ++filled;
}

int cBrastelMenuLeaderboardPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name)
        return 0;
    const bool show = std::strcmp(name, "onShow") == 0;
    if (!show && std::strcmp(name, "switchView") != 0)
        return 0;
    int32_t& view = intOf(environment, "activeView");
    if (show) {
        auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
        if (ISteam* steam = onlineServices(); steam && profile)
            steam->uploadLeaderboardScore(BOARD, static_cast<int>(profile->getHighestScore()), 0, 0);
        // Set to 2 so that the step below wraps to 0: (2 + 1) % 3. Showing the page thus starts at
        // view 0, and "switchView" then goes 1, 2, 0.
        view = 2;
    }
    view = (view + 1) % 3;
    // Shifts the title texture to match the view: 0, 0.046875 and 0.09375 for views 0, 1 and 2.
    setUvV(valueOf<cUvData*>(environment, "uvData"), static_cast<float>(view) * 0.046875f);
    int32_t& filled = intOf(environment, "nLeaderboardEtries");
    for (int n = 0; n < filled && n < NUM_ROWS; ++n) {
        char key[32];
        std::snprintf(key, sizeof(key), "highScore%dName", n);
        setText(environment, key, "");
        std::snprintf(key, sizeof(key), "highScore%dScore", n);
        setText(environment, key, "");
    }
    // Reset before the request, since arriving entries are written from this index on. Only rows
    // that had been filled needed clearing above.
    filled = 0;
    if (ISteam* steam = onlineServices())
        steam->downloadLeaderboardEntries(BOARD, view == 0 ? 0 : -6, NUM_ROWS, view);
    return 1;
}

// ---- the achievements ------------------------------------------------------------------------

IScriptEnvironment* cBrastelMenuAchievementsPageScript::createEnvironment()
{
    return createCastleEnvironment({{SCRIPT_PARAMETER_POINTER, "level"}, {SCRIPT_PARAMETER_POINTER, "profile"}});
}

int cBrastelMenuAchievementsPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!environment || !name || std::strcmp(name, "onShow") != 0)
        return 0;
    auto* profile = valueOf<cBrastelProfile*>(environment, "profile");
    // An achievement's object is shown only when its status is UNLOCKED; without a profile all are
    // hidden. ACHIEVEMENT_OBJECTS must have a name for every index up to NUM_BRASTEL_ACHIEVEMENTS.
    for (uint8_t i = 0; i < cBrastelProfile::NUM_BRASTEL_ACHIEVEMENTS; ++i) {
        const bool earned = profile && profile->getAchievementStatus(i) == cBrastelAchievementScript::UNLOCKED;
        setObjectHidden(menuLevelObject(environment, ACHIEVEMENT_OBJECTS[i]), !earned);
    }
    return 1;
}
