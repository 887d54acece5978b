#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class IObject;

// Moves the remote cars of a LAN race towards the states their owners send (the PREDICTION
// singleton). A car's index stays its own until it leaves, whatever other cars do.
class IPrediction : public IDependencyNode {
public:
    static constexpr uint8_t NO_CAR = 255;

    IPrediction() { classId = ClassID::PREDICTION; }

    // The index the car's states are given under; NO_CAR when no slot is left.
    virtual uint8_t addCar(IObject* object) = 0;
    virtual void removeCar(IObject* object) = 0;
};
