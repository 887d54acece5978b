/*
 * Runs two score pages, one filled by the online service and one from the profile's local scores.
 * On the online page, onShow uploads the best score, and both it and tabSelect call request, which
 * empties the rows and asks for new ones. The answers arrive one at a time in onLeaderboardEntry,
 * which finds the page through the environment registered in init and appends to the rows. The
 * count of entries is the shared state: request resets it and each accepted entry raises it. Names
 * that neither page handles itself go to a common answer for leaving the page.
 */
#include "engine/game/brastel2/cBrastel2MenuLeaderboardPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/network/ISteam.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

constexpr const char* BRASTEL2_MENU_LEADERBOARD_PAGE_PAGE_STRUCT = "cBrastel2MenuLeaderboardPageScriptNativeStruct";
// The order is the tab number: the same index picks a tab's position and script component, and
// goes to the service with the download.
constexpr const char* TABS[tBrastel2MenuLeaderboardPageData::NUM_TABS] = {"leaderboard_top12", "leaderboard_aroundUser",
                                                                        "leaderboard_friends"};

// The online service; the castle games install none, so every use is guarded.
ISteam* onlineServices()
{
    return kernelSingleton<ISteam>(ClassID::STEAM);
}

} // namespace

cBrastel2MenuLeaderboardPageScriptNativeStruct::cBrastel2MenuLeaderboardPageScriptNativeStruct()
    : NativeStruct(BRASTEL2_MENU_LEADERBOARD_PAGE_PAGE_STRUCT, sizeof(tBrastel2MenuLeaderboardPageData))
{
    using T = tBrastel2MenuLeaderboardPageData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, tabObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, profile, "IBrastel2Profile*");
    NATIVE_STRUCT_MEMBER(T, tabScriptComponents, "IScriptComponent*[NUM_TABS]");
    NATIVE_STRUCT_MEMBER(T, tabPositions, "float[NUM_TABS][2]");
    NATIVE_STRUCT_MEMBER(T, tabZ, "float");
    NATIVE_STRUCT_MEMBER(T, activeTabId, "uint8");
    NATIVE_STRUCT_MEMBER(T, nLeaderboardEntries, "uint8");
    NATIVE_STRUCT_MEMBER(T, isComingFromFinalWin, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    // Each row's three texts by their own names, for the page's labels.
    for (int n = 0; n < T::NUM_ENTRIES; ++n) {
        // Offsets count from the start of the block: row 2 lies two whole rows after entries, and
        // its name is registered as "leaderboard_name2".
        const size_t row = offsetof(T, entries) + n * sizeof(tBrastel2LeaderboardRow);
        const std::string index = std::to_string(n);
        addMember(("leaderboard_name" + index).c_str(), "char[MAX_NAME_LANGTH]",
                  static_cast<uint32_t>(row + offsetof(tBrastel2LeaderboardRow, name)),
                  tBrastel2LeaderboardRow::MAX_NAME_LANGTH);
        addMember(("leaderboard_score" + index).c_str(), "char[MAX_SCORE_LENGTH]",
                  static_cast<uint32_t>(row + offsetof(tBrastel2LeaderboardRow, score)),
                  tBrastel2LeaderboardRow::MAX_SCORE_LENGTH);
        addMember(("leaderboard_rank" + index).c_str(), "char[MAX_RANK_LENGTH]",
                  static_cast<uint32_t>(row + offsetof(tBrastel2LeaderboardRow, rank)),
                  tBrastel2LeaderboardRow::MAX_RANK_LENGTH);
    }
    addTailPadding();
}

cBrastel2MenuLeaderboardPageScript::tData* cBrastel2MenuLeaderboardPageScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MENU_LEADERBOARD_PAGE_PAGE_STRUCT);
}

IScriptEnvironment* cBrastel2MenuLeaderboardPageScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL2_MENU_LEADERBOARD_PAGE_PAGE_STRUCT);
}

void cBrastel2MenuLeaderboardPageScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (ISteam* steam = onlineServices()) {
        // The environment is handed over as user data, since the callback is static and has no
        // other way to its page.
        steam->setLeaderboardEntryCallback(onLeaderboardEntry, environment);
        steam->findLeaderboard(BOARD);
    }
    stmp->tabObj = findLevelObject(stmp->level, "leaderboard_tab");
    // Stops before the tab positions and components are filled, which is why tabSelect tests
    // tabObj before it moves anything.
    if (!stmp->tabObj) {
        LOG_WRN(GAME, "<leaderboard_tab> is missing.");
        return;
    }
    // The tab marker takes x and y from the chosen tab but keeps its own depth, so its drawing
    // order stays the same.
    stmp->tabZ = worldPositionOf(stmp->tabObj).z;
    for (int tab = 0; tab < tData::NUM_TABS; ++tab) {
        if (IObject* tabObject = findLevelObject(stmp->level, TABS[tab])) {
            const glm::vec4 at = worldPositionOf(tabObject);
            stmp->tabPositions[tab][0] = at.x;
            stmp->tabPositions[tab][1] = at.y;
        } else {
            LOG_WRN(GAME, "<%s> is missing.", TABS[tab]);
        }
        stmp->tabScriptComponents[tab] = menuItem(TABS[tab]);
        KV_ASSERT_AS(GAME, stmp->tabScriptComponents[tab] != nullptr, "stmp->tabScriptComponents[tabId] != NULL");
    }
}

void cBrastel2MenuLeaderboardPageScript::kill(IScriptEnvironment*)
{
    if (ISteam* steam = onlineServices())
        steam->setLeaderboardEntryCallback(nullptr, nullptr);
}

