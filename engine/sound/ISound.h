#pragma once

#include "engine/base/ISoundVolume.h"
#include "engine/kernel/IDependencyNode.h"

#include <cstdint>
#include <string>

class ISoundInstance;
class cSoundBank;

// The engine's sound system (singleton of SOUND): one-shot sounds by cue name, sound
// instances, three volume channels, and music tracks streamed from Ogg Vorbis files. It may be
// absent; every caller then goes on without sound.
class ISound : public IDependencyNode, public ISoundVolume {
public:
    enum tVolumeChannel : int32_t {
        VOLUME_GLOBAL = 0,
        VOLUME_FX = 1,
        VOLUME_MUSIC = 2,
        VOLUME_USER_DEFINED = 3,   // named channels: not supported
    };
    static constexpr uint16_t NO_VARIABLE = 0xFFFF;

    ISound() { classId = ClassID::SOUND; }

    // The folder of "sound.xml", the wave files and the music; set before init.
    virtual void setSoundDirectory(const char* directory) = 0;
    virtual void setSoundBank(cSoundBank* bank) = 0;
    virtual cSoundBank* getSoundBank() = 0;
    virtual void init() = 0;
    virtual void deinit() = 0;
    // Reads "sound.xml" again and gives the live instances their cues anew.
    virtual void reloadSoundConfig() = 0;
    void setVolume(float value, int32_t channel, const char* userDefinedName) override = 0;
    virtual float getVolume(int32_t channel, const char* userDefinedName) = 0;
    virtual void setListener(IBase* listener) = 0;
    // Plays the named sound once, fire and forget.
    virtual void playSound(const char* name) = 0;
    // A sound of the cue the caller keeps and gives back with releaseSoundInstance; NULL when
    // it cannot be made.
    virtual ISoundInstance* createSoundInstance(const char* cueName) = 0;
    virtual void releaseSoundInstance(ISoundInstance* instance) = 0;
    virtual void addMusic(const char* name) = 0;
    virtual void playNextMusic() = 0;
    virtual void clearMusicList() = 0;
    // name: an Ogg file in the sound folder, extension included; NULL: the track set last.
    virtual void playMusic(const char* name, bool fade) = 0;
    virtual void stopMusic() = 0;
    // The track set last ("" before any) and whether the music plays: a stopped track stays set,
    // and asking for it again by name leaves it silent.
    virtual std::string getMusicName() = 0;
    virtual bool isMusicPlaying() = 0;
    virtual uint16_t getGlobalVariableIndex(const char* name) = 0;
    virtual void setGlobalVariableByName(const char* name, float value) = 0;
    virtual void setGlobalVariableByIndex(uint16_t index, float value) = 0;
};
