#pragma once

#include "engine/base/IObject.h"

#include <cstdint>

// The standard scene object. In the dependency graph it resolves before its components and
// tree children: its resolve updates the transform, which pushes the matrices to every target
// (components, children's transforms) before they run.
class cObject : public IObject {
public:
    cObject();
    // Deletes the tree children, the owned components and the transform. It neither leaves
    // the graph nor withdraws targets: owners remove an inserted object first.
    ~cObject() override;

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    bool resolve() override;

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

// Links and unlinks what an object (or a bone) holds: its components by slot, the space
// partition component before the render and tree components, and the tree children. Shared
// by the objects that follow cObject's layout. Without linkRender the render component does
// not wait for the space partition component (dummy objects).
void insertObjectContents(IObject* object, IComponent* const* components, cDependencyGraph* graph, int word,
                          bool linkRender = true);
// physicsLinked: slot 0 is unlinked by the object like slots 1, 2, 4, 7 and 8 (bones).
void removeObjectContents(IObject* object, IComponent* const* components, cDependencyGraph* graph,
                          bool physicsLinked, bool linkRender = true);
// The checks every object-like class makes on its arguments; function is the calling method's
// KV_FUNCTION, under which a failed check is reported. A bad slot (outside 0..8) gives false or
// NULL; taking a component empties its slot.
bool validComponentSlot(int index, const char* function);
IComponent* componentInSlot(IComponent* const* components, int index, const char* function);
IComponent* takeComponent(IComponent** components, int index, const char* function);
// Frees the old name and keeps a heap copy of the new one.
void replaceObjectName(char*& objectName, const char* name, const char* function);
// Puts the transform back where the script environment's "initPosition" and "initRotation" say
// (a vec3 and three rows of three); does nothing without a script component.
void resetFromScriptEnvironment(IComponent* const* components, cTransform* transform, const char* function);
// What any object-like class does when a component is stored in a slot: slots 1 and 4 register
// the component's matrix with the transform (type 2).
void attachComponent(cTransform* transform, int index, IComponent* component);
// Withdraws the matrix of a render or light component (slots 1 and 4) from the transform.
void detachComponent(cTransform* transform, int index, IComponent* component);
// Releases the tree children, then the components the object owns (all slots but 5 and 6).
void releaseObjectContents(IComponent* const* components);
