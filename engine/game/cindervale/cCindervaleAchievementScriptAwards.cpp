// The award screen after a race: a time medal, the achievements earned at the finish and the
// tracks and cars the result opened, stacked and centred, with CONTINUE and RESTART.
#include "engine/game/cindervale/cCindervaleAchievementScript.h"

#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cLevel.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScript.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptInputComponent.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

namespace {


// The order matches the enum below and the groups and offsets arrays, since one index serves them
// all.
const char* const GROUP_NAMES[] = {"award_header", "award_medal", "award_achi", "award_track", "award_cars",
                                   "award_buttons"};
enum { HEADER = 0, MEDAL = 1, ACHIEVEMENTS = 2, TRACKS = 3, CARS = 4, BUTTONS = 5 };
// Indexed by the number of shown items less one, so three items use back_pause.008.
const char* const BACKGROUNDS[] = {"back_pause.007", "back_pause.009", "back_pause.008", "back_pause.010"};
constexpr float HALF_PI = 1.5707964f;

cCindervaleLoopScriptNativeStruct::tStruct* cindervaleAchievementAwardsLoopOf(const cCindervaleAchievementScript::tBlock* block)
{
    return blockOf<cCindervaleLoopScriptNativeStruct::tStruct>(block->loopScriptEnvironment, cCindervaleLoopScriptNativeStruct::NAME);
}

cCindervaleSummaryScreenScriptNativeStruct::tStruct* cindervaleAchievementAwardsSummaryOf(const cCindervaleAchievementScript::tBlock* block)
{
    const cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleAchievementAwardsLoopOf(block);
    return loop ? static_cast<cCindervaleSummaryScreenScriptNativeStruct::tStruct*>(loop->summaryScreenData) : nullptr;
}

// The object at the frame, turned by -pi/2 about x.
void placeAtFrame(ILevel* level, IObject* object, const char* name)
{
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!level || !transform)
        return;
    float position[4] = {0, 0, 0, 0};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    level->getCameraFrame(name, position, rotation, nullptr);
    // With a cosine of about 0 and a sine of -1 the rows become the frame's x, -z and y, which is
    // the quarter turn.
    const float c = std::cos(-HALF_PI), s = std::sin(-HALF_PI);
    const glm::vec3 x(rotation[0], rotation[1], rotation[2]);
    const glm::vec3 y(rotation[4], rotation[5], rotation[6]);
    const glm::vec3 z(rotation[8], rotation[9], rotation[10]);
    const glm::vec4 rows[3] = {glm::vec4(x, 0.0f), glm::vec4(c * y + s * z, 0.0f), glm::vec4(-s * y + c * z, 0.0f)};
    transform->setPosition(glm::vec4(position[0], position[1], position[2], 0.0f));
    transform->setRotationMatrix(rows);
}

IObject* newInstance(ILevel* level, const char* file, const char* name)
{
    const int32_t key = level ? level->getObject(file) : -1;
    return key >= 0 ? level->createInstanceAutoId(key, name, 0, nullptr) : nullptr;
}

} // namespace

