#include "engine/game/brastel/brastelMenuPages.h"

#include "engine/base/ILevel.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/cKernel.h"

void setUvV(cUvData* uvData, float v)
{
    if (uvData)
        uvData->offset[1] = v;
}

IObject* menuLevelObject(IScriptEnvironment* environment, const char* name)
{
    ILevel* level = valueOf<ILevel*>(environment, "level");
    return level && name ? level->getObjectByName(name) : nullptr;
}

int32_t& intOf(IScriptEnvironment* environment, const char* name)
{
    // Zeroed on every miss, so a value written after one miss is not read back at the next.
    static int32_t scratch;
    int32_t* value = parameterOf<int32_t>(environment, name);
    return value ? *value : (scratch = 0);
}

float& floatOf(IScriptEnvironment* environment, const char* name)
{
    static float scratch;
    float* value = parameterOf<float>(environment, name);
    return value ? *value : (scratch = 0.0f);
}
