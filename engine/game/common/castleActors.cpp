/*
 * Gives level actors their difficulty lookups, capture test, frame timing, null-tolerant sound
 * calls and configuration reading. For animation, castleFramesDue turns elapsed time into a number
 * of frames and castleShowFrame turns a frame number into a texture offset; the sheet templates in
 * the header chain the two. Timers and sound pointers stay with the caller and are changed through
 * references, while cCastleConfig holds its reader for its own lifetime.
 */
#include "engine/game/common/castleActors.h"

#include "engine/base/ILevel.h"
#include "engine/game/gameSingletons.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace {

constexpr float SHORTEST_INTERVALS[4] = {0.8f, 0.4f, 0.2f, 0.0f};
constexpr float SPEED_FACTORS[4] = {0.5f, 0.7f, 0.9f, 1.0f};

int tableIndex(int difficulty)
{
    // Keeps the index inside the four-entry tables: -1 reads entry 0 and 7 reads entry 3.
    return std::clamp(difficulty, 0, 3);
}

} // namespace

float castleSpeedFactor(int difficulty)
{
    return SPEED_FACTORS[tableIndex(difficulty)];
}

float castleShortestShootingInterval(int difficulty)
{
    return SHORTEST_INTERVALS[tableIndex(difficulty)];
}

float castleDrawShootingInterval(int difficulty)
{
    const float base = castleShortestShootingInterval(difficulty);
    // Rounding gives a whole count of tenths even if the product is slightly off. Difficulty 0 has
    // 8 tenths, so the remainder runs from 0 to 51 and the result from 0.8 to 5.9 s.
    const int tenths = static_cast<int>(roundFloat(base * 10.0f));
    return base + static_cast<float>(kvRand() % (60 - tenths)) * 0.1f;
}

bool castleIsCapturedBy(const glm::vec4* polygon, uint32_t n, const glm::vec4& point, float radius)
{
    if (!polygon || n == 0)
        return false;
    if (pointInPolygon(point, polygon, n, true))
        return true;
    // Joins consecutive points only, so the side back to the first point counts when the polygon
    // repeats that point at its end.
    for (uint32_t i = 1; i < n; ++i)
        if (pointNearSegment(polygon[i - 1], polygon[i], point, radius))
            return true;
    return false;
}

void castleReportPosition(ILevel* level, const char* name, float x, float y)
{
    char text[32];
    std::snprintf(text, sizeof(text), "%f, %f", x, y);
    callScript(level ? level->getLevelScript() : nullptr, name, text);
}

uint32_t castleFramesDue(float& timer, float fps, float dt, uint32_t limit)
{
    timer += dt;
    // The negated test also catches NaN and keeps zero out of the division. The timer has already
    // gained dt and keeps it.
    if (!(fps > 0.0f))
        return 0;
    const float frameTime = 1.0f / fps;
    uint32_t due = 0;
    // At 10 fps a timer of 0.25 s yields two frames and keeps about 0.05 s. A smaller limit from
    // the caller ends the loop early with the rest still in the timer.
    while (timer >= frameTime && due < limit) {
        timer -= frameTime;
        ++due;
    }
    // A rate far above the frame rate leaves more than the limit behind: dropped, not carried.
    if (due == CASTLE_MOST_FRAMES_PER_STEP && timer >= frameTime)
        timer = std::fmod(timer, frameTime);
    return due;
}

void castleShowFrame(cUvData* uvData, uint32_t frame, uint32_t perRow, uint32_t w, uint32_t h, uint32_t tw,
                     uint32_t th)
{
    if (!uvData)
        return;
    perRow = std::max<uint32_t>(1, perRow);
    // Frame 5 with 4 a row is column 1, row 1: frames of 64 x 64 on a 256 x 128 texture give u
    // 0.25 and v 0.5.
    const float u = tw ? static_cast<float>((frame % perRow) * w) / static_cast<float>(tw) : 0.0f;
    const float v = th ? static_cast<float>((frame / perRow) * h) / static_cast<float>(th) : 0.0f;
    setUvOffset(uvData, u, v);
}

// ---- sounds ----

ISoundInstance* castleCreateSound(const char* cue)
{
    ISound* sound = soundSystem();
    return sound ? sound->createSoundInstance(cue) : nullptr;
}

void castleReleaseSound(ISoundInstance*& instance)
{
    ISound* sound = soundSystem();
    if (sound && instance)
        sound->releaseSoundInstance(instance);
    // Clears the caller's own pointer, so a second release does nothing.
    instance = nullptr;
}

void castlePlayCue(const char* cue)
{
    if (ISound* sound = soundSystem())
        sound->playSound(cue);
}

void castlePlayOnce(ISoundInstance* instance)
{
    if (instance)
        instance->play(false);
}

void castlePlayLooping(ISoundInstance* instance)
{
    if (instance)
        instance->play(true);
}

void castlePauseSound(ISoundInstance* instance)
{
    if (instance && instance->getState() == ISoundInstance::STATE_PLAYING)
        instance->pause(true);
}

void castleResumeLooping(ISoundInstance* instance)
{
    if (!instance)
        return;
    // A playing instance matches neither branch, so repeated calls do not restart the loop.
    if (instance->getState() == ISoundInstance::STATE_STOPPED)
        instance->play(true);
    else if (instance->getState() == ISoundInstance::STATE_PAUSED)
        instance->pause(false);
}

void castleResumeSound(ISoundInstance* instance)
{
    // Unlike castleResumeLooping, leaves a stopped sound silent.
    if (instance && instance->getState() == ISoundInstance::STATE_PAUSED)
        instance->pause(false);
}

void castleStopSound(ISoundInstance* instance)
{
    if (instance)
        instance->stop();
}

// ---- configuration ----

cCastleConfig::cCastleConfig(const char* path) : reader(kernelNew<cConfigReader>(ClassID::CONFIG_READER))
{
    if (reader)
        reader->load(path, false);
}

cCastleConfig::~cCastleConfig()
{
    // The class cannot be copied, so no second owner releases the same reader.
    releaseObject(reader);
}

float cCastleConfig::getFloat(const char* key, float defaultValue)
{
    return reader ? reader->getFloat(key, defaultValue) : defaultValue;
}

int cCastleConfig::getInt(const char* key, int defaultValue)
{
    return reader ? reader->getInt(key, defaultValue) : defaultValue;
}
