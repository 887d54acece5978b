/*
 * Prepares the configuration of the race about to start. createRaceConfig() makes the race file's
 * path and an empty configuration; then one of three routes fills it: loadRaceConfig() for a
 * campaign race, initFreePlayRaceConfigResource() from the menu's free-play choices, or
 * initLanGameRaceConfigResource() from the lobby. The last two load the race file first and then
 * add opponents from "ini/freePlay.ini", laps and initial score to the resource, which passes them
 * on at its next load. A route that runs through leaves its resource in raceConfigResource and the
 * race's type in raceType.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/cConfigReader.h"
#include "engine/base/cOptions.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/game/cindervale/cCindervaleRaceConfigResource.h"
#include "engine/game/cindervale/cCindervaleRaceConfigResourceFreePlay.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/network/IGameServer.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"

#include <cstdio>
#include <cstring>

// The order is part of the data: the lobby's car numbers index this table directly, and the
// free-play draw treats it as three groups of five, 0..4, 5..9 and 10..14, taken by difficulty.
// Moving a name changes which car both of them pick.
const char* const cindervaleCarNames[NUM_CINDERVALE_CARS] = {
    "car_DETROIT_Raptor",  "car_DETROIT_Ingenia", "car_OKINAWA_Taro",   "car_DETROIT_Tanius", "car_MODENA_Primo",
    "car_OKINAWA_Raiden",  "car_OKINAWA_Junko",   "car_HESSEN_Platinum", "car_HESSEN_Silver", "car_MODENA_Evoluto",
    "car_HESSEN_Rainbow",  "car_MODENA_Rapido",   "car_OKINAWA_Saburo", "car_DETROIT_Belodon", "car_MODENA_Lampo"};

const char* const cindervaleEnvironmentNames[NUM_ENVIRONMENTS] = {
    "environment_01_thinlayer",      "environment_02_simplecloudy", "environment_03_bigcloud",
    "environment_04_redstorm",       "environment_05_manysmall",    "environment_06_magentastorm",
    "environment_07_simple",         "environment_08_midday",       "environment_09_bigred",
    "environment_10_yellowlayer",    "environment_11_commonblue",   "environment_12_stormyblue",
    "environment_13_layersunset",    "environment_14_fullcloud",    "environment_15_ybsunset",
    "environment_16_orangesunset",   "environment_17_orangeday",    "environment_18_bigcold",
    "environment_19_blueorange",     "environment_20_colororange",  "environment_21_colorsunset",
    "environment_22_deepblueyellow", "environment_23_foggycommon",  "environment_24_foggygray",
    "environment_25_foggydawn",      "environment_26_layerfog"};

namespace {

tCindervaleMenuScriptData* cindervaleRaceConfigSetUpMenuData(IScriptComponent* component)
{
    return cindervaleRace::blockOf<tCindervaleMenuScriptData>(component, cCindervaleMenuScript::STRUCT_NAME);
}

// A number from the menu or the lobby that indexes a table: out of range it is reported and the
// default is used, so no table is read past its end.
int32_t checked(int32_t value, int32_t count, int32_t fallback, const char* what)
{
    if (value >= 0 && value < count)
        return value;
    LOG_WRN(GAME, "%s %d is out of range 0..%d: %d is used.", what, value, count - 1, fallback);
    return fallback;
}

// A lobby place's car and paint (from 1), each checked against its table.
const char* lobbySlotCar(const tCindervaleMenuScriptData& menu, int32_t slot)
{
    // Takes the address of place 0's field and steps from there, so the lobby block has to keep
    // the places' car numbers as adjacent fields of one type, in place order. The slot itself is
    // not checked here: callers pass 0..4.
    return cindervaleCarNames[checked((&menu.lobbyPlayer0Car)[slot], NUM_CINDERVALE_CARS, 0, "Car")];
}
int32_t lobbySlotPaint(const tCindervaleMenuScriptData& menu, int32_t slot)
{
    // The table check works from 0 and the result from 1: a stored 2 gives paint 3, later written
    // as material "03".
    return checked((&menu.lobbyPlayer0PaintID)[slot], NUM_CINDERVALE_PAINTS_PER_CAR, 0, "Paint") + 1;
}

const char* environmentName(int32_t index)
{
    return cindervaleEnvironmentNames[checked(index, NUM_ENVIRONMENTS, 0, "Environment")];
}

// The race file's mode suffix of the free-play tuning keys.
const char* modeSuffix(int32_t raceType, bool withKnockout)
{
    if (raceType == 11)
        return "suddenDeath";
    if (raceType == 2)
        return "runOut";
    // Free play passes true and gets the knockout keys for type 1; the LAN race passes false, so
    // the same type reads the "race" keys, as do the types not named here.
    if (raceType == 1 && withKnockout)
        return "knockout";
    return "race";
}

struct tModeValues {
    int32_t startElectric, drivingStyle, chance;
    float scoreMultiplier;
};

// Builds each key from difficulty and suffix: difficulty 1 in a run-out race reads
// "startElectric_1_runOut". A missing key gives 0, except for the score multiplier, which falls
// back to 1.0.
tModeValues readModeValues(cConfigReader& reader, int32_t difficulty, const char* suffix)
{
    char key[96];
    tModeValues values{};
    std::snprintf(key, sizeof(key), "startElectric_%d_%s", difficulty, suffix);
    values.startElectric = reader.getInt(key, 0);
    std::snprintf(key, sizeof(key), "drivingStyle_%d_%s", difficulty, suffix);
    values.drivingStyle = reader.getInt(key, 0);
    std::snprintf(key, sizeof(key), "chanceToGetScoreInPercentage_%d_%s", difficulty, suffix);
    values.chance = reader.getInt(key, 0);
    std::snprintf(key, sizeof(key), "scoreMultiplier_%d_%s", difficulty, suffix);
    values.scoreMultiplier = reader.getFloat(key, 1.0f);
    return values;
}

// Opponent i's distances and steps from "ini/freePlay.ini", handed to the resource with its car.
void addOpponent(cCindervaleRaceConfigResourceFreePlay& resource, cConfigReader& reader, int32_t i,
                 int32_t difficulty, const char* suffix, const tModeValues& mode, const char* car, int32_t paint)
{
    // The pattern has to hold %d, %d and %s in that order, for opponent, difficulty and suffix:
    // opponent 2 at difficulty 1 in a plain race reads "distanceFromPlayer2_1_race". A missing key
    // gives 0.
    auto value = [&](const char* pattern) {
        char key[128];
        std::snprintf(key, sizeof(key), pattern, i, difficulty, suffix);
        return reader.getFloat(key, 0.0f);
    };
    auto integer = [&](const char* pattern) {
        char key[128];
        std::snprintf(key, sizeof(key), pattern, i, difficulty, suffix);
        return reader.getInt(key, 0);
    };
    const float distance = value("distanceFromPlayer%d_%d_%s");
    const float maxDistance = value("maxDistanceFromPlayer%d_%d_%s");
    const float backward = value("aiPlayerDistanceFromPlayerBackward%d_%d_%s");
    const float maxBackward = value("aiPlayerMaxDistanceFromPlayerBackward%d_%d_%s");
    const float backwardNitro = value("aiPlayerDistanceFromPlayerBackwardNitro%d_%d_%s");
    const float maxBackwardNitro = value("aiPlayerMaxDistanceFromPlayerBackwardNitro%d_%d_%s");
    const int32_t stepSize = integer("aiDistanceModifyStepSize%d_%d_%s");
    const int32_t distanceByStep = integer("aiDistanceModifyDistanceByStep%d_%d_%s");
    const float stepMultiplier = value("aiDistanceModifyStepSizeMultiplier%d_%d_%s");
    const float stepMaxDistance = value("aiDistanceModifyMaxDistance%d_%d_%s");
    char wheel[64], material[8];
    std::snprintf(wheel, sizeof(wheel), "%s_wheel", car);
    std::snprintf(material, sizeof(material), "%02d", paint);
    resource.addAiOpponent(car, wheel, material, distance, maxDistance, backward, maxBackward, backwardNitro,
                           maxBackwardNitro, mode.startElectric, mode.drivingStyle, mode.chance, mode.scoreMultiplier);
    if (i < MAX_AI_OPPONENTS)
        resource.setAiDistanceModifyStep(static_cast<uint8_t>(i), stepSize, distanceByStep, stepMultiplier,
                                         stepMaxDistance);
}

// A free-play or LAN race's resource on the race file, loaded once; every score counts.
cCindervaleRaceConfigResourceFreePlay* newFreePlayResource(const char* path, cCindervaleRaceConfig& config)
{
    // The base has to be set before load(), or the level and AI names would go to a throw-away
    // configuration. At this point the resource has no opponents, laps or score yet; callers add
    // them afterwards. The resource goes to the caller, which keeps it in raceConfigResource.
    auto* resource = new cCindervaleRaceConfigResourceFreePlay;
    resource->setFilename(path);
    resource->setBase(&config);
    resource->load();
    config.setSpeedScoreEnabled(true);
    config.setDriftScoreEnabled(true);
    config.setDraftScoreEnabled(true);
    config.setItemScoreEnabled(true);
    return resource;
}

} // namespace

// Exact names are tried first, then parts of names: "tutorial2" gives 10 and "knockout_city" gives
// 1, while "race2" matches nothing and gives 3, as a null mode does. A mode holding both words
// counts as a tutorial.
int32_t cCindervale::raceTypeOfMode(const char* mode)
{
    if (!mode)
        return 3;
    static const struct {
        const char* name;
        int32_t type;
    } EXACT[] = {{"timeTrial", 4},   {"marathon", 6},    {"timeWindow", 7}, {"delivery", 8}, {"neverGiveUp", 5},
                 {"hitThePoles", 9}, {"suddenDeath", 11}, {"race", 0},       {"runOut", 2}};
    for (const auto& row : EXACT)
        if (std::strcmp(mode, row.name) == 0)
            return row.type;
    if (std::strstr(mode, "tutorial"))
        return 10;
    if (std::strstr(mode, "knockout"))
        return 1;
    return 3;
}

void cCindervale::createRaceConfig()
{
    std::snprintf(raceIniPath, sizeof(raceIniPath), "ini\\race\\%s.ini",
                  options && options->getRaceName() ? options->getRaceName() : "NULL");
    // The value raceTypeOfMode() gives an unknown mode, kept until one of the set-up routes finds
    // the real one.
    raceType = 3;
    delete raceConfig;
    raceConfig = new cCindervaleRaceConfig;
}

void cCindervale::loadRaceConfig(const char* path)
{
    raceConfigResource = new cCindervaleRaceConfigResource;
    raceConfigResource->setFilename(path);
    raceConfigResource->setBase(raceConfig);
    raceConfigResource->load();
    if (auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig))
        raceType = raceTypeOfMode(config->getRaceMode());
}

void cCindervale::initFreePlayRaceConfigResource(const char* path)
{
    tCindervaleMenuScriptData* menu = cindervaleRaceConfigSetUpMenuData(menuScriptComponent);
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    if (!KV_ASSERT_AS(GAME, menu != nullptr && config != nullptr, "menuData != NULL"))
        return;
    auto* resource = newFreePlayResource(path, *config);
    raceConfigResource = resource;
    // Does not stop the set-up: it reports a number that is too high, and environmentName() then
    // handles both ends of the range by falling back to entry 0.
    KV_ASSERT_AS(GAME, menu->freePlayEnvironment < NUM_ENVIRONMENTS, "menuData->freePlayEnvironment < NUM_ENVIRONMENTS");
    config->setEnvironment(environmentName(menu->freePlayEnvironment));
    // The bound is one past the limit because a count equal to MAX_AI_OPPONENTS is allowed. A
    // larger or negative count becomes 0 opponents, not the nearest allowed number.
    const int32_t opponents = checked(menu->freePlayAiPlayers, MAX_AI_OPPONENTS + 1, 0, "AI opponent count");
    config->setNAiOpponent(static_cast<uint8_t>(opponents));

    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!reader)
        return;
    reader->load("ini/freePlay.ini", false);
    const int32_t type = checked(menu->freePlayRaceType, NUM_RACE_TYPES, 0, "Race type");
    const char* suffix = modeSuffix(type, true);
    const int32_t difficulty = menu->freePlayAiDifficulty;
    const tModeValues mode = readModeValues(*reader, difficulty, suffix);
    raceType = type;
    for (int32_t i = 0; i < opponents; ++i) {
        // Model 0..4 is a place in a group of five cars, paint runs from 1 to 5. Each opponent
        // draws on its own, so two may get the same car and paint.
        const int32_t model = kvRand() % 5;
        const int32_t paint = kvRand() % 5 + 1;
        const bool firstHalf = i < opponents / 2;
        // Difficulty 0 mixes groups 0 and 1, difficulty 1 mixes 1 and 2, and others use only 2. At
        // difficulty 1 with 3 opponents, 3 / 2 is 1: opponent 0 comes from cars 5..9, opponents 1
        // and 2 from 10..14. A single opponent falls in the second half.
        const int32_t tier = difficulty == 0 ? (firstHalf ? 0 : 1) : difficulty == 1 ? (firstHalf ? 1 : 2) : 2;
        addOpponent(*resource, *reader, i, difficulty, suffix, mode, cindervaleCarNames[tier * 5 + model], paint);
    }
    releaseObject(reader);
    resource->setLaps(menu->freePlayLaps);
    resource->setInitialScore(9999.0f);
}

void cCindervale::addLanOnlinePlayers(cCindervaleRaceConfig& config, const tCindervaleMenuScriptData& menu, uint8_t local)
{
    const int32_t* ready = &menu.lobbyPlayer0Ready;
    const int32_t* human = &menu.lobbyPlayer0Human;
    for (int32_t p = 0; p < 5; ++p) {
        // Where the local user is 0, places without a human are left out, since
        // initLanGameRaceConfigResource() adds AI opponents there itself. For other users they are
        // added here as online players like the rest.
        if (p == local || !ready[p] || (local == 0 && !human[p]))
            continue;
        const char* car = lobbySlotCar(menu, p);
        char name[16], wheel[64], material[12];
        std::snprintf(name, sizeof(name), "player%d", p);
        std::snprintf(wheel, sizeof(wheel), "%s_wheel", car);
        std::snprintf(material, sizeof(material), "%02d", lobbySlotPaint(menu, p));
        config.addOnlinePlayer(name, static_cast<uint8_t>(p), car, wheel, material);
    }
}

void cCindervale::initLanGameRaceConfigResource(const char* path)
{
    tCindervaleMenuScriptData* menu = cindervaleRaceConfigSetUpMenuData(menuScriptComponent);
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(raceConfig);
    if (!KV_ASSERT_AS(GAME, menu != nullptr && config != nullptr, "menuData != NULL"))
        return;
    auto* resource = newFreePlayResource(path, *config);
    raceConfigResource = resource;
    auto* server = gKernel ? dynamic_cast<IGameServer*>(gKernel->instance(ClassID::GAME_SERVER)) : nullptr;
    // 0xFF is no place's number: without a server no place counts as local and no AI opponents are
    // made.
    const uint8_t local = server ? server->getLocalUserId() : 0xFF;

    addLanOnlinePlayers(*config, *menu, local);
    KV_ASSERT_AS(GAME, menu->lobbyEnvironment < NUM_ENVIRONMENTS, "menuData->lobbyEnvironment < NUM_ENVIRONMENTS");
    config->setEnvironment(environmentName(menu->lobbyEnvironment));

    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!reader)
        return;
    reader->load("ini/freePlay.ini", false);
    const int32_t type = checked(menu->lobbyRaceType, NUM_RACE_TYPES, 0, "Race type");
    const char* suffix = modeSuffix(type, false);
    const int32_t difficulty = menu->lobbyAiDifficulty;
    const tModeValues mode = readModeValues(*reader, difficulty, suffix);
    for (int k = 0; k < 5; ++k) {
        char key[32];
        std::snprintf(key, sizeof(key), "multiNitroDecreaseFactor%d", k);
        multiNitroDecreaseFactor[k] = reader->getFloat(key, 1.0f);
    }
    raceType = type;
    // Elsewhere the count stays 0: those AI cars came in through addLanOnlinePlayers().
    const int32_t opponents = local == 0 ? checked(menu->lobbyAiNumber, MAX_AI_OPPONENTS + 1, 0, "AI opponent count") : 0;
    for (int32_t i = 0; i < opponents; ++i) {
        const int32_t slot = cCindervaleMenuScript::lobbyAiPlace(menu, i);
        // Place 0 belongs to the local user here, since opponents exist only for user 0. A place
        // outside 1..4 gets the first car with paint 1 instead of being dropped, so the opponent
        // count still holds.
        const bool inLobby = slot >= 1 && slot <= 4;
        const char* car = inLobby ? lobbySlotCar(*menu, slot) : cindervaleCarNames[0];
        addOpponent(*resource, *reader, i, difficulty, suffix, mode, car, inLobby ? lobbySlotPaint(*menu, slot) : 1);
    }
    config->setNAiOpponent(static_cast<uint8_t>(opponents));
    releaseObject(reader);
    resource->setLaps(menu->lobbyLapNumber);
    resource->setInitialScore(9999.0f);
    cindervaleRace::copyBounded(lanServerName, sizeof(lanServerName), menu->lobbyServerName);
}
