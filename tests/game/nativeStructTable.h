#pragma once

// Checks a parameter block's descriptor against its member table, written with the sizes of a
// 4-byte-pointer build: names and type texts must match in order, pointer members take this
// build's size, and the alignment gaps listed as "padding" close the record exactly.

#include "engine/script/IScript.h"
#include "engine/script/NativeStruct.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <span>

struct tExpectedMember {
    const char* name;
    const char* type;
    uint32_t bytes32; // the size with 4-byte pointers
};

inline uint32_t nativeSize(const tExpectedMember& member)
{
    if (std::strcmp(member.type, "IScript::tArray") == 0)
        return sizeof(IScript::tArray);
    if (std::strchr(member.type, '*'))
        return member.bytes32 / 4 * sizeof(void*);
    return member.bytes32;
}

inline uint32_t tableBytes32(std::span<const tExpectedMember> table)
{
    uint32_t bytes = 0;
    for (const tExpectedMember& member : table)
        bytes += member.bytes32;
    return bytes;
}

inline void expectMembersAreTheTable(NativeStruct& descriptor, std::span<const tExpectedMember> table)
{
    size_t next = 0;
    uint32_t offset = 0;
    for (uint16_t i = 0; i < descriptor.getMemberCount(); i++) {
        const uint32_t size = descriptor.getMemberSize(i);
        offset += size;
        if (std::strcmp(descriptor.getMemberName(i), "padding") == 0 &&
            std::strncmp(descriptor.getMemberType(i), "char[", 5) == 0)
            continue;
        ASSERT_LT(next, table.size()) << descriptor.getMemberName(i);
        const tExpectedMember& expected = table[next++];
        EXPECT_STREQ(descriptor.getMemberName(i), expected.name) << "member " << next - 1;
        EXPECT_STREQ(descriptor.getMemberType(i), expected.type) << expected.name;
        EXPECT_EQ(size, nativeSize(expected)) << expected.name;
    }
    EXPECT_EQ(next, table.size());
    EXPECT_EQ(offset, descriptor.getStructSize());
}
