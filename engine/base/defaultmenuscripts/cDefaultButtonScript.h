#pragma once

#include "engine/script/IScript.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/NativeStruct.h"

#include <cstdint>

class ILevel;
class IObject;
class IText;
struct cUvData;

// The record of a button; the menu fills level, object and text.
struct tDefaultButtonScriptData {
    ILevel* level;
    IObject* object;
    IText* text;
    cUvData* uvData;
    uint8_t enabled;
};

class cDefaultButtonScriptNativeStruct : public NativeStruct {
public:
    cDefaultButtonScriptNativeStruct();
};

// "defaultButtonScript": the script of an item that names none. An enabled button takes the
// focus; menu commands colour its label, enable, show or hide it and move its texture.
//   onMouseEnter                 1 when enabled, -1 when not
//   setColor(r, g, b)            the label's colour
//   setEnabled(true|...)         anything but "true" disables
//   setVisible(true|...)         shows or hides the object, and enables or disables
//   setUvOffset(u, v)            the object's texture offset
// A disabled button ignores setColor and setUvOffset and still answers 1. Every other name
// answers 0, so a click on a button with the focus is always accepted.
class cDefaultButtonScript : public IScript {
public:
    IScriptEnvironment* createEnvironment() override;
    void init(IScriptEnvironment* environment) override;
    void step(IScriptEnvironment*) override {}
    // Takes the texture offset back from the render component.
    void kill(IScriptEnvironment* environment) override;
    int callFunction(IScriptEnvironment* environment, const char* name, const char* parameters) override;
};

class cDefaultButtonScriptResource : public IScriptResource {
public:
    cDefaultButtonScriptResource() : IScriptResource(new cDefaultButtonScript) {}
};
