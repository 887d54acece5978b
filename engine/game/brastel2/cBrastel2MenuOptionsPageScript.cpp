/*
 * Runs the options menu: the volumes, the avatar choice and the full-screen check box, along with
 * three hamsters that pop up and can be clicked. Requests arrive by name in callFunction; key
 * presses pass through handleKey into the same changeAvatar and modifyVolume that the direct calls
 * use, and the results go to the profile. Page and hamsters share the hamstersHidden array: a
 * hamster writes its own flag through a pointer fetched in its init, and the page's step reads all
 * three. onShow reloads the page from the profile and sends the hamsters back into their holes.
 */
#include "engine/game/brastel2/cBrastel2MenuOptionsPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/kernel/kvRandom.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Registration, createEnvironment and dataOf find the block by this one string, so they have to
// keep using the same constant. HAMSTER_STRUCT plays the same part for the hamsters.
constexpr const char* BRASTEL2_MENU_OPTIONS_PAGE_PAGE_STRUCT = "cBrastel2MenuOptionsPageScriptNativeStruct";
constexpr const char* HAMSTER_STRUCT = "cBrastel2MenuOptionsHamsterScriptNativeStruct";
constexpr int KEY_LEFT = 203;
constexpr int KEY_RIGHT = 205;
constexpr int EVENT_PRESSED = 1;

struct tArrow {
    const char* item;
    const char* object;
};
// Indexed by arrow id. The entries form pairs, the decreasing or previous arrow directly before
// its partner, because handleKey reaches the partner as left + 1.
constexpr tArrow ARROWS[tBrastel2MenuOptionsPageData::NUM_ARROW_IDS] = {
    {"musicVolDec", "musicVol_minus"},     {"musicVolInc", "musicVol_plus"},
    {"soundVolDec", "soundVol_minus"},     {"soundVolInc", "soundVol_plus"},
    {"avatar_previous", "avatar_previous"}, {"avatar_next", "avatar_next"},
};

// The way each hamster comes out of its hole.
constexpr float HAMSTER_DIRECTIONS[tBrastel2MenuOptionsPageData::NUM_HAMSTERS][2] = {
    {0.309017f, 0.951057f}, {0.0f, 1.0f}, {-0.104528f, 0.994522f}};

// Spreads the random number evenly from base to base + span: with (10, 5), a draw of half
// KV_RAND_MAX gives 12.5. The cast comes before the division so that the fraction is not lost to
// integer arithmetic.
float randomSeconds(float base, float span)
{
    return base + static_cast<float>(kvRand()) * span / static_cast<float>(KV_RAND_MAX);
}

// Shifts the arrow's texture sideways: 0 is the normal picture, ARROW_FLASH_U the lit one. An
// arrow that got no record in init is skipped.
void setArrowU(tBrastel2MenuOptionsPageData* stmp, int arrow, float u)
{
    if (cUvData* uvData = stmp->arrowUvData[arrow])
        uvData->offset[0] = u;
}

} // namespace

cBrastel2MenuOptionsPageScriptNativeStruct::cBrastel2MenuOptionsPageScriptNativeStruct()
    : NativeStruct(BRASTEL2_MENU_OPTIONS_PAGE_PAGE_STRUCT, sizeof(tBrastel2MenuOptionsPageData))
{
    using T = tBrastel2MenuOptionsPageData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, profile, "IBrastel2Profile*");
    NATIVE_STRUCT_MEMBER(T, achievementScriptComponent, "IScriptComponent*");
    NATIVE_STRUCT_MEMBER(T, brastel2, "cBrastel2*");
    NATIVE_STRUCT_MEMBER(T, arrowObjects, "IObject*[NUM_ARROW_IDS]");
    NATIVE_STRUCT_MEMBER(T, arrowUvData, "cUvData*[NUM_ARROW_IDS]");
    NATIVE_STRUCT_MEMBER(T, arrowFlashTimer, "float[NUM_ARROW_IDS]");
    NATIVE_STRUCT_MEMBER(T, avatarGlow, "IObject*");
    NATIVE_STRUCT_MEMBER(T, lockObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, numAvatars, "uint8");
    NATIVE_STRUCT_MEMBER(T, avatarId, "uint8");
    NATIVE_STRUCT_MEMBER(T, hamstersHidden, "bool[3]");
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    NATIVE_STRUCT_MEMBER(T, musicVol, "uint32");
    NATIVE_STRUCT_MEMBER(T, soundVol, "uint32");
    addTailPadding();
}

