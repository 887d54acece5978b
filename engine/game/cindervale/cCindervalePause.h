#pragma once

#include "engine/kernel/IDependencyNode.h"

#include <cstdint>
#include <vector>

class IBase;
class cAnimatedCamera;
class cCindervaleCountdown;

// The one switch that freezes or releases a race. Whoever wants a pause writes pauseRequested
// (1 pause, 0 resume); at its next resolve the node applies a change once: physics, motion
// blur and its history, the countdown, the minimap camera, the attached cameras and the
// "paused" parameter of every registered script environment.
class cCindervalePause : public IDependencyNode {
public:
    cCindervalePause();

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

    // A script environment or an attached camera joins its list (once); anything else is
    // refused with a warning.
    static void registerBase(IBase* object, cCindervalePause* pauseNode);

    cCindervaleCountdown* countdown = nullptr;
    std::vector<IBase*> environments;
    // The minimap camera; its pause follows the race's (may be NULL).
    IBase* minimapCamera = nullptr;
    std::vector<IBase*> attachedCameras;
    uint8_t pauseRequested = 0;
    uint8_t pauseApplied = 0;
};
