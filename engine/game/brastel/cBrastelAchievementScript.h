#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

// The environment block of the first castle game's achievements ("brastelAchievementScript").
// The level rules fill it after a capture (check bit 1, the counts and the captured enemies)
// and at a win (check bit 2).
struct tBrastelAchievementScriptData {
    static constexpr uint32_t CHECK_CAPTURE = 1;
    static constexpr uint32_t CHECK_WIN = 2;

    uint32_t checkState;
    float area;
    uint8_t numTriggers;
    uint8_t numActivatedCatapults;
    uint8_t numPowerups;
    uint8_t numCapturedEnemies;
    int32_t* capturedEnemies;
    IScriptEnvironment* gameEnvironment;
    uint32_t numTotalTowers;
};

class cBrastelAchievementScriptNativeStruct : public NativeStruct {
public:
    cBrastelAchievementScriptNativeStruct();
};

// Awards the twelve achievements: in the step after a capture or a win it checks the
// conditions, marks an earned achievement in the current profile (status 255) and queues its id
// for the level rules' announcement. Ids 3, 4 and 5 keep their progress in the status byte.
class cBrastelAchievementScript : public IScript {
public:
    using tData = tBrastelAchievementScriptData;
    static constexpr uint8_t UNLOCKED = 255;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }

    static tData* dataOf(IScriptEnvironment* environment);

private:
    void checkCapture(tData* stmp);
    void checkWin(tData* stmp);
};

class cBrastelAchievementScriptResource : public IScriptResource {
public:
    cBrastelAchievementScriptResource() : IScriptResource(new cBrastelAchievementScript) {}
};
