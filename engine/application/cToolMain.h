#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class IApplication;
class IApplicationDescriptor;
class IPerspective;
class IWindowComponent;

// The tool start-up, the counterpart of the game launcher for the content tools: run installs
// the modules a tool needs, opens the tool window when the tool has one, makes the application
// of the tool type, hands it the command line and runs the main loop.
//
// Tool types: 0 the level editor, 1 the model viewer, 2 the kvo-to-kvb converter, 3 the
// ini-to-dat converter, 4 the geometry optimiser. The converters and the optimiser end the
// process from their init; the main loop never runs for them.
class cToolMain : public IBase {
public:
    enum tToolType : int32_t { EDITOR = 0, MODEL_VIEWER = 1, KVO2KVB = 2, INI2DAT = 3, GEOMETRY_OPTIMIZER = 4 };

    explicit cToolMain(int32_t type);
    ~cToolMain() override;

    // A heap copy of the text; NULL changes nothing.
    virtual void setCommandLine(const char* text);
    // The whole tool run; returns when the main loop ends.
    virtual void run();

    // NULL for the types that have no descriptor (3 and 4) and unknown types.
    static IApplicationDescriptor* createDescriptor(int32_t type);
    // NULL for an unknown type.
    static IApplication* createApplication(int32_t type);

    int32_t toolType;
    char* commandLine;
    IPerspective* perspective;
    IWindowComponent* view;
    IApplicationDescriptor* descriptor;

private:
    void initEngine();
};
