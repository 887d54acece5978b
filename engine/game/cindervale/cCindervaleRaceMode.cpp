/*
 * Gives the script of the chosen race mode its cars, its HUD and, for type 9, its poles.
 * setupRaceMode fills the loop struct that every mode shares, then uses the race type as an index
 * into MODES and writes to that mode's own block in the same loop environment. Those members are
 * reached by name through the helpers below, which skip a write when the member is not found or is
 * too small. Cars, their control components and the HUD script should exist before the call, since
 * it runs through them once.
 */
#include "engine/game/cindervale/cCindervale.h"

#include "engine/base/IObject.h"
#include "engine/base/cLevel.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cindervaleRace.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

namespace {

// A member of a block in the environment (the loop environment holds several blocks).
void* blockMember(IScriptEnvironment* environment, const char* block, const char* member, uint32_t& size)
{
    return cindervaleRace::structMember(cindervaleRace::memberOf(environment, block), block, member, size);
}

// The size is the sole check on T: a float written to an int32 member would pass, as both take
// four bytes, so T has to match the block's declaration.
template <class T> void setBlockMember(IScriptEnvironment* environment, const char* block, const char* member, T value)
{
    uint32_t size = 0;
    if (auto* at = static_cast<T*>(blockMember(environment, block, member, size)); at && size >= sizeof(T))
        *at = value;
}

// Entry i of a pointer array member; entries past the member's room are not written.
void setBlockEntry(IScriptEnvironment* environment, const char* block, const char* member, size_t i, void* value)
{
    uint32_t size = 0;
    auto* at = static_cast<void**>(blockMember(environment, block, member, size));
    // With 8-byte pointers a member of five entries has 40 bytes: i = 4 needs 40 and is written, i
    // = 5 needs 48 and is dropped.
    if (at && (i + 1) * sizeof(void*) <= size)
        at[i] = value;
}

struct tModeRow {
    // Null for a type without a block of its own; set-up then ends with the loop struct.
    const char* block;
    // The HUD struct in place of the HUD environment.
    bool hudStruct;
    // The car blocks go into "carControlScriptEnvironments" in place of "carControlScriptNativeStructs".
    bool carEnvironments;
};

// The race type is the index, so the order is fixed and the null row 3 keeps time trial at 4 and
// hit-the-poles at 9. The range check uses NUM_RACE_MODES, so a new type needs its row here.
const tModeRow MODES[] = {
    {"cCindervaleLoopScriptRaceNativeStruct", false, false},
    {"cCindervaleLoopScriptKnockoutNativeStruct", false, false},
    {"cCindervaleLoopScriptRunOutNativeStruct", false, false},
    {nullptr, false, false},
    {"cCindervaleLoopScriptTimeTrialNativeStruct", false, false},
    {"cCindervaleLoopScriptNeverGiveUpNativeStruct", true, false},
    {"cCindervaleLoopScriptMarathonNativeStruct", false, false},
    {"cCindervaleLoopScriptTimeWindowNativeStruct", true, true},
    {"cCindervaleLoopScriptDeliveryNativeStruct", false, false},
    {"cCindervaleLoopScriptHitThePolesNativeStruct", true, true},
    {"cCindervaleLoopScriptTutorialNativeStruct", false, false},
    {"cCindervaleLoopScriptSuddenDeathNativeStruct", false, false},
};

} // namespace

