// The racing game's profile store and its file "profiles.dat": the bytes of a fresh file, of
// each change and of a reload; damaged files kept beside the defaults; a failed save that keeps
// the file that was there; the progress rules and the ids past their limits.

#include "fileWords.h"

#include "engine/game/cindervale/cCindervaleProfile.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace cCindervaleProfileTests {

constexpr size_t RECORD = 864;
constexpr size_t HEADER = 20;

// The offset of a record's byte in the file.
size_t at(uint8_t slot, size_t offset)
{
    return HEADER + RECORD * slot + offset;
}

class CindervaleProfile : public ::testing::Test {
protected:
    cCindervaleProfile& loadFrom(const std::string* bytes)
    {
        if (bytes)
            local.tmp.write("profiles.dat", *bytes);
        profile.load();
        return profile;
    }
    std::string file() const { return local.tmp.read("profiles.dat"); }

    cFileTestKernel local;
    cCaptureLog log;
    cCindervaleProfile profile;
};

// The file of five default records, as a fresh start writes it.
void expectDefaultFile(const std::string& bytes, uint32_t active = 0)
{
    ASSERT_EQ(bytes.size(), 4340u);
    EXPECT_EQ(wordAt(bytes, 0), 864u);
    EXPECT_EQ(wordAt(bytes, 4), active);
    EXPECT_EQ(bytes.substr(8, 8), std::string("\x01\x01\x01\x02\x02\x02\x02\x00", 8));
    EXPECT_EQ(wordAt(bytes, 16), 5u);
    for (uint8_t slot = 0; slot < 5; ++slot) {
        SCOPED_TRACE(slot);
        for (uint8_t race = 0; race < 38; ++race) {
            EXPECT_EQ(static_cast<uint8_t>(bytes[at(slot, 128 + 8 * race + 6)]), race < 3 ? 3 : 0) << int(race);
            EXPECT_EQ(static_cast<uint8_t>(bytes[at(slot, 128 + 8 * race + 7)]), 255) << int(race);
        }
        for (uint8_t car = 0; car < 15; ++car) {
            const bool open = car == 0 || car == 5;
            EXPECT_EQ(bytes[at(slot, 432 + 13 * car + 11)], open ? 1 : 0) << int(car);
            EXPECT_EQ(bytes[at(slot, 432 + 13 * car + 12)], 1) << int(car);
            EXPECT_EQ(bytes[at(slot, 670 + car)], open ? 1 : 0) << int(car);
        }
        const uint8_t keys[] = {200, 0, 208, 0, 30, 0, 203, 0, 205, 0, 31, 0, 45, 0, 46, 0, 19, 0, 32, 0};
        EXPECT_EQ(bytes.substr(at(slot, 638), 20), std::string(reinterpret_cast<const char*>(keys), 20));
        EXPECT_EQ(bytes[at(slot, 725)], 100);
        EXPECT_EQ(bytes[at(slot, 726)], 100);
        EXPECT_EQ(bytes[at(slot, 627)], 0);
    }
}

TEST_F(CindervaleProfile, AFreshStartWritesFiveDefaultRecords)
{
    loadFrom(nullptr);
    expectDefaultFile(file());
    EXPECT_EQ(profile.getActiveProfile(), 0);
    EXPECT_FALSE(local.tmp.exists("profiles.dat.tmp"));
}

