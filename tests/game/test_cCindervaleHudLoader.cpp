// The racing HUD's layout file "hud.xml": the tables it gives, the lines it skips and the
// messages it writes, its scrambled cache "hud.xml.bin" and which of the two is read.

#include "engine/game/cindervale/cCindervaleHudLoader.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstring>
#include <filesystem>
#include <string>

namespace cCindervaleHudLoaderTests {

using L = cCindervaleHudLoader;

const char* const LAYOUT =
    "<?xml version=\"1.0\"?>\n"
    "<hud version=\"2\">\n"
    "\t<camera name=\"hudCamera\" />\n"
    "\t<wideScreen displacementX=0.25 />\n"
    "\t<characterSet name=\"hudfont\" objectDir=\"hudfont\">\n"
    "\t\t<char code=\"A\" objectname=\"c065\" />\n"
    "\t\t<char code=\" \" objectname=\"c032\" />\n"
    "\t\t<comment/>\n"
    "\t</characterSet>\n"
    "\t<label name=\"speed\" dynamic=\"true\" align=\"right\" fixSize=0.3 charset=\"hudfont\" material=\"white\" refValue=\"carSpeed\" />\n"
    "\t<label name=\"title\" dynamic=\"false\" align=\"middle\" fixSize=0 charset=\"hudfont\" material=\"white\" value=\"SUMMARY\" />\n"
    "\t<label name=\"quoted\" dynamic=\"false\" align=\"left\" fixSize=\"0.3\" charset=\"hudfont\" material=\"white\" value=\"x\" />\n"
    "\t<label name=\"centred\" dynamic=\"false\" align=\"center\" fixSize=0 charset=\"hudfont\" material=\"white\" value=\"x\" />\n"
    "\t<label name=\"early\" dynamic=\"false\" align=\"left\" fixSize=0 charset=\"later\" material=\"white\" value=\"x\" />\n"
    "\t<object name=\"needle\">\n"
    "\t\t<transform refValue=\"rpm\" type=\"rotationZ\" min=-120 max=120 />\n"
    "\t\t<transform refValue=\"nitroLevel\" type=\"rotationZ\" min=0 max=90/>\n"
    "\t</object>\n"
    "\t<characterSet name=\"later\" objectDir=\"later\">\n"
    "\t</characterSet>\n"
    "</hud>\n";

class CindervaleHudLoader : public ::testing::Test {
protected:
    // load() takes no path and opens its files by bare name, so the temporary folder has to be the
    // current directory. The old one is remembered in the initialiser list, before the body
    // changes it.
    CindervaleHudLoader() : previous(std::filesystem::current_path())
    {
        std::filesystem::current_path(local.tmp.path);
    }
    // Runs before the members are destroyed, so the process has already left the temporary folder
    // when its owner goes.
    ~CindervaleHudLoader() override { std::filesystem::current_path(previous); }

    void writePlain(const std::string& text) { local.tmp.write("hud.xml", text); }
    // Takes the text by value because scramble() works in place; the caller's copy stays readable.
    // Scrambling is an exclusive or with a repeating key, so the same call also turns scrambled
    // text back.
    static std::string scrambled(std::string text)
    {
        L::scramble(text.data(), text.size());
        return text;
    }

