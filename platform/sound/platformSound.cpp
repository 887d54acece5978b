#include "platform/sound/platformSound.h"

#include "platform/crash/platformCrash.h"

#include <AL/al.h>
#include <AL/alc.h>
#include <AL/alext.h>

#include <dlfcn.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace platform {

// Samples of a buffer and its duplicates: one AL buffer, filled from the bytes on first play.
struct tSoundSamples {
    std::vector<uint8_t> bytes;
    ALuint alBuffer = 0;
    bool uploaded = false;
};

struct tSoundDevice {
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    bool loopback = false;
    bool directChannels = false;
    std::vector<tSoundBuffer*> buffers;
};

struct tSoundBuffer {
    tSoundDevice* device = nullptr;   // NULL once the device has closed
    uint32_t flags = 0;
    tSoundFormat format;
    ALenum alFormat = 0;
    uint32_t size = 0;
    ALuint source = 0;
    int32_t volume = SOUND_VOLUME_MAX;
    uint32_t frequency = SOUND_FREQUENCY_ORIGINAL;
    bool looping = false;

    // Static buffers.
    std::shared_ptr<tSoundSamples> samples;
    // Where a stopped buffer starts when it plays again.
    uint32_t pendingOffset = 0;

    // Streaming buffers: the bytes, split into parts that take turns on the source's queue.
    bool streaming = false;
    std::vector<uint8_t> memory;
    uint32_t partSize = 0;
    bool notifying = false;
    std::vector<ALuint> parts;
    std::vector<uint8_t> partQueued;
    std::deque<int> queueOrder;
    std::deque<int> notifications;
    // Whether the buffer should be heard: the queue may run dry for a moment while it waits
    // for a refill, and the source stops, but the buffer still plays.
    bool playing = false;
    uint32_t startOffset = 0;
};

namespace {

// Every call of the layer runs under this lock: the music thread and the main thread share
// streaming buffers, and the current context is process-wide.
std::mutex gSoundMutex;

// What every call of the layer holds: the lock, and OpenAL running with the floating-point
// exceptions masked.
struct tSoundCall {
    std::lock_guard<std::mutex> lock{gSoundMutex};
    cMaskedFloatScope masked;
};
tSoundOutput gOutput = SOUND_OUTPUT_SYSTEM;
std::string gDeviceName;

constexpr ALCint LOOPBACK_RATE = 44100;

// ---- the sound libraries' own messages ----------------------------------------------------
// OpenAL Soft prints to standard error unless told a log level, and the ALSA library it opens
// prints its configuration errors there too: on a machine without a sound card, a screenful.
// Both are kept out of the console; the first message of an open is kept as its reason.

std::string gLibraryMessage;
// Messages are kept only while a device opens (on the opening thread, under the layer's lock);
// at any other time they are dropped.
std::atomic<bool> gOpening{false};

// The ALSA library's error handler, declared in our words: printf-style, file, line, function
// and error number first.
using tAlsaErrorHandler = void (*)(const char* file, int line, const char* function, int error, const char* format, ...);

__attribute__((format(printf, 5, 6))) void keepAlsaMessage(const char*, int, const char*, int, const char* format, ...)
{
    if (!gOpening || !gLibraryMessage.empty() || !format)
        return;
    char text[256];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    gLibraryMessage = std::string("ALSA: ") + text;
}

// What the sound libraries write straight to the standard error while a device opens (the
// PulseAudio client that OpenAL tries first prints its failures there, bare, as
// "ftruncate() failed: File too large" on a full disk): the descriptor points into a pipe
// meanwhile, and the lines go to the log through the engine's logger. The pipe does not block
// its writers: what overflows it is dropped.
std::vector<std::string> gLibraryLines;

class cStandardErrorCapture {
public:
    cStandardErrorCapture()
    {
        int ends[2];
        if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0)
            return;
        std::fflush(stderr);
        saved = fcntl(STDERR_FILENO, F_DUPFD_CLOEXEC, 3);
        if (saved < 0 || dup2(ends[1], STDERR_FILENO) < 0) {
            if (saved >= 0)
                close(saved);
            saved = -1;
            close(ends[0]);
            close(ends[1]);
            return;
        }
        close(ends[1]);
        readEnd = ends[0];
    }
    ~cStandardErrorCapture() { finish(); }
    // Puts the standard error back; answers the lines written meanwhile.
    std::vector<std::string> finish()
    {
        std::vector<std::string> lines;
        if (saved < 0)
            return lines;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
        std::string text;
        char buffer[1024];
        for (ssize_t got; (got = read(readEnd, buffer, sizeof(buffer))) > 0;)
            text.append(buffer, static_cast<size_t>(got));
        close(readEnd);
        readEnd = -1;
        size_t start = 0;
        while (start < text.size()) {
            size_t end = text.find('\n', start);
            if (end == std::string::npos)
                end = text.size();
            if (end > start)
                lines.push_back(text.substr(start, end - start));
            start = end + 1;
        }
        return lines;
    }

private:
    int saved = -1;
    int readEnd = -1;
};