TEST_F(CindervaleProfile, EachChangeIsInTheFileAndAReloadReadsItBack)
{
    loadFrom(nullptr);
    profile.createProfile(3, "Twelveletter");
    std::string bytes = file();
    EXPECT_EQ(wordAt(bytes, 4), 3u);
    EXPECT_EQ(bytes.substr(at(3, 627), 11), std::string("Twelvelett\0", 11));
    EXPECT_STREQ(profile.getProfileName(cCindervaleProfile::ACTIVE), "Twelvelett");

    profile.setCampaignRaceBestTime(4, 81.5f, 0.0f);
    profile.setCampaignRaceCompleted(4);
    profile.setControlKey(9, 301);
    profile.setVolumes(40, 60);
    profile.setVideoResolution(6);
    profile.setAchievementStatus(2, -1);
    bytes = file();
    float time = 0.0f;
    std::memcpy(&time, &bytes[at(3, 128 + 8 * 4)], 4);
    EXPECT_EQ(time, 81.5f);
    EXPECT_EQ(bytes[at(3, 128 + 8 * 4 + 6)], 4);
    EXPECT_EQ(static_cast<uint8_t>(bytes[at(3, 638 + 18)]), 301 & 0xFF);
    EXPECT_EQ(bytes[at(3, 638 + 19)], 1);
    EXPECT_EQ(bytes[at(3, 725)], 40);
    EXPECT_EQ(bytes[at(3, 726)], 60);
    EXPECT_EQ(bytes[8], 6);
    EXPECT_EQ(wordAt(bytes, at(3, 8 + 4 * 2)), 0xFFFFFFFFu);

    // A reload finds the same and writes the same bytes again.
    cCindervaleProfile again;
    again.load();
    EXPECT_EQ(again.getActiveProfile(), 3);
    EXPECT_EQ(again.getCampaignRaceBestTime(4), 81.5f);
    EXPECT_EQ(again.getCampaignRaceCompleted(4), 1);
    EXPECT_EQ(again.getVideoResolution(), 6);
    again.save();
    EXPECT_EQ(file(), bytes);
}

// A file that is there but not read keeps its bytes beside it, "profiles.dat.damaged", before
// the defaults take its place; an empty one has nothing to keep.
TEST_F(CindervaleProfile, DamagedFilesAreKeptBesideTheDefaultsThatReplaceThem)
{
    std::string good;
    {
        loadFrom(nullptr);
        profile.createProfile(1, "Kept");
        good = file();
    }
    std::string wrongSize = good;
    wrongSize.replace(0, 4, word(863));
    std::string sixRecords = good + std::string(RECORD, '\0');
    sixRecords.replace(16, 4, word(6));
    std::string countOfFour = good;
    countOfFour.replace(16, 4, word(4));
    std::string hugeCount = good;
    hugeCount.replace(16, 4, word(0x7FFFFFFF));
    const struct {
        const char* name;
        std::string bytes;
    } cases[] = {
        {"empty", ""},
        {"header only", good.substr(0, 20)},
        {"record size 863", wrongSize},
        {"six records", sixRecords},
        {"count of four", countOfFour},
        {"huge count", hugeCount},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(local.tmp / "profiles.dat.damaged");
        cCindervaleProfile fresh;
        local.tmp.write("profiles.dat", c.bytes);
        fresh.load();
        expectDefaultFile(file());
        EXPECT_EQ(fresh.getActiveProfile(), 0);
        EXPECT_STREQ(fresh.getProfileName(1), "");
        const bool kept = !c.bytes.empty();
        ASSERT_EQ(std::filesystem::exists(local.tmp / "profiles.dat.damaged"), kept);
        if (kept) {
            EXPECT_EQ(local.tmp.read("profiles.dat.damaged"), c.bytes);
        }
        EXPECT_EQ(fresh.damagedCopy, kept ? "profiles.dat.damaged" : "");
    }
    EXPECT_TRUE(log.contains("<profiles.dat> is damaged (4340 bytes): kept as <profiles.dat.damaged>; the profiles "
                             "start afresh."))
        << log.all();
    EXPECT_TRUE(log.contains("<profiles.dat> is empty: the profiles start afresh.")) << log.all();
}