    cFileTestKernel local;
    cCaptureLog log;
    std::filesystem::path previous;
    L loader;
};

TEST_F(CindervaleHudLoader, ReadsTheTablesOfTheLayout)
{
    writePlain(LAYOUT);
    loader.load();
    // The version keeps its quotes, unlike the names read from the other lines.
    EXPECT_STREQ(loader.getXmlVersion(), "\"1.0\"");
    EXPECT_STREQ(loader.getCameraName(), "hudCamera");
    EXPECT_FLOAT_EQ(loader.getWideScreenDisplacementX(), 0.25f);

    // Stops the test here when the count is wrong, before the tables are indexed.
    ASSERT_EQ(loader.getNCharacterSet(), 2);
    const L::tCharacterSet& set = loader.getCharacterSets()[0];
    EXPECT_STREQ(set.name, "hudfont");
    EXPECT_STREQ(set.objectDir, "hudfont");
    EXPECT_STREQ(set.characterObjectNames['A'], "c065");
    // A blank between the quotes is the blank's glyph.
    EXPECT_STREQ(set.characterObjectNames[' '], "c032");
    // A character the layout doesn't mention has a null name and the NO_GLYPH id, so either can be
    // tested before drawing.
    EXPECT_EQ(set.characterObjectNames['B'], nullptr);
    EXPECT_EQ(set.characterObjectIDs['B'], L::NO_GLYPH);

    // The quoted fixSize, the centred and the early label are left out.
    ASSERT_EQ(loader.getNLabel(), 2);
    // Skipped labels leave no gap: the kept ones stand next to each other in the order of the
    // file.
    const L::tLabel& speed = loader.getLabels()[0];
    EXPECT_STREQ(speed.name, "speed");
    // The text field has two meanings. With a refValue it holds the name of the value to look up
    // and refValueFromEnvironment is 1; with a plain value, as for the title below, it is the text
    // to show and the flag is 0.
    EXPECT_STREQ(speed.text, "carSpeed");
    EXPECT_EQ(speed.alignment, L::ALIGN_RIGHT);
    EXPECT_FLOAT_EQ(speed.fixSize, 0.3f);
    EXPECT_EQ(speed.refValueFromEnvironment, 1);
    EXPECT_EQ(speed.dynamic, 1);
    EXPECT_EQ(speed.visible, 1);
    const L::tLabel& title = loader.getLabels()[1];
    EXPECT_STREQ(title.text, "SUMMARY");
    EXPECT_EQ(title.alignment, L::ALIGN_MIDDLE);
    EXPECT_EQ(title.refValueFromEnvironment, 0);
    EXPECT_EQ(title.dynamic, 0);

    ASSERT_EQ(loader.getNObject(), 1);
    const L::tObject& needle = loader.getObjects()[0];
    EXPECT_STREQ(needle.name, "needle");
    ASSERT_EQ(needle.modifierCount, 2);
    EXPECT_STREQ(needle.modifiers[0].refValue, "rpm");
    EXPECT_STREQ(needle.modifiers[0].type, "rotationZ");
    EXPECT_FLOAT_EQ(needle.modifiers[0].min, -120.0f);
    // The line ends in max=90/> without a blank before the slash, and the number must still be
    // read whole.
    EXPECT_FLOAT_EQ(needle.modifiers[1].max, 90.0f);
}

TEST_F(CindervaleHudLoader, SkipsLabelsWithTheirWarnings)
{
    writePlain(LAYOUT);
    loader.load();
    // The accepted word for centring is "middle". The message shows the attribute together with
    // its quotes.
    EXPECT_TRUE(log.contains("Label alignment <\"center\"> is not supported!"));
    EXPECT_TRUE(log.contains("Invalid characterSet name: <\"later\">!"));
    // The quoted number fails its pattern without a word.
    EXPECT_FALSE(log.contains("quoted"));
}

TEST_F(CindervaleHudLoader, BrokenFilesFailAsAWhole)
{
    struct tCase {
        const char* what;
        std::string text;
        bool header;
    };
    // Each text has one defect: no line feed at the end, a blank line before the header, a camera
    // without a name, or a character set that is never closed. Only the second hides the header,
    // so only that one also expects the header message.
    const tCase cases[] = {
        {"last line without a line feed", "<?xml version=\"1.0\"?>\n<hud version=\"2\">\n</hud>", true},
        {"blank first line", "\n<?xml version=\"1.0\"?>\n<hud version=\"2\">\n</hud>\n", false},
        {"malformed camera", "<?xml version=\"1.0\"?>\n<hud version=\"2\">\n<camera />\n</hud>\n", true},
        {"text ends in a character set",
         "<?xml version=\"1.0\"?>\n<hud version=\"2\">\n<characterSet name=\"a\" objectDir=\"a\">\n", true},
    };
    for (const tCase& entry : cases) {
        SCOPED_TRACE(entry.what);
        // The log is shared by the cases; a message left from the previous one would satisfy the
        // checks below.
        log.lines.clear();
        writePlain(entry.text);
        L fresh;
        fresh.load();
        EXPECT_TRUE(log.contains("Hud load failed from <hud.xml>!"));
        EXPECT_EQ(log.contains("Header not found in <hud.xml>!"), !entry.header);
    }
}

TEST_F(CindervaleHudLoader, AnOverLongLineIsRefusedWithAWarningAndSkipped)
{
    std::string text = LAYOUT;
    // The line comes to 2017 characters, about twice the limit.
    const std::string longLine = "<label name=\"" + std::string(2000, 'x') + "\" />\n";
    // Goes in before the tab of the object line, so that line stays whole and the 14 lines above
    // make the new one number 15.
    text.insert(text.find("\t<object"), longLine);
    writePlain(text);
    loader.load();
    EXPECT_TRUE(log.contains("Line 15 of <hud.xml> is longer than 1023 characters: skipped."));
    // The long line costs only itself: labels before it and the object after it are still there.
    EXPECT_EQ(loader.getNLabel(), 2);
    EXPECT_EQ(loader.getNObject(), 1);
}

TEST_F(CindervaleHudLoader, WritesTheCacheAsTheFileScrambled)
{
    writePlain(LAYOUT);
    loader.load();
    const std::string cache = local.tmp.read("hud.xml.bin");
    ASSERT_EQ(cache.size(), std::strlen(LAYOUT));
    // The key repeats after 15 bytes, one more than its visible letters: the string's closing zero
    // takes part, so each fifteenth byte is stored unchanged. A period of 14 would no longer match
    // the caches written this way.
    for (size_t i = 0; i < cache.size(); ++i)
        ASSERT_EQ(static_cast<char>(cache[i] ^ "PLOMBA_RIV_KES"[i % 15]), LAYOUT[i]) << i;
}

TEST_F(CindervaleHudLoader, ReadsTheCacheAloneAndWritesItAgain)
{
    local.tmp.write("hud.xml.bin", scrambled(LAYOUT));
    loader.load();
    EXPECT_EQ(loader.getNLabel(), 2);
    // Reading the cache and storing it must give the same bytes, or the text would change from one
    // run to the next.
    EXPECT_EQ(local.tmp.read("hud.xml.bin"), scrambled(LAYOUT));
}

// Beside the layout file the cache is not read, whatever its time: it may have been made from
// another text.
TEST_F(CindervaleHudLoader, BesideTheLayoutFileTheCacheIsNotReadWhateverItsTime)
{
    // The two texts differ only in the camera's name, which therefore tells which file was read.
    const std::string other = std::string(LAYOUT).replace(std::string(LAYOUT).find("hudCamera"), 9, "cacheCamera");
    for (const int seconds : {-5, 0, 5}) {
        SCOPED_TRACE(seconds);
        // A successful load() writes the cache anew, so both files have to be set up again for
        // each time offset.
        writePlain(LAYOUT);
        local.tmp.write("hud.xml.bin", scrambled(other));
        const auto time = std::filesystem::last_write_time(std::filesystem::path(local.tmp.path) / "hud.xml");
        // The offset counts from the layout file's own time, not from the clock, so the cache is 5
        // seconds older, equally old or 5 seconds newer.
        std::filesystem::last_write_time(std::filesystem::path(local.tmp.path) / "hud.xml.bin", time + std::chrono::seconds(seconds));
        L fresh;
        fresh.load();
        EXPECT_STREQ(fresh.getCameraName(), "hudCamera");
    }
}

// A layout that fails leaves the cache as it was: the next race does not meet the damaged text
// again once the file is mended, nor in its place when the file goes.
TEST_F(CindervaleHudLoader, AFailedLayoutWritesNoCache)
{
    const std::string layout = LAYOUT;
    // Cuts off just the closing hud tag. The last remaining line still ends in a line feed, so the
    // missing tag is the only defect.
    writePlain(layout.substr(0, layout.find("</hud")));
    loader.load();
    EXPECT_TRUE(log.contains("Hud load failed from <hud.xml>!"));
    EXPECT_FALSE(local.tmp.exists("hud.xml.bin"));
    writePlain(LAYOUT);
    L fresh;
    fresh.load();
    EXPECT_EQ(fresh.getNLabel(), 2);
    EXPECT_EQ(local.tmp.read("hud.xml.bin"), scrambled(LAYOUT));
}

TEST_F(CindervaleHudLoader, NeitherFileLogsAndHandsNothingOver)
{
    loader.load();
    EXPECT_TRUE(log.contains("Failed to open file <hud.xml>!"));
    EXPECT_EQ(loader.getNLabel(), 0);
}

} // namespace cCindervaleHudLoaderTests
