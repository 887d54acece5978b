#pragma once

#include "engine/base/IObject.h"

#include <cstdint>

// An object that only groups children: it is made with an object tree component in slot 3 and
// takes components without wiring them to its transform. Multi-surface instances, the sun and
// the games use it as the root of their parts. Unlike a cObject it does not make its render
// component wait for its space partition component.
class cDummyObject : public IObject {
public:
    cDummyObject();
    // Deletes the tree children, the owned components and the transform, as a cObject does.
    ~cDummyObject() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

    // Stores the component and tells it its object; nothing is registered with the transform.
    void setComponent(int index, IComponent* component) override;
    IComponent* removeComponent(int index) override;
    IComponent* getComponent(int index) override;
    void setTransform(cTransform* transform) override { this->transform = transform; }
    cTransform* getTransform() override { return transform; }
    void setObjectName(const char* name) override;
    const char* getObjectName() override { return objectName; }
    void reset() override;
    int32_t getInstanceId() override { return instanceId; }
    void setInstanceId(int32_t id) override { instanceId = id; }

    bool isInserted() const { return inserted != 0; }

private:
    IComponent* components[NUM_COMPONENT_SLOTS] = {};
    cTransform* transform;
    char* objectName = nullptr;
    int32_t instanceId = -1;
    uint8_t inserted = 0;
};
