#pragma once

#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

class cBinaryFile;

// One sound file loaded whole into memory: the samples of a PCM wave file, or the body of an
// ATRAC, MP3 or VAG file with the few header values known about it.
class cFileWave : public IBase {
public:
    enum tFormat : int32_t { FORMAT_WAV = 0, FORMAT_ATRAC = 1, FORMAT_MP3 = 2, FORMAT_VAG = 3, FORMAT_NONE = 4 };

    cFileWave();
    ~cFileWave() override;

    void print() override;
    void echo() override {}
    // Loads the file named by setFileName once; the format follows the name's extension.
    virtual void load();
    virtual int32_t getFormat() { return format; }
    // Where the samples start within getData: they always start at its first byte.
    virtual int32_t getDataOffset() { return 0; }
    virtual uint8_t getNumChannels() { return channels; }
    virtual int32_t getSamplesPerSec() { return samplesPerSec; }
    virtual int32_t getBitsPerSample() { return bitsPerSample; }
    virtual int32_t getDataSize() { return dataSize; }
    // The argument is not used.
    virtual void* getData(int32_t unused);
    virtual bool getLoop() { return loop; }

    // The name is set once.
    void setFileName(const char* name);
    void setLoop(bool flag) { loop = flag; }

    // What the chunks of a whole WAV file say: the samples' layout and where they lie.
    enum tWaveCheck { WAVE_READ, WAVE_UNRECOGNIZED, WAVE_NOT_SUPPORTED };
    struct tWaveLayout {
        uint16_t channels = 0;
        uint32_t samplesPerSec = 0;
        uint16_t bitsPerSample = 0;
        size_t dataOffset = 0;
        // Never more than the file holds; announcedSize is what the data chunk claimed.
        uint32_t dataSize = 0;
        uint32_t announcedSize = 0;
        // The format refused, in words.
        std::string refused;
    };
    // Chunks are found by their sizes, whatever stands between them; only 8- or 16-bit PCM (also
    // in the extensible format) is read.
    static tWaveCheck readWaveLayout(const std::vector<uint8_t>& bytes, tWaveLayout& layout);

    char* fileName = nullptr;
    int32_t samplesPerSec = 0;
    int32_t bitsPerSample = 0;
    int32_t dataSize = 0;
    // 128-byte aligned; NULL until loaded.
    uint8_t* data = nullptr;
    int32_t format = FORMAT_NONE;
    uint8_t channels = 0;
    bool loop = false;

private:
    void loadWAV(cBinaryFile* file);
    void loadATRAC(cBinaryFile* file);
    void loadMP3(cBinaryFile* file);
    void loadVAG(cBinaryFile* file);
    // Keeps a copy of the bytes as the data.
    void storeData(const uint8_t* source, size_t bytes);
    // Reads that many bytes from the current position as the data; false when the file does
    // not hold them.
    bool readData(cBinaryFile* file, int64_t bytes);
};
