/*
 * Keeps the players' profiles as fixed-size records in memory and mirrors them, together with the
 * shared options and the active slot, in one file. load reads that file or falls back to defaults,
 * then applies the active profile to the volumes and the joystick. Getters and setters work on the
 * active record, and a setter that saves rewrites the whole file; a few leave their change for a
 * later save. load must run first, because save refuses to work without a filename.
 */
#include "engine/game/cindervale/cCindervaleProfile.h"

#include "engine/base/cByteReader.h"
#include "engine/base/cOptions.h"
#include "engine/game/common/castleFiles.h"
#include "engine/game/common/castleRecordBytes.h"
#include "engine/kernel/IInput.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Joystick.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/network/ISteam.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

// These pin the record's layout, so a changed array size or field type stops the build instead of
// shifting the saved data. For example, 30 achievements of 4 bytes fill bytes 8 to 127, and 15
// cars of 13 bytes run from 432 up to the name at 627.
static_assert(offsetof(cCindervaleProfile::tProfile, achievementStatus) == 8);
static_assert(offsetof(cCindervaleProfile::tProfile, races) == 128);
static_assert(offsetof(cCindervaleProfile::tProfile, cars) == 432);
static_assert(offsetof(cCindervaleProfile::tProfile, name) == 627);
static_assert(offsetof(cCindervaleProfile::tProfile, controlKeys) == 638);
static_assert(offsetof(cCindervaleProfile::tProfile, raceModeTutorialShown) == 658);
static_assert(offsetof(cCindervaleProfile::tProfile, currentCar) == 723);
static_assert(offsetof(cCindervaleProfile::tProfile, controllerName) == 727);
static_assert(offsetof(cCindervaleProfile::tProfile, currentPaint) == 855);
static_assert(offsetof(cCindervaleProfile::tProfile, speedMatchHintCount) == 861);
static_assert(sizeof(cCindervaleProfile::tProfile) == cCindervaleProfile::RECORD_SIZE);
static_assert(sizeof(cCindervaleProfile::tCarRecord) == 13);
static_assert(sizeof(cCindervaleProfile::tRaceRecord) == 8);

// UP, DOWN, A, LEFT, RIGHT, S, X, C, R, D.
const uint16_t cCindervaleProfile::DEFAULT_CONTROL_KEYS[NUM_CONTROL_KEY] = {200, 208, 30, 203, 205, 31, 45, 46, 19, 32};
// One set for the whole file, stored in its header; switching profiles does not change it.
const uint8_t cCindervaleProfile::DEFAULT_OPTIONS[NUM_OPTIONS] = {1, 1, 1, 2, 2, 2, 2, 0};

