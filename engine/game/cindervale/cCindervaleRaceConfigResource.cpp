/*
 * Reads one race file and spreads its values over three targets: the race config object, the
 * script environments of the AI cars and the script environment of the race loop. The environments
 * have to be registered through addBaseNamed before load runs, because tuning is written straight
 * into their members by name. load drives it all: it fills the config and the AI cars in one pass,
 * then tunes the loop, and hands the same reader to the base class for material changes before
 * releasing it.
 */
#include "engine/game/cindervale/cCindervaleRaceConfigResource.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cEnvironmentConfigResource.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cstdio>
#include <string>

namespace {

// A list count from the race file, held to what the list can take.
int heldCount(cConfigReader& reader, const char* file, const char* key, int limit)
{
    const int count = reader.getInt(key, 0);
    // A count of 300 against a limit of 255 becomes 255, and -3 becomes 0. Without this, narrowing
    // 300 to 8 bits would give 44.
    const int held = std::clamp(count, 0, limit);
    if (held != count)
        LOG_WRN(GAME, "<%s>: %s = %d is held to %d.", file ? file : "NULL", key, count, held);
    return held;
}

std::string indexedKey(const char* pattern, int index)
{
    // The pattern is the printf format itself, so it must hold exactly one %d: "aiPlayer%dName"
    // with 2 gives "aiPlayer2Name". A key over 95 characters would be cut short.
    char key[96];
    std::snprintf(key, sizeof(key), pattern, index);
    return key;
}

// The text under the key, or NULL when it is missing or "NULL".
std::string textOf(cConfigReader& reader, const std::string& key, bool& present)
{
    // When nothing is there, the returned string is still the word "NULL", so callers have to test
    // present, which each call overwrites.
    std::string text = reader.getText(key.c_str(), "NULL");
    present = text != "NULL";
    return text;
}

void setFloatMember(IScriptEnvironment* environment, const char* name, float value)
{
    // getParameter gives an untyped address, so nothing here checks that the member really is a
    // float. A name the environment does not have is skipped.
    if (auto* member = static_cast<float*>(environment->getParameter(name)))
        *member = value;
}

void setIntMember(IScriptEnvironment* environment, const char* name, int32_t value)
{
    if (auto* member = static_cast<int32_t*>(environment->getParameter(name)))
        *member = value;
}

// Race tuning members of the loop and mode records, each read with its current value as default.
const char* const LOOP_FLOAT_KEYS[] = {
    "maxLapTimeLimit", "timeWindowTime", "timeWindowTimeDecreaseFactor", "neverGiveUpMaxDistanceFromFirst",
    "runOutScoreDecreasePercentage", "initialScore", "timeToModifyPositions",
    "aiDistanceModifyStepSizeMultiplier", "aiDistanceModifyStepSizeMultiplier0",
    "aiDistanceModifyStepSizeMultiplier1", "aiDistanceModifyStepSizeMultiplier2",
    "aiDistanceModifyStepSizeMultiplier3", "aiDistanceModifyMaxDistance", "aiDistanceModifyMaxDistance0",
    "aiDistanceModifyMaxDistance1", "aiDistanceModifyMaxDistance2", "aiDistanceModifyMaxDistance3",
    "pointsForCompleOneLap1", "pointsForCompleOneLap2", "pointsForCompleOneLap3", "pointsForCompleOneLap4",
    "pointsForCompleOneLap5"};
// Kept apart from the float keys because the list decides how the member's memory is read and
// written; a key in the wrong list would store bits of the wrong type.
const char* const LOOP_INT_KEYS[] = {
    "timeDecreasePercentage", "timeWindowLapsToWin", "neverGiveUpLapsToWin", "laps", "bestRaceMin",
    "bestRaceSec", "bestRaceMiliSec", "chanceToWinAi", "chanceToLoseAi", "aiDistanceDecreaseFactor",
    "maxDistanceDecreaseFactor", "aiDistanceModifyStepSize", "aiDistanceModifyStepSize0",
    "aiDistanceModifyStepSize1", "aiDistanceModifyStepSize2", "aiDistanceModifyStepSize3",
    "aiDistanceModifyDistanceByStep", "aiDistanceModifyDistanceByStep0", "aiDistanceModifyDistanceByStep1",
    "aiDistanceModifyDistanceByStep2", "aiDistanceModifyDistanceByStep3"};

} // namespace

