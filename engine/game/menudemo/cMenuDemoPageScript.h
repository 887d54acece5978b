#pragma once

#include "engine/kernel/IXmlProcessor.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IText;

// The record of the demo's page script: what the menu fills for every page script, and a click
// counter its labels show ("%03d$(clicks)").
struct tMenuDemoPageScriptData {
    IXmlProcessor::IXmlNode* node;
    int32_t nLabel;
    IXmlProcessor::IXmlNode** labelNodes;
    IText** labelTexts;
    int32_t clicks;
};

class cMenuDemoPageScriptNativeStruct : public NativeStruct {
public:
    cMenuDemoPageScriptNativeStruct();
};

// "menuDemoPageScript": extends the menu's command language with two commands that the menu
// hands to the page script: countClick() adds one click, addClicks(n) adds n.
class cMenuDemoPageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

class cMenuDemoPageScriptResource : public IScriptResource {
public:
    cMenuDemoPageScriptResource() : IScriptResource(new cMenuDemoPageScript) {}
};
