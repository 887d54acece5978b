#include "engine/sound/directsound8/cDirectSound8Sound.h"

#include "engine/base/cByteReader.h"
#include "engine/base/cFileWave.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/cMusicFade.h"
#include "engine/sound/cSoundXmlLoader.h"
#include "engine/sound/directsound8/cDirectSound8SoundInstance.h"
#include "engine/sound/vorbisCallbacks.h"
#include "platform/crash/platformCrash.h"
#include "platform/sound/platformSound.h"

#include <vorbis/vorbisfile.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Buffer flags of wave sounds, of mono wave sounds, and of the music buffer.
constexpr uint32_t WAVE_FLAGS = platform::SOUND_BUFFER_STATIC | platform::SOUND_BUFFER_LOCSOFTWARE |
                                platform::SOUND_BUFFER_CTRLFREQUENCY | platform::SOUND_BUFFER_CTRLVOLUME |
                                platform::SOUND_BUFFER_GLOBALFOCUS;
constexpr uint32_t MONO_WAVE_FLAGS =
    WAVE_FLAGS | platform::SOUND_BUFFER_CTRL3D | platform::SOUND_BUFFER_MUTE3DATMAXDISTANCE;
constexpr uint32_t MUSIC_FLAGS = platform::SOUND_BUFFER_GLOBALFOCUS | platform::SOUND_BUFFER_CTRLPOSITIONNOTIFY |
                                 platform::SOUND_BUFFER_CTRLVOLUME | platform::SOUND_BUFFER_LOCSOFTWARE;
static_assert(WAVE_FLAGS == 0x80AA && MONO_WAVE_FLAGS == 0x280BA && MUSIC_FLAGS == 0x8188);

constexpr uint16_t WAVE_FORMAT_PCM = 1;
constexpr int MAX_WAVE_PATH = 127;
constexpr int MAX_MUSIC_PATH = 255;
constexpr int MUSIC_TICK_MS = 10;
constexpr int MUSIC_IDLE_MS = 100;
// Frames asked of the decoder at a time.
constexpr int DECODE_FRAMES = 4096;

#define SOUND_CHECK(call) \
    do { if (!(call)) LOG_ASSERT_TEXT(SOUND, "SUCCEEDED(hr)"); } while (0)

// The music thread, shared by the process: started by the first init, ended by deinit.
struct tMusicThread {
    std::mutex mutex;
    std::condition_variable wake;
    std::thread thread;
    bool running = false;
};

tMusicThread& musicThread()
{
    // Never destroyed: a thread still running at exit must not take the process down.
    static tMusicThread* shared = new tMusicThread;
    return *shared;
}

std::atomic<bool> gMusicChangeRequested{false};
// The fade belongs to the music thread alone.
cMusicFade gMusicFade;

void musicUpdaterThreadMain()
{
    tMusicThread& shared = musicThread();
    std::unique_lock<std::mutex> lock(shared.mutex);
    while (shared.running) {
        lock.unlock();
        int waitMs = MUSIC_IDLE_MS;
        auto* sound = gKernel ? dynamic_cast<cDirectSound8Sound*>(gKernel->get(ClassID::SOUND)) : nullptr;
        if (KV_ASSERT(SOUND, sound != NULL))
            waitMs = sound->updateMusic();
        lock.lock();
        shared.wake.wait_for(lock, std::chrono::milliseconds(waitMs), [&] { return !shared.running; });
    }
}

} // namespace

