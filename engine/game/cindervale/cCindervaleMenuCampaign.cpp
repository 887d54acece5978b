#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/ILevel.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cOptions.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cMenuCamera.h"
#include "engine/sound/ISound.h"

#include <glm/gtc/constants.hpp>

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {

constexpr int32_t NUM_MAPS = 8;
constexpr int32_t NUM_SLOTS = 5;

// The campaign layout: race ids, race shot objects, map shot objects and map cameras by map.
const int32_t RACE_IDS[NUM_MAPS][NUM_SLOTS] = {
    {0, 1, 2, 0, 0},     {3, 4, 5, 24, 25},   {18, 19, 20, 26, 27}, {12, 13, 14, 28, 29},
    {15, 16, 17, 30, 31}, {21, 22, 23, 32, 33}, {6, 7, 8, 34, 35},    {9, 10, 11, 36, 37},
};
const char* const RACE_SHOTS[NUM_MAPS][NUM_SLOTS] = {
    {"l02p01", "l02p01", "l02p01", "l02p01", "l02p01"}, {"l10p01", "l10p02", "l10p03", "l10p02", "l10p03"},
    {"l09p01", "l09p02", "l09p03", "l09p03", "l09p02"}, {"l08p01", "l08p02", "l08p03", "l08p01", "l08p03"},
    {"l05p01", "l05p02", "l05p03", "l05p01", "l05p02"}, {"l06p01", "l06p02", "l06p02", "l06p02", "l06p01"},
    {"l07p01", "l07p02", "l07p03", "l07p02", "l07p03"}, {"l03p01", "l03p02", "l03p03", "l03p01", "l03p03"},
};
const char* const MAP_SHOTS[NUM_MAPS] = {"levelshot_02", "levelshot_10", "levelshot_09", "levelshot_08",
                                         "levelshot_05", "levelshot_06", "levelshot_07", "levelshot_03"};
const char* const MAP_CAMERAS[NUM_MAPS] = {"mapcam.002", "mapcam.010", "mapcam.009", "mapcam.008",
                                           "mapcam.005", "mapcam.006", "mapcam.007", "mapcam.003"};
const int32_t MAP_OF_BUTTON[NUM_MAPS] = {0, 7, 4, 5, 6, 3, 2, 1};

const char* cindervaleMenuCampaignLocText(const char* text)
{
    auto* kit = kernelSingleton<cLocKit>(ClassID::LOC_KIT);
    const char* translated = kit ? kit->getLocText(text) : nullptr;
    return translated ? translated : text;
}

// The race's text key, "NULL" beyond the table.
const char* raceName(tCindervaleMenuScriptData* menu, int32_t race)
{
    if (!menu->raceNames || race < 0 || race >= menu->nRaceProperty || !menu->raceNames[race])
        return "NULL";
    return menu->raceNames[race];
}

int32_t raceType(tCindervaleMenuScriptData* menu, int32_t race)
{
    return menu->raceTypes && race >= 0 && race < menu->nRaceProperty ? menu->raceTypes[race] : 0;
}

const char* typeWord(int32_t type)
{
    switch (type) {
    case 0: return "RACE";
    case 1: return "KNOCKOUT";
    case 2: return "RUN OUT";
    case 10: return "TUTORIAL";
    case 11: return "SUDDEN DEATH";
    default: return nullptr;
    }
}

void cindervaleMenuCampaignCopyText(char* to, size_t size, const char* text)
{
    std::snprintf(to, size, "%s", text ? text : "");
}

bool completed(tCindervaleMenuScriptData* menu, int32_t race)
{
    return menu->profile && race >= 0 && race < NUM_CAMPAIGN_RACES &&
           menu->profile->getCampaignRaceCompleted(static_cast<uint8_t>(race));
}

bool used(tCindervaleMenuScriptData* menu, int32_t race)
{
    return menu->profile && race >= 0 && race < NUM_CAMPAIGN_RACES &&
           menu->profile->getCampaignRaceUsed(static_cast<uint8_t>(race));
}

char* nameField(tCindervaleMenuScriptData* menu, int box)
{
    char* fields[NUM_SLOTS] = {menu->raceName1, menu->raceName2, menu->raceName3, menu->raceName4, menu->raceName5};
    return fields[box];
}

char* awardField(tCindervaleMenuScriptData* menu, int box)
{
    char* fields[NUM_SLOTS] = {menu->raceAward0, menu->raceAward1, menu->raceAward2, menu->raceAward3, menu->raceAward4};
    return fields[box];
}

// How many "%d" a text holds, or -1 when it holds any other conversion.
int numberConversions(const char* text)
{
    int count = 0;
    for (const char* at = std::strchr(text, '%'); at; at = std::strchr(at + 2, '%')) {
        if (at[1] != 'd')
            return -1;
        ++count;
    }
    return count;
}

// What winning the race opens, by its counts of cars and tracks ("" for nothing).
void writeAwardText(char* to, size_t size, uint8_t cars, uint8_t tracks)
{
    // By cars, then tracks: none, one, more.
    static const char* const PATTERNS[3][3] = {
        {"", "Unlocks 1 Track", "Unlocks %d Tracks"},
        {"Unlocks 1 Car", "Unlocks 1 Car and 1 Track", "Unlocks 1 Car and %d Tracks"},
        {"Unlocks %d Cars", "Unlocks %d Cars and 1 Track", "Unlocks %d Cars and %d Tracks"},
    };
    const char* pattern = PATTERNS[std::min<int>(cars, 2)][std::min<int>(tracks, 2)];
    const int numbers = numberConversions(pattern);
    // A translation is a format: it must ask for the same numbers and nothing else.
    const char* translated = *pattern ? cindervaleMenuCampaignLocText(pattern) : pattern;
    if (numberConversions(translated) != numbers)
        translated = pattern;
    int values[2] = {0, 0};
    int n = 0;
    if (cars > 1)
        values[n++] = cars;
    if (tracks > 1)
        values[n++] = tracks;
    char text[512];
    std::snprintf(text, sizeof(text), translated, values[0], values[1]);
    cindervaleMenuCampaignCopyText(to, size, text);
}

// What winning the race opens: the cars and races that wait for it, less those a cheat opened
// already (the award screen lists only what the win opened).
void countUnopened(tCindervaleMenuScriptData* menu, int32_t race, uint8_t& cars, uint8_t& tracks)
{
    int openCars = 0, openTracks = 0;
    for (int32_t car = 0; car < NUM_CINDERVALE_CARS; ++car)
        openCars += cindervaleDependsOn(cindervaleUnlockCars[car].dependencies, race) &&
                    cCindervaleMenuScript::isCarAvailable(menu, car);
    for (int32_t other = 0; other < NUM_CAMPAIGN_RACES; ++other)
        openTracks += cindervaleDependsOn(cindervaleUnlockRaces[other].dependencies, race) &&
                      cCindervaleMenuScript::isRaceAvailable(menu, other);
    cars = static_cast<uint8_t>(std::max(0, cindervaleUnlockRaces[race].nUnlockedCars - openCars));
    tracks = static_cast<uint8_t>(std::max(0, cindervaleUnlockRaces[race].nUnlockedTracks - openTracks));
}

// The race type's icon on a race box: 1 to 3 for types 0 to 2, none (0) for the others.
int typeIcon(tCindervaleMenuScriptData* menu, int32_t race)
{
    const int32_t type = raceType(menu, race);
    return type >= 0 && type <= 2 ? type + 1 : 0;
}

} // namespace