// Creates the icons and cups hidden and records the panel groups. init calls it, so the panels
// later just move, fill and show objects that already exist.
void cCindervaleAchievementScript::loadAwardObjects(cCindervaleAchievementScript::tBlock* block)
{
    ILevel* level = block->level;
    for (int i = 0; i < 4; ++i) {
        char frame[16];
        carIcons[i] = newInstance(level, "/levels/menu/unlocked_car_shot.001.kvo", nullptr);
        if (KV_ASSERT_AS(GAME, carIcons[i] != nullptr, "carIcons[i] != NULL")) {
            // Slots 0 to 3 sit at award.023 to award.026, and the tracks below at award.007 to
            // award.010. The panel methods build the same names again.
            std::snprintf(frame, sizeof(frame), "award.%03d", 23 + i);
            placeAtFrame(level, carIcons[i], frame);
            carUv[i] = attachUvData(carIcons[i]);
            level->hideObject(carIcons[i]);
        }
        trackIcons[i] = newInstance(level, "/levels/menu/unlocked_shot_top.001.kvo", nullptr);
        if (KV_ASSERT_AS(GAME, trackIcons[i] != nullptr, "trackIcons[i] != NULL")) {
            std::snprintf(frame, sizeof(frame), "award.%03d", 7 + i);
            placeAtFrame(level, trackIcons[i], frame);
            trackUv[i] = attachUvData(trackIcons[i]);
            level->hideObject(trackIcons[i]);
        }
    }
    // Gold, silver, bronze: showMedalPanel finds the cup at 3 minus the trophy code, so code 3 is
    // index 0.
    const char* const cupFiles[] = {"/levels/menu/icon.030.kvo", "/levels/menu/icon.029.kvo", "/levels/menu/icon.028.kvo"};
    const char* const cupNames[] = {"Gold Cup Object", "Silver Cup Object", "Bronze Cup Object"};
    for (int i = 0; i < 3; ++i) {
        cups[i] = newInstance(level, cupFiles[i], cupNames[i]);
        showInLevel(level, cups[i], false);
    }
    for (int g = 0; g < NUM_AWARD_GROUPS; ++g) {
        groups[g].clear();
        // 255 marks a group that is not there; its list stays empty, and showing or moving it then
        // does nothing.
        const uint8_t index = level ? level->getGroupIndex(GROUP_NAMES[g]) : 255;
        if (index == 255)
            continue;
        for (uint32_t i = 0; i < level->getNObjectsInGroup(index); ++i) {
            IObject* object = level->getObjectFromGroup(index, i);
            groups[g].push_back({worldPositionIn(object), object});
        }
    }
    // The award screen starts closed: its panels would otherwise cover the race from its start.
    for (int g = 0; g < NUM_AWARD_GROUPS; ++g)
        showGroup(block, g, false);
}

void cCindervaleAchievementScript::showGroup(cCindervaleAchievementScript::tBlock* block, int group, bool shown)
{
    for (const tGroupEntry& entry : groups[group])
        showInLevel(block->level, entry.object, shown);
}

// Each constant is the room in y that a panel gives up when it is missing. Groups after a gap move
// by the sum of the gaps before them, and then everything shifts back by half the total, so the
// stack stays centred.
void cCindervaleAchievementScript::layoutAwardPanels(cCindervaleAchievementScript::tBlock*, bool noMedal, bool noAchievements, bool noTracks,
                                                     bool noCars)
{
    const float medal = noMedal ? 0.6750001f : 0.0f;
    const float achievements = noAchievements ? 1.3405f : 0.0f;
    const float tracks = noTracks ? 1.8415f : 0.0f;
    const float cars = noCars ? 1.8305f : 0.0f;
    const float half = (medal + achievements + tracks + cars) * 0.5f;
    // Without medal and cars the total is about 2.5055 and half of it 1.25275. The header ends at
    // -1.25275, the buttons at +1.25275, and achievements and tracks at 0.675 - 1.25275 =
    // -0.57775.
    const float offsets[NUM_AWARD_GROUPS] = {0.0f, 0.0f, medal, medal + achievements, medal + achievements + tracks,
                                             medal + achievements + tracks + cars};
    // Positions are computed from those recorded at load, not from the present ones, so opening
    // the screen again does not add up the shifts.
    for (int g = 0; g < NUM_AWARD_GROUPS; ++g)
        for (const tGroupEntry& entry : groups[g])
            if (cTransform* transform = entry.object ? entry.object->getTransform() : nullptr)
                transform->setPosition(glm::vec4(entry.position.x, entry.position.y + offsets[g] - half,
                                                 entry.position.z, 0.0f));
}