cDirectSound8Sound::cDirectSound8Sound()
    : oggStream(new OggVorbis_File()), oggMemory(new tOggMemory), xmlLoader(std::make_unique<cSoundXmlLoader>())
{
    classId = ClassID::SOUND;
    platform::tSoundDeviceResult result = platform::SOUND_DEVICE_OK;
    device = platform::openSoundDevice(result);
    // What the sound libraries printed on their own while the device opened (a backend that
    // failed before another one served): kept for developers, off the player's console.
    for (const std::string& line : platform::getSoundDeviceLines())
        LOG_DBG(SOUND, 0, "The sound library said while its device opened: %s", line.c_str());
    if (!device) {
        // One line, in place of the driver advice of the system this was first written for: a
        // machine without sound is no fault of the game, which runs on silent.
        const std::string why = platform::getSoundDeviceMessage();
        LOG_MSG(SOUND, "Sound is off: %s, the game runs silent%s%s%s.",
                result == platform::SOUND_DEVICE_NO_DRIVER ? "no audio device was found"
                                                           : "the audio device would not play",
                why.empty() ? "" : " (", why.c_str(), why.empty() ? "" : ")");
        return;
    }
    LOG_MSG(SOUND, "Sound device: %s", platform::getSoundDeviceName(device).c_str());
    // Sound plays whichever window is active, so the device needs no window of its own.
    if (!platform::activateSoundDevice(device))
        LOG_ERR(SOUND, "Failed to set DirectSound cooperative level!");
}

cDirectSound8Sound::~cDirectSound8Sound()
{
    deinit();
    for (platform::tSoundBuffer*& slot : ring) {
        platform::releaseSoundBuffer(slot);
        slot = nullptr;
    }
    // Live instances belong to their users; closing the device silences their buffers.
    platform::closeSoundDevice(device);
    delete oggStream;
    delete oggMemory;
}

bool cDirectSound8Sound::resolve()
{
    valid = 1;
    return true;
}

void cDirectSound8Sound::setSoundDirectory(const char* directory)
{
    if (initialized)
        LOG_ASSERT_TEXT(SOUND, "!soundSystemInitialized");
    hasSoundDirectory = directory != nullptr;
    soundDirectory = directory ? directory : "";
}

void cDirectSound8Sound::setSoundBank(cSoundBank* bank)
{
    (void)bank;
    if (initialized)
        LOG_ASSERT_TEXT(SOUND, "!soundSystemInitialized");
}

void cDirectSound8Sound::init()
{
    if (initialized || !device)
        return;
    xmlLoader->load(hasSoundDirectory ? (soundDirectory + "/sound.xml").c_str() : "sound.xml");
    decodeBuffer.assign(MUSIC_HALF_BYTES, 0);

    platform::tSoundFormat format;   // PCM, 2 channels, 44100 Hz, 16 bits
    musicBuffer = platform::createSoundBuffer(device, format, MUSIC_BUFFER_BYTES, MUSIC_FLAGS);
    if (!musicBuffer) {
        LOG_ERR(SOUND, "Failed to create musicBuffer!");
        return;
    }
    // A notification at the last byte of each half: that half has played and wants refilling.
    const uint32_t positions[2] = {MUSIC_HALF_BYTES - 1, MUSIC_BUFFER_BYTES - 1};
    if (!platform::setSoundBufferNotifications(musicBuffer, positions, 2)) {
        LOG_ERR(SOUND, "Failed to set musicBuffer's notification positions!");
        return;
    }
    initialized = true;
    startMusicThread();
}

void cDirectSound8Sound::startMusicThread()
{
    tMusicThread& shared = musicThread();
    std::lock_guard<std::mutex> lock(shared.mutex);
    if (shared.running)
        return;
    shared.running = true;
    shared.thread = std::thread(musicUpdaterThreadMain);
}

void cDirectSound8Sound::stopMusicThread()
{
    tMusicThread& shared = musicThread();
    {
        std::lock_guard<std::mutex> lock(shared.mutex);
        shared.running = false;
    }
    shared.wake.notify_all();
    // Joined, not waited out: the buffers and the decoder it uses are freed right after.
    if (shared.thread.joinable() && shared.thread.get_id() != std::this_thread::get_id())
        shared.thread.join();
}