namespace {

constexpr const char* PROFILES_FILE = "profiles.dat";

// statName is null for achievements without a counter; maximum is then 0 and is not used.
struct tAchievementApi {
    const char* apiName;
    const char* statName;
    int32_t maximum;
};

// Indexed by the same id as achievementStatus in the saved record, so a reordered table would
// attach stored progress to other achievements.
const tAchievementApi ACHIEVEMENTS[NUM_CINDERVALE_ACHIEVEMENT] = {
    {"ACH_RACER", nullptr, 0},
    {"ACH_RECHARGER", nullptr, 0},
    {"ACH_IMMORTAL", nullptr, 0},
    {"ACH_CAREERIST", nullptr, 0},
    {"ACH_PERFECTIONIST", nullptr, 0},
    {"ACH_TRUE_TORVEX_FAN", nullptr, 0},
    {"ACH_REVERSI", nullptr, 0},
    {"ACH_SPIN_ALONG", nullptr, 0},
    {"ACH_COLLECTOR", nullptr, 0},
    {"ACH_SKIMPY", nullptr, 0},
    {"ACH_SPENDER", nullptr, 0},
    {"ACH_ANTISCRATCH", nullptr, 0},
    {"ACH_FRIENDLY", nullptr, 0},
    {"ACH_DEVIANT", nullptr, 0},
    {"ACH_DODGE_LOVER", nullptr, 0},
    {"ACH_PROFESSIONAL", nullptr, 0},
    {"ACH_LAST_GUY", "stat_nLastInSummary", 10},
    {"ACH_CUEBALL", "stat_nWallCrash", 500},
    {"ACH_DEFICIT", nullptr, 0},
    {"ACH_ROADBLOCK_HUNTER", nullptr, 0},
    {"ACH_ICE_SKATER", nullptr, 0},
    {"ACH_SPINNING_WHEELS", "stat_nDriftKing", 100},
    {"ACH_MASTER_OF_DESTRUCTION", "stat_nDemolitionMan", 100},
    {"ACH_DRIFT_KING", nullptr, 0},
    {"ACH_DEMOLITION_MAN", nullptr, 0},
    {"ACH_AFTERBURNER", nullptr, 0},
    {"ACH_COMMUNITY", nullptr, 0},
    {"ACH_CHAMPION", nullptr, 0},
    {"ACH_SOCIAL_WORK", nullptr, 0},
    {"ACH_THANK_YOU_FOR_PLAYING", nullptr, 0},
};

// Low byte first whatever the machine's own order: 200 is written as the bytes 200, 0, and 300 as
// 44, 1.
void appendUInt16(std::vector<uint8_t>& out, uint16_t value)
{
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}

uint32_t floatBits(float value)
{
    // Copying the bytes keeps the exact bit pattern without breaking the aliasing rules: 1.0f
    // becomes 0x3F800000.
    uint32_t bits;
    std::memcpy(&bits, &value, sizeof(bits));
    return bits;
}

// The order of these calls is the file format. readRecord takes the fields in the same order, so
// the two have to be changed together, along with RECORD_SIZE.
void appendRecord(std::vector<uint8_t>& out, const cCindervaleProfile::tProfile& p)
{
    using namespace castleRecord;
    appendBytes(out, p.reserved);
    appendWords(out, p.achievementStatus);
    for (const auto& race : p.races) {
        appendUInt32(out, floatBits(race.bestTime));
        out.insert(out.end(), {race.bestPosition, race.trophy, race.flags, race.timeTrophyCounter});
    }
    for (const auto& car : p.cars) {
        appendBytes(out, car.paintFlags);
        appendBytes(out, car.paintSeen);
        out.insert(out.end(), {car.carSeen, car.flags, car.numUnlockedPaint});
    }
    appendBytes(out, p.name);
    for (uint16_t key : p.controlKeys)
        appendUInt16(out, key);
    appendBytes(out, p.raceModeTutorialShown);
    appendBytes(out, p.carUnlockedByCheat);
    appendBytes(out, p.raceUnlockedByCheat);
    out.insert(out.end(), {p.currentCar, p.raceCamera, p.effectsVolume, p.musicVolume});
    appendBytes(out, p.controllerName);
    out.insert(out.end(), {p.currentPaint, p.campaignEndingShown, p.lastCampaignMap, p.optionsChangedRestart});
    appendBytes(out, p.reserved2);
    out.push_back(p.speedMatchHintCount);
    appendBytes(out, p.reserved3);
}

// Moves the caller's pointer on by one whole record and checks no bounds; readImage calls it only
// for records that lie completely within the file.
void readRecord(const uint8_t*& at, cCindervaleProfile::tProfile& p)
{
    using namespace castleRecord;
    readBytes(at, p.reserved);
    readWords(at, p.achievementStatus);
    for (auto& race : p.races) {
        const uint32_t bits = cByteReader::littleEndian32(at);
        std::memcpy(&race.bestTime, &bits, sizeof(bits));
        race.bestPosition = at[4];
        race.trophy = at[5];
        race.flags = at[6];
        race.timeTrophyCounter = at[7];
        // The reads above index from the start of the race entry and do not move the pointer, so
        // its 8 bytes are stepped over here.
        at += 8;
    }
    for (auto& car : p.cars) {
        readBytes(at, car.paintFlags);
        readBytes(at, car.paintSeen);
        car.carSeen = at[0];
        car.flags = at[1];
        car.numUnlockedPaint = at[2];
        at += 3;
    }
    readBytes(at, p.name);
    for (uint16_t& key : p.controlKeys) {
        key = static_cast<uint16_t>(at[0] | at[1] << 8);
        at += 2;
    }
    readBytes(at, p.raceModeTutorialShown);
    readBytes(at, p.carUnlockedByCheat);
    readBytes(at, p.raceUnlockedByCheat);
    p.currentCar = *at++;
    p.raceCamera = *at++;
    p.effectsVolume = *at++;
    p.musicVolume = *at++;
    readBytes(at, p.controllerName);
    p.currentPaint = *at++;
    p.campaignEndingShown = *at++;
    p.lastCampaignMap = *at++;
    p.optionsChangedRestart = *at++;
    readBytes(at, p.reserved2);
    p.speedMatchHintCount = *at++;
    readBytes(at, p.reserved3);
    // A name that fills its field keeps its terminator in memory.
    p.name[sizeof(p.name) - 1] = 0;
    p.controllerName[sizeof(p.controllerName) - 1] = 0;
}

// Asserts and also returns the outcome, so callers can use it as a guard and leave early.
bool validProfileId(uint8_t profileId)
{
    return KV_ASSERT_AS(GAME, profileId < MAX_CINDERVALE_PROFILE, "profileId < MAX_CINDERVALE_PROFILE");
}

bool validPaint(uint8_t paintId)
{
    return KV_ASSERT_AS(GAME, paintId < NUM_CINDERVALE_PAINTS_PER_CAR, "paintId < NUM_CINDERVALE_PAINTS_PER_CAR");
}

} // namespace

