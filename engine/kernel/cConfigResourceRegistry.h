#pragma once

class IConfigResource;
class IShaderFile;

// Every config resource enters this registry when built and leaves it when destroyed, so a
// debug key can reload all configuration of a running game.
class cConfigResourceRegistry {
public:
    virtual void add(IConfigResource* resource);
    // Removal moves the last entry into the freed place: the order is not kept.
    virtual void remove(IConfigResource* resource);
    virtual ~cConfigResourceRegistry();
    virtual void reloadAll();

    int count = 0;
    IConfigResource** items = nullptr;
};
extern cConfigResourceRegistry* gConfigResourceRegistry;

// Every shader file enters this list when built, so the shaders can be reloaded while running.
struct tShaderFileList {
    int count = 0;
    IShaderFile** items = nullptr;
    ~tShaderFileList();
};
extern tShaderFileList* gShaderFileList;

void registerShaderFile(IShaderFile* file);
// Removal keeps the order of the others.
void unregisterShaderFile(IShaderFile* file);
