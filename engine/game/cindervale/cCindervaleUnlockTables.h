#pragma once

#include "engine/game/cindervale/cindervaleLimits.h"

#include <cstdint>
#include <string>
#include <vector>

struct tCindervaleMenuScriptData;

// What a completed campaign race opens: "ini\unlock.ini" lists, for every race and every car, the
// races it depends on. A race also keeps its laps and opponents from its race file, and how many
// races and cars its completion opens (the campaign boxes show both).
struct cCindervaleUnlockRace {
    std::string name;
    uint16_t laps = 0;
    uint16_t nAiOpponent = 0;
    std::vector<int32_t> dependencies;
    uint8_t nUnlockedCars = 0;
    uint8_t nUnlockedTracks = 0;
};

struct cCindervaleUnlockCar {
    std::vector<int32_t> dependencies;
};

extern cCindervaleUnlockRace cindervaleUnlockRaces[NUM_CAMPAIGN_RACES];
extern cCindervaleUnlockCar cindervaleUnlockCars[NUM_CINDERVALE_CARS];

// Whether a dependency list waits for the race.
bool cindervaleDependsOn(const std::vector<int32_t>& dependencies, int32_t race);

// Reads "ini\unlock.ini" (and the race file of every race it names) into the tables, and the four
// paint-unlock arrays of the menu block (heap arrays of 38 entries, freed by the menu's kill).
// A dependency on a race past the campaign is left out; a count that is negative or larger than
// the campaign is refused and read as none.
void loadCindervaleUnlockTables(tCindervaleMenuScriptData* menu);
// Empties the tables and frees the block's paint-unlock arrays.
void freeCindervaleUnlockTables(tCindervaleMenuScriptData* menu);
