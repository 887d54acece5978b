#pragma once

#include "engine/sound/ISound.h"
#include "engine/sound/cMusicConverter.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

class cDirectSound8SoundInstance;
class cSoundXmlLoader;
struct tOggMemory;
struct OggVorbis_File;
namespace platform {
struct tSoundDevice;
struct tSoundBuffer;
}

// The sound system on the platform's sound device: the cue file, a cache of wave sounds with
// a ring of sixteen one-shot slots, the live sound instances, and Ogg Vorbis music streamed
// into a buffer of two halves that a worker thread refills and fades.
class cDirectSound8Sound : public ISound {
public:
    static constexpr int RING_SIZE = 16;
    // Music: 16-bit stereo at 44100 Hz, two halves of 1 MB (about 5.94 s each). Tracks of
    // other rates and channel counts are converted as they are decoded.
    static constexpr uint32_t MUSIC_HALF_BYTES = 1048576;
    static constexpr uint32_t MUSIC_BUFFER_BYTES = 2 * MUSIC_HALF_BYTES;
    static constexpr size_t MUSIC_ENTRY_LENGTH = 255;

    struct tWaveCacheEntry {
        std::string name;
        platform::tSoundBuffer* master;   // never played itself: only duplicated
    };

    cDirectSound8Sound();
    ~cDirectSound8Sound() override;

    bool resolve() override;

    void setSoundDirectory(const char* directory) override;
    void setSoundBank(cSoundBank* bank) override;
    cSoundBank* getSoundBank() override { return nullptr; }
    void init() override;
    void deinit() override;
    void reloadSoundConfig() override;
    void setVolume(float value, int32_t channel, const char* userDefinedName) override;
    float getVolume(int32_t channel, const char* userDefinedName) override;
    void setListener(IBase* listener) override;
    void playSound(const char* name) override;
    ISoundInstance* createSoundInstance(const char* cueName) override;
    void releaseSoundInstance(ISoundInstance* instance) override;
    void addMusic(const char* name) override;
    void playNextMusic() override;
    void clearMusicList() override;
    void playMusic(const char* name, bool fade) override { playMusicFromOggFile(name, fade); }
    void stopMusic() override;
    std::string getMusicName() override { return currentMusicName(); }
    bool isMusicPlaying() override;
    uint16_t getGlobalVariableIndex(const char* name) override;
    void setGlobalVariableByName(const char* name, float value) override;
    void setGlobalVariableByIndex(uint16_t index, float value) override;

    // A new duplicate of the named wave ("<sound directory>/<name>.wav", loaded on first use)
    // in *soundBuffer; false (and NULL) when it cannot be had.
    bool createSoundBuffer(platform::tSoundBuffer** soundBuffer, const char* name);
    void playMusicFromOggFile(const char* name, bool fade);
    // Decodes the next 1 MB of music into one half of the music buffer.
    void updateMusicBuffer(int half);
    bool readOgg(uint8_t* destination);

    // The buffer volume for a linear gain, in hundredths of a decibel: 2000 log10(gain),
    // kept within -10000 .. 0, truncated; a NaN (a negative gain too) is -10000.
    static int32_t attenuation(float gain);
    // The gain of -10000: any gain up to it is silence.
    static constexpr float MIN_GAIN = 1e-5f;

    // The music thread's work between two waits: refills and a fade tick. Answers the
    // milliseconds to wait before the next.
    int updateMusic();
    // Whether the music change with fading is under way, and whether the music thread runs.
    static bool isMusicChangeRequested();
    static bool isMusicThreadRunning();

    platform::tSoundDevice* device = nullptr;
    std::vector<std::string> musicList;
    int32_t musicListIndex = -1;
    std::vector<tWaveCacheEntry> waveCache;
    platform::tSoundBuffer* ring[RING_SIZE] = {};
    std::vector<cDirectSound8SoundInstance*> instances;
    std::string musicName;   // empty: none
    // The open track: its decoder and the whole file it reads from (size 0: none).
    OggVorbis_File* oggStream = nullptr;
    tOggMemory* oggMemory = nullptr;
    platform::tSoundBuffer* musicBuffer = nullptr;
    std::vector<uint8_t> decodeBuffer;
    std::string soundDirectory;
    bool hasSoundDirectory = false;
    // The listener setter is not implemented; a game hands it the camera every frame, so it says
    // so once.
    bool listenerAsserted = false;
    std::atomic<float> globalVolume{1.0f};
    std::atomic<float> fxVolume{1.0f};
    std::atomic<float> musicVolume{1.0f};
    std::unique_ptr<cSoundXmlLoader> xmlLoader;
    std::atomic<bool> initialized{false};
    uint8_t ringIndex = 0;
    // Held while a half is decoded and copied; its owner tells a call from inside a refill.
    std::mutex musicBusy;
    std::atomic<std::thread::id> musicBusyOwner{};

private:
    // Held around every decoder call and the swap of the open track. The decoder runs with the
    // floating-point exceptions masked, as every library does.
    std::mutex oggGuard;
    // Turns what the decoder gives into the music buffer's format; used by the refill alone.
    // Each track asked for from outside a refill counts one up, so that the refill starts the
    // converter anew.
    cMusicConverter musicConverter;
    uint32_t streamGeneration = 0;
    uint32_t convertedGeneration = 0;
    // The track name and the music list, which the music thread reads as well.
    std::mutex musicMutex;

    bool insideRefill() const { return musicBusyOwner.load() == std::this_thread::get_id(); }
    std::string currentMusicName();
    void closeStream();
    void startMusicThread();
    void stopMusicThread();
};

// Factory of SOUND.
IBase* newDirectSound8Sound();
