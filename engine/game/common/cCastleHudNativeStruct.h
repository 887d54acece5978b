#pragma once

#include "engine/script/NativeStruct.h"

#include <cstddef>

// The script view of a castle game's HUD block. Both games' blocks carry the same run of members
// for the monster description's capture line, the dialog keys and mouse, and the two levels;
// addInputMembers lists that run, in the block's order, for any block that has it.
class cCastleHudNativeStruct : public NativeStruct {
protected:
    using NativeStruct::NativeStruct;

    template <class T> void addInputMembers()
    {
        NATIVE_STRUCT_MEMBER(T, monstDescCapturingLineObject, "IObject*");
        NATIVE_STRUCT_MEMBER(T, monstDescCapturingLineGeometry, "ILineGeometry*");
        NATIVE_STRUCT_MEMBER(T, keyUp, "float");
        NATIVE_STRUCT_MEMBER(T, keyDown, "float");
        NATIVE_STRUCT_MEMBER(T, keyLeft, "float");
        NATIVE_STRUCT_MEMBER(T, keyRight, "float");
        NATIVE_STRUCT_MEMBER(T, keyReturn, "float");
        NATIVE_STRUCT_MEMBER(T, keyEsc, "float");
        NATIVE_STRUCT_MEMBER(T, mousePosX, "float");
        NATIVE_STRUCT_MEMBER(T, mousePosY, "float");
        NATIVE_STRUCT_MEMBER(T, mouseButton0, "float");
        NATIVE_STRUCT_MEMBER(T, lastMousePosX, "float");
        NATIVE_STRUCT_MEMBER(T, lastMousePosY, "float");
        NATIVE_STRUCT_MEMBER(T, lastMouseButton0, "float");
        NATIVE_STRUCT_MEMBER(T, level, "ILevel *");
        NATIVE_STRUCT_MEMBER(T, hudLevel, "ILevel *");
    }
};
