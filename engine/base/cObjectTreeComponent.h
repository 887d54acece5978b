#pragma once

#include "engine/kernel/IComponent.h"

#include <cstdint>
#include <vector>

class IObject;

// Slot 3 of an object: makes other objects its children. Their transforms follow the owner's
// and the owner deletes them. The object links this component after its space partition
// component; the component itself requests no links.
class cObjectTreeComponent : public IComponent {
public:
    cObjectTreeComponent();

    void insert(cDependencyGraph* graph, int word) override;
    void remove(cDependencyGraph* graph) override;
    // Updates the transform of every child, in index order.
    bool resolve() override;

    void setObject(IObject* owner) override { this->owner = owner; }
    // Appends the child and parents its transform (and, between bones, its bind transform) to
    // the owner's.
    virtual void addChild(IObject* child);
    // Removes the first entry of the child and clears its transform's parent.
    virtual void removeChild(IObject* child);
    virtual IObject* getChild(uint16_t idx);
    virtual uint16_t getNChild() { return static_cast<uint16_t>(children.size()); }

    bool isInserted() const { return inserted != 0; }

private:
    IObject* owner = nullptr;
    std::vector<IObject*> children;
    uint8_t inserted = 0;
};
