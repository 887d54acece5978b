#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/ILevel.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/kernel/ILog.h"

#include <cstdio>

// The race's cars and course come with car construction; until then a race has no cars and the
// start points are read straight from the level's frames.

void cCindervale::initAiGraph()
{
    LOG_DBG(GAME, 1, "<cCindervale::initAiGraph> is not built: no race tracker.");
}

void cCindervale::initPlayerCar()
{
    LOG_DBG(GAME, 1, "<cCindervale::createCar> is not built: no cars.");
}

void cCindervale::initSplitScreenPlayerCar() {}
void cCindervale::initAiCars() {}
void cCindervale::initOnlineCars() {}
void cCindervale::createAllCars() {}

void cCindervale::getStartPoint(uint8_t n, float* position, float* rotation)
{
    char name[32];
    std::snprintf(name, sizeof(name), "startpoint.%u", n);
    if (!cindervaleRaceLevel || !cindervaleRaceLevel->getCameraFrameWithoutGroup(name, position, rotation))
        position[0] = position[1] = position[2] = 0.0f;
}

void cCindervale::destroyCar(tCarData* carData, ILevel*)
{
    for (size_t i = 0; i < cars.size(); ++i)
        if (cars[i] == carData) {
            cars.erase(cars.begin() + static_cast<long>(i));
            break;
        }
    nCars = static_cast<uint8_t>(cars.size());
    delete carData;
}
