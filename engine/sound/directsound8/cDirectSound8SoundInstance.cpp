/*
 * Plays one sound through its own platform buffer, with the volume, pitch and input-driven changes
 * of a cue applied on top. The methods take the cue and the buffer as already set; most work
 * without a cue, and the destructor releases the buffer. Each start goes through
 * prepareForPlaying, which restores a lost buffer and recomputes the volume, then rewinds and
 * plays. Stopped and paused are not stored anywhere: getState reads them back from the buffer's
 * status and position, so stop must rewind and pause must not.
 */
#include "engine/sound/directsound8/cDirectSound8SoundInstance.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/sound/directsound8/cDirectSound8Sound.h"
#include "platform/sound/platformSound.h"

#include <new>

namespace {

// A failed call is only logged and the method carries on. The do/while wrapper makes the macro a
// single statement, so it can stand in an unbraced if.
#define SOUND_CHECK(call) \
    do { if (!(call)) LOG_ASSERT_TEXT(SOUND, "SUCCEEDED(hr)"); } while (0)

// Null without a kernel or when the registered object is no ISound, so callers must test the
// result.
ISound* soundSystem()
{
    return gKernel ? dynamic_cast<ISound*>(gKernel->get(ClassID::SOUND)) : nullptr;
}

} // namespace

cDirectSound8SoundInstance::cDirectSound8SoundInstance()
{
    classId = ClassID::SOUND_INSTANCE;
}

cDirectSound8SoundInstance::~cDirectSound8SoundInstance()
{
    platform::releaseSoundBuffer(soundBuffer);
}

bool cDirectSound8SoundInstance::resolve()
{
    valid = 1;
    return true;
}

// Maps a game input linearly onto volume or pitch. With inputs 0 to 100 and outputs 0 to 1, a
// value of 25 gives 0.25, and 150 is first held to 100 and gives 1.
void cDirectSound8SoundInstance::setChangeParameter(int32_t inputKind, float value)
{
    if (!cue)
        return;
    for (const cSoundXmlLoader::tChange& change : cue->changes) {
        if (change.inputKind != inputKind)
            continue;
        float x = value;
        if (x < change.inputMin)
            x = change.inputMin;
        if (x > change.inputMax)
            x = change.inputMax;
        // Equal input bounds make this NaN, which both outputs turn into their lowest setting.
        const float y = (x - change.inputMin) / (change.inputMax - change.inputMin) *
                            (change.outputMax - change.outputMin) +
                        change.outputMin;
        if (change.outputKind == cSoundXmlLoader::OUTPUT_VOLUME)
            setVolume(y);
        else if (change.outputKind == cSoundXmlLoader::OUTPUT_PITCH)
            setPitch(y);
        // The first change with this input kind wins; later ones for the same input are ignored.
        return;
    }
}

void cDirectSound8SoundInstance::setVolume(float newVolume)
{
    // Kept before any scaling, so that prepareForPlaying can pass it in again without applying the
    // cue and system volumes twice.
    volume = newVolume;
    float gain = newVolume;
    if (cue)
        gain *= cue->volume;
    // The gains multiply: 0.5 here, 0.5 in the cue and 1 for both system volumes give 0.25, which
    // attenuation turns into -1204.
    if (ISound* sound = soundSystem())
        gain *= sound->getVolume(ISound::VOLUME_GLOBAL, nullptr) * sound->getVolume(ISound::VOLUME_FX, nullptr);
    SOUND_CHECK(platform::setSoundBufferVolume(soundBuffer, cDirectSound8Sound::attenuation(gain)));
}

// Pitch 0 keeps the wave's own rate. Any other pitch scales the fixed base frequency: 1 doubles
// it, -0.5 halves it, and -1 or less ends at the minimum.
uint32_t cDirectSound8SoundInstance::pitchToFrequency(float pitch)
{
    if (pitch == 0.0f)
        return platform::SOUND_FREQUENCY_ORIGINAL;
    return static_cast<uint32_t>(clampFloat((pitch + 1.0f) * PITCH_BASE_FREQUENCY,
                                            static_cast<float>(platform::SOUND_FREQUENCY_MIN),
                                            static_cast<float>(platform::SOUND_FREQUENCY_MAX)));
}

void cDirectSound8SoundInstance::setPitch(float pitch)
{
    SOUND_CHECK(platform::setSoundBufferFrequency(soundBuffer, pitchToFrequency(pitch)));
}

// Positions and velocities come every frame, for every sound a game keeps: their lack of support
// is said once in the program's life, which every instance would only repeat.
std::atomic<bool> cDirectSound8SoundInstance::positionReported{false};
std::atomic<bool> cDirectSound8SoundInstance::velocityReported{false};