void quietenSoundLibraries()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // A level the user sets stays.
    setenv("ALSOFT_LOGLEVEL", "0", 0);
    // OpenAL Soft opens the ALSA library itself; the handler is process-wide, so setting it on
    // our own handle of the library serves OpenAL's too. No ALSA library: nothing to quieten.
    if (void* alsa = dlopen("libasound.so.2", RTLD_NOW | RTLD_LOCAL)) {
        using tSetHandler = int (*)(tAlsaErrorHandler);
        if (auto setHandler = reinterpret_cast<tSetHandler>(dlsym(alsa, "snd_lib_error_set_handler")))
            setHandler(keepAlsaMessage);
    }
}

void makeCurrent(tSoundDevice* device)
{
    if (alcGetCurrentContext() != device->context)
        alcMakeContextCurrent(device->context);
}

// Clears the AL error so that the next check sees only its own call.
bool alSucceeded()
{
    return alGetError() == AL_NO_ERROR;
}

ALenum alFormatOf(const tSoundFormat& format)
{
    if (format.formatTag != 1 || format.blockAlign != format.channels * format.bitsPerSample / 8)
        return 0;
    if (format.samplesPerSecond < SOUND_FREQUENCY_MIN || format.samplesPerSecond > SOUND_FREQUENCY_MAX)
        return 0;
    if (format.channels == 1)
        return format.bitsPerSample == 8 ? AL_FORMAT_MONO8 : format.bitsPerSample == 16 ? AL_FORMAT_MONO16 : 0;
    if (format.channels == 2)
        return format.bitsPerSample == 8 ? AL_FORMAT_STEREO8 : format.bitsPerSample == 16 ? AL_FORMAT_STEREO16 : 0;
    return 0;
}

bool usable(tSoundBuffer* buffer)
{
    if (!buffer || !buffer->device)
        return false;
    makeCurrent(buffer->device);
    return true;
}

ALint sourceState(tSoundBuffer* buffer)
{
    ALint state = AL_INITIAL;
    alGetSourcei(buffer->source, AL_SOURCE_STATE, &state);
    return state;
}

// A source that is never positioned plays at the listener, unattenuated; its channels go
// straight to the output's when the library can do that.
ALuint makeSource(tSoundDevice* device)
{
    ALuint source = 0;
    alGetError();
    alGenSources(1, &source);
    if (!alSucceeded())
        return 0;
    alSourcei(source, AL_SOURCE_RELATIVE, AL_TRUE);
    alSource3f(source, AL_POSITION, 0.0f, 0.0f, 0.0f);
    alSourcef(source, AL_ROLLOFF_FACTOR, 0.0f);
    if (device->directChannels)
        alSourcei(source, AL_DIRECT_CHANNELS_SOFT, AL_TRUE);
    alGetError();
    return source;
}

tSoundBuffer* newBuffer(tSoundDevice* device, const tSoundFormat& format, ALenum alFormat, uint32_t size,
                        uint32_t flags)
{
    const ALuint source = makeSource(device);
    if (!source)
        return nullptr;
    tSoundBuffer* buffer = new tSoundBuffer;
    buffer->device = device;
    buffer->flags = flags;
    buffer->format = format;
    buffer->alFormat = alFormat;
    buffer->size = size;
    buffer->source = source;
    device->buffers.push_back(buffer);
    return buffer;
}

void applyGain(tSoundBuffer* buffer)
{
    alSourcef(buffer->source, AL_GAIN, static_cast<float>(std::pow(10.0, buffer->volume / 2000.0)));
}

void applyPitch(tSoundBuffer* buffer)
{
    const float pitch = buffer->frequency == SOUND_FREQUENCY_ORIGINAL
                            ? 1.0f
                            : static_cast<float>(buffer->frequency) / static_cast<float>(buffer->format.samplesPerSecond);
    alSourcef(buffer->source, AL_PITCH, pitch);
}

