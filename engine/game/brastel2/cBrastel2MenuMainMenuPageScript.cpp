/*
 * Animates the main menu and reacts to its mouse events: clouds that drift and wrap around, a bird
 * with a note that flies out when hovered, and the play button with its picture and click. Each
 * script keeps its state in an environment block, and its functions begin by fetching that block
 * or a value from it. For the page and the bird, init has to run before step, because step works
 * from the objects and positions that init stored. The scripts meet in the page's onShow, which
 * borrows the profile from the play button's block and writes back which picture the button shall
 * show.
 */
#include "engine/game/brastel2/cBrastel2MenuMainMenuPageScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/castleTexts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"

#include <cstdio>
#include <cstring>

namespace {

constexpr const char* BRASTEL2_MENU_MAIN_MENU_PAGE_PAGE_STRUCT = "cBrastel2MenuMainMenuPageScriptNativeStruct";
constexpr const char* BIRD_STRUCT = "cBrastel2MenuBirdScriptNativeStruct";
// A cloud draws one of these three at init and again at each wrap, so its half width has to be
// worked out anew each time.
constexpr float CLOUD_SCALES[3] = {0.8f, 1.0f, 1.2f};
// The bird's step multiplies the remaining time by 4, the inverse of this value, so the two have
// to change together.
constexpr float NOTE_FLIGHT_SECONDS = 0.25f;
// Hovers a minute that switch the zombie mode: five a second.
constexpr float ZOMBIE_HOVERS_PER_MINUTE = 300.0f;

// Maps the integer range of kvRand onto 0 to 1, so that low + rand01() * (high - low) stays
// between the two bounds.
float rand01()
{
    return static_cast<float>(kvRand()) * (1.0f / static_cast<float>(KV_RAND_MAX));
}

} // namespace

// Describes the page's block field by field, in the order in which the struct declares them. A
// field added to, moved in or removed from the struct needs the same change here, since the type
// strings and array sizes are written out by hand.
cBrastel2MenuMainMenuPageScriptNativeStruct::cBrastel2MenuMainMenuPageScriptNativeStruct()
    : NativeStruct(BRASTEL2_MENU_MAIN_MENU_PAGE_PAGE_STRUCT, sizeof(tBrastel2MenuMainMenuPageData))
{
    using T = tBrastel2MenuMainMenuPageData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, gender, "char[32]");
    NATIVE_STRUCT_MEMBER(T, playername, "char[32]");
    NATIVE_STRUCT_MEMBER(T, cloudBigObj, "IObject*[NUM_BIG_CLOUDS]");
    NATIVE_STRUCT_MEMBER(T, cloudSmallObj, "IObject*[NUM_SMALL_CLOUDS]");
    NATIVE_STRUCT_MEMBER(T, cloudBigPos, "float[NUM_BIG_CLOUDS][3]");
    NATIVE_STRUCT_MEMBER(T, cloudSmallPos, "float[NUM_SMALL_CLOUDS][3]");
    NATIVE_STRUCT_MEMBER(T, cloudBigSpeedMin, "float");
    NATIVE_STRUCT_MEMBER(T, cloudBigSpeedMax, "float");
    NATIVE_STRUCT_MEMBER(T, cloudBigSpeed, "float[NUM_BIG_CLOUDS]");
    NATIVE_STRUCT_MEMBER(T, cloudSmallYMin, "float");
    NATIVE_STRUCT_MEMBER(T, cloudSmallYMax, "float");
    NATIVE_STRUCT_MEMBER(T, cloudSmallSpeedMin, "float");
    NATIVE_STRUCT_MEMBER(T, cloudSmallSpeedMax, "float");
    NATIVE_STRUCT_MEMBER(T, cloudSmallSpeed, "float[NUM_SMALL_CLOUDS]");
    NATIVE_STRUCT_MEMBER(T, cloudBigYMin, "float");
    NATIVE_STRUCT_MEMBER(T, cloudBigYMax, "float");
    NATIVE_STRUCT_MEMBER(T, finalWinTranslationYMin, "float");
    NATIVE_STRUCT_MEMBER(T, finalWinTranslationYMax, "float");
    NATIVE_STRUCT_MEMBER(T, cloudBigWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, cloudSmallWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, cloudBigHalfWidths, "uint16[NUM_BIG_CLOUDS]");
    NATIVE_STRUCT_MEMBER(T, cloudSmallHalfWidths, "uint16[NUM_SMALL_CLOUDS]");
    NATIVE_STRUCT_MEMBER(T, finalWinActive, "uint8");
    // Fills the three bytes after the single-byte flag, so that the described fields leave no gap.
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    addTailPadding();
}

