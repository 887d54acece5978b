#include "platform/system/platformSystem.h"

#include <cstdio>
#include <cstring>

namespace platform {

bool isDebuggerAttached()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status)
        return false;
    char line[256];
    bool attached = false;
    while (std::fgets(line, sizeof(line), status)) {
        if (std::strncmp(line, "TracerPid:", 10) == 0) {
            int pid = 0;
            std::sscanf(line + 10, "%d", &pid);
            attached = pid != 0;
            break;
        }
    }
    std::fclose(status);
    return attached;
}

} // namespace platform
