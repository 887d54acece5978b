#pragma once

#include "engine/kernel/IDependencyNode.h"

// A timer node: the root of the dependency graph, where every pass starts.
class ITimer : public IDependencyNode {
public:
    ITimer() { classId = ClassID::TIMER; }
};
