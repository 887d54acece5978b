/*
 * Fills the profile, music and achievement pages of the menu from the profile object and the
 * localised texts, and carries out the profile commands. The refresh methods write into fixed text
 * buffers of the shared menu data and switch scene objects on or off by names built from row
 * numbers. Loading a profile has a set order: the old paint is kept, the slot is made active, its
 * car and volumes are copied to the menu, and then the shown car is compared with them. The
 * achievement refresh shows and places icon instances that initAchievementIcons has made.
 */
#include "engine/game/cindervale/cCindervaleMenuScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cindervaleBlocks.h"
#include "engine/game/cindervale/cindervaleLimits.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

constexpr int NUM_PROFILE_SLOTS = 5;
constexpr int NUM_MUSIC_ROWS = 5;
constexpr int NUM_ACHIEVEMENT_ROWS = 5;
// The one status value that the achievement page counts as achieved.
constexpr int32_t ACHIEVED = -1;

// Gives null from slot 5 on, so a caller with an unchecked slot must test the result.
char* profileSlotText(tCindervaleMenuScriptData* menu, uint32_t slot)
{
    char* const slots[NUM_PROFILE_SLOTS] = {menu->profile0Name, menu->profile1Name, menu->profile2Name,
                                            menu->profile3Name, menu->profile4Name};
    return slot < NUM_PROFILE_SLOTS ? slots[slot] : nullptr;
}

} // namespace

// Without a profile the menu keeps the car, paint and volumes it has.
void cCindervaleMenuScript::takeActiveProfile(tCindervaleMenuScriptData* menu)
{
    cCindervaleProfile* profile = menu->profile;
    if (!profile)
        return;
    menu->currCarID = profile->getCurrentCar();
    menu->currCarPaintID = profile->getCurrentPaint();
    // Car numbers run in groups of five per type: car 13 gives type 2 and model 3.
    menu->currTypeID = menu->currCarID / 5;
    menu->currModelID = menu->currCarID % 5;
    uint8_t effects = 0, music = 0;
    profile->getVolumes(&effects, &music);
    menu->audioSoundVol = effects;
    menu->audioMusicVol = music;
}

// paintBefore must be read before takeActiveProfile overwrites currCarPaintID, otherwise a new
// paint on the same car goes unnoticed.
void cCindervaleMenuScript::showProfileCar(tCindervaleMenuScriptData* menu, int32_t paintBefore)
{
    // Another car: the page left goes at once, the frame step builds the new car.
    if (menu->prevCurrCarID != menu->currCarID) {
        if (lingeringPage) {
            setGroupVisible(menu, lingeringPage->groupName.c_str(), false);
            lingeringPage = nullptr;
            lingeringTimer = 0.0f;
        }
    } else if (menu->currCarPaintID != paintBefore) {
        refreshCarPaint(menu);
    }
}

