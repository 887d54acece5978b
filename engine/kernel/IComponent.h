#pragma once

#include "engine/kernel/IDependencyNode.h"

class IObject;

// Base of every component a scene object holds: a dependency node that learns its owner.
class IComponent : public IDependencyNode {
public:
    IComponent();

    // Receives the owning object when the component is attached.
    virtual void setObject(IObject* object) = 0;
};
