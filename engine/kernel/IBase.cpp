#include "engine/kernel/IBase.h"

#include "engine/kernel/cConfigResourceRegistry.h"
#include "engine/kernel/kernelHelpers.h"
#include "platform/system/platformSystem.h"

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
    // The array always holds exactly count items: grow by one.
    auto** items = static_cast<IBase**>(std::realloc(list->items, sizeof(IBase*) * (list->count + 1)));
    if (!items)
        return;
    items[list->count] = object;
    list->items = items;
    list->count++;
}

void unregisterLiveObject(IBase* object)
{
    tLiveObjectList* list = gLiveObjectList;
    int i = 0;
    while (i < list->count && list->items[i] != object)
        ++i;
    if (i == list->count)
        return;
    std::memmove(list->items + i, list->items + i + 1, sizeof(IBase*) * (list->count - i - 1));
    list->count--;
    if (list->count == 0) {
        std::free(list->items);
        list->items = nullptr;
    } else if (auto** items = static_cast<IBase**>(std::realloc(list->items, sizeof(IBase*) * list->count))) {
        list->items = items;
    }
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
        std::free(gLiveObjectList->items);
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
