#include "engine/render/cRenderComponent.h"

#include "engine/base/IHistoryComponent.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "platform/system/platformSystem.h"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <new>
#include <vector>

namespace {

// Slabs of slots, each slab a run of components; slabs stay once made, for the next level.
class cComponentSlabs {
public:
    // A slab is one large page: a frame's draws walk thousands of components, and in pages of
    // 4 KB (16 components each) every few draws waited for an address translation.
    static constexpr std::size_t SLAB_BYTES = platform::LARGE_PAGE_BYTES;
    static constexpr std::size_t SLOT_BYTES = sizeof(cRenderComponent);
    // Whole words of the slab's bitmap of used slots.
    static constexpr uint32_t SLOTS_PER_SLAB = static_cast<uint32_t>(SLAB_BYTES / SLOT_BYTES / 64 * 64);
    static constexpr std::align_val_t SLOT_ALIGNMENT{alignof(cRenderComponent)};

    void* take()
    {
        std::lock_guard<std::mutex> lock(mutex);
        // The first slab made that has room, then its lowest free slot.
        for (uint32_t s = firstWithRoom; s < slabs.size(); ++s) {
            if (slabs[s]->count == SLOTS_PER_SLAB)
                continue;
            firstWithRoom = s;
            return slabs[s]->take();
        }
        auto fresh = std::make_unique<tSlab>();
        // Fresh mapped memory: a heap block may lie on small pages touched before, which the
        // advice for large pages does not change.
        fresh->base = static_cast<char*>(platform::allocateLargePages(SLAB_BYTES));
        if (!fresh->base)
            throw std::bad_alloc();
        const tAddress address{fresh->base, static_cast<uint32_t>(slabs.size())};
        byAddress.insert(std::upper_bound(byAddress.begin(), byAddress.end(), address), address);
        firstWithRoom = address.slab;
        slabs.push_back(std::move(fresh));
        return slabs.back()->take();
    }

    // False when the block is no slot of a slab.
    bool give(void* block)
    {
        std::lock_guard<std::mutex> lock(mutex);
        const char* at = static_cast<const char*>(block);
        const auto after = std::upper_bound(byAddress.begin(), byAddress.end(), tAddress{at, UINT32_MAX});
        if (after == byAddress.begin())
            return false;
        const uint32_t s = (after - 1)->slab;
        tSlab& slab = *slabs[s];
        if (at >= slab.base + SLOT_BYTES * SLOTS_PER_SLAB)
            return false;
        slab.give(static_cast<uint32_t>((at - slab.base) / SLOT_BYTES));
        firstWithRoom = std::min(firstWithRoom, s);
        return true;
    }

private:
    struct tSlab {
        char* base = nullptr;
        uint64_t used[SLOTS_PER_SLAB / 64] = {};
        uint32_t count = 0;
        // No free slot stands in a word below this one.
        uint32_t firstOpenWord = 0;

        void* take()
        {
            for (uint32_t word = firstOpenWord; word < SLOTS_PER_SLAB / 64; ++word) {
                if (used[word] == ~uint64_t(0))
                    continue;
                firstOpenWord = word;
                const auto bit = static_cast<uint32_t>(std::countr_one(used[word]));
                used[word] |= uint64_t(1) << bit;
                ++count;
                return base + (word * 64 + bit) * SLOT_BYTES;
            }
            return nullptr;
        }

        void give(uint32_t slot)
        {
            used[slot / 64] &= ~(uint64_t(1) << (slot % 64));
            firstOpenWord = std::min(firstOpenWord, slot / 64);
            --count;
        }
    };

    struct tAddress {
        const char* base;
        uint32_t slab;
        bool operator<(const tAddress& other) const
        {
            return base != other.base ? std::less<const char*>()(base, other.base) : slab < other.slab;
        }
    };

    std::mutex mutex;
    // In the order they were made; and by address, to find a block's slab.
    std::vector<std::unique_ptr<tSlab>> slabs;
    std::vector<tAddress> byAddress;
    uint32_t firstWithRoom = 0;
};

// Never destroyed: components may still go in other objects' destructors at exit.
cComponentSlabs& componentSlabs()
{
    static auto* slabs = new cComponentSlabs;
    return *slabs;
}

bool fitsSlot(std::size_t size, std::align_val_t alignment)
{
    return size == cComponentSlabs::SLOT_BYTES && alignment <= cComponentSlabs::SLOT_ALIGNMENT;
}

} // namespace

void* cRenderComponent::operator new(std::size_t size, std::align_val_t alignment)
{
    return fitsSlot(size, alignment) ? componentSlabs().take() : ::operator new(size, alignment);
}

void* cRenderComponent::operator new(std::size_t size, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    try {
        return operator new(size, alignment);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
}

void cRenderComponent::operator delete(void* block, std::size_t size, std::align_val_t alignment) noexcept
{
    if (block && !(fitsSlot(size, alignment) && componentSlabs().give(block)))
        ::operator delete(block, size, alignment);
}

void cRenderComponent::operator delete(void* block, std::align_val_t alignment, const std::nothrow_t&) noexcept
{
    if (block && !componentSlabs().give(block))
        ::operator delete(block, alignment);
}

cRenderComponent::cRenderComponent()
{
    classId = ClassID::RENDER_COMPONENT;
    setName("Render Component");
}

cRenderComponent::~cRenderComponent()
{
    if (object && object->getTransform())
        object->getTransform()->unRegisterUpdatePointer(worldPosition);
}

void cRenderComponent::insert(cDependencyGraph* graph, int word)
{
    if (inserted)
        return;
    inserted = 1;
    if (object && graph)
        graph->queueLink(object, this, word, 0);
}

void cRenderComponent::remove(cDependencyGraph* graph)
{
    if (!inserted)
        return;
    inserted = 0;
    if (object && graph)
        graph->removeLink(object, this);
}

bool cRenderComponent::resolve()
{
    valid = 1;
    return true;
}

void cRenderComponent::setObject(IObject* owner)
{
    object = owner;
    if (object && object->getTransform())
        object->getTransform()->registerUpdatePointer(worldPosition, cTransform::UPDATE_WORLD_POSITION_ALIGNED);
}

void cRenderComponent::setHistoryComponent(IComponent* history)
{
    historyComponent = dynamic_cast<IHistoryComponent*>(history);
}

cRenderComponent* cRenderComponent::clone()
{
    IBase* made = gKernel ? gKernel->get(ClassID::RENDER_COMPONENT) : nullptr;
    auto* copy = dynamic_cast<cRenderComponent*>(made);
    if (!copy) {
        releaseObject(made);
        return nullptr;
    }
    copy->setLodData(lodData);
    return copy;
}

void cRenderComponent::setColor(float r, float g, float b, float a)
{
    color[0] = r;
    color[1] = g;
    color[2] = b;
    color[3] = a;
}
