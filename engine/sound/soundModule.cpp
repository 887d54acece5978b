/*
 * Registers the two sound factories with the kernel and removes them again, doing nothing while
 * there is no kernel; preparing the device bypasses the kernel.
 */
#include "engine/sound/soundModule.h"

#include "engine/kernel/cKernel.h"
#include "engine/sound/directsound8/cDirectSound8Sound.h"
#include "engine/sound/directsound8/cDirectSound8SoundInstance.h"
#include "platform/sound/platformSound.h"

void installSoundModule()
{
    if (!gKernel)
        return;
    gKernel->install(ClassID::SOUND, newDirectSound8Sound, true);
    gKernel->install(ClassID::SOUND_INSTANCE, newDirectSound8SoundInstance, false);
}

void prepareSoundModule()
{
    platform::prepareSoundDevice();
}

void uninstallSoundModule()
{
    if (!gKernel)
        return;
    // Removed in the reverse of the install order.
    gKernel->uninstall(ClassID::SOUND_INSTANCE);
    gKernel->uninstall(ClassID::SOUND);
}
