#pragma once

#include "engine/kernel/IConfigResource.h"

// A car's crash-sound speed thresholds, read from "ini\sound.ini" into the "crashSoundSpeedMin"
// member (10 floats) of the car effect script's environment, its base.
class cCindervaleSoundConfigResource : public IConfigResource {
public:
    static constexpr int NUM_THRESHOLDS = 10;

    void load() override;
    // Reports a base that is not a script environment, and keeps it in any case.
    void setBase(IBase* object) override;
    void addBaseNamed(const char* name, IBase* object) override;
    void removeBase(IBase* object) override;
};
