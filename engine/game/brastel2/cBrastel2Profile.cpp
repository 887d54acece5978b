/*
 * Keeps the player records, the current player and the sound, music and screen settings in memory,
 * and rewrites the whole file after most changes. load has to come first, since it stores the file
 * name that save needs. Progress is kept per difficulty, so most accessors find the current record
 * and then the slot of its difficulty; if either is not valid, getters return a fallback and
 * setters change nothing. The high scores are derived data, rebuilt from the records on loading,
 * on deleting a player and on storing a level score.
 */
#include "engine/game/brastel2/cBrastel2Profile.h"

#include "engine/base/cByteReader.h"
#include "engine/game/common/castleFiles.h"
#include "engine/game/common/castleRecordBytes.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/ISound.h"

#include <algorithm>
#include <cstring>

namespace {

// Indexed by territory id. The table bounds the castle ids that are accepted and the sums behind
// the total score.
constexpr uint8_t CASTLES_PER_TERRITORY[IBrastel2Profile::NUM_BRASTEL2_TERRITORIES] = {1, 1, 1, 1, 1, 1, 1, 2, 2,
                                                                                      2, 2, 2, 3, 3, 3, 3, 1};

using namespace castleRecord;

// The level that counts as difficulty d of a record, or -1 for a value outside 0 to 3.
int difficultySlot(int32_t difficulty)
{
    return difficulty >= 0 && difficulty < IBrastel2Profile::NUM_DIFFICULTIES ? difficulty : -1;
}

} // namespace

cBrastel2Profile::cBrastel2Profile() = default;

// Takes the fields strictly in the order writeRecord puts them out, moving the pointer along.
// Nothing here checks the length, so the caller must provide RECORD_SIZE bytes, as load does
// through take.
void cBrastel2Profile::readRecord(const uint8_t* at, tPlayerRecord& record)
{
    readBytes(at, record.reserved0);
    readBytes(at, record.name);
    record.gender = *at++;
    record.difficulty = static_cast<int32_t>(cByteReader::littleEndian32(at));
    at += 4;
    readWords(at, record.territoryCompleted);
    for (auto& difficulty : record.levelBestScore)
        for (auto& territory : difficulty)
            readWords(at, territory);
    readWords(at, record.totalScore);
    readWords(at, record.lives);
    readBytes(at, record.finalWin);
    for (auto& difficulty : record.levelPerfect)
        readBytes(at, difficulty);
    readBytes(at, record.achievementCompleted);
    record.tutorialState = *at++;
    record.avatar = *at++;
    record.reserved1 = *at++;
    readWords(at, record.statInt32);
    // The float is stored as its 32 bits in little-endian order; copying the bits avoids a
    // conversion of the value.
    const uint32_t bits = cByteReader::littleEndian32(at);
    std::memcpy(&record.statFloat, &bits, sizeof(bits));
    at += 4;
    readBytes(at, record.reserved2);
    // A name from a file may lack its end.
    record.name[MAX_NAME_LENGTH] = '\0';
}

// The counterpart of readRecord: a field added, removed or moved here must change there too, and
// RECORD_SIZE with it. The reserved fields are written back as read, so their content survives a
// load and a save.
void cBrastel2Profile::writeRecord(const tPlayerRecord& record, std::vector<uint8_t>& out)
{
    appendBytes(out, record.reserved0);
    appendBytes(out, record.name);
    out.push_back(record.gender);
    appendUInt32(out, static_cast<uint32_t>(record.difficulty));
    appendWords(out, record.territoryCompleted);
    for (const auto& difficulty : record.levelBestScore)
        for (const auto& territory : difficulty)
            appendWords(out, territory);
    appendWords(out, record.totalScore);
    appendWords(out, record.lives);
    appendBytes(out, record.finalWin);
    appendBytes(out, record.levelPerfect);
    appendBytes(out, record.achievementCompleted);
    out.push_back(record.tutorialState);
    out.push_back(record.avatar);
    out.push_back(record.reserved1);
    appendWords(out, record.statInt32);
    uint32_t bits;
    std::memcpy(&bits, &record.statFloat, sizeof(bits));
    appendUInt32(out, bits);
    appendBytes(out, record.reserved2);
}

