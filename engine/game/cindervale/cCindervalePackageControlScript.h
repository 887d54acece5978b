#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

// The block of a delivery package: the package's transform keeps worldMatrix current, the
// delivery mode derives worldPosition from it, and the GPS tracks the package along the track
// like a car (map points, laps, distance from the start).
class cCindervalePackageControlScriptNativeStruct : public NativeStruct {
public:
    static constexpr const char* NAME = "cCindervalePackageControlScriptNativeStruct";
    struct tStruct {
        float worldMatrix[16];
        float worldPosition[3];
        void* currentMapPoint;
        void* nextMapPoint;
        int32_t laps;
        float distanceFromStart;
    };
    cCindervalePackageControlScriptNativeStruct();
};

// Gives a package's environment its block; it does nothing per frame. It has no links: its
// owner puts the component behind the frame timer node.
class cCindervalePackageControlScript : public IScript {
public:
    uint32_t getBlocker(uint32_t index) override;
    uint32_t getDependent(uint32_t index) override;
    IScriptEnvironment* createEnvironment() override
    {
        return createNativeStructEnvironment(cCindervalePackageControlScriptNativeStruct::NAME);
    }
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }
};

class cCindervalePackageControlScriptResource : public IScriptResource {
public:
    cCindervalePackageControlScriptResource();
};
