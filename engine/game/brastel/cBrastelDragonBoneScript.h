#pragma once

#include "engine/game/brastel/cBrastelDragonGreenScript.h"

// The bone dragon's block has the green dragon's members under its own struct name.
class cBrastelDragonBoneScriptNativeStruct : public cBrastelDragonGreenScriptNativeStruct {
public:
    cBrastelDragonBoneScriptNativeStruct() : cBrastelDragonGreenScriptNativeStruct("cBrastelDragonBoneScriptNativeStruct") {}
};

// The green dragon that turns toward the player, at 3.5 times its turning speed, while the
// player draws a line; caught, it reports "dragonBoneCapturedAtPosition".
class cBrastelDragonBoneScript : public cBrastelDragonGreenScript {
public:
    static constexpr float HOMING = CASTLE_BONE_DRAGON_STEERING;
    static constexpr const char* CONFIG_FILE = "ini/config/dragon_bone.ini";

    cBrastelDragonBoneScript()
        : cBrastelDragonGreenScript("cBrastelDragonBoneScriptNativeStruct", CONFIG_FILE,
                                    "dragonBoneCapturedAtPosition", HOMING)
    {
    }

    static tData* dataOf(IScriptEnvironment* environment);
};

class cBrastelDragonBoneScriptResource : public IScriptResource {
public:
    cBrastelDragonBoneScriptResource() : IScriptResource(new cBrastelDragonBoneScript) {}
};