// Static buffers: the samples reach the source on first play.
bool attachSamples(tSoundBuffer* buffer)
{
    tSoundSamples& samples = *buffer->samples;
    if (!samples.uploaded) {
        const uint32_t frame = buffer->format.blockAlign;
        const uint32_t whole = static_cast<uint32_t>(samples.bytes.size()) / frame * frame;
        alGetError();
        alBufferData(samples.alBuffer, buffer->alFormat, samples.bytes.data(), static_cast<ALsizei>(whole),
                     static_cast<ALsizei>(buffer->format.samplesPerSecond));
        samples.uploaded = alSucceeded();
    }
    ALint attached = 0;
    alGetSourcei(buffer->source, AL_BUFFER, &attached);
    if (static_cast<ALuint>(attached) != samples.alBuffer) {
        alSourcei(buffer->source, AL_BUFFER, static_cast<ALint>(samples.alBuffer));
        return alSucceeded();
    }
    return samples.uploaded;
}

// Streaming buffers.
void queuePart(tSoundBuffer* buffer, int part)
{
    const ALuint id = buffer->parts[part];
    alBufferData(id, buffer->alFormat, buffer->memory.data() + static_cast<size_t>(part) * buffer->partSize,
                 static_cast<ALsizei>(buffer->partSize), static_cast<ALsizei>(buffer->format.samplesPerSecond));
    alSourceQueueBuffers(buffer->source, 1, &id);
    buffer->partQueued[part] = 1;
    buffer->queueOrder.push_back(part);
}

// Takes the parts that have played off the queue: each one is a notification (or, without
// notifications, plays again at once while the buffer loops).
void collectProcessed(tSoundBuffer* buffer)
{
    ALint processed = 0;
    alGetSourcei(buffer->source, AL_BUFFERS_PROCESSED, &processed);
    for (; processed > 0 && !buffer->queueOrder.empty(); --processed) {
        ALuint id = 0;
        alSourceUnqueueBuffers(buffer->source, 1, &id);
        const int part = buffer->queueOrder.front();
        buffer->queueOrder.pop_front();
        buffer->partQueued[part] = 0;
        if (buffer->notifying)
            buffer->notifications.push_back(part);
        else if (buffer->playing && buffer->looping)
            queuePart(buffer, part);
    }
}

void queueAllFrom(tSoundBuffer* buffer, uint32_t offset)
{
    const int count = static_cast<int>(buffer->parts.size());
    const int first = static_cast<int>(offset / buffer->partSize);
    for (int k = 0; k < count; ++k)
        queuePart(buffer, (first + k) % count);
    if (offset % buffer->partSize)
        alSourcei(buffer->source, AL_BYTE_OFFSET, static_cast<ALint>(offset % buffer->partSize));
}

// Empties the queue; a playing buffer starts again at the offset with what its bytes hold now.
void rebuildQueue(tSoundBuffer* buffer, uint32_t offset)
{
    alSourceStop(buffer->source);
    alSourcei(buffer->source, AL_BUFFER, 0);
    std::fill(buffer->partQueued.begin(), buffer->partQueued.end(), 0);
    buffer->queueOrder.clear();
    buffer->notifications.clear();
    buffer->startOffset = offset;
    if (buffer->playing) {
        queueAllFrom(buffer, offset);
        alSourcePlay(buffer->source);
    }
}

bool makeParts(tSoundBuffer* buffer, int count)
{
    if (!buffer->parts.empty())
        alDeleteBuffers(static_cast<ALsizei>(buffer->parts.size()), buffer->parts.data());
    buffer->parts.assign(count, 0);
    alGetError();
    alGenBuffers(count, buffer->parts.data());
    if (!alSucceeded()) {
        buffer->parts.clear();
        return false;
    }
    buffer->partQueued.assign(count, 0);
    buffer->partSize = buffer->size / count;
    return true;
}

void deleteSource(tSoundBuffer* buffer)
{
    if (buffer->source) {
        alSourceStop(buffer->source);
        alSourcei(buffer->source, AL_BUFFER, 0);
        alDeleteSources(1, &buffer->source);
        buffer->source = 0;
    }
}

