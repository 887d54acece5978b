#include "engine/game/cindervale/cCindervaleUnlockTables.h"

#include "engine/base/cConfigReader.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cstdio>
#include <memory>

cCindervaleUnlockRace cindervaleUnlockRaces[NUM_CAMPAIGN_RACES];
cCindervaleUnlockCar cindervaleUnlockCars[NUM_CINDERVALE_CARS];

namespace {

// Readers come from the kernel, so they go back through releaseObject instead of delete;
// unique_ptr skips the call when it holds null.
struct tReaderDeleter {
    void operator()(cConfigReader* reader) const { releaseObject(reader); }
};
using tReader = std::unique_ptr<cConfigReader, tReaderDeleter>;

// An empty result means the kernel made no reader; it does not tell whether the file was found.
tReader openReader(const char* path)
{
    tReader reader(kernelNew<cConfigReader>(ClassID::CONFIG_READER));
    if (reader)
        reader->load(path, false);
    return reader;
}

// The dependency list under the prefix ("race%d" or "car%d" already formatted).
std::vector<int32_t> readDependencies(cConfigReader* reader, const char* prefix)
{
    char key[64];
    std::snprintf(key, sizeof(key), "%s_nDependency", prefix);
    const int count = reader->getInt(key, 0);
    std::vector<int32_t> dependencies;
    if (count < 0 || count > NUM_CAMPAIGN_RACES) {
        LOG_WRN(GAME, "ini\\unlock.ini: %s = %d is not a count of races; read as none.", key, count);
        return dependencies;
    }
    for (int k = 0; k < count; ++k) {
        std::snprintf(key, sizeof(key), "%s_dependency_%d", prefix, k);
        // A missing key gives -1 and falls out at the range check, so the list can be shorter than
        // its count: entries 4, 40 and 7 leave 4 and 7. Duplicates stay in.
        const int race = reader->getInt(key, -1);
        if (race < 0 || race >= NUM_CAMPAIGN_RACES) {
            LOG_WRN(GAME, "ini\\unlock.ini: %s = %d is no campaign race; left out.", key, race);
            continue;
        }
        dependencies.push_back(race);
    }
    return dependencies;
}

// The format must hold one %d for the race number. The caller owns the array and frees it with
// delete[]; a missing key or a null reader leaves 255 in the entry.
int32_t* readPaintUnlocks(cConfigReader* reader, const char* format)
{
    auto* values = new int32_t[NUM_CAMPAIGN_RACES];
    char key[32];
    for (int race = 0; race < NUM_CAMPAIGN_RACES; ++race) {
        std::snprintf(key, sizeof(key), format, race);
        values[race] = reader ? reader->getInt(key, 255) : 255;
    }
    return values;
}

} // namespace

bool cindervaleDependsOn(const std::vector<int32_t>& dependencies, int32_t race)
{
    return std::find(dependencies.begin(), dependencies.end(), race) != dependencies.end();
}

void loadCindervaleUnlockTables(tCindervaleMenuScriptData* menu)
{
    tReader reader = openReader("ini\\unlock.ini");
    char prefix[16];
    for (int i = 0; i < NUM_CAMPAIGN_RACES; ++i) {
        cCindervaleUnlockRace& race = cindervaleUnlockRaces[i];
        race = cCindervaleUnlockRace();
        if (!reader)
            continue;
        std::snprintf(prefix, sizeof(prefix), "race%d", i);
        race.name = reader->getText((std::string(prefix) + "_Name").c_str(), "NULL");
        race.dependencies = readDependencies(reader.get(), prefix);
        for (int32_t dependency : race.dependencies)
            ++cindervaleUnlockRaces[dependency].nUnlockedTracks;
        const std::string path = "ini\\race\\" + race.name + ".ini";
        if (tReader raceFile = openReader(path.c_str())) {
            race.laps = static_cast<uint16_t>(raceFile->getInt("laps", 0));
            race.nAiOpponent = static_cast<uint16_t>(raceFile->getInt("nAiOpponent", 0));
        }
    }
    // Cars come after the races because resetting a race entry clears its car count too.
    for (int i = 0; i < NUM_CINDERVALE_CARS; ++i) {
        cCindervaleUnlockCar& car = cindervaleUnlockCars[i];
        car = cCindervaleUnlockCar();
        if (!reader)
            continue;
        std::snprintf(prefix, sizeof(prefix), "car%d", i);
        car.dependencies = readDependencies(reader.get(), prefix);
        // readDependencies let through only indices 0 to 37, so the table is indexed unchecked. A
        // car listing races 3 and 5 adds one to both.
        for (int32_t dependency : car.dependencies)
            ++cindervaleUnlockRaces[dependency].nUnlockedCars;
    }
    if (!menu)
        return;
    // These pointers must be null or come from an earlier load, since delete[] runs on whatever
    // they hold.
    delete[] menu->paintUnlockRaceWin;
    delete[] menu->paintUnlockRaceBronze;
    delete[] menu->paintUnlockRaceSilver;
    delete[] menu->paintUnlockRaceGold;
    menu->paintUnlockRaceWin = readPaintUnlocks(reader.get(), "race%d_win");
    menu->paintUnlockRaceBronze = readPaintUnlocks(reader.get(), "race%d_bronze");
    menu->paintUnlockRaceSilver = readPaintUnlocks(reader.get(), "race%d_silver");
    menu->paintUnlockRaceGold = readPaintUnlocks(reader.get(), "race%d_gold");
}

void freeCindervaleUnlockTables(tCindervaleMenuScriptData* menu)
{
    if (!menu)
        return;
    for (cCindervaleUnlockRace& race : cindervaleUnlockRaces)
        race = cCindervaleUnlockRace();
    for (cCindervaleUnlockCar& car : cindervaleUnlockCars)
        car = cCindervaleUnlockCar();
    // Looping over the members' addresses lets each pointer be cleared after its delete, so a
    // second call frees nothing twice.
    for (int32_t** array : {&menu->paintUnlockRaceWin, &menu->paintUnlockRaceBronze, &menu->paintUnlockRaceSilver,
                            &menu->paintUnlockRaceGold}) {
        delete[] *array;
        *array = nullptr;
    }
}
