#pragma once

#include "engine/kernel/IBase.h"

#include <glm/glm.hpp>

#include <cstdint>

class ILevel;
class cSelectionList;

// One undoable change of the level editor. The editor makes an action through the class
// registry, pushes it on the action queue and calls one set-up operation, which performs the
// change and records what undo and redo need.
class IAction : public IBase {
public:
    virtual void move(cSelectionList* selection, ILevel* level, const glm::vec4& target) = 0;
    // rows: a 3 x 3 rotation, three rows of four floats (the fourth unused).
    virtual void rotate(cSelectionList* selection, ILevel* level, const glm::vec4* rows) = 0;
    virtual void select(cSelectionList* selection, ILevel* level) = 0;
    virtual void addGraph(cSelectionList* selection, ILevel* level, const char* graphName,
                          const glm::vec4& position) = 0;
    virtual void addGraphNode(cSelectionList* selection, ILevel* level, const char* graphName,
                              const glm::vec4& position) = 0;
    virtual bool link(cSelectionList* selection, ILevel* level, const char* graphName, uint32_t nodeIndex) = 0;
    virtual void insertObject(ILevel* level, const char* fileName, const char* name, const glm::vec4& position) = 0;
    virtual void deleteObjects(cSelectionList* selection, ILevel* level) = 0;
    virtual bool freeze(cSelectionList* selection, ILevel* level, uint32_t** frozenIds, uint16_t* nFrozenIds) = 0;
    virtual bool unfreeze(uint32_t** frozenIds, uint16_t* nFrozenIds, uint16_t nDefaultFrozenIds) = 0;
    virtual void duplicateInstances(cSelectionList* selection, ILevel* level, const glm::vec4& target) = 0;
    virtual void rename(cSelectionList* selection, ILevel* level, const char* newName) = 0;
    virtual void undo() = 0;
    virtual void redo() = 0;
};
