#pragma once

#include "engine/base/IScriptEnvironment.h"

#include <cstdint>
#include <string>
#include <vector>

// The standard environment: one entry per parameter in the order of addition (type, offset
// into the block, size, name), the current block and the block as it was at the last commit.
//
// Layout for this build: each parameter starts at its own alignment (pointers and arrays on 8
// bytes, a native struct on 16, everything else on 4), so that scripts can use their record
// and pointer members in place. A native struct's members follow one another exactly as its
// member table says. New bytes of both blocks start zero.
class cScriptEnvironment : public IScriptEnvironment {
public:
    cScriptEnvironment();

    uint32_t getParameterCount() override { return static_cast<uint32_t>(parameters.size()); }
    uint32_t getParameterType(const char* name) override;
    uint32_t getParameterTypeAt(uint32_t index) override;
    void* getParameterAt(uint32_t index) override;
    void* getParameter(const char* name) override;
    uint32_t getParameterSize(const char* name) override;
    void addParameter(uint32_t type, const char* name) override;
    // A name that is not a parameter answers false.
    bool isChanged(const char* name) override;
    bool isChanged(uint32_t index) override;
    bool hasParameter(const char* name) override { return findParameter(name) >= 0; }
    void commit() override;

    uint32_t getBlockSize() const { return static_cast<uint32_t>(currentBlock.size()); }
    uint32_t getParameterOffsetAt(uint32_t index) const;
    uint32_t getParameterSizeAt(uint32_t index) const;

    // Size in bytes of a parameter added directly with this type code.
    static uint32_t getTypeSize(uint32_t type);
    static bool isPointerType(uint32_t type);
    // The code a native-struct member gets from its type text.
    static uint32_t getMemberTypeCode(const char* typeText);

protected:
    struct tParameter {
        uint32_t type;
        uint32_t offset;
        uint32_t size;
        std::string name;
    };

    // The class name under which addParameter reports a duplicate name.
    virtual const char* getClassName() { return "cScriptEnvironment"; }
    // Runs at the start of every commit, before the current values become the previous ones:
    // where the replay environment copies recorded values into the parameters it overrides.
    virtual void applyOverrides() {}

    // The index of the first parameter of the name, -1 when there is none.
    int32_t findParameter(const char* name) const;
    uint8_t* valueAt(const tParameter& parameter) { return currentBlock.data() + parameter.offset; }

    std::vector<tParameter> parameters;
    std::vector<uint8_t> currentBlock;
    std::vector<uint8_t> previousBlock;

private:
    void appendParameter(uint32_t type, const char* name, uint32_t size, uint32_t alignment);
    void addNativeStructMembers(const char* name);
};
