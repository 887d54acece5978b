#pragma once

#include "engine/kernel/kvRandom.h"

#include <glm/glm.hpp>

#include <cstdint>

class ILevel;
class ISoundInstance;
class cConfigReader;
struct cUvData;

// What the castle games' level actors (towers, catapults, dragons, bats) share whatever the
// game: the difficulty tables, sprite-sheet frames, sounds and their configuration files. Every
// function takes a missing sound system, instance or reader quietly.

// Angles as the actors reckon them, in single precision.
constexpr float CASTLE_TWO_PI = 6.2831855f;
constexpr float CASTLE_HALF_PI = 1.5707964f;
constexpr float CASTLE_DEGREE = 0.017453292f;
// Movements step in parts of at most this many seconds, so a long frame cannot carry an actor
// through a wall or over the level edge.
constexpr float CASTLE_LONGEST_SUB_STEP = 0.2f;
// Dragons that hunt a player drawing a line turn toward the player at these times their turning
// speed, and keep a heading this close (as a cosine) to straight at or away from the player.
constexpr float CASTLE_BLACK_DRAGON_STEERING = 5.25f;
constexpr float CASTLE_BONE_DRAGON_STEERING = 3.5f;
constexpr float CASTLE_STEERING_DEAD_BAND = 0.02f;

// The capture test of an actor at the point: inside the captured polygon of n points, or within
// the radius of one of its segments. False without a polygon.
bool castleIsCapturedBy(const glm::vec4* polygon, uint32_t n, const glm::vec4& point, float radius);
// Tells the level's rules script by the named call, with the position as "%f, %f".
void castleReportPosition(ILevel* level, const char* name, float x, float y);

// Projectile and monster speeds by difficulty: 0.5, 0.7, 0.9, 1.0 (a difficulty outside 0 to 3
// is taken as the nearest one).
float castleSpeedFactor(int difficulty);
// The shortest time between two shots of a tower: 0.8, 0.4, 0.2, 0.0 seconds.
float castleShortestShootingInterval(int difficulty);
// A new time to the next shot: from the difficulty's shortest interval to 5.9 s in steps of 0.1 s.
float castleDrawShootingInterval(int difficulty);

// A frame step never advances an animation more often than this in one frame.
constexpr uint32_t CASTLE_MOST_FRAMES_PER_STEP = 256;
// The timer gains dt; answers how many frames of 1 / fps it holds, at most limit, and takes them
// from the timer. A rate of 0 or less (or NaN) never advances.
uint32_t castleFramesDue(float& timer, float fps, float dt, uint32_t limit = CASTLE_MOST_FRAMES_PER_STEP);
// Shows frame f of a sheet of frames w x h texels, perRow a row, on a texture tw x th. A sheet
// without a row length is taken as one frame a row, one without a texture size shows the first
// frame.
void castleShowFrame(cUvData* uvData, uint32_t frame, uint32_t perRow, uint32_t w, uint32_t h, uint32_t tw,
                     uint32_t th);

// Where a sprite sheet shows: its frame record and the sizes castleShowFrame takes.
struct tCastleSheet {
    cUvData* uvData;
    uint32_t perRow;
    uint32_t width;
    uint32_t height;
    uint32_t textureWidth;
    uint32_t textureHeight;
};

// A looping sheet of count frames: the timer runs at fps and the frame moves on by the frames
// due, each one shown in turn. Nothing moves without frames.
template <class tFrame> void castleStepSheetLoop(tFrame& frame, float& timer, float fps, uint32_t count, float dt,
                                                 const tCastleSheet& sheet)
{
    if (count == 0)
        return;
    const uint32_t due = castleFramesDue(timer, fps, dt);
    for (uint32_t i = 0; i < due; ++i) {
        frame = static_cast<tFrame>((frame + 1u) % count);
        castleShowFrame(sheet.uvData, frame, sheet.perRow, sheet.width, sheet.height, sheet.textureWidth,
                        sheet.textureHeight);
    }
}

// A sheet of count frames played once: the frame moves on by the frames due, never past count,
// and each frame reached before the end shows. True when the end has just been reached (the
// caller hides the sheet); false before and after.
template <class tFrame> bool castleStepSheetOnce(tFrame& frame, float& timer, float fps, uint32_t count, float dt,
                                                 const tCastleSheet& sheet)
{
    if (frame >= count)
        return false;
    const uint32_t due = castleFramesDue(timer, fps, dt, count - frame);
    for (uint32_t i = 0; i < due; ++i) {
        ++frame;
        if (frame >= count)
            return true;
        castleShowFrame(sheet.uvData, frame, sheet.perRow, sheet.width, sheet.height, sheet.textureWidth,
                        sheet.textureHeight);
    }
    return false;
}

// One looping step of an actor's body sheet: a block that names it uvData, animationFramesX,
// animationFramesY, animationFps, animationTimer, activeFrameId, width, height, textureWidth and
// textureHeight.
template <class T> void castleStepBodySheet(T* stmp, float dt)
{
    castleStepSheetLoop(stmp->activeFrameId, stmp->animationTimer, stmp->animationFps,
                        static_cast<uint32_t>(stmp->animationFramesX) * stmp->animationFramesY, dt,
                        {stmp->uvData, stmp->animationFramesX, stmp->width, stmp->height, stmp->textureWidth,
                         stmp->textureHeight});
}

// ---- sounds (silent without a sound system) ----
ISoundInstance* castleCreateSound(const char* cue);
void castleReleaseSound(ISoundInstance*& instance);
void castlePlayCue(const char* cue);
void castlePlayOnce(ISoundInstance* instance);
void castlePlayLooping(ISoundInstance* instance);
// Pauses a playing instance.
void castlePauseSound(ISoundInstance* instance);
// Starts a stopped instance looping and resumes a paused one.
void castleResumeLooping(ISoundInstance* instance);
// Resumes a paused instance.
void castleResumeSound(ISoundInstance* instance);
void castleStopSound(ISoundInstance* instance);

// One ini file read through the class registry's config reader; every key answers its default
// when the file or the reader is missing.
class cCastleConfig {
public:
    explicit cCastleConfig(const char* path);
    ~cCastleConfig();
    cCastleConfig(const cCastleConfig&) = delete;
    cCastleConfig& operator=(const cCastleConfig&) = delete;
    float getFloat(const char* key, float defaultValue);
    int getInt(const char* key, int defaultValue);
    // The low 8 bits of the integer.
    uint8_t getByte(const char* key, int defaultValue) { return static_cast<uint8_t>(getInt(key, defaultValue)); }

private:
    cConfigReader* reader;
};

// The keys every body sheet's file has: speed (times the difficulty's factor), radius and the
// sheet (frames across and down, frame rate).
template <class T> void castleReadBodyConfig(T* stmp, cCastleConfig& config)
{
    stmp->speed = config.getFloat("speed", 0.0f) * castleSpeedFactor(stmp->difficulty);
    stmp->radius = config.getFloat("radius", 19.0f);
    stmp->animationFramesX = config.getByte("animationFramesX", 0);
    stmp->animationFramesY = config.getByte("animationFramesY", 0);
    stmp->animationFps = config.getFloat("animationFps", 10.0f);
}

// A random first frame of the body sheet, when it has frames: actors of a kind do not move in
// step.
template <class T> void castleRandomBodyFrame(T* stmp)
{
    const uint32_t frames = static_cast<uint32_t>(stmp->animationFramesX) * stmp->animationFramesY;
    if (frames)
        stmp->activeFrameId = static_cast<decltype(stmp->activeFrameId)>(static_cast<uint32_t>(kvRand()) % frames);
}