void cCindervale::setupRaceMode(int32_t type)
{
    cCindervaleLoopScriptNativeStruct::tStruct* loop = cindervaleRace::loopData();
    IScriptEnvironment* environment = cindervaleRace::loopEnvironment();
    if (!loop)
        return;
    // Stored before the range check, so the loop struct shows the raw type even when no block is
    // set up.
    loop->raceMode = type;
    // An empty slot or a car without a control component gives null, which is still stored, so
    // entry i stays car i.
    auto carStruct = [this](size_t i) -> void* {
        cCindervaleScriptComponent* control = cars[i] ? cars[i]->controlComponent : nullptr;
        return control ? control->getCarData() : nullptr;
    };
    const size_t nCar = cars.size();
    constexpr size_t ROOM = cCindervaleLoopScriptNativeStruct::MAX_CARS;
    // Type 3 may have more cars than the array has room for. Then car 0 alone is entered and the
    // assert below is not reached; with five or fewer it goes on like the others.
    if (type == 3 && nCar > ROOM) {
        loop->carControlScriptNativeStructs[0] = carStruct(0);
        return;
    }
    // Cars past the blocks' five entries are left out of every block.
    KV_ASSERT_AS(GAME, nCar <= ROOM, "nCars <= 5");
    // Keeps the writes inside the arrays if execution goes on after the assert: seven cars give
    // five entries.
    const size_t entered = nCar < ROOM ? nCar : ROOM;
    for (size_t i = 0; i < entered; ++i)
        loop->carControlScriptNativeStructs[i] = carStruct(i);

    if (type == NUM_RACE_MODES) {
        KV_ASSERT_AS(GAME, false, "FAILED");
        return;
    }
    // The range tests come first so that MODES is not indexed outside its rows.
    if (type < 0 || type >= NUM_RACE_MODES || !MODES[type].block)
        return;
    const tModeRow& mode = MODES[type];
    IScriptEnvironment* hudEnvironment = hudScriptComponent ? hudScriptComponent->getEnvironment() : nullptr;
    if (hudEnvironment) {
        // The member has the same name in both cases and takes a bare pointer, so the flag in the
        // row has to agree with what the mode's script reads there.
        void* hud = mode.hudStruct ? cindervaleRace::memberOf(hudEnvironment, cCindervaleHudScriptNativeStruct::NAME)
                                   : static_cast<void*>(hudEnvironment);
        setBlockMember<void*>(environment, mode.block, "hudScriptEnvironment", hud);
    }
    const char* carMember = mode.carEnvironments ? "carControlScriptEnvironments" : "carControlScriptNativeStructs";
    for (size_t i = 0; i < entered; ++i) {
        setBlockEntry(environment, mode.block, carMember, i, carStruct(i));
        // The run-out block also has an AI environment per car, with null for a car that has no
        // control component.
        if (type == 2)
            setBlockEntry(environment, mode.block, "aiEnvironment", i,
                          cars[i] && cars[i]->controlComponent ? cars[i]->controlComponent->getAiEnvironment() : nullptr);
    }
    if (type != 9)
        return;
    // Without a "hit_the_poles" group the race has no poles.
    auto* level = dynamic_cast<cLevel*>(cindervaleRaceLevel);
    // Also guards the loop below: without a level the count is 0 and level is not dereferenced.
    const bool hasPoles = level && hitThePolesGroupIndex != NONE;
    const uint32_t numPoles = hasPoles ? level->getNObjectsInGroup(hitThePolesGroupIndex) : 0;
    auto** poles = new IObject*[numPoles];
    for (uint32_t k = 0; k < numPoles; ++k)
        poles[k] = level->getObjectFromGroup(hitThePolesGroupIndex, k);
    // The trailing parentheses zero the array, so no pole starts as hit. With no poles both arrays
    // are still valid pointers to delete[].
    auto* poleIsHit = new uint8_t[numPoles]();
    setBlockMember<int32_t>(environment, mode.block, "numPoles", static_cast<int32_t>(numPoles));
    uint32_t size = 0;
    auto** polesAt = static_cast<IObject***>(blockMember(environment, mode.block, "poles", size));
    auto** hitAt = static_cast<uint8_t**>(blockMember(environment, mode.block, "poleIsHit", size));
    // The block owns both arrays; without the block nobody would.
    if (polesAt && hitAt) {
        *polesAt = poles;
        *hitAt = poleIsHit;
    } else {
        delete[] poles;
        delete[] poleIsHit;
    }
}
