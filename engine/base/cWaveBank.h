#pragma once

#include "engine/kernel/IBase.h"

#include <string>
#include <vector>

class cFileWave;

// Wave objects by file name, so that every user of a sound file shares one copy. The kernel
// singleton of WAVE_BANK.
class cWaveBank : public IBase {
public:
    cWaveBank();
    // Deletes the waves the bank made itself (getWave) and still holds; waves handed to addWave
    // stay their giver's.
    ~cWaveBank() override;

    // The wave of that exact name; without one, a new wave of that file name (not loaded yet),
    // which the bank owns.
    virtual cFileWave* getWave(const char* name);
    virtual void addWave(cFileWave* wave, const char* name);
    // The last entry takes the removed one's place; the wave is not deleted (whoever removes
    // a wave the bank made takes it).
    virtual void removeWave(cFileWave* wave);

    std::vector<cFileWave*> waves;
    std::vector<std::string> names;

private:
    std::vector<cFileWave*> madeWaves;
};

// Factory of WAVE_BANK.
IBase* newWaveBank();
