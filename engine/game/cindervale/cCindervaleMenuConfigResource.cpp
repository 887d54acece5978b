/*
 * Fills the menu's shared data block from the ini file and gives out its race and car tables.
 * load() finds the block through the script environment, reads the timings, drops the old tables,
 * then reads the counts and builds new tables of at least a fixed minimum length. The table sizes
 * are not stored but worked out from the counts in the block, so freeTables has to run while the
 * counts still describe the tables being freed. The last step copies three of the table pointers
 * into gCindervaleMenuTables, which freeTables clears again before the memory goes.
 */
#include "engine/game/cindervale/cCindervaleMenuConfigResource.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// A missing key gives 0 without a warning; 255 is the largest count accepted, and 256 or -1 is
// logged and becomes 0. The size helpers rely on this, since a negative count cast to size_t would
// turn into a huge table size.
int32_t readCount(cConfigReader* reader, const char* key)
{
    const int value = reader->getInt(key, 0);
    if (value < 0 || value > cCindervaleMenuConfigResource::MAX_ENTRIES) {
        LOG_WRN(GAME, "ini\\menu.ini: %s = %d is refused; read as 0.", key, value);
        return 0;
    }
    return value;
}

// The zero fill matters because load() writes only the entries the file lists; the rest are read
// by the menu as they stand here.
int32_t* newTable(size_t size)
{
    auto* table = new int32_t[size];
    std::fill(table, table + size, 0);
    return table;
}

// The position of the word in NAMES is the stored value: "easy" gives 0, "hard" gives 2. The
// comparison is exact, so "Hard" or an empty text is logged and ends up as 0, the same as easy.
int32_t readDifficulty(cConfigReader* reader, const char* key)
{
    const std::string text = reader->getText(key, "");
    static const char* const NAMES[] = {"easy", "normal", "hard"};
    for (int32_t i = 0; i < 3; ++i)
        if (text == NAMES[i])
            return i;
    LOG_WRN(GAME, "Unrecognized difficulty: %s", text.c_str());
    return 0;
}

// The race tables after the names, in the order of the block.
int32_t* tCindervaleMenuScriptData::*const RACE_TABLES[] = {
    &tCindervaleMenuScriptData::raceTypes,
    &tCindervaleMenuScriptData::raceShotIds,
    &tCindervaleMenuScriptData::raceDifficulties,
    &tCindervaleMenuScriptData::raceGoldTrophyTimeMin,
    &tCindervaleMenuScriptData::raceGoldTrophyTimeSec,
    &tCindervaleMenuScriptData::raceGoldTrophyTimeMiliSec,
    &tCindervaleMenuScriptData::raceSilverTrophyTimeMin,
    &tCindervaleMenuScriptData::raceSilverTrophyTimeSec,
    &tCindervaleMenuScriptData::raceSilverTrophyTimeMiliSec,
    &tCindervaleMenuScriptData::raceBronzeTrophyTimeMin,
    &tCindervaleMenuScriptData::raceBronzeTrophyTimeSec,
    &tCindervaleMenuScriptData::raceBronzeTrophyTimeMiliSec,
};
// Their keys after "race_%d_"; the difficulty is read as a word.
const char* const RACE_KEYS[] = {"Type", "ShotId", "Difficulty", "GoldTrophyTimeMin", "GoldTrophyTimeSec",
                                 "GoldTrophyTimeMiliSec", "SilverTrophyTimeMin", "SilverTrophyTimeSec",
                                 "SilverTrophyTimeMiliSec", "BronzeTrophyTimeMin", "BronzeTrophyTimeSec",
                                 "BronzeTrophyTimeMiliSec"};
// One index picks both the member here and the key ending in CAR_KEYS, so the two lists must keep
// the same order and length. RACE_TABLES and RACE_KEYS are tied in the same way.
int32_t* tCindervaleMenuScriptData::*const CAR_TABLES[] = {
    &tCindervaleMenuScriptData::carHandlings,
    &tCindervaleMenuScriptData::carAccelerations,
    &tCindervaleMenuScriptData::carMaxSpeeds,
};
const char* const CAR_KEYS[] = {"Handling", "Acceleration", "MaxSpeed"};

// The length of every race table, used both to allocate and to free. With 10 races listed the
// tables still hold NUM_CAMPAIGN_RACES entries; with 100 listed they hold 100.
size_t raceTableSize(const tCindervaleMenuScriptData* menu)
{
    return std::max<size_t>(static_cast<size_t>(menu->nRaceProperty), NUM_CAMPAIGN_RACES);
}

size_t carTableSize(const tCindervaleMenuScriptData* menu)
{
    return std::max<size_t>(static_cast<size_t>(menu->nCarProperty), NUM_CINDERVALE_CARS);
}

} // namespace

cCindervaleMenuConfigResource::cCindervaleMenuConfigResource()
{
    setFilename("ini\\menu.ini");
}

