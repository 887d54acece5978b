#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cFileWave;
class cRpcPreset;
class cWin32TextFile;

// The cues of a text project file of the XACT authoring tool (".xap"): for each cue the
// waves of its sound's tracks, the RPC presets that shape its parameters, its category and
// its gain. The reader is driven by a table of section keywords.
class cSoundBank : public IBase {
public:
    struct tCategory {
        std::string name;
    };
    struct tVariable {
        std::string name;
        float initialValue = 0.0f;
        float minimum = 0.0f;
        float maximum = 0.0f;
    };
    struct tRpc;
    struct tRpcCurve {
        tRpc* rpc = nullptr;
        uint8_t index = 255;
        int32_t property = 2;
        std::string name;
        std::vector<float> x;
        std::vector<float> y;
        std::vector<int32_t> curveTypes;   // 4 until the project gives one
        tVariable* variable = nullptr;
    };
    struct tRpc {
        std::string name;
        std::vector<std::unique_ptr<tRpcCurve>> curves;
        std::unique_ptr<cRpcPreset> preset;   // made after reading
    };
    struct tWaveEntry {
        tWaveEntry();
        ~tWaveEntry();
        std::string name;
        std::string file;
        cFileWave* wave;   // owned
    };
    struct tSound;
    struct tTrack {
        tSound* sound = nullptr;
        int32_t volume = 0;
        uint8_t index = 0;
        tWaveEntry* wave = nullptr;
    };
    struct tSound {
        int32_t volume = 0;
        int32_t pitch = 0;
        int32_t priority = 0;
        std::string name;
        std::string categoryName;
        std::vector<std::unique_ptr<tTrack>> tracks;
        std::vector<tRpc*> rpcs;
    };
    // What a cue plays.
    struct tCueResult {
        std::vector<cFileWave*> waves;        // one per track that has a wave
        std::vector<cRpcPreset*> rpcPresets;  // one per RPC entry of the sound
        std::string categoryName;
        uint8_t nRpc = 0;
        uint8_t nTrack = 0;
        float gain = 1.0f;
    };
    struct tCue {
        std::string name;
        tSound* sound = nullptr;
        std::unique_ptr<tCueResult> result;   // made after reading; none without a sound
    };

    cSoundBank();
    ~cSoundBank() override;

    void print() override {}
    void echo() override {}
    // Names every wave entry's file "<directory>/<file>" (a wave's name is set once).
    virtual void setWaveDirectory(const char* directory);
    // Reads the file when its name contains ".xap"; anything else is ignored.
    virtual void load(const char* fileName);
    virtual const tCueResult* getCue(const char* name);
    virtual cFileWave* getWave(const char* name);

    std::string waveDirectory;
    std::vector<std::unique_ptr<tCategory>> categories;
    std::vector<std::unique_ptr<tVariable>> variables;
    std::vector<std::unique_ptr<tRpc>> rpcs;
    std::vector<std::unique_ptr<tSound>> sounds;
    std::vector<std::unique_ptr<tWaveEntry>> waveEntries;
    std::vector<std::unique_ptr<tCue>> cues;

    // One row of the keyword table.
    struct tSection {
        const char* keyword;
        const char* parent;   // "-" = top level
        void (cSoundBank::*create)();
        void (cSoundBank::*property)(const char* line);
    };

private:
    static const tSection sections[];

    void loadXAP(const char* fileName);
    bool readLine(std::string& line);
    // Whether the line after the current one opens a block; that line is read again next.
    bool nextLineOpensBlock();
    // Reads up to the line that closes the block just opened, nested blocks and all.
    bool skipBlock();
    const tSection* matchSection(const std::string& line, const char* parent) const;
    bool readSection(const tSection& section, const std::string& line);
    void buildResults();
    // Logs what a property line names that does not exist, and answers whether it does.
    bool found(const void* record, const char* assertion, const char* value);

    void newCategory();
    void newVariable();
    void newRpc();
    void newRpcCurve();
    void newWaveEntry();
    void newSound();
    void newTrack();
    void newCue();

    void categoryProperty(const char* line);
    void variableProperty(const char* line);
    void rpcProperty(const char* line);
    void rpcCurveProperty(const char* line);
    void variableEntryProperty(const char* line);
    void rpcPointProperty(const char* line);
    void waveProperty(const char* line);
    void cacheProperty(const char* line);
    void soundBankProperty(const char* line);
    void soundProperty(const char* line);
    void rpcEntryProperty(const char* line);
    void soundCategoryEntryProperty(const char* line);
    void trackProperty(const char* line);
    void waveEntryProperty(const char* line);
    void cueProperty(const char* line);
    void soundEntryProperty(const char* line);

    // Reading state. lineCount is the number of the line last handed out; a line read ahead
    // waits in pendingLine with its number.
    cWin32TextFile* file = nullptr;
    std::string fileName;
    int lineCount = 0;
    int linesRead = 0;
    bool hasPendingLine = false;
    std::string pendingLine;
    int pendingLineNumber = 0;
};

// Factory of SOUND_BANK.
IBase* newSoundBank();
