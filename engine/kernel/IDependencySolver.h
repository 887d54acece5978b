#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>

class cDependencyGraph;

// Walks the dependency graph once per pass of the main loop and runs the nodes' resolve in an
// order that respects their links.
class IDependencySolver : public IBase {
public:
    virtual void setGraph(cDependencyGraph* graph) = 0;
    // One pass. The scheduler hands in its wait budget and a second word; no solver uses them.
    virtual void resolve(uint32_t waitMilliseconds, int word) = 0;
    virtual void pause() = 0;
    virtual void resume() = 0;
};
