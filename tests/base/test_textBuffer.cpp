/*
 * Checks two helpers that keep text inside a fixed size: trim copies the wanted part of a string
 * into a caller's buffer, and fitToBuffer shortens a std::string in place. Both answer whether the
 * text fitted and log an error when it was cut, so the tests read the captured log as well as the
 * result. Sizes count the terminating zero: 16 leaves room for 15 characters.
 */
#include "engine/base/textBuffer.h"

#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace {

struct tTrimCase {
    const char* input;
    size_t size;
    const char* output;
    bool fits;
};
// Quoted text runs from the first quote to the last, so a"b"c"d gives b"c. A lone quote is
// ordinary text and stays.
const tTrimCase kTrimCases[] = {
    {"rock.dds", 16, "rock.dds", true},
    {"\"rock.dds\"", 16, "rock.dds", true},
    {"  \"cars/paint.dds\"  ", 16, "cars/paint.dds", true},
    {"a\"b\"c\"d", 16, "b\"c", true},
    {"\"half", 16, "\"half", true},
    {"\"\"", 16, "", true},
    {"", 16, "", true},
    {"exactly15chars!", 16, "exactly15chars!", true},
    // Too long: cut to the buffer, with or without quotes.
    {"\"sixteen chars!!!\"", 16, "sixteen chars!!", false},
    {"sixteen chars!!!", 16, "sixteen chars!!", false},
};

TEST(TextBuffer, TrimTakesTheQuotedTextAndNeverPassesTheBuffer)
{
    for (const tTrimCase& c : kTrimCases) {
        cCaptureLog log;
        char output[32];
        std::memset(output, 'X', sizeof(output));
        EXPECT_EQ(trim(c.input, output, c.size), c.fits) << c.input;
        EXPECT_STREQ(output, c.output) << c.input;
        // Nothing is written behind the given size.
        EXPECT_EQ(output[c.size], 'X') << c.input;
        if (c.fits) {
            EXPECT_TRUE(log.lines.empty()) << log.all();
        } else {
            EXPECT_EQ(log.lines, (std::vector<std::string>{"ERR Buffer too small!\n", "ASSERT ASSERT FAILED\n"}))
                << c.input;
        }
    }
}

TEST(TextBuffer, TrimRefusesMissingOrSharedBuffers)
{
    cCaptureLog log;
    char buffer[8] = "abc";
    EXPECT_FALSE(trim(nullptr, buffer, sizeof(buffer)));
    EXPECT_FALSE(trim("abc", nullptr, sizeof(buffer)));
    EXPECT_FALSE(trim(buffer, buffer, sizeof(buffer)));
    EXPECT_EQ(log.lines, (std::vector<std::string>{"ASSERT ASSERT inputStr != NULL\n", "ASSERT ASSERT outputStr != NULL\n",
                                                   "ASSERT ASSERT inputStr != outputStr\n"}));
    EXPECT_STREQ(buffer, "abc");
}

TEST(TextBuffer, FitToBufferCutsOnlyWhatDoesNotFit)
{
    cCaptureLog log;
    // 127 characters and the terminating zero fill 128 exactly; the added b is one too many and is
    // cut off again.
    std::string text(127, 'a');
    EXPECT_TRUE(fitToBuffer(text, 128));
    EXPECT_TRUE(log.lines.empty());
    text += 'b';
    EXPECT_FALSE(fitToBuffer(text, 128));
    EXPECT_EQ(text, std::string(127, 'a'));
    EXPECT_EQ(log.count("ERR Buffer too small!"), 1);
}

} // namespace
