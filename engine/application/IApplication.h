#pragma once

#include "engine/kernel/IBase.h"

class IPerspective;
class IWindowComponent;

// A tool application: the tools' counterpart of a game module. The tool start-up makes one by
// tool type and calls its init once; its objects keep the class id BASE.
class IApplication : public IBase {
public:
    // The command text is the process command line; perspective and view are those of the tool
    // window, NULL when the descriptor asks for no window.
    virtual void init(const char* commandLine, IPerspective* perspective, IWindowComponent* view) = 0;
};
