#pragma once

#include "engine/kernel/prefetch.h"
#include "engine/kernel/tLargePageAllocator.h"

#include <cstdint>
#include <vector>

// Pointers, each with a value, in one array (open addressing, linear probing). Made for sets
// that fill and empty again every frame: a member costs no block of its own, and clear() is
// one step whatever the size, so the array is kept for the next round. A slot is in use when
// it bears the current round's number; clear() starts a new round.
template <typename tValue> class tPointerTable {
public:
    bool empty() const { return count == 0; }
    uint32_t size() const { return count; }

    // The key's value, or NULL when it is not in the table.
    tValue* find(const void* key)
    {
        if (count == 0)
            return nullptr;
        for (uint32_t at = home(key);; at = (at + 1) & mask) {
            tSlot& slot = slots[at];
            if (slot.round != round)
                return nullptr;
            if (slot.key == key)
                return &slot.value;
        }
    }
    bool contains(const void* key) { return find(key) != nullptr; }

    // Adds the key with the value, or gives a key already there the new value.
    void set(const void* key, const tValue& value)
    {
        if (2 * (count + 1) > slots.size())
            grow();
        for (uint32_t at = home(key);; at = (at + 1) & mask) {
            tSlot& slot = slots[at];
            if (slot.round != round) {
                slot = tSlot{key, round, value};
                ++count;
                return;
            }
            if (slot.key == key) {
                slot.value = value;
                return;
            }
        }
    }

    // Room for `wanted` keys without growing, so that prefetch() stays good while they are set.
    void reserve(uint32_t wanted)
    {
        while (2 * wanted > slots.size())
            grow();
    }

    // Asks for the memory where the key's search starts: a loop over many keys prefetches a
    // few keys ahead, and the table's misses then come in parallel.
    void prefetch(const void* key) const
    {
        // An empty table asks for the null address (mask 0), which is harmless.
        prefetchLine(slots.data() + home(key));
    }

    // Takes the key out; the keys after it in its run move back, so no search stops short.
    void erase(const void* key)
    {
        if (count == 0)
            return;
        uint32_t at = home(key);
        for (;; at = (at + 1) & mask) {
            if (slots[at].round != round)
                return;
            if (slots[at].key == key)
                break;
        }
        for (uint32_t next = (at + 1) & mask;; next = (next + 1) & mask) {
            tSlot& moving = slots[next];
            if (moving.round != round)
                break;
            // A key stays when its home lies cyclically in (at, next]: the gap is not on its way.
            const uint32_t wanted = home(moving.key);
            if (((next - wanted) & mask) < ((next - at) & mask))
                continue;
            slots[at] = moving;
            at = next;
        }
        slots[at].round = round - 1;
        --count;
    }

    void clear()
    {
        count = 0;
        // Every slot's number is behind the new one; after a wrap-around they are set behind.
        if (++round == 0) {
            for (tSlot& slot : slots)
                slot.round = 0;
            round = 1;
        }
    }

private:
    struct tSlot {
        const void* key = nullptr;
        uint32_t round = 0;
        tValue value{};
    };

    uint32_t home(const void* key) const
    {
        // Fibonacci hashing: block addresses differ most in their middle bits.
        const auto bits = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(key)) * 0x9E3779B97F4A7C15ull;
        return static_cast<uint32_t>(bits >> 32) & mask;
    }

    void grow()
    {
        std::vector<tSlot, tLargePageAllocator<tSlot>> old;
        old.swap(slots);
        slots.resize(old.empty() ? 16 : old.size() * 2);
        mask = static_cast<uint32_t>(slots.size() - 1);
        const uint32_t oldRound = round;
        round = 1;
        count = 0;
        for (const tSlot& slot : old)
            if (slot.round == oldRound)
                set(slot.key, slot.value);
    }

    std::vector<tSlot, tLargePageAllocator<tSlot>> slots;
    uint32_t mask = 0;
    uint32_t count = 0;
    uint32_t round = 1;
};