cCindervaleProfile::cCindervaleProfile() : profiles(MAX_CINDERVALE_PROFILE)
{
    // Clears every byte of every slot, so a getter called before load finds zeros and empty names.
    std::memset(profiles.data(), 0, profiles.size() * sizeof(tProfile));
    std::memcpy(options, DEFAULT_OPTIONS, sizeof(options));
}

cCindervaleProfile::~cCindervaleProfile()
{
    std::free(const_cast<char*>(filename));
}

bool cCindervaleProfile::validRace(uint8_t id)
{
    return KV_ASSERT_AS(GAME, id < NUM_CAMPAIGN_RACES, "id < NUM_CAMPAIGN_RACES");
}

bool cCindervaleProfile::validCar(uint8_t carId)
{
    return KV_ASSERT_AS(GAME, carId < NUM_CINDERVALE_CARS, "carId < NUM_CINDERVALE_CARS");
}

// An index outside the slots is corrected to 0 in the member itself, not just for this call, so
// the next save stores the corrected value. The reference points into the profiles vector.
cCindervaleProfile::tProfile& cCindervaleProfile::active()
{
    if (activeProfile < 0 || activeProfile >= nProfile)
        activeProfile = 0;
    return profiles[static_cast<size_t>(activeProfile)];
}

// The header holds the record size at byte 0, the active slot at 4, eight option bytes at 8 and
// the slot count at 16; the records follow.
std::vector<uint8_t> cCindervaleProfile::image() const
{
    std::vector<uint8_t> out;
    out.reserve(HEADER_SIZE + RECORD_SIZE * profiles.size());
    castleRecord::appendUInt32(out, static_cast<uint32_t>(RECORD_SIZE));
    castleRecord::appendUInt32(out, static_cast<uint32_t>(activeProfile));
    castleRecord::appendBytes(out, options);
    castleRecord::appendUInt32(out, static_cast<uint32_t>(profiles.size()));
    for (const tProfile& record : profiles)
        appendRecord(out, record);
    return out;
}

// Returns how many complete records were read, or -1 when the header does not fit. In the -1 case
// no member has been touched, which load relies on when it sets the defaults itself.
int cCindervaleProfile::readImage(const std::vector<uint8_t>& bytes)
{
    // Only the header this game writes: the record size and count are checked against what the
    // slots hold, so that no count from the file sizes anything.
    if (bytes.size() < HEADER_SIZE)
        return -1;
    const uint8_t* at = bytes.data();
    if (cByteReader::littleEndian32(at) != static_cast<uint32_t>(RECORD_SIZE) ||
        cByteReader::littleEndian32(at + 16) != MAX_CINDERVALE_PROFILE)
        return -1;
    const auto stored = static_cast<uint32_t>(cByteReader::littleEndian32(at + 4));
    // Division drops a partial record: a file that breaks off inside its third record gives 2. The
    // cap ignores anything past the last slot and keeps the result within a byte.
    const auto whole = static_cast<uint8_t>(
        std::min<size_t>((bytes.size() - HEADER_SIZE) / RECORD_SIZE, MAX_CINDERVALE_PROFILE));
    std::memcpy(options, at + 8, sizeof(options));
    at += HEADER_SIZE;
    // Must come before the loop, because setProfileDefaults refuses ids at or above nProfile.
    nProfile = MAX_CINDERVALE_PROFILE;
    profiles.assign(MAX_CINDERVALE_PROFILE, tProfile{});
    for (uint8_t id = 0; id < MAX_CINDERVALE_PROFILE; ++id) {
        if (id < whole)
            readRecord(at, profiles[id]);
        else
            setProfileDefaults(id);
    }
    // The stored slot counts only if its record was read. It is compared as unsigned, so a saved
    // negative index becomes a huge number and falls back to 0.
    activeProfile = stored < whole ? static_cast<int32_t>(stored) : 0;
    return whole;
}

// A complete file of the exact size is simply applied. A missing one is replaced by defaults on
// disk. A damaged one keeps its whole records, and is rewritten at once only if keepDamagedFile
// says its bytes are stored elsewhere or that it had none.
void cCindervaleProfile::load()
{
    std::free(const_cast<char*>(filename));
    // Set before anything else, since both the damaged copy's name and save are built on it.
    filename = duplicateString(PROFILES_FILE);
    damagedCopy.clear();
    std::vector<uint8_t> bytes;
    const bool opened = readCastleFile(filename, bytes);
    const int whole = opened ? readImage(bytes) : -1;
    // The size is compared too: a file with every record but extra bytes at its end would lose
    // those bytes in a rewrite, so it goes the same way as a damaged one.
    if (whole != MAX_CINDERVALE_PROFILE || bytes.size() != FILE_SIZE) {
        // A file that is there but not read whole holds the players' progress all the same: it is
        // not written over before its bytes are safe beside it. Its whole records are kept.
        const bool replace = !opened || keepDamagedFile(bytes, whole);
        // Below zero nothing was taken from the file. From 0 up readImage has already filled the
        // missing slots with defaults, and the options read from the header stay.
        if (whole < 0) {
            nProfile = MAX_CINDERVALE_PROFILE;
            profiles.assign(MAX_CINDERVALE_PROFILE, tProfile{});
            for (uint8_t id = 0; id < MAX_CINDERVALE_PROFILE; ++id)
                setProfileDefaults(id);
            std::memcpy(options, DEFAULT_OPTIONS, sizeof(options));
            activeProfile = 0;
        }
        if (replace) {
            save();
        } else {
            // Applying the record saves as well: not this time.
            savesHeld = true;
        }
    }
    // Runs on every path, also after a damaged file, so the volumes and the joystick match
    // whichever profile is now active.
    applyActiveProfile();
    // The hold covers that one apply; later changes save as usual.
    savesHeld = false;
}