// Of box b's three race type icons only the one given (0: none) is shown.
void cCindervaleMenuScript::showTypeIcon(tCindervaleMenuScriptData* menu, int b, int icon)
{
    char name[32];
    for (int i = 1; i <= 3; ++i) {
        std::snprintf(name, sizeof(name), "iii%d_%d", b, i);
        setObjectVisible(menu, name, i == icon);
    }
}

bool cCindervaleMenuScript::isRaceAvailable(tCindervaleMenuScriptData* menu, int32_t race)
{
    if (race < 0 || race >= NUM_CAMPAIGN_RACES)
        return false;
    cCindervaleProfile* profile = menu ? menu->profile : nullptr;
    if (!profile)
        return true;
    if (profile->getCampaignRaceCompleted(static_cast<uint8_t>(race)) ||
        profile->getRaceUnlockedByCheat(static_cast<uint8_t>(race)))
        return true;
    for (const int32_t dependency : cindervaleUnlockRaces[race].dependencies)
        if (!completed(menu, dependency))
            return false;
    return true;
}

bool cCindervaleMenuScript::findCampaignSlot(int32_t race, int32_t& map, int32_t& slot)
{
    for (map = 0; map < NUM_MAPS; ++map)
        for (slot = 0; slot < NUM_SLOTS; ++slot)
            if (RACE_IDS[map][slot] == race)
                return true;
    map = slot = 0;
    return false;
}

