#pragma once

#include <cstdint>
#include <deque>
#include <string>
#include <vector>

// The cue file "sound.xml": named cues with a volume, the wave files they may use, and
// changes that map a game value (speed, force, rpm, time) onto a sound's volume or pitch.
// Not a general XML reader: every element stands on a line of its own, matched against fixed
// patterns. Beside the file it keeps a scrambled copy (".bin" appended), written again after
// every load of a file read whole that parsed to its end, and read only where the file itself is
// missing.
class cSoundXmlLoader {
public:
    enum tInputKind : uint8_t { INPUT_SPEED = 0, INPUT_FORCE = 1, INPUT_RPM = 2, INPUT_TIME = 3 };
    enum tOutputKind : uint8_t { OUTPUT_VOLUME = 0, OUTPUT_PITCH = 1 };
    // Cues, random names and changes per cue are counted in bytes.
    static constexpr size_t MAX_COUNT = 255;
    static constexpr int LINE_SIZE = 1024;
    // The scrambling key: 15 letters and a zero byte, so every sixteenth byte stays as it is.
    static constexpr char KEY[16] = {'Q', 'A', 'R', 'D', 'E', 'L', 'M', '_', 'T', 'U', 'N', '_', 'P', 'X', 'B', '\0'};

    struct tChange {
        std::string function;
        float inputMin = 0.0f;
        float inputMax = 0.0f;
        uint8_t inputKind = INPUT_SPEED;
        float outputMin = 0.0f;
        float outputMax = 0.0f;
        uint8_t outputKind = OUTPUT_VOLUME;
    };
    struct tCue {
        std::string name;
        float volume = 1.0f;
        std::vector<tChange> changes;
        std::vector<std::string> randomNames;
        uint8_t nRandom() const { return static_cast<uint8_t>(randomNames.size()); }
        uint8_t nChange() const { return static_cast<uint8_t>(changes.size()); }
    };

    // Loads and parses one file; a second load without a reload is reported first.
    void load(const char* path);
    // Frees the cues and loads the same file again.
    void reload();
    // The first cue of exactly that name, or NULL. Pointers stay good until the next reload,
    // also across a repeated load, which appends.
    const tCue* find(const char* name) const;

    // XORs the bytes with the key, byte i with key byte i mod 16 (its own inverse).
    static void scramble(std::string& bytes);

    // The path of the file loaded; `loaded` is false while there is none.
    std::string sourceFilename;
    bool loaded = false;
    std::string xmlVersion;
    std::string soundVersion;
    std::deque<tCue> cues;

private:
    // The cue file, or its cache when the file is missing; readAll: every byte was read.
    bool readText(const std::string& path, std::string& text, bool& fromCache, bool& readAll);
    void writeCache(const std::string& path, const std::string& text);
    // The next line, normalised into `line`; false when no further line feed comes.
    bool readLine();
    bool lineStarts(const char* prefix) const;
    // Reads the file's body; false when the text ends inside it.
    bool parse();
    // Reads a cue starting at the current line. Answers false when the text ends inside it.
    bool parseCue();
    // Reads a change starting at the current line into the cue.
    bool parseChange(tCue& cue);

    std::string text;
    size_t position = 0;
    std::string line;
    // Whether the text's first line was the header.
    bool headerFound = true;
};
