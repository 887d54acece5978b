#pragma once

#include "engine/base/IReplayScriptEnvironment.h"
#include "engine/script/cScriptEnvironment.h"

#include <cstdint>
#include <vector>

// The environment made while replays are in use. The replay system points parameters at
// recorded data; while a parameter is overridden, its value in the block is the recorded one:
// copied when the override is set (the replay system sets it again every frame) and again at
// every commit, so the script reads the recorded value in place whatever it wrote last frame.
class cReplayScriptEnvironment : public cScriptEnvironment, public IReplayScriptEnvironment {
public:
    cReplayScriptEnvironment();

    void setParameterOverride(const char* identifier, void* data) override;
    void setArrayParameterOverride(const char* identifier, void* data, uint32_t* nElemPtr) override;

    bool isOverridden(const char* identifier) const;

protected:
    const char* getClassName() override { return "cReplayScriptEnvironment"; }
    void applyOverrides() override;

private:
    struct tOverride {
        uint32_t parameter;
        const uint8_t* data;
        // Set for an array parameter. Frame data is packed: neither pointer is aligned.
        const uint8_t* nElemPtr;
    };

    void removeOverride(uint32_t parameter);
    void applyOverride(const tOverride& override);

    std::vector<tOverride> overrides;
};

// Factory of SCRIPT_ENVIRONMENT while replays are in use.
IBase* newReplayScriptEnvironment();
