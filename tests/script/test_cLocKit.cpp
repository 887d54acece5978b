// The localisation kit: language files read line by line into reference names and texts, and
// the look-up that answers a missing name with itself.

#include "engine/base/cLocKit.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <string>

namespace {

TEST(LocKit, LanguageFileLinesBecomeEntries)
{
    const struct {
        std::string file;
        const char* name;
        const char* text;   // what getLocText answers
    } cases[] = {
        {"TITLE\tKovrane\n", "TITLE", "Kovrane"},
        {"TITLE\tKovrane\r\n", "TITLE", "Kovrane"},
        {"TITLE\tKovrane", "TITLE", "Kovrane"},
        {"TABS\tone\ttwo\n", "TABS", "one\ttwo"},
        {"SPACED NAME\t with blanks \n", "SPACED NAME", " with blanks "},
        // An empty text, or no tab at all, adds nothing.
        {"EMPTY\t\n", "EMPTY", "EMPTY"},
        {"NOTAB Kovrane\n", "NOTAB Kovrane", "NOTAB Kovrane"},
        // A carriage return cuts the line where it stands.
        {"CUT\tbefore\rafter\n", "CUT", "before"},
        {"# comment\tis a text\n", "# comment", "is a text"},
        // Names are exact, letter case included.
        {"title\tlower\n", "TITLE", "TITLE"},
        // NUL bytes: a line that starts with one is empty; one after an over-long line's first
        // part belongs to that line, and the next line reads as ever.
        {std::string("\0HIDDEN\tno\nNEXT\tnext\n", 21), "NEXT", "next"},
        {std::string("\0HIDDEN\tno\nNEXT\tnext\n", 21), "HIDDEN", "HIDDEN"},
        {std::string(1023, 'x') + std::string("\0HIDDEN\tno\nNEXT\tnext\n", 21), "NEXT", "next"},
        {std::string(1023, 'x') + std::string("\0HIDDEN\tno\nNEXT\tnext\n", 21), "HIDDEN", "HIDDEN"},
        {"NUL\tbefore" + std::string(1, '\0') + "after\nNEXT\tnext\n", "NUL", "before"},
    };
    for (const auto& c : cases) {
        cFileTestKernel kernel;
        cCaptureLog log;
        kernel.tmp.write("english.txt", c.file);
        cLocKit kit;
        kit.loadLanguageFile("english.txt");
        EXPECT_STREQ(kit.getLocText(c.name), c.text) << c.file;
    }
}

TEST(LocKit, TheFirstTextOfANameStaysAndMissingNamesAnswerThemselvesReportedOnce)
{
    cFileTestKernel kernel;
    cCaptureLog log;
    kernel.tmp.write("a.txt", "HELLO\tHello\nBYE\tBye\n");
    kernel.tmp.write("b.txt", "HELLO\tHallo\nNEW\tNeu\n");
    cLocKit kit;
    kit.loadLanguageFile("a.txt");
    const char* hello = kit.getLocText("HELLO");
    kit.loadLanguageFile("b.txt");
    EXPECT_STREQ(kit.getLocText("HELLO"), "Hello");
    EXPECT_STREQ(kit.getLocText("NEW"), "Neu");
    EXPECT_STREQ(kit.getLocText("MISSING"), "MISSING");
    EXPECT_STREQ(kit.getLocText("MISSING"), "MISSING");
    EXPECT_EQ(log.count("No localized text with refname: MISSING"), 1) << log.all();
    EXPECT_STREQ(kit.getLocText(""), "");
    // Texts handed out stay valid while the kit grows.
    for (int i = 0; i < 100; ++i)
        kit.getLocText(("NAME" + std::to_string(i)).c_str());
    EXPECT_STREQ(hello, "Hello");
    EXPECT_STREQ(kit.getLocText(nullptr), "");
    EXPECT_TRUE(log.contains("ASSERT refname != NULL"));
}

// A last line without its line feed is used, and the file named: it may have been cut short.
TEST(LocKit, AFileEndingInsideItsLastLineIsNamed)
{
    cFileTestKernel kernel;
    cCaptureLog log;
    kernel.tmp.write("cut.txt", "HELLO\tHello\nBYE\tBy");
    cLocKit kit;
    kit.loadLanguageFile("cut.txt");
    EXPECT_STREQ(kit.getLocText("BYE"), "By");
    EXPECT_TRUE(log.contains("Language file <cut.txt> ends inside its line 2: it may be cut short.")) << log.all();
}

TEST(LocKit, MissingFilesAndOverLongLinesAreRefusedWithAWarning)
{
    cFileTestKernel kernel;
    cCaptureLog log;
    cLocKit kit;
    kit.loadLanguageFile("nowhere.txt");
    EXPECT_TRUE(log.contains("Language file not found <nowhere.txt>!"));
    EXPECT_EQ(kit.getNumEntries(), 0u);

    const std::string longName(512, 'N');
    const std::string longText(2000, 't');
    kernel.tmp.write("long.txt", longName + "\tname too long\n" + std::string(511, 'M') + "\tfits\n" +
                                     "LONG\t" + longText + "\tTAIL\tafter\n" + "NEXT\tnext\n");
    kit.loadLanguageFile("long.txt");
    EXPECT_TRUE(log.contains("at most 511 are allowed")) << log.all();
    EXPECT_TRUE(log.contains("longer than 1023 characters")) << log.all();
    // Only the two entries that fit: the rest of the long line is no entry of its own.
    EXPECT_EQ(kit.getNumEntries(), 2u);
    EXPECT_STREQ(kit.getLocText((std::string(511, 'M')).c_str()), "fits");
    EXPECT_STREQ(kit.getLocText("NEXT"), "next");
}

} // namespace