// Frees what the buffer holds of the device; the samples only with their last user.
void freeDeviceResources(tSoundBuffer* buffer)
{
    deleteSource(buffer);
    if (!buffer->parts.empty()) {
        alDeleteBuffers(static_cast<ALsizei>(buffer->parts.size()), buffer->parts.data());
        buffer->parts.clear();
    }
}

} // namespace

void setSoundOutput(tSoundOutput output, const char* deviceName)
{
    const tSoundCall call;
    gOutput = output;
    gDeviceName = deviceName ? deviceName : "";
}

namespace {

// Opens a device with the output chosen; the caller holds the layer's lock.
tSoundDevice* openDevice(tSoundDeviceResult& result)
{
    quietenSoundLibraries();
    gLibraryMessage.clear();
    gLibraryLines.clear();
    gOpening = true;
    struct tOpening {
        cStandardErrorCapture capture;
        ~tOpening()
        {
            gLibraryLines = capture.finish();
            gOpening = false;
        }
    } opening;
    ALCdevice* device = nullptr;
    ALCcontext* context = nullptr;
    const bool loopback = gOutput == SOUND_OUTPUT_LOOPBACK;
    if (loopback) {
        auto openLoopback =
            reinterpret_cast<LPALCLOOPBACKOPENDEVICESOFT>(alcGetProcAddress(nullptr, "alcLoopbackOpenDeviceSOFT"));
        auto formatSupported = reinterpret_cast<LPALCISRENDERFORMATSUPPORTEDSOFT>(
            alcGetProcAddress(nullptr, "alcIsRenderFormatSupportedSOFT"));
        device = openLoopback ? openLoopback(nullptr) : nullptr;
        if (!device) {
            result = SOUND_DEVICE_NO_DRIVER;
            return nullptr;
        }
        const ALCint attributes[] = {ALC_FORMAT_CHANNELS_SOFT, ALC_STEREO_SOFT, ALC_FORMAT_TYPE_SOFT, ALC_FLOAT_SOFT,
                                     ALC_FREQUENCY, LOOPBACK_RATE, 0};
        if (formatSupported && formatSupported(device, LOOPBACK_RATE, ALC_STEREO_SOFT, ALC_FLOAT_SOFT))
            context = alcCreateContext(device, attributes);
    } else {
        device = alcOpenDevice(gDeviceName.empty() ? nullptr : gDeviceName.c_str());
        if (!device) {
            result = SOUND_DEVICE_NO_DRIVER;
            return nullptr;
        }
        context = alcCreateContext(device, nullptr);
    }
    if (!context) {
        alcCloseDevice(device);
        result = SOUND_DEVICE_FAILED;
        return nullptr;
    }
    tSoundDevice* soundDevice = new tSoundDevice;
    soundDevice->device = device;
    soundDevice->context = context;
    soundDevice->loopback = loopback;
    makeCurrent(soundDevice);
    soundDevice->directChannels = alIsExtensionPresent("AL_SOFT_direct_channels") == AL_TRUE;
    result = SOUND_DEVICE_OK;
    return soundDevice;
}

// A device opening on a thread of its own ahead of openSoundDevice, with the output chosen
// when it started.
struct tPreparedDevice {
    std::thread opening;
    tSoundOutput output = SOUND_OUTPUT_SYSTEM;
    std::string deviceName;
    tSoundDevice* device = nullptr;
    tSoundDeviceResult result = SOUND_DEVICE_OK;
};
std::mutex gPreparedMutex;
std::unique_ptr<tPreparedDevice> gPrepared;

// The prepared device once its opening ended; NULL when none was prepared.
std::unique_ptr<tPreparedDevice> takePrepared()
{
    std::unique_ptr<tPreparedDevice> prepared;
    {
        const std::lock_guard<std::mutex> lock(gPreparedMutex);
        prepared = std::move(gPrepared);
    }
    if (prepared && prepared->opening.joinable())
        prepared->opening.join();
    return prepared;
}

// At exit: a prepared device nobody took is closed, as the library expects of every device.
void closeUnclaimedDevice()
{
    if (const std::unique_ptr<tPreparedDevice> prepared = takePrepared())
        closeSoundDevice(prepared->device);
}

} // namespace

void prepareSoundDevice()
{
    const std::lock_guard<std::mutex> lock(gPreparedMutex);
    if (gPrepared)
        return;
    auto prepared = std::make_unique<tPreparedDevice>();
    {
        const tSoundCall call;
        prepared->output = gOutput;
        prepared->deviceName = gDeviceName;
    }
    tPreparedDevice* opening = prepared.get();
    prepared->opening = std::thread([opening] {
        const tSoundCall call;
        opening->device = openDevice(opening->result);
    });
    gPrepared = std::move(prepared);
    static const bool registered = std::atexit(closeUnclaimedDevice) == 0;
    (void)registered;
}

