#pragma once

#include "engine/kernel/IBase.h"

// A configuration resource: the in-memory counterpart of one ini file. The kernel keeps every
// live resource in the config-resource registry so that all of them can be read again at once.
class IConfigResource : public IBase {
public:
    IConfigResource();
    ~IConfigResource() override;
    // Reads the resource's file again and pushes its values into its bases.
    virtual void load() = 0;
};