cBrastel2MenuBirdScriptNativeStruct::cBrastel2MenuBirdScriptNativeStruct()
    : NativeStruct(BIRD_STRUCT, sizeof(tBrastel2MenuBirdData))
{
    using T = tBrastel2MenuBirdData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, noteObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, achievementScriptComponent, "IScriptComponent*");
    NATIVE_STRUCT_MEMBER(T, scaleTimer, "float");
    NATIVE_STRUCT_MEMBER(T, noteScale, "float");
    NATIVE_STRUCT_MEMBER(T, notePosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, actionTimer, "float");
    NATIVE_STRUCT_MEMBER(T, actionCounter, "uint32");
    // With 8-byte pointers the fields end at byte 68 while the struct's size is 72, so four bytes
    // at the end belong to no field.
    addTailPadding();
}

// ---- the main menu page -------------------------------------------------------------------

cBrastel2MenuMainMenuPageScript::tData* cBrastel2MenuMainMenuPageScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_MENU_MAIN_MENU_PAGE_PAGE_STRUCT);
}

IScriptEnvironment* cBrastel2MenuMainMenuPageScript::createEnvironment()
{
    return createNativeStructEnvironment(BRASTEL2_MENU_MAIN_MENU_PAGE_PAGE_STRUCT);
}

// Fills the cloud ranges in two passes: built-in values first, then the ini file's, with the value
// already stored handed in as the fallback for each key. With the built-in values, minimum and
// maximum speed are equal, so clouds of one kind all move alike.
void cBrastel2MenuMainMenuPageScript::readConfig(tData* stmp)
{
    stmp->cloudSmallSpeedMin = 15.0f;
    stmp->cloudSmallSpeedMax = 15.0f;
    stmp->cloudSmallYMin = 500.0f;
    stmp->cloudSmallYMax = 650.0f;
    stmp->cloudBigSpeedMin = 20.0f;
    stmp->cloudBigSpeedMax = 20.0f;
    stmp->cloudBigYMin = 300.0f;
    stmp->cloudBigYMax = 450.0f;
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    // Without a reader the built-in ranges stand, and the two finalWin translations keep whatever
    // the block already holds.
    if (!reader)
        return;
    reader->load("ini/config/main_menu.ini", false);
    stmp->cloudSmallSpeedMin = reader->getFloat("cloudSmallSpeedMin", stmp->cloudSmallSpeedMin);
    stmp->cloudSmallSpeedMax = reader->getFloat("cloudSmallSpeedMax", stmp->cloudSmallSpeedMax);
    stmp->cloudSmallYMin = reader->getFloat("cloudSmallYMin", stmp->cloudSmallYMin);
    stmp->cloudSmallYMax = reader->getFloat("cloudSmallYMax", stmp->cloudSmallYMax);
    stmp->cloudBigSpeedMin = reader->getFloat("cloudBigSpeedMin", stmp->cloudBigSpeedMin);
    stmp->cloudBigSpeedMax = reader->getFloat("cloudBigSpeedMax", stmp->cloudBigSpeedMax);
    stmp->cloudBigYMin = reader->getFloat("cloudBigYMin", stmp->cloudBigYMin);
    stmp->cloudBigYMax = reader->getFloat("cloudBigYMax", stmp->cloudBigYMax);
    // These two have no built-in value above; their fallback of 0 means that the final win does
    // not shift the big clouds.
    stmp->finalWinTranslationYMin = reader->getFloat("finalWinTranslationYMin", 0.0f);
    stmp->finalWinTranslationYMax = reader->getFloat("finalWinTranslationYMax", 0.0f);
    releaseObject(reader);
}

