#pragma once

// Tones to play and measures of what a loopback device rendered, for the sound tests.

#include "platform/sound/platformSound.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace soundSignals {

constexpr int RATE = 44100;

// While it lives, devices open as loopback devices; the system output comes back after.
struct cLoopbackOutput {
    cLoopbackOutput() { platform::setSoundOutput(platform::SOUND_OUTPUT_LOOPBACK); }
    ~cLoopbackOutput() { platform::setSoundOutput(platform::SOUND_OUTPUT_SYSTEM); }
};

// A sine of the frequency, as 16-bit samples with the given channel count (every channel the
// same), amplitude as a fraction of full scale.
inline std::vector<int16_t> sine(double frequency, double seconds, int channels = 2, double amplitude = 0.5,
                                 int rate = RATE)
{
    const size_t frames = static_cast<size_t>(seconds * rate);
    std::vector<int16_t> samples(frames * channels);
    for (size_t i = 0; i < frames; ++i) {
        const double value = amplitude * std::sin(2.0 * M_PI * frequency * static_cast<double>(i) / rate);
        for (int c = 0; c < channels; ++c)
            samples[i * channels + c] = static_cast<int16_t>(std::lround(value * 32767.0));
    }
    return samples;
}

inline void putU32(std::string& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
}
inline void putU16(std::string& out, uint16_t v)
{
    out.push_back(static_cast<char>(v & 0xFF));
    out.push_back(static_cast<char>(v >> 8));
}

// A canonical 44-byte-header PCM wave file of the samples. extraFormat bytes lengthen the
// format chunk; a chunk (four-letter id and body) can be put between "fmt " and "data".
inline std::string waveFile(const std::vector<int16_t>& samples, int channels, int rate = RATE,
                            int extraFormat = 0, const std::string& chunkBefore = "", int formatTag = 1)
{
    const uint32_t dataBytes = static_cast<uint32_t>(samples.size() * 2);
    std::string out = "RIFF";
    putU32(out, 36 + extraFormat + static_cast<uint32_t>(chunkBefore.size()) + dataBytes);
    out += "WAVEfmt ";
    putU32(out, 16 + extraFormat);
    putU16(out, static_cast<uint16_t>(formatTag));
    putU16(out, static_cast<uint16_t>(channels));
    putU32(out, static_cast<uint32_t>(rate));
    putU32(out, static_cast<uint32_t>(rate * channels * 2));
    putU16(out, static_cast<uint16_t>(channels * 2));
    putU16(out, 16);
    if (extraFormat >= 2) {
        putU16(out, static_cast<uint16_t>(extraFormat - 2));
        out.append(extraFormat - 2, '\0');
    }
    out += chunkBefore;
    out += "data";
    putU32(out, dataBytes);
    out.append(reinterpret_cast<const char*>(samples.data()), dataBytes);
    return out;
}

// Renders frames of a loopback device: interleaved left, right.
inline std::vector<float> render(platform::tSoundDevice* device, int frames)
{
    std::vector<float> out(static_cast<size_t>(frames) * 2);
    platform::renderSound(device, out.data(), frames);
    return out;
}

// Peak of one channel (0 left, 1 right) over the frames from `from` on.
inline float peak(const std::vector<float>& stereo, int channel = 0, size_t from = 0)
{
    float top = 0.0f;
    for (size_t i = from * 2 + channel; i < stereo.size(); i += 2)
        top = std::max(top, std::fabs(stereo[i]));
    return top;
}

// Frequency of a tone from its rising zero crossings over the frames from `from` on.
inline double frequency(const std::vector<float>& stereo, int channel = 0, size_t from = 0)
{
    int crossings = 0;
    size_t first = 0, last = 0;
    for (size_t i = (from + 1) * 2 + channel; i < stereo.size(); i += 2) {
        if (stereo[i - 2] < 0.0f && stereo[i] >= 0.0f) {
            if (crossings == 0)
                first = i / 2;
            last = i / 2;
            ++crossings;
        }
    }
    if (crossings < 2)
        return 0.0;
    return (crossings - 1) * static_cast<double>(RATE) / static_cast<double>(last - first);
}

// Amplitude of the component at a frequency in a stretch of mono samples (Goertzel).
inline double toneLevel(const float* samples, size_t count, double frequency, int rate = RATE)
{
    const double w = 2.0 * M_PI * frequency / rate, c = 2.0 * std::cos(w);
    double s1 = 0.0, s2 = 0.0;
    for (size_t i = 0; i < count; ++i) {
        const double s0 = samples[i] + c * s1 - s2;
        s2 = s1;
        s1 = s0;
    }
    const double power = s1 * s1 + s2 * s2 - c * s1 * s2;
    return count > 0 ? 2.0 * std::sqrt(std::max(power, 0.0)) / static_cast<double>(count) : 0.0;
}

// Pitch of a periodic sound in a stretch of mono samples, between low and high Hz: the shortest
// period whose normalised autocorrelation comes within a tenth of the best one (so a period
// twice as long, which correlates as well, is not taken for it); 0 when nothing repeats.
inline double pitch(const float* samples, size_t count, double low, double high, int rate = RATE)
{
    const size_t shortest = static_cast<size_t>(rate / high), longest = static_cast<size_t>(rate / low);
    if (count < 2 * longest)
        return 0.0;
    const size_t n = count - longest;
    std::vector<double> r(longest + 1, 0.0);
    double best = 0.0;
    for (size_t lag = shortest; lag <= longest; ++lag) {
        double xy = 0.0, xx = 0.0, yy = 0.0;
        for (size_t i = 0; i < n; ++i) {
            xy += double(samples[i]) * samples[i + lag];
            xx += double(samples[i]) * samples[i];
            yy += double(samples[i + lag]) * samples[i + lag];
        }
        r[lag] = xx > 0.0 && yy > 0.0 ? xy / std::sqrt(xx * yy) : 0.0;
        best = std::max(best, r[lag]);
    }
    if (best < 0.5)
        return 0.0;
    for (size_t lag = shortest + 1; lag < longest; ++lag)
        if (r[lag] >= 0.9 * best && r[lag] >= r[lag - 1] && r[lag] >= r[lag + 1])
            return static_cast<double>(rate) / lag;
    return 0.0;
}

} // namespace soundSignals