cBrastel2MenuOptionsHamsterScriptNativeStruct::cBrastel2MenuOptionsHamsterScriptNativeStruct()
    : NativeStruct(HAMSTER_STRUCT, sizeof(tBrastel2MenuOptionsHamsterData))
{
    using T = tBrastel2MenuOptionsHamsterData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    // Registered as a plain void*, though it holds the options page's block; the hamster's step
    // casts it back.
    NATIVE_STRUCT_MEMBER(T, optionsData, "void*");
    NATIVE_STRUCT_MEMBER(T, timer, "float");
    NATIVE_STRUCT_MEMBER(T, position, "float[3]");
    NATIVE_STRUCT_MEMBER(T, translation, "float[3]");
    NATIVE_STRUCT_MEMBER(T, state, "uint8");
    NATIVE_STRUCT_MEMBER(T, hamsterId, "uint8");
    NATIVE_STRUCT_MEMBER(T, isMouseOver, "bool");
    NATIVE_STRUCT_MEMBER(T, buttonWasPressed, "bool");
    addTailPadding();
}

// ---- the page ------------------------------------------------------------------------------

cBrastel2MenuOptionsPageScript::tData* cBrastel2MenuOptionsPageScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MENU_OPTIONS_PAGE_PAGE_STRUCT);
}

IScriptEnvironment* cBrastel2MenuOptionsPageScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL2_MENU_OPTIONS_PAGE_PAGE_STRUCT);
}

// Avatars 3 and 4 have to be earned through an achievement each and count as locked when there is
// no profile. Every other number is free.
bool cBrastel2MenuOptionsPageScript::isAvatarFree(IBrastel2Profile* profile, uint8_t avatar)
{
    if (avatar == 3)
        return profile && profile->getAchievementCompleted(14);
    if (avatar == 4)
        return profile && profile->getAchievementCompleted(15);
    return true;
}

void cBrastel2MenuOptionsPageScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->avatarGlow = findLevelObject(stmp->level, "options_avatarGlow");
    showLevelObject(stmp->level, stmp->avatarGlow, false);
    for (int arrow = 0; arrow < tData::NUM_ARROW_IDS; ++arrow) {
        IScriptEnvironment* item = menuItemEnvironment(ARROWS[arrow].item);
        auto** itemUv = parameterOf<cUvData*>(item, "uvData");
        if (!itemUv)
            continue;
        // The record may already exist, in which case the page just borrows it. Attaching a second
        // one would leave item and page changing different records.
        if (!*itemUv) {
            stmp->arrowObjects[arrow] = findLevelObject(stmp->level, ARROWS[arrow].object);
            if (!KV_ASSERT_AS(GAME, stmp->arrowObjects[arrow] != nullptr, "stmp->arrowObjects[arrowId] != NULL"))
                continue;
            // The item's script owns the record from now on and frees it with its object.
            *itemUv = attachUvData(stmp->arrowObjects[arrow]);
        }
        stmp->arrowUvData[arrow] = *itemUv;
    }
    stmp->numAvatars = 0;
    char name[40];
    // Counts the pictures by probing options_avatar00, options_avatar01 and so on up to the first
    // missing name, so the numbering must have no gaps: 00, 01 and 03 count as two. The limit of
    // 255 keeps the uint8 counter from wrapping to 0 and the loop from starting over.
    while (stmp->numAvatars < 255) {
        std::snprintf(name, sizeof(name), "options_avatar%02u", unsigned(stmp->numAvatars));
        if (!findLevelObject(stmp->level, name))
            break;
        ++stmp->numAvatars;
    }
    stmp->lockObject = findLevelObject(stmp->level, "options_lock");
}

