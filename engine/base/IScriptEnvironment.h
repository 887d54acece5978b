#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

// The named parameter block of one running script, as far as objects read it. The script
// system's environment implements it and adds the rest of its operations.
class IScriptEnvironment : public IBase {
public:
    // Pointer to the parameter's value inside the block, NULL when absent.
    virtual void* getParameter(const char* name) = 0;
    // Size in bytes, 0 when absent.
    virtual uint32_t getParameterSize(const char* name) = 0;
};