// Reads the ranges first, because the set-up of each cloud draws its speed from them. Afterwards
// the block holds each cloud's object, position, speed and half width, which is what stepCloud
// works on.
void cBrastel2MenuMainMenuPageScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    readConfig(stmp);
    // The speed, width and half width come in as references into the block. The width is shared by
    // all clouds of one kind, the half width belongs to the single cloud.
    auto setUp = [stmp](IObject* object, float* position, float& speed, uint16_t& width, uint16_t& halfWidth, bool big) {
        // A cloud absent from the level leaves its slots untouched; stepCloud skips it by the same
        // null test.
        if (!object)
            return;
        const glm::vec4 at = worldPositionOf(object);
        position[0] = at.x;
        position[1] = at.y;
        position[2] = at.z;
        speed = big ? stmp->cloudBigSpeedMin + rand01() * (stmp->cloudBigSpeedMax - stmp->cloudBigSpeedMin)
                    : stmp->cloudSmallSpeedMin + rand01() * (stmp->cloudSmallSpeedMax - stmp->cloudSmallSpeedMin);
        tSpriteSize size;
        // The first cloud of a kind whose sprite size can be read sets the width for the whole
        // kind. Later ones reuse it, so clouds of one kind are expected to share a sprite width.
        if (width == 0 && readSpriteSize(object, size))
            width = size.width;
        const float scale = CLOUD_SCALES[kvRand() % 3];
        turnObject(object, 0.0f, scale, scale);
        // Half of the scaled width, cut to a whole number: a sprite 200 wide at scale 0.8 gives
        // 80, one 101 wide at scale 1.0 gives 50.
        halfWidth = static_cast<uint16_t>(static_cast<float>(width) * scale * 0.5f);
    };
    for (int i = 0; i < tData::NUM_BIG_CLOUDS; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "menu_cloudBig_%u", i);
        stmp->cloudBigObj[i] = findLevelObject(stmp->level, name);
        setUp(stmp->cloudBigObj[i], stmp->cloudBigPos[i], stmp->cloudBigSpeed[i], stmp->cloudBigWidth,
              stmp->cloudBigHalfWidths[i], true);
    }
    for (int i = 0; i < tData::NUM_SMALL_CLOUDS; ++i) {
        char name[32];
        std::snprintf(name, sizeof(name), "menu_cloudSmall_%u", i);
        stmp->cloudSmallObj[i] = findLevelObject(stmp->level, name);
        setUp(stmp->cloudSmallObj[i], stmp->cloudSmallPos[i], stmp->cloudSmallSpeed[i], stmp->cloudSmallWidth,
              stmp->cloudSmallHalfWidths[i], false);
    }
}

// Moves one cloud by one frame. A cloud that has left the menu is first given a new scale, height
// and speed and put on the opposite side, then moved like the others, so the wrap costs no frame.
void cBrastel2MenuMainMenuPageScript::stepCloud(tData* stmp, IObject* object, float* position, float& speed,
                                                uint16_t& halfWidth, bool big)
{
    if (!object)
        return;
    // The position is the cloud's centre. With a half width of 80, it counts as gone on the left
    // below -80 and on the right above 1360.
    if (position[0] + halfWidth < 0.0f || position[0] - halfWidth > MENU_WIDTH) {
        const float scale = CLOUD_SCALES[kvRand() % 3];
        turnObject(object, 0.0f, scale, scale);
        halfWidth = static_cast<uint16_t>(static_cast<float>(big ? stmp->cloudBigWidth : stmp->cloudSmallWidth) * scale * 0.5f);
        // Uses the new half width, so the cloud starts with its edge exactly on the border. The
        // strict comparisons above do not count that as outside: -80 + 80 is 0, not less than 0.
        // The side follows from the old speed, as the new one is drawn further down.
        position[0] = speed > 0.0f ? -static_cast<float>(halfWidth) : MENU_WIDTH + halfWidth;
        if (!big) {
            position[1] = stmp->cloudSmallYMin + rand01() * (stmp->cloudSmallYMax - stmp->cloudSmallYMin);
            speed = stmp->cloudSmallSpeedMin + rand01() * (stmp->cloudSmallSpeedMax - stmp->cloudSmallSpeedMin);
        } else {
            // Works on copies, so the translation is added afresh at each wrap and does not pile
            // up in the block. With the built-in range of 300 to 450, a draw of 0.5 gives a height
            // of 375.
            float low = stmp->cloudBigYMin, high = stmp->cloudBigYMax;
            if (stmp->finalWinActive) {
                low += stmp->finalWinTranslationYMin;
                high += stmp->finalWinTranslationYMax;
            }
            position[1] = low + rand01() * (high - low);
            speed = stmp->cloudBigSpeedMin + rand01() * (stmp->cloudBigSpeedMax - stmp->cloudBigSpeedMin);
        }
    }
    // Speeds are in menu units a second: at 20 a second a cloud needs 64 seconds for the 1280
    // units of the menu, whatever the frame rate.
    position[0] += speed * frameSeconds();
    placeObject(object, position[0], position[1], position[2]);
}

void cBrastel2MenuMainMenuPageScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    for (int i = 0; i < tData::NUM_BIG_CLOUDS; ++i)
        stepCloud(stmp, stmp->cloudBigObj[i], stmp->cloudBigPos[i], stmp->cloudBigSpeed[i], stmp->cloudBigHalfWidths[i], true);
    for (int i = 0; i < tData::NUM_SMALL_CLOUDS; ++i)
        stepCloud(stmp, stmp->cloudSmallObj[i], stmp->cloudSmallPos[i], stmp->cloudSmallSpeed[i],
                  stmp->cloudSmallHalfWidths[i], false);
}

