/*
 * Stores the entries that rebuild feeds in one by one, sorts them once at the end, and answers
 * lookups by rank or by name.
 */
#include "engine/game/common/cCastleHighScores.h"

#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cstring>

void cCastleHighScores::add(const char* name, uint32_t score)
{
    tEntry entry{};
    // The entry starts zeroed and at most 11 characters are copied, so the twelfth byte stays the
    // terminator; longer names are cut.
    std::strncpy(entry.name, name, sizeof(entry.name) - 1);
    entry.score = score;
    entries.push_back(entry);
}

void cCastleHighScores::sortByScore()
{
    std::stable_sort(entries.begin(), entries.end(), [](const tEntry& a, const tEntry& b) { return a.score > b.score; });
}

const char* cCastleHighScores::entry(uint8_t id, uint32_t* score) const
{
    if (!KV_ASSERT_AS(GAME, id < count(), "entryId < nHighScoreEntries")) {
        if (score)
            *score = 0;
        return "";
    }
    if (score)
        *score = entries[id].score;
    return entries[id].name;
}

uint32_t cCastleHighScores::best(const char* name) const
{
    uint32_t highest = 0;
    for (const tEntry& candidate : entries)
        if (std::strcmp(candidate.name, name) == 0)
            highest = std::max(highest, candidate.score);
    return highest;
}
