#pragma once

#include <cstdint>
#include <string>
#include <unordered_map>

// Counts how often each kind of refusal happened, so that a peer that repeats one every frame
// fills no log: a kind is due for a line the first time, then at its 10th, 100th, 1000th ...
// time, each line with the count so far. At most MAX_KINDS kinds are told apart (a peer can make
// up names and addresses without end); later kinds share one count.
class cRepeatReport {
public:
    static constexpr size_t MAX_KINDS = 1024;

    // Counts one more of the kind; the count so far when a line is due, else 0.
    uint64_t add(const std::string& kind)
    {
        auto it = counts.find(kind);
        if (it == counts.end())
            it = counts.size() < MAX_KINDS ? counts.emplace(kind, 0).first : counts.emplace(OTHERS, 0).first;
        const uint64_t n = ++it->second;
        for (uint64_t due = 1; due <= n; due *= 10)
            if (due == n)
                return n;
        return 0;
    }
    // What a line adds to say how often: nothing the first time.
    static std::string times(uint64_t count)
    {
        return count > 1 ? " (" + std::to_string(count) + " times)" : std::string();
    }
    void clear() { counts.clear(); }

private:
    static constexpr const char* OTHERS = "\x01others";
    std::unordered_map<std::string, uint64_t> counts;
};