// Sends the player to the profiles page if the current player's index is not valid; otherwise sets
// the play button's picture and fills the texts of the greeting.
void cBrastel2MenuMainMenuPageScript::onShow(tData* stmp)
{
    // The page's own block has no profile field, so the profile is taken from the play button's
    // block.
    IScriptEnvironment* button = menuItemEnvironment("button_new_game");
    IBrastel2Profile* profile = valueOf<IBrastel2Profile*>(button, "profile");
    if (!profile)
        return;
    // A valid index runs from 0 to the number of players less one, so with no players at all every
    // index leads to the profiles page.
    if (profile->getCurrentPlayer() < 0 || static_cast<uint32_t>(profile->getCurrentPlayer()) >= profile->getNumPlayers()) {
        runMenuCommand("setPage", "profiles");
        return;
    }
    // Has to come before the "unselect" below, which reads isNewGame to choose the picture. Once
    // territory 0 is completed, the button changes from new game to continue.
    setParameter<int32_t>(button, "isNewGame", profile->getTerritoryCompleted(0) ? 0 : 1);
    callMenuItem("button_new_game", "unselect", "");
    // A gender other than 0 or 1 leaves the text as it was.
    if (profile->getGender() == 0)
        copyText(stmp->gender, sizeof(stmp->gender), localizedText("Sir"));
    else if (profile->getGender() == 1)
        copyText(stmp->gender, sizeof(stmp->gender), localizedText("Lady"));
    const char* name = profile->getName(static_cast<uint32_t>(profile->getCurrentPlayer()));
    copyText(stmp->playername, sizeof(stmp->playername), name ? name : "");
}

// Answers 1 for "onShow" even if onShow gave up early, and 0 for any other name or a missing
// block.
int cBrastel2MenuMainMenuPageScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name || std::strcmp(name, "onShow") != 0)
        return 0;
    onShow(stmp);
    return 1;
}

// ---- the bird -----------------------------------------------------------------------------

cBrastel2MenuBirdScript::tData* cBrastel2MenuBirdScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BIRD_STRUCT);
}

IScriptEnvironment* cBrastel2MenuBirdScript::createEnvironment()
{
    return createNativeStructEnvironment(BIRD_STRUCT);
}

// Hides the note and remembers where the level placed it. Step places the note relative to this
// stored spot, so repeated flights do not make it wander.
void cBrastel2MenuBirdScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    stmp->noteObject = findLevelObject(stmp->level, "menu_note");
    showLevelObject(stmp->level, stmp->noteObject, false);
    const glm::vec4 at = worldPositionOf(stmp->noteObject);
    stmp->notePosition[0] = at.x;
    stmp->notePosition[1] = at.y;
    stmp->notePosition[2] = at.z;
}

// Runs two independent clocks: the window in which hovers are counted, and the flight of the note.
void cBrastel2MenuBirdScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    const float dt = frameSeconds();
    // The window opens with the first hover, not at fixed times, and the clock stands still while
    // no hover has been counted.
    if (stmp->actionCounter > 0) {
        stmp->actionTimer += dt;
        if (stmp->actionTimer >= ZOMBIE_WINDOW_SECONDS) {
            // Turns the count into a rate over the time really passed. At exactly 4 seconds, 20
            // hovers give 300 and switch the mode, 19 give 285 and do not. If a long frame ends
            // the window at 4.1 seconds, 20 hovers give about 293, and 21 are needed.
            if (static_cast<float>(stmp->actionCounter) / stmp->actionTimer * 60.0f >= ZOMBIE_HOVERS_PER_MINUTE)
                runMenuCommand("runSequence", "switchZombieMode");
            // Both go back to zero whether or not the mode was switched, so the next hover opens a
            // fresh window.
            stmp->actionCounter = 0;
            stmp->actionTimer = 0.0f;
        }
    }
    if (stmp->scaleTimer > 0.0f) {
        // Stopping at exactly 0 makes the last frame of the flight draw the note opaque and at its
        // stored place; after that this branch no longer runs.
        stmp->scaleTimer = stmp->scaleTimer - dt > 0.0f ? stmp->scaleTimer - dt : 0.0f;
        // Falls from 1 to 0 during the flight. With 0.125 seconds left it is 0.5: the note is half
        // transparent and 4 units off its place on both axes.
        const float k = stmp->scaleTimer * 4.0f;
        colourObject(stmp->noteObject, 1.0f, 1.0f, 1.0f, 1.0f - k);
        placeObject(stmp->noteObject, stmp->notePosition[0] + 8.0f * k, stmp->notePosition[1] - 8.0f * k,
                    stmp->notePosition[2]);
    }
}