void cBrastel2MenuLeaderboardPageScript::request(tData* stmp, int first, int tab)
{
    // Only the rows in use need clearing, and an empty first character is enough to make each text
    // empty. The second bound keeps n inside the array.
    for (int n = 0; n < stmp->nLeaderboardEntries && n < tData::NUM_ENTRIES; ++n) {
        tBrastel2LeaderboardRow& row = stmp->entries[n];
        row.name[0] = row.score[0] = row.rank[0] = '\0';
    }
    // Reset before the download is asked for, because the callback uses the count as the index of
    // the next row to write.
    stmp->nLeaderboardEntries = 0;
    if (ISteam* steam = onlineServices())
        steam->downloadLeaderboardEntries(BOARD, first, tData::NUM_ENTRIES, tab);
}

void cBrastel2MenuLeaderboardPageScript::onLeaderboardEntry(void* userData, int rank, uint64_t userId, int score)
{
    tData* stmp = dataOf(static_cast<IScriptEnvironment*>(userData));
    ISteam* steam = onlineServices();
    // Entries beyond the last row are dropped, as are those that come without a page or a service.
    if (!stmp || !steam || stmp->nLeaderboardEntries >= tData::NUM_ENTRIES)
        return;
    const char* name = steam->getPlayerName(userId);
    // An entry without a player name uses up no row, so the list has no gaps.
    if (!name)
        return;
    // Rows fill in the order of arrival; the rank is only text and does not choose the row.
    tBrastel2LeaderboardRow& row = stmp->entries[stmp->nLeaderboardEntries];
    // snprintf cuts a long name to the buffer and still ends it with a null character.
    std::snprintf(row.name, sizeof(row.name), "%s", name);
    std::snprintf(row.rank, sizeof(row.rank), "%d", rank);
    std::snprintf(row.score, sizeof(row.score), "%d", score);
    ++stmp->nLeaderboardEntries;
}

int cBrastel2MenuLeaderboardPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        if (stmp->activeTabId < tData::NUM_TABS) {
            IScriptComponent* active = stmp->tabScriptComponents[stmp->activeTabId];
            // Gives the active tab its shifted picture and disables it; tabSelect undoes both when
            // another tab is taken.
            callScript(active, "setUvOffset", "0.0, 0.078125");
            callScript(active, "setEnabled", "false");
        }
        // Without a profile the score sent is 0.
        if (ISteam* steam = onlineServices())
            steam->uploadLeaderboardScore(BOARD, stmp->profile ? static_cast<int>(stmp->profile->getBestHighScore()) : 0,
                                          0, 0);
        request(stmp, 0, 0);
        return 1;
    }
    if (std::strcmp(name, "tabSelect") == 0) {
        // Missing parameters become -1 and fail the range check below, while text that is no
        // number becomes 0 and selects the first tab.
        const int tab = parameters ? std::atoi(parameters) : -1;
        if (!KV_ASSERT_AS(GAME, tab >= 0 && tab < tData::NUM_TABS, "tabId < NUM_TABS"))
            return 1;
        if (!stmp->tabObj)
            return -1;
        placeObject(stmp->tabObj, stmp->tabPositions[tab][0], stmp->tabPositions[tab][1], stmp->tabZ);
        // The old tab is enabled before the new one is disabled. If tab 2 is chosen while it is
        // active, both are the same component, and this order leaves it disabled.
        if (stmp->activeTabId < tData::NUM_TABS) {
            IScriptComponent* previous = stmp->tabScriptComponents[stmp->activeTabId];
            callScript(previous, "setEnabled", "true");
            callScript(previous, "setUvOffset", "0.0, 0.0");
        }
        callScript(stmp->tabScriptComponents[tab], "setEnabled", "false");
        // Changed only now, as the lines above still need the old number to release the previous
        // tab.
        stmp->activeTabId = static_cast<uint8_t>(tab);
        // The start of the range depends on the tab: tab 0 asks from 0, tabs 1 and 2 from -6.
        request(stmp, tab == 0 ? 0 : -6, tab);
        return 1;
    }
    // The common answer works on a bool, so the byte is converted before the call and stored back
    // after it, whether or not the name was handled.
    bool fromFinalWin = stmp->isComingFromFinalWin == 1;
    const int answer = answerScorePageBack(name, fromFinalWin);
    stmp->isComingFromFinalWin = fromFinalWin ? 1 : 0;
    return answer;
}

// ---- the local high scores -------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuHighScoresPageScript::createEnvironment()
{
    // The same NUM_ROWS goes to fillHighScoreRows, so the environment has a place for each row
    // that is filled.
    return createHighScoresEnvironment(NUM_ROWS);
}

void cBrastel2MenuHighScoresPageScript::init(IScriptEnvironment* environment)
{
    setParameter<int32_t>(environment, "isComingFromFinalWin", 0);
}

int cBrastel2MenuHighScoresPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name)
        return 0;
    if (std::strcmp(name, "onShow") == 0) {
        auto* profile = valueOf<IBrastel2Profile*>(environment, "profile");
        const uint8_t entries = profile ? profile->getNumHighScoreEntries() : 0;
        // The lambda uses profile without a test of its own. It relies on the count being 0 when
        // there is no profile, so it may be called only for entries below that count.
        fillHighScoreRows(environment, NUM_ROWS, entries, [profile](uint8_t entry, uint32_t* score) {
            return profile->getHighScoreEntry(entry, score);
        });
        return 1;
    }
    bool fromFinalWin = valueOf<int32_t>(environment, "isComingFromFinalWin") == 1;
    const int answer = answerScorePageBack(name, fromFinalWin);
    // Here the flag is written back only when the name was handled; an unknown name leaves the
    // environment as it was.
    if (answer)
        setParameter<int32_t>(environment, "isComingFromFinalWin", fromFinalWin ? 1 : 0);
    return answer;
}
