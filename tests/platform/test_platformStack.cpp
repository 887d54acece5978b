/*
 * Checks that a captured call stack begins at the calling frame, resolves to names and source
 * positions, and ends at the outermost frame or at the caller's limit. The addresses come through
 * captureFromHere, which gives each walk a known innermost frame.
 */
#include "platform/crash/platformStack.h"

#include <gtest/gtest.h>

#include <string>

namespace {

__attribute__((noinline)) int captureFromHere(uintptr_t* addresses, int count)
{
    // Stored through a volatile so that the call cannot become a jump and this frame stays.
    volatile int stored = platform::captureStack(addresses, count);
    return stored;
}

} // namespace

TEST(PlatformStack, WalkStartsWithTheCallerAndResolvesToItsNameAndLine)
{
    uintptr_t addresses[4] = {};
    ASSERT_EQ(captureFromHere(addresses, 4), 4);

    platform::cSymbolResolver symbols;
    ASSERT_EQ(symbols.open(), 0);
    const platform::tCodeLocation first = symbols.resolve(addresses[0]);
    EXPECT_NE(first.file.find("test_platformStack.cpp"), std::string::npos) << first.file;
    // Must match where the captureStack call stands in this source, so it changes with whatever is
    // added or removed above that call.
    EXPECT_EQ(first.line, 12);
    EXPECT_NE(first.symbol.find("captureFromHere"), std::string::npos) << first.symbol;

    const platform::tCodeLocation second = symbols.resolve(addresses[1]);
    EXPECT_NE(second.symbol.find("WalkStartsWithTheCaller"), std::string::npos) << second.symbol;
}

TEST(PlatformStack, WalkStopsAtTheOutermostFrameAndAtTheCount)
{
    uintptr_t addresses[200];
    const int depth = captureFromHere(addresses, 200);
    EXPECT_GT(depth, 3);
    // A depth below the array's size shows that the walk ended by itself and was not cut off.
    EXPECT_LT(depth, 200);
    for (int i = 0; i < depth; ++i)
        EXPECT_NE(addresses[i], UINTPTR_MAX);
    EXPECT_EQ(captureFromHere(addresses, 2), 2);
    EXPECT_EQ(captureFromHere(addresses, 0), 0);
}

TEST(PlatformStack, UnknownAddressResolvesToNothing)
{
    platform::cSymbolResolver symbols;
    const platform::tCodeLocation where = symbols.resolve(0x10);
    EXPECT_TRUE(where.file.empty());
    EXPECT_TRUE(where.symbol.empty());
}
