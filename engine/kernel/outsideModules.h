#pragma once

// Modules that live beside the engine (physics) fill their class-registry slots through this
// table instead of being named by the launcher: each adds itself while the program starts, and
// the launcher installs what is there. A module is left out when its switch stands on the
// command line.
struct tOutsideModule {
    const char* name;
    const char* leaveOutSwitch;
    void (*install)();
    void (*uninstall)();
};

// Always answers true, so that a module can add itself in a static initialiser.
bool addOutsideModule(const tOutsideModule& module);
// Installs every module whose switch is not in the command line (NULL: all of them).
void installOutsideModules(const char* commandLine);
// Uninstalls the installed ones, last first.
void uninstallOutsideModules();