// Returns true when the profiles file may be written over: either it was empty, or its bytes now
// exist in the copy. The number of whole records only shapes the log text.
bool cCindervaleProfile::keepDamagedFile(const std::vector<uint8_t>& bytes, int whole)
{
    if (bytes.empty()) {
        LOG_WRN(GAME, "<%s> is empty: the profiles start afresh.", filename);
        return true;
    }
    // Which slots keep their records (numbered from 1, as the profile page counts them).
    char fate[96];
    // One record, or all but one, gets its own wording, so the log never says "profiles 1 to 1".
    if (whole <= 0)
        std::snprintf(fate, sizeof(fate), "the profiles start afresh");
    else if (whole >= MAX_CINDERVALE_PROFILE)
        std::snprintf(fate, sizeof(fate), "its %d profiles are read, what follows them is left out",
                      MAX_CINDERVALE_PROFILE);
    else if (whole == 1)
        std::snprintf(fate, sizeof(fate), "profile 1 is read, profiles 2 to %d start afresh", MAX_CINDERVALE_PROFILE);
    else if (whole == MAX_CINDERVALE_PROFILE - 1)
        std::snprintf(fate, sizeof(fate), "profiles 1 to %d are read, profile %d starts afresh", whole, whole + 1);
    else
        std::snprintf(fate, sizeof(fate), "profiles 1 to %d are read, profiles %d to %d start afresh", whole, whole + 1,
                      MAX_CINDERVALE_PROFILE);
    // The name is fixed, so a later damaged file is kept under the same name as an earlier one.
    const std::string kept = std::string(filename) + ".damaged";
    if (!writeCastleFile(kept.c_str(), bytes, "the damaged profiles")) {
        LOG_ERR(GAME, "<%s> is damaged (%zu bytes) and cannot be kept as <%s>: it is left as it is, and %s in memory.",
                filename, bytes.size(), kept.c_str(), fate);
        return false;
    }
    // Filled only once the copy is written; load empties it at the start, so text here means this
    // load kept a copy.
    damagedCopy = kept;
    LOG_WRN(GAME, "<%s> is damaged (%zu bytes): kept as <%s>; %s.", filename, bytes.size(), kept.c_str(), fate);
    return true;
}

// Writes the complete image each time, not just the changed record. A call refused for lack of a
// filename or because saves are held returns false but leaves the unsaved flags alone, so it is
// not reported to the player as a failed write.
bool cCindervaleProfile::save()
{
    if (!KV_ASSERT_AS(GAME, filename != nullptr, "filename != NULL"))
        return false;
    if (savesHeld)
        return false;
    const bool saved = writeCastleFile(filename, image(), "the profiles");
    // A change that is not on the disk is not kept when the game ends: the player hears of it.
    // The next change tries again and writes everything; after a save that succeeds, a later
    // failure is told again.
    if (saved)
        unsaved = unsavedTold = false;
    else
        unsaved = true;
    return saved;
}

// Answers true once for a run of failed saves. After a failure the first call gives true and
// further calls false, even if more saves fail; a successful save resets this, and the next
// failure is reported again.
bool cCindervaleProfile::takeSaveFailure()
{
    if (!unsaved || unsavedTold)
        return false;
    unsavedTold = true;
    return true;
}

