#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// Sound in the engine's words: a device with buffers that play, stop, loop, change volume and
// frequency, and (for streaming) tell when playback has passed the end of a part. Both are
// opaque to the engine.
struct tSoundDevice;
struct tSoundBuffer;

// Where the next opened device plays. The system's output (its default device, or the one
// named), or a loopback device that mixes only when renderSound asks it to: deterministic and
// faster than real time, for tests and benchmarks.
enum tSoundOutput : uint8_t {
    SOUND_OUTPUT_SYSTEM,
    SOUND_OUTPUT_LOOPBACK,
};
// The name is copied; NULL (or an empty name) chooses the system's default device.
void setSoundOutput(tSoundOutput output, const char* deviceName = nullptr);

enum tSoundDeviceResult : uint8_t {
    SOUND_DEVICE_OK,
    // No output device could be opened: there is no sound card or no driver for it.
    SOUND_DEVICE_NO_DRIVER,
    // The device opened but would not mix.
    SOUND_DEVICE_FAILED,
};

// Starts opening a device with the output chosen above on a thread of its own, so that the
// sound library's start (it fills megabytes of mixing state) runs beside the program's own:
// the next openSoundDevice hands that device out, or closes it and opens another when the
// output changed meanwhile. A device nobody takes is closed at exit.
void prepareSoundDevice();
// Opens a device with the output chosen above. NULL on failure, with the reason in result.
// What the sound libraries would print to the console meanwhile is kept out of it: their first
// message of the last open is what getSoundDeviceMessage answers.
tSoundDevice* openSoundDevice(tSoundDeviceResult& result);
// The device's name as the sound library gives it, for the log.
std::string getSoundDeviceName(tSoundDevice* device);
// The sound libraries' first message while the last openSoundDevice ran, "" when they said
// nothing: on a failure, the nearest they come to saying why.
std::string getSoundDeviceMessage();
// The lines the sound libraries wrote to the standard error while the last openSoundDevice ran
// (kept off the console), for the log.
std::vector<std::string> getSoundDeviceLines();
// Releases every buffer's sound resources; buffers still held afterwards do nothing but can
// be released.
void closeSoundDevice(tSoundDevice* device);
// Makes the device the one that buffers play on. Sound plays whichever window has the focus,
// so no window is needed. False when the device cannot be made current.
bool activateSoundDevice(tSoundDevice* device);
// Loopback devices only: mixes the next frames as 44100 Hz stereo floats (left, right) into
// frames * 2 values. False for other devices.
bool renderSound(tSoundDevice* device, float* stereoFrames, int frames);

// PCM format of a buffer, as wave files give it.
struct tSoundFormat {
    uint16_t formatTag = 1;   // 1 = PCM; nothing else plays
    uint16_t channels = 2;
    uint32_t samplesPerSecond = 44100;
    uint32_t bytesPerSecond = 176400;
    uint16_t blockAlign = 4;
    uint16_t bitsPerSample = 16;
};

// Buffer flags, with the bit values wave and music code have always used.
enum tSoundBufferFlags : uint32_t {
    SOUND_BUFFER_STATIC = 0x2,
    SOUND_BUFFER_LOCSOFTWARE = 0x8,
    SOUND_BUFFER_CTRL3D = 0x10,
    SOUND_BUFFER_CTRLFREQUENCY = 0x20,        // setSoundBufferFrequency works only with it
    SOUND_BUFFER_CTRLVOLUME = 0x80,           // setSoundBufferVolume works only with it
    SOUND_BUFFER_CTRLPOSITIONNOTIFY = 0x100,  // a streaming buffer (setSoundBufferNotifications)
    SOUND_BUFFER_GLOBALFOCUS = 0x8000,
    SOUND_BUFFER_MUTE3DATMAXDISTANCE = 0x20000,
};

enum tSoundBufferStatus : uint32_t {
    SOUND_STATUS_PLAYING = 0x1,
    SOUND_STATUS_BUFFERLOST = 0x2,   // never reported here: buffers are not lost
    SOUND_STATUS_LOOPING = 0x4,
};

// Volume in hundredths of a decibel: 0 is full, -10000 silence.
constexpr int32_t SOUND_VOLUME_MAX = 0;
constexpr int32_t SOUND_VOLUME_MIN = -10000;
// Frequency in Hz; ORIGINAL plays at the format's own rate.
constexpr uint32_t SOUND_FREQUENCY_ORIGINAL = 0;
constexpr uint32_t SOUND_FREQUENCY_MIN = 100;
constexpr uint32_t SOUND_FREQUENCY_MAX = 200000;

// A buffer of the given size in bytes, silent until written. NULL when the format cannot be
// played (only 8- and 16-bit PCM, mono or stereo) or the size is 0.
tSoundBuffer* createSoundBuffer(tSoundDevice* device, const tSoundFormat& format, uint32_t bytes, uint32_t flags);
// A buffer that shares the original's samples and plays on its own, with its volume and
// frequency. NULL for a streaming buffer.
tSoundBuffer* duplicateSoundBuffer(tSoundDevice* device, tSoundBuffer* buffer);
void releaseSoundBuffer(tSoundBuffer* buffer);

// Copies bytes into the buffer at the offset; false when they do not fit.
bool writeSoundBuffer(tSoundBuffer* buffer, uint32_t offset, const void* data, uint32_t bytes);
// Plays from the current position, once or around and around. Playing a playing buffer only
// changes the loop flag.
bool playSoundBuffer(tSoundBuffer* buffer, bool looping);
// Stops where it is; the position stays.
bool stopSoundBuffer(tSoundBuffer* buffer);
// Position in bytes; a buffer that has played to its end is back at 0.
bool setSoundBufferPosition(tSoundBuffer* buffer, uint32_t bytes);
bool getSoundBufferPosition(tSoundBuffer* buffer, uint32_t& bytes);
// SOUND_STATUS_ bits.
bool getSoundBufferStatus(tSoundBuffer* buffer, uint32_t& status);
// SOUND_VOLUME_MIN .. MAX; the gain is 10^(volume / 2000).
bool setSoundBufferVolume(tSoundBuffer* buffer, int32_t volume);
bool getSoundBufferVolume(tSoundBuffer* buffer, int32_t& volume);
// SOUND_FREQUENCY_ORIGINAL, or MIN .. MAX: the pitch is frequency / the format's rate.
bool setSoundBufferFrequency(tSoundBuffer* buffer, uint32_t frequency);
bool getSoundBufferFrequency(tSoundBuffer* buffer, uint32_t& frequency);
bool restoreSoundBuffer(tSoundBuffer* buffer);
uint32_t getSoundBufferFlags(tSoundBuffer* buffer);

// Streaming buffers (SOUND_BUFFER_CTRLPOSITIONNOTIFY): the buffer is split into equal parts,
// position i being the last byte of part i, in ascending order. When playback passes the end
// of a part, that part is notified; it plays again only once it has been written (so a part
// that has not been refilled is never heard twice). False for positions that do not split
// the buffer into equal whole-frame parts.
bool setSoundBufferNotifications(tSoundBuffer* buffer, const uint32_t* positions, int count);
// The next part whose end playback has passed, oldest first, or -1. Never waits.
int pollSoundBufferNotification(tSoundBuffer* buffer);
// Parts waiting to play (for tests and benchmarks).
int getSoundBufferQueuedParts(tSoundBuffer* buffer);

} // namespace platform
