#pragma once

#include "engine/game/cindervale/cCindervaleRaceConfigResource.h"

#include <cstdint>
#include <string>
#include <vector>

// A free-play or LAN race. The game class chooses the opponents with their cars and tuning, the
// laps and the AI distance steps from the menu and hands them here; the race file (the options'
// race) adds the level, the AI names, the active groups, cut-scene cameras and material changes.
// The bases are taken as the campaign resource takes them; every load writes every target again.
class cCindervaleRaceConfigResourceFreePlay : public cCindervaleRaceConfigResource {
public:
    static constexpr int NUM_DISTANCE_STEPS = 4;

    struct tAiOpponent {
        std::string carName, wheelName, carMaterial;
        tAiTuning tuning;
    };
    struct tDistanceStep {
        int32_t stepSize = 0;
        int32_t distanceByStep = 0;
        float stepSizeMultiplier = 0.0f;
        float maxDistance = 0.0f;
    };

    void load() override;

    void addAiOpponent(const char* carName, const char* wheelName, const char* carMaterial, float distanceFromPlayer,
                       float maxDistanceFromPlayer, float distanceFromPlayerBackward, float maxDistanceFromPlayerBackward,
                       float distanceFromPlayerBackwardNitro, float maxDistanceFromPlayerBackwardNitro,
                       int32_t startElectric, int32_t drivingStyle, int32_t chanceToGetScoreInPercentage,
                       float scoreMultiplier);
    // Step records 0..3; a larger index does nothing.
    void setAiDistanceModifyStep(uint8_t index, int32_t stepSize, int32_t distanceByStep, float stepSizeMultiplier,
                                 float maxDistance);
    void setLaps(int32_t value) { laps = value; }
    void setInitialScore(float value) { initialScore = value; }

    int32_t getLaps() const { return laps; }
    float getInitialScore() const { return initialScore; }
    const std::vector<tAiOpponent>& getAiOpponents() const { return aiOpponents; }
    const tDistanceStep& getDistanceStep(uint8_t index) const { return steps[index % NUM_DISTANCE_STEPS]; }

private:
    void loadLoop(cConfigReader& reader);

    int32_t laps = 0;
    float initialScore = 0.0f;
    std::vector<tAiOpponent> aiOpponents;
    tDistanceStep steps[NUM_DISTANCE_STEPS];
};
