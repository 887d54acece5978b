#pragma once

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <vector>

class IGraphNode;
class IScriptEnvironment;
class cCindervaleScriptComponent;
class cGraph;

// Where every car is on the track. The level's AI path graph (a closed chain, one link out and
// one in per point) becomes a chain of map points with distances from the start line; each
// frame the GPS follows each car from map point to map point and writes into its block the
// laps, the distance to its target car, the race progress, the wrong-way time, the race
// position, the last checkpoint, a predicted final position and the drafting state.
// Car 0 is the local player's car. At most MAX_CARS cars.
class cCindervaleGPS {
public:
    static constexpr int MAX_CARS = cCindervaleCarControlScriptNativeStruct::MAX_CARS;
    static constexpr int MAX_MAP_POINTS = 1000;

    // Attached to its path point as user data.
    struct tMapPoint {
        int32_t index;
        float distanceFromStart;
        float direction[3];
        float position[3];
        float planeOffset;
        float passTime[MAX_CARS];
        uint8_t isMidpoint;
        uint8_t checkpoint;
    };

    cCindervaleGPS() = default;
    cCindervaleGPS(const cCindervaleGPS&) = delete;
    cCindervaleGPS& operator=(const cCindervaleGPS&) = delete;

    void setMap(cGraph* newGraph, const glm::vec3& startPosition, const glm::vec3& midpointPosition);
    void setCheckpoints(const glm::vec3* positions, uint8_t count);
    // A sixth car is refused: the race's slots hold five.
    bool addCar(cCindervaleScriptComponent* component);
    void addObject(IScriptEnvironment* environment);
    void setLoopScriptEnvironment(IScriptEnvironment* environment) { loopScriptEnvironment = environment; }
    void setNRaceLap(uint8_t laps) { nRaceLap = laps; }
    void setAiPairing(bool value) { aiPairing = value; }
    // Once per frame.
    void update();

    float getTrackLength() const { return trackLength; }
    IGraphNode* getFirstMapPoint() const { return firstMapPoint; }
    uint8_t getNumCars() const { return static_cast<uint8_t>(carEnvironments.size()); }
    float getCarDistance(int car) const { return carDistances[car]; }
    static tMapPoint* mapPointOf(void* node);
    // The distance from the start of a position, moving current and next at most one point.
    float refreshObjectGraphNodes(void*& current, void*& next, const float* position, int32_t& laps);

private:
    using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;
    tStruct* car(int index) const;
    void updateDrafting(float dt);
    void updatePrediction(float now);
    void updateAiPairing();

    cGraph* graph = nullptr;
    IGraphNode* firstMapPoint = nullptr;
    float trackLength = 0.0f;
    IScriptEnvironment* loopScriptEnvironment = nullptr;
    std::vector<IScriptEnvironment*> aiEnvironments;
    std::vector<IScriptEnvironment*> carEnvironments;
    std::vector<IScriptEnvironment*> objectEnvironments;
    std::vector<glm::vec3> lastCarPositions;
    std::vector<void*> lastCarMapPoints;
    std::vector<float> carDistances;
    uint8_t nRaceLap = 0;
    bool aiPairing = false;
    float lastPredictionTime = 0.0f;
};