void cCindervaleMenuScript::changeMap(tCindervaleMenuScriptData* menu, const char* direction)
{
    if (menu->raceInfoBoxAnimTimer < 1.0f) {
        menu->mapAfterRaceSelectAnim = direction && *direction == '\0' ? "" : direction;
        return;
    }
    if (menu->selectedLevelID < 0 || menu->selectedLevelID >= NUM_MAPS)
        menu->selectedLevelID = 0;
    const int32_t oldMap = menu->selectedLevelID;
    std::string text = direction ? direction : "";
    if (text == "prev" || text == "next") {
        int32_t map = menu->selectedLevelID;
        // Map 0's first race needs nothing, so the search ends there at the latest.
        for (int32_t tries = 0; tries < NUM_MAPS; ++tries) {
            map = text == "prev" ? (map == 0 ? NUM_MAPS - 1 : map - 1) : (map + 1) % NUM_MAPS;
            menu->selectedLevelID = map;
            menu->selectedRaceID = 0;
            menu->currRaceID = RACE_IDS[map][0];
            menu->currRaceUnlocked = isRaceAvailable(menu, menu->currRaceID) ? 1 : 0;
            if (menu->currRaceUnlocked)
                break;
        }
    } else if (int32_t button = -1; std::sscanf(text.c_str(), "%d", &button) == 1) {
        // The menu file's buttons are 0 to 7; another number chooses no map, like other text.
        if (button >= 0 && button < NUM_MAPS) {
            const int32_t map = MAP_OF_BUTTON[button];
            if (!isRaceAvailable(menu, RACE_IDS[map][0])) {
                playCue("menu_closedmap");
                return;
            }
            menu->currRaceID = RACE_IDS[map][0];
            menu->selectedLevelID = map;
            menu->selectedRaceID = 0;
        }
    }
    const int32_t map = menu->selectedLevelID;
    const bool campaign = activePage && activePage->name == "Campaign";
    if (campaign) {
        menu->selectedRaceID = 0;
        for (int32_t slot = 0; slot < NUM_SLOTS; ++slot) {
            const int32_t race = RACE_IDS[map][slot];
            if (isRaceAvailable(menu, race) && !completed(menu, race)) {
                menu->selectedRaceID = slot;
                break;
            }
        }
        menu->currRaceID = RACE_IDS[map][menu->selectedRaceID];
    }
    if (!previousPage || previousPage->name != "MessageBox2") {
        if (menu->menuCarData)
            setMenuCarVisible(menu, false);
        if (cMenuCamera* camera = menu->menuCamera; camera && menu->cameraContainer) {
            camera->finishTransition();
            const char* prefix = campaign ? "c_" : "";
            char name[64];
            std::snprintf(name, sizeof(name), "%s%s_hi", prefix, MAP_CAMERAS[oldMap]);
            ICamera* high = menu->cameraContainer->getCameraByName(name);
            std::snprintf(name, sizeof(name), "%s%s_hi", prefix, MAP_CAMERAS[map]);
            ICamera* newHigh = menu->cameraContainer->getCameraByName(name);
            std::snprintf(name, sizeof(name), "%s%s", prefix, MAP_CAMERAS[map]);
            ICamera* low = menu->cameraContainer->getCameraByName(name);
            for (ICamera* camera2 : {high, newHigh, low})
                if (camera2)
                    camera->addCameraToQueue(camera2);
        }
        pointBoxesValid = false;
    }
    char key[32];
    std::snprintf(key, sizeof(key), "LevelName_%02d", map);
    cindervaleMenuCampaignCopyText(menu->currMapName, sizeof(menu->currMapName), cindervaleMenuCampaignLocText(key));
    LOG_TRIGGER(GAME, "Select map: %s", menu->currMapName);
    for (int32_t m = 0; m < NUM_MAPS; ++m) {
        for (int32_t slot = 0; slot < NUM_SLOTS; ++slot)
            setObjectVisible(menu, RACE_SHOTS[m][slot], false);
        setObjectVisible(menu, MAP_SHOTS[m], false);
    }
    raceShotPulseTimer = 0.0f;
    if (!activeSequence && map != oldMap)
        playCue("terkepsuhog");
    if (campaign)
        refreshCampaignBoxes(menu);
    if (activePage && activePage->name == "MultiplayerLobby")
        menu->lobbyLocation = menu->currRaceID;
    changeRace(menu, "");
}

void cCindervaleMenuScript::stepRaceShotPulse(tCindervaleMenuScriptData* menu, float dt)
{
    const int32_t map = menu->selectedLevelID, slot = menu->selectedRaceID;
    if (map < 0 || map >= NUM_MAPS || slot < 0 || slot >= NUM_SLOTS)
        return;
    raceShotPulseTimer += dt;
    if (raceShotPulseTimer > 2.0f)
        raceShotPulseTimer = 0.0f;
    colourRaceShot(menu);
}

