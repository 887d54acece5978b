#pragma once

#include "engine/kernel/IXmlProcessor.h"
#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class IText;

// The record of a menu page's default script, which the menu fills: the page element, and its
// labels' elements and texts in label order (arrays the menu owns).
struct tDefaultPageScriptData {
    IXmlProcessor::IXmlNode* node;
    int32_t nLabel;
    IXmlProcessor::IXmlNode** labelNodes;
    IText** labelTexts;
};

class cDefaultPageScriptNativeStruct : public NativeStruct {
public:
    cDefaultPageScriptNativeStruct();
};

// "defaultPageScript": the script of a page that names none. It does nothing and knows no
// function: the page works through its items and commands alone.
class cDefaultPageScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment*) override {}
    void step(IScriptEnvironment*) override {}
    void kill(IScriptEnvironment*) override {}
    int callFunction(IScriptEnvironment*, const char*, const char*) override { return 0; }
};

class cDefaultPageScriptResource : public IScriptResource {
public:
    cDefaultPageScriptResource() : IScriptResource(new cDefaultPageScript) {}
};
