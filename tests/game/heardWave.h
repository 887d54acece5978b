#pragma once

// What a program played, read back from the sound file that OpenAL's wave writer left (the
// program started with ALSOFT_DRIVERS=wave and a configuration naming the file), or one of our
// own generated sounds: its samples, where a byte of the file lies in time, loudness and how well
// a known sound matches what was heard.

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

// A sound file (RIFF, 16-bit or float samples), as the wave writer or our sound generator
// leaves it: its first channel, -1 ... 1, at its rate.
struct tHeardWave {
    std::vector<float> samples;
    int rate = 0;
    size_t dataStart = 0, frameBytes = 0;

    explicit tHeardWave(const std::string& bytes)
    {
        int channels = 0, bits = 0, format = 0;
        for (size_t at = 12; at + 8 <= bytes.size();) {
            uint32_t size = 0;
            std::memcpy(&size, bytes.data() + at + 4, 4);
            const std::string id = bytes.substr(at, 4);
            if (id == "fmt " && size >= 16 && at + 8 + size <= bytes.size()) {
                const auto word = [&](size_t offset) {
                    return static_cast<int>(static_cast<uint8_t>(bytes[at + 8 + offset]) |
                                            static_cast<uint8_t>(bytes[at + 9 + offset]) << 8);
                };
                format = word(0) == 0xFFFE && size >= 26 ? word(24) : word(0);
                channels = word(2);
                std::memcpy(&rate, bytes.data() + at + 12, 4);
                bits = word(14);
            }
            if (id == "data") {
                dataStart = at + 8;
                break;
            }
            at += 8 + size + (size & 1);
        }
        if (!dataStart || channels <= 0 || !((format == 3 && bits == 32) || (format == 1 && bits == 16))) {
            rate = 0;
            return;
        }
        frameBytes = static_cast<size_t>(channels * bits / 8);
        // The writer's length fields are only right once it has closed: the file's end counts.
        for (size_t at = dataStart; at + frameBytes <= bytes.size(); at += frameBytes) {
            float sample = 0.0f;
            if (bits == 32) {
                std::memcpy(&sample, bytes.data() + at, 4);
            } else {
                int16_t value = 0;
                std::memcpy(&value, bytes.data() + at, 2);
                sample = value / 32768.0f;
            }
            samples.push_back(sample);
        }
    }
    // The sample of a byte of the file (how far the file had come when something began).
    size_t sampleAt(size_t byte) const { return byte > dataStart && frameBytes ? (byte - dataStart) / frameBytes : 0; }
    // The first seconds, at another rate (linear in between).
    std::vector<float> opening(double seconds, int toRate) const
    {
        std::vector<float> out;
        const double step = static_cast<double>(rate) / toRate;
        for (double at = 0.0; at + 1.0 < samples.size() && out.size() < seconds * toRate; at += step) {
            const size_t i = static_cast<size_t>(at);
            out.push_back(static_cast<float>(samples[i] + (samples[i + 1] - samples[i]) * (at - i)));
        }
        return out;
    }
    // The root mean square of the samples from..to.
    double rms(size_t from, size_t to) const
    {
        double sum = 0.0;
        for (size_t i = from; i < std::min(to, samples.size()); ++i)
            sum += samples[i] * samples[i];
        return to > from ? std::sqrt(sum / (to - from)) : 0.0;
    }
    // How well the sound matches what was heard at its best place between the two samples: the
    // normalised correlation, 1 for the sound alone at any volume, near 0 for what is unlike it.
    double match(const std::vector<float>& sound, size_t from, size_t to) const
    {
        double own = 0.0;
        for (float v : sound)
            own += v * v;
        double best = 0.0;
        for (size_t lag = from; lag < to && lag + sound.size() <= samples.size(); ++lag) {
            double dot = 0.0, heard = 0.0;
            for (size_t i = 0; i < sound.size(); ++i) {
                dot += samples[lag + i] * sound[i];
                heard += samples[lag + i] * samples[lag + i];
            }
            if (heard > 0.0 && own > 0.0)
                best = std::max(best, dot / std::sqrt(heard * own));
        }
        return best;
    }
};