void cCindervaleMenuScript::colourRaceShot(tCindervaleMenuScriptData* menu)
{
    const int32_t map = menu->selectedLevelID, slot = menu->selectedRaceID;
    if (map < 0 || map >= NUM_MAPS || slot < 0 || slot >= NUM_SLOTS)
        return;
    const float l = raceShotPulseTimer <= 1.0f ? raceShotPulseTimer : 2.0f - raceShotPulseTimer;
    const tCindervaleMenuColour colour{minimapColour.r * (1.0f - l) + minimapSelectedColour.r * l,
                                       minimapColour.g * (1.0f - l) + minimapSelectedColour.g * l,
                                       minimapColour.b * (1.0f - l) + minimapSelectedColour.b * l, 1.0f};
    setObjectColor(menu->level, RACE_SHOTS[map][slot], colour);
}

void cCindervaleMenuScript::changeRace(tCindervaleMenuScriptData* menu, const char* direction)
{
    if (!activePage)
        return;
    if (menu->raceInfoBoxAnimTimer < 1.0f) {
        menu->raceAfterRaceSelectAnim = direction;
        return;
    }
    if (auto* options = kernelSingleton<cOptions>(ClassID::OPTIONS))
        options->setActivateDepthOfFieldSetting(1);
    const int32_t map = menu->selectedLevelID >= 0 && menu->selectedLevelID < NUM_MAPS ? menu->selectedLevelID : 0;
    menu->selectedLevelID = map;
    int32_t slot = menu->selectedRaceID >= 0 && menu->selectedRaceID < NUM_SLOTS ? menu->selectedRaceID : 0;
    setObjectVisible(menu, RACE_SHOTS[map][slot], false);
    const bool campaign = activePage->name == "Campaign";
    // The lobby's TRACK steps through every race of the layout, and its map shows the host's race
    // in the slot that holds it: a slot the page could not show would become the lobby's race.
    const bool lobby = activePage->name == "MultiplayerLobby";
    const int32_t last = campaign || lobby ? NUM_SLOTS - 1 : 2;
    if (slot > last)
        slot = 0;
    const std::string text = direction ? direction : "";
    int32_t n = 0;
    if (text == "prev") {
        slot = slot == 0 ? last : slot - 1;
    } else if (text == "next") {
        slot = slot == last ? 0 : slot + 1;
    } else if (std::sscanf(text.c_str(), "race%d", &n) == 1) {
        if (n - 1 == slot) {
            if (menu->currRaceUnlocked) {
                menu->isRaceInfoBoxShowing = 1;
                menu->raceInfoBoxAnimTimer = 0.0f;
                setObjectVisible(menu, RACE_SHOTS[map][slot], true);
            } else {
                playCue("menutilt");
            }
            return;
        }
        if (n >= 1 && n <= last + 1)
            slot = n - 1;
    }
    if (map == 0 && !lobby)
        slot = 0;
    menu->selectedRaceID = slot;
    raceShotPulseTimer = 0.0f;
    colourRaceShot(menu);
    setObjectVisible(menu, RACE_SHOTS[map][slot], true);
    menu->currRaceID = RACE_IDS[map][slot];
    KV_ASSERT_AS(GAME, menu->currRaceID < NUM_CAMPAIGN_RACES, "stmp->currRaceID < NUM_CAMPAIGN_RACES");
    KV_ASSERT_AS(GAME, menu->currRaceID < menu->nRaceProperty, "stmp->currRaceID < stmp->nRaceProperty");
    refreshRaceLock(menu);
    LOG_TRIGGER(GAME, "Select race: %s", raceName(menu, menu->currRaceID));
    if (!campaign) {
        cindervaleMenuCampaignCopyText(menu->raceName1, sizeof(menu->raceName1), cindervaleMenuCampaignLocText(raceName(menu, menu->currRaceID)));
        if (const char* word = typeWord(raceType(menu, menu->currRaceID)))
            cindervaleMenuCampaignCopyText(menu->currRaceType, sizeof(menu->currRaceType), cindervaleMenuCampaignLocText(word));
        else
            LOG_ASSERT_TEXT(GAME, "FAILED");
        return;
    }
    if (activePage->activePoint && activePage->activePoint->id == "back")
        setActivePagePoint(menu, "mapSelect");
    // The carousel turns the selected race into the middle; every box starts from where it is.
    for (int32_t i = 0; i < NUM_CAMPAIGN_BOX; ++i) {
        const int32_t j = ((slot + i - 2) % NUM_CAMPAIGN_BOX + NUM_CAMPAIGN_BOX) % NUM_CAMPAIGN_BOX;
        campaignSlotPosition[j] = static_cast<uint8_t>(i);
        for (int k = 0; k < NUM_CAMPAIGN_SLOTS; ++k)
            if (const glm::mat4* matrix = slotMatrix(campaignSlots[j][k]))
                campaignBoxStart[j][k] = *matrix;
    }
    menu->campaignBoxAnimTimer = 0.0f;
    menu->racePrice[0] = '\0';
    // Only a locked race asks for wins: one the cheat opened is free to race as it stands.
    if (!completed(menu, menu->currRaceID) && menu->currRaceID >= 0 && menu->currRaceID < NUM_CAMPAIGN_RACES &&
        !isRaceAvailable(menu, menu->currRaceID)) {
        std::string price;
        for (const int32_t dependency : cindervaleUnlockRaces[menu->currRaceID].dependencies) {
            if (completed(menu, dependency))
                continue;
            price += price.empty() ? cindervaleMenuCampaignLocText("Price: ") : ", ";
            price += cindervaleMenuCampaignLocText(raceName(menu, dependency));
        }
        cindervaleMenuCampaignCopyText(menu->racePrice, sizeof(menu->racePrice), price.c_str());
    }
}