void cBrastel2MenuOptionsPageScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const float dt = frameSeconds();
    for (int arrow = 0; arrow < tData::NUM_ARROW_IDS; ++arrow) {
        // Arrows that are not flashing are left alone, so the page writes to the shared record
        // only at the moment a flash runs out.
        if (stmp->arrowFlashTimer[arrow] <= 0.0f)
            continue;
        stmp->arrowFlashTimer[arrow] -= dt;
        if (stmp->arrowFlashTimer[arrow] <= 0.0f)
            setArrowU(stmp, arrow, 0.0f);
    }
    // Goes on only in a frame where all three flags are set together. A flag falls again as soon
    // as its hamster starts to rise, so the hamsters have to be sent down within a short time of
    // each other.
    for (bool hidden : stmp->hamstersHidden)
        if (!hidden)
            return;
    callScript(stmp->achievementScriptComponent, "setHooligan", nullptr);
    // Avatar 4 was perhaps on display with the lock over it, not yet stored in the profile. It is
    // stored here directly, without asking isAvatarFree, and the lock disappears while the page is
    // open.
    if (stmp->avatarId == 4) {
        if (stmp->profile)
            stmp->profile->setAvatar(4);
        showLevelObject(stmp->level, stmp->lockObject, false);
    }
}

// Relies on callFunction having checked the profile pointer, as do the other helpers that take the
// block.
void cBrastel2MenuOptionsPageScript::onShow(tData* stmp)
{
    IBrastel2Profile* profile = stmp->profile;
    stmp->musicVol = profile->getMusicVolume();
    stmp->soundVol = profile->getSoundVolume();
    if (profile->getFullScreen())
        callMenuItem("fullscreenOnOff", "check");
    callMenuItem("fullscreenOnOff", profile->getFullScreen() ? "check" : "uncheck");
    stmp->avatarId = profile->getAvatar();
    // An offset of 0 changes no selection but refreshes the pictures and the lock without a sound.
    // It also wraps a stored number that is too high: 7 with five pictures becomes (7 + 5) % 5 =
    // 2.
    changeAvatar(stmp, 0);
    for (int i = 0; i < tData::NUM_HAMSTERS; ++i) {
        // Clears flags left from the last visit, so that hamsters sent down earlier do not count
        // towards this one.
        stmp->hamstersHidden[i] = false;
        char id[32];
        std::snprintf(id, sizeof(id), "menu_hamster%d", i);
        callMenuItem(id, "hide");
    }
}

// Moves the selection by one place at most, wrapping at both ends, and shows the matching picture.
// A locked avatar can be looked at but does not reach the profile.
void cBrastel2MenuOptionsPageScript::changeAvatar(tData* stmp, int offset)
{
    if (!KV_ASSERT_AS(GAME, -1 <= offset && offset <= 1, "-1 <= offset && offset <= 1"))
        return;
    // Without avatar pictures there is nothing to step through.
    if (stmp->numAvatars == 0)
        return;
    // Adding numAvatars first keeps the sum from going negative. With five avatars, going back
    // from 0 gives (0 + 5 - 1) % 5 = 4, and going on from 4 gives 10 % 5 = 0.
    stmp->avatarId = static_cast<uint8_t>((stmp->avatarId + stmp->numAvatars + offset) % stmp->numAvatars);
    if (offset != 0)
        playSoundCue("menu_select");
    for (unsigned i = 0; i < stmp->numAvatars; ++i) {
        char name[40];
        std::snprintf(name, sizeof(name), "options_avatar%02u", i);
        IObject* avatar = findLevelObject(stmp->level, name);
        if (!avatar) {
            LOG_WRN(GAME, "%s is NULL", name);
            continue;
        }
        showLevelObject(stmp->level, avatar, i == stmp->avatarId);
    }
    // For a locked avatar the profile keeps the previous choice, so the next onShow returns to
    // that one rather than to the locked picture.
    if (isAvatarFree(stmp->profile, stmp->avatarId)) {
        stmp->profile->setAvatar(stmp->avatarId);
        showLevelObject(stmp->level, stmp->lockObject, false);
    } else {
        showLevelObject(stmp->level, stmp->lockObject, true);
    }
}

// Takes the step as text, such as "-10" or "10", and applies it to the volume held by the profile,
// not to the copy in the block. The copy is then brought up to date.
void cBrastel2MenuOptionsPageScript::modifyVolume(tData* stmp, const char* step, bool music)
{
    // A missing text, one that is not a number, or a zero step ends here, before anything is
    // written or played.
    if (static_cast<int8_t>(step ? std::atoi(step) : 0) == 0)
        return;
    IBrastel2Profile* profile = stmp->profile;
    if (music) {
        const uint8_t volume = steppedVolume(profile->getMusicVolume(), step);
        stmp->musicVol = volume;
        profile->setMusicVolume(volume);
    } else {
        const uint8_t volume = steppedVolume(profile->getSoundVolume(), step);
        stmp->soundVol = volume;
        profile->setSoundVolume(volume);
        // Played after the profile has the new volume, as feedback for the sound slider. Changing
        // the music plays no cue.
        playSoundCue("menu_select");
    }
}

