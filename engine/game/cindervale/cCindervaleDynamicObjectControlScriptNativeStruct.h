#pragma once

#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

// The record of the track's loose objects: those the player's car has hit (told by the physics
// after each step) with the time since each hit, every dynamic object of the level, and the car's
// pose and speed, which the race loop writes every frame.
class cCindervaleDynamicObjectControlScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleDynamicObjectControlScriptNativeStruct";
    // Room of each of the four arrays.
    static constexpr uint32_t ARRAY_ROOM = 500;

    struct tStruct {
        IScript::tArray collidedObjectArray;
        IScript::tArray objectCollisionTimeArray;
        IScript::tArray objectPathModifyTimeArray;
        IScript::tArray dynamicObjects;
        float carPosition[3];
        float carRotation[9];
        float dynamicObjectUpwardForce;
        float dynamicObjectBackwardForce;
        float carVelocity;
        float maxSpeed;
    };

    cCindervaleDynamicObjectControlScriptNativeStruct();
};
