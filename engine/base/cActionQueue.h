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
    // The action at the index, NULL outside the queue.
    IAction* getAction(int32_t index) const;
    // A number given to the action at the index when it was pushed, which no other action of the
    // queue's life bears (0 outside the queue): it tells an action from one pushed later in its
    // place.
    uint64_t getSerial(int32_t index) const;

private:
    std::vector<IAction*> actions;
    std::vector<uint64_t> serials;
    int32_t top = -1;
    uint64_t lastSerial = 0;
};
