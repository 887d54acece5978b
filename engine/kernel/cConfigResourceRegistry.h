#pragma once

class IConfigResource;
class IShader;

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
    IShader** items = nullptr;
    ~tShaderFileList();
};
extern tShaderFileList* gShaderFileList;

void registerShaderFile(IShader* file);
// Removal keeps the order of the others. Reloading the listed shaders needs the shader
// interface and the renderer: reloadShaderFiles lives with the shaders (engine/base/IShader.h).
void unregisterShaderFile(IShader* file);