// Null when the index lies outside the list, which also covers an empty one; setCurrentPlayer and
// load store indices unchecked and rely on this. The pointer goes stale once players grows or
// loses a record.
cBrastel2Profile::tPlayerRecord* cBrastel2Profile::current()
{
    if (currentPlayer < 0 || static_cast<uint32_t>(currentPlayer) >= players.size())
        return nullptr;
    return &players[static_cast<size_t>(currentPlayer)];
}

// The difficulty must have passed difficultySlot first: its -1 would turn into a huge unsigned
// index here.
uint32_t cBrastel2Profile::difficultyIndex(const tPlayerRecord& record)
{
    return static_cast<uint32_t>(difficultySlot(record.difficulty));
}

void cBrastel2Profile::applyVolume(float value, int32_t channel)
{
    if (ISound* sound = kernelSingleton<ISound>(ClassID::SOUND))
        sound->setVolume(value, channel, nullptr);
}

// ---- players ---------------------------------------------------------------------------------

void cBrastel2Profile::createProfile(const char* name, int32_t gender)
{
    if (!KV_ASSERT(GAME, name != NULL))
        return;
    // Unlike the test of the name, a failed check of the gender does not stop the creation.
    KV_ASSERT(GAME, gender == GENDER_MALE || gender == GENDER_FEMALE);
    tPlayerRecord record{};
    std::strncpy(record.name, name, MAX_NAME_LENGTH);
    record.name[MAX_NAME_LENGTH] = '\0';
    record.gender = static_cast<uint8_t>(gender);
    // Harder slots start with fewer lives: 5, 4, 3 and 2 for difficulties 0 to 3. deleteProgress
    // uses the same formula, so the two must be changed together.
    for (int d = 0; d < NUM_DIFFICULTIES; ++d)
        record.lives[d] = 5 - d;
    players.push_back(record);
    currentPlayer = static_cast<int32_t>(players.size() - 1);
    save();
}

void cBrastel2Profile::deleteProfile(uint32_t profileId)
{
    if (!KV_ASSERT_AS(GAME, profileId < getNumPlayers(), "profileId < nPlayers"))
        return;
    players.erase(players.begin() + profileId);
    // The first remaining player becomes the current one. With no players left, index 0 is out of
    // range and current() gives null.
    currentPlayer = 0;
    // The deleted player's totals must leave the high scores.
    rebuildHighScores();
    save();
}

// The text belongs to the record, so the pointer should not be kept across the creation, deletion
// or loading of players.
const char* cBrastel2Profile::getName(uint32_t profileId)
{
    if (profileId == CURRENT_PLAYER) {
        const tPlayerRecord* record = current();
        return record ? record->name : "";
    }
    if (!KV_ASSERT_AS(GAME, profileId < getNumPlayers(), "profileId < nPlayers"))
        return "";
    return players[profileId].name;
}

uint8_t cBrastel2Profile::getGender()
{
    const tPlayerRecord* record = current();
    return record ? record->gender : 0;
}

uint32_t cBrastel2Profile::getTotalScore()
{
    const tPlayerRecord* record = current();
    if (!record || difficultySlot(record->difficulty) < 0)
        return 0;
    return record->totalScore[difficultyIndex(*record)];
}

uint8_t cBrastel2Profile::getTutorialState()
{
    const tPlayerRecord* record = current();
    return record ? record->tutorialState : 0;
}

void cBrastel2Profile::setTutorialState(uint8_t state)
{
    if (tPlayerRecord* record = current()) {
        record->tutorialState = state;
        save();
    }
}

int32_t cBrastel2Profile::getDifficulty()
{
    const tPlayerRecord* record = current();
    return record ? record->difficulty : 0;
}

// The value is stored unchecked. With one outside 0 to 3, the progress accessors treat the record
// as having no slot.
void cBrastel2Profile::setDifficulty(int32_t difficulty)
{
    if (tPlayerRecord* record = current()) {
        record->difficulty = difficulty;
        save();
    }
}

void cBrastel2Profile::setCurrentPlayer(int32_t player)
{
    currentPlayer = player;
    save();
}

uint8_t cBrastel2Profile::getAvatar()
{
    const tPlayerRecord* record = current();
    return record ? record->avatar : 0;
}

void cBrastel2Profile::setAvatar(uint8_t avatar)
{
    if (tPlayerRecord* record = current()) {
        record->avatar = avatar;
        save();
    }
}

// ---- progress --------------------------------------------------------------------------------