void cBrastel2MenuBirdScript::kill(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment))
        detachUvData(stmp->object, stmp->uvData);
}

// Handles the cursor entering and leaving. Entering counts a hover and starts the note's flight;
// step then does the rating and the movement.
int cBrastel2MenuBirdScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !name)
        return 0;
    const bool enter = std::strcmp(name, "mouseEnter") == 0;
    if (!enter && std::strcmp(name, "mouseLeave") != 0)
        return 0;
    // Attached at the first hover and kept until kill detaches it, so a bird that was not hovered
    // has nothing attached by this script.
    if (!stmp->uvData)
        stmp->uvData = attachUvData(stmp->object);
    setUvOffset(stmp->uvData, enter ? -0.0576171875f : 0.0f, 0.0f);
    showLevelObject(stmp->level, stmp->noteObject, enter);
    if (enter) {
        ++stmp->actionCounter;
        // Entering again during a flight starts it from the beginning.
        stmp->scaleTimer = NOTE_FLIGHT_SECONDS;
        playSoundCue(cBrastel2::isZombieMode() ? "Zombie" : "bird");
    } else {
        // Ends a flight under way, so step stops placing the note that has just been hidden.
        stmp->scaleTimer = 0.0f;
    }
    return 1;
}

// ---- the play button ----------------------------------------------------------------------

IScriptEnvironment* cBrastel2MenuNewGameButtonScript::createEnvironment()
{
    // The other functions look these values up by name, and the main menu page reads "profile" and
    // writes "isNewGame" from outside, so a renamed entry has to be renamed there too.
    return createPlainEnvironment({{IScript::SCRIPT_PARAMETER_POINTER, "level"}, {IScript::SCRIPT_PARAMETER_POINTER, "profile"}, {IScript::SCRIPT_PARAMETER_INT32, "isNewGame"}, {IScript::SCRIPT_PARAMETER_POINTER, "uvData"}});
}

void cBrastel2MenuNewGameButtonScript::kill(IScriptEnvironment* environment)
{
    // The UV data exists once a "select" or "unselect" has attached it; before that there is
    // nothing to detach.
    auto** uvData = parameterOf<cUvData*>(environment, "uvData");
    if (!uvData || !*uvData)
        return;
    IObject* button = findLevelObject(valueOf<ILevel*>(environment, "level"), "menu_newGame");
    KV_ASSERT_AS(GAME, button != nullptr, "button != NULL");
    detachUvData(button, *uvData);
}

// Answers 1 for each name it knows, even when the block or the button is missing and nothing could
// be done, and 0 for other names.
int cBrastel2MenuNewGameButtonScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!name)
        return 0;
    const bool select = std::strcmp(name, "select") == 0;
    if (select || std::strcmp(name, "unselect") == 0) {
        auto** uvData = parameterOf<cUvData*>(environment, "uvData");
        if (!uvData)
            return 1;
        if (!*uvData) {
            IObject* button = findLevelObject(valueOf<ILevel*>(environment, "level"), "menu_newGame");
            // If the button is not found, the pointer stays null, so the next "select" or
            // "unselect" tries again.
            if (!KV_ASSERT_AS(GAME, button != nullptr, "button != NULL"))
                return 1;
            *uvData = attachUvData(button);
        }
        const bool newGame = valueOf<int32_t>(environment, "isNewGame") != 0;
        // Four pictures, told apart by the vertical offset: new game at 0.0 idle and 0.5
        // highlighted, continue at 0.375 idle and 0.875 highlighted. Highlighting thus adds 0.5 in
        // both cases.
        setUvOffset(*uvData, 0.0f, newGame ? (select ? 0.5f : 0.0f) : (select ? 0.875f : 0.375f));
        return 1;
    }
    if (std::strcmp(name, "onClick") == 0) {
        IBrastel2Profile* profile = valueOf<IBrastel2Profile*>(environment, "profile");
        // A missing profile is treated like tutorial state 0 and leads to the question.
        if (profile && profile->getTutorialState() != 0)
            runMenuCommand("runSequence", "goToMapSeq");
        else
            runMenuCommand("setPage", "'messageBoxSelectTutorial', false");
        return 1;
    }
    return 0;
}
