/*
 * Describes the message box block to NativeStruct, field by field in the order tStruct declares
 * them, under the block's name and the size of the struct. The list is kept by hand, so a field
 * added, moved or retyped in the struct needs the same change here.
 */
#include "engine/game/cindervale/cCindervaleMessageBoxScriptNativeStruct.h"

#include <cstddef>

cCindervaleMessageBoxScriptNativeStruct::cCindervaleMessageBoxScriptNativeStruct() : NativeStruct(NAME, sizeof(tStruct))
{
    using T = tStruct;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, inputComponent, "cCindervaleGameWindowScriptInputComponent*");
    NATIVE_STRUCT_MEMBER(T, hudScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, loopScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, keyReturn, "float");
    NATIVE_STRUCT_MEMBER(T, showNextLineTime, "float");
    // The type is plain text that the compiler does not check against the struct; the field itself
    // takes 7 * 128 = 896 bytes.
    NATIVE_STRUCT_MEMBER(T, messageText, "char[NUM_MESSAGEBOX_LINES][128]");
    NATIVE_STRUCT_MEMBER(T, tutorial_text_0, "void*");
    NATIVE_STRUCT_MEMBER(T, tutorial_text_1, "void*");
    NATIVE_STRUCT_MEMBER(T, tutorial_text_2, "void*");
    NATIVE_STRUCT_MEMBER(T, tutorial_text_3, "void*");
    NATIVE_STRUCT_MEMBER(T, tutorial_text_4, "void*");
    NATIVE_STRUCT_MEMBER(T, tutorial_text_5, "void*");
    NATIVE_STRUCT_MEMBER(T, tutorial_text_6, "void*");
    NATIVE_STRUCT_MEMBER(T, inputComponentIndex, "uint8");
    NATIVE_STRUCT_MEMBER(T, visible, "uint8");
    NATIVE_STRUCT_MEMBER(T, lastVisible, "uint8");
    NATIVE_STRUCT_MEMBER(T, padding, "char[1]");
    // With 8-byte pointers the listed members end at byte 996 while sizeof(tStruct) is 1000, so
    // the last four bytes belong to no member above.
    addTailPadding();
}
