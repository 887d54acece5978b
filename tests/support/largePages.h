#pragma once

// What the system says of a mapping: whether it is advised for large pages.

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <string>

namespace {

// The flags the system lists for the mapping that holds the address ("rd wr mr ... hg").
inline std::string mappingFlags(const void* address)
{
    std::ifstream maps("/proc/self/smaps");
    const auto at = reinterpret_cast<uintptr_t>(address);
    bool inside = false;
    std::string line;
    while (std::getline(maps, line)) {
        unsigned long long start = 0, end = 0;
        if (std::sscanf(line.c_str(), "%llx-%llx ", &start, &end) == 2 && line.find(':') > line.find(' '))
            inside = at >= start && at < end;
        else if (inside && line.compare(0, 8, "VmFlags:") == 0)
            return line.substr(8) + " ";
    }
    return std::string();
}

inline bool largePagesAvailable()
{
    return std::ifstream("/sys/kernel/mm/transparent_hugepage/enabled").good();
}

} // namespace
