#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

// One controllable sound that a game object keeps: a looping hum whose pitch follows a speed,
// an ambience, a sound that starts, pauses and stops. Made by ISound::createSoundInstance
// from a cue name and given back with ISound::releaseSoundInstance.
class ISoundInstance : public IDependencyNode {
public:
    // What setChangeParameter is given: the input kinds of the cue's changes.
    enum tInputKind : int32_t { INPUT_SPEED = 0, INPUT_FORCE = 1, INPUT_RPM = 2, INPUT_TIME = 3 };
    enum tState : int32_t { STATE_PLAYING = 0, STATE_STOPPED = 1, STATE_PAUSED = 2 };
    static constexpr uint16_t NO_VARIABLE = 0xFFFF;

    ISoundInstance() { classId = ClassID::SOUND_INSTANCE; }

    // Feeds a game value through the cue's first change of that input kind.
    virtual void setChangeParameter(int32_t inputKind, float value) = 0;
    virtual void setVolume(float volume) = 0;
    // 0: the wave's own rate; otherwise a change relative to 44100 Hz (-0.5 is half, 1 double).
    virtual void setPitch(float pitch) = 0;
    virtual void setPosition(const float* position) = 0;
    virtual void setVelocity(const float* velocity) = 0;
    virtual void play(const float* position, bool loop) = 0;
    virtual void play(bool loop) = 0;
    virtual void stop() = 0;
    virtual void pause(bool paused) = 0;
    virtual int32_t getState() = 0;
    virtual uint16_t getVariableIndex(const char* name) = 0;
    virtual void setVariableByName(const char* name, float value) = 0;
    virtual void setVariableByIndex(uint16_t index, float value) = 0;
};
