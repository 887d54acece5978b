#pragma once

#include "engine/base/cObject.h"

// An object shown inside a display (a quad that shows a render target's texture in another
// target). It resolves after its display, which it links before itself when it is inserted.
class cDisplayObject : public cObject {
public:
    cDisplayObject();

    // The display must be set first; it is inserted along with the object.
    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;

    void setParentDisplay(IDependencyNode* display) { parentDisplay = display; }
    IDependencyNode* getParentDisplay() const { return parentDisplay; }

private:
    IDependencyNode* parentDisplay = nullptr;
};
