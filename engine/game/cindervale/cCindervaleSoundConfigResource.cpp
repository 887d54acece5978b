/*
 * Reads a car's crash thresholds from a configuration file and writes them by name into the script
 * environment that setBase stored. setBase has to come before load, because load looks for its
 * target in base; without a fitting target the values are dropped.
 */
#include "engine/game/cindervale/cCindervaleSoundConfigResource.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cConfigReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

namespace {

// The key of each threshold; the three repeated wall sounds take the first three again.
const char* const KEYS[cCindervaleSoundConfigResource::NUM_THRESHOLDS] = {
    "speedMin_crash_big", "speedMin_crash_med", "speedMin_crash_small", "speedMin_crash_verysmall", nullptr, nullptr,
    nullptr, "speedMin_carcar_big", "speedMin_carcar_med", "speedMin_carcar_verysmall"};

} // namespace

void cCindervaleSoundConfigResource::setBase(IBase* object)
{
    KV_ASSERT_AS(GAME, object && object->classId == ClassID::SCRIPT_ENVIRONMENT,
                 "base->classId == ClassID::SCRIPT_ENVIRONMENT");
    base = object;
}

// There is one base, set by setBase, so adding one by name or removing one only reports a failure.
void cCindervaleSoundConfigResource::addBaseNamed(const char*, IBase*)
{
    LOG_ASSERT_TEXT(GAME, "FAILED");
}

void cCindervaleSoundConfigResource::removeBase(IBase*)
{
    LOG_ASSERT_TEXT(GAME, "FAILED");
}

void cCindervaleSoundConfigResource::load()
{
    auto* reader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT_AS(GAME, reader != nullptr, "configReader != NULL"))
        return;
    reader->load(filename, false);
    auto* environment = dynamic_cast<IScriptEnvironment*>(base);
    // The size check keeps the ten writes below inside the member.
    if (environment && environment->getParameterSize("crashSoundSpeedMin") >= NUM_THRESHOLDS * sizeof(float)) {
        auto* thresholds = static_cast<float*>(environment->getParameter("crashSoundSpeedMin"));
        // Slots 4, 5 and 6 copy slots 0, 1 and 2, so the loop has to run upwards.
        for (int i = 0; i < NUM_THRESHOLDS; i++)
            thresholds[i] = KEYS[i] ? reader->getFloat(KEYS[i], 0.0f) : thresholds[i - 4];
    }
    releaseObject(reader);
}
