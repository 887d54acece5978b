#include "engine/sound/cMusicConverter.h"

#include <algorithm>
#include <cmath>

namespace {

// Centre, surround, rear and LFE channels join the front pair at -3 dB.
constexpr float DOWN = 0.70710678f;

struct tChannelGains {
    float left, right;
};
constexpr tChannelGains FRONT_LEFT = {1.0f, 0.0f};
constexpr tChannelGains FRONT_RIGHT = {0.0f, 1.0f};
constexpr tChannelGains CENTRE = {DOWN, DOWN};
constexpr tChannelGains SIDE_LEFT = {DOWN, 0.0f};
constexpr tChannelGains SIDE_RIGHT = {0.0f, DOWN};
// A rear centre feeds both surrounds, each at -3 dB.
constexpr tChannelGains REAR_CENTRE = {DOWN * DOWN, DOWN * DOWN};
constexpr tChannelGains LFE = {DOWN, DOWN};
constexpr tChannelGains MONO = {1.0f, 1.0f};
constexpr int MAX_MIXED_CHANNELS = 8;

// The decoder's channel order for 1 to 8 channels; channels past 8 have no set meaning.
constexpr tChannelGains CHANNEL_GAINS[MAX_MIXED_CHANNELS][MAX_MIXED_CHANNELS] = {
    {MONO},
    {FRONT_LEFT, FRONT_RIGHT},
    {FRONT_LEFT, CENTRE, FRONT_RIGHT},
    {FRONT_LEFT, FRONT_RIGHT, SIDE_LEFT, SIDE_RIGHT},
    {FRONT_LEFT, CENTRE, FRONT_RIGHT, SIDE_LEFT, SIDE_RIGHT},
    {FRONT_LEFT, CENTRE, FRONT_RIGHT, SIDE_LEFT, SIDE_RIGHT, LFE},
    {FRONT_LEFT, CENTRE, FRONT_RIGHT, SIDE_LEFT, SIDE_RIGHT, REAR_CENTRE, LFE},
    {FRONT_LEFT, CENTRE, FRONT_RIGHT, SIDE_LEFT, SIDE_RIGHT, SIDE_LEFT, SIDE_RIGHT, LFE},
};

// Catmull-Rom through four neighbouring samples, at t (0 .. 1) between x0 and x1; exactly x0
// at t = 0.
float interpolate(float xm1, float x0, float x1, float x2, float t)
{
    const float c = (x1 - xm1) * 0.5f;
    const float v = x0 - x1;
    const float w = c + v;
    const float a = w + v + (x2 - x0) * 0.5f;
    const float b = w + a;
    return ((a * t - b) * t + c) * t + x0;
}

// As the decoder's own 16-bit output rounds (to nearest, ties to even) and clips.
int16_t toSample(float value)
{
    const double scaled = std::nearbyint(static_cast<double>(value * 32768.0f));
    return static_cast<int16_t>(std::clamp(scaled, -32768.0, 32767.0));
}

} // namespace

void cMusicConverter::reset()
{
    left.clear();
    right.clear();
    position = 0.0;
    rate = OUTPUT_RATE;
    started = false;
}

void cMusicConverter::push(float* const* channels, int channelCount, long frames, long frameRate)
{
    if (channelCount <= 0 || frames <= 0 || frameRate <= 0)
        return;
    if (started && frameRate != rate)
        reset();
    rate = frameRate;
    const int mixed = std::min(channelCount, MAX_MIXED_CHANNELS);
    const tChannelGains* gains = CHANNEL_GAINS[mixed - 1];
    const size_t start = left.size();
    left.resize(start + static_cast<size_t>(frames));
    right.resize(start + static_cast<size_t>(frames));
    for (long i = 0; i < frames; ++i) {
        float l = 0.0f, r = 0.0f;
        for (int c = 0; c < mixed; ++c) {
            l += channels[c][i] * gains[c].left;
            r += channels[c][i] * gains[c].right;
        }
        left[start + i] = l;
        right[start + i] = r;
    }
    if (!started) {
        // The frame before the first is taken as the first again.
        left.insert(left.begin(), left.front());
        right.insert(right.begin(), right.front());
        position = 1.0;
        started = true;
    }
}

size_t cMusicConverter::pull(int16_t* out, size_t frames)
{
    const double step = static_cast<double>(rate) / OUTPUT_RATE;
    size_t written = 0;
    while (written < frames) {
        const size_t i = static_cast<size_t>(position);
        // The frame after the next is needed as well.
        if (i + 2 >= left.size())
            break;
        const float t = static_cast<float>(position - static_cast<double>(i));
        out[2 * written] = toSample(interpolate(left[i - 1], left[i], left[i + 1], left[i + 2], t));
        out[2 * written + 1] = toSample(interpolate(right[i - 1], right[i], right[i + 1], right[i + 2], t));
        ++written;
        position += step;
    }
    // Frames behind the one before the next output frame are used up.
    const size_t used = std::min(static_cast<size_t>(position), left.size());
    if (used > 1) {
        left.erase(left.begin(), left.begin() + static_cast<std::ptrdiff_t>(used - 1));
        right.erase(right.begin(), right.begin() + static_cast<std::ptrdiff_t>(used - 1));
        position -= static_cast<double>(used - 1);
    }
    return written;
}
