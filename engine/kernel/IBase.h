#pragma once

#include "engine/kernel/ClassID.h"

// Root of every engine object. The class id is the first data member; each constructor in a
// chain overwrites it, so the most derived class's id is what code compares.
class IBase {
public:
    IBase();
    virtual ~IBase();
    virtual void print() {}
    virtual void echo() {}

    ClassID classId;
};

// The live-object list: a record of which engine objects exist while the launcher runs, in the
// order they were made. Nothing walks it; it only exists between initKernelObjectLists and
// freeKernelObjectLists. items[0] to items[count - 1] are the objects; they lie inside one heap
// block with room on both sides, so that adding an object and removing one near either end
// cost the same at any count (a level of many objects comes and goes as a whole).
struct tLiveObjectList {
    int count = 0;
    IBase** items = nullptr;
    // The heap block and its size in items; items points into it.
    IBase** block = nullptr;
    int capacity = 0;
    // Where the last removal found its object: the next one to go is often beside it.
    int lastRemoved = 0;
};
extern tLiveObjectList* gLiveObjectList;

void registerLiveObject(IBase* object);
void unregisterLiveObject(IBase* object);
// Frees the list's block and leaves it empty.
void freeLiveObjectItems(tLiveObjectList* list);

// Creates (and frees) the live-object list, the config-resource registry and the shader-file list.
void initKernelObjectLists();
void freeKernelObjectLists();

// Deletes the object unless it belongs to the class registry (ids 101 to 159).
void releaseObject(IBase* object);