// The tests run from gold down, so the best trophy reached is returned. The comparisons are
// strict: a time equal to a limit misses it.
uint8_t cCindervaleAchievementScript::earnedTimeTrophy(const cCindervaleAchievementScript::tBlock* block, float raceTime)
{
    if (!block || block->gameType != 0)
        return 0;
    // A best of 0 stands for no time yet and skips the next test. With a best of 65, gold at 60
    // and silver at 70, a race of 66 earns nothing, one of 62 earns silver and one of 59 gold.
    const float best = block->playerBestTime;
    if (best != 0.0f && best <= raceTime)
        return 0;
    if (block->raceGoldTime > raceTime)
        return 3;
    if (block->raceSilverTime > raceTime)
        return 2;
    return block->raceBronzeTime > raceTime ? 1 : 0;
}

// Fills the text, places the matching cup and shows the group. Without a trophy cup would be 3,
// and text and cup are skipped.
void cCindervaleAchievementScript::showMedalPanel(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    const cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleAchievementAwardsLoopOf(block);
    const float t = loop ? loop->raceTimes[0] : 0.0f;
    const float g = block->raceGoldTime;
    // Splits the gold time for display: 83.5 seconds gives 83 whole seconds, so 1 minute, 23
    // seconds and 50 hundredths. The rest of the fraction is cut off, not rounded.
    const int whole = static_cast<int>(g);
    const int minutes = whole / 60, seconds = whole % 60;
    const int hundredths = static_cast<int>((g - static_cast<float>(whole)) * 100.0f);
    // Cups and headers from gold down.
    const int cup = 3 - earnedTimeTrophy(block, t);
    static const char* const HEADERS[] = {"YOU REACHED GOLD TIME TROPHY!", "YOU REACHED SILVER TIME TROPHY!",
                                          "YOU REACHED BRONZE TIME TROPHY!"};
    if (cup < 3 && hud) {
        copyField(hud->awardedMedalTextHeader, localText(HEADERS[cup]));
        // Emptied first, because a gold trophy leaves no faster goal to name and writes no text
        // here.
        hud->awardedMedalTextDesc[0] = '\0';
        if (cup > 0)
            std::snprintf(hud->awardedMedalTextDesc, sizeof(hud->awardedMedalTextDesc),
                          localText("GO AHEAD FOR GOLD TIME[%d:%02d:%02d]"), minutes, seconds, hundredths);
        placeAtFrame(block->level, cups[cup], "award.028");
        showInLevel(block->level, cups[cup], true);
    }
    showGroup(block, MEDAL, true);
}

// Shows up to two ids, starting at achivementQueuePos. The queue is read but not consumed, so the
// pairs can go round and a reopened screen finds the same ids. Five ids give the pairs 0 and 1, 2
// and 3, then 4 alone, after which the position returns to 0.
void cCindervaleAchievementScript::showNextAchievementPair(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    for (IObject* icon : icons)
        showInLevel(block->level, icon, false);
    // This background follows the queue length, not the current pair, so it stays visible while an
    // odd last id stands alone.
    if (block->level)
        showInLevel(block->level, block->level->getObjectByName("back_pause.019"), block->nAquiredAchievementInQueue >= 2);
    if (hud) {
        hud->leftAchivementDesc[0] = '\0';
        hud->rightAchivementDesc[0] = '\0';
    }
    for (int place = 0; place < 2 && block->achivementQueuePos < block->nAquiredAchievementInQueue; ++place) {
        const int32_t id = block->aquiredAchievementQueue[block->achivementQueuePos];
        char key[32];
        std::snprintf(key, sizeof(key), "achievementName%d", id);
        if (hud)
            copyField(place == 0 ? hud->leftAchivementDesc : hud->rightAchivementDesc, sizeof(hud->leftAchivementDesc),
                      localText(key));
        if (id >= 0 && id < NUM_CINDERVALE_ACHIEVEMENT && icons[id]) {
            placeAtFrame(block->level, icons[id], place == 0 ? "award.004" : "award.017");
            showInLevel(block->level, icons[id], true);
        }
        ++block->achivementQueuePos;
    }
    block->achievementShowTime = 2.0f;
    if (block->achivementQueuePos >= block->nAquiredAchievementInQueue)
        block->achivementQueuePos = 0;
}

