/*
 * Finds waves by name in two parallel lists, waves and names, while madeWaves separately records
 * which of them the bank must delete. getWave fills all three, addWave only the first two.
 */
#include "engine/base/cWaveBank.h"

#include "engine/base/cFileWave.h"

#include <algorithm>
#include <new>

cWaveBank::cWaveBank()
{
    classId = ClassID::WAVE_BANK;
}

cWaveBank::~cWaveBank()
{
    for (cFileWave* wave : madeWaves)
        delete wave;
}

cFileWave* cWaveBank::getWave(const char* name)
{
    if (!name)
        return nullptr;
    for (size_t i = 0; i < names.size(); ++i)
        if (names[i] == name)
            return waves[i];
    cFileWave* wave = new cFileWave;
    wave->setFileName(name);
    madeWaves.push_back(wave);
    addWave(wave, name);
    return wave;
}

void cWaveBank::addWave(cFileWave* wave, const char* name)
{
    waves.push_back(wave);
    names.emplace_back(name ? name : "");
}

void cWaveBank::removeWave(cFileWave* wave)
{
    for (size_t i = 0; i < waves.size(); ++i) {
        if (waves[i] != wave)
            continue;
        waves[i] = waves.back();
        names[i] = std::move(names.back());
        waves.pop_back();
        names.pop_back();
        // Once out of madeWaves, the wave is no longer deleted by the destructor; for one that
        // came through addWave nothing is erased here.
        madeWaves.erase(std::remove(madeWaves.begin(), madeWaves.end(), wave), madeWaves.end());
        return;
    }
}

IBase* newWaveBank()
{
    return new (std::nothrow) cWaveBank;
}
