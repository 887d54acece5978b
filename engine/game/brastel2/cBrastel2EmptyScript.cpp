/*
 * Supplies a plain script environment without any native struct block.
 */
#include "engine/game/brastel2/cBrastel2EmptyScript.h"

#include "engine/kernel/cKernel.h"

IScriptEnvironment* cBrastel2EmptyScript::createEnvironment()
{
    return kernelNew<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT);
}