// The parameter is either a number that picks a slot, or load, delete or create, which act on the
// slot picked by an earlier call. Other words do nothing.
void cCindervaleMenuScript::selectProfile(tCindervaleMenuScriptData* menu, const char* parameter)
{
    cCindervaleProfile* profile = menu->profile;
    if (!parameter || !profile)
        return;
    // A slot outside the range gives no name and so counts as empty.
    const uint32_t slot = menu->selectedProfileID;
    const char* name = slot < NUM_PROFILE_SLOTS ? profile->getProfileName(static_cast<uint8_t>(slot)) : nullptr;
    const bool empty = !name || name[0] == '\0';
    if (parameter[0] >= '0' && parameter[0] <= '9') {
        const int value = std::atoi(parameter);
        // Numbers past the last slot fall back to slot 0: 4 stays 4, 7 becomes 0.
        menu->selectedProfileID = value >= 0 && value < NUM_PROFILE_SLOTS ? static_cast<uint32_t>(value) : 0;
        refreshProfileScreen(menu);
        setActivePagePoint(menu, "load");
    } else if (std::strcmp(parameter, "load") == 0) {
        if (empty) {
            showMessageBox(menu, cindervaleLocText("This is an empty profile!"), "");
            return;
        }
        const int32_t paintBefore = menu->currCarPaintID;
        profile->setActiveProfile(static_cast<uint8_t>(slot));
        takeActiveProfile(menu);
        showMessageBox(menu, cindervaleLocText("Profile loaded:"), name);
        showProfileCar(menu, paintBefore);
    } else if (std::strcmp(parameter, "delete") == 0) {
        if (slot < NUM_PROFILE_SLOTS)
            profile->deleteProfile(static_cast<uint8_t>(slot));
        // The row texts are copies, so they must be rebuilt after the slot changes.
        refreshProfileScreen(menu);
    } else if (std::strcmp(parameter, "create") == 0) {
        if (!empty) {
            showMessageBox(menu, cindervaleLocText("This profile slot is already in use!"),
                           cindervaleLocText("Choose an empty slot!"));
            return;
        }
        // The buffer can hold the "(empty)" placeholder from refreshProfileScreen. It is cleared
        // before the input field becomes active, so that the placeholder is not left in it as
        // text.
        if (char* text = profileSlotText(menu, slot))
            text[0] = '\0';
        char field[16];
        std::snprintf(field, sizeof(field), "input%u", slot);
        setActiveInputField(field);
    }
}

void cCindervaleMenuScript::refreshProfileScreen(tCindervaleMenuScriptData* menu)
{
    cCindervaleProfile* profile = menu->profile;
    for (uint32_t i = 0; i < NUM_PROFILE_SLOTS; ++i) {
        char object[32];
        // Object numbers run two above the slot: slot 0 has profile_02a, slot 4 has profile_06a.
        std::snprintf(object, sizeof(object), "profile_%02ua", i + 2);
        setObjectVisible(menu, object, i == menu->selectedProfileID);
        char* text = profileSlotText(menu, i);
        const char* name = profile ? profile->getProfileName(static_cast<uint8_t>(i)) : nullptr;
        // The size of the first buffer is used for all five, so none of the others may be smaller.
        // Longer texts are cut to fit.
        const size_t size = sizeof(menu->profile0Name);
        if (name && name[0])
            std::snprintf(text, size, "%s - %d%%", name, profile->getCompletion(static_cast<uint8_t>(i)));
        else
            std::snprintf(text, size, "%s", cindervaleLocText("(empty)"));
    }
}

void cCindervaleMenuScript::refreshAudioScreen(tCindervaleMenuScriptData* menu)
{
    char* const rows[NUM_MUSIC_ROWS] = {menu->musicTrack0, menu->musicTrack1, menu->musicTrack2, menu->musicTrack3,
                                        menu->musicTrack4};
    for (int i = 0; i < NUM_MUSIC_ROWS; ++i) {
        char object[32];
        std::snprintf(object, sizeof(object), "audio_%02da", i + 6);
        // selectedMusicTrackID is compared with the row on the screen, not with the number of the
        // track. Rows 0 to 4 have the objects audio_06a to audio_10a.
        setObjectVisible(menu, object, i == menu->selectedMusicTrackID);
        char key[32];
        // The rows are a window into the track list: with a start index of 3, row 2 shows the text
        // of musicTrack5.
        std::snprintf(key, sizeof(key), "musicTrack%d", menu->musicTrackListStartIdx + i);
        std::snprintf(rows[i], sizeof(menu->musicTrack0), "%s", cindervaleLocText(key));
    }
}

void cCindervaleMenuScript::hideAchievementIcons()
{
    for (IObject* icon : achievementIcons)
        setObjectVisible(icon, false);
}

