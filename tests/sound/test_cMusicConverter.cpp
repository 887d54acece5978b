#include "engine/sound/cMusicConverter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Planar frames as the decoder hands them out.
struct tPlanar {
    std::vector<std::vector<float>> channels;
    std::vector<float*> pointers;

    tPlanar(int count, size_t frames, float (*value)(int channel, size_t frame))
        : channels(static_cast<size_t>(count), std::vector<float>(frames))
    {
        for (int c = 0; c < count; ++c) {
            for (size_t i = 0; i < frames; ++i)
                channels[c][i] = value(c, i);
            pointers.push_back(channels[c].data());
        }
    }
    // The frames from `first` on.
    std::vector<float*> from(size_t first)
    {
        std::vector<float*> shifted;
        for (std::vector<float>& channel : channels)
            shifted.push_back(channel.data() + first);
        return shifted;
    }
};

int16_t sample(double value)
{
    return static_cast<int16_t>(std::nearbyint(value * 32768.0));
}

TEST(MusicConverter, ChannelsAreMixedDownToStereoAtTheUsualLevels)
{
    // Channel c holds 0.05 (c + 1) throughout; what is not a front channel joins at -3 dB.
    auto v = [](int channel) { return 0.05 * (channel + 1); };
    const double down = 0.70710678;
    const struct {
        const char* layout;
        int channels;
        double left, right;
    } cases[] = {
        {"mono", 1, v(0), v(0)},
        {"stereo", 2, v(0), v(1)},
        {"left centre right", 3, v(0) + down * v(1), v(2) + down * v(1)},
        {"quadraphonic", 4, v(0) + down * v(2), v(1) + down * v(3)},
        {"5.0", 5, v(0) + down * (v(1) + v(3)), v(2) + down * (v(1) + v(4))},
        {"5.1", 6, v(0) + down * (v(1) + v(3) + v(5)), v(2) + down * (v(1) + v(4) + v(5))},
        {"6.1", 7, v(0) + down * (v(1) + v(3) + v(6)) + 0.5 * v(5), v(2) + down * (v(1) + v(4) + v(6)) + 0.5 * v(5)},
        {"7.1", 8, v(0) + down * (v(1) + v(3) + v(5) + v(7)), v(2) + down * (v(1) + v(4) + v(6) + v(7))},
        // Past eight channels the order has no meaning: the extra ones are left out.
        {"nine channels", 9, v(0) + down * (v(1) + v(3) + v(5) + v(7)), v(2) + down * (v(1) + v(4) + v(6) + v(7))},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.layout);
        tPlanar input(c.channels, 16, [](int channel, size_t) { return 0.05f * static_cast<float>(channel + 1); });
        cMusicConverter converter;
        converter.push(input.pointers.data(), c.channels, 16, 44100);
        std::vector<int16_t> out(32);
        // The last two frames wait for the frames after them.
        ASSERT_EQ(converter.pull(out.data(), 16), 14u);
        for (size_t i = 0; i < 14; ++i) {
            EXPECT_NEAR(out[2 * i], sample(std::min(c.left, 32767.0 / 32768)), 1) << i;
            EXPECT_NEAR(out[2 * i + 1], sample(std::min(c.right, 32767.0 / 32768)), 1) << i;
        }
    }
}

// Decoded pieces of any size, pulled in pieces of any size, give what one piece gives: the
// converter keeps its place and its history across calls, at every rate.
TEST(MusicConverter, PiecesComeOutAsTheWhole)
{
    auto tone = [](int channel, size_t frame) {
        return 0.5f * std::sin(0.05f * static_cast<float>(frame) + static_cast<float>(channel));
    };
    for (long rate : {22050L, 44100L, 48000L}) {
        SCOPED_TRACE(rate);
        const size_t frames = 3000;
        tPlanar input(2, frames, tone);
        cMusicConverter whole;
        whole.push(input.pointers.data(), 2, static_cast<long>(frames), rate);
        std::vector<int16_t> expected(2 * 8000);
        const size_t produced = whole.pull(expected.data(), 8000);
        ASSERT_GE(produced, frames * 44100 / rate - 4);

        cMusicConverter pieces;
        std::vector<int16_t> out(2 * 8000);
        size_t written = 0;
        for (size_t first = 0; first < frames; first += 7) {
            std::vector<float*> piece = input.from(first);
            pieces.push(piece.data(), 2, static_cast<long>(std::min<size_t>(7, frames - first)), rate);
            for (size_t n; (n = pieces.pull(out.data() + 2 * written, std::min<size_t>(5, 8000 - written))) > 0;)
                written += n;
        }
        ASSERT_EQ(written, produced);
        EXPECT_EQ(out, expected);
        // At the output's own rate the samples are the input's.
        if (rate == 44100) {
            for (size_t i = 0; i < produced; ++i)
                ASSERT_EQ(expected[2 * i], sample(input.channels[0][i])) << i;
        }
    }
}

TEST(MusicConverter, ANewRateOrAResetStartsAfresh)
{
    tPlanar input(1, 100, [](int, size_t) { return 0.25f; });
    cMusicConverter converter;
    converter.push(input.pointers.data(), 1, 100, 22050);
    std::vector<int16_t> out(2 * 400);
    converter.pull(out.data(), 10);
    // What was queued at the old rate is dropped.
    converter.push(input.pointers.data(), 1, 100, 48000);
    EXPECT_LE(converter.pull(out.data(), 400), 100u * 44100 / 48000);
    converter.reset();
    EXPECT_EQ(converter.pull(out.data(), 400), 0u);
}

} // namespace