// Resets one slot in memory without saving; the callers decide when to write. The name is cleared
// with the rest, leaving the slot nameless.
void cCindervaleProfile::setProfileDefaults(uint8_t id)
{
    if (!KV_ASSERT_AS(GAME, id < nProfile, "id < nProfile"))
        return;
    tProfile& p = profiles[id];
    std::memset(&p, 0, sizeof(p));
    // One unlocked paint means paint 0 can be chosen; setCurrentCar limits its choice by this
    // count.
    for (tCarRecord& car : p.cars)
        car.numUnlockedPaint = 1;
    // 255 marks a counter that is not running: setCampaignRaceCompleted steps over it.
    for (tRaceRecord& race : p.races)
        race.timeTrophyCounter = 255;
    // Cars 0 and 5 start with their unlock byte set, and flag 1 marks their unlock message as
    // already shown.
    for (uint8_t car : {0, 5}) {
        p.carUnlockedByCheat[car] = 1;
        p.cars[car].flags = 1;
    }
    // 3 is flag 1, message shown, plus flag 2, used. The completed flag, 4, stays clear for these
    // races.
    for (uint8_t race : {0, 1, 2})
        p.races[race].flags = 3;
    p.effectsVolume = 100;
    p.musicVolume = 100;
    p.lastCampaignMap = 0;
    std::memcpy(p.controlKeys, DEFAULT_CONTROL_KEYS, sizeof(p.controlKeys));
}

// Overwrites whatever the slot held and makes it active. A name is cut to 10 characters, as the
// field has 11 bytes with its terminator. Volumes and joystick are not applied here;
// setActiveProfile does that.
void cCindervaleProfile::createProfile(uint8_t profileId, const char* name)
{
    if (!validProfileId(profileId) || !KV_ASSERT_AS(GAME, name != nullptr, "name != NULL"))
        return;
    setProfileDefaults(profileId);
    std::snprintf(profiles[profileId].name, sizeof(profiles[profileId].name), "%s", name);
    activeProfile = profileId;
    save();
}

// The slot is reset in place and the others keep their numbers. Deleting the active profile makes
// slot 0 active.
void cCindervaleProfile::deleteProfile(uint8_t profileId)
{
    if (!validProfileId(profileId))
        return;
    setProfileDefaults(profileId);
    if (activeProfile == profileId)
        activeProfile = 0;
    save();
}

void cCindervaleProfile::setActiveProfile(uint8_t profileId)
{
    if (!validProfileId(profileId))
        return;
    // Not saved here, because applyActiveProfile ends with a save that also writes the new index.
    activeProfile = profileId;
    applyActiveProfile();
}

void cCindervaleProfile::applyActiveProfile()
{
    tProfile& p = active();
    auto* gameOptions = kernelSingleton<cOptions>(ClassID::OPTIONS);
    auto* input = kernelSingleton<IInput>(ClassID::INPUT);
    if (gameOptions) {
        // Stored volumes run on a scale where 100 is full: effects at 100 give 1.0, while music at
        // 100 gives 0.75. setVolumes repeats these factors, so both places must change together.
        gameOptions->setVolumes(0.85f, p.effectsVolume * 0.01f, p.musicVolume * 0.0075f);
        gameOptions->setJoystickName("");
    }
    // The previous profile's joystick is dropped first; a profile without a controller name then
    // stays without one.
    if (input)
        input->setActiveJoystick(nullptr);
    // The controller is found again by its exact name. The search stops at the first match, so of
    // two devices with the same name the earlier one is used.
    if (p.controllerName[0]) {
        bool found = false;
        const uint8_t count = input ? input->getNumJoysticks() : 0;
        for (uint8_t i = 0; i < count && !found; ++i) {
            cWin32Joystick* joystick = input->getJoystick(i);
            if (joystick && std::strcmp(joystick->getName(), p.controllerName) == 0) {
                input->setActiveJoystick(joystick);
                if (gameOptions)
                    gameOptions->setJoystickName(p.controllerName);
                found = true;
            }
        }
        // The remembered controller is not connected, so its name is forgotten. Key codes of 255
        // and above return to their defaults, while lower codes stay as the player set them.
        if (!found) {
            p.controllerName[0] = 0;
            save();
            for (uint8_t key = 0; key < NUM_CONTROL_KEY; ++key)
                if (p.controlKeys[key] >= 255)
                    p.controlKeys[key] = DEFAULT_CONTROL_KEYS[key];
        }
    }
    // Writes the active index and any keys restored above; this is the save that load holds back
    // after a damaged file.
    save();
}

// ACTIVE is tested before the range check, since it stands for the current slot and not for a slot
// number. The result points into the record, so its text changes when that slot is created anew or
// deleted.
const char* cCindervaleProfile::getProfileName(uint8_t profileId)
{
    if (profileId == ACTIVE)
        return active().name;
    return validProfileId(profileId) ? profiles[profileId].name : nullptr;
}

int32_t cCindervaleProfile::getCompletion(uint8_t profileId)
{
    if (!validProfileId(profileId))
        return 0;
    const tProfile& p = profiles[profileId];
    // Summed in single precision in this order: the result is what the profile page has
    // always shown (45 for the 35 races alone, 110 for everything).
    float sum = 0.0f;
    // The first three races are left out of the count.
    for (uint8_t race = 3; race < NUM_CAMPAIGN_RACES; ++race) {
        // 35 of these add up to about 46 on paper, but rounding at each step leaves the float just
        // below it, and the final cast cuts that to 45. Multiplying once instead of adding could
        // change the shown figure.
        if (p.races[race].flags & 4)
            sum += 1.3142858f;
        if (p.races[race].trophy == 3)
            sum += 1.0f;
    }
    // -1 means earned; other values are progress and add nothing.
    for (int32_t status : p.achievementStatus)
        if (status == -1)
            sum += 1.0f;
    return static_cast<int32_t>(sum);
}

