/*
 * Drives a car's engine hum through up to two sound instances. The constructor creates them and
 * looks up the variable indices, update() smooths the rpm ratio and the load from frame to frame
 * and sends them on, and the destructor stops and releases both. Either instance may be null, so
 * each loop over the pair skips the null ones.
 */
#include "engine/game/cindervale/cCindervaleCarEngineSound.h"

#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <initializer_list>

cCindervaleCarEngineSound::cCindervaleCarEngineSound(ISound* i_sound, const char* firstCue, const char* secondCue)
    : sound(i_sound)
{
    // Without a sound system both instances keep their null initialisers, and the other methods
    // then do nothing.
    if (!sound)
        return;
    first = firstCue ? sound->createSoundInstance(firstCue) : nullptr;
    second = secondCue ? sound->createSoundInstance(secondCue) : nullptr;
    if (first) {
        rpmIndex = first->getVariableIndex("rpm");
        loadIndex = first->getVariableIndex("load");
    }
    // The intermediate-render manager of the debug plot is not part of this engine: no plot.
}

cCindervaleCarEngineSound::~cCindervaleCarEngineSound()
{
    for (ISoundInstance* instance : {first, second}) {
        if (!instance)
            continue;
        // Stopped before the release, since the pointer is not used after it is given back.
        instance->stop();
        if (sound)
            sound->releaseSoundInstance(instance);
    }
}

void cCindervaleCarEngineSound::update(float x, float dt)
{
    // The load chases the scaled gap between the new ratio and the smoothed one. With x 0.7, rpm
    // 0.5 and loadScale 10, a is 2, and a load of 0 moves to 0.1 at loadSmooth 0.05.
    const float a = (x - rpm) * loadScale;
    if (a > 0.0f || gasPedal != 0.0f) {
        load = (a - load) * loadSmooth + load;
        if (gasPedal != 0.0f && load < 0.0f)
            load = -load;
    } else {
        load = (a - load) * negLoadSmooth + load;
    }
    float sum = previousDelta + dt;
    // Keeps the division below off zero when this frame and the one before both took no time.
    if (sum == 0.0f)
        sum = 1e-5f;
    // The step is weighted by the previous frame's share of both frames. Two equal frames give
    // 0.5, so an rpmSmooth of 0.1 closes 5% of the gap; on the first update previousDelta is 0 and
    // rpm stays put.
    rpm += (x - rpm) * (previousDelta / sum) * rpmSmooth;
    previousDelta = dt;
    const float heard = engineSoundRpmMin + (engineSoundRpmMax - engineSoundRpmMin) * rpm;
    for (ISoundInstance* instance : {first, second}) {
        if (!instance)
            continue;
        // Cues without the two variables are driven through their rpm change (its pitch).
        if (loadIndex != ISoundInstance::NO_VARIABLE)
            instance->setVariableByIndex(loadIndex, load);
        if (rpmIndex != ISoundInstance::NO_VARIABLE)
            instance->setVariableByIndex(rpmIndex, heard);
        instance->setChangeParameter(ISoundInstance::INPUT_RPM, heard);
    }
}

void cCindervaleCarEngineSound::setPosition(const float* position)
{
    for (ISoundInstance* instance : {first, second})
        if (instance)
            instance->setPosition(position);
}

void cCindervaleCarEngineSound::setVolume(float volume)
{
    for (ISoundInstance* instance : {first, second})
        if (instance)
            instance->setVolume(volume);
}

void cCindervaleCarEngineSound::play()
{
    for (ISoundInstance* instance : {first, second})
        if (instance)
            instance->play(true);
}

void cCindervaleCarEngineSound::pause(bool paused)
{
    for (ISoundInstance* instance : {first, second})
        if (instance)
            instance->pause(paused);
}