void cCindervaleAchievementScript::showAchievementPanel(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (hud) {
        copyField(hud->achivementsUnlockedHeader, "ACHIEVEMENTS UNLOCKED");
        hud->awardAchievementAlpha = 1.0f;
    }
    showGroup(block, ACHIEVEMENTS, true);
    for (IObject* icon : icons)
        showInLevel(block->level, icon, false);
    // Reset before the call, so that a reopened screen starts with the first pair.
    block->achivementQueuePos = 0;
    showNextAchievementPair(block);
}

// Fills four slots from tracksToShow, where 255 marks an empty one. An empty slot hides its icon
// and background; a filled one gets a name, a picture and a position. The text is cleared
// beforehand so that no name remains from an earlier showing.
void cCindervaleAchievementScript::showTrackPanel(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (hud)
        copyField(hud->tracksUnlockedHeader, "TRACKS UNLOCKED");
    showGroup(block, TRACKS, true);
    char* names[] = {hud ? hud->mapName01 : nullptr, hud ? hud->mapName02 : nullptr, hud ? hud->mapName03 : nullptr,
                     hud ? hud->mapName04 : nullptr};
    for (int i = 0; i < 4; ++i) {
        if (!trackIcons[i])
            continue;
        if (names[i])
            names[i][0] = '\0';
        char background[24];
        // The 0 in the pattern completes a three-digit suffix: slots 0 to 3 give 015 to 018.
        std::snprintf(background, sizeof(background), "back_pause.0%d", 15 + i);
        IObject* place = block->level ? block->level->getObjectByName(background) : nullptr;
        const uint8_t race = block->tracksToShow[i];
        if (race == 255) {
            showInLevel(block->level, trackIcons[i], false);
            setObjectHidden(place, true);
            continue;
        }
        setObjectHidden(place, false);
        char id[16];
        std::snprintf(id, sizeof(id), "%u", race);
        const char* name = gCindervaleMenuTables.raceNames ? gCindervaleMenuTables.raceNames[race] : id;
        if (names[i])
            copyField(names[i], sizeof(hud->mapName01), localText(name));
        const int32_t shot = gCindervaleMenuTables.raceShotIds ? gCindervaleMenuTables.raceShotIds[race] : 0;
        // The shots lie in a sheet of four columns, counted row by row. Shot 6 is column 2, row 1,
        // so the offsets are 2 * 0.23779296875 = 0.4755859375 and 0.10009765625.
        setUvOffset(trackUv[i], static_cast<float>(shot % 4) * 0.23779296875f, static_cast<float>(shot / 4) * 0.10009765625f);
        char frame[16];
        std::snprintf(frame, sizeof(frame), "award.%03d", 7 + i);
        placeAtFrame(block->level, trackIcons[i], frame);
        showInLevel(block->level, trackIcons[i], true);
    }
}

