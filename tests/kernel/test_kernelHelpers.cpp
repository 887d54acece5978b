/*
 * Checks the kernel's small number and text helpers and its random numbers by calling them with
 * chosen inputs. The helper tests share nothing. The random test relies on the seed lasting from
 * call to call, so it seeds before each run of draws.
 */
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <set>

TEST(KernelHelpers, RoundFloatRoundsHalfAwayFromZero)
{
    // Taking the floor of x + 0.5 would give -2 for -2.5, so the negative half is the row that
    // tells the two ways of rounding apart.
    const struct { float in, out; } cases[] = {{2.5f, 3.f}, {-2.5f, -3.f}, {-2.4f, -2.f}, {2.4f, 2.f}, {0.f, 0.f}};
    for (const auto& c : cases)
        EXPECT_EQ(roundFloat(c.in), c.out) << c.in;
}

TEST(KernelHelpers, ClampFloat)
{
    EXPECT_EQ(clampFloat(5.f, 0.f, 1.f), 1.f);
    EXPECT_EQ(clampFloat(-5.f, 0.f, 1.f), 0.f);
    EXPECT_EQ(clampFloat(0.5f, 0.f, 1.f), 0.5f);
    // NaN compares false with every number, so the result hangs on how the comparisons are
    // written; the minimum has to come out.
    EXPECT_EQ(clampFloat(NAN, 2.f, 3.f), 2.f);
    EXPECT_EQ(clampFloat(0.f, 4.f, 3.f), 3.f); // minimum above maximum: the maximum wins
}

TEST(KernelHelpers, DuplicateStringCopies)
{
    EXPECT_EQ(duplicateString(nullptr), nullptr);
    const char text[] = "abc";
    char* copy = duplicateString(text);
    EXPECT_STREQ(copy, "abc");
    EXPECT_NE(copy, text);
    // The caller owns the copy and releases it with free, so it must come from malloc or its kin,
    // not from new.
    std::free(copy);
}

TEST(KernelHelpers, EscapedTextShowsControlBytesAndKeepsTheRest)
{
    // A backslash is doubled so that real text can't be mistaken for an escape. Bytes that form no
    // valid UTF-8 are escaped one by one. "\x9B" is cut from "2J" because a hex escape would take
    // the 2 as a further digit.
    const struct {
        std::string text, logged;
    } cases[] = {
        {"Anna", "Anna"},
        {"\x1B[31mRED\x1B[0m", "\\x1B[31mRED\\x1B[0m"},
        {"two\nlines\r", "two\\x0Alines\\x0D"},
        {std::string("nul\0in", 6), "nul\\x00in"},
        {"back\\slash \x7F", "back\\\\slash \\x7F"},
        {"\xC3\xA9t\xC3\xA9", "\xC3\xA9t\xC3\xA9"},
        {"EV\x1BIL\xFF\xFE", "EV\\x1BIL\\xFF\\xFE"},
        {"\xF0\x9F\x8F\x81 \xE2\x82\xAC \xC2\xA0", "\xF0\x9F\x8F\x81 \xE2\x82\xAC \xC2\xA0"},
        {"cut \xE2\x82", "cut \\xE2\\x82"},
        {"overlong \xC0\xAF \xE0\x80\xAF", "overlong \\xC0\\xAF \\xE0\\x80\\xAF"},
        {"surrogate \xED\xA0\x80", "surrogate \\xED\\xA0\\x80"},
        {"past U+10FFFF \xF4\x90\x80\x80", "past U+10FFFF \\xF4\\x90\\x80\\x80"},
        {"C1 \xC2\x9B" "2J", "C1 \\xC2\\x9B" "2J"},
        {"lone \x80 then \xC3\xA9", "lone \\x80 then \xC3\xA9"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(escapedText(c.text), c.logged);
    EXPECT_EQ(escapedText(static_cast<const char*>(nullptr)), "");
}

TEST(KernelRandom, RangeAndSeeding)
{
    kvSrand(42);
    std::set<int> seen;
    int first[8];
    for (int i = 0; i < 1000; ++i) {
        const int r = kvRand();
        ASSERT_GE(r, 0);
        ASSERT_LE(r, KV_RAND_MAX);
        if (i < 8)
            first[i] = r;
        seen.insert(r);
    }
    // Repeats are allowed, but a generator that sticks or soon cycles fails here.
    EXPECT_GT(seen.size(), 900u);
    kvSrand(42);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(kvRand(), first[i]);
}