// Behind this game's header, the records of a file cut short (or run on) that read whole are
// kept, and written back so; only the slots the cut reached start afresh, and the log says which.
// The file's bytes are kept beside it all the same.
TEST_F(CindervaleProfile, RecordsThatReadWholeAreKeptAndOnlyTheCutOnesStartAfresh)
{
    const char* const NAMES[] = {"Ann", "Ben", "Cyd", "Dee", "Eve"};
    std::string good;
    {
        loadFrom(nullptr);
        for (uint8_t slot = 0; slot < 5; ++slot)
            profile.createProfile(slot, NAMES[slot]);
        profile.setActiveProfile(1);
        profile.setCampaignRaceBestTime(4, 81.5f, 0.0f);
        good = file();
    }
    const struct {
        size_t size;
        int whole;
        const char* logged;
    } cases[] = {
        {2170, 2, "(2170 bytes): kept as <profiles.dat.damaged>; profiles 1 to 2 are read, profiles 3 to 5 start afresh."},
        {884, 1, "(884 bytes): kept as <profiles.dat.damaged>; profile 1 is read, profiles 2 to 5 start afresh."},
        {4339, 4, "(4339 bytes): kept as <profiles.dat.damaged>; profiles 1 to 4 are read, profile 5 starts afresh."},
        {4341, 5, "(4341 bytes): kept as <profiles.dat.damaged>; its 5 profiles are read, what follows them is left out."},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string bytes = c.size <= good.size() ? good.substr(0, c.size) : good + std::string(c.size - good.size(), 'x');
        local.tmp.write("profiles.dat", bytes);
        cCindervaleProfile fresh;
        fresh.load();
        EXPECT_TRUE(log.contains("<profiles.dat> is damaged " + std::string(c.logged))) << log.all();
        EXPECT_EQ(local.tmp.read("profiles.dat.damaged"), bytes);
        EXPECT_EQ(fresh.damagedCopy, "profiles.dat.damaged");
        for (uint8_t slot = 0; slot < 5; ++slot)
            EXPECT_STREQ(fresh.getProfileName(slot), slot < c.whole ? NAMES[slot] : "") << int(slot);
        // The second slot was the active one: where the cut took it, the first is.
        EXPECT_EQ(fresh.getActiveProfile(), c.whole >= 2 ? 1 : 0);
        EXPECT_EQ(fresh.getCampaignRaceBestTime(4), c.whole >= 2 ? 81.5f : 0.0f);
        // The mended set is the file now: the kept records as they were, the others fresh.
        const std::string mended = file();
        ASSERT_EQ(mended.size(), 4340u);
        EXPECT_EQ(mended.substr(HEADER, RECORD * c.whole), good.substr(HEADER, RECORD * c.whole));
        for (uint8_t slot = static_cast<uint8_t>(c.whole); slot < 5; ++slot)
            EXPECT_EQ(mended[at(slot, 627)], 0) << int(slot);
    }
}

// Where its bytes cannot be kept, a damaged file is not written over: the game goes on with the
// defaults in memory, and the next change that saves replaces it.
TEST_F(CindervaleProfile, ADamagedFileThatCannotBeKeptStaysAsItIs)
{
    const std::string damaged(100, 'x');
    std::filesystem::create_directory(local.tmp / "profiles.dat.damaged.tmp");
    loadFrom(&damaged);
    EXPECT_EQ(file(), damaged);
    EXPECT_EQ(profile.damagedCopy, "");
    EXPECT_EQ(profile.getActiveProfile(), 0);
    EXPECT_TRUE(log.contains("<profiles.dat> is damaged (100 bytes) and cannot be kept as <profiles.dat.damaged>"))
        << log.all();
    profile.createProfile(2, "Next");
    EXPECT_EQ(file().size(), 4340u);
}

TEST_F(CindervaleProfile, AStoredActiveIndexOutsideTheSlotsBecomesZero)
{
    loadFrom(nullptr);
    std::string bytes = file();
    for (uint32_t stored : {7u, 0xFFFFFFFFu}) {
        bytes.replace(4, 4, word(stored));
        cCindervaleProfile fresh;
        local.tmp.write("profiles.dat", bytes);
        fresh.load();
        EXPECT_EQ(fresh.getActiveProfile(), 0) << stored;
    }
}

TEST_F(CindervaleProfile, AFailedSaveIsReportedAndKeepsThePreviousFile)
{
    loadFrom(nullptr);
    const std::string before = file();
    // The temporary file cannot be made where a folder of its name stands.
    std::filesystem::create_directory(local.tmp / "profiles.dat.tmp");
    profile.setVolumes(10, 10);
    EXPECT_EQ(file(), before);
    EXPECT_TRUE(log.contains("Failed to save the profiles")) << log.all();
    // The change stays in memory and the next save that can write stores it.
    std::filesystem::remove(local.tmp / "profiles.dat.tmp");
    profile.setRaceCamera(2);
    EXPECT_EQ(file()[at(0, 725)], 10);
    EXPECT_EQ(file()[at(0, 724)], 2);
}

TEST_F(CindervaleProfile, SlotsAreCreatedDeletedAndActivatedAsTheMenuAsks)
{
    loadFrom(nullptr);
    profile.createProfile(2, "Anna");
    profile.deleteProfile(2);
    EXPECT_EQ(profile.getActiveProfile(), 0);
    profile.createProfile(1, "Ben");
    profile.deleteProfile(4);
    EXPECT_EQ(profile.getActiveProfile(), 1);
    profile.setCurrentCar(7, 4);
    EXPECT_EQ(profile.getCurrentPaint(), 0);
    profile.setCarNumUnlockedPaint(7, 2);
    profile.setCurrentCar(7, 4);
    EXPECT_EQ(profile.getCurrentPaint(), 1);
    profile.setCarNumUnlockedPaint(7, 9);
    EXPECT_EQ(profile.getCarNumUnlockedPaint(7), 5);
}