void cCindervaleMenuScript::refreshRaceLock(tCindervaleMenuScriptData* menu)
{
    const bool available = isRaceAvailable(menu, menu->currRaceID);
    menu->currRaceUnlocked = available ? 1 : 0;
    const char* label = !activePage ? nullptr
                        : activePage->name == "FreePlay"            ? "freeplay_17"
                        : activePage->name == "MultiplayerCreateGame" ? "gamesettings_17"
                                                                      : nullptr;
    if (!label)
        return;
    setLabelText(nullptr, label, "");
    if (!available) {
        setLabelColor(label, orangeColour);
        setLabelText(nullptr, label, "LOCKED");
    }
    labelBlinkTimer = 0.0f;
}

void cCindervaleMenuScript::refreshCampaignBoxes(tCindervaleMenuScriptData* menu)
{
    const int32_t map = menu->selectedLevelID;
    hideRaceInfoBox(menu);
    setObjectVisible(menu, MAP_SHOTS[map], false);
    const int boxes = map == 0 ? 1 : NUM_SLOTS;
    char name[48];
    for (int b = 1; b <= NUM_SLOTS; ++b) {
        const bool shown = b <= boxes;
        const int32_t race = RACE_IDS[map][b - 1];
        std::snprintf(name, sizeof(name), "campaign_back.%03d", b);
        setObjectVisible(menu, name, shown);
        std::snprintf(name, sizeof(name), "track_shot.%03d", b);
        setObjectVisible(menu, name, shown);
        cindervaleMenuCampaignCopyText(nameField(menu, b - 1), 32, shown ? cindervaleMenuCampaignLocText(raceName(menu, race)) : "");
        // The box's picture is the race's cell of the track shots' sheet, four to a row.
        if (float* uv = shown ? shotUv[b - 1] : nullptr) {
            const int32_t shot = menu->raceShotIds && race >= 0 && race < menu->nRaceProperty ? menu->raceShotIds[race] : 0;
            uv[0] = static_cast<float>(shot % 4) * 0.23779296875f;
            uv[1] = static_cast<float>(shot / 4) * 0.10009765625f;
        }
        bool locked = false, isNew = false;
        int trophy = 255;
        char* award = awardField(menu, b - 1);
        award[0] = '\0';
        if (shown) {
            if (completed(menu, race))
                trophy = menu->profile ? menu->profile->getCampaignRaceTrophy(static_cast<uint8_t>(race)) : 0;
            else
                locked = !isRaceAvailable(menu, race);
            if (isRaceAvailable(menu, race)) {
                isNew = !used(menu, race);
                const bool won = menu->profile && menu->profile->getCampaignRaceBestPosition(static_cast<uint8_t>(race)) == 1;
                if (!won && race >= 0 && race < NUM_CAMPAIGN_RACES) {
                    uint8_t cars = 0, tracks = 0;
                    countUnopened(menu, race, cars, tracks);
                    writeAwardText(award, sizeof(menu->raceAward0), cars, tracks);
                }
            }
        }
        showTypeIcon(menu, b, shown ? typeIcon(menu, race) : 0);
        std::snprintf(name, sizeof(name), "camp_lock_%d", b);
        setObjectVisible(menu, name, locked);
        std::snprintf(name, sizeof(name), "camp_locktext_%d", b);
        setLabelText(nullptr, name, locked ? "LOCKED" : "");
        std::snprintf(name, sizeof(name), "header_n.01.%03d", b);
        setLabelText(nullptr, name, isNew ? "NEW" : "");
        std::snprintf(name, sizeof(name), "levsel_done.%02d", b);
        setObjectVisible(menu, name, trophy == 0);
        for (int award = 1; award <= 3; ++award) {
            std::snprintf(name, sizeof(name), "levsel_award_%d.%d", 4 - award, b);
            setObjectVisible(menu, name, trophy == award);
        }
        std::snprintf(name, sizeof(name), "track_shot.%03d", b);
        setObjectColor(menu->level, name, locked ? tCindervaleMenuColour{0.0f, 0.0f, 0.0f, 1.0f} : tCindervaleMenuColour{});
    }
    if (menu->profile)
        menu->profile->setLastCampaignMap(static_cast<uint8_t>(map));
}