bool cBrastel2Profile::getTerritoryCompleted(uint8_t territoryId)
{
    const tPlayerRecord* record = current();
    if (!record || territoryId >= NUM_BRASTEL2_TERRITORIES || difficultySlot(record->difficulty) < 0)
        return false;
    // One bit per territory: with a mask of 9, territories 0 and 3 are completed, as 9 >> 3 leaves
    // 1.
    return (record->territoryCompleted[difficultyIndex(*record)] >> territoryId) & 1u;
}

void cBrastel2Profile::setTerritoryCompleted(uint8_t territoryId)
{
    tPlayerRecord* record = current();
    if (!record)
        return;
    if (!KV_ASSERT(GAME, territoryId < NUM_BRASTEL2_TERRITORIES) || difficultySlot(record->difficulty) < 0)
        return;
    record->territoryCompleted[difficultyIndex(*record)] |= 1u << territoryId;
    save();
}

bool cBrastel2Profile::getLevelPerfect(uint8_t territoryId, uint8_t castleId)
{
    tPlayerRecord* record = current();
    if (!record)
        return false;
    // The castle check alone is not enough: getNumTerritoryCastles answers 1 for an unknown
    // territory, so castle 0 would pass there and index past the array.
    if (!checkCastle(territoryId, castleId) || territoryId >= NUM_BRASTEL2_TERRITORIES ||
        difficultySlot(record->difficulty) < 0)
        return false;
    return (record->levelPerfect[difficultyIndex(*record)][territoryId] >> castleId) & 1u;
}

void cBrastel2Profile::setLevelPerfect(uint8_t territoryId, uint8_t castleId)
{
    tPlayerRecord* record = current();
    if (!record)
        return;
    if (!checkCastle(territoryId, castleId) || territoryId >= NUM_BRASTEL2_TERRITORIES ||
        difficultySlot(record->difficulty) < 0)
        return;
    // One byte per territory holds a bit per castle. The table allows at most 3 castles, so bits 0
    // to 2 are in use.
    record->levelPerfect[difficultyIndex(*record)][territoryId] |= static_cast<uint8_t>(1u << castleId);
    save();
}

uint32_t cBrastel2Profile::getLevelBestScore(uint8_t territoryId, uint8_t castleId)
{
    const tPlayerRecord* record = current();
    if (!record || territoryId >= NUM_BRASTEL2_TERRITORIES || castleId >= getNumTerritoryCastles(territoryId) ||
        difficultySlot(record->difficulty) < 0)
        return 0;
    return record->levelBestScore[difficultyIndex(*record)][territoryId][castleId];
}

// Stores the score as given, even if it is lower than the old one, so comparing is up to the
// caller. The total is then summed afresh instead of adjusted, which keeps a replaced score from
// being counted twice.
void cBrastel2Profile::setLevelBestScore(uint32_t score, uint8_t territoryId, uint8_t castleId)
{
    tPlayerRecord* record = current();
    if (!record)
        return;
    // Both checks run before either result is used, so a call with two bad ids reports both.
    const bool territoryValid = KV_ASSERT(GAME, territoryId < NUM_BRASTEL2_TERRITORIES);
    const bool castleValid = checkCastle(territoryId, castleId);
    if (!territoryValid || !castleValid || difficultySlot(record->difficulty) < 0)
        return;
    const uint32_t d = difficultyIndex(*record);
    record->levelBestScore[d][territoryId][castleId] = score;
    uint32_t total = 0;
    for (uint8_t t = 0; t < NUM_BRASTEL2_TERRITORIES; ++t)
        for (uint8_t c = 0; c < CASTLES_PER_TERRITORY[t]; ++c)
            total += record->levelBestScore[d][t][c];
    record->totalScore[d] = total;
    rebuildHighScores();
    save();
}

// Without a usable record the answer is 1, not 0, unlike the other numeric getters of progress.
int32_t cBrastel2Profile::getLives()
{
    const tPlayerRecord* record = current();
    if (!record || difficultySlot(record->difficulty) < 0)
        return 1;
    return record->lives[difficultyIndex(*record)];
}

void cBrastel2Profile::setLives(int32_t lives)
{
    tPlayerRecord* record = current();
    if (!record || difficultySlot(record->difficulty) < 0)
        return;
    record->lives[difficultyIndex(*record)] = lives;
    save();
}