// Works slot by slot like showTrackPanel, with carsToShow as its list. The car number picks both
// name and picture, whereas tracks take the picture from a separate table.
void cCindervaleAchievementScript::showCarPanel(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (hud)
        copyField(hud->carsUnlockedHeader, "CARS UNLOCKED");
    showGroup(block, CARS, true);
    char* names[] = {hud ? hud->carName01 : nullptr, hud ? hud->carName02 : nullptr, hud ? hud->carName03 : nullptr,
                     hud ? hud->carName04 : nullptr};
    for (int i = 0; i < 4; ++i) {
        if (!carIcons[i])
            continue;
        if (names[i])
            names[i][0] = '\0';
        char background[24];
        std::snprintf(background, sizeof(background), "back_pause.0%d", 11 + i);
        IObject* place = block->level ? block->level->getObjectByName(background) : nullptr;
        const uint8_t car = block->carsToShow[i];
        if (car == 255) {
            showInLevel(block->level, carIcons[i], false);
            setObjectHidden(place, true);
            continue;
        }
        setObjectHidden(place, false);
        char id[16];
        std::snprintf(id, sizeof(id), "%u", car);
        const char* name = gCindervaleMenuTables.carNames ? gCindervaleMenuTables.carNames[car] : id;
        if (names[i])
            copyField(names[i], sizeof(hud->carName01), localText(name));
        // Five pictures make a row here: car 7 is column 2, row 1, which gives about 0.4002 and
        // 0.2535.
        setUvOffset(carUv[i], static_cast<float>(car % 5) * 0.20009765f, static_cast<float>(car / 5) * 0.25351563f);
        char frame[16];
        std::snprintf(frame, sizeof(frame), "award.%03d", 23 + i);
        placeAtFrame(block->level, carIcons[i], frame);
        showInLevel(block->level, carIcons[i], true);
    }
}

// Hides a group together with the HUD texts and icons that go with it, which hiding the group
// alone would leave in place. showAwardScreen also uses it for panels with nothing to show.
void cCindervaleAchievementScript::hidePanel(cCindervaleAchievementScript::tBlock* block, int group)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    showGroup(block, group, false);
    if (group == MEDAL && hud) {
        hud->awardedMedalTextHeader[0] = hud->awardedMedalTextDesc[0] = '\0';
    } else if (group == ACHIEVEMENTS) {
        if (hud)
            hud->achivementsUnlockedHeader[0] = hud->leftAchivementDesc[0] = hud->rightAchivementDesc[0] = '\0';
        for (IObject* icon : icons)
            showInLevel(block->level, icon, false);
    } else if (group == TRACKS) {
        if (hud)
            hud->tracksUnlockedHeader[0] = hud->mapName01[0] = hud->mapName02[0] = hud->mapName03[0] =
                hud->mapName04[0] = '\0';
        for (IObject* icon : trackIcons)
            showInLevel(block->level, icon, false);
    } else if (group == CARS) {
        if (hud)
            hud->carsUnlockedHeader[0] = hud->carName01[0] = hud->carName02[0] = hud->carName03[0] = hud->carName04[0] =
                '\0';
        for (IObject* icon : carIcons)
            showInLevel(block->level, icon, false);
    }
}

// Takes the visuals down but leaves awardsScreenIsVisible alone; stepAwardScreen sets that before
// the call.
void cCindervaleAchievementScript::hideAwardScreen(cCindervaleAchievementScript::tBlock* block)
{
    if (tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment))
        hud->awardsHeader[0] = hud->awardContinue[0] = hud->awardRestart[0] = '\0';
    for (IObject* cup : cups)
        showInLevel(block->level, cup, false);
    showGroup(block, HEADER, false);
    showGroup(block, BUTTONS, false);
    for (int group : {MEDAL, ACHIEVEMENTS, TRACKS, CARS})
        hidePanel(block, group);
}

// Computes the outlines that stepAwardScreen tests the pointer against, each as four normals of
// three floats and four offsets. Without a HUD the previous outlines stay.
void cCindervaleAchievementScript::calculateAwardButtonBoundingBoxes(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (!hud)
        return;
    // The buttons show the members showAwardScreen fills.
    calculateLabelQuad(hud->hudCamera, hud, hudLabel(hud, "award.015"), continueNormals, continueOffsets, "CONTINUE");
    calculateLabelQuad(hud->hudCamera, hud, hudLabel(hud, "award.016"), restartNormals, restartOffsets, "RESTART");
}