// The record is saved first and the new levels are then passed on, so the change is kept even when
// no options object exists.
void cCindervaleProfile::setVolumes(uint8_t effects, uint8_t music)
{
    tProfile& p = active();
    p.effectsVolume = effects;
    p.musicVolume = music;
    save();
    if (auto* gameOptions = kernelSingleton<cOptions>(ClassID::OPTIONS))
        gameOptions->setVolumes(0.85f, effects * 0.01f, music * 0.0075f);
}

// Either pointer may be null when the caller wants only one of the values.
void cCindervaleProfile::getVolumes(uint8_t* effects, uint8_t* music)
{
    if (effects)
        *effects = active().effectsVolume;
    if (music)
        *music = active().musicVolume;
}

void cCindervaleProfile::setCurrentCar(uint8_t car, uint8_t paint)
{
    tProfile& p = active();
    p.currentCar = car;
    const uint8_t unlocked = car < NUM_CINDERVALE_CARS ? p.cars[car].numUnlockedPaint : 1;
    // Limits the paint to those unlocked: with 3 unlocked, paint 5 becomes 2. A count of 0 gives
    // paint 0 instead of wrapping round below zero, and so does a car outside the table, which is
    // treated as having one paint.
    p.currentPaint = paint < unlocked ? paint : static_cast<uint8_t>(unlocked ? unlocked - 1 : 0);
    save();
}

uint8_t cCindervaleProfile::getCurrentCar()
{
    return active().currentCar;
}

uint8_t cCindervaleProfile::getCurrentPaint()
{
    return active().currentPaint;
}

// Stores the name only, with null kept as an empty name. The joystick itself is chosen when
// applyActiveProfile next runs.
void cCindervaleProfile::setControllerName(const char* name)
{
    tProfile& p = active();
    // Device names longer than the field are cut, never copied past it.
    std::snprintf(p.controllerName, sizeof(p.controllerName), "%s", name ? name : "");
    save();
}

const char* cCindervaleProfile::getControllerName()
{
    return active().controllerName;
}

void cCindervaleProfile::setControlKey(uint8_t key, uint16_t code)
{
    if (!KV_ASSERT_AS(GAME, key < NUM_CONTROL_KEY, "key < NUM_CONTROL_KEY"))
        return;
    active().controlKeys[key] = code;
    save();
}

uint16_t cCindervaleProfile::getControlKey(uint8_t key)
{
    if (!KV_ASSERT_AS(GAME, key < NUM_CONTROL_KEY, "key < NUM_CONTROL_KEY"))
        return 0;
    return active().controlKeys[key];
}

void cCindervaleProfile::setRaceCamera(uint8_t camera)
{
    active().raceCamera = camera;
    save();
}

uint8_t cCindervaleProfile::getRaceCamera()
{
    return active().raceCamera;
}

// A value of -1 marks the achievement as earned; any other value is a progress count. It is stored
// in the profile first, so progress is kept even when Steam is not there.
void cCindervaleProfile::setAchievementStatus(uint8_t achiID, int32_t value)
{
    if (!KV_ASSERT_AS(GAME, achiID < NUM_CINDERVALE_ACHIEVEMENT, "achiID < NUM_CINDERVALE_ACHIEVEMENT"))
        return;
    active().achievementStatus[achiID] = value;
    const tAchievementApi& api = ACHIEVEMENTS[achiID];
    if (auto* steam = kernelSingleton<ISteam>(ClassID::STEAM)) {
        if (value == -1) {
            steam->setAchievement(api.apiName);
        } else if (api.statName) {
            const int32_t step = api.maximum / 10;
            // Progress is announced at each tenth of the maximum: with 500 the step is 50, so 50
            // and 100 are shown but 75 is not. The test for a zero step guards the remainder
            // against maximums below 10.
            if (value != 0 && step != 0 && value % step == 0)
                steam->indicateAchievementProgress(api.apiName, value, api.maximum);
            // The count is sent every time, also between announcements.
            steam->setStat(api.statName, value);
        }
    }
    save();
}

int32_t cCindervaleProfile::getAchievementStatus(uint8_t achiID)
{
    if (!KV_ASSERT_AS(GAME, achiID < NUM_CINDERVALE_ACHIEVEMENT, "achiID < NUM_CINDERVALE_ACHIEVEMENT"))
        return 0;
    return active().achievementStatus[achiID];
}

