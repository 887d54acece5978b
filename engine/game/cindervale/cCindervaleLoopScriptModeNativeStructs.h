/*
 * Lays out the data of eleven race modes as plain structs, each nested in a descriptor class. The
 * nested tStruct is the memory layout; the class's constructor gives NAME and the size to
 * NativeStruct and lists the members with their types as text. Layout and list therefore have to
 * change together. The blocks have no common base and their members differ in order and size, so
 * code must know which mode it is dealing with before it casts a block. cindervaleModeCar turns an
 * entry of a block's untyped car list into a typed record.
 */
#pragma once

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IScriptComponent;
class IScriptEnvironment;
class ISoundInstance;

// The blocks of the race modes: each mode adds its own to the loop environment, registered
// under the descriptor's class name, beside the loop's record. The game class binds the car
// records and the HUD into them; the race file writes the configured values by member name.
// Member names are the blocks' own, misspellings included (pointsForCompleOneLap1).

// Modes with laps and standings work on the five car slots; the others on up to eight entries.
constexpr int CINDERVALE_LAP_MODE_CARS = 5;
// Both sizes are repeated as literal [5] and [8] in the constructors' type texts, so a change here
// needs the same change there.
constexpr int CINDERVALE_MODE_ENTRIES = 8;

class cCindervaleLoopScriptRaceNativeStruct : public NativeStruct {
public:
    // Spelled out as text, so renaming the class does not rename the block; lookups depend on this
    // exact string.
    static constexpr const char* NAME = "cCindervaleLoopScriptRaceNativeStruct";
    // The fields have no initial values, so whoever provides the memory has to set them before
    // they are read.
    struct tStruct {
        int32_t lastCarLaps[CINDERVALE_LAP_MODE_CARS];
        float currLapTime[CINDERVALE_LAP_MODE_CARS];
        // Only car records may be stored here: cindervaleModeCar casts the entries without
        // checking them. A place without a car holds null.
        void* carControlScriptNativeStructs[CINDERVALE_LAP_MODE_CARS];
        IScriptEnvironment* hudScriptEnvironment;
        int32_t laps;
        int32_t raceStarted;
        float timeToModifyPositions;
        int32_t chanceToWinAi;
        int32_t chanceToWinPlayer;
    };
    cCindervaleLoopScriptRaceNativeStruct();
};

// The first six members are the same as the race block's; what follows differs, so a pointer to
// one block cannot stand in for the other.
class cCindervaleLoopScriptKnockoutNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptKnockoutNativeStruct";
    struct tStruct {
        int32_t lastCarLaps[CINDERVALE_LAP_MODE_CARS];
        float currLapTime[CINDERVALE_LAP_MODE_CARS];
        void* carControlScriptNativeStructs[CINDERVALE_LAP_MODE_CARS];
        IScriptEnvironment* hudScriptEnvironment;
        int32_t laps;
        int32_t raceStarted;
        int32_t playerFellOut;
        float pointsForCompleOneLap1;
        float pointsForCompleOneLap2;
        float pointsForCompleOneLap3;
        float pointsForCompleOneLap4;
        float pointsForCompleOneLap5;
        float knockoutSoundTimer;
        ISoundInstance* knockoutSound;
    };
    cCindervaleLoopScriptKnockoutNativeStruct();
};

class cCindervaleLoopScriptRunOutNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptRunOutNativeStruct";
    struct tStruct {
        int32_t lastCarLaps[CINDERVALE_LAP_MODE_CARS];
        float currLapTime[CINDERVALE_LAP_MODE_CARS];
        // One more array per car slot than the race block has, which moves the members behind it:
        // code must go through this type and not reuse the race block's offsets.
        float currScoreDecrease[CINDERVALE_LAP_MODE_CARS];
        void* carControlScriptNativeStructs[CINDERVALE_LAP_MODE_CARS];
        IScriptEnvironment* hudScriptEnvironment;
        IScriptEnvironment* aiEnvironment[CINDERVALE_LAP_MODE_CARS];
        float runOutScoreDecreasePercentage;
        float initialScore;
        int32_t laps;
        int32_t raceStarted;
        int32_t playerFellOut;
    };
    cCindervaleLoopScriptRunOutNativeStruct();
};

class cCindervaleLoopScriptSuddenDeathNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptSuddenDeathNativeStruct";
    struct tStruct {
        int32_t lastCarLaps[CINDERVALE_LAP_MODE_CARS];
        float currLapTime[CINDERVALE_LAP_MODE_CARS];
        void* carControlScriptNativeStructs[CINDERVALE_LAP_MODE_CARS];
        IScriptEnvironment* hudScriptEnvironment;
        int32_t laps;
        int32_t raceStarted;
        // Stands where the race block has timeToModifyPositions; both are floats, so a mix-up of
        // the two blocks would go unnoticed by type.
        float initialScore;
        int32_t playerFellOut;
    };
    cCindervaleLoopScriptSuddenDeathNativeStruct();
};

class cCindervaleLoopScriptTimeTrialNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptTimeTrialNativeStruct";
    struct tStruct {
        float maxLapTimeLimit;
        // A whole number, unlike the run-out block's float percentage. A writer has to store an
        // int32: the bits of 10.0f would read back as 1092616192.
        int32_t timeDecreasePercentage;
        void* carControlScriptNativeStructs[CINDERVALE_MODE_ENTRIES];
        void* hudScriptEnvironment;
    };
    cCindervaleLoopScriptTimeTrialNativeStruct();
};

class cCindervaleLoopScriptNeverGiveUpNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptNeverGiveUpNativeStruct";
    struct tStruct {
        float neverGiveUpMaxDistanceFromFirst;
        int32_t neverGiveUpLapsToWin;
        void* carControlScriptNativeStructs[CINDERVALE_MODE_ENTRIES];
        // The HUD record itself.
        void* hudScriptEnvironment;
    };
    cCindervaleLoopScriptNeverGiveUpNativeStruct();
};

// Keeps laps and lap times per car like the lap modes, but sized by CINDERVALE_MODE_ENTRIES, so
// loops over it must not take CINDERVALE_LAP_MODE_CARS as their bound.
class cCindervaleLoopScriptMarathonNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptMarathonNativeStruct";
    struct tStruct {
        int32_t lastCarLaps[CINDERVALE_MODE_ENTRIES];
        float currLapTime[CINDERVALE_MODE_ENTRIES];
        void* carControlScriptNativeStructs[CINDERVALE_MODE_ENTRIES];
        void* hudScriptEnvironment;
        void* gameWindowScriptComponent;
        void* gameWindowScriptEnvironment;
    };
    cCindervaleLoopScriptMarathonNativeStruct();
};

class cCindervaleLoopScriptTimeWindowNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptTimeWindowNativeStruct";
    struct tStruct {
        float timeWindowTime;
        float timeWindowTimeDecreaseFactor;
        int32_t timeWindowLapsToWin;
        // The HUD record itself.
        void* hudScriptEnvironment;
        float timeWindowPlayerTime[CINDERVALE_MODE_ENTRIES];
        int32_t currentLap[CINDERVALE_MODE_ENTRIES];
        // The car records.
        void* carControlScriptEnvironments[CINDERVALE_MODE_ENTRIES];
    };
    cCindervaleLoopScriptTimeWindowNativeStruct();
};

class cCindervaleLoopScriptDeliveryNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptDeliveryNativeStruct";
    struct tStruct {
        // The three package lists are sized alike, with one place for each of the eight entries.
        void* packageObjects[CINDERVALE_MODE_ENTRIES];
        void* packageControlScriptComponent[CINDERVALE_MODE_ENTRIES];
        void* packageControlScriptEnvironments[CINDERVALE_MODE_ENTRIES];
        void* carControlScriptNativeStructs[CINDERVALE_MODE_ENTRIES];
        void* hudScriptEnvironment;
    };
    cCindervaleLoopScriptDeliveryNativeStruct();
};

class cCindervaleLoopScriptHitThePolesNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptHitThePolesNativeStruct";
    struct tStruct {
        // The car records.
        void* carControlScriptEnvironments[CINDERVALE_MODE_ENTRIES];
        void* hudScriptEnvironment;
        // The only length given for poles and poleIsHit, so it has to be set together with the two
        // pointers.
        int32_t numPoles;
        int32_t hitPoles[CINDERVALE_MODE_ENTRIES];
        // numPoles pole objects and numPoles bytes, owned by the game class.
        void* poles;
        void* poleIsHit;
    };
    cCindervaleLoopScriptHitThePolesNativeStruct();
};

class cCindervaleLoopScriptTutorialNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleLoopScriptTutorialNativeStruct";
    struct tStruct {
        void* carControlScriptNativeStructs[CINDERVALE_LAP_MODE_CARS];
        IScriptEnvironment* hudScriptEnvironment;
        IScriptComponent* messageBoxScriptComponent;
        float idleTimer;
        float messageTimer;
        uint8_t tutorialID;
        // One byte here but int32 in the lap modes' blocks. Reading it as an int32 would take in
        // the two members behind it and a byte of padding.
        uint8_t raceStarted;
        uint8_t waitingForMessage;
        uint8_t lastPlayerCarCheckpointId;
    };
    cCindervaleLoopScriptTutorialNativeStruct();
};

// The car record at a place of a mode block's car list; NULL for a place without a car.
inline cCindervaleCarControlScriptNativeStruct::tStruct* cindervaleModeCar(void* const* cars, int c)
{
    // A null list gives null, but the index is not checked: c has to stay below the list's own
    // size, 5 or 8 depending on the mode.
    return cars ? static_cast<cCindervaleCarControlScriptNativeStruct::tStruct*>(cars[c]) : nullptr;
}
