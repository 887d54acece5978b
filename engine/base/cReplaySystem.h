#pragma once

#include "engine/base/tReplayFileData.h"
#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class cTransform;
class IRenderComponent;
class IScriptEnvironment;

// Told the replay time: the start time of the frame being shown.
class IReplayTimeListener {
public:
    virtual void setTime(float seconds) = 0;

protected:
    ~IReplayTimeListener() = default;
};

// Records named pieces of game state once per frame into a replay and plays them back. A piece
// (an entry) is an object's transform, a render component's hide flag or one parameter of a
// script environment. Recording copies each entry's live data into the frame buffer, which the
// transforms write themselves through update targets; playback writes frames back into the
// objects, or lets the replay variants of transform, render component and script environment
// answer from the frame buffer (the overrides). A replay can be extended: while it plays, new
// entries are recorded into the same frames.
//
// The main loop calls step once per frame. Messages go to the BASE channel: state changes as
// debug lines, refusals as warnings.
class cReplaySystem : public IBase {
public:
    // Capacity of the frame data block: a recording that would pass it continues in the next
    // part file.
    static constexpr size_t DEFAULT_BUFFER_SIZE = 209715200;
    static constexpr uint32_t TRANSFORM_ENTRY_SIZE = 76;

    enum tState : uint8_t {
        STATE_IDLE = 0,
        STATE_PLAY = 1,
        STATE_RECORD = 2,
        STATE_RECORD_REPLAY = 3,        // recording new entries over a replay
        STATE_PLAY_RECORD_REPLAY = 4,   // playing a replay that was being extended
        STATE_PAUSE_PLAY = 5,
        STATE_PAUSE_RECORD = 6,
        STATE_PAUSE_RECORD_REPLAY = 7,
    };
    enum tEntryKind : uint8_t {
        ENTRY_TRANSFORM = 0,          // 4x4 matrix, then 3 floats of rotation input
        ENTRY_RENDER_COMPONENT = 1,   // the hide flag byte
        ENTRY_SCRIPT_PARAMETER = 2,   // the parameter's bytes
        ENTRY_SCRIPT_ARRAY = 3,       // u32 nElem, then nAllocatedElem elements
    };

    // The capacity is the block a new recording gets; tests give a small one.
    explicit cReplaySystem(size_t maxBufferSize = DEFAULT_BUFFER_SIZE);
    ~cReplaySystem() override;

    void print() override {}
    void echo() override {}

    virtual void step();
    virtual void registerTransform(const char* name, cTransform* transform);
    virtual void registerRenderComponent(const char* name, IRenderComponent* renderComponent);
    virtual void registerScriptEnvironment(const char* name, IScriptEnvironment* environment, const char* identifier);
    virtual void unregisterEntry(const char* name);
    virtual void unregisterAllEntries();
    // Stores a copy and loads that file: a missing file gives an empty replay, and so does a
    // damaged one (with an error).
    virtual void setFileName(const char* fileName);
    virtual void recordNew();
    virtual void recordReplay();
    virtual void play();
    virtual void pause();
    virtual void stop();
    virtual void rewind();
    virtual void stepForward(uint32_t n);
    virtual void stepBackward(uint32_t n);
    // Whether the last step showed no new frame.
    virtual bool isPaused() { return frameHeld; }
    // Copies the blob written at the start of the file.
    virtual void setHeaderData(const void* data, int32_t size);
    virtual const void* getHeaderData(int32_t* size);
    virtual float getCurrentTime() { return playClock; }
    virtual float getTotalTime();
    virtual void seek(float time);
    virtual void addTimeListener(IReplayTimeListener* listener);
    virtual void removeTimeListener(IReplayTimeListener* listener);

    tState getState() const { return state; }
    uint32_t getFrameIndex() const { return frameIndex; }
    const char* getFileName() const { return fileName.c_str(); }
    // NULL until a file name is set.
    const tReplayFileData* getReplay() const { return replayFileData.get(); }

private:
    struct tEntry {
        uint32_t size;
        std::string name;
        tEntryKind kind;
        // Kept out of playback: its replay variant is not overridden.
        bool live = false;
        // Recording over a replay copies its live data into the frames, and playback copies the
        // frames back into the live parameter.
        bool recorded = false;

        cTransform* transform = nullptr;
        IRenderComponent* renderComponent = nullptr;
        IScriptEnvironment* environment = nullptr;
        std::string identifier;
        // Element size of an array parameter.
        uint32_t elemSize = 0;
        // The live parameter, looked up again before each use: the environment's block moves
        // when parameters are added.
        uint8_t* paramPtr = nullptr;
        // The entry's bytes in the frame buffer; NULL while the replay has no place for it.
        uint8_t* frameData = nullptr;
        // The transform writes into the frame buffer through update targets.
        bool targetsRegistered = false;
    };

    bool beginRegistration(const char* name, uint32_t size);
    int32_t findEntry(const char* name) const;
    uint8_t* liveParameter(tEntry& entry);

    void refreshFrameDataPointers();
    void setFramePointer(tEntry& entry, size_t offset);
    void registerTransformTargets(tEntry& entry, uint32_t matrixType);
    void removeTransformTargets();
    void setOverrides(bool on);
    void buildFrameStartTimes();
    size_t getFrameOffset(uint32_t index) const { return static_cast<size_t>(index) * sizeOfFrameData; }
    void copyFrameToBuffer(uint32_t index);
    void copyLiveDataToFrame(bool recordedOnly);
    void applyFrameToObjects(bool notRecordedOnly);
    void copyFrameToLiveParameters();
    void showFrame();
    void notifyTimeListeners(float seconds);
    float getDeltaSeconds();

    void recordStep();
    void extendStep();
    void playStep();
    bool handleBufferFull();
    void saveReplayFile();
    void loadReplayFile();
    void detach();

    std::vector<tEntry> entries;
    float previousStepTime = 0.0f;
    float playClock = 0.0f;
    uint32_t frameIndex = 0;
    std::vector<uint8_t> frameBuffer;
    uint32_t sizeOfFrameData = 0;
    std::vector<float> frameStartTimes;
    std::vector<uint8_t> headerData;
    std::unique_ptr<tReplayFileData> replayFileData;
    size_t maxBufferSize;
    size_t readPosition = 0;
    size_t writePosition = 0;
    std::string fileName;
    tState state = STATE_IDLE;
    bool frameHeld = false;
    std::vector<IReplayTimeListener*> timeListeners;
};

// Factory of the REPLAY_SYSTEM singleton: it also hooks the system's step into the main loop.
IBase* newReplaySystem();
