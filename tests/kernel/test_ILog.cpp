/*
 * Checks how the logger builds a line from the fields its mask selects, and which messages it
 * drops. Each test makes its own capture log; the logging macros, which are not handed a logger,
 * write to it, and the test compares the captured lines, each ending in a newline.
 */
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <string>

TEST(Logger, TextFieldAloneGivesTheBareMessage)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    LOG_WRN(KERNEL, "value %d", 7);
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "value 7\n");
}

TEST(Logger, AllFieldsInTheirFixedOrder)
{
    cCaptureLog log(0xFFFFFFFFu);
    // Level 1 shows up as the suffix in DBG_1.
    log.dbg(ILog::KERNEL, "cFoo::bar", "foo.cpp", 12, 1, "hello %s", "world");
    ASSERT_EQ(log.lines.size(), 1u);
    EXPECT_EQ(log.lines[0], "KERNEL DBG_1 cFoo::bar foo.cpp 12 DBG hello world\n");
}

TEST(Logger, LauncherFieldMaskShowsKindAndText)
{
    cCaptureLog log(130);
    const char* name = "x";
    KV_ASSERT(BASE, name == nullptr);
    ASSERT_EQ(log.lines.size(), 1u);
    // The first ASSERT is the kind field; the second belongs to the message text itself.
    EXPECT_EQ(log.lines[0], "ASSERT ASSERT name == nullptr\n");
}

TEST(Logger, FunctionNameIsTheQualifiedMethod)
{
    // The return type, the parameters and the template note are cut away; a name without
    // parentheses passes unchanged.
    const struct { const char* signature; const char* name; } cases[] = {
        {"virtual void cWin32FileManager::setRootDirectory(const char*)", "cWin32FileManager::setRootDirectory"},
        {"cWin32TextFile::~cWin32TextFile()", "cWin32TextFile::~cWin32TextFile"},
        {"int main(int, char**)", "main"},
        {"cFoo::bar", "cFoo::bar"},
        {"static std::vector<int> cList<T>::items(int) [with T = int]", "cList<T>::items"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(qualifiedFunctionName(c.signature), c.name);
}

TEST(Logger, FiltersByKindChannelAndLevel)
{
    cCaptureLog log;
    log.levelEnabled[0] = 0;
    log.dbg(ILog::KERNEL, "f", "x.cpp", 1, 0, "level zero");
    log.dbg(ILog::KERNEL, "f", "x.cpp", 1, 1, "level one");
    log.channelEnabled[ILog::SOUND] = 0;
    LOG_ERR(SOUND, "muted");
    // Clears one bit and leaves the other kinds on. Of five messages sent, two pass.
    log.setKindMask(~static_cast<uint32_t>(ILog::KIND_WRN));
    LOG_WRN(KERNEL, "masked");
    LOG_MSG(KERNEL, "shown");
    EXPECT_EQ(log.all(), "DBG level one\nMSG shown\n");
}

TEST(Logger, LongMessagesAreCut)
{
    cCaptureLog log(ILog::FIELD_TEXT);
    const std::string big(5000, 'x');
    LOG_PRINT(KERNEL, "%s", big.c_str());
    ASSERT_EQ(log.lines.size(), 1u);
    // The newline is added after the cut, hence the one extra character.
    EXPECT_EQ(log.lines[0].size(), static_cast<size_t>(ILog::MAX_MESSAGE) + 1);
}
