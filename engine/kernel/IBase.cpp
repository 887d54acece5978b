#include "engine/kernel/IBase.h"

#include "engine/kernel/cConfigResourceRegistry.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/system/platformSystem.h"

#include <algorithm>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>

tLiveObjectList* gLiveObjectList = nullptr;

IBase::IBase() : classId(ClassID::BASE)
{
    if (gLiveObjectList)
        registerLiveObject(this);
}

IBase::~IBase()
{
    if (gLiveObjectList)
        unregisterLiveObject(this);
}

void registerLiveObject(IBase* object)
{
    tLiveObjectList* list = gLiveObjectList;
    const ptrdiff_t front = list->items - list->block;
    if (!list->items || front + list->count == list->capacity) {
        // Full at the back: slide down when over half of the block lies free in front,
        // otherwise double it. Either way the cost per object stays constant.
        if (list->items && front >= list->capacity / 2) {
            std::memmove(list->block, list->items, sizeof(IBase*) * list->count);
        } else {
            if (list->capacity > INT_MAX / 2)
                return;
            const int capacity = list->capacity ? 2 * list->capacity : 64;
            auto* block = static_cast<IBase**>(std::malloc(sizeof(IBase*) * capacity));
            if (!block)
                return;
            if (list->count)
                std::memcpy(block, list->items, sizeof(IBase*) * list->count);
            std::free(list->block);
            list->block = block;
            list->capacity = capacity;
        }
        list->items = list->block;
    }
    list->items[list->count++] = object;
}

void unregisterLiveObject(IBase* object)
{
    tLiveObjectList* list = gLiveObjectList;
    // Objects usually go in or against the order they came, often from among others that
    // stay (a level's instances between what was made before and after it): look beside the
    // last removal first, then from both ends at once. A live object is listed once, so
    // whichever look finds it finds the only entry.
    int at = -1;
    const int nearFrom = std::max(list->lastRemoved - 2, 0);
    const int nearTo = std::min(list->lastRemoved + 6, list->count);
    for (int i = nearFrom; i < nearTo; ++i)
        if (list->items[i] == object) {
            at = i;
            break;
        }
    int low = 0, high = list->count - 1;
    while (at < 0 && low <= high) {
        if (list->items[low] == object) {
            at = low;
            break;
        }
        if (list->items[high] == object) {
            at = high;
            break;
        }
        ++low;
        --high;
    }
    if (at < 0)
        return;
    // Either way the entry after the gap then stands where this one stood.
    list->lastRemoved = at;
    // The shorter side moves over the gap; the order of the others is kept.
    const int after = list->count - at - 1;
    if (at < after) {
        std::memmove(list->items + 1, list->items, sizeof(IBase*) * at);
        list->items++;
    } else {
        std::memmove(list->items + at, list->items + at + 1, sizeof(IBase*) * after);
    }
    list->count--;
    if (list->count == 0)
        freeLiveObjectItems(list);
}

void freeLiveObjectItems(tLiveObjectList* list)
{
    std::free(list->block);
    list->block = nullptr;
    list->items = nullptr;
    list->capacity = 0;
    list->count = 0;
    list->lastRemoved = 0;
}

void initKernelObjectLists()
{
    gLiveObjectList = new tLiveObjectList;
    gConfigResourceRegistry = new cConfigResourceRegistry;
    gShaderFileList = new tShaderFileList;
    gDebuggerAttached = platform::isDebuggerAttached();
}

void freeKernelObjectLists()
{
    if (gLiveObjectList) {
        freeLiveObjectItems(gLiveObjectList);
        delete gLiveObjectList;
        gLiveObjectList = nullptr;
    }
    delete gShaderFileList;
    gShaderFileList = nullptr;
    delete gConfigResourceRegistry;
    gConfigResourceRegistry = nullptr;
}

void releaseObject(IBase* object)
{
    if (!object)
        return;
    const auto id = static_cast<int32_t>(object->classId);
    if (id >= static_cast<int32_t>(ClassID::DYNAMIC_MAX) && id <= static_cast<int32_t>(ClassID::SINGLETON_MAX))
        return;
    delete object;
}