void cCindervaleMenuScript::updateRaceInfoBox(tCindervaleMenuScriptData* menu)
{
    const int32_t race = menu->currRaceID;
    if (const char* word = typeWord(raceType(menu, race)))
        cindervaleMenuCampaignCopyText(menu->currRaceType, sizeof(menu->currRaceType), cindervaleMenuCampaignLocText(word));
    else
        LOG_ASSERT_TEXT(GAME, "FAILED");
    static const char* const DIFFICULTIES[] = {"EASY", "NORMAL", "HARD"};
    const int32_t difficulty = menu->raceDifficulties && race >= 0 && race < menu->nRaceProperty ? menu->raceDifficulties[race] : -1;
    if (difficulty >= 0 && difficulty <= 2)
        cindervaleMenuCampaignCopyText(menu->currRaceDifficulty, sizeof(menu->currRaceDifficulty), cindervaleMenuCampaignLocText(DIFFICULTIES[difficulty]));
    else
        LOG_ASSERT_TEXT(GAME, "FAILED");
    const bool known = race >= 0 && race < NUM_CAMPAIGN_RACES;
    if (raceType(menu, race) == 10)
        cindervaleMenuCampaignCopyText(menu->currRaceLaps, sizeof(menu->currRaceLaps), "-");
    else
        std::snprintf(menu->currRaceLaps, sizeof(menu->currRaceLaps), "%u", known ? cindervaleUnlockRaces[race].laps : 0u);
    std::snprintf(menu->currRaceOpponents, sizeof(menu->currRaceOpponents), "%u",
                  known ? cindervaleUnlockRaces[race].nAiOpponent : 0u);
    const float best = known && menu->profile ? menu->profile->getCampaignRaceBestTime(static_cast<uint8_t>(race)) : 0.0f;
    if (best == 0.0f) {
        cindervaleMenuCampaignCopyText(menu->currRaceBestTime, sizeof(menu->currRaceBestTime), "--:--:--");
    } else {
        const int whole = static_cast<int>(best);
        std::snprintf(menu->currRaceBestTime, sizeof(menu->currRaceBestTime), "%02d:%02d:%02d", whole / 60, whole % 60,
                      static_cast<int>((best - whole) * 100.0f));
    }
}

void cCindervaleMenuScript::showRaceInfoBox(tCindervaleMenuScriptData* menu)
{
    updateRaceInfoBox(menu);
    setObjectVisible(menu, "flippage_mesh", true);
    setLabelText(nullptr, "envent_type_text.01", "TYPE");
    setLabelText(nullptr, "laps_text.01", "LAPS");
    setLabelText(nullptr, "best_time_text.01", "BEST_TIME");
    setLabelText(nullptr, "opponents_text.01", "OPPONENTS");
    setLabelText(nullptr, "difficulty_text.01", "DIFFICULTY");
    const int b = menu->selectedRaceID + 1;
    char name[32];
    for (const char* format : {"campaign_back.%03d", "track_shot.%03d", "award.%03d"}) {
        std::snprintf(name, sizeof(name), format, b);
        setObjectVisible(menu, name, false);
    }
    showTypeIcon(menu, b, 0);
    cindervaleMenuCampaignCopyText(nameField(menu, b - 1), 32, "");
    std::snprintf(name, sizeof(name), "header_n.01.%03d", b);
    setLabelText(nullptr, name, "");
    menu->isRaceInfoBoxVisible = 1;
}

