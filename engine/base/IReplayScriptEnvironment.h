#pragma once

#include <cstdint>

// What the replay system asks of the script environment made while replays are in use: it
// points parameters at recorded data. An environment that lacks it is recorded but never
// overridden in playback. Recorded data is packed: the pointers need not be aligned.
class IReplayScriptEnvironment {
public:
    // While data is set, reads of the parameter answer those bytes (the parameter's size);
    // NULL ends it. Not for array parameters.
    virtual void setParameterOverride(const char* identifier, void* data) = 0;
    // The same for an array parameter: data holds the elements, nElemPtr their count. NULL and
    // NULL end it.
    virtual void setArrayParameterOverride(const char* identifier, void* data, uint32_t* nElemPtr) = 0;

protected:
    ~IReplayScriptEnvironment() = default;
};
