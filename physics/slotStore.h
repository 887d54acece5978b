#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <utility>
#include <vector>

// Objects of one type made in blocks of BLOCK, side by side in the order they were asked for:
// the step walks over them one after the other, and from the heap they would lie wherever a
// level's loading left a hole. The latest freed slot is the next one handed out.
template <typename T, size_t BLOCK>
class cSlotStore {
public:
    template <typename... Args>
    T* make(Args&&... args)
    {
        if (freeSlots.empty()) {
            blocks.push_back(std::make_unique<tSlot[]>(BLOCK));
            // Handed out from the block's start.
            for (size_t i = BLOCK; i-- > 0;)
                freeSlots.push_back(&blocks.back()[i]);
        }
        tSlot* slot = freeSlots.back();
        freeSlots.pop_back();
        return new (slot->bytes) T(std::forward<Args>(args)...);
    }
    void free(T* object)
    {
        if (!object)
            return;
        object->~T();
        freeSlots.push_back(reinterpret_cast<tSlot*>(object));
    }

private:
    struct alignas(T) tSlot {
        unsigned char bytes[sizeof(T)];
    };
    std::vector<std::unique_ptr<tSlot[]>> blocks;
    std::vector<tSlot*> freeSlots;
};
