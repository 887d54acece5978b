#pragma once

#include <cstdint>

class ISound;
class ISoundInstance;

// A car's engine hum: two looping sound instances whose "rpm" and "load" variables follow the
// engine's rpm ratio, smoothed, and a load that rises with the rpm's climb and the throttle. The
// heard rpm also goes to each cue's rpm change, which sets the hum's pitch.
class cCindervaleCarEngineSound {
public:
    cCindervaleCarEngineSound(ISound* sound, const char* firstCue, const char* secondCue);
    // Stops and gives back both instances.
    ~cCindervaleCarEngineSound();

    // x: the engine's rpm ratio this frame; dt: the frame's seconds.
    void update(float x, float dt);
    void setPosition(const float* position);
    void setVolume(float volume);
    void play();
    void pause(bool paused);

    ISoundInstance* first = nullptr;
    ISoundInstance* second = nullptr;
    float rpm = 0.0f;
    float load = 0.0f;
    float engineSoundRpmMin = 0.0f;
    float engineSoundRpmMax = 1.0f;
    float rpmSmooth = 0.1f;
    float loadSmooth = 0.05f;
    float negLoadSmooth = 0.05f;
    float loadScale = 10.0f;
    float previousDelta = 0.0f;
    float gasPedal = 0.0f;

private:
    ISound* sound;
    // The first instance's variables; the second is set by the same indices.
    uint16_t rpmIndex = 0xFFFF;
    uint16_t loadIndex = 0xFFFF;
};
