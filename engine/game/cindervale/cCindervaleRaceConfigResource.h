#pragma once

#include "engine/kernel/IConfigResource.h"

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

class cConfigReader;
class cCindervaleRaceConfig;
class IScriptEnvironment;

// A campaign race file ("ini\race\<name>.ini"). Its base is the race configuration; the named
// base "loopScriptEnvironment" (the race loop's environment) takes the race's tuning, and the
// named bases "aiCar<n>ScriptEnvironment" (AI cars, in car order) their opponent's distances
// and driving style. The material substitutions go to the material manager. Every load reads
// the whole file and writes every target again.
class cCindervaleRaceConfigResource : public IConfigResource {
public:
    static constexpr const char* LOOP_BASE_NAME = "loopScriptEnvironment";
    // The race has four opponent slots beside the player's car.
    static constexpr int MAX_AI_OPPONENTS = 4;

    void load() override;
    // The race configuration; no check.
    void setBase(IBase* object) override { base = object; }
    void addBaseNamed(const char* name, IBase* object) override;
    // Forgets every named base holding the object; the loop environment stays.
    void removeBase(IBase* object) override;

protected:
    // One opponent's tuning as its AI car's block takes it.
    struct tAiTuning {
        float distanceFromPlayer = 0.0f;
        float maxDistanceFromPlayer = 0.0f;
        int32_t startElectric = 0;
        int32_t drivingStyle = 0;
        int32_t chanceToGetScoreInPercentage = 0;
        float scoreMultiplier = 0.0f;
        float maxDistanceFromPlayerBackward = 0.0f;
        float distanceFromPlayerBackward = 0.0f;
        float maxDistanceFromPlayerBackwardNitro = 0.0f;
        float distanceFromPlayerBackwardNitro = 0.0f;
    };

    // Into the n-th named base, when that one is an AI car's ("aiCar<k>ScriptEnvironment").
    void applyAiTuning(int n, const tAiTuning& tuning);
    // "nActiveGroups"/"activeGroup%d" and "nCutSceneCamera"/"cutSceneCamera%d".
    void loadGroupsAndCutScenes(cConfigReader& reader, cCindervaleRaceConfig& config);

    IScriptEnvironment* loopScriptEnvironment = nullptr;
    std::vector<std::pair<IScriptEnvironment*, std::string>> namedBases;

private:
    void loadConfiguration(cConfigReader& reader, cCindervaleRaceConfig* config);
    void loadAiOpponent(cConfigReader& reader, int n);
    void loadLoopTuning(cConfigReader& reader);
};
