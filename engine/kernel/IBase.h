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

// The live-object list: a record of which engine objects exist while the launcher runs.
// Nothing walks it; it only exists between initKernelObjectLists and freeKernelObjectLists.
struct tLiveObjectList {
    int count = 0;
    IBase** items = nullptr;
};
extern tLiveObjectList* gLiveObjectList;

void registerLiveObject(IBase* object);
void unregisterLiveObject(IBase* object);

// Creates (and frees) the live-object list, the config-resource registry and the shader-file list.
void initKernelObjectLists();
void freeKernelObjectLists();

// Deletes the object unless it belongs to the class registry (ids 101 to 159).
void releaseObject(IBase* object);