void cCindervaleMenuScript::hideRaceInfoBox(tCindervaleMenuScriptData* menu)
{
    setObjectVisible(menu, "flippage_mesh", false);
    for (const char* label : {"envent_type_text.01", "laps_text.01", "best_time_text.01", "opponents_text.01",
                              "difficulty_text.01"})
        setLabelText(nullptr, label, "");
    menu->currRaceType[0] = menu->currRaceLaps[0] = menu->currRaceBestTime[0] = '\0';
    menu->currRaceOpponents[0] = menu->currRaceDifficulty[0] = '\0';
    const int32_t slot = menu->selectedRaceID >= 0 && menu->selectedRaceID < NUM_SLOTS ? menu->selectedRaceID : 0;
    const int b = slot + 1;
    char name[32];
    for (const char* format : {"campaign_back.%03d", "track_shot.%03d", "award.%03d"}) {
        std::snprintf(name, sizeof(name), format, b);
        setObjectVisible(menu, name, true);
    }
    const int32_t map = menu->selectedLevelID >= 0 && menu->selectedLevelID < NUM_MAPS ? menu->selectedLevelID : 0;
    const int32_t race = RACE_IDS[map][slot];
    showTypeIcon(menu, b, typeIcon(menu, race));
    cindervaleMenuCampaignCopyText(nameField(menu, slot), 32, cindervaleMenuCampaignLocText(raceName(menu, race)));
    std::snprintf(name, sizeof(name), "header_n.01.%03d", b);
    if (!used(menu, race))
        setLabelText(nullptr, name, "NEW");
    menu->isRaceInfoBoxVisible = 0;
}

void cCindervaleMenuScript::findNextCampaignRace(tCindervaleMenuScriptData* menu)
{
    int32_t map = menu->profile ? menu->profile->getLastCampaignMap() : 0;
    if (map < 0 || map >= NUM_MAPS)
        map = 0;
    auto choose = [&](int32_t m, int32_t slot) {
        menu->selectedLevelID = m;
        menu->selectedRaceID = slot;
        menu->currRaceID = RACE_IDS[m][slot];
    };
    for (int32_t slot = 0; slot < NUM_SLOTS; ++slot) {
        const int32_t race = RACE_IDS[map][slot];
        if (!used(menu, race) && isRaceAvailable(menu, race) && !completed(menu, race))
            return choose(map, slot);
    }
    for (int32_t slot = 0; slot < NUM_SLOTS; ++slot) {
        const int32_t race = RACE_IDS[map][slot];
        const bool won = menu->profile && menu->profile->getCampaignRaceBestPosition(static_cast<uint8_t>(race)) == 1;
        if (!used(menu, race) && isRaceAvailable(menu, race) && !won)
            return choose(map, slot);
    }
    for (int32_t race = 3; race < NUM_CAMPAIGN_RACES; ++race) {
        if (used(menu, race) || !isRaceAvailable(menu, race) || completed(menu, race))
            continue;
        for (int32_t m = 0; m < NUM_MAPS; ++m)
            for (int32_t slot = 0; slot < NUM_SLOTS; ++slot)
                if (RACE_IDS[m][slot] == race)
                    return choose(m, slot);
    }
    choose(map, 0);
}

void cCindervaleMenuScript::stepCampaignPage(tCindervaleMenuScriptData* menu, float dt)
{
    if (menu->campaignBoxAnimTimer < 1.0f) {
        menu->campaignBoxAnimTimer = std::min(1.0f, menu->campaignBoxAnimTimer + 2.0f * dt);
        placeCampaignBoxes(menu);
    }
    if (menu->raceInfoBoxAnimTimer < 1.0f) {
        const float before = menu->raceInfoBoxAnimTimer;
        menu->raceInfoBoxAnimTimer = std::min(1.0f, before + 2.0f * dt);
        if (before < 0.5f && menu->raceInfoBoxAnimTimer >= 0.5f) {
            if (menu->isRaceInfoBoxShowing)
                showRaceInfoBox(menu);
            else
                hideRaceInfoBox(menu);
        }
        placeFlippingBoxes(menu);
        if (menu->raceInfoBoxAnimTimer == 1.0f && menu->isRaceInfoBoxShowing)
            setActivePagePoint(menu, "raceInfo");
    }
}

// ---- the carousel and the flip -----------------------------------------------------------------

glm::mat4* cCindervaleMenuScript::slotMatrix(const tGroupSlot& slot)
{
    if (slot.record < 0 || slot.record >= static_cast<int32_t>(transformGroups.size()))
        return nullptr;
    std::vector<glm::mat4>& matrices = transformGroups[slot.record].matrices;
    return slot.index >= 0 && slot.index < static_cast<int32_t>(matrices.size()) ? &matrices[slot.index] : nullptr;
}

