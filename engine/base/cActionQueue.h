#pragma once

#include "engine/kernel/IBase.h"

#include <cstdint>
#include <vector>

class IAction;

// The level editor's linear history of actions with a top index (the kernel singleton of
// ACTION_QUEUE). Undo steps the top down, redo up; a push after undos drops what was undone.
class cActionQueue : public IBase {
public:
    cActionQueue();
    ~cActionQueue() override;

    // Deletes every action at or above the new top, then stores the action there.
    virtual void push(IAction* action);
    virtual void clear();
    // Nothing on an empty queue.
    virtual void undo();
    // Nothing at the newest action.
    virtual void redo();

    uint32_t getNumActions() const { return static_cast<uint32_t>(actions.size()); }
    int32_t getTop() const { return top; }

private:
    std::vector<IAction*> actions;
    int32_t top = -1;
};
