#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

// Turns decoded music of any rate and channel count into the 16-bit stereo at 44100 Hz that
// the music buffer plays. Mono plays on both sides; up to 8 channels are mixed down to the front
// pair, the centre, surround, rear and LFE channels at -3 dB; other rates are resampled by cubic
// interpolation. Music
// already at 44100 Hz comes out sample for sample as the decoder's own 16-bit conversion.
class cMusicConverter {
public:
    static constexpr long OUTPUT_RATE = 44100;

    // Forgets what is queued: the next frames start a new track.
    void reset();
    // Queues decoded frames: one array of floats per channel, as the decoder hands them out. A
    // rate other than that of the queued frames starts anew.
    void push(float* const* channels, int channelCount, long frames, long rate);
    // Writes up to `frames` interleaved stereo frames; answers how many it wrote. Fewer when
    // the queue runs dry: push more and pull again.
    size_t pull(int16_t* out, size_t frames);

private:
    // Queued frames, already stereo. The first is the one before the next output frame, which
    // the interpolation needs.
    std::vector<float> left;
    std::vector<float> right;
    // Where the next output frame lies among the queued frames.
    double position = 0.0;
    long rate = OUTPUT_RATE;
    bool started = false;
};