uint8_t cBrastel2Profile::getFinalWin()
{
    const tPlayerRecord* record = current();
    if (!record || difficultySlot(record->difficulty) < 0)
        return 0;
    return record->finalWin[difficultyIndex(*record)];
}

void cBrastel2Profile::setFinalWin()
{
    tPlayerRecord* record = current();
    if (!record || difficultySlot(record->difficulty) < 0)
        return;
    record->finalWin[difficultyIndex(*record)] = 1;
    save();
}

bool cBrastel2Profile::checkCastle(uint8_t territoryId, uint8_t castleId)
{
    return KV_ASSERT_AS(GAME, castleId < getNumTerritoryCastles(territoryId),
                          "castleId < getNumTerritoryCastles(territoryId)");
}

uint8_t cBrastel2Profile::getNumTerritoryCastles(uint8_t territoryId)
{
    return territoryId < NUM_BRASTEL2_TERRITORIES ? CASTLES_PER_TERRITORY[territoryId] : 1;
}

// Resets one difficulty of the current player, CURRENT_DIFFICULTY standing for the one the record
// has selected. The other difficulties, the achievements and the statistics stay.
void cBrastel2Profile::deleteProgress(int32_t difficulty)
{
    tPlayerRecord* record = current();
    if (!record)
        return;
    const int d = difficultySlot(difficulty == CURRENT_DIFFICULTY ? record->difficulty : difficulty);
    if (d < 0)
        return;
    record->finalWin[d] = 0;
    // sizeof covers the row of one difficulty, not the whole table.
    std::memset(record->levelBestScore[d], 0, sizeof(record->levelBestScore[d]));
    std::memset(record->levelPerfect[d], 0, sizeof(record->levelPerfect[d]));
    record->lives[d] = 5 - d;
    record->territoryCompleted[d] = 0;
    record->totalScore[d] = 0;
    save();
}

// ---- achievements and statistics -------------------------------------------------------------

bool cBrastel2Profile::getAchievementCompleted(uint8_t achievementId)
{
    tPlayerRecord* record = current();
    if (!record)
        return false;
    if (!KV_ASSERT(GAME, achievementId < NUM_BRASTEL2_ACHIEVEMENTS))
        return false;
    return record->achievementCompleted[achievementId] != 0;
}

void cBrastel2Profile::setAchievementCompleted(uint8_t achievementId)
{
    tPlayerRecord* record = current();
    if (!record)
        return;
    if (!KV_ASSERT(GAME, achievementId < NUM_BRASTEL2_ACHIEVEMENTS))
        return;
    record->achievementCompleted[achievementId] = 1;
    save();
}

// Checks the id and stores nothing; the two progress numbers are ignored.
void cBrastel2Profile::indicateAchievementProgress(uint8_t achievementId, uint32_t, uint32_t)
{
    KV_ASSERT(GAME, achievementId < NUM_BRASTEL2_ACHIEVEMENTS);
}

int32_t cBrastel2Profile::getStatInt32Value(uint8_t statId)
{
    tPlayerRecord* record = current();
    if (!record)
        return 0;
    if (!KV_ASSERT(GAME, statId < NUM_BRASTEL2_INT32_STATS))
        return 0;
    return record->statInt32[statId];
}

// Does not save, unlike the setters of progress: a changed statistic reaches the file with the
// next save that something else causes. The same holds for setStatFloatValue.
void cBrastel2Profile::setStatInt32Value(uint8_t statId, int32_t value)
{
    tPlayerRecord* record = current();
    if (!record)
        return;
    if (KV_ASSERT(GAME, statId < NUM_BRASTEL2_INT32_STATS))
        record->statInt32[statId] = value;
}

void cBrastel2Profile::increaseStatInt32Value(uint8_t statId, int32_t delta)
{
    setStatInt32Value(statId, getStatInt32Value(statId) + delta);
}

float cBrastel2Profile::getStatFloatValue(uint8_t statId)
{
    tPlayerRecord* record = current();
    if (!record)
        return 0.0f;
    if (!KV_ASSERT(GAME, statId < NUM_BRASTEL2_FLOAT_STATS))
        return 0.0f;
    // There is a single float in the record, so the id is checked but selects nothing.
    return record->statFloat;
}

void cBrastel2Profile::setStatFloatValue(uint8_t statId, float value)
{
    tPlayerRecord* record = current();
    if (!record)
        return;
    if (KV_ASSERT(GAME, statId < NUM_BRASTEL2_FLOAT_STATS))
        record->statFloat = value;
}