void cDirectSound8Sound::deinit()
{
    stopMusicThread();
    // A fade cut short gives the music volume back; the next start begins without one.
    if (gMusicChangeRequested && gMusicFade.position != 0.0f)
        musicVolume = gMusicFade.savedVolume;
    gMusicChangeRequested = false;
    gMusicFade = cMusicFade();
    initialized = false;
    for (tWaveCacheEntry& entry : waveCache)
        platform::releaseSoundBuffer(entry.master);
    waveCache.clear();
    decodeBuffer.clear();
    decodeBuffer.shrink_to_fit();
    platform::releaseSoundBuffer(musicBuffer);
    musicBuffer = nullptr;
    {
        std::lock_guard<std::mutex> lock(musicMutex);
        musicName.clear();
    }
    std::lock_guard<std::mutex> guard(oggGuard);
    closeStream();
}

void cDirectSound8Sound::closeStream()
{
    const platform::cMaskedFloatScope masked;
    if (oggMemory->size != 0)
        ov_clear(oggStream);
    std::free(oggMemory->data);
    *oggMemory = tOggMemory();
}

void cDirectSound8Sound::reloadSoundConfig()
{
    xmlLoader->reload();
    for (cDirectSound8SoundInstance* instance : instances) {
        instance->cue = xmlLoader->find(instance->cueName.c_str());
        if (instance->cue)
            instance->setVolume(instance->volume);
    }
}

int32_t cDirectSound8Sound::attenuation(float gain)
{
    // Silence below -100 dB, and for zero, a negative gain or a NaN, decided without log10 or an
    // ordered comparison: a program that traps floating-point faults (the crash report's does)
    // would stop at either. A menu's fade sets the volume to zero.
    if (!std::isgreater(gain, MIN_GAIN))
        return platform::SOUND_VOLUME_MIN;
    const float volume = 2000.0f * std::log10(gain);
    return static_cast<int32_t>(std::clamp(volume, static_cast<float>(platform::SOUND_VOLUME_MIN),
                                           static_cast<float>(platform::SOUND_VOLUME_MAX)));
}

void cDirectSound8Sound::setVolume(float value, int32_t channel, const char* userDefinedName)
{
    if (!initialized)
        return;
    switch (channel) {
    case VOLUME_GLOBAL:
        globalVolume = value;
        setVolume(fxVolume, VOLUME_FX, nullptr);
        setVolume(musicVolume, VOLUME_MUSIC, nullptr);
        break;
    case VOLUME_FX:
        fxVolume = value;
        // Sounds of the ring that already play keep the volume they started with.
        for (cDirectSound8SoundInstance* instance : instances)
            instance->setVolume(instance->volume);
        break;
    case VOLUME_MUSIC:
        musicVolume = value;
        if (musicBuffer)
            SOUND_CHECK(platform::setSoundBufferVolume(musicBuffer, attenuation(globalVolume * musicVolume)));
        break;
    case VOLUME_USER_DEFINED:
        KV_ASSERT(SOUND, userDefinedName != NULL);
        LOG_ASSERT_TEXT(SOUND, "setVolume: user-defined volume channels are not supported");
        break;
    default:
        break;
    }
}

float cDirectSound8Sound::getVolume(int32_t channel, const char* userDefinedName)
{
    (void)userDefinedName;
    switch (channel) {
    case VOLUME_GLOBAL:
        return globalVolume;
    case VOLUME_FX:
        return fxVolume;
    case VOLUME_MUSIC:
        return musicVolume;
    case VOLUME_USER_DEFINED:
        LOG_ASSERT_TEXT(SOUND, "getVolume: user-defined volume channels are not supported");
        return 0.0f;
    default:
        return 0.0f;
    }
}

void cDirectSound8Sound::setListener(IBase* listener)
{
    (void)listener;
    // Without a device nothing is heard: that was logged when the device would not open.
    if (!listenerAsserted && device)
        LOG_ASSERT_TEXT(SOUND, "setListener: positioned (3-D) sound is not supported");
    listenerAsserted = true;
}

