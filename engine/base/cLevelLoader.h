#pragma once

#include "engine/base/cLevel.h"
#include "engine/kernel/IDependencyNode.h"

#include <cstdint>
#include <string>
#include <vector>

// The kernel singleton (LEVEL_LOADER) that turns level file names into levels: requests wait in
// a queue and are started one at a time, each after the previous level has finished its load.
// A level the loader starts blocks on the loader in the dependency graph, which drives its
// steps.
class cLevelLoader : public IDependencyNode {
public:
    enum tState : int32_t { STATE_IDLE = 0, STATE_NEXT_REQUEST = 1, STATE_WAIT_FOR_LEVEL = 2 };

    // Nothing starts before this much time has passed since the last start, in seconds.
    static constexpr float MIN_ACCUMULATED_TIME = 0.00001f;

    struct tRequest {
        int32_t started;
        std::string fileName;
        // Kept with the request; the loader does not use it.
        std::string text;
        cLevel* level;
    };

    cLevelLoader();
    // Deletes the levels it made.
    ~cLevelLoader() override;

    bool resolve() override;

    // A new level that loads the file later, in queue order. NULL when no level can be made.
    virtual cLevel* queueLevel(const char* fileName, cLevel::tLoadedCallback callback, void* userWord,
                               const char* text);
    // A new level started on the file at once (the caller drives it), or NULL when the file
    // does not parse.
    virtual cLevel* loadLevelNow(const char* fileName, cLevel::tLoadedCallback callback, void* userWord);
    // The level file parsed by a new XML processor (NULL when none can be made); a file that
    // holds no level element is named in the log.
    static IXmlProcessor* parseLevelFile(const char* fileName);
    // Empties and deletes a level made by queueLevel; a request of it still queued is dropped.
    virtual void removeLevel(cLevel* level);

    // A level that goes away leaves the queue, the level list and the current load.
    void forgetLevel(cLevel* level);

    int32_t getState() const { return state; }
    uint16_t getNumRequests() const { return static_cast<uint16_t>(requests.size()); }
    uint8_t getNumLevels() const { return static_cast<uint8_t>(levels.size()); }
    cLevel* getCurrentLevel() const { return currentLevel; }

private:
    void takeNextRequest();

    int32_t state = STATE_IDLE;
    std::vector<tRequest> requests;
    float timeAccumulator = 0.0f;
    std::vector<cLevel*> levels;
    cLevel* currentLevel = nullptr;
};

// Factory of LEVEL_LOADER.
IBase* newLevelLoader();
