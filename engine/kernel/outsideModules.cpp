/*
 * Keeps a table of modules in the order they were added, each with a flag that install sets and
 * uninstall clears. The flag makes repeated calls harmless to modules already handled.
 */
#include "engine/kernel/outsideModules.h"

#include "engine/kernel/ILog.h"

#include <cstring>
#include <vector>

namespace {

struct tModuleState {
    tOutsideModule module;
    bool installed;
};

// Filled before main runs: a function-local table is made on first use, whatever the order of
// the static initialisers.
std::vector<tModuleState>& modules()
{
    static std::vector<tModuleState> table;
    return table;
}

} // namespace

bool addOutsideModule(const tOutsideModule& module)
{
    modules().push_back({module, false});
    return true;
}

void installOutsideModules(const char* commandLine)
{
    for (tModuleState& state : modules()) {
        if (state.installed)
            continue;
        // The switch is searched as plain text, so it also matches inside a longer word. A module
        // left out keeps its flag false, and uninstallOutsideModules passes over it.
        if (commandLine && state.module.leaveOutSwitch && std::strstr(commandLine, state.module.leaveOutSwitch)) {
            LOG_MSG(MAIN, "The %s module is left out (%s).", state.module.name, state.module.leaveOutSwitch);
            continue;
        }
        state.module.install();
        state.installed = true;
    }
}

void uninstallOutsideModules()
{
    for (auto it = modules().rbegin(); it != modules().rend(); ++it) {
        if (!it->installed)
            continue;
        it->module.uninstall();
        it->installed = false;
    }
}
