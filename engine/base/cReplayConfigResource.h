#pragma once

#include "engine/kernel/IConfigResource.h"

#include <cstdint>
#include <string>
#include <vector>

class ICamera;

// The configuration of replays ("ini\replay..."): the cameras a replay is watched through (TV
// cameras, then free cameras, each with its name) and the names of the cameras whose switches
// are recorded.
//
// The resource owns its cameras. A reload reads the lists afresh and places the same cameras
// again, so that cameras handed out earlier stay valid; it makes new ones only where the file
// asks for more free cameras than before.
class cReplayConfigResource : public IConfigResource {
public:
    cReplayConfigResource() = default;
    ~cReplayConfigResource() override;

    void print() override {}
    void echo() override {}
    void load() override;
    void setBase(IBase*) override {}
    void addBaseNamed(const char*, IBase*) override {}
    void removeBase(IBase*) override {}

    virtual bool getRecordCameraSwitch() { return recordCameraSwitch; }
    virtual int32_t getNumCamerasToRecord() { return static_cast<int32_t>(cameraNamesToRecord.size()); }
    virtual int32_t getNumCameras() { return static_cast<int32_t>(cameras.size()); }
    // NULL past the end.
    virtual const char* getCameraNameToRecord(int32_t idx);
    virtual ICamera* getCamera(int32_t idx);
    virtual const char* getCameraName(int32_t idx);

private:
    bool recordCameraSwitch = false;
    std::vector<std::string> cameraNames;
    // Not owned here: the TV and free camera lists own them.
    std::vector<ICamera*> cameras;
    // One slot per TV camera; a slot stays empty while the registry makes none.
    std::vector<ICamera*> tvCameras;
    std::vector<ICamera*> freeCameras;
    std::vector<std::string> cameraNamesToRecord;
};

// Factory of REPLAY_CONFIG_RESOURCE.
IBase* newReplayConfigResource();
