/*
 * Describes two record layouts to the script system, giving each member's name and type as text.
 * newNativeStruct chooses between them by the struct's name: the giant has its own record, and
 * every other name gets the shared actor record.
 */
#include "engine/game/loading/cBrastel3StandInScripts.h"

#include <cstddef>
#include <cstring>

namespace brastel3StandIn {

cBrastel3GiantScriptNativeStruct::cBrastel3GiantScriptNativeStruct()
    : NativeStruct("cBrastel3GiantScriptNativeStruct", sizeof(tGiantRecord))
{
    // The type strings are not checked against the record, so a changed array size must be changed
    // in both places. With 8-byte pointers the record takes 40 + 64 + 12 + 36 = 152 bytes.
    NATIVE_STRUCT_MEMBER(tGiantRecord, level, "ILevel *");
    NATIVE_STRUCT_MEMBER(tGiantRecord, levelScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(tGiantRecord, object, "IObject*");
    NATIVE_STRUCT_MEMBER(tGiantRecord, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(tGiantRecord, animationNames, "char**");
    NATIVE_STRUCT_MEMBER(tGiantRecord, iniFileName, "char[64]");
    NATIVE_STRUCT_MEMBER(tGiantRecord, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(tGiantRecord, initRotation, "float[9]");
    addTailPadding();
}

cActorNativeStruct::cActorNativeStruct(const char* className) : NativeStruct(className, sizeof(tActorRecord))
{
    NATIVE_STRUCT_MEMBER(tActorRecord, level, "ILevel *");
    NATIVE_STRUCT_MEMBER(tActorRecord, object, "IObject*");
    NATIVE_STRUCT_MEMBER(tActorRecord, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(tActorRecord, initRotation, "float[9]");
    addTailPadding();
}

NativeStruct* newNativeStruct(const char* structName)
{
    // The name must not be NULL. An unknown name is not refused but becomes an actor struct.
    if (std::strcmp(structName, "cBrastel3GiantScriptNativeStruct") == 0)
        return new cBrastel3GiantScriptNativeStruct;
    return new cActorNativeStruct(structName);
}

} // namespace brastel3StandIn
