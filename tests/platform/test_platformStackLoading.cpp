// Symbols of the process load when first looked up, not when the resolver opens (kept apart
// from test_platformStack.cpp, whose expectations hold its own line numbers).

#include "platform/crash/platformStack.h"

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <string>

TEST(PlatformStack, OpeningReadsNoModuleTheFirstLookUpStillSees)
{
    // A library loaded between opening and the first look-up resolves to its own names.
    platform::cSymbolResolver symbols;
    ASSERT_EQ(symbols.open(), 0);
    void* library = dlopen("libpugixml.so.1", RTLD_NOW | RTLD_LOCAL);
    if (!library)
        GTEST_SKIP() << "libpugixml.so.1 is not installed";
    void* function = dlsym(library, "_ZN4pugi12xml_document5resetEv");
    ASSERT_NE(function, nullptr);
    const platform::tCodeLocation where = symbols.resolve(reinterpret_cast<uintptr_t>(function));
    EXPECT_NE(where.symbol.find("reset"), std::string::npos) << where.symbol;
    EXPECT_NE(where.module.find("pugixml"), std::string::npos) << where.module;
    dlclose(library);
}