// Must be called before nRaceProperty or nCarProperty change, as the loops over the names take
// their length from them. The pointers are nulled afterwards, so a second call does nothing more.
void cCindervaleMenuConfigResource::freeTables(tCindervaleMenuScriptData* menu)
{
    if (!menu)
        return;
    // The global shares these arrays and doesn't own them. load() sets its three pointers from one
    // block, so comparing raceNames is enough to tell whether they are about to dangle.
    if (gCindervaleMenuTables.raceNames == menu->raceNames)
        gCindervaleMenuTables = {nullptr, nullptr, nullptr};
    if (menu->raceNames) {
        // Each name is its own allocation, released with std::free, while the array that holds
        // them came from new[].
        for (size_t i = 0; i < raceTableSize(menu); ++i)
            std::free(menu->raceNames[i]);
        delete[] menu->raceNames;
        menu->raceNames = nullptr;
    }
    if (menu->carNames) {
        for (size_t i = 0; i < carTableSize(menu); ++i)
            std::free(menu->carNames[i]);
        delete[] menu->carNames;
        menu->carNames = nullptr;
    }
    for (auto table : RACE_TABLES) {
        delete[] (menu->*table);
        menu->*table = nullptr;
    }
    for (auto table : CAR_TABLES) {
        delete[] (menu->*table);
        menu->*table = nullptr;
    }
}

void cCindervaleMenuConfigResource::load()
{
    auto* environment = dynamic_cast<IScriptEnvironment*>(base);
    auto* menu = environment && environment->hasParameter("cCindervaleMenuScriptNativeStruct")
                     ? static_cast<tCindervaleMenuScriptData*>(environment->getParameter("cCindervaleMenuScriptNativeStruct"))
                     : nullptr;
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    // Without the block or the reader nothing is changed, and environmentLoaded keeps its value.
    if (!menu || !reader) {
        releaseObject(reader);
        return;
    }
    reader->load(filename, false);
    // The current value is passed as the default, so a key absent from the file leaves the timing
    // as it was.
    menu->lobbyPlayerNameVisibleTime = reader->getFloat("lobbyPlayerNameVisibleTime", menu->lobbyPlayerNameVisibleTime);
    menu->lobbyPlayerCarVisibleTime = reader->getFloat("lobbyPlayerCarVisibleTime", menu->lobbyPlayerCarVisibleTime);
    menu->cameraIdleMovementX = reader->getFloat("cameraIdleMovementX", menu->cameraIdleMovementX);
    menu->cameraIdleMovementY = reader->getFloat("cameraIdleMovementY", menu->cameraIdleMovementY);
    menu->cameraIdleMovementSpeed = reader->getFloat("cameraIdleMovementSpeed", menu->cameraIdleMovementSpeed);

    // A reload starts the tables afresh at the new counts.
    freeTables(menu);
    menu->nRaceProperty = readCount(reader, "nRaceProperty");
    menu->nCarProperty = readCount(reader, "nCarProperty");
    char key[64];
    const size_t races = raceTableSize(menu);
    // The array starts uninitialized; the loop below has to fill every entry, or freeTables would
    // free garbage pointers.
    menu->raceNames = new char*[races];
    for (auto table : RACE_TABLES)
        menu->*table = newTable(races);
    for (size_t i = 0; i < races; ++i) {
        const bool listed = static_cast<int32_t>(i) < menu->nRaceProperty;
        std::snprintf(key, sizeof(key), "race_%zu_Name", i);
        // An unlisted entry gets its own copy of "NULL" instead of the literal, because freeTables
        // frees every name alike.
        menu->raceNames[i] = listed ? reader->getString(key, "NULL") : duplicateString("NULL");
        if (!listed)
            continue;
        for (size_t t = 0; t < std::size(RACE_TABLES); ++t) {
            // The longest key, such as "race_254_SilverTrophyTimeMiliSec", has 32 characters and
            // fits the buffer.
            std::snprintf(key, sizeof(key), "race_%zu_%s", i, RACE_KEYS[t]);
            (menu->*RACE_TABLES[t])[i] = std::strcmp(RACE_KEYS[t], "Difficulty") == 0 ? readDifficulty(reader, key)
                                                                                         : reader->getInt(key, 0);
        }
    }
    const size_t cars = carTableSize(menu);
    menu->carNames = new char*[cars];
    for (auto table : CAR_TABLES)
        menu->*table = newTable(cars);
    for (size_t i = 0; i < cars; ++i) {
        // With 4 cars in the file, entries 0 to 3 are read and the others keep the name "NULL" and
        // zeros.
        const bool listed = static_cast<int32_t>(i) < menu->nCarProperty;
        std::snprintf(key, sizeof(key), "car_%zu_Name", i);
        menu->carNames[i] = listed ? reader->getString(key, "NULL") : duplicateString("NULL");
        if (!listed)
            continue;
        for (size_t t = 0; t < std::size(CAR_TABLES); ++t) {
            std::snprintf(key, sizeof(key), "car_%zu_%s", i, CAR_KEYS[t]);
            (menu->*CAR_TABLES[t])[i] = reader->getInt(key, 0);
        }
    }
    releaseObject(reader);
    menu->environmentLoaded = 1;
    // The award screen names opened races and cars from the same tables.
    gCindervaleMenuTables = {menu->raceNames, menu->raceShotIds, menu->carNames};
}