// Expects "key, event", for example "205, 1" for a press of the right key. Answers 1 when it acted
// and -1 for a malformed text, an event other than a press, or another key.
int cBrastel2MenuOptionsPageScript::handleKey(tData* stmp, const char* parameters, tArrowId left)
{
    int key = 0, event = 0;
    const int result = parameters ? std::sscanf(parameters, "%d, %d", &key, &event) : 0;
    if (!KV_ASSERT_AS(GAME, result == 2, "result == 2") || event != EVENT_PRESSED)
        return -1;
    if (key != KEY_LEFT && key != KEY_RIGHT)
        return -1;
    // left names the first arrow of a pair. For KEY_RIGHT with AVATAR_PREVIOUS, the next arrow
    // lights up, the previous one goes dark and changeAvatar gets 1.
    const int lit = key == KEY_LEFT ? left : left + 1;
    const int dark = key == KEY_LEFT ? left + 1 : left;
    setArrowU(stmp, lit, ARROW_FLASH_U);
    stmp->arrowFlashTimer[lit] = ARROW_FLASH_SECONDS;
    setArrowU(stmp, dark, 0.0f);
    // Clearing the timer along with the picture ends a flash still running on the opposite arrow,
    // so a quick change of direction never leaves both lit.
    stmp->arrowFlashTimer[dark] = 0.0f;
    const int direction = key == KEY_LEFT ? -1 : 1;
    if (left == AVATAR_PREVIOUS)
        changeAvatar(stmp, direction);
    else
        modifyVolume(stmp, direction < 0 ? "-10" : "10", left == MUSIC_DOWN);
    return 1;
}

int cBrastel2MenuOptionsPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tData* stmp = dataOf(environment);
    // Without a profile every call answers 0, which lets the functions below use the pointer
    // unchecked.
    if (!stmp || !name || !stmp->profile)
        return 0;
    IBrastel2Profile* profile = stmp->profile;
    if (std::strcmp(name, "onShow") == 0) {
        onShow(stmp);
        return 1;
    }
    if (std::strcmp(name, "applyAndSaveOptionsChanges") == 0) {
        auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
        const bool wanted = profile->getFullScreen() != 0;
        // The display mode is switched only if it differs from the profile's setting, so closing
        // the page with nothing changed does not disturb the window.
        if (global && stmp->brastel2 && global->isFullScreen() != wanted) {
            if (wanted)
                stmp->brastel2->goFullScreen();
            else
                stmp->brastel2->goWindowed(cBrastel2::WIDTH, cBrastel2::HEIGHT);
        }
        return 1;
    }
    if (std::strcmp(name, "fullscreenOnOff") == 0) {
        // Only flips the setting and the check mark. The window itself follows when
        // "applyAndSaveOptionsChanges" is called.
        profile->setFullScreen(profile->getFullScreen() ? 0 : 1);
        callMenuItem("fullscreenOnOff", profile->getFullScreen() ? "check" : "uncheck");
        return 1;
    }
    if (std::strcmp(name, "changeAvatar") == 0) {
        changeAvatar(stmp, parameters ? std::atoi(parameters) : 0);
        return 1;
    }
    if (std::strcmp(name, "modifyMusicVol") == 0 || std::strcmp(name, "modifySoundVol") == 0) {
        // The two names first differ at index 6, 'M' against 'S', which is enough to tell music
        // from sound here.
        modifyVolume(stmp, parameters, name[6] == 'M');
        return 1;
    }
    if (std::strcmp(name, "handleMusicKeyEvent") == 0)
        return handleKey(stmp, parameters, MUSIC_DOWN);
    if (std::strcmp(name, "handleSoundKeyEvent") == 0)
        return handleKey(stmp, parameters, SOUND_DOWN);
    if (std::strcmp(name, "handleAvatarKeyEvent") == 0)
        return handleKey(stmp, parameters, AVATAR_PREVIOUS);
    const bool enter = std::strcmp(name, "mouseEnterAvatar") == 0;
    // One branch serves both names: enter is true only for "mouseEnterAvatar", so the glow appears
    // on entering and goes on leaving.
    if (enter || std::strcmp(name, "mouseLeaveAvatar") == 0) {
        showLevelObject(stmp->level, stmp->avatarGlow, enter);
        return 1;
    }
    return 0;
}

