/*
 * Makes environments for a script without behaviour, warning once per script object however many
 * environments are created.
 */
#include "engine/game/common/cCastlePendingScript.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/cNativeStructContainer.h"

cCastlePendingScript::cCastlePendingScript(const char* scriptName, const char* structName)
    : scriptName(scriptName ? scriptName : ""), structName(structName ? structName : "")
{
}

IScriptEnvironment* cCastlePendingScript::createEnvironment()
{
    if (!reported) {
        LOG_WRN(GAME, "<%s> is not built: its objects run without it.", scriptName.c_str());
        reported = true;
    }
    auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    // The struct is looked up before it is asked for; when it is not registered, a plain script
    // environment is made instead, so loading can go on.
    if (!structName.empty() && container && container->findStruct(structName.c_str()))
        return createNativeStructEnvironment(structName.c_str());
    return kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
}
