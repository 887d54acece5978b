#pragma once

#include "engine/kernel/IComponent.h"
#include "engine/kernel/IDependencyNode.h"

#include <cstdint>

class cTransform;

// A scene object: a dependency node that owns one transform and holds up to nine components
// in fixed, numbered slots. Levels, the instance pool, scripts, cameras and games use objects
// through this interface.
class IObject : public IDependencyNode {
public:
    // The component slots. The object deletes what it holds in every slot but the script and
    // input slots, which belong to whoever attached them.
    enum tComponentSlot : int {
        PHYSICS_COMPONENT_SLOT = 0,          // PHYSICS_COMPONENT .. PHYSICS_CHARACTER_COMPONENT
        RENDER_COMPONENT_SLOT = 1,           // RENDER_COMPONENT
        SPACE_PARTITION_COMPONENT_SLOT = 2,  // SPACE_PARTITION_COMPONENT
        OBJECT_TREE_COMPONENT_SLOT = 3,      // OBJECT_TREE_COMPONENT
        LIGHT_COMPONENT_SLOT = 4,            // LIGHT_COMPONENT
        SCRIPT_COMPONENT_SLOT = 5,           // SCRIPT_COMPONENT family, not deleted
        INPUT_COMPONENT_SLOT = 6,            // INPUT_COMPONENT family, not deleted
        SKINANIM_COMPONENT_SLOT = 7,         // SKINANIM_COMPONENT
        HISTORY_COMPONENT_SLOT = 8,          // HISTORY_COMPONENT
        NUM_COMPONENT_SLOTS = 9,
    };

    IObject() { classId = ClassID::OBJECT; }

    virtual void setComponent(int index, IComponent* component) = 0;
    // Takes the component out of the slot and answers it; it is neither told nor deleted.
    virtual IComponent* removeComponent(int index) = 0;
    virtual IComponent* getComponent(int index) = 0;
    // Does not delete the previous transform.
    virtual void setTransform(cTransform* transform) = 0;
    virtual cTransform* getTransform() = 0;
    virtual void setObjectName(const char* name) = 0;
    virtual const char* getObjectName() = 0;
    // Puts the transform back to the start pose held by the script parameters.
    virtual void reset() = 0;
    // The instance number the level and the instance pool give; -1 = none.
    virtual int32_t getInstanceId() = 0;
    virtual void setInstanceId(int32_t id) = 0;
};
