#pragma once

#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

// Describes a script's per-instance record at run time: its members in layout order, each with
// a name, a type text and a size, so that code which does not know the record (menus, HUDs,
// replays, other scripts) can reach every member by name through the script environment.
// Each script has its own descriptor class, named after the script class with NativeStruct
// appended, and registers it with the native-struct container under that name.
//
// Sizes come from the compiler, never from a table: the record is laid out for this build, and
// every alignment gap is listed as a member named "padding", so that the sizes add up to the
// record's size. Some type texts mean something to the environment: "IScript::tArray", "int32"
// and "uint32" (an int32), "float", and "char[N]" (a text of N characters); every other text
// documents an opaque member.
class NativeStruct : public IBase {
public:
    // className names the class in assertions; structSize is the record's size.
    NativeStruct(const char* className, uint32_t structSize);

    virtual uint16_t getMemberCount() { return static_cast<uint16_t>(members.size()); }
    // The three member getters report an index past the count and answer NULL or 0.
    virtual const char* getMemberName(uint16_t index);
    virtual const char* getMemberType(uint16_t index);
    virtual uint32_t getMemberSize(uint16_t index);
    virtual uint32_t getStructSize() { return structSize; }

    static constexpr uint16_t MAX_MEMBERS = UINT16_MAX;

protected:
    // Appends a member after the ones before it.
    void addMember(const char* name, const char* type, uint32_t size);
    // Appends a member of the record at its offset; a gap the record's alignment leaves
    // before it is listed first as a "padding" member.
    void addMember(const char* name, const char* type, size_t offset, size_t size);
    // Lists the gap between the last member and the end of the record as "padding".
    void addTailPadding();

private:
    struct tMember {
        std::string name;
        std::string type;
        uint32_t size;
    };

    bool checkIndex(uint16_t index, const char* operation);
    void addPadding(uint32_t size);

    std::string className;
    std::vector<tMember> members;
    uint32_t memberBytes = 0;
    uint32_t structSize;
};

// Appends a member of a record by its field name, with the compiler's offset and size:
// NATIVE_STRUCT_MEMBER(tRecord, enabled, "uint8").
#define NATIVE_STRUCT_MEMBER(record, member, type) \
    addMember(#member, type, offsetof(record, member), sizeof(record::member))
