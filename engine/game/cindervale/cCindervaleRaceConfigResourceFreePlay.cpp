/*
 * Combines race choices handed in by setters with the rest of a race file, and writes both to the
 * race configuration, the AI cars' environments and the race loop's environment. The setters only
 * store, so nothing reaches a target until load() runs, and a value set after a load waits for the
 * next one. load() reads the file, fills the configuration, applies each opponent's tuning and
 * then calls loadLoop() when a loop environment is known. An opponent's position in aiOpponents is
 * its index both in the configuration and among the named bases.
 */
#include "engine/game/cindervale/cCindervaleRaceConfigResourceFreePlay.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cEnvironmentConfigResource.h"
#include "engine/game/cindervale/cCindervaleRaceConfig.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>

namespace {

// The pointer from the environment is cast without a check, so T has to match the script
// variable's own type; callers name T explicitly, since deduction from the argument could pick
// another. A name the environment does not have is skipped.
template <class T> void setIfPresent(IScriptEnvironment* environment, const char* name, T value)
{
    if (auto* member = static_cast<T*>(environment->getParameter(name)))
        *member = value;
}

} // namespace

void cCindervaleRaceConfigResourceFreePlay::addAiOpponent(
    const char* carName, const char* wheelName, const char* carMaterial, float distanceFromPlayer,
    float maxDistanceFromPlayer, float distanceFromPlayerBackward, float maxDistanceFromPlayerBackward,
    float distanceFromPlayerBackwardNitro, float maxDistanceFromPlayerBackwardNitro, int32_t startElectric,
    int32_t drivingStyle, int32_t chanceToGetScoreInPercentage, float scoreMultiplier)
{
    tAiOpponent opponent;
    // A null name is stored as an empty string, since building a std::string from a null pointer
    // is undefined.
    opponent.carName = carName ? carName : "";
    opponent.wheelName = wheelName ? wheelName : "";
    opponent.carMaterial = carMaterial ? carMaterial : "";
    opponent.tuning.distanceFromPlayer = distanceFromPlayer;
    opponent.tuning.maxDistanceFromPlayer = maxDistanceFromPlayer;
    opponent.tuning.distanceFromPlayerBackward = distanceFromPlayerBackward;
    opponent.tuning.maxDistanceFromPlayerBackward = maxDistanceFromPlayerBackward;
    opponent.tuning.distanceFromPlayerBackwardNitro = distanceFromPlayerBackwardNitro;
    opponent.tuning.maxDistanceFromPlayerBackwardNitro = maxDistanceFromPlayerBackwardNitro;
    opponent.tuning.startElectric = startElectric;
    opponent.tuning.drivingStyle = drivingStyle;
    opponent.tuning.chanceToGetScoreInPercentage = chanceToGetScoreInPercentage;
    opponent.tuning.scoreMultiplier = scoreMultiplier;
    aiOpponents.push_back(std::move(opponent));
}

void cCindervaleRaceConfigResourceFreePlay::setAiDistanceModifyStep(uint8_t index, int32_t stepSize,
                                                                    int32_t distanceByStep, float stepSizeMultiplier,
                                                                    float maxDistance)
{
    if (index >= NUM_DISTANCE_STEPS)
        return;
    steps[index] = {stepSize, distanceByStep, stepSizeMultiplier, maxDistance};
}

void cCindervaleRaceConfigResourceFreePlay::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(GAME, configReader != NULL))
        return;
    configReader->load(filename, false);
    // Used when the base is missing or is no race configuration: the file is still read and the AI
    // and loop environments still get their values, while the configuration part is dropped with
    // this local.
    cCindervaleRaceConfig scratch;
    auto* config = dynamic_cast<cCindervaleRaceConfig*>(base);
    cCindervaleRaceConfig& c = config ? *config : scratch;
    c.setLevel(configReader->getText("level", "NULL").c_str());
    for (uint8_t i = 0; i < cCindervaleRaceConfig::MAX_AI_OPPONENT_NAMES; ++i) {
        char key[32];
        std::snprintf(key, sizeof(key), "aiPlayer%dName", i);
        // "NULL" marks a missing key, so a name absent from the file leaves the configuration's
        // own name alone.
        if (const std::string name = configReader->getText(key, "NULL"); name != "NULL")
            c.setAiOpponentName(name.c_str(), i);
    }
    // The game class set the opponent count; opponents past it are refused by the configuration.
    for (size_t n = 0; n < aiOpponents.size(); ++n) {
        const auto idx = static_cast<uint8_t>(n);
        c.setAiOpponentCarName(aiOpponents[n].carName.c_str(), idx);
        c.setAiOpponentWheelName(aiOpponents[n].wheelName.c_str(), idx);
        c.setAiOpponentCarMaterial(aiOpponents[n].carMaterial.c_str(), idx);
        applyAiTuning(static_cast<int>(n), aiOpponents[n].tuning);
    }
    loadGroupsAndCutScenes(*configReader, c);
    if (loopScriptEnvironment)
        loadLoop(*configReader);
    cEnvironmentConfigResource::applyMaterialChanges(*configReader);
    releaseObject(configReader);
}

void cCindervaleRaceConfigResourceFreePlay::loadLoop(cConfigReader& reader)
{
    IScriptEnvironment* loop = loopScriptEnvironment;
    // Laps are written even when 0, unlike the step values and the initial score below.
    setIfPresent<int32_t>(loop, "laps", laps);
    setIfPresent<float>(loop, "runOutScoreDecreasePercentage", reader.getFloat("runOutScoreDecreasePercentage", 1.0f));
    for (int k = 0; k < NUM_DISTANCE_STEPS; ++k) {
        char name[48];
        const tDistanceStep& step = steps[k];
        // A zero leaves the loop's own value.
        if (step.stepSize != 0) {
            // The record's index ends the name: record 2 with stepSize 50 and the rest 0 sets only
            // "aiDistanceModifyStepSize2", to 50.
            std::snprintf(name, sizeof(name), "aiDistanceModifyStepSize%d", k);
            setIfPresent<int32_t>(loop, name, step.stepSize);
        }
        if (step.distanceByStep != 0) {
            std::snprintf(name, sizeof(name), "aiDistanceModifyDistanceByStep%d", k);
            setIfPresent<int32_t>(loop, name, step.distanceByStep);
        }
        if (step.stepSizeMultiplier != 0.0f) {
            std::snprintf(name, sizeof(name), "aiDistanceModifyStepSizeMultiplier%d", k);
            setIfPresent<float>(loop, name, step.stepSizeMultiplier);
        }
        if (step.maxDistance != 0.0f) {
            std::snprintf(name, sizeof(name), "aiDistanceModifyMaxDistance%d", k);
            setIfPresent<float>(loop, name, step.maxDistance);
        }
    }
    if (initialScore != 0.0f)
        setIfPresent<float>(loop, "initialScore", initialScore);
    // Raised after all the tuning above, so a script that sees it at 1 finds the values already
    // written.
    setIfPresent<int32_t>(loop, "environmentLoaded", 1);
}