TEST_F(CindervaleProfile, CompletionCountsLaterRacesTrophiesAndAchievementsInSinglePrecision)
{
    loadFrom(nullptr);
    EXPECT_EQ(profile.getCompletion(0), 0);
    for (uint8_t race = 0; race < 3; ++race)
        profile.setCampaignRaceCompleted(race);
    EXPECT_EQ(profile.getCompletion(0), 0);
    for (uint8_t race = 3; race < 38; ++race)
        profile.setCampaignRaceCompleted(race);
    EXPECT_EQ(profile.getCompletion(0), 45);
    for (uint8_t achievement = 0; achievement < 30; ++achievement)
        profile.setAchievementStatus(achievement, -1);
    EXPECT_EQ(profile.getCompletion(0), 75);
    for (uint8_t race = 3; race < 38; ++race)
        profile.setCampaignRaceTrophy(race);
    EXPECT_EQ(profile.getCompletion(0), 110);
}

TEST_F(CindervaleProfile, TimeTrophyCountersCountDownWithCompletedRacesAndStopAtZero)
{
    loadFrom(nullptr);
    profile.setCampaignRaceBestTime(4, 80.0f, 80.0f);
    EXPECT_EQ(profile.active().races[4].timeTrophyCounter, 255);
    profile.setCampaignRaceBestTime(4, 80.0f, 90.0f);
    const uint8_t counter = profile.active().races[4].timeTrophyCounter;
    EXPECT_GE(counter, 3);
    EXPECT_LE(counter, 7);
    for (int i = 0; i < 10; ++i)
        profile.setCampaignRaceCompleted(9);
    EXPECT_EQ(profile.active().races[4].timeTrophyCounter, 0);
    EXPECT_EQ(profile.active().races[5].timeTrophyCounter, 255);
}

TEST_F(CindervaleProfile, IdsPastTheirLimitsAreReportedAndChangeNothing)
{
    loadFrom(nullptr);
    const std::string before = file();
    profile.setCampaignRaceCompleted(38);
    profile.setCarUsed(15);
    profile.setCarPaintUsed(2, 5);
    profile.setControlKey(10, 1);
    profile.setAchievementStatus(30, -1);
    profile.createProfile(5, "Nobody");
    profile.setActiveProfile(5);
    profile.setCarSeen(200);
    profile.setRaceUnlockedByCheat(255);
    EXPECT_EQ(profile.getCampaignRaceCompleted(38), 0);
    EXPECT_EQ(profile.getControlKey(10), 0);
    EXPECT_EQ(profile.getProfileName(5), nullptr);
    EXPECT_EQ(profile.getActiveProfile(), 0);
    EXPECT_EQ(file(), before);
    for (const char* text : {"ASSERT id < NUM_CAMPAIGN_RACES", "ASSERT carId < NUM_CINDERVALE_CARS",
                             "ASSERT paintId < NUM_CINDERVALE_PAINTS_PER_CAR", "ASSERT key < NUM_CONTROL_KEY",
                             "ASSERT achiID < NUM_CINDERVALE_ACHIEVEMENT", "ASSERT profileId < MAX_CINDERVALE_PROFILE"})
        EXPECT_TRUE(log.contains(text)) << text;
}

TEST_F(CindervaleProfile, AControllerNameIsCutToItsFieldAndAMissingControllerFallsBackToTheKeys)
{
    loadFrom(nullptr);
    profile.setControllerName(std::string(300, 'j').c_str());
    EXPECT_EQ(std::strlen(profile.getControllerName()), 127u);
    profile.setControlKey(3, 301);
    profile.setControlKey(4, 57);
    // No joystick of that name is attached: the name goes and joystick keys return to the defaults.
    profile.applyActiveProfile();
    EXPECT_STREQ(profile.getControllerName(), "");
    EXPECT_EQ(profile.getControlKey(3), 203);
    EXPECT_EQ(profile.getControlKey(4), 57);
}

} // namespace cCindervaleProfileTests