void cDirectSound8SoundInstance::setPosition(const float* position)
{
    (void)position;
    // The exchange sets the flag and returns its old value in one step, so only one caller logs
    // even when threads race. The pointer is never read.
    if (!positionReported.exchange(true))
        LOG_ASSERT_TEXT(SOUND, "setPosition: positioned (3-D) sound is not supported");
}

void cDirectSound8SoundInstance::setVelocity(const float* velocity)
{
    (void)velocity;
    if (!velocityReported.exchange(true))
        LOG_ASSERT_TEXT(SOUND, "setVelocity: positioned (3-D) sound is not supported");
}

void cDirectSound8SoundInstance::prepareForPlaying()
{
    // Every play keeps the wave chosen at creation: a new random choice is not made.
    if (cue && cue->nRandom())
        LOG_ASSERT_TEXT(SOUND, "cue->nRandom() == 0 (a cue's random wave is chosen once, at creation)");
    if (!KV_ASSERT(SOUND, soundBuffer != NULL))
        return;
    uint32_t status = 0;
    platform::getSoundBufferStatus(soundBuffer, status);
    if (status & platform::SOUND_STATUS_BUFFERLOST)
        platform::restoreSoundBuffer(soundBuffer);
    // The global and fx volumes may have changed since.
    setVolume(volume);
}

void cDirectSound8SoundInstance::play(const float* position, bool loop)
{
    prepareForPlaying();
    // Remembered for pause(false), which has no loop argument of its own.
    looping = loop;
    setPosition(position);
    SOUND_CHECK(platform::setSoundBufferPosition(soundBuffer, 0));
    SOUND_CHECK(platform::playSoundBuffer(soundBuffer, loop));
}

void cDirectSound8SoundInstance::play(bool loop)
{
    prepareForPlaying();
    looping = loop;
    SOUND_CHECK(platform::setSoundBufferPosition(soundBuffer, 0));
    SOUND_CHECK(platform::playSoundBuffer(soundBuffer, loop));
}

void cDirectSound8SoundInstance::stop()
{
    if (!KV_ASSERT(SOUND, soundBuffer != NULL))
        return;
    SOUND_CHECK(platform::stopSoundBuffer(soundBuffer));
    // Without this rewind getState would report the sound as paused.
    SOUND_CHECK(platform::setSoundBufferPosition(soundBuffer, 0));
}

void cDirectSound8SoundInstance::pause(bool paused)
{
    if (paused) {
        SOUND_CHECK(platform::stopSoundBuffer(soundBuffer));
        return;
    }
    uint32_t status = 0;
    platform::getSoundBufferStatus(soundBuffer, status);
    if (status & platform::SOUND_STATUS_BUFFERLOST)
        platform::restoreSoundBuffer(soundBuffer);
    // No rewind here: playback goes on from where the pause left it, looping as the last play
    // asked.
    SOUND_CHECK(platform::playSoundBuffer(soundBuffer, looping));
}

int32_t cDirectSound8SoundInstance::getState()
{
    uint32_t status = 0;
    uint32_t position = 0;
    SOUND_CHECK(platform::getSoundBufferStatus(soundBuffer, status));
    if (status & platform::SOUND_STATUS_PLAYING)
        return STATE_PLAYING;
    SOUND_CHECK(platform::getSoundBufferPosition(soundBuffer, position));
    // A sound paused before it has moved off position 0 therefore counts as stopped.
    return position == 0 ? STATE_STOPPED : STATE_PAUSED;
}

uint16_t cDirectSound8SoundInstance::getVariableIndex(const char* name)
{
    KV_ASSERT(SOUND, name != NULL);
    // Every name gets this answer, since instances carry no variables.
    return NO_VARIABLE;
}

void cDirectSound8SoundInstance::setVariableByName(const char* name, float value)
{
    (void)value;
    KV_ASSERT(SOUND, name != NULL);
    LOG_ASSERT_TEXT(SOUND, "setVariableByName: an instance has no variables of its own");
}

void cDirectSound8SoundInstance::setVariableByIndex(uint16_t index, float value)
{
    (void)value;
    KV_ASSERT(SOUND, index != 0xffff);
    LOG_ASSERT_TEXT(SOUND, "setVariableByIndex: an instance has no variables of its own");
}

IBase* newDirectSound8SoundInstance()
{
    // When memory runs out the caller gets null instead of an exception.
    return new (std::nothrow) cDirectSound8SoundInstance;
}
