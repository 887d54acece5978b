/*
 * Keeps the players' progress and the game settings in memory and mirrors them to one small binary
 * file. Calls on the current player find its record, those kept per difficulty through
 * difficultySlot, change it in place and then write the whole file again with save. load must come
 * before the first save, since it alone sets the file name. A new score or a deleted player also
 * rebuilds the high score table, which is derived from the records and not stored.
 */
#include "engine/game/brastel/cBrastelProfile.h"

#include "engine/base/cByteReader.h"
#include "engine/game/common/castleFiles.h"
#include "engine/game/common/castleRecordBytes.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"

#include <algorithm>
#include <cstring>

namespace {

using namespace castleRecord;

// One bit of a byte in tRecord::perfect stands for each castle, so no entry here may exceed 8.
constexpr uint8_t CASTLES_PER_TERRITORY[cBrastelProfile::NUM_BRASTEL_TERRITORIES] = {1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 1};
// Header, records and trailer: 8 + 336 n + 7 bytes.
constexpr size_t HEADER_SIZE = 8;
constexpr size_t TRAILER_SIZE = 7;

void applyVolume(float value, int32_t channel)
{
    // With no sound system registered this does nothing, and the setters still store and save the
    // value.
    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->setVolume(value, channel, nullptr);
}

bool validTerritory(uint8_t territory)
{
    return KV_ASSERT_AS(GAME, territory < cBrastelProfile::NUM_BRASTEL_TERRITORIES,
                        "territoryId < NUM_BRASTEL_TERRITORIES");
}

} // namespace

void cBrastelProfile::readRecord(const uint8_t* at, tRecord& record)
{
    // The read helpers move the pointer on by the size of each field, so the order of these calls
    // is the file layout. Leaving one out would shift all later fields.
    readBytes(at, record.reserved0);
    readBytes(at, record.name);
    record.gender = *at++;
    record.difficulty = static_cast<int32_t>(cByteReader::littleEndian32(at));
    at += 4;
    readWords(at, record.territoryCompleted);
    for (auto& difficulty : record.bestScore)
        readWords(at, difficulty);
    readWords(at, record.totalScore);
    readWords(at, record.lives);
    readBytes(at, record.finalWinShown);
    for (auto& difficulty : record.perfect)
        readBytes(at, difficulty);
    readBytes(at, record.achievementStatus);
    record.tutorialCompleted = *at++;
    readBytes(at, record.reserved1);
    // A name from a file may lack its end.
    record.name[MAX_NAME_LENGTH] = '\0';
}

void cBrastelProfile::writeRecord(const tRecord& record, std::vector<uint8_t>& out)
{
    // Must match readRecord field for field. The reserved bytes go back as they were read, so a
    // load followed by a save keeps them.
    appendBytes(out, record.reserved0);
    appendBytes(out, record.name);
    out.push_back(record.gender);
    appendUInt32(out, static_cast<uint32_t>(record.difficulty));
    appendWords(out, record.territoryCompleted);
    for (const auto& difficulty : record.bestScore)
        appendWords(out, difficulty);
    appendWords(out, record.totalScore);
    appendWords(out, record.lives);
    appendBytes(out, record.finalWinShown);
    for (const auto& difficulty : record.perfect)
        appendBytes(out, difficulty);
    appendBytes(out, record.achievementStatus);
    out.push_back(record.tutorialCompleted);
    appendBytes(out, record.reserved1);
}

// ---- the file --------------------------------------------------------------------------------

