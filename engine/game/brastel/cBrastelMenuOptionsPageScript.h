#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"

// The options page of the first castle game's menu ("options"): music and effects volume in
// steps, and the full-screen check box ("fullscreenOnOff"). The settings live in the profile
// object and are saved at every change; the volumes take effect at once, the display mode
// when "applyAndSaveOptionsChanges" runs.
class cBrastelMenuOptionsPageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;

    // The volume after a step: the text's integer taken as a signed byte, added and clamped to
    // 0..100; a step of 0 changes nothing.
    static uint8_t steppedVolume(uint8_t volume, const char* step);
};

class cBrastelMenuFullScreenButtonScript : public IScript {
public:
    static constexpr float CHECKED_V = 0.375f;

    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

class cBrastelMenuOptionsPageScriptResource : public IScriptResource {
public:
    cBrastelMenuOptionsPageScriptResource() : IScriptResource(new cBrastelMenuOptionsPageScript) {}
};
class cBrastelMenuFullScreenButtonScriptResource : public IScriptResource {
public:
    cBrastelMenuFullScreenButtonScriptResource() : IScriptResource(new cBrastelMenuFullScreenButtonScript) {}
};