// ---- the hamsters --------------------------------------------------------------------------

cBrastel2MenuOptionsHamsterScript::tData* cBrastel2MenuOptionsHamsterScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, HAMSTER_STRUCT);
}

IScriptEnvironment* cBrastel2MenuOptionsHamsterScript::createEnvironment()
{
    return createNativeStructEnvironment(HAMSTER_STRUCT);
}

// Maps time to height, 0 being down in the hole and 1 fully out. The first part climbs from 0 at t
// = 0 to 1.06 at t = 0.3, a small overshoot; the second starts from the same 1.06, since 0.1 to
// the fourth power is 0.0001, and settles to 1 at t = 0.4. Changing one part's constants alone
// would make the hamster jump at 0.3.
float cBrastel2MenuOptionsHamsterScript::riseCurve(float t)
{
    if (t < 0.3f)
        return 1.06f - 11.777776f * (t - 0.3f) * (t - 0.3f);
    const float d = t - 0.4f;
    return 1.0f + 0.06f * (d * d * d * d) / 0.0001f;
}

void cBrastel2MenuOptionsHamsterScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    unsigned hamsterId = 0;
    const char* name = stmp->object ? stmp->object->getObjectName() : nullptr;
    // The number in the object's name, such as 1 in "menu_hamster1", selects the direction and the
    // flag. It is checked before use because it indexes both arrays.
    const int result = name ? std::sscanf(name, "menu_hamster%u", &hamsterId) : 0;
    if (!KV_ASSERT_AS(GAME, result == 1 && hamsterId < tBrastel2MenuOptionsPageData::NUM_HAMSTERS,
                      "result == 1 && hamsterId < NUM_HAMSTERS"))
        return;
    stmp->hamsterId = static_cast<uint8_t>(hamsterId);
    // The place where the object stands at init is taken as its raised position; all later
    // movement is worked out from it.
    const glm::vec4 at = worldPositionOf(stmp->object);
    stmp->position[0] = at.x;
    stmp->position[1] = at.y;
    stmp->position[2] = at.z;
    tSpriteSize size;
    readSpriteSize(stmp->object, size);
    // The path is as long as the sprite is large in each direction. A sprite 100 wide and 200 high
    // with hamster 0's direction moves about 30.9 across and 190.2 along y.
    stmp->translation[0] = static_cast<float>(size.width) * HAMSTER_DIRECTIONS[hamsterId][0];
    stmp->translation[1] = static_cast<float>(size.height) * HAMSTER_DIRECTIONS[hamsterId][1];
    stmp->translation[2] = 0.0f;
    // Fetched once and kept, so the options item's environment has to exist before this runs and
    // outlive the hamster's use of it.
    stmp->optionsData = cBrastel2MenuOptionsPageScript::dataOf(menuItemEnvironment("options"));
}

// Sets the state together with the timer it needs. HIDDEN and UP get a random wait to count down,
// 0 to 2 and 10 to 15 seconds, which keeps the hamsters out of step; RISING counts up from 0;
// DUCKING counts down from RISE_SECONDS.
void cBrastel2MenuOptionsHamsterScript::enterState(tData* stmp, uint8_t state)
{
    stmp->state = state;
    switch (state) {
    case HIDDEN:
        stmp->timer = randomSeconds(0.0f, 2.0f);
        break;
    case RISING:
        stmp->timer = 0.0f;
        break;
    case UP:
        stmp->timer = randomSeconds(10.0f, 5.0f);
        break;
    default:
        stmp->timer = RISE_SECONDS;
        break;
    }
}

// Places the hamster at height f: 1 is the position found at init, 0 lies a full translation away
// from it, and 1.06 goes 6 percent beyond the raised position.
void cBrastel2MenuOptionsHamsterScript::placeAt(tData* stmp, float f)
{
    placeObject(stmp->object, stmp->position[0] + stmp->translation[0] * (f - 1.0f),
                stmp->position[1] + stmp->translation[1] * (f - 1.0f), stmp->position[2]);
}