void cBrastelProfile::load(const char* fileName)
{
    KV_ASSERT_AS(GAME, !loaded, "dataFileName == NULL");
    loaded = true;
    dataFileName = fileName ? fileName : DATA_FILE_NAME;

    std::vector<uint8_t> bytes;
    if (readCastleFile(dataFileName.c_str(), bytes)) {
        cByteReader reader(bytes);
        int32_t recordSize = 0;
        uint32_t count = 0;
        // The count is read only once the record size matches. A mismatch keeps the defaults
        // without a log line.
        if (reader.readInt32LE(recordSize) && recordSize == RECORD_SIZE && reader.readUInt32LE(count)) {
            // Nothing is taken from a file that does not hold what its count says.
            const size_t needed = HEADER_SIZE + static_cast<size_t>(count) * RECORD_SIZE + TRAILER_SIZE;
            // Two players need 8 + 2 x 336 + 7 = 687 bytes: 686 are refused, while extra bytes at
            // the end are ignored. The limit on the count also bounds the memory that assign takes
            // below.
            if (count > MAX_PLAYERS || bytes.size() < needed) {
                LOG_WRN(GAME, "<%s> names %u players in %zu bytes: the file is ignored.", dataFileName.c_str(), count,
                        bytes.size());
            } else {
                records.assign(count, tRecord{});
                for (tRecord& record : records)
                    readRecord(reader.take(RECORD_SIZE), record);
                // The index is taken as it stands, since getCurrentRecord checks it at each use.
                // The volumes only fill the fields here; load does not call applyVolume.
                reader.readInt32LE(current);
                reader.readUInt8(soundVolume);
                reader.readUInt8(musicVolume);
                reader.readUInt8(fullScreen);
            }
        }
    }
    // Runs on every path, so the table matches the records even when no file was read.
    rebuildHighScores();
}

std::vector<uint8_t> cBrastelProfile::serialize() const
{
    return profilesImage(RECORD_SIZE, records, writeRecord, current, {soundVolume, musicVolume, fullScreen});
}

void cBrastelProfile::save()
{
    // A setter called before load changes memory only, and the refused save is reported.
    if (!KV_ASSERT_AS(GAME, loaded, "dataFileName != NULL"))
        return;
    writeCastleFile(dataFileName.c_str(), serialize(), "the profiles");
}

// ---- players ---------------------------------------------------------------------------------

void cBrastelProfile::createProfile(const char* name, uint8_t gender)
{
    if (!KV_ASSERT(GAME, name != NULL))
        return;
    KV_ASSERT(GAME, gender == GENDER_MALE || gender == GENDER_FEMALE);
    // Zeroing gives scores, completion bits and reserved bytes a defined start, and difficulty
    // begins at 0. With all totals at 0 there is nothing to add to the high scores, hence no
    // rebuild.
    tRecord record{};
    // strncpy writes no terminator when the name has 10 or more characters, so the next line sets
    // it. Shorter names are padded with zeros.
    std::strncpy(record.name, name, MAX_NAME_LENGTH);
    record.name[MAX_NAME_LENGTH] = '\0';
    record.gender = gender;
    for (int d = 0; d < NUM_DIFFICULTIES; ++d)
        record.lives[d] = 5 - d;
    records.push_back(record);
    current = static_cast<int32_t>(records.size() - 1);
    save();
}

void cBrastelProfile::deleteProfile(uint32_t index)
{
    if (!KV_ASSERT_AS(GAME, index < getNumProfiles(), "profileId < nPlayers"))
        return;
    // Later players move down by one: with four players, deleting index 1 turns old 2 into 1 and
    // old 3 into 2. Pointers from getName or getCurrentRecord must not be used after this.
    records.erase(records.begin() + index);
    // If no player is left, 0 is past the end and getCurrentRecord answers NULL.
    current = 0;
    // The deleted player's totals leave the high scores at once.
    rebuildHighScores();
    save();
}

void cBrastelProfile::setCurrentProfile(int32_t index)
{
    current = index;
    save();
}

const char* cBrastelProfile::getName(uint32_t index)
{
    if (!KV_ASSERT_AS(GAME, index < getNumProfiles(), "profileId < nPlayers"))
        return "";
    return records[index].name;
}

cBrastelProfile::tRecord* cBrastelProfile::getCurrentRecord()
{
    // The pointer leads into the vector, so it must not be kept across createProfile, which may
    // move the records.
    if (current < 0 || static_cast<uint32_t>(current) >= records.size())
        return nullptr;
    return &records[static_cast<size_t>(current)];
}

