/*
 * Keeps an object's children in order and ties their transforms to the owner's. The owner is read
 * at the moment a child is added, so setObject must come first: a child added earlier gets no
 * parent and is not parented later. Inserting and removing just flip a flag, since the owning
 * object makes the graph links.
 */
#include "engine/base/cObjectTreeComponent.h"

#include "engine/base/IObject.h"
#include "engine/base/cBone.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/ILog.h"

#include <algorithm>

cObjectTreeComponent::cObjectTreeComponent()
{
    classId = ClassID::OBJECT_TREE_COMPONENT;
    setName("Simple Object Tree Component");
}

void cObjectTreeComponent::insert(cDependencyGraph*, int)
{
    inserted = 1;
}

void cObjectTreeComponent::remove(cDependencyGraph*)
{
    inserted = 0;
}

bool cObjectTreeComponent::resolve()
{
    valid = 1;
    for (IObject* child : children)
        if (cTransform* transform = child->getTransform())
            transform->update();
    return true;
}

void cObjectTreeComponent::addChild(IObject* child)
{
    children.push_back(child);
    cTransform* ownerTransform = owner ? owner->getTransform() : nullptr;
    if (cTransform* transform = child->getTransform())
        transform->setParent(ownerTransform);
    // Bones have a second transform that must follow the parent bone too. Checking both class ids
    // is what makes the two static casts valid.
    if (owner && owner->classId == ClassID::BONE && child->classId == ClassID::BONE)
        static_cast<cBone*>(child)->getBindTransform()->setParent(static_cast<cBone*>(owner)->getBindTransform());
}

void cObjectTreeComponent::removeChild(IObject* child)
{
    auto found = std::find(children.begin(), children.end(), child);
    if (found == children.end())
        return;
    // The child is not deleted, so the caller becomes responsible for it.
    if (cTransform* transform = child->getTransform())
        transform->setParent(nullptr);
    children.erase(found);
}

IObject* cObjectTreeComponent::getChild(uint16_t idx)
{
    const uint16_t nChild = getNChild();
    // Past the end answers NULL rather than reading outside the list.
    if (!KV_ASSERT(BASE, idx < nChild))
        return nullptr;
    return children[idx];
}
