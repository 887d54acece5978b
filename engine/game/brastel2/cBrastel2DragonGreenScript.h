#pragma once

#include "engine/game/brastel2/cBrastel2DragonScript.h"
#include "engine/script/IScriptResource.h"

class cBrastel2DragonGreenScriptNativeStruct : public cBrastel2DragonScriptNativeStruct {
public:
    cBrastel2DragonGreenScriptNativeStruct() : cBrastel2DragonScriptNativeStruct("cBrastel2DragonGreenScriptNativeStruct") {}
};

// The green dragon ("brastel2DragonGreenScript"), and with the same code the red one (an object
// whose name contains "dragon_red"): it circles through the field and never steers or shoots.
class cBrastel2DragonGreenScript : public cBrastel2DragonScript {
public:
    cBrastel2DragonGreenScript()
        : cBrastel2DragonScript("cBrastel2DragonGreenScriptNativeStruct", "ini/config/dragon_green.ini", 0.0f)
    {
    }

protected:
    const char* capturedMessage(const tData* stmp) const override;
};

class cBrastel2DragonGreenScriptResource : public IScriptResource {
public:
    cBrastel2DragonGreenScriptResource() : IScriptResource(new cBrastel2DragonGreenScript) {}
};
