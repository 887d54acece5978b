/*
 * Keeps the editor's actions in one vector and their serials in a parallel one, with top as the
 * index of the last action in effect. Actions above top are undone ones that redo can still reach
 * until a push releases them.
 */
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
    // With three actions and top at 0 after two undos, actions 2 and 1 are released, newest first.
    while (actions.size() > static_cast<size_t>(top)) {
        releaseObject(actions.back());
        actions.pop_back();
        serials.pop_back();
    }
    actions.push_back(action);
    // Clearing does not reset lastSerial; serials start at 1, which leaves 0 for no action.
    serials.push_back(++lastSerial);
}

void cActionQueue::clear()
{
    for (IAction* action : actions)
        releaseObject(action);
    actions.clear();
    serials.clear();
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

IAction* cActionQueue::getAction(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < actions.size() ? actions[static_cast<size_t>(index)] : nullptr;
}

uint64_t cActionQueue::getSerial(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < serials.size() ? serials[static_cast<size_t>(index)] : 0;
}