// Race flags share one byte: 1 is message shown, 2 is used and 4 is completed. The getters reduce
// their bit to 0 or 1, and an invalid id gives 0.
uint8_t cCindervaleProfile::getCampaignRaceCompleted(uint8_t id)
{
    return validRace(id) && (active().races[id].flags & 4) ? 1 : 0;
}

void cCindervaleProfile::setCampaignRaceCompleted(uint8_t id)
{
    if (!validRace(id))
        return;
    tProfile& p = active();
    p.races[id].flags |= 4;
    // Completing one race moves the running counters of all races down by one, its own included. A
    // counter at 3 becomes 2, one at 0 stays there, and 255 is not running.
    for (tRaceRecord& race : p.races)
        if (race.timeTrophyCounter != 255 && race.timeTrophyCounter != 0)
            --race.timeTrophyCounter;
    save();
}

uint8_t cCindervaleProfile::getCampaignRaceUsed(uint8_t id)
{
    return validRace(id) && (active().races[id].flags & 2) ? 1 : 0;
}

void cCindervaleProfile::setCampaignRaceUsed(uint8_t id)
{
    if (!validRace(id))
        return;
    active().races[id].flags |= 2;
    save();
}

uint8_t cCindervaleProfile::getCampaignRaceUnlockedMessageShown(uint8_t id)
{
    return validRace(id) && (active().races[id].flags & 1) ? 1 : 0;
}

void cCindervaleProfile::setCampaignRaceUnlockedMessageShown(uint8_t id)
{
    if (!validRace(id))
        return;
    active().races[id].flags |= 1;
    save();
}

uint8_t cCindervaleProfile::getCampaignRaceTrophy(uint8_t id)
{
    return validRace(id) ? active().races[id].trophy : 0;
}

void cCindervaleProfile::setCampaignRaceTrophy(uint8_t id)
{
    if (!validRace(id))
        return;
    // 3 is the highest trophy value and the only one getCompletion counts.
    active().races[id].trophy = 3;
    save();
}

// Only ever raises the trophy: with 2 stored, a 1 or another 2 changes nothing and saves nothing,
// while 3 is kept. Values above 3 are refused.
void cCindervaleProfile::keepCampaignRaceTrophy(uint8_t id, uint8_t trophy)
{
    if (!validRace(id) || trophy > 3 || trophy <= active().races[id].trophy)
        return;
    active().races[id].trophy = trophy;
    save();
}

uint8_t cCindervaleProfile::getCampaignRaceBestPosition(uint8_t id)
{
    return validRace(id) ? active().races[id].bestPosition : 0;
}

// Stores the position as given, without comparing it with the old one; deciding what is better is
// up to the caller.
void cCindervaleProfile::setCampaignRaceBestPosition(uint8_t id, uint8_t position)
{
    if (!validRace(id))
        return;
    active().races[id].bestPosition = position;
    save();
}

float cCindervaleProfile::getCampaignRaceBestTime(uint8_t id)
{
    return validRace(id) ? active().races[id].bestTime : 0.0f;
}

// The time replaces the old one without a comparison, so the caller passes only a time worth
// keeping.
void cCindervaleProfile::setCampaignRaceBestTime(uint8_t id, float time, float trophyTime)
{
    if (!validRace(id))
        return;
    tRaceRecord& race = active().races[id];
    race.bestTime = time;
    // Beating the trophy time starts this race's counter at 3 to 7, a remainder of 0 to 4 plus 3;
    // completed races then count it down. An equal time does not start it.
    if (trophyTime > time)
        race.timeTrophyCounter = static_cast<uint8_t>(kvRand() % 5 + 3);
    save();
}

// Car flags use the same bits as races for used, 2, and message shown, 1; a car has no completed
// bit here.
uint8_t cCindervaleProfile::getCarUsed(uint8_t carId)
{
    return validCar(carId) && (active().cars[carId].flags & 2) ? 1 : 0;
}

void cCindervaleProfile::setCarUsed(uint8_t carId)
{
    if (!validCar(carId))
        return;
    active().cars[carId].flags |= 2;
    save();
}

uint8_t cCindervaleProfile::getCarUnlockedMessageShown(uint8_t carId)
{
    return validCar(carId) && (active().cars[carId].flags & 1) ? 1 : 0;
}

void cCindervaleProfile::setCarUnlockedMessageShown(uint8_t carId)
{
    if (!validCar(carId))
        return;
    active().cars[carId].flags |= 1;
    save();
}

uint8_t cCindervaleProfile::getCarNumUnlockedPaint(uint8_t carId)
{
    return validCar(carId) ? active().cars[carId].numUnlockedPaint : 0;
}

void cCindervaleProfile::setCarNumUnlockedPaint(uint8_t carId, uint8_t n)
{
    if (!validCar(carId))
        return;
    // A count above the number of paints per car is cut to that number, not refused.
    active().cars[carId].numUnlockedPaint = n > NUM_CINDERVALE_PAINTS_PER_CAR ? NUM_CINDERVALE_PAINTS_PER_CAR : n;
    save();
}

