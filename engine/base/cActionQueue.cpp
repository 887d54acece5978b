#include "engine/base/cActionQueue.h"

#include "engine/base/IAction.h"
#include "engine/kernel/ILog.h"

cActionQueue::cActionQueue()
{
    classId = ClassID::ACTION_QUEUE;
}

cActionQueue::~cActionQueue()
{
    clear();
}

void cActionQueue::push(IAction* action)
{
    ++top;
    while (actions.size() > static_cast<size_t>(top)) {
        releaseObject(actions.back());
        actions.pop_back();
    }
    actions.push_back(action);
}

void cActionQueue::clear()
{
    for (IAction* action : actions)
        releaseObject(action);
    actions.clear();
    top = -1;
}

void cActionQueue::undo()
{
    if (top < 0)
        return;
    LOG_DBG(BASE, 0, "Undo");
    actions[static_cast<size_t>(top)]->undo();
    --top;
}

void cActionQueue::redo()
{
    if (static_cast<size_t>(top + 1) >= actions.size())
        return;
    LOG_DBG(BASE, 0, "Redo");
    ++top;
    actions[static_cast<size_t>(top)]->redo();
}
