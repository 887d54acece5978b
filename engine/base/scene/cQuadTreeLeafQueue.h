#pragma once

#include <cstdint>
#include <vector>

struct cQuadTreeLeaf;

// A stack of tree nodes that grows by doubling, so steady-state frames allocate nothing: the
// scene manager's work stack and its per-camera leaf lists.
class cQuadTreeLeafQueue {
public:
    cQuadTreeLeafQueue() { items.reserve(1); }

    void push(cQuadTreeLeaf* leaf) { items.push_back(leaf); }
    // The last item, removed; NULL when empty.
    cQuadTreeLeaf* pop();
    cQuadTreeLeaf* getElem(uint32_t i);
    // Removes item i; the later items move down one place.
    void remove(uint32_t i);
    // Removes the first item equal to the leaf, if any.
    void removeValue(cQuadTreeLeaf* leaf);
    bool contain(const cQuadTreeLeaf* leaf) const;
    void clear() { items.clear(); }
    uint32_t getNElem() const { return static_cast<uint32_t>(items.size()); }

private:
    std::vector<cQuadTreeLeaf*> items;
};