void cBrastel2Profile::increaseStatFloatValue(uint8_t statId, float delta)
{
    setStatFloatValue(statId, getStatFloatValue(statId) + delta);
}

// ---- settings --------------------------------------------------------------------------------

void cBrastel2Profile::setMusicVolume(uint8_t volume)
{
    // Values above 100 are cut to 100. Music is scaled by a further 0.8, so 100 gives 0.8 here
    // where setSoundVolume gives 1.0; load has to apply the same factors.
    musicVolume = std::min<uint8_t>(volume, 100);
    applyVolume(musicVolume * 0.01f * 0.8f, ISound::VOLUME_MUSIC);
    save();
}

void cBrastel2Profile::setSoundVolume(uint8_t volume)
{
    soundVolume = std::min<uint8_t>(volume, 100);
    applyVolume(soundVolume * 0.01f, ISound::VOLUME_FX);
    save();
}

void cBrastel2Profile::setFullScreen(uint8_t value)
{
    // An unchanged value causes no write of the file.
    if (value == fullScreen)
        return;
    fullScreen = value;
    save();
}

// ---- high scores -----------------------------------------------------------------------------

void cBrastel2Profile::rebuildHighScores()
{
    highScoreEntries.rebuild(players);
}

const char* cBrastel2Profile::getHighScoreEntry(uint8_t entryId, uint32_t* score)
{
    return highScoreEntries.entry(entryId, score);
}

uint32_t cBrastel2Profile::getBestHighScore()
{
    const tPlayerRecord* record = current();
    return record ? highScoreEntries.best(record->name) : 0;
}

// ---- the file --------------------------------------------------------------------------------

void cBrastel2Profile::load(const char* fileName)
{
    KV_ASSERT_AS(GAME, !hasDataFileName, "dataFileName == NULL");
    dataFileName = fileName ? fileName : "";
    hasDataFileName = true;

    std::vector<uint8_t> bytes;
    // If the file cannot be read, or its record size differs from RECORD_SIZE, the players and
    // settings keep their values. The high scores and volumes are still set up from those below.
    if (readCastleFile(fileName, bytes)) {
        cByteReader reader(bytes);
        int32_t recordSize = 0;
        if (reader.readInt32LE(recordSize) && recordSize == RECORD_SIZE) {
            uint32_t claimed = 0;
            // A file that ends after the record size has no count. The list in memory then stays,
            // since it is replaced only when a count was read.
            const bool hasCount = reader.readUInt32LE(claimed);
            if (!hasCount)
                claimed = getNumPlayers();
            // Only whole records count: a count the file does not back is cut to what it holds.
            std::vector<tPlayerRecord> read;
            for (uint32_t i = 0; i < claimed; ++i) {
                const uint8_t* at = reader.take(RECORD_SIZE);
                if (!at)
                    break;
                tPlayerRecord record{};
                readRecord(at, record);
                read.push_back(record);
            }
            if (hasCount && read.size() < claimed)
                LOG_WRN(GAME, "<%s> names %u players but holds %zu: the rest are left out.", fileName, claimed,
                        read.size());
            // Replaced after the loop has finished, so the list changes in one go.
            if (hasCount)
                players = std::move(read);
            int32_t player;
            if (reader.readInt32LE(player))
                currentPlayer = player;
            // Sound, music, full screen: the same order in which serialize passes them.
            reader.readUInt8(soundVolume);
            reader.readUInt8(musicVolume);
            reader.readUInt8(fullScreen);
        }
    }
    rebuildHighScores();
    applyVolume(soundVolume * 0.01f, ISound::VOLUME_FX);
    applyVolume(musicVolume * 0.01f * 0.8f, ISound::VOLUME_MUSIC);
}

std::vector<uint8_t> cBrastel2Profile::serialize() const
{
    return profilesImage(RECORD_SIZE, players, writeRecord, currentPlayer, {soundVolume, musicVolume, fullScreen});
}

// Writes all records and settings anew on each call. Before load has set the file name, the
// assertion fails and nothing is written.
void cBrastel2Profile::save()
{
    if (!KV_ASSERT_AS(GAME, hasDataFileName, "dataFileName != NULL"))
        return;
    writeCastleFile(dataFileName.c_str(), serialize(), "the profiles");
}