tSoundDevice* openSoundDevice(tSoundDeviceResult& result)
{
    if (const std::unique_ptr<tPreparedDevice> prepared = takePrepared()) {
        bool same = false;
        {
            const tSoundCall call;
            same = prepared->output == gOutput && prepared->deviceName == gDeviceName;
            if (same) {
                result = prepared->result;
                if (prepared->device)
                    makeCurrent(prepared->device);
            }
        }
        if (same)
            return prepared->device;
        // The output changed since: that device is not the one asked for.
        closeSoundDevice(prepared->device);
    }
    const tSoundCall call;
    return openDevice(result);
}

std::string getSoundDeviceName(tSoundDevice* device)
{
    const tSoundCall call;
    const ALCchar* name = device ? alcGetString(device->device, ALC_DEVICE_SPECIFIER) : nullptr;
    return name ? name : "";
}

std::string getSoundDeviceMessage()
{
    const tSoundCall call;
    return gLibraryMessage;
}

std::vector<std::string> getSoundDeviceLines()
{
    const tSoundCall call;
    return gLibraryLines;
}

void closeSoundDevice(tSoundDevice* device)
{
    if (!device)
        return;
    const tSoundCall call;
    ALCcontext* previous = alcGetCurrentContext();
    makeCurrent(device);
    // Sources first: a buffer still attached to one cannot be deleted.
    for (tSoundBuffer* buffer : device->buffers)
        freeDeviceResources(buffer);
    for (tSoundBuffer* buffer : device->buffers) {
        if (buffer->samples && buffer->samples->alBuffer) {
            alDeleteBuffers(1, &buffer->samples->alBuffer);
            buffer->samples->alBuffer = 0;
            buffer->samples->uploaded = false;
        }
        buffer->device = nullptr;
    }
    // Another device that was current stays current.
    alcMakeContextCurrent(previous != device->context ? previous : nullptr);
    alcDestroyContext(device->context);
    alcCloseDevice(device->device);
    delete device;
}

bool activateSoundDevice(tSoundDevice* device)
{
    if (!device)
        return false;
    const tSoundCall call;
    return alcMakeContextCurrent(device->context) == ALC_TRUE;
}

bool renderSound(tSoundDevice* device, float* stereoFrames, int frames)
{
    if (!device || !device->loopback || !stereoFrames || frames < 0)
        return false;
    const tSoundCall call;
    static auto render = reinterpret_cast<LPALCRENDERSAMPLESSOFT>(alcGetProcAddress(nullptr, "alcRenderSamplesSOFT"));
    if (!render)
        return false;
    render(device->device, stereoFrames, frames);
    return true;
}

tSoundBuffer* createSoundBuffer(tSoundDevice* device, const tSoundFormat& format, uint32_t bytes, uint32_t flags)
{
    const ALenum alFormat = alFormatOf(format);
    if (!device || !alFormat || bytes == 0)
        return nullptr;
    const tSoundCall call;
    makeCurrent(device);
    tSoundBuffer* buffer = newBuffer(device, format, alFormat, bytes, flags);
    if (!buffer)
        return nullptr;
    if (flags & SOUND_BUFFER_CTRLPOSITIONNOTIFY) {
        buffer->streaming = true;
        buffer->memory.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
        if (bytes % format.blockAlign == 0 && makeParts(buffer, 1))
            return buffer;
    } else {
        buffer->samples = std::make_shared<tSoundSamples>();
        buffer->samples->bytes.assign(bytes, format.bitsPerSample == 8 ? 0x80 : 0);
        alGetError();
        alGenBuffers(1, &buffer->samples->alBuffer);
        if (alSucceeded())
            return buffer;
        buffer->samples->alBuffer = 0;
    }
    deleteSource(buffer);
    device->buffers.pop_back();
    delete buffer;
    return nullptr;
}

tSoundBuffer* duplicateSoundBuffer(tSoundDevice* device, tSoundBuffer* original)
{
    if (!device || !original || original->device != device || original->streaming)
        return nullptr;
    const tSoundCall call;
    makeCurrent(device);
    tSoundBuffer* buffer = newBuffer(device, original->format, original->alFormat, original->size, original->flags);
    if (!buffer)
        return nullptr;
    buffer->samples = original->samples;
    buffer->volume = original->volume;
    buffer->frequency = original->frequency;
    applyGain(buffer);
    applyPitch(buffer);
    return buffer;
}