void cCindervaleProfile::increaseCarNumUnlockedPaint(uint8_t carId)
{
    if (!validCar(carId))
        return;
    ++active().cars[carId].numUnlockedPaint;
    save();
}

uint8_t cCindervaleProfile::getCarPaintUsed(uint8_t carId, uint8_t paintId)
{
    // Both ids are checked before the array is touched, because && stops at the first failure. Bit
    // 2 means used, as it does for cars and races.
    return validCar(carId) && validPaint(paintId) && (active().cars[carId].paintFlags[paintId] & 2) ? 1 : 0;
}

void cCindervaleProfile::setCarPaintUsed(uint8_t carId, uint8_t paintId)
{
    if (!validCar(carId) || !validPaint(paintId))
        return;
    active().cars[carId].paintFlags[paintId] |= 2;
    save();
}

uint8_t cCindervaleProfile::getCarSeen(uint8_t carId)
{
    return validCar(carId) ? active().cars[carId].carSeen : 0;
}

void cCindervaleProfile::setCarSeen(uint8_t carId)
{
    if (!validCar(carId))
        return;
    active().cars[carId].carSeen = 1;
    save();
}

// Seen marks are whole bytes apart from the flags, so viewing a paint does not mark it as used.
uint8_t cCindervaleProfile::getPaintSeen(uint8_t carId, uint8_t paintId)
{
    return validCar(carId) && validPaint(paintId) ? active().cars[carId].paintSeen[paintId] : 0;
}

void cCindervaleProfile::setPaintSeen(uint8_t carId, uint8_t paintId)
{
    if (!validCar(carId) || !validPaint(paintId))
        return;
    active().cars[carId].paintSeen[paintId] = 1;
    save();
}

uint8_t cCindervaleProfile::getCarUnlockedByCheat(uint8_t carId)
{
    return validCar(carId) ? active().carUnlockedByCheat[carId] : 0;
}

void cCindervaleProfile::setCarUnlockedByCheat(uint8_t carId)
{
    if (!validCar(carId))
        return;
    active().carUnlockedByCheat[carId] = 1;
    save();
}

// Kept apart from the race flags, so an unlock by cheat does not make a race look used or
// completed.
uint8_t cCindervaleProfile::getRaceUnlockedByCheat(uint8_t id)
{
    return validRace(id) ? active().raceUnlockedByCheat[id] : 0;
}

void cCindervaleProfile::setRaceUnlockedByCheat(uint8_t id)
{
    if (!validRace(id))
        return;
    active().raceUnlockedByCheat[id] = 1;
    save();
}

uint8_t cCindervaleProfile::getRaceModeTutorialShown(uint8_t type)
{
    // 12 is the length of raceModeTutorialShown in the record, bytes 658 to 669, and must change
    // with it.
    if (!KV_ASSERT_AS(GAME, type < 12, "type < NUM_RACE_MODES"))
        return 0;
    return active().raceModeTutorialShown[type];
}

void cCindervaleProfile::setRaceModeTutorialShown(uint8_t type)
{
    if (!KV_ASSERT_AS(GAME, type < 12, "type < NUM_RACE_MODES"))
        return;
    active().raceModeTutorialShown[type] = 1;
    save();
}

uint8_t cCindervaleProfile::getSpeedMatchHintCount()
{
    return active().speedMatchHintCount;
}

void cCindervaleProfile::increaseSpeedMatchHintCount()
{
    ++active().speedMatchHintCount;
    save();
}

uint8_t cCindervaleProfile::getLastCampaignMap()
{
    return active().lastCampaignMap;
}

// Changes memory only; the value reaches the file with the next save made for another reason.
void cCindervaleProfile::setLastCampaignMap(uint8_t map)
{
    active().lastCampaignMap = map;
}

uint8_t cCindervaleProfile::getCampaignEndingShown()
{
    return active().campaignEndingShown;
}

// Not saved here either, so the mark waits for a later save.
void cCindervaleProfile::setCampaignEndingShown()
{
    active().campaignEndingShown = 1;
}

// Reads and clears in one call, so a set mark is reported once. The cleared value also reaches the
// file only with a later save.
uint8_t cCindervaleProfile::takeOptionsChangedRestart()
{
    const uint8_t value = active().optionsChangedRestart;
    active().optionsChangedRestart = 0;
    return value;
}

void cCindervaleProfile::setOptionsChangedRestart()
{
    active().optionsChangedRestart = 1;
}

// Options belong to the file and not to a profile, so the change holds for every player and
// survives a profile switch. The index must be below NUM_OPTIONS.
void cCindervaleProfile::setOption(uint8_t index, uint8_t value)
{
    options[index] = value;
    save();
}
