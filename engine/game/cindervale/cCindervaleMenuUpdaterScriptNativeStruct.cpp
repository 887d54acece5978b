/*
 * Registers the updater block's three pointers by name and type text, in the order tStruct
 * declares them, then adds the tail padding.
 */
#include "engine/game/cindervale/cCindervaleMenuUpdaterScriptNativeStruct.h"

#include <cstddef>

cCindervaleMenuUpdaterScriptNativeStruct::cCindervaleMenuUpdaterScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, menuScript, "class cCindervaleMenuScript *");
    NATIVE_STRUCT_MEMBER(T, menuScriptEnvironment, "class IScriptEnvironment *");
    NATIVE_STRUCT_MEMBER(T, menuCamera, "class ICameraMenu *");
    addTailPadding();
}