void releaseSoundBuffer(tSoundBuffer* buffer)
{
    if (!buffer)
        return;
    const tSoundCall call;
    if (tSoundDevice* device = buffer->device) {
        makeCurrent(device);
        freeDeviceResources(buffer);
        if (buffer->samples && buffer->samples.use_count() == 1 && buffer->samples->alBuffer)
            alDeleteBuffers(1, &buffer->samples->alBuffer);
        std::erase(device->buffers, buffer);
    }
    delete buffer;
}

bool writeSoundBuffer(tSoundBuffer* buffer, uint32_t offset, const void* data, uint32_t bytes)
{
    const tSoundCall call;
    if (!usable(buffer) || !data || offset > buffer->size || bytes > buffer->size - offset)
        return false;
    if (!buffer->streaming) {
        std::memcpy(buffer->samples->bytes.data() + offset, data, bytes);
        buffer->samples->uploaded = false;
        return true;
    }
    std::memcpy(buffer->memory.data() + offset, data, bytes);
    if (!buffer->playing || bytes == 0)
        return true;
    // A part that has played and waits for its refill goes back on the queue.
    collectProcessed(buffer);
    const int first = static_cast<int>(offset / buffer->partSize);
    const int last = static_cast<int>((offset + bytes - 1) / buffer->partSize);
    for (int part = first; part <= last; ++part)
        if (!buffer->partQueued[part])
            queuePart(buffer, part);
    // The queue ran dry before the refill came: start again with what is queued.
    const ALint state = sourceState(buffer);
    if (state != AL_PLAYING && state != AL_PAUSED && !buffer->queueOrder.empty())
        alSourcePlay(buffer->source);
    return true;
}

bool playSoundBuffer(tSoundBuffer* buffer, bool looping)
{
    const tSoundCall call;
    if (!usable(buffer))
        return false;
    alGetError();
    buffer->looping = looping;
    const ALint state = sourceState(buffer);
    if (buffer->streaming) {
        buffer->playing = true;
        if (state == AL_PAUSED) {
            alSourcePlay(buffer->source);
        } else if (state != AL_PLAYING) {
            collectProcessed(buffer);
            if (buffer->queueOrder.empty())
                queueAllFrom(buffer, buffer->startOffset);
            alSourcePlay(buffer->source);
        }
        return alSucceeded();
    }
    if (!attachSamples(buffer))
        return false;
    alSourcei(buffer->source, AL_LOOPING, looping ? AL_TRUE : AL_FALSE);
    if (state == AL_PAUSED) {
        alSourcePlay(buffer->source);
    } else if (state != AL_PLAYING) {
        if (buffer->pendingOffset)
            alSourcei(buffer->source, AL_BYTE_OFFSET, static_cast<ALint>(buffer->pendingOffset));
        buffer->pendingOffset = 0;
        alSourcePlay(buffer->source);
    }
    return alSucceeded();
}

bool stopSoundBuffer(tSoundBuffer* buffer)
{
    const tSoundCall call;
    if (!usable(buffer))
        return false;
    buffer->playing = false;
    // Paused, not stopped: the position stays, as the next play expects.
    if (sourceState(buffer) == AL_PLAYING)
        alSourcePause(buffer->source);
    return true;
}

bool setSoundBufferPosition(tSoundBuffer* buffer, uint32_t bytes)
{
    const tSoundCall call;
    if (!usable(buffer) || (bytes != 0 && bytes >= buffer->size))
        return false;
    bytes -= bytes % buffer->format.blockAlign;
    if (buffer->streaming) {
        rebuildQueue(buffer, bytes);
        return true;
    }
    const ALint state = sourceState(buffer);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        alGetError();
        alSourcei(buffer->source, AL_BYTE_OFFSET, static_cast<ALint>(bytes));
        return alSucceeded();
    }
    buffer->pendingOffset = bytes;
    return true;
}

