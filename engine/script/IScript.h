#pragma once

#include "engine/base/IScriptEnvironment.h"
#include "engine/kernel/IBase.h"

#include <cstdint>
#include <vector>

class IDependencyNode;

// A native script class. One script object serves every object that runs it: all state of a
// running instance lives in that instance's environment, which the script creates and deletes.
class IScript : public IBase {
public:
    // Parameter type codes of an environment. Codes 2, 3, 4, 5 and 8 are pointers as well
    // (particle positions, colours and count; values owned elsewhere; car objects).
    enum tParameterType : uint32_t {
        SCRIPT_PARAMETER_ROTATION = 0,   // 3x3 floats, follows the object's transform
        SCRIPT_PARAMETER_POSITION = 1,   // 3 floats, follows the object's transform
        SCRIPT_PARAMETER_INT32 = 6,
        SCRIPT_PARAMETER_FLOAT = 7,
        SCRIPT_PARAMETER_VECTOR = 9,     // 3 floats
        SCRIPT_PARAMETER_MATRIX = 10,    // 3x3 floats
        SCRIPT_PARAMETER_POINTER = 11,
        SCRIPT_PARAMETER_TEXT = 12,      // TEXT_PARAMETER_SIZE characters
        SCRIPT_PARAMETER_STRUCT = 13,    // a native struct, expanded into its members
        SCRIPT_PARAMETER_ARRAY = 14,     // a tArray
        SCRIPT_PARAMETER_UNKNOWN = 15,   // any other struct member; the answer for a missing name
    };
    static constexpr uint32_t TEXT_PARAMETER_SIZE = 128;
    static_assert(SCRIPT_PARAMETER_ARRAY == IScriptEnvironment::PARAMETER_TYPE_ARRAY);

    // What a blocker or dependent code links the script component to.
    enum tLinkCode : uint32_t {
        LINK_TIMER = 0,             // the frame timer root node (blocker)
        LINK_OBJECT = 1,            // the component's object (dependent)
        LINK_INPUT_COMPONENT = 2,   // the object's input component (blocker)
        LINK_USER_DEFINED = 3,      // getUserDefinedBlocker / getUserDefinedDependent of the same index
        LINK_INVALID = 4,
    };

    // An array parameter: the buffer holds nAllocatedElem x elemSize bytes; the script that
    // creates the environment allocates it and frees it when the environment is deleted.
    using tArray = tScriptArray;

    IScript();

    // Without link lists a script has no links: both counts 0, every code LINK_INVALID.
    virtual uint32_t getNumBlockers() { return static_cast<uint32_t>(blockers.size()); }
    virtual uint32_t getNumDependents() { return static_cast<uint32_t>(dependents.size()); }
    virtual uint32_t getBlocker(uint32_t index);
    virtual uint32_t getDependent(uint32_t index);
    virtual IDependencyNode* getUserDefinedBlocker(uint32_t index) { (void)index; return nullptr; }
    virtual IDependencyNode* getUserDefinedDependent(uint32_t index) { (void)index; return nullptr; }
    virtual IScriptEnvironment* createEnvironment() = 0;
    // Deletes the environment under the holder rule (releaseObject).
    virtual void deleteEnvironment(IScriptEnvironment* environment);
    // Non-zero: the script system neither runs nor calls the script.
    virtual int isSuspended() { return 0; }
    virtual void init(IScriptEnvironment* environment) = 0;
    virtual void step(IScriptEnvironment* environment) = 0;
    virtual void kill(IScriptEnvironment* environment) = 0;
    // 1 handled, 0 the script does not know the function (callers pass it on), -1 refused.
    virtual int callFunction(IScriptEnvironment* environment, const char* functionName, const char* parameters) = 0;

protected:
    // What most createEnvironment implementations do: a new environment from the class
    // registry with the script's native struct (registered under structName) as its one
    // parameter, every byte of the struct zero. NULL when no environment factory is installed.
    IScriptEnvironment* createNativeStructEnvironment(const char* structName);

    // Link codes, filled by the constructor of a script class that has links.
    std::vector<uint32_t> blockers;
    std::vector<uint32_t> dependents;
};
