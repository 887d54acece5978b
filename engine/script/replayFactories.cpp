/*
 * Points two of the kernel's factory entries at replay constructors; objects already made stay as
 * they are.
 */
#include "engine/script/replayFactories.h"

#include "engine/base/cReplayTransform.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/cReplayScriptEnvironment.h"

void useReplayTransforms()
{
    // Without a kernel the request is dropped, not deferred.
    if (gKernel)
        gKernel->factory(ClassID::TRANSFORM) = newReplayTransform;
}

void useReplayScriptEnvironments()
{
    if (gKernel)
        gKernel->factory(ClassID::SCRIPT_ENVIRONMENT) = newReplayScriptEnvironment;
}
