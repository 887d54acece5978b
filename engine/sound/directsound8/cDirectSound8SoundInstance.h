#pragma once

#include "engine/sound/ISoundInstance.h"
#include "engine/sound/cSoundXmlLoader.h"

#include <atomic>
#include <string>

namespace platform {
struct tSoundBuffer;
}

// A sound instance with a duplicate of its cue's wave of its own, the cue's volume and the
// cue's parameter changes. The sound system fills it in after the registry has made it.
class cDirectSound8SoundInstance : public ISoundInstance {
public:
    static constexpr float PITCH_BASE_FREQUENCY = 44100.0f;

    cDirectSound8SoundInstance();
    ~cDirectSound8SoundInstance() override;

    bool resolve() override;

    void setChangeParameter(int32_t inputKind, float value) override;
    void setVolume(float volume) override;
    void setPitch(float pitch) override;
    void setPosition(const float* position) override;
    void setVelocity(const float* velocity) override;
    void play(const float* position, bool loop) override;
    void play(bool loop) override;
    void stop() override;
    void pause(bool paused) override;
    int32_t getState() override;
    uint16_t getVariableIndex(const char* name) override;
    void setVariableByName(const char* name, float value) override;
    void setVariableByIndex(uint16_t index, float value) override;

    // The buffer frequency for a pitch: (pitch + 1) x 44100 Hz within 100 .. 200000, NaN 100,
    // truncated; pitch 0 is the wave's own rate (0).
    static uint32_t pitchToFrequency(float pitch);

    std::string cueName;
    platform::tSoundBuffer* soundBuffer = nullptr;
    // Into the cue table of the sound system's loader; NULL when the name is not a cue.
    const cSoundXmlLoader::tCue* cue = nullptr;
    float volume = 1.0f;
    bool looping = false;

private:
    static std::atomic<bool> positionReported;
    static std::atomic<bool> velocityReported;
    void prepareForPlaying();
};

// Factory of SOUND_INSTANCE.
IBase* newDirectSound8SoundInstance();
