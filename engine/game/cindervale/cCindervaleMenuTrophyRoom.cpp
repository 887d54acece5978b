// The trophy room: six campaign races at a time with the player's best time, best position and
// trophy, and the totals of won races and gold trophies.
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cstdio>

namespace {

// The rows table in refreshTrophyScreen names the members of six rows by hand; a larger count
// alone would leave rows of null pointers.
constexpr int32_t NUM_ROWS = 6;
// The first races are the tutorial's and never listed.
constexpr int32_t FIRST_LISTED_RACE = 3;
// Indexed by the profile's trophy value, where 0 means none.
const char* const TROPHY_WORDS[4] = {"", "BRONZE", "SILVER", "GOLD"};

// One row of the screen as pointers into the menu's block, with the size of each text. It owns
// nothing, and lets a loop handle members that the block keeps as separate arrays.
struct tRow {
    char* name;
    size_t nameSize;
    char* time;
    size_t timeSize;
    char* position;
    size_t positionSize;
    char* trophy;
    size_t trophySize;
};

// Takes the arrays by reference so that the compiler supplies their sizes. Every write to a row is
// then bounded by the real member, and a plain pointer would not compile.
template <size_t A, size_t B, size_t C, size_t D>
tRow row(char (&name)[A], char (&time)[B], char (&position)[C], char (&trophy)[D])
{
    return {name, A, time, B, position, C, trophy, D};
}

// The localised pattern of a total when it formats one number and nothing else; the refname's
// own pattern otherwise.
const char* numberPattern(const char* refname)
{
    // The refname is itself a pattern with one %d, which is why it can stand in for a translation
    // that does not fit.
    const char* pattern = cindervaleLocText(refname);
    int numbers = 0;
    for (const char* c = pattern; *c; ++c) {
        if (*c != '%')
            continue;
        // "%%" prints a percent sign and takes no argument, so both characters are skipped.
        if (c[1] == '%') {
            ++c;
            continue;
        }
        // Anything but a bare %d is refused, "%s" and "%02d" included, as is a second number. A
        // lone % at the end is refused too, because the terminator follows it.
        if (c[1] != 'd' || ++numbers > 1)
            return refname;
        ++c;
    }
    return numbers == 1 ? pattern : refname;
}

} // namespace

