#pragma once

#include "engine/network/IPrediction.h"

#include <memory>
#include <vector>

// Instead of placing a remote car where its last state says, the prediction gives the car's
// physics body the linear and angular velocity that closes the gap over a short blend time
// (five frames, in steps of 0.05 s), and places it outright only when it is more than 10 units
// away. Slots are not reused: a car keeps its index while the others come and go.
class cCarRacingGamePrediction : public IPrediction {
public:
    // Farther than this, a car is placed at once.
    static constexpr float MAX_BLEND_DISTANCE = 10.0f;
    // The slot count is eight bits and NO_CAR is not an index.
    static constexpr size_t MAX_SLOTS = 255;

    cCarRacingGamePrediction();
    ~cCarRacingGamePrediction() override;

    void print() override {}
    void echo() override {}
    bool resolve() override;

    uint8_t addCar(IObject* object) override;
    void removeCar(IObject* object) override;

    // A newer state of the car of that index: rotation rows (3 x 3 floats), velocities and
    // position (3 floats each), the wheel values A and B of wheels 0 to 3.
    void updateCar(const float* rotationRows, uint8_t objectID, const float* linearVelocity,
                   const float* angularVelocity, const float* position, const float* wheelA, const float* wheelB);

    uint8_t getNumSlots() const { return static_cast<uint8_t>(objects.size()); }
    IObject* getCarObject(uint8_t index) const;

private:
    struct tCar {
        IObject* object = nullptr;
        float linearVelocity[3] = {};
        float angularVelocity[3] = {};
        float wheelA[4] = {};
        float wheelB[4] = {};
        // Written by the car's transform; translation in the fourth row.
        float liveMatrix[16] = {};
        // Rotation rows (fourth components 0), then the position with 1.
        float received[16] = {};
    };

    std::vector<std::unique_ptr<tCar>> objects;
};

// Factory of PREDICTION.
IBase* newCarRacingGamePrediction();
