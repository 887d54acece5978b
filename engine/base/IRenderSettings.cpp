/*
 * Casts the kernel's RENDER instance; NULL when it lacks the interface.
 */
#include "engine/base/IRenderSettings.h"

#include "engine/kernel/cKernel.h"

IRenderSettings* getRenderSettings()
{
    return gKernel ? dynamic_cast<IRenderSettings*>(gKernel->instance(ClassID::RENDER)) : nullptr;
}