bool cDirectSound8Sound::createSoundBuffer(platform::tSoundBuffer** soundBuffer, const char* name)
{
    if (!KV_ASSERT(SOUND, soundBuffer != NULL))
        return false;
    *soundBuffer = nullptr;
    if (!KV_ASSERT(SOUND, name != NULL))
        return false;

    auto cached = std::find_if(waveCache.begin(), waveCache.end(),
                               [&](const tWaveCacheEntry& entry) { return entry.name == name; });
    if (cached == waveCache.end()) {
        char path[MAX_WAVE_PATH + 1];
        const int length = std::snprintf(path, sizeof(path), "%s/%s.wav", soundDirectory.c_str(), name);
        IFileManager* files = getFileManager();
        cBinaryFile* file = length >= 0 && length <= MAX_WAVE_PATH && files ? files->openBinaryFile(path, IFile::READ)
                                                                            : nullptr;
        if (!file) {
            LOG_WRN(SOUND, "Could not load file: <%s>", path);
            return false;
        }
        const std::vector<uint8_t> bytes = cByteReader::readWholeFile(file);
        files->closeFile(file);
        cFileWave::tWaveLayout layout;
        switch (cFileWave::readWaveLayout(bytes, layout)) {
        case cFileWave::WAVE_UNRECOGNIZED:
            LOG_WRN(SOUND, "WAV File Error! <%s>", path);
            return false;
        case cFileWave::WAVE_NOT_SUPPORTED:
            LOG_WRN(SOUND, "WAV File Error! <%s>: not supported: %s", path, layout.refused.c_str());
            return false;
        case cFileWave::WAVE_READ:
            break;
        }
        // The device plays one or two channels.
        if (layout.channels > 2) {
            LOG_WRN(SOUND, "WAV File Error! <%s>: not supported: %d channels", path, layout.channels);
            return false;
        }
        if (layout.announcedSize > layout.dataSize)
            LOG_WRN(SOUND, "Data size %u of <%s> is larger than the %u bytes the file holds: those are used.",
                    layout.announcedSize, path, layout.dataSize);
        platform::tSoundFormat format;
        format.formatTag = WAVE_FORMAT_PCM;
        format.channels = layout.channels;
        format.samplesPerSecond = layout.samplesPerSec;
        format.bitsPerSample = layout.bitsPerSample;
        format.blockAlign = static_cast<uint16_t>(layout.channels * layout.bitsPerSample / 8);
        format.bytesPerSecond = layout.samplesPerSec * format.blockAlign;
        const std::vector<uint8_t> data(bytes.begin() + static_cast<std::ptrdiff_t>(layout.dataOffset),
                                        bytes.begin() + static_cast<std::ptrdiff_t>(layout.dataOffset + layout.dataSize));

        platform::tSoundBuffer* master = platform::createSoundBuffer(
            device, format, static_cast<uint32_t>(data.size()), format.channels == 1 ? MONO_WAVE_FLAGS : WAVE_FLAGS);
        if (!master) {
            LOG_WRN(SOUND, "Failed to create DirectSound buffer for the sound instance!");
            return false;
        }
        SOUND_CHECK(platform::writeSoundBuffer(master, 0, data.data(), static_cast<uint32_t>(data.size())));
        waveCache.push_back({name, master});
        cached = waveCache.end() - 1;
    }
    *soundBuffer = platform::duplicateSoundBuffer(device, cached->master);
    if (!*soundBuffer) {
        LOG_WRN(SOUND, "Failed to create DirectSound buffer for the sound instance!");
        return false;
    }
    return true;
}

