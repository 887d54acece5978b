#pragma once

#include "engine/script/IScript.h"

// What the small modules' scripts share: a link code past the script's lists is reported with
// "nBlocker >= index" or "nDependent >= index" and answered as no link.
class cModuleScript : public IScript {
public:
    uint32_t getBlocker(uint32_t index) override;
    uint32_t getDependent(uint32_t index) override;
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }
};

// The float or int parameter of the name, NULL when the environment lacks it or it is too small.
float* floatParameter(IScriptEnvironment* environment, const char* name);
int32_t* intParameter(IScriptEnvironment* environment, const char* name);
// The pointer held by a pointer parameter, NULL when the parameter is missing or holds none.
template <class T> T* pointerParameter(IScriptEnvironment* environment, const char* name);
