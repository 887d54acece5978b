#pragma once

#include "engine/kernel/IBase.h"

// A configuration resource: the in-memory counterpart of one ini file. It reads its kind's keys
// and pushes the values into the engine objects it was given (its bases). The kernel keeps
// every live resource in the config-resource registry so that all of them can be read again
// at once; every kind carries the class id CONFIG_RESOURCE.
class IConfigResource : public IBase {
public:
    IConfigResource();
    // Frees the file name and leaves the registry.
    ~IConfigResource() override;

    // Reads the file named by the file name and applies it to the base(s).
    virtual void load() = 0;
    // Replaces the file name with a copy; NULL clears it.
    virtual void setFilename(const char* path);
    // The configured object. Kinds that take their objects only by name report this.
    virtual void setBase(IBase* object) = 0;
    // A further configured object under a name; what names a kind accepts is its own.
    virtual void addBaseNamed(const char* name, IBase* object) = 0;
    // Only kinds that keep objects by name forget one here.
    virtual void removeBase(IBase* object) { (void)object; }

    // Heap copy of the path, or NULL.
    char* filename = nullptr;
    // Not owned: it must outlive every load of the resource.
    IBase* base = nullptr;
};
