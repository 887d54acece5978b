// Sound costs: how fast music decodes (seconds of audio per second), plain and through the
// conversion the music stream does, and what one frame of a game's sound work costs with 64
// instances playing on a loopback device.

#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"
#include "engine/sound/cMusicConverter.h"
#include "engine/sound/directsound8/cDirectSound8Sound.h"
#include "engine/sound/directsound8/cDirectSound8SoundInstance.h"
#include "engine/sound/vorbisCallbacks.h"
#include "platform/sound/platformSound.h"

#include "tests/support/cTempFolder.h"
#include "tests/support/oggEncoder.h"
#include "tests/support/soundSignals.h"

#include <benchmark/benchmark.h>
#include <vorbis/vorbisfile.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

constexpr double TRACK_SECONDS = 10.0;

// Ten seconds of two tones and a little noise, so the encoder has something to work with.
std::string makeMusicTrack(int rate)
{
    std::vector<int16_t> a = soundSignals::sine(220.0, TRACK_SECONDS, 2, 0.3, rate);
    const std::vector<int16_t> b = soundSignals::sine(1375.0, TRACK_SECONDS, 2, 0.2, rate);
    uint32_t noise = 1;
    for (size_t i = 0; i < a.size(); ++i) {
        noise = noise * 1664525u + 1013904223u;
        a[i] = static_cast<int16_t>(a[i] + b[i] + static_cast<int16_t>((noise >> 16) % 2001) - 1000);
    }
    return encodeOggVorbis(a, 2, rate);
}

const std::string& musicTrack(int rate = 44100)
{
    static const std::string at44100 = makeMusicTrack(44100);
    static const std::string at48000 = makeMusicTrack(48000);
    return rate == 48000 ? at48000 : at44100;
}

