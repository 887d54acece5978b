#pragma once

#include "engine/game/brastel2/cBrastel2DragonScript.h"
#include "engine/script/IScriptResource.h"

class cBrastel2DragonBoneScriptNativeStruct : public cBrastel2DragonScriptNativeStruct {
public:
    cBrastel2DragonBoneScriptNativeStruct() : cBrastel2DragonScriptNativeStruct("cBrastel2DragonBoneScriptNativeStruct") {}
};

// The bone dragon ("brastel2DragonBoneScript"): no fireballs, but it hunts a drawing player,
// turning toward the player less sharply than the black dragon; otherwise it circles.
class cBrastel2DragonBoneScript : public cBrastel2DragonScript {
public:
    cBrastel2DragonBoneScript()
        : cBrastel2DragonScript("cBrastel2DragonBoneScriptNativeStruct", "ini/config/dragon_bone.ini",
                                brastel2dragon::BONE_STEERING)
    {
    }

protected:
    const char* capturedMessage(const tData*) const override { return "dragonBoneCapturedAtPosition"; }
};

class cBrastel2DragonBoneScriptResource : public IScriptResource {
public:
    cBrastel2DragonBoneScriptResource() : IScriptResource(new cBrastel2DragonBoneScript) {}
};
