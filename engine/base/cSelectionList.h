#pragma once

#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <memory>
#include <vector>

class IObject;

// The objects a user has selected in the level editor (the SELECTION_LIST singleton). A
// selected object is tinted red, its transform keeps a position buffer of the list current,
// and, while it is selected, also its script parameters "initPosition" and "initRotation", so
// that moving it in the editor moves where it starts when the level is reset. The objects are
// not owned.
class cSelectionList : public IBase {
public:
    cSelectionList();
    // Frees the position buffers; the objects are left as they are.
    ~cSelectionList() override;

    void print() override {}
    void echo() override {}
    // NULL or an object already listed changes nothing.
    virtual void addObject(IObject* object);
    // The later entries move down; an object not listed changes nothing.
    virtual void removeObject(IObject* object);
    virtual void clear();
    virtual bool contains(IObject* object);
    virtual uint16_t getNumSelectedObjects() { return static_cast<uint16_t>(objects.size()); }
    // NULL when the index is not below the count.
    virtual IObject* getSelectedObject(uint16_t index);
    // The mean of the selected objects' world positions (zero for none); answers the count.
    virtual uint16_t getCenter(float* out);

private:
    // Withdraws what addObject registered and gives the object its plain colour back.
    static void release(IObject* object, glm::vec4* position);

    std::vector<IObject*> objects;
    // One per object; the transform writes into it (16-byte stores).
    std::vector<std::unique_ptr<glm::vec4>> positions;
};
