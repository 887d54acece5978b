/*
 * Answers the sound interface with empty bodies and fixed values, and keeps no state, so what a
 * setter is given never shows in a getter.
 */
#pragma once

// A sound system that does nothing: tests derive from it and override only the calls they watch.

#include "engine/sound/ISound.h"

class cNullSound : public ISound {
public:
    void setSoundDirectory(const char*) override {}
    void setSoundBank(cSoundBank*) override {}
    // Null even after setSoundBank(); a test whose code reads the bank back overrides both.
    cSoundBank* getSoundBank() override { return nullptr; }
    void init() override {}
    void deinit() override {}
    void reloadSoundConfig() override {}
    void setVolume(float, int32_t, const char*) override {}
    float getVolume(int32_t, const char*) override { return 1.0f; }
    void setListener(IBase*) override {}
    void playSound(const char*) override {}
    // Code under test that uses the instance it asked for needs an override here, as it gets null.
    ISoundInstance* createSoundInstance(const char*) override { return nullptr; }
    void releaseSoundInstance(ISoundInstance*) override {}
    void addMusic(const char*) override {}
    void playNextMusic() override {}
    void clearMusicList() override {}
    void playMusic(const char*, bool) override {}
    void stopMusic() override {}
    std::string getMusicName() override { return {}; }
    bool isMusicPlaying() override { return false; }
    // The same answer for every name, even one just passed to setGlobalVariableByName().
    uint16_t getGlobalVariableIndex(const char*) override { return NO_VARIABLE; }
    void setGlobalVariableByName(const char*, float) override {}
    void setGlobalVariableByIndex(uint16_t, float) override {}
    bool resolve() override { return true; }
};