void cDirectSound8Sound::playSound(const char* name)
{
    if (!initialized)
        return;
    // The slot used last is never looked at: the walk stops just before it.
    int i = (ringIndex + 1) % RING_SIZE;
    bool taken = false;
    for (; i != ringIndex; i = (i + 1) % RING_SIZE) {
        if (!ring[i]) {
            taken = true;
            break;
        }
        uint32_t status = 0;
        SOUND_CHECK(platform::getSoundBufferStatus(ring[i], status));
        if (!(status & platform::SOUND_STATUS_PLAYING)) {
            platform::releaseSoundBuffer(ring[i]);
            ring[i] = nullptr;
            taken = true;
            break;
        }
    }
    if (!taken) {
        LOG_WRN(SOUND, "No free instance slot found!");
        return;
    }
    ringIndex = static_cast<uint8_t>(i);
    if (!createSoundBuffer(&ring[i], name))
        return;
    SOUND_CHECK(platform::setSoundBufferVolume(ring[i], attenuation(fxVolume * globalVolume)));
    SOUND_CHECK(platform::setSoundBufferPosition(ring[i], 0));
    SOUND_CHECK(platform::playSoundBuffer(ring[i], false));
}

ISoundInstance* cDirectSound8Sound::createSoundInstance(const char* cueName)
{
    if (!initialized || !cueName)
        return nullptr;
    IBase* object = gKernel ? gKernel->get(ClassID::SOUND_INSTANCE) : nullptr;
    auto* instance = dynamic_cast<cDirectSound8SoundInstance*>(object);
    if (!instance) {
        delete object;
        return nullptr;
    }
    instance->cue = xmlLoader->find(cueName);
    instance->cueName = cueName;
    const char* wave = instance->cue && instance->cue->nRandom() ? instance->cue->randomNames[0].c_str() : cueName;
    if (!createSoundBuffer(&instance->soundBuffer, wave)) {
        delete instance;
        return nullptr;
    }
    instances.push_back(instance);
    return instance;
}

void cDirectSound8Sound::releaseSoundInstance(ISoundInstance* instance)
{
    auto found = std::find(instances.begin(), instances.end(), instance);
    if (!instance || found == instances.end())
        return;
    *found = instances.back();
    instances.pop_back();
    instance->stop();
    delete instance;
}

void cDirectSound8Sound::addMusic(const char* name)
{
    if (!name)
        return;
    std::lock_guard<std::mutex> lock(musicMutex);
    musicList.emplace_back(name, std::min(std::strlen(name), MUSIC_ENTRY_LENGTH));
}

void cDirectSound8Sound::playNextMusic()
{
    std::string entry;
    {
        std::lock_guard<std::mutex> lock(musicMutex);
        if (musicList.empty())
            return;
        const uint32_t count = static_cast<uint32_t>(musicList.size());
        if (static_cast<uint32_t>(musicListIndex) >= count)
            musicListIndex = 0;
        else
            musicListIndex = static_cast<int32_t>((static_cast<uint32_t>(musicListIndex) + 1) % count);
        entry = musicList[musicListIndex];
    }
    playMusicFromOggFile(entry.c_str(), false);
}

void cDirectSound8Sound::clearMusicList()
{
    std::lock_guard<std::mutex> lock(musicMutex);
    musicList.clear();
    musicListIndex = -1;
}

std::string cDirectSound8Sound::currentMusicName()
{
    std::lock_guard<std::mutex> lock(musicMutex);
    return musicName;
}