void cCindervaleMenuScript::placeCampaignBoxes(tCindervaleMenuScriptData* menu)
{
    // Half a second a move, easing in.
    const float s = std::min(1.0f, menu->campaignBoxAnimTimer);
    const float eased = s * s;
    for (int32_t j = 0; j < NUM_CAMPAIGN_BOX; ++j) {
        const uint8_t position = std::min<uint8_t>(campaignSlotPosition[j], NUM_CAMPAIGN_BOX - 1);
        for (int k = 0; k < NUM_CAMPAIGN_SLOTS; ++k)
            if (glm::mat4* matrix = slotMatrix(campaignSlots[j][k])) {
                const glm::mat4& start = campaignBoxStart[j][k];
                *matrix = start + (campaignSlots[position][k].home - start) * eased;
            }
    }
}

namespace {

// A home pose turned by `angle` about the X axis of the info page's frame through `pivot`: its
// place swings round the axis, the object turns about its own X axis with it.
glm::mat4 turned(const glm::mat4& home, const glm::mat3& frame, const glm::vec3& pivot, float angle)
{
    const float c = std::cos(angle), s = std::sin(angle);
    const glm::mat3 turn(glm::vec3(1.0f, 0.0f, 0.0f), glm::vec3(0.0f, c, s), glm::vec3(0.0f, -s, c));
    const glm::vec3 place = pivot + frame * (turn * (glm::inverse(frame) * (glm::vec3(home[3]) - pivot)));
    glm::mat4 result = home * glm::mat4(turn);
    result[3] = glm::vec4(place, 1.0f);
    return result;
}

} // namespace

void cCindervaleMenuScript::placeFlippingBoxes(tCindervaleMenuScriptData* menu)
{
    const tGroupSlot& page = infoPageSlots[0];
    if (page.record < 0)
        return;
    const float t = std::min(1.0f, menu->raceInfoBoxAnimTimer);
    const float pi = glm::pi<float>();
    const bool showing = menu->isRaceInfoBoxShowing != 0;
    const float pageAngle = showing ? pi / 2.0f - (t - 0.5f) * pi : -t * pi;
    const float boxAngle = showing ? -t * pi : pi / 2.0f - (t - 0.5f) * pi;
    const glm::mat3 frame(page.home);
    const glm::vec3 pagePivot(page.home[3]);
    for (const tGroupSlot& slot : infoPageSlots)
        if (glm::mat4* matrix = slotMatrix(slot))
            *matrix = turned(slot.home, frame, pagePivot, pageAngle);
    const int32_t selected = menu->selectedRaceID;
    if (selected < 0 || selected >= NUM_CAMPAIGN_BOX)
        return;
    const glm::vec3 boxPivot(campaignSlots[2][0].home[3]);
    for (int k = 0; k < NUM_CAMPAIGN_SLOTS; ++k)
        if (glm::mat4* matrix = slotMatrix(campaignSlots[selected][k]))
            *matrix = turned(campaignSlots[2][k].home, frame, boxPivot, boxAngle);
}

void cCindervaleMenuScript::homeSelectedRaceBox(tCindervaleMenuScriptData* menu)
{
    const int32_t selected = menu->selectedRaceID;
    if (selected < 0 || selected >= NUM_CAMPAIGN_BOX)
        return;
    for (int k = 0; k < NUM_CAMPAIGN_SLOTS; ++k)
        if (glm::mat4* matrix = slotMatrix(campaignSlots[selected][k]))
            *matrix = campaignSlots[2][k].home;
}

glm::mat4 cCindervaleMenuScript::getCampaignBoxMatrix(int32_t slot, int k)
{
    const glm::mat4* matrix = slot >= 0 && slot < NUM_CAMPAIGN_BOX && k >= 0 && k < NUM_CAMPAIGN_SLOTS
                                  ? slotMatrix(campaignSlots[slot][k]) : nullptr;
    return matrix ? *matrix : glm::mat4(1.0f);
}

glm::mat4 cCindervaleMenuScript::getCampaignBoxHome(int32_t position, int k)
{
    return position >= 0 && position < NUM_CAMPAIGN_BOX && k >= 0 && k < NUM_CAMPAIGN_SLOTS
               ? campaignSlots[position][k].home : glm::mat4(1.0f);
}

glm::mat4 cCindervaleMenuScript::getInfoPageMatrix(int k)
{
    const glm::mat4* matrix = k >= 0 && k < NUM_INFO_PAGE_OBJECTS ? slotMatrix(infoPageSlots[k]) : nullptr;
    return matrix ? *matrix : glm::mat4(1.0f);
}

glm::mat4 cCindervaleMenuScript::getInfoPageHome(int k)
{
    return k >= 0 && k < NUM_INFO_PAGE_OBJECTS ? infoPageSlots[k].home : glm::mat4(1.0f);
}
