#pragma once

#include "engine/script/NativeStruct.h"

class cCindervaleMenuScript;
class cMenuCamera;
class IScriptEnvironment;

// The menu updater's block: the menu script and its environment (filled by the game object when
// both scripts are made) and the menu camera (filled by the updater's init).
class cCindervaleMenuUpdaterScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervaleMenuUpdaterScriptNativeStruct";

    struct tStruct {
        cCindervaleMenuScript* menuScript;
        IScriptEnvironment* menuScriptEnvironment;
        cMenuCamera* menuCamera;
    };

    cCindervaleMenuUpdaterScriptNativeStruct();
};