void cDirectSound8Sound::playMusicFromOggFile(const char* name, bool fade)
{
    if (!initialized)
        return;
    if (name) {
        std::unique_lock<std::mutex> lock(musicMutex);
        if (musicName == name) {
            lock.unlock();
            // The same track keeps playing; only the refill at the end of the track comes here
            // to rewind it. Which refill is told by thread, so that a call from elsewhere while
            // the music thread refills is not taken for one.
            if (!insideRefill())
                return;
            std::lock_guard<std::mutex> guard(oggGuard);
            const platform::cMaskedFloatScope masked;
            if (ov_time_tell(oggStream) == ov_time_total(oggStream, -1))
                ov_time_seek(oggStream, 0.0);
            return;
        }
        musicName = name;
    }
    const std::string track = currentMusicName();
    if (track.empty()) {
        LOG_ASSERT_TEXT(SOUND, "oggFilename != NULL");
        return;
    }
    if (fade) {
        // The music thread fades out, switches to the stored name and fades in.
        gMusicChangeRequested = true;
        return;
    }

    char path[MAX_MUSIC_PATH + 1];
    const int length = hasSoundDirectory
                           ? std::snprintf(path, sizeof(path), "%s/%s", soundDirectory.c_str(), track.c_str())
                           : std::snprintf(path, sizeof(path), "%s", track.c_str());
    IFileManager* files = getFileManager();
    cBinaryFile* file =
        length >= 0 && length <= MAX_MUSIC_PATH && files ? files->openBinaryFile(path, IFile::READ) : nullptr;
    if (!file) {
        LOG_WRN(SOUND, "Could not open file <%s>!", track.c_str());
        return;
    }
    const int64_t size = file->getSize();
    if (size <= 0 || size > UINT32_MAX) {
        files->closeFile(file);
        LOG_WRN(SOUND, "Invalid Ogg file size in <%s>!", track.c_str());
        return;
    }
    auto* memory = static_cast<uint8_t*>(std::malloc(static_cast<size_t>(size)));
    const size_t read = memory ? file->read(memory, static_cast<size_t>(size)) : 0;
    files->closeFile(file);

    // The new track is opened beside the old one, so that a file the decoder refuses leaves
    // the music that plays in place.
    auto* newMemory = new tOggMemory{memory, static_cast<uint32_t>(read), 0};
    auto* newStream = new OggVorbis_File();
    const ov_callbacks callbacks = {VorbisReadCallback, VorbisSeekCallback, VorbisCloseCallback, VorbisTellCallback};
    {
        std::lock_guard<std::mutex> guard(oggGuard);
        const platform::cMaskedFloatScope masked;
        if (!memory || ov_open_callbacks(newMemory, newStream, nullptr, 0, callbacks) != 0) {
            LOG_WRN(SOUND, "Could not read Ogg file from memory! <%s>", path);
            std::free(memory);
            delete newMemory;
            delete newStream;
            return;
        }
        closeStream();
        delete oggStream;
        delete oggMemory;
        oggStream = newStream;
        oggMemory = newMemory;
        // A track asked for from outside starts afresh; one that follows the end of the last
        // inside a refill goes on from its last frames without a gap.
        if (!insideRefill())
            ++streamGeneration;
    }
    // Inside a refill the refill goes on decoding from the new track.
    if (insideRefill())
        return;
    updateMusicBuffer(0);
    updateMusicBuffer(1);
    SOUND_CHECK(platform::setSoundBufferPosition(musicBuffer, 0));
    uint32_t status = 0;
    platform::getSoundBufferStatus(musicBuffer, status);
    if (!(status & platform::SOUND_STATUS_PLAYING))
        SOUND_CHECK(platform::playSoundBuffer(musicBuffer, true));
}

void cDirectSound8Sound::stopMusic()
{
    if (!initialized)
        return;
    if (!KV_ASSERT(SOUND, musicBuffer != NULL))
        return;
    SOUND_CHECK(platform::stopSoundBuffer(musicBuffer));
    SOUND_CHECK(platform::setSoundBufferPosition(musicBuffer, 0));
}

bool cDirectSound8Sound::isMusicPlaying()
{
    uint32_t status = 0;
    return initialized && musicBuffer && platform::getSoundBufferStatus(musicBuffer, status) &&
           (status & platform::SOUND_STATUS_PLAYING);
}