void cCindervaleMenuScript::refreshAchievementScreen(tCindervaleMenuScriptData* menu)
{
    cCindervaleProfile* profile = menu->profile;
    // The window moves with the selection, so all icons are hidden first; one that has left the
    // five rows would otherwise stay on the screen.
    hideAchievementIcons();
    auto achieved = [&](int a) { return profile && profile->getAchievementStatus(static_cast<uint8_t>(a)) == ACHIEVED; };
    int n = 0;
    for (int a = 0; a < NUM_CINDERVALE_ACHIEVEMENT; ++a)
        n += achieved(a) ? 1 : 0;
    std::snprintf(menu->achievementCompleted, sizeof(menu->achievementCompleted), "%d/30", n);
    const int32_t selected = menu->achievementListStartIdx;
    for (int r = 1; r <= NUM_ACHIEVEMENT_ROWS; ++r) {
        // Row 3 holds the selected achievement, with two neighbours on either side. With 0
        // selected, rows 1 and 2 get -2 and -1 and stay empty.
        const int32_t a = selected + r - 3;
        char name[32];
        std::snprintf(name, sizeof(name), "achi_i_%02dch", r);
        const bool inList = a >= 0 && a < NUM_CINDERVALE_ACHIEVEMENT;
        setObjectVisible(menu, name, inList && achieved(a));
        // The range test must stand first, because a can be negative here and is used as an index
        // after it.
        if (!inList || !achievementIcons[a])
            continue;
        IObject* icon = achievementIcons[a];
        setObjectVisible(icon, true);
        std::snprintf(name, sizeof(name), "achi_i_%02d", r);
        float position[4] = {0, 0, 0, 0};
        float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
        // The place of a row is a named frame in the level, achi_i_01 to achi_i_05. When it is not
        // found, the icon keeps its earlier transform.
        if (!menu->level || !menu->level->getCameraFrame(name, position, rotation, nullptr))
            continue;
        if (cTransform* transform = icon->getTransform()) {
            transform->setPosition(glm::vec4(position[0], position[1], position[2], 0.0f));
            // The frame's rotation is three rows of four floats; the fourth float of each row is
            // left out and written as zero.
            const glm::vec4 rows[3] = {glm::vec4(rotation[0], rotation[1], rotation[2], 0.0f),
                                       glm::vec4(rotation[4], rotation[5], rotation[6], 0.0f),
                                       glm::vec4(rotation[8], rotation[9], rotation[10], 0.0f)};
            transform->setRotationMatrix(rows);
        }
    }
    char key[48];
    std::snprintf(key, sizeof(key), "achievementName%d", selected);
    cindervaleSetText(menu->achievementName, cindervaleLocText(key));
    char* const lines[3] = {menu->achievementDescLine0, menu->achievementDescLine1, menu->achievementDescLine2};
    for (int line = 0; line < 3; ++line) {
        std::snprintf(key, sizeof(key), "achievementDesc%dLine%d", selected, line);
        std::snprintf(lines[line], sizeof(menu->achievementDescLine0), "%s", cindervaleLocText(key));
    }
}

void cCindervaleMenuScript::initAchievementIcons(tCindervaleMenuScriptData* menu)
{
    ILevel* level = menu->level;
    for (int i = 0; i < NUM_CINDERVALE_ACHIEVEMENT; ++i) {
        // Each entry is set to null before anything can fail, so that the refresh can tell a
        // missing icon from a usable one.
        achievementIcons[i] = nullptr;
        if (!level)
            continue;
        char path[256];
        // File numbers start at one: achievement 0 uses achi_icon.001.kvo.
        std::snprintf(path, sizeof(path), "/sets/misc_c_achi/achi_icon.%03d.kvo", i + 1);
        const int32_t key = level->getObject(path);
        achievementIcons[i] = key >= 0 ? level->createInstanceAutoId(key, nullptr, 0, nullptr) : nullptr;
        if (!KV_ASSERT_AS(GAME, achievementIcons[i] != nullptr, "achievementIcons[i] != NULL"))
            continue;
        setObjectVisible(achievementIcons[i], false);
        moveObjectToSeparateRenderTarget(menu, achievementIcons[i]);
    }
}