void cCindervaleRaceConfigResource::addBaseNamed(const char* name, IBase* object)
{
    if (name && std::string(name) == LOOP_BASE_NAME) {
        if (object)
            KV_ASSERT_AS(GAME, object->classId == ClassID::SCRIPT_ENVIRONMENT,
                         "base->classId == ClassID::SCRIPT_ENVIRONMENT");
        // The loop environment stays out of namedBases, so it does not shift the positions by
        // which AI cars are found. An object of another type, or none, leaves this pointer null.
        loopScriptEnvironment = dynamic_cast<IScriptEnvironment*>(object);
        return;
    }
    // An object that is not a script environment still gets an entry, with a null pointer, so
    // later ones keep their position; applyAiTuning skips such an entry.
    namedBases.emplace_back(dynamic_cast<IScriptEnvironment*>(object), name ? name : "");
}

void cCindervaleRaceConfigResource::removeBase(IBase* object)
{
    for (size_t i = 0; i < namedBases.size();) {
        if (namedBases[i].first && static_cast<IBase*>(namedBases[i].first) == object) {
            // The last entry fills the hole, and i stays put because that entry has not been
            // tested yet.
            namedBases[i] = std::move(namedBases.back());
            namedBases.pop_back();
        } else {
            ++i;
        }
    }
}

void cCindervaleRaceConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(GAME, configReader != NULL))
        return;
    configReader->load(filename, false);
    loadConfiguration(*configReader, dynamic_cast<cCindervaleRaceConfig*>(base));
    if (loopScriptEnvironment)
        loadLoopTuning(*configReader);
    cEnvironmentConfigResource::applyMaterialChanges(*configReader);
    releaseObject(configReader);
}