// Brings the list start into range, then rewrites all six rows and both totals. It works without a
// profile, showing names with empty results.
void cCindervaleMenuScript::refreshTrophyScreen(tCindervaleMenuScriptData* menu)
{
    if (!menu)
        return;
    cCindervaleProfile* profile = menu->profile;
    // The rows read the race table and the profile's race records: only races both hold.
    const int32_t nRace = std::clamp(menu->raceNames ? menu->nRaceProperty : 0, 0, static_cast<int32_t>(NUM_CAMPAIGN_RACES));
    // The last start that still fills the rows: 10 races give 4, so rows show races 4 to 9. With 5
    // races the start stays at 3, and the four rows past the end are blanked.
    const int32_t lastStart = std::max(FIRST_LISTED_RACE, nRace - NUM_ROWS);
    if (menu->trophyListStartIdx < FIRST_LISTED_RACE)
        menu->trophyListStartIdx = FIRST_LISTED_RACE;
    if (menu->trophyListStartIdx > lastStart) {
        LOG_WRN(GAME, "Trophy room: the list cannot start at race %d of %d; it starts at %d.", menu->trophyListStartIdx,
                nRace, lastStart);
        // The corrected start is stored in the block, so later scrolling goes on from a valid
        // place.
        menu->trophyListStartIdx = lastStart;
    }
    const int32_t start = menu->trophyListStartIdx;
    LOG_TRIGGER(GAME, "Trophy room: races %d to %d", start, start + NUM_ROWS - 1);

    const tRow rows[NUM_ROWS] = {
        row(menu->trophyRaceName0, menu->trophyBestTime0, menu->trophyPos0, menu->trophyTrophy0),
        row(menu->trophyRaceName1, menu->trophyBestTime1, menu->trophyPos1, menu->trophyTrophy1),
        row(menu->trophyRaceName2, menu->trophyBestTime2, menu->trophyPos2, menu->trophyTrophy2),
        row(menu->trophyRaceName3, menu->trophyBestTime3, menu->trophyPos3, menu->trophyTrophy3),
        row(menu->trophyRaceName4, menu->trophyBestTime4, menu->trophyPos4, menu->trophyTrophy4),
        row(menu->trophyRaceName5, menu->trophyBestTime5, menu->trophyPos5, menu->trophyTrophy5)};
    for (int32_t i = 0; i < NUM_ROWS; ++i) {
        const int32_t race = start + i;
        const bool listed = race < nRace;
        const uint8_t id = static_cast<uint8_t>(race);
        // A row past the end counts as having no trophy, which makes the loop below hide all three
        // icons left from an earlier page.
        const uint8_t trophy = listed && profile ? profile->getCampaignRaceTrophy(id) : 0;
        // Of the row's three icons only its trophy's: a bronze, b silver, c gold.
        for (int k = 0; k < 3; ++k) {
            char icon[24];
            // Row 0 with k = 2 gives "trophy_icon_01c", shown only for trophy 3.
            std::snprintf(icon, sizeof(icon), "trophy_icon_%02d%c", i + 1, 'a' + k);
            setObjectVisible(menu, icon, trophy == k + 1);
        }
        const tRow& r = rows[i];
        if (!listed) {
            r.name[0] = r.time[0] = r.position[0] = r.trophy[0] = '\0';
            continue;
        }
        cindervaleSetText(r.name, static_cast<uint32_t>(r.nameSize),
                          cindervaleLocText(menu->raceNames[race] ? menu->raceNames[race] : "NULL"));
        const float best = profile ? profile->getCampaignRaceBestTime(id) : 0.0f;
        // A best time of 0 means none yet and shows dashes. Otherwise each part is cut off, not
        // rounded: 83.5 s gives 1 minute, a rest of 23.5, 23 seconds and 50 hundredths, so
        // "01:23:50".
        if (best > 0.0f) {
            const int32_t minutes = static_cast<int32_t>(best / 60.0f);
            const float rest = best - static_cast<float>(minutes) * 60.0f;
            const int32_t seconds = static_cast<int32_t>(rest);
            const int32_t hundredths = static_cast<int32_t>((rest - static_cast<float>(seconds)) * 100.0f);
            std::snprintf(r.time, r.timeSize, "%02d:%02d:%02d", minutes, seconds, hundredths);
        } else {
            std::snprintf(r.time, r.timeSize, "--:--:--");
        }
        const uint8_t position = profile ? profile->getCampaignRaceBestPosition(id) : 0;
        if (position != 0)
            std::snprintf(r.position, r.positionSize, "%d", position);
        else
            std::snprintf(r.position, r.positionSize, "-");
        // The check keeps the index inside TROPHY_WORDS; trophy 0 clears the text without a
        // lookup.
        if (trophy < 4)
            cindervaleSetText(r.trophy, static_cast<uint32_t>(r.trophySize), trophy ? cindervaleLocText(TROPHY_WORDS[trophy]) : "");
    }

    // The totals run over all campaign races, including the tutorial ones that the list leaves
    // out, and stay 0 without a profile.
    int32_t firsts = 0, golds = 0;
    for (uint8_t race = 0; profile && race < NUM_CAMPAIGN_RACES; ++race) {
        firsts += profile->getCampaignRaceBestPosition(race) == 1 ? 1 : 0;
        golds += profile->getCampaignRaceTrophy(race) == 3 ? 1 : 0;
    }
    // numberPattern guarantees a format with exactly one %d, matching the single int passed here.
    std::snprintf(menu->trophyNumFirstPos, sizeof(menu->trophyNumFirstPos), numberPattern("%d FIRST POS."), firsts);
    std::snprintf(menu->trophyNumGoldTrophy, sizeof(menu->trophyNumGoldTrophy), numberPattern("%d GOLD"), golds);
}
