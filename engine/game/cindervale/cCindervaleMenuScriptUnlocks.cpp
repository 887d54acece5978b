// What a race's result opened, reported once by the award screen.
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"

#include <cstring>

namespace {

bool allCompleted(cCindervaleProfile* profile, const std::vector<int32_t>& races)
{
    for (int32_t race : races)
        if (race < 0 || race >= NUM_CAMPAIGN_RACES || !profile->getCampaignRaceCompleted(static_cast<uint8_t>(race)))
            return false;
    return true;
}

} // namespace

void cCindervaleMenuScript::collectNewlyUnlockedItems(cCindervaleProfile* profile, uint8_t* cars, uint8_t* races,
                                                      uint8_t* nCar, uint8_t* nRace, int32_t openedBy)
{
    std::memset(cars, 255, 4);
    std::memset(races, 255, 4);
    if (!profile)
        return;
    // Listed: every item that qualifies; with a race given, only what its win opened: an item
    // that waited for that race, all of whose races are won, and that no cheat had opened before.
    auto listed = [openedBy](const std::vector<int32_t>& dependencies, bool won, bool openBefore) {
        return openedBy < 0 || (won && !openBefore && cindervaleDependsOn(dependencies, openedBy));
    };
    for (uint8_t car = 0; car < NUM_CINDERVALE_CARS; ++car) {
        if (profile->getCarUnlockedMessageShown(car))
            continue;
        const std::vector<int32_t>& dependencies = cindervaleUnlockCars[car].dependencies;
        if (dependencies.empty() || !allCompleted(profile, dependencies) || profile->getCarUnlockedByCheat(car))
            continue;
        profile->setCarUnlockedMessageShown(car);
        if (*nCar < 4 && listed(dependencies, true, false))
            cars[(*nCar)++] = car;
    }
    for (uint8_t race = 0; race < NUM_CAMPAIGN_RACES; ++race) {
        if (profile->getCampaignRaceUnlockedMessageShown(race))
            continue;
        const std::vector<int32_t>& dependencies = cindervaleUnlockRaces[race].dependencies;
        const bool cheat = profile->getRaceUnlockedByCheat(race) != 0;
        const bool won = allCompleted(profile, dependencies);
        if (dependencies.empty() || !(won || cheat))
            continue;
        profile->setCampaignRaceUnlockedMessageShown(race);
        profile->save();
        if (*nRace < 4 && listed(dependencies, won, cheat))
            races[(*nRace)++] = race;
    }
}