int cBrastelProfile::difficultySlot()
{
    const tRecord* record = getCurrentRecord();
    // The difficulty indexes arrays of four and may come from a file, so it is tested too. A
    // result of 0 or more also proves that a current record exists, which is why callers then use
    // getCurrentRecord without a test.
    if (!record || record->difficulty < 0 || record->difficulty >= NUM_DIFFICULTIES)
        return -1;
    return record->difficulty;
}

uint8_t cBrastelProfile::getNumTerritoryCastles(uint8_t territory)
{
    if (!KV_ASSERT_AS(GAME, territory < NUM_BRASTEL_TERRITORIES, "territoryID < NUM_BRASTEL_TERRITORIES"))
        return 0;
    return CASTLES_PER_TERRITORY[territory];
}

// ---- the current profile ---------------------------------------------------------------------

bool cBrastelProfile::getTerritoryCompleted(uint8_t territory)
{
    const int d = difficultySlot();
    if (!validTerritory(territory) || d < 0)
        return false;
    // One bit per territory: a mask of 5 (binary 101) means territories 0 and 2, and 5 >> 2 leaves
    // 1.
    return (getCurrentRecord()->territoryCompleted[d] >> territory) & 1u;
}

void cBrastelProfile::setTerritoryCompleted(uint8_t territory)
{
    const int d = difficultySlot();
    if (!validTerritory(territory) || d < 0)
        return;
    getCurrentRecord()->territoryCompleted[d] |= 1u << territory;
    save();
}

int32_t cBrastelProfile::getLevelBestScores(uint8_t territory)
{
    const int d = difficultySlot();
    if (!validTerritory(territory) || d < 0)
        return 0;
    return getCurrentRecord()->bestScore[d][territory];
}

void cBrastelProfile::setLevelBestScore(int32_t score, uint8_t territory)
{
    const int d = difficultySlot();
    if (!validTerritory(territory) || d < 0)
        return;
    tRecord* record = getCurrentRecord();
    record->bestScore[d][territory] = score;
    // The total is summed afresh, so a replaced score is not counted twice: with 300 and 200
    // stored, changing 300 to 500 gives 700, not 1000.
    int32_t total = 0;
    for (int32_t best : record->bestScore[d])
        total += best;
    record->totalScore[d] = total;
    // Must follow the new total, which the table is built from.
    rebuildHighScores();
    save();
}

bool cBrastelProfile::getLevelPerfect(uint8_t territory, uint8_t castle)
{
    const int d = difficultySlot();
    if (!validTerritory(territory) || d < 0)
        return false;
    if (!KV_ASSERT_AS(GAME, castle < getNumTerritoryCastles(territory), "castleId < getNumTerritoryCastles(territoryId)"))
        return false;
    return (getCurrentRecord()->perfect[d][territory] >> castle) & 1u;
}

void cBrastelProfile::setLevelPerfect(uint8_t territory, uint8_t castle)
{
    const int d = difficultySlot();
    if (!validTerritory(territory) || d < 0)
        return;
    if (!KV_ASSERT_AS(GAME, castle < getNumTerritoryCastles(territory), "castleId < getNumTerritoryCastles(territoryId)"))
        return;
    // Castle 2 sets the bit of value 4. The other castles' bits stay, and setting a bit twice
    // changes nothing.
    getCurrentRecord()->perfect[d][territory] |= static_cast<uint8_t>(1u << castle);
    save();
}

uint8_t cBrastelProfile::getAchievementStatus(uint8_t id)
{
    const tRecord* record = getCurrentRecord();
    // The id is tested first, so a bad one is reported even with no current player. Achievements
    // ignore the difficulty.
    if (!KV_ASSERT_AS(GAME, id < NUM_BRASTEL_ACHIEVEMENTS, "achievementId < NUM_BRASTEL_ACHIEVEMENTS") || !record)
        return 0;
    return record->achievementStatus[id];
}

