#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

// An array parameter as the environment's block holds it: the owning script allocates
// nAllocatedElem x elemSize bytes at data, of which nElem elements are in use. Scripts know it
// as IScript::tArray.
struct tScriptArray {
    void* data;
    uint32_t nElem;
    uint32_t nAllocatedElem;
    uint32_t elemSize;
};

// The named, typed parameters of one running script, in one block of memory, with a copy of
// the block as it was at the last commit so that callers can ask what changed. Type codes are
// IScript::tParameterType (6 int32, 7 float, 12 text of 128 characters, 15 none: the answer
// for a missing name). Names are compared exactly; the first parameter of a name wins.
// A pointer into the block stays valid only until the next addParameter. Objects and the game
// server read it; the script system's environment implements it.
class IScriptEnvironment : public IBase {
public:
    // The type code of an array parameter (a tScriptArray).
    static constexpr uint32_t PARAMETER_TYPE_ARRAY = 14;

    IScriptEnvironment() { classId = ClassID::SCRIPT_ENVIRONMENT; }

    virtual uint32_t getParameterCount() = 0;
    // SCRIPT_PARAMETER_UNKNOWN (15) when there is no parameter of that name.
    virtual uint32_t getParameterType(const char* name) = 0;
    virtual uint32_t getParameterTypeAt(uint32_t index) = 0;
    virtual void* getParameterAt(uint32_t index) = 0;
    // Pointer to the parameter's value inside the block, NULL when absent. A native struct's
    // own name points to its first member, so to the whole record.
    virtual void* getParameter(const char* name) = 0;
    // Size in bytes, 0 when absent and for a native struct's own name.
    virtual uint32_t getParameterSize(const char* name) = 0;
    virtual void addParameter(uint32_t type, const char* name) = 0;
    // Whether the value differs from the one at the last commit.
    virtual bool isChanged(const char* name) = 0;
    virtual bool isChanged(uint32_t index) = 0;
    virtual bool hasParameter(const char* name) = 0;
    // The current values become the previous ones.
    virtual void commit() = 0;
};
