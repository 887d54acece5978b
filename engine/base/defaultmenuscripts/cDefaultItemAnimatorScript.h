#pragma once

#include "engine/kernel/IXmlProcessor.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IObject;
struct cUvData;

// The record of an animated item; the menu fills object and node.
struct tDefaultItemAnimatorScriptData {
    IObject* object;
    cUvData* uvData;
    IXmlProcessor::IXmlNode* node;
    uint16_t width;
    uint16_t height;
    uint16_t textureWidth;
    uint16_t textureHeight;
    float animationFps;
    float animationTimer;
    uint8_t framesPerRow;
    uint8_t numTotalFrames;
    uint8_t activeFrameId;
};

class cDefaultItemAnimatorScriptNativeStruct : public NativeStruct {
public:
    cDefaultItemAnimatorScriptNativeStruct();
};

// "defaultItemAnimatorScript": plays an item's texture as a sprite sheet. The frames are the
// size of the item's geometry, laid out in rows of "framesPerRow" on the texture; the item
// element gives "animationFps" (12), "framesPerRow" (1) and "numTotalFrames" (1). An animated
// item never takes the focus.
class cDefaultItemAnimatorScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment* environment) override;
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

class cDefaultItemAnimatorScriptResource : public IScriptResource {
public:
    cDefaultItemAnimatorScriptResource() : IScriptResource(new cDefaultItemAnimatorScript) {}
};