// Opens the track from memory in each iteration, hands it to decode and counts the audio.
template <class tDecode> void decodeEachIteration(benchmark::State& state, std::string track, tDecode decode)
{
    const ov_callbacks callbacks = {VorbisReadCallback, VorbisSeekCallback, VorbisCloseCallback, VorbisTellCallback};
    for (auto _ : state) {
        tOggMemory memory{reinterpret_cast<uint8_t*>(track.data()), static_cast<uint32_t>(track.size()), 0};
        OggVorbis_File file;
        if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0) {
            state.SkipWithError("track does not open");
            break;
        }
        decode(file);
        ov_clear(&file);
    }
    state.counters["audio_seconds"] =
        benchmark::Counter(TRACK_SECONDS * static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_OggDecode(benchmark::State& state)
{
    std::vector<char> half(cDirectSound8Sound::MUSIC_HALF_BYTES);
    decodeEachIteration(state, musicTrack(), [&half](OggVorbis_File& file) {
        int bitstream = 0;
        size_t filled = 0;
        long n;
        while ((n = ov_read(&file, half.data() + filled, static_cast<int>(half.size() - filled), 0, 2, 1,
                            &bitstream)) > 0)
            filled = (filled + static_cast<size_t>(n)) % half.size();
        benchmark::DoNotOptimize(half.data());
    });
}
BENCHMARK(BM_OggDecode)->Unit(benchmark::kMillisecond);

// The music refill's way: floats from the decoder through the converter to 44.1 kHz stereo,
// for the same track (argument 44100: sample for sample) and for it at 48 kHz (resampled).
// BM_OggDecode is the reference: the decoder's own 16-bit output.
void BM_OggDecodeConverted(benchmark::State& state)
{
    std::vector<int16_t> half(cDirectSound8Sound::MUSIC_HALF_BYTES / 2);
    const size_t halfFrames = half.size() / 2;
    cMusicConverter converter;
    decodeEachIteration(state, musicTrack(static_cast<int>(state.range(0))), [&](OggVorbis_File& file) {
        converter.reset();
        int bitstream = 0;
        size_t filled = 0;
        float** pcm = nullptr;
        long n;
        while ((n = ov_read_float(&file, &pcm, 4096, &bitstream)) > 0) {
            const vorbis_info* info = ov_info(&file, -1);
            converter.push(pcm, info->channels, n, info->rate);
            size_t written;
            while ((written = converter.pull(half.data() + 2 * filled, halfFrames - filled)) > 0)
                filled = (filled + written) % halfFrames;
        }
        benchmark::DoNotOptimize(half.data());
    });
}
BENCHMARK(BM_OggDecodeConverted)->Arg(44100)->Arg(48000)->Unit(benchmark::kMillisecond);

// A sound system on a loopback device with 64 looping instances of an engine cue.
class cSixtyFourInstances {
public:
    static constexpr int COUNT = 64;

    cSixtyFourInstances()
    {
        platform::setSoundOutput(platform::SOUND_OUTPUT_LOOPBACK);
        folder.write("sound.xml", "<?xml version=\"1.0\"?>\n<sound version=\"1.0\">\n<cue name=\"engine\">\n"
                                  "<volume=0.5 />\n<random name=\"hum\" />\n<change funciton=\"pitch\">\n"
                                  "<rpm min=0 max=8000 />\n<pitch min=-0.5 max=1.0 />\n</change>\n"
                                  "<change funciton=\"volume\">\n<speed min=0 max=100 />\n<volume min=0.2 max=1 />\n"
                                  "</change>\n</cue>\n</sound>\n");
        folder.write("hum.wav", soundSignals::waveFile(soundSignals::sine(110.0, 1.0, 1), 1));
        manager.setRootDirectory("");
        kernel.instance(ClassID::FILE_MANAGER) = &manager;
        kernel.factory(ClassID::SOUND_INSTANCE) = newDirectSound8SoundInstance;
        previous = gKernel;
        gKernel = &kernel;
        sound = std::make_unique<cDirectSound8Sound>();
        kernel.instance(ClassID::SOUND) = sound.get();
        sound->setSoundDirectory(folder.path.c_str());
        sound->init();
        for (int i = 0; i < COUNT; ++i) {
            instances.push_back(sound->createSoundInstance("engine"));
            if (instances.back())
                instances.back()->play(true);
        }
        platform::setSoundOutput(platform::SOUND_OUTPUT_SYSTEM);
    }
    ~cSixtyFourInstances()
    {
        for (ISoundInstance* instance : instances)
            sound->releaseSoundInstance(instance);
        sound.reset();
        kernel.instance(ClassID::SOUND) = nullptr;
        kernel.instance(ClassID::FILE_MANAGER) = nullptr;
        gKernel = previous;
    }
    bool ready() const { return sound->initialized && instances.size() == COUNT && instances.back(); }

    // What a game does for its sounds each frame: every engine's rpm and speed move.
    void update(int frame)
    {
        for (int i = 0; i < COUNT; ++i) {
            const float phase = static_cast<float>(frame + i * 7);
            instances[i]->setChangeParameter(ISoundInstance::INPUT_RPM, 4000.0f + 3000.0f * std::sin(phase * 0.01f));
            instances[i]->setChangeParameter(ISoundInstance::INPUT_SPEED, 50.0f + 40.0f * std::cos(phase * 0.02f));
        }
    }

    cTempFolder folder;
    cWin32FileManager manager;
    cKernel kernel;
    cKernel* previous = nullptr;
    std::unique_ptr<cDirectSound8Sound> sound;
    std::vector<ISoundInstance*> instances;
};

void BM_FrameUpdate64Instances(benchmark::State& state)
{
    cSixtyFourInstances scene;
    if (!scene.ready()) {
        state.SkipWithError("no loopback sound");
        return;
    }
    int frame = 0;
    for (auto _ : state)
        scene.update(frame++);
}
BENCHMARK(BM_FrameUpdate64Instances)->Unit(benchmark::kMicrosecond);

// The same, with the mixing of one 60 Hz frame (735 samples) that the device does meanwhile.
void BM_FrameUpdateAndMix64Instances(benchmark::State& state)
{
    cSixtyFourInstances scene;
    if (!scene.ready()) {
        state.SkipWithError("no loopback sound");
        return;
    }
    std::vector<float> out(735 * 2);
    int frame = 0;
    for (auto _ : state) {
        scene.update(frame++);
        platform::renderSound(scene.sound->device, out.data(), 735);
        benchmark::DoNotOptimize(out.data());
    }
}
BENCHMARK(BM_FrameUpdateAndMix64Instances)->Unit(benchmark::kMicrosecond);

} // namespace