void cDirectSound8Sound::updateMusicBuffer(int half)
{
    if (!musicBuffer)
        return;
    std::lock_guard<std::mutex> busy(musicBusy);
    musicBusyOwner = std::this_thread::get_id();
    readOgg(decodeBuffer.data());
    // Copied before the next refill may decode into the same bytes.
    SOUND_CHECK(platform::writeSoundBuffer(musicBuffer, static_cast<uint32_t>(half) * MUSIC_HALF_BYTES,
                                           decodeBuffer.data(), MUSIC_HALF_BYTES));
    musicBusyOwner = std::thread::id();
}

bool cDirectSound8Sound::readOgg(uint8_t* destination)
{
    auto* frames = reinterpret_cast<int16_t*>(destination);
    constexpr size_t HALF_FRAMES = MUSIC_HALF_BYTES / 4;
    size_t written = 0;
    // Ends of track in a row without a sample between them. Going once round the list (and
    // once more for the rewind) without one means there is nothing to play: going on would
    // never fill the half.
    size_t emptyEnds = 0;
    while (true) {
        written += musicConverter.pull(frames + 2 * written, HALF_FRAMES - written);
        if (written == HALF_FRAMES)
            return true;
        long result;
        {
            std::lock_guard<std::mutex> guard(oggGuard);
            const platform::cMaskedFloatScope masked;
            if (convertedGeneration != streamGeneration) {
                musicConverter.reset();
                convertedGeneration = streamGeneration;
            }
            float** pcm = nullptr;
            int bitstream = 0;
            result = ov_read_float(oggStream, &pcm, DECODE_FRAMES, &bitstream);
            // The rate and channel count are those of the stream's current link.
            const vorbis_info* info = result > 0 ? ov_info(oggStream, -1) : nullptr;
            if (info)
                musicConverter.push(pcm, info->channels, result, info->rate);
        }
        if (result > 0) {
            emptyEnds = 0;
            continue;
        }
        if (result < 0) {
            LOG_ERR(SOUND, "Ogg read failed! (result: %d)", static_cast<int>(result));
            return false;
        }
        size_t listSize;
        {
            std::lock_guard<std::mutex> lock(musicMutex);
            listSize = musicList.size();
        }
        if (++emptyEnds > listSize + 1) {
            LOG_ERR(SOUND, "Ogg read failed! (result: %d)", 0);
            return false;
        }
        if (listSize == 0) {
            std::lock_guard<std::mutex> guard(oggGuard);
            const platform::cMaskedFloatScope masked;
            ov_time_seek(oggStream, 0.0);
        } else {
            playNextMusic();
        }
    }
}

int cDirectSound8Sound::updateMusic()
{
    for (int half; (half = platform::pollSoundBufferNotification(musicBuffer)) >= 0;)
        updateMusicBuffer(half);
    if (gMusicChangeRequested && gMusicFade.tick(*this))
        gMusicChangeRequested = false;
    return gMusicChangeRequested ? MUSIC_TICK_MS : MUSIC_IDLE_MS;
}

bool cDirectSound8Sound::isMusicChangeRequested()
{
    return gMusicChangeRequested;
}

bool cDirectSound8Sound::isMusicThreadRunning()
{
    tMusicThread& shared = musicThread();
    std::lock_guard<std::mutex> lock(shared.mutex);
    return shared.running || shared.thread.joinable();
}

uint16_t cDirectSound8Sound::getGlobalVariableIndex(const char* name)
{
    (void)name;
    return NO_VARIABLE;
}

void cDirectSound8Sound::setGlobalVariableByName(const char* name, float value)
{
    (void)name;
    (void)value;
    LOG_ASSERT_TEXT(SOUND, "setGlobalVariableByName: global sound variables are not supported");
}

void cDirectSound8Sound::setGlobalVariableByIndex(uint16_t index, float value)
{
    (void)index;
    (void)value;
    LOG_ASSERT_TEXT(SOUND, "setGlobalVariableByIndex: global sound variables are not supported");
}

IBase* newDirectSound8Sound()
{
    return new (std::nothrow) cDirectSound8Sound;
}