void cBrastelProfile::setAchievementStatus(uint8_t id, uint8_t value)
{
    tRecord* record = getCurrentRecord();
    if (!KV_ASSERT_AS(GAME, id < NUM_BRASTEL_ACHIEVEMENTS, "achievementId < NUM_BRASTEL_ACHIEVEMENTS") || !record)
        return;
    record->achievementStatus[id] = value;
    save();
}

int32_t cBrastelProfile::getLives()
{
    const int d = difficultySlot();
    return d < 0 ? 0 : getCurrentRecord()->lives[d];
}

void cBrastelProfile::setLives(int32_t lives)
{
    const int d = difficultySlot();
    if (d < 0)
        return;
    getCurrentRecord()->lives[d] = lives;
    save();
}

int32_t cBrastelProfile::getTotalScore()
{
    const int d = difficultySlot();
    return d < 0 ? 0 : getCurrentRecord()->totalScore[d];
}

bool cBrastelProfile::getFinalWinShown()
{
    const int d = difficultySlot();
    return d >= 0 && getCurrentRecord()->finalWinShown[d] != 0;
}

void cBrastelProfile::setFinalWinShown()
{
    const int d = difficultySlot();
    if (d < 0)
        return;
    getCurrentRecord()->finalWinShown[d] = 1;
    save();
}

int32_t cBrastelProfile::getDifficulty()
{
    const tRecord* record = getCurrentRecord();
    return record ? record->difficulty : 0;
}

void cBrastelProfile::setDifficulty(int32_t difficulty)
{
    tRecord* record = getCurrentRecord();
    if (!record || !KV_ASSERT(GAME, difficulty >= 0 && difficulty < NUM_DIFFICULTIES))
        return;
    // From here on the per-difficulty calls use another slot. Progress under the old one stays and
    // is seen again when that difficulty is chosen.
    record->difficulty = difficulty;
    save();
}

bool cBrastelProfile::getTutorialCompleted()
{
    const tRecord* record = getCurrentRecord();
    return record && record->tutorialCompleted != 0;
}

void cBrastelProfile::setTutorialCompleted()
{
    tRecord* record = getCurrentRecord();
    if (!record)
        return;
    record->tutorialCompleted = 1;
    save();
}

uint8_t cBrastelProfile::getGender()
{
    const tRecord* record = getCurrentRecord();
    return record ? record->gender : 0;
}

void cBrastelProfile::setGender(uint8_t gender)
{
    tRecord* record = getCurrentRecord();
    if (!record)
        return;
    record->gender = gender;
    save();
}

// ---- settings --------------------------------------------------------------------------------

void cBrastelProfile::setSoundVolume(uint8_t volume)
{
    soundVolume = std::min<uint8_t>(volume, 100);
    applyVolume(soundVolume / 100.0f, ISound::VOLUME_FX);
    save();
}

void cBrastelProfile::setMusicVolume(uint8_t volume)
{
    musicVolume = std::min<uint8_t>(volume, 100);
    // The default of 60 gives 0.6 x 0.8 = 0.48; the stored value stays unscaled.
    applyVolume(musicVolume / 100.0f * 0.8f, ISound::VOLUME_MUSIC);
    save();
}

void cBrastelProfile::setFullScreen(uint8_t value)
{
    if (value == fullScreen)
        return;
    fullScreen = value;
    save();
}

// ---- high scores -----------------------------------------------------------------------------

void cBrastelProfile::rebuildHighScores()
{
    highScores.rebuild(records);
}

const char* cBrastelProfile::getHighScoreEntry(uint8_t entry, uint32_t* score)
{
    return highScores.entry(entry, score);
}

uint32_t cBrastelProfile::getHighestScore()
{
    const tRecord* record = getCurrentRecord();
    // The lookup is by name, so players who share a name get the same answer.
    return record ? highScores.best(record->name) : 0;
}