void cCindervaleRaceConfigResource::loadConfiguration(cConfigReader& reader, cCindervaleRaceConfig* config)
{
    // With no config object the values land in this throwaway one, so the code below needs no null
    // checks and the AI cars' environments still get their tuning.
    cCindervaleRaceConfig scratch;
    cCindervaleRaceConfig& c = config ? *config : scratch;
    c.setSpeedScoreEnabled(reader.getInt("speedScoreEnabled", 1) != 0);
    c.setDriftScoreEnabled(reader.getInt("driftScoreEnabled", 1) != 0);
    c.setDraftScoreEnabled(reader.getInt("draftScoreEnabled", 1) != 0);
    c.setItemScoreEnabled(reader.getInt("itemScoreEnabled", 1) != 0);
    const int nAiOpponent = heldCount(reader, filename, "nAiOpponent", MAX_AI_OPPONENTS);
    const int nRandomEnvironment = heldCount(reader, filename, "nRandomEnvironment", UINT8_MAX);
    const std::string level = reader.getText("level", "NULL");
    const std::string raceMode = reader.getText("raceMode", "NULL");
    // A count of zero takes the plain key, which also avoids a division by zero. With a count of
    // 3, a random 7 gives 7 % 3 = 1 and reads "environment1".
    const std::string environmentKey =
        nRandomEnvironment == 0 ? "environment" : indexedKey("environment%d", kvRand() % nRandomEnvironment);
    const std::string environment = reader.getText(environmentKey.c_str(), "NULL");
    // This must come before the per-opponent setters below, which check their index against the
    // size set here. It also drops the cars of an earlier load.
    c.setNAiOpponent(static_cast<uint8_t>(nAiOpponent));
    // These three are set without a presence test, so a missing key stores the word "NULL" as
    // text, while a missing player key below leaves the old value alone.
    c.setLevel(level.c_str());
    c.setRaceMode(raceMode.c_str());
    c.setEnvironment(environment.c_str());

    using tSetter = void (cCindervaleRaceConfig::*)(const char*);
    const std::pair<const char*, tSetter> playerTexts[] = {
        {"playerCarName", &cCindervaleRaceConfig::setPlayerCarName},
        {"playerWheelName", &cCindervaleRaceConfig::setPlayerWheelName},
        {"playerCarMaterial", &cCindervaleRaceConfig::setPlayerCarMaterial},
        {"splitScreenPlayerTwoCarName", &cCindervaleRaceConfig::setSplitScreenPlayerTwoCarName},
        {"splitScreenPlayerTwoWheelName", &cCindervaleRaceConfig::setSplitScreenPlayerTwoWheelName},
        {"splitScreenPlayerTwoCarMaterial", &cCindervaleRaceConfig::setSplitScreenPlayerTwoCarMaterial},
    };
    bool present = false;
    for (const auto& [key, setter] : playerTexts)
        if (const std::string text = textOf(reader, key, present); present)
            (c.*setter)(text.c_str());
    // All four name slots are tried whatever nAiOpponent says, since the names do not depend on
    // the size of the opponent list.
    for (int i = 0; i < cCindervaleRaceConfig::MAX_AI_OPPONENT_NAMES; ++i)
        if (const std::string text = textOf(reader, indexedKey("aiPlayer%dName", i), present); present)
            c.setAiOpponentName(text.c_str(), static_cast<uint8_t>(i));

    using tIndexedSetter = void (cCindervaleRaceConfig::*)(const char*, uint8_t);
    const std::pair<const char*, tIndexedSetter> aiTexts[] = {
        {"aiPlayer%dCarName", &cCindervaleRaceConfig::setAiOpponentCarName},
        {"aiPlayer%dWheelName", &cCindervaleRaceConfig::setAiOpponentWheelName},
        {"aiPlayer%dCarMaterial", &cCindervaleRaceConfig::setAiOpponentCarMaterial},
    };
    for (int n = 0; n < nAiOpponent; ++n) {
        for (const auto& [pattern, setter] : aiTexts)
            if (const std::string text = textOf(reader, indexedKey(pattern, n), present); present)
                (c.*setter)(text.c_str(), static_cast<uint8_t>(n));
        loadAiOpponent(reader, n);
    }

    loadGroupsAndCutScenes(reader, c);
    const int nAnimatedCamera = heldCount(reader, filename, "nAnimatedCamera", cCindervaleRaceConfig::MAX_LIST);
    for (int i = 0; i < nAnimatedCamera; ++i) {
        // A second flag is needed because each textOf call overwrites the one it is given. A
        // camera lacking its name or curve is left out without a gap: if camera 1 of 0 to 2 has no
        // curve, camera 2 ends up at index 1.
        bool hasCurve = false;
        const std::string name = textOf(reader, indexedKey("animatedCamera%dName", i), present);
        const std::string curve = textOf(reader, indexedKey("animatedCamera%dCrv", i), hasCurve);
        if (present && hasCurve)
            c.addAnimatedCamera(name.c_str(), curve.c_str());
    }
    if (const std::string text = textOf(reader, "animatedCameraToEdit", present); present)
        c.setAnimatedCameraToEdit(text.c_str());
}

void cCindervaleRaceConfigResource::loadGroupsAndCutScenes(cConfigReader& reader, cCindervaleRaceConfig& c)
{
    bool present = false;
    const int nActiveGroups = heldCount(reader, filename, "nActiveGroups", cCindervaleRaceConfig::MAX_ACTIVE_GROUPS);
    for (int i = 0; i < nActiveGroups; ++i)
        if (const std::string text = textOf(reader, indexedKey("activeGroup%d", i), present); present)
            c.addActiveGroup(text.c_str());
    const int nCutSceneCamera = heldCount(reader, filename, "nCutSceneCamera", cCindervaleRaceConfig::MAX_LIST);
    for (int i = 0; i < nCutSceneCamera; ++i)
        if (const std::string text = textOf(reader, indexedKey("cutSceneCamera%d", i), present); present)
            c.addCutSceneCamera(text.c_str());
}

