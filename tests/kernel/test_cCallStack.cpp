/*
 * Tests recording the call stack as addresses and turning an address into text. Capturing works on
 * the thread that made the cCallStack; entries it has no address for get a marker value. The text
 * is a source line where one is known, otherwise a symbol, otherwise the raw number.
 */
#include "engine/kernel/cCallStack.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <thread>

namespace {

std::string textOf(cCallStack& stack, uintptr_t address)
{
    char text[1024];
    stack.addressToText(address, text, sizeof(text));
    return text;
}

// Kept out of line so that it has a frame of its own; returning a value after the call keeps the
// call from becoming a tail call that would replace that frame.
__attribute__((noinline)) int captureHere(cCallStack& stack, uintptr_t* addresses, uint8_t count)
{
    stack.captureStack(addresses, count);
    return 1;
}

} // namespace

TEST(CallStack, CaptureOnTheCreatorThreadRecordsTheCallersAndMarksTheRest)
{
    cCallStack stack;
    uintptr_t addresses[255];
    captureHere(stack, addresses, 255);

    int filled = 0;
    while (filled < 255 && addresses[filled] != cCallStack::UNUSED_ADDRESS)
        ++filled;
    ASSERT_GT(filled, 2);
    ASSERT_LT(filled, 255) << "the test's stack is not that deep";
    // No address may follow the first marker, so readers can stop there.
    for (int i = filled; i < 255; ++i)
        EXPECT_EQ(addresses[i], cCallStack::UNUSED_ADDRESS) << i;

    bool sawTest = false;
    for (int i = 0; i < filled; ++i)
        sawTest = sawTest || textOf(stack, addresses[i]).find("test_cCallStack.cpp:") != std::string::npos;
    EXPECT_TRUE(sawTest);
}

TEST(CallStack, CaptureOnAnotherThreadLeavesEveryEntryUnused)
{
    cCallStack stack;
    uintptr_t addresses[10];
    std::thread other([&] { stack.captureStack(addresses, 10); });
    other.join();
    for (uintptr_t address : addresses)
        EXPECT_EQ(address, cCallStack::UNUSED_ADDRESS);
}

TEST(CallStack, AddressesTurnIntoSourceLinesSymbolsOrTheRawNumber)
{
    cCallStack stack;
    uintptr_t addresses[1];
    captureHere(stack, addresses, 1);
    const std::string own = textOf(stack, addresses[0]);
    EXPECT_NE(own.find("cCallStack.cpp:"), std::string::npos) << own;

    // GoogleTest's library comes with symbols but without line information.
    EXPECT_EQ(textOf(stack, reinterpret_cast<uintptr_t>(&testing::Test::HasFatalFailure)),
              "testing::Test::HasFatalFailure()");

    // No code is mapped at so low an address, which forces the last fallback.
    EXPECT_EQ(textOf(stack, 0x10), "unresolved address: 0x10");
}

TEST(CallStack, TextIsCutToTheGivenSize)
{
    cCallStack stack;
    char text[8];
    std::memset(text, 'x', sizeof(text));
    stack.addressToText(0x10, text, sizeof(text));
    // Eight bytes hold seven characters and the terminator, which must overwrite an 'x'.
    EXPECT_STREQ(text, "unresol");

    char untouched = 'x';
    // With size 0 there is no room even for a terminator.
    stack.addressToText(0x10, &untouched, 0);
    EXPECT_EQ(untouched, 'x');
}
