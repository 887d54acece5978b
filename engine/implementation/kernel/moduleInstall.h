#pragma once

#include "engine/kernel/cKernel.h"
#include "engine/kernel/userDataFolder.h"

// The engine's modules: each install step fills the class registry's factory words in a fixed
// order and makes the singleton instances it marks; each uninstall step walks its list
// backwards, clearing every factory word and deleting every instance.

struct tModuleEntry {
    ClassID id;
    tFactory factory;   // NULL: a class this build does not have yet; the word stays empty
    bool instance;
};

void installModule(const tModuleEntry* entries, int count);
void uninstallModule(const tModuleEntry* entries, int count);

// Allocates the class registry first and frees it last.
void installKernelModule();
void uninstallKernelModule();
void installScriptModule();
void uninstallScriptModule();
void installBaseModule();
void uninstallBaseModule();
void installWindowModule();
void uninstallWindowModule();
void installRenderModule();
void uninstallRenderModule();
// The render module's placeholder textures, after every module but the kernel's.
void uninstallRenderPlaceholders();
