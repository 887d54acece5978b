#pragma once

#include "engine/kernel/IDependencyNode.h"

// The rigid-body physics service (the PHYSICS singleton). Physics lies outside the engine: an
// outside module may install it, and every caller checks for its absence.
class IPhysics : public IDependencyNode {
public:
    IPhysics() { classId = ClassID::PHYSICS; }

    // On while a replay plays: the bodies follow the recorded objects instead of simulating.
    virtual void setReplay(bool replay) = 0;
};
