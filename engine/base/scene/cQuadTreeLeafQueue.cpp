/*
 * A last-in, first-out list of node pointers with checked indexed access and linear searches; it
 * never deletes the nodes.
 */
#include "engine/base/scene/cQuadTreeLeafQueue.h"

#include "engine/kernel/ILog.h"

#include <algorithm>

cQuadTreeLeaf* cQuadTreeLeafQueue::pop()
{
    if (items.empty())
        return nullptr;
    cQuadTreeLeaf* leaf = items.back();
    items.pop_back();
    return leaf;
}

cQuadTreeLeaf* cQuadTreeLeafQueue::getElem(uint32_t i)
{
    const uint32_t nElem = getNElem();
    // The check's result also guards the access, so a bad index gives NULL.
    if (!KV_ASSERT(BASE, i < nElem))
        return nullptr;
    return items[i];
}

void cQuadTreeLeafQueue::remove(uint32_t i)
{
    const uint32_t nElem = getNElem();
    if (!KV_ASSERT(BASE, nElem != 0) || !KV_ASSERT(BASE, i < nElem))
        return;
    // Erasing shifts later items, so a loop that removes while counting up must look at i again.
    items.erase(items.begin() + i);
}

void cQuadTreeLeafQueue::removeValue(cQuadTreeLeaf* leaf)
{
    auto found = std::find(items.begin(), items.end(), leaf);
    if (found != items.end())
        items.erase(found);
}

bool cQuadTreeLeafQueue::contain(const cQuadTreeLeaf* leaf) const
{
    return std::find(items.begin(), items.end(), leaf) != items.end();
}