// Opens the screen if there is something to show. A first showing collects the opened tracks and
// cars; a repeat, asked for by showAwardsScreen being 2, keeps the lists already collected.
// Returning with awardsScreenIsVisible unchanged tells step that nothing was shown.
void cCindervaleAchievementScript::showAwardScreen(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (hud)
        hud->awardsContinueSelected = 1;
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleAchievementAwardsSummaryOf(block);
    if (summary && summary->inputComponent)
        summary->inputComponent->forgetPointer();
    if (block->showAwardsScreen == 2) {
        if (summary) {
            // The summary gives way, but its input component is made active, because
            // stepAwardScreen reads keys and mouse from the summary's block.
            summary->visible = 0;
            if (auto* input = kernelSingleton<IInput>(ClassID::INPUT))
                input->setActiveInputComponent(0, static_cast<uint8_t>(summary->inputComponentIndex));
        }
    } else {
        // 255 in each byte makes the slots empty; 0 would name a real car or race.
        std::memset(block->carsToShow, 255, sizeof(block->carsToShow));
        std::memset(block->tracksToShow, 255, sizeof(block->tracksToShow));
        uint8_t nCar = 0, nRace = 0;
        // Only a campaign race's result opens tracks and cars, and the screen lists what this
        // race's win opened: free play and LAN races report none, and what a cheat opened is
        // never listed.
        if (block->profile && block->gameType == 0)
            cCindervaleMenuScript::collectNewlyUnlockedItems(block->profile, block->carsToShow, block->tracksToShow,
                                                             &nCar, &nRace, block->raceID);
    }
    const cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleAchievementAwardsLoopOf(block);
    const bool noMedal = earnedTimeTrophy(block, loop ? loop->raceTimes[0] : 0.0f) == 0;
    const bool noAchievements = block->nAquiredAchievementInQueue == 0;
    // Testing slot 0 is enough as long as the lists are filled from the front.
    const bool noTracks = block->tracksToShow[0] == 255;
    const bool noCars = block->carsToShow[0] == 255;
    if (noMedal && noAchievements && noTracks && noCars)
        return;
    layoutAwardPanels(block, noMedal, noAchievements, noTracks, noCars);
    if (noMedal)
        hidePanel(block, MEDAL);
    else
        showMedalPanel(block);
    if (noAchievements)
        hidePanel(block, ACHIEVEMENTS);
    else
        showAchievementPanel(block);
    if (noTracks)
        hidePanel(block, TRACKS);
    else
        showTrackPanel(block);
    if (noCars)
        hidePanel(block, CARS);
    else
        showCarPanel(block);
    if (hud) {
        copyField(hud->awardsHeader, "AWARDS !");
        copyField(hud->awardContinue, "CONTINUE");
        copyField(hud->awardRestart, "RESTART");
    }
    showGroup(block, HEADER, true);
    showGroup(block, BUTTONS, true);
    int shownCars = 0, shownTracks = 0;
    for (int i = 0; i < 4; ++i) {
        shownCars += block->carsToShow[i] != 255;
        shownTracks += block->tracksToShow[i] != 255;
    }
    // Picks the background by item count, cars before tracks: two cars give index 1, and three
    // tracks without cars give index 2. With neither, index 3 is used. A list counted as not empty
    // holds at least one item, so the index cannot go below 0.
    const int background = !noCars ? shownCars - 1 : !noTracks ? shownTracks - 1 : 3;
    for (int i = 0; i < 4; ++i)
        showInLevel(block->level, block->level ? block->level->getObjectByName(BACKGROUNDS[i]) : nullptr, i == background);
    // Clears the request, so that step does not open the screen again on its next pass, and marks
    // the screen open for stepAwardScreen.
    block->showAwardsScreen = 0;
    block->awardsScreenIsVisible = 1;
    calculateAwardButtonBoundingBoxes(block);
    LOG_TRIGGER(GAME, "Award screen shown");
}

