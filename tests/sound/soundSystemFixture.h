#pragma once

#include "engine/sound/directsound8/cDirectSound8Sound.h"
#include "engine/sound/directsound8/cDirectSound8SoundInstance.h"
#include "platform/sound/platformSound.h"

#include "soundTestKernel.h"
#include "support/soundSignals.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// A sound system on a loopback device, registered in a registry of its own with the sound
// instance factory, its sound folder a fresh temporary folder. Tests write their files with
// write(), then call start().
class SoundSystemTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        env.kernel.factory(ClassID::SOUND_INSTANCE) = newDirectSound8SoundInstance;
        sound = std::make_unique<cDirectSound8Sound>();
        env.kernel.instance(ClassID::SOUND) = sound.get();
        sound->setSoundDirectory(env.tmp.path.c_str());
    }
    void TearDown() override
    {
        // Ends the music thread before the registry word goes.
        sound.reset();
        env.kernel.instance(ClassID::SOUND) = nullptr;
    }

    void write(const std::string& name, const std::string& bytes) { env.tmp.write(name, bytes); }
    void start()
    {
        sound->init();
        ASSERT_TRUE(sound->initialized);
    }
    std::vector<float> render(int frames) { return soundSignals::render(sound->device, frames); }

    soundSignals::cLoopbackOutput loopback;
    cSoundTestKernel env;
    std::unique_ptr<cDirectSound8Sound> sound;
};
