/*
 * Casts the kernel's SOUND instance; NULL when it lacks the interface.
 */
#include "engine/base/ISoundVolume.h"

#include "engine/kernel/cKernel.h"

ISoundVolume* getSoundVolume()
{
    return gKernel ? dynamic_cast<ISoundVolume*>(gKernel->instance(ClassID::SOUND)) : nullptr;
}