// Turns the pages when more than two achievements are queued. A pair lasts two seconds: half a
// second of fading in, one at full strength and half a second of fading out. Shorter queues have a
// single page and are left as they are.
void cCindervaleAchievementScript::updateAwardScreen(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    if (block->achievementShowTime > 0.0f && block->nAquiredAchievementInQueue > 2) {
        float s = block->achievementShowTime - frameSeconds();
        // The countdown is pinned to exactly 0, because the test that turns the page compares for
        // equality.
        if (s <= 0.0f)
            s = 0.0f;
        block->achievementShowTime = s;
        float a = 1.0f;
        // At s = 1.75 the alpha is 1 - 0.25 * 2 = 0.5, and at s = 0.25 it is 2 * 0.25 = 0.5. From
        // 1.5 down to 0.5 it stays 1.
        if (s > 1.5f)
            a = 1.0f - std::clamp((s - 1.5f) * 2.0f, 0.0f, 1.0f);
        else if (s < 0.5f)
            a = std::clamp(2.0f * s, 0.0f, 1.0f);
        if (hud)
            hud->awardAchievementAlpha = a;
        for (IObject* icon : icons)
            colourObject(icon, 1.0f, 1.0f, 1.0f, a);
    }
    if (block->achievementShowTime == 0.0f && block->nAquiredAchievementInQueue > 2) {
        showNextAchievementPair(block);
        // The new pair starts at alpha 0, which is where the fade-in begins at s = 2.
        for (IObject* icon : icons)
            colourObject(icon, 1.0f, 1.0f, 1.0f, 0.0f);
    }
}

// Handles input and animation for one step of the open screen. Keys and mouse come from the fields
// of the summary's block, so without the summary or the HUD just the fading goes on.
void cCindervaleAchievementScript::stepAwardScreen(cCindervaleAchievementScript::tBlock* block)
{
    tHudBlock* hud = hudBlockOf(block->hudScriptEnvironment);
    cCindervaleSummaryScreenScriptNativeStruct::tStruct* summary = cindervaleAchievementAwardsSummaryOf(block);
    if (!summary || !hud) {
        updateAwardScreen(block);
        return;
    }
    if (summary->upKeyPressed || summary->downKeyPressed) {
        playCue("menube");
        // With two buttons, up and down mean the same: change to the other one. Both pressed in
        // one step still toggle once.
        hud->awardsContinueSelected = hud->awardsContinueSelected ? 0 : 1;
    }
    const glm::vec3 point = mouseScreenPoint(summary->mousePosX, summary->mousePosY, summary->renderTarget);
    const bool acts = cCindervaleSummaryScreenScript::pointerActs(summary);
    const bool onContinue = acts && pointInQuad(continueNormals, continueOffsets, point);
    const bool onRestart = acts && !onContinue && pointInQuad(restartNormals, restartOffsets, point);
    if (onContinue || onRestart) {
        hud->awardsContinueSelected = onContinue ? 1 : 0;
        // The pointer outranks the keyboard while it is on a button: the key presses of this step
        // are dropped, and a click is turned into Return so that both inputs share the code below.
        summary->upKeyPressed = summary->downKeyPressed = summary->returnKeyPressed = 0;
        if (summary->mouseButton0)
            summary->returnKeyPressed = 1;
    }
    // The click is used up here even if it hit nothing, so it cannot act on a later step.
    summary->mouseButton0 = 0;
    if (summary->returnKeyPressed) {
        playCue("menube");
        LOG_TRIGGER(GAME, "Award screen left: %s", hud->awardsContinueSelected ? "continue" : "restart");
        // With -1 step does not open the screen again by itself, since that route asks for 0; a
        // request through showAwardsScreen still works.
        block->awardsScreenIsVisible = -1;
        hideAwardScreen(block);
        if (hud->awardsContinueSelected) {
            // CONTINUE lets the loop go on by clearing its wait flag. RESTART leaves the flag as
            // it is and opens the question instead.
            if (cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleAchievementAwardsLoopOf(block))
                loop->waitForAchievementShowing = 0;
        } else {
            openRestartQuestion(block->loopScriptEnvironment, gCindervaleLoopCallbacks.onRestartRace,
                                gCindervaleLoopCallbacks.onReturnToAwardsScreen);
        }
    }
    updateAwardScreen(block);
}
