#pragma once

#include <cstdint>
#include <iterator>
#include <vector>

// The high-score list of a castle game's profiles: one entry for every (player, difficulty) with a
// total score, best first. Equal scores keep their order: earlier players first, lower
// difficulties first. The count is eight bits, so the list stops at 255 entries.
class cCastleHighScores {
public:
    static constexpr size_t MAX_ENTRIES = 255;

    struct tEntry {
        char name[12];
        uint32_t score;
    };

    // Records carry a name and a totalScore array with one total per difficulty.
    template <class tRecord> void rebuild(const std::vector<tRecord>& records)
    {
        entries.clear();
        for (const tRecord& record : records)
            for (size_t d = 0; d < std::size(record.totalScore) && entries.size() < MAX_ENTRIES; ++d)
                if (record.totalScore[d] != 0)
                    add(record.name, static_cast<uint32_t>(record.totalScore[d]));
        sortByScore();
    }

    uint8_t count() const { return static_cast<uint8_t>(entries.size()); }
    // An entry past the list is reported and answers "" and a score of 0.
    const char* entry(uint8_t id, uint32_t* score) const;
    // The best entry under this name, 0 when none.
    uint32_t best(const char* name) const;

private:
    void add(const char* name, uint32_t score);
    void sortByScore();

    std::vector<tEntry> entries;
};