void cCindervaleRaceConfigResource::loadAiOpponent(cConfigReader& reader, int n)
{
    auto value = [&](const char* pattern, float defaultValue) {
        return reader.getFloat(indexedKey(pattern, n).c_str(), defaultValue);
    };
    auto integer = [&](const char* pattern, int defaultValue) {
        return reader.getInt(indexedKey(pattern, n).c_str(), defaultValue);
    };
    // Missing keys are not skipped here: the defaults, such as 40 for the maximum distances,
    // overwrite whatever the car's members held. The loop tuning keeps the old values instead.
    tAiTuning tuning;
    tuning.distanceFromPlayer = value("aiPlayer%dDistanceFromPlayer", 0.0f);
    tuning.distanceFromPlayerBackward = value("aiPlayer%dDistanceFromPlayerBackward", 0.0f);
    tuning.maxDistanceFromPlayer = value("aiPlayer%dMaxDistanceFromPlayer", 40.0f);
    tuning.maxDistanceFromPlayerBackward = value("aiPlayer%dMaxDistanceFromPlayerBackward", 40.0f);
    tuning.maxDistanceFromPlayerBackwardNitro = value("aiPlayer%dMaxDistanceFromPlayerBackwardNitro", 40.0f);
    tuning.distanceFromPlayerBackwardNitro = value("aiPlayer%dDistanceFromPlayerBackwardNitro", 0.0f);
    tuning.startElectric = integer("aiPlayer%dStartElectric", 0);
    tuning.drivingStyle = integer("aiPlayer%dDrivingStyle", 2);
    tuning.scoreMultiplier = value("aiPlayer%dScoreMultiplier", 1.0f);
    tuning.chanceToGetScoreInPercentage = integer("aiPlayer%dChanceToGetScoreInPercentage", 100);
    applyAiTuning(n, tuning);
}

void cCindervaleRaceConfigResource::applyAiTuning(int n, const tAiTuning& tuning)
{
    // The AI cars' environments are added in car order: the n-th named base is AI car n's.
    if (n < 0 || static_cast<size_t>(n) >= namedBases.size())
        return;
    const auto& [car, name] = namedBases[n];
    bool isAiCar = false;
    // The name must be an AI car name with some number below the count of bases; it is not
    // compared with n. With 3 bases, "aiCar2ScriptEnvironment" passes and
    // "aiCar3ScriptEnvironment" does not. Other named bases are left untouched this way.
    for (size_t k = 0; k < namedBases.size() && !isAiCar; ++k)
        isAiCar = name == indexedKey("aiCar%dScriptEnvironment", static_cast<int>(k));
    if (!isAiCar || !car)
        return;
    // The forward and backward distances are each written to two members, so both start from the
    // same value.
    setFloatMember(car, "desiredDistanceFromPlayerCar", tuning.distanceFromPlayer);
    setFloatMember(car, "origDesiredDistanceFromPlayerCar", tuning.distanceFromPlayer);
    setFloatMember(car, "desiredDistanceFromPlayerBackward", tuning.distanceFromPlayerBackward);
    setFloatMember(car, "origDesiredDistanceFromPlayerBackward", tuning.distanceFromPlayerBackward);
    setFloatMember(car, "maxDistanceFromPlayerCar", tuning.maxDistanceFromPlayer);
    setFloatMember(car, "maxDistanceFromPlayerCarBackward", tuning.maxDistanceFromPlayerBackward);
    setFloatMember(car, "maxDistanceFromPlayerCarBackwardNitro", tuning.maxDistanceFromPlayerBackwardNitro);
    setFloatMember(car, "desiredDistanceFromPlayerBackwardNitro", tuning.distanceFromPlayerBackwardNitro);
    setIntMember(car, "startElectric", tuning.startElectric);
    setIntMember(car, "drivingStyle", tuning.drivingStyle);
    setIntMember(car, "chanceToGetScoreInPercentage", tuning.chanceToGetScoreInPercentage);
    setFloatMember(car, "scoreMultiplier", tuning.scoreMultiplier);
}

void cCindervaleRaceConfigResource::loadLoopTuning(cConfigReader& reader)
{
    IScriptEnvironment* loop = loopScriptEnvironment;
    // The member's current value serves as the default, so a key missing from the file changes
    // nothing, and a key the environment does not know is never read.
    for (const char* key : LOOP_FLOAT_KEYS)
        if (auto* member = static_cast<float*>(loop->getParameter(key)))
            *member = reader.getFloat(key, *member);
    for (const char* key : LOOP_INT_KEYS)
        if (auto* member = static_cast<int32_t*>(loop->getParameter(key)))
            *member = reader.getInt(key, *member);
    // The flag is set last, after the tuning members above have been written.
    setIntMember(loop, "environmentLoaded", 1);
}