bool getSoundBufferPosition(tSoundBuffer* buffer, uint32_t& bytes)
{
    const tSoundCall call;
    if (!usable(buffer))
        return false;
    ALint offset = 0;
    if (buffer->streaming) {
        if (buffer->queueOrder.empty()) {
            bytes = buffer->startOffset;
            return true;
        }
        alGetSourcei(buffer->source, AL_BYTE_OFFSET, &offset);
        bytes = (buffer->queueOrder.front() * buffer->partSize + static_cast<uint32_t>(offset)) % buffer->size;
        return true;
    }
    const ALint state = sourceState(buffer);
    if (state == AL_PLAYING || state == AL_PAUSED) {
        alGetSourcei(buffer->source, AL_BYTE_OFFSET, &offset);
        bytes = static_cast<uint32_t>(offset);
    } else {
        bytes = buffer->pendingOffset;
    }
    return true;
}

bool getSoundBufferStatus(tSoundBuffer* buffer, uint32_t& status)
{
    const tSoundCall call;
    if (!usable(buffer))
        return false;
    const bool playing = buffer->streaming ? buffer->playing : sourceState(buffer) == AL_PLAYING;
    status = 0;
    if (playing)
        status = SOUND_STATUS_PLAYING | (buffer->looping ? static_cast<uint32_t>(SOUND_STATUS_LOOPING) : 0u);
    return true;
}

bool setSoundBufferVolume(tSoundBuffer* buffer, int32_t volume)
{
    const tSoundCall call;
    if (!usable(buffer) || !(buffer->flags & SOUND_BUFFER_CTRLVOLUME) || volume < SOUND_VOLUME_MIN ||
        volume > SOUND_VOLUME_MAX)
        return false;
    buffer->volume = volume;
    applyGain(buffer);
    return true;
}

bool getSoundBufferVolume(tSoundBuffer* buffer, int32_t& volume)
{
    const tSoundCall call;
    if (!usable(buffer) || !(buffer->flags & SOUND_BUFFER_CTRLVOLUME))
        return false;
    volume = buffer->volume;
    return true;
}

bool setSoundBufferFrequency(tSoundBuffer* buffer, uint32_t frequency)
{
    const tSoundCall call;
    if (!usable(buffer) || !(buffer->flags & SOUND_BUFFER_CTRLFREQUENCY))
        return false;
    if (frequency != SOUND_FREQUENCY_ORIGINAL && (frequency < SOUND_FREQUENCY_MIN || frequency > SOUND_FREQUENCY_MAX))
        return false;
    buffer->frequency = frequency;
    applyPitch(buffer);
    return true;
}

bool getSoundBufferFrequency(tSoundBuffer* buffer, uint32_t& frequency)
{
    const tSoundCall call;
    if (!usable(buffer) || !(buffer->flags & SOUND_BUFFER_CTRLFREQUENCY))
        return false;
    frequency = buffer->frequency == SOUND_FREQUENCY_ORIGINAL ? buffer->format.samplesPerSecond : buffer->frequency;
    return true;
}

bool restoreSoundBuffer(tSoundBuffer* buffer)
{
    const tSoundCall call;
    return usable(buffer);
}

uint32_t getSoundBufferFlags(tSoundBuffer* buffer)
{
    return buffer ? buffer->flags : 0;
}

bool setSoundBufferNotifications(tSoundBuffer* buffer, const uint32_t* positions, int count)
{
    const tSoundCall call;
    if (!usable(buffer) || !buffer->streaming || buffer->playing || !positions || count < 1 ||
        buffer->size % static_cast<uint32_t>(count) != 0)
        return false;
    const uint32_t partSize = buffer->size / static_cast<uint32_t>(count);
    if (partSize % buffer->format.blockAlign != 0)
        return false;
    for (int i = 0; i < count; ++i)
        if (positions[i] != (i + 1) * partSize - 1)
            return false;
    rebuildQueue(buffer, 0);
    if (!makeParts(buffer, count))
        return false;
    buffer->notifying = true;
    return true;
}

int pollSoundBufferNotification(tSoundBuffer* buffer)
{
    const tSoundCall call;
    if (!usable(buffer) || !buffer->streaming)
        return -1;
    collectProcessed(buffer);
    if (buffer->notifications.empty())
        return -1;
    const int part = buffer->notifications.front();
    buffer->notifications.pop_front();
    return part;
}

int getSoundBufferQueuedParts(tSoundBuffer* buffer)
{
    const tSoundCall call;
    if (!usable(buffer) || !buffer->streaming)
        return 0;
    collectProcessed(buffer);
    return static_cast<int>(buffer->queueOrder.size());
}

} // namespace platform
