#pragma once

#include "engine/kernel/IBase.h"

class ILevel;
class ICarPhysicsComponent;

// Assembles a drivable car from object files in a level: the body with its glass, the welded
// collision hull, whose nearest vertex becomes each body and glass vertex's damage weight, and
// four wheels, all handed to a physics car component. Made on request (KVO_CAR_LOADER).
//
// For the car name "car_Zeta", the wheel name "std" and the car folder "cars":
// body "/cars/zeta/car_Zeta", hull "/cars/zeta/car_Zeta_coll", wheels "/cars/wheels/std_right"
// and "/cars/wheels/std_left".
class cKvoCarLoader : public IBase {
public:
    // Paths are cut to this many characters.
    static constexpr int MAX_PATH = 127;

    cKvoCarLoader();
    ~cKvoCarLoader() override;

    // Keeps a copy; NULL clears it.
    virtual void setCarDir(const char* directory);
    // The car's physics component, which the body instance holds in slot 0. Without a physics
    // module the car is assembled all the same and the answer is NULL; without a car folder
    // or a level nothing is loaded.
    virtual ICarPhysicsComponent* loadCar(const char* carName, const char* wheelName, ILevel* level);

    const char* getCarDir() const { return carDir; }

private:
    char* carDir = nullptr;
};

// Factory of KVO_CAR_LOADER.
IBase* newKvoCarLoader();