// Runs the cycle HIDDEN, RISING, UP, DUCKING and back to HIDDEN.
void cBrastel2MenuOptionsHamsterScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    auto* page = static_cast<tBrastel2MenuOptionsPageData*>(stmp->optionsData);
    // A hamster without the options page has nowhere to keep its flag.
    auto setHidden = [stmp, page](bool hidden) {
        if (page && stmp->hamsterId < tBrastel2MenuOptionsPageData::NUM_HAMSTERS)
            page->hamstersHidden[stmp->hamsterId] = hidden;
    };
    const float dt = frameSeconds();
    switch (stmp->state) {
    case HIDDEN:
        stmp->timer -= dt;
        if (stmp->timer < 0.0f) {
            enterState(stmp, RISING);
            // The flag falls at the start of the rise, so a clicked hamster counts as hidden only
            // during its random wait in the hole.
            setHidden(false);
        }
        break;
    case RISING:
        stmp->timer += dt;
        if (stmp->timer < RISE_SECONDS)
            placeAt(stmp, riseCurve(stmp->timer));
        else
            enterState(stmp, UP);
        break;
    case UP:
        stmp->timer -= dt;
        if (stmp->timer < 0.0f)
            enterState(stmp, DUCKING);
        break;
    default:
        stmp->timer -= dt;
        if (stmp->timer > 0.0f) {
            // Plays the rising curve backwards, as the timer now runs towards 0.
            placeAt(stmp, riseCurve(stmp->timer));
        } else {
            enterState(stmp, HIDDEN);
            // A hamster that ducks because its time was up does not set the flag; only one that
            // was clicked does. The click is used up here, so the next round needs a new one.
            if (stmp->buttonWasPressed) {
                setHidden(true);
                stmp->buttonWasPressed = false;
            }
        }
        break;
    }
}

int cBrastel2MenuOptionsHamsterScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    if (std::strcmp(name, "hide") == 0) {
        enterState(stmp, HIDDEN);
        // The same place as placeAt with f = 0, reached at once without the ducking movement.
        placeObject(stmp->object, stmp->position[0] - stmp->translation[0], stmp->position[1] - stmp->translation[1],
                    stmp->position[2]);
        return 1;
    }
    if (std::strcmp(name, "mouseClick") == 0) {
        if (stmp->state == RISING) {
            // Ducks back from the height it has reached.
            stmp->state = DUCKING;
            playSoundCue("gopher");
        } else if (stmp->state == UP) {
            enterState(stmp, DUCKING);
            playSoundCue("gopher");
        }
        // Also set when the hamster is already ducking, so a late click still counts once it
        // reaches the hole.
        stmp->buttonWasPressed = true;
        return -1;
    }
    return 0;
}

// ---- the full-screen check box -------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuFullScreenButtonScript::createEnvironment()
{
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_POINTER, "level"}, {IScript::SCRIPT_PARAMETER_POINTER, "uvData"}, {IScript::SCRIPT_PARAMETER_POINTER, "object"}, {IScript::SCRIPT_PARAMETER_POINTER, "markObject"}});
}

// Needs "level" to be filled in already, as the check mark is looked up there once and kept for
// "check" and "uncheck".
void cBrastel2MenuFullScreenButtonScript::init(IScriptEnvironment* environment)
{
    setParameter<IObject*>(environment, "markObject",
                           findLevelObject(valueOf<ILevel*>(environment, "level"), "fullscreen_marked"));
    itemUvData(environment);
}

void cBrastel2MenuFullScreenButtonScript::kill(IScriptEnvironment* environment)
{
    // Counterpart of the itemUvData call in init.
    releaseItemUvData(environment);
}

int cBrastel2MenuFullScreenButtonScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name)
        return 0;
    // Selection and check mark are independent: "select" and "unselect" shift the button's own
    // texture, while "check" and "uncheck" show or hide a separate object. The options page sends
    // the latter two whenever it shows or flips the setting.
    const bool select = std::strcmp(name, "select") == 0;
    if (select || std::strcmp(name, "unselect") == 0) {
        if (cUvData* uvData = valueOf<cUvData*>(environment, "uvData"))
            uvData->offset[0] = select ? SELECTED_U : 0.0f;
        return 1;
    }
    const bool check = std::strcmp(name, "check") == 0;
    if (check || std::strcmp(name, "uncheck") == 0) {
        showLevelObject(valueOf<ILevel*>(environment, "level"), valueOf<IObject*>(environment, "markObject"), check);
        return 1;
    }
    return 0;
}
