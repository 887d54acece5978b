// The racing menu's description file: its dialect read into the page model (counts, dropped
// labels and actions with their warnings, events and their records), the normalised lines the
// scan patterns see, over-long lines refused, and the scrambled cache chosen by the file times
// and rewritten after every read.

#include "engine/game/cindervale/cCindervaleMenuReader.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <utility>

namespace cCindervaleMenuReaderTests {

// Looks for the sample menu under KV_SOURCE_DIR, or under the working directory when the variable
// is not set. A file that cannot be opened gives an empty string instead of an error, so a caller
// that needs the text has to check for that, as MenuFile does.
std::string fixture()
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    // Binary mode keeps the bytes as they are on disk. In text mode Windows would turn CR LF into
    // LF, and the text would no longer match the file.
    std::ifstream in(std::string(source ? source : ".") + "/tests/game/fixtures/menu/menu.xml", std::ios::binary);
    // Stream buffer iterators copy every byte, blanks and line feeds included;
    // istream_iterator<char> would skip white space and join the lines.
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Colours by material name: red for "custom/red", white for everything else.
tCindervaleMenuColour colourOf(const std::string& material)
{
    // Red and white have the same red and alpha, so a test that wants to prove this function was
    // asked has to look at green or blue. That is why the checks below read colour.g.
    tCindervaleMenuColour colour;
    if (material == "custom/red")
        colour = {1.0f, 0.0f, 0.0f, 1.0f};
    return colour;
}

// Reads the sample menu afresh for each test. The log is a member, so it is already capturing when
// SetUp runs the reader, and the tests can look for warnings given during the read.
struct MenuFile : ::testing::Test {
    void SetUp() override
    {
        text = fixture();
        // A fatal failure in SetUp keeps the test body from running, so a fixture that was not
        // found is reported once here and not as a row of wrong counts.
        ASSERT_FALSE(text.empty());
        // The result is kept and not asserted here, so that the test which checks it can print the
        // captured log beside the failure.
        ok = cCindervaleMenuReader(colourOf).read(text, model);
    }
    cCaptureLog log;
    std::string text;
    tCindervaleMenuModel model;
    bool ok = false;
};

// Sizes of containers that are indexed afterwards use ASSERT, since going on with too few elements
// would read past the end; the other counts use EXPECT so that one run shows all the differences.
TEST_F(MenuFile, GivesTheModelsCounts)
{
    EXPECT_TRUE(ok) << log.all();
    EXPECT_EQ(model.environmentName, "menu_env");
    EXPECT_EQ(model.levelFileName, "menu.kvl");
    ASSERT_EQ(model.characterSets.size(), 2u);
    ASSERT_EQ(model.pages.size(), 2u);
    ASSERT_EQ(model.loadSequences.size(), 2u);
    const tCindervaleMenuPage& main = model.pages[0];
    EXPECT_EQ(main.name, "MainMenu");
    EXPECT_EQ(main.groupName, "mainmenu");
    EXPECT_EQ(main.initialPoint, "main_campaign");
    EXPECT_EQ(main.labels.size(), 3u);
    EXPECT_EQ(main.points.size(), 2u);
    EXPECT_EQ(main.actions.size(), 6u);
    ASSERT_EQ(main.inputFields.size(), 2u);
    EXPECT_EQ(main.inputFields[0].maxLength, 10u);
    EXPECT_EQ(main.inputFields[1].maxLength, 64u);
    EXPECT_EQ(model.pages[1].labels.size(), 1u);
    EXPECT_EQ(model.loadSequences[0].events.size(), 7u);
    EXPECT_EQ(model.loadSequences[1].events.size(), 10u);
}

TEST_F(MenuFile, CharacterSetsMapCodesToGlyphNames)
{
    const tCindervaleCharacterSet& big = model.characterSets[0];
    EXPECT_EQ(big.objectDir, "font_big");
    // Glyph names are indexed by character code. The cast to uint8_t matters where char is signed:
    // a code above 127 would otherwise become a negative index.
    EXPECT_EQ(big.glyphNames[uint8_t('A')], "A.kvo");
    EXPECT_EQ(big.glyphNames[uint8_t(' ')], "space.kvo");
    EXPECT_EQ(big.glyphNames[uint8_t('7')], "seven.kvo");
    EXPECT_EQ(big.glyphNames[uint8_t('B')], "B.kvo");
    // A code the set does not describe keeps an empty name, which is how a missing glyph is told
    // from a present one at this stage.
    EXPECT_TRUE(big.glyphNames[uint8_t('C')].empty());
    // Reading fills in the names but not the object ids: even 'A', which has a glyph name, still
    // holds NO_GLYPH. Code that draws with the ids needs them set by a later step.
    EXPECT_EQ(big.objectIds[uint8_t('A')], tCindervaleCharacterSet::NO_GLYPH);
}

// Indices count the labels that were kept, so a dropped label leaves no gap behind it.
TEST_F(MenuFile, LabelsKeepTheirPatternsAndBadOnesAreDroppedWithTheirWarnings)
{
    const tCindervaleMenuPage& main = model.pages[0];
    const tCindervaleMenuLabel& plain = main.labels[0];
    EXPECT_EQ(plain.value, "CAMPAIGN");
    EXPECT_FALSE(plain.hasRefValue);
    EXPECT_FALSE(plain.dynamic);
    const tCindervaleMenuLabel& member = main.labels[1];
    // For a reference, value holds the name of the member to show and not the text itself, so it
    // must not be drawn before hasRefValue has been looked at.
    EXPECT_TRUE(member.hasRefValue);
    EXPECT_TRUE(member.dynamic);
    EXPECT_EQ(member.value, "currCarName");
    EXPECT_EQ(member.align, tCindervaleMenuLabel::ALIGN_MIDDLE);
    EXPECT_FLOAT_EQ(member.fixSize, 0.5f);
    const tCindervaleMenuLabel& formatted = main.labels[2];
    EXPECT_EQ(formatted.format, "%d");
    EXPECT_EQ(formatted.align, tCindervaleMenuLabel::ALIGN_RIGHT);
    EXPECT_FLOAT_EQ(formatted.colour.g, 0.0f);
    EXPECT_FLOAT_EQ(formatted.colour.a, 1.0f);
    // characterSet is an index into the model's sets, so 1 is the second one.
    EXPECT_EQ(model.pages[1].labels[0].characterSet, 1);
    EXPECT_TRUE(log.contains("Label alignment <left> is not supported!"));
    // The rejected name is printed with the quotes it has in the file, while the alignment above
    // is printed without them; the searched text has to match either form exactly.
    EXPECT_TRUE(log.contains("Invalid characterSet name: <\"small\">!"));
}

TEST_F(MenuFile, PointsKeepCameraRecolouringsAndVisibilities)
{
    const tCindervaleMenuPoint& point = model.pages[0].points[0];
    EXPECT_EQ(point.id, "main_campaign");
    EXPECT_EQ(point.objectName, "main_01");
    EXPECT_EQ(point.cameraTarget, "menucam_mainmenu");
    ASSERT_EQ(point.recolours.size(), 2u);
    EXPECT_EQ(point.recolours[0].kind, 0);
    EXPECT_FLOAT_EQ(point.recolours[0].colour.g, 0.0f);
    EXPECT_EQ(point.recolours[1].kind, 1);
    EXPECT_EQ(point.recolours[1].target, "button.001");
    // Counted over the reading of the entire file, not just this point, because the log starts
    // before SetUp. Another entry in the sample menu that asserts would change this number.
    EXPECT_EQ(log.count("ASSERT FAILED"), 1);
    ASSERT_EQ(point.visibilities.size(), 2u);
    EXPECT_EQ(point.visibilities[0].visible, 1);
    // An unquoted true reads as false.
    EXPECT_EQ(point.visibilities[1].visible, 0);
    // The absence of a camera target has a flag of its own, so it need not be read out of an empty
    // name.
    EXPECT_FALSE(model.pages[0].points[1].hasCameraTarget);
}

// As with labels, the indices count kept actions: what follows a dropped one moves up. An edit to
// the sample menu that makes a refused action valid shifts the entries after it.
TEST_F(MenuFile, ActionsTakeKeysCommandsAndTheirArguments)
{
    const std::vector<tCindervaleMenuAction>& actions = model.pages[0].actions;
    EXPECT_EQ(actions[0].key, 208);
    EXPECT_EQ(actions[0].command, COMMAND_NEXT_POINT);
    EXPECT_EQ(actions[0].parameter, "main_quit");
    EXPECT_EQ(actions[0].playSound, "menu_move");
    EXPECT_EQ(actions[1].key, 200);
    EXPECT_TRUE(log.contains("Unsupported key name: \"tab\""));
    EXPECT_EQ(actions[2].key, 28);
    EXPECT_EQ(actions[2].command, COMMAND_NEXT_PAGE);
    EXPECT_EQ(actions[2].hideGroup, "mainmenu");
    EXPECT_EQ(actions[2].showGroup, "campaing_map_select");
    // The enter action at main_quit lost its argument: dropped.
    EXPECT_EQ(actions[3].key, 203);
    EXPECT_EQ(actions[3].command, COMMAND_INCREASE);
    EXPECT_EQ(actions[3].amount, 1);
    EXPECT_EQ(actions[3].limit, 5);
    EXPECT_EQ(actions[3].turnOver, 1);
    EXPECT_EQ(actions[3].turnOverVal, 1);
    EXPECT_EQ(actions[3].parameter, "freePlayLaps");
    EXPECT_EQ(actions[4].command, COMMAND_DECREASE);
    EXPECT_EQ(actions[4].turnOver, 0);
    EXPECT_EQ(actions[4].amount, 2);
    EXPECT_EQ(actions[5].key, 1);
    EXPECT_EQ(actions[5].command, COMMAND_ENTER_CHAT_MESSAGE);
}

TEST_F(MenuFile, EventsCarryTheirArgumentsAndRecords)
{
    const tCindervaleLoadSequence& start = model.loadSequences[0];
    EXPECT_FALSE(start.named);
    // Type and text of the first sequence's seven events in file order. Events without a text
    // argument are expected to hold an empty string.
    const std::vector<std::pair<int32_t, std::string>> expected = {
        {EVENT_LOADIMAGE, "logo"}, {EVENT_FADEIN, ""}, {EVENT_SLEEP, ""}, {EVENT_FADEOUT, ""},
        {EVENT_FADEOUT_NITRO_FLAME, ""}, {EVENT_LOADPAGE, "MainMenu"}, {EVENT_DELETEIMAGE, ""}};
    for (size_t i = 0; i < expected.size(); ++i) {
        EXPECT_EQ(start.events[i].type, expected[i].first) << i;
        EXPECT_EQ(start.events[i].text, expected[i].second) << i;
    }
    // Fades store half the written time.
    EXPECT_FLOAT_EQ(start.events[1].seconds, 1.0f);
    EXPECT_EQ(start.events[1].flag, 1);
    EXPECT_FLOAT_EQ(start.events[2].seconds, 0.0f);
    EXPECT_EQ(start.events[2].flag, 1);
    // With the halving, a written time of 1 is stored as 0.5 here, and the 1.0 of the fade-in
    // comes from a written 2.
    EXPECT_FLOAT_EQ(start.events[3].seconds, 0.5f);
    EXPECT_EQ(start.events[3].flag, 0);

    const tCindervaleLoadSequence& race = model.loadSequences[1];
    EXPECT_EQ(race.name, "startRaceSeq");
    EXPECT_EQ(race.events[0].type, EVENT_CREATE_ANIMATED_RACE_LOADING_SCREEN);
    // This event's text keeps its quotes, unlike the video and sound names below, so whoever uses
    // it has to expect them.
    EXPECT_EQ(race.events[0].text, "\"shot_01\"");
    // hasText tells an event written without a text from one whose text is empty; text alone would
    // look the same in both cases.
    EXPECT_FALSE(race.events[1].hasText);
    EXPECT_EQ(race.events[5].type, EVENT_VIDEOPLAY);
    EXPECT_EQ(race.events[5].text, "intro.ogv");
    EXPECT_EQ(race.events[6].text, "sound/002.ogg");
    EXPECT_EQ(race.events[9].type, EVENT_EXIT);
    // Null asks for the start-up sequence, the one without a name. Comparing addresses shows that
    // the result points into model.loadSequences, so it is valid only as long as that vector is
    // not changed.
    EXPECT_EQ(model.findLoadSequence(nullptr), &model.loadSequences[0]);
    EXPECT_EQ(model.findLoadSequence("startRaceSeq"), &race);
}

TEST(MenuLines, AreNormalisedForTheScanPatterns)
{
    // Blanks separate the parts a scan pattern takes one by one. In the third case one is added
    // after each equals sign, after the closing quote that touches c, and before the closing
    // bracket. The slash of "/>" is set apart as well, but the one in "</menu>" stays with its
    // name. Leading white space goes, and a line of nothing else becomes empty.
    const std::pair<const char*, const char*> cases[] = {
        {"\t  <level filename=\"menu.kvl\"/>", "<level filename= \"menu.kvl\" / >"},
        {"<loadPage>MainMenu</loadPage>", "<loadPage >MainMenu </loadPage >"},
        {"<a b=\"x\"c=\"y\">", "<a b= \"x\" c= \"y\" >"},
        {"</menu>", "</menu >"},
        {"   \t", ""},
    };
    for (const auto& [raw, normalised] : cases)
        EXPECT_EQ(cCindervaleMenuReader::normalise(raw), normalised) << raw;
}

TEST(MenuLines, OverlongLinesAreRefusedWithAWarningAndALastLineWithoutFeedIsLost)
{
    cCaptureLog log;
    // 1100 characters in the value alone take the line past the limit of 1023, whatever the rest
    // of the tag adds.
    const std::string longValue(1100, 'x');
    const std::string text = "<?xml version=\"1.0\"?>\n<menu version=\"1\">\n"
                             "<page name=\"A\" groupName=\"" + longValue + "\">\n"
                             "<page name=\"B\" groupName=\"b\">\n</page>\n"
                             "<loadSequence name=\"x\">\n</loadSequence>\n</menu>";
    tCindervaleMenuModel model;
    // The closing line has no line feed: the menu never ends.
    EXPECT_FALSE(cCindervaleMenuReader(nullptr).read(text, model));
    EXPECT_TRUE(log.contains("Menu line 3 is longer than 1023 characters: skipped."));
    EXPECT_TRUE(log.contains("Menu load failed from <menu.xml>!"));
    // Losing its opening line costs page A and nothing more: reading goes on with the next line,
    // and B becomes the first page.
    ASSERT_EQ(model.pages.size(), 1u);
    EXPECT_EQ(model.pages[0].name, "B");
    EXPECT_EQ(model.loadSequences.size(), 1u);
}

TEST(MenuLines, AMissingHeaderIsReportedAndABlockCutByTheEndFailsTheLoad)
{
    cCaptureLog log;
    tCindervaleMenuModel model;
    // Two separate problems: the missing header is reported, and the text ends inside a page. Page
    // A was opened but its closing line never comes, so it is not added to the model.
    EXPECT_FALSE(cCindervaleMenuReader(nullptr).read("<menu version=\"1\">\n<page name=\"A\" groupName=\"a\">\n", model));
    EXPECT_TRUE(log.contains("Header not found in <menu.xml>!"));
    EXPECT_TRUE(log.contains("Menu load failed from <menu.xml>!"));
    EXPECT_TRUE(model.pages.empty());
}

TEST(MenuCache, ScramblingIsTheKeyedExclusiveOrAndItsOwnInverse)
{
    std::string bytes = "abc";
    cCindervaleMenuReader::scramble(bytes);
    // Worked in ASCII: 0x61 ^ 0x50 = 0x31, 0x62 ^ 0x4C = 0x2E and 0x63 ^ 0x4F = 0x2C, so "abc"
    // becomes "1.,". The exclusive or of two chars is an int, hence the casts.
    EXPECT_EQ(bytes, std::string({char('a' ^ 'P'), char('b' ^ 'L'), char('c' ^ 'O')}));
    // Forty bytes are two full turns of the 16-byte key and half of a third, so the wrap back to
    // its first byte is covered.
    std::string longer(40, 'z');
    cCindervaleMenuReader::scramble(longer);
    EXPECT_EQ(longer[15], 'z');  // the key's terminator leaves byte 15 of each 16 alone
    EXPECT_EQ(longer[16], char('z' ^ 'P'));
    cCindervaleMenuReader::scramble(longer);
    EXPECT_EQ(longer, std::string(40, 'z'));
}

// readMenuText and writeCache are given bare file names, so the tests move the working directory
// into the kernel's temporary folder. TearDown runs before the members are destroyed, which means
// the process has left that folder by the time the kernel goes.
struct MenuCacheFiles : ::testing::Test {
    void SetUp() override
    {
        previous = std::filesystem::current_path();
        std::filesystem::current_path(kernel.tmp.path);
    }
    void TearDown() override { std::filesystem::current_path(previous); }
    // A larger number makes an older file. The time is taken from the file system's own clock, the
    // one last_write_time expects.
    void setTime(const std::string& name, int secondsAgo)
    {
        std::filesystem::last_write_time(kernel.tmp / name,
                                         std::filesystem::file_time_type::clock::now() - std::chrono::seconds(secondsAgo));
    }
    // Takes its text by value because scramble works in place and the callers pass literals.
    std::string scrambled(std::string text)
    {
        cCindervaleMenuReader::scramble(text);
        return text;
    }
    cCaptureLog log;
    cFileTestKernel kernel;
    std::filesystem::path previous;
};

// A cache beside the menu file is never read, whatever its time says: it may have been made from
// another text (the file put back with its old time after a damaged one was read).
TEST_F(MenuCacheFiles, BesideTheMenuFileTheCacheIsNotReadWhateverItsTime)
{
    kernel.tmp.write("menu.xml", "plain text\n");
    kernel.tmp.write("menu.xml.bin", scrambled("cached text\n"));
    setTime("menu.xml", 100);
    // The menu file is 100 seconds old, so the three ages make the cache newer, equally old and
    // older than it.
    for (const int cacheAge : {10, 100, 200}) {
        SCOPED_TRACE(cacheAge);
        setTime("menu.xml.bin", cacheAge);
        // A new string for each age, so that text left from an earlier pass cannot satisfy the
        // check.
        std::string text;
        ASSERT_TRUE(cCindervaleMenuReader::readMenuText("menu.xml", text));
        EXPECT_EQ(text, "plain text\n");
    }
}

TEST_F(MenuCacheFiles, ACacheAloneIsReadAndNeitherFileIsAWarning)
{
    std::string text;
    // Tried before the cache is written: with neither file there, the read fails and names the
    // menu file, not the cache. The same call succeeds once the cache exists, and hands back text
    // that is already unscrambled.
    EXPECT_FALSE(cCindervaleMenuReader::readMenuText("menu.xml", text));
    EXPECT_TRUE(log.contains("Failed to open file <menu.xml>!"));
    kernel.tmp.write("menu.xml.bin", scrambled("only the cache\n"));
    ASSERT_TRUE(cCindervaleMenuReader::readMenuText("menu.xml", text));
    EXPECT_EQ(text, "only the cache\n");
}

TEST_F(MenuCacheFiles, TheWrittenCacheEqualsTheExclusiveOrOfTheText)
{
    const std::string text = fixture();
    // The name passed in is the menu file's; the cache is written beside it with ".bin" added.
    ASSERT_TRUE(cCindervaleMenuReader::writeCache("menu.xml", text));
    const std::string cache = kernel.tmp.read("menu.xml.bin");
    // The cache is the scrambled text and nothing else, with no header or length in front.
    // Checking the size first also keeps cache[i] below within bounds.
    ASSERT_EQ(cache.size(), text.size());
    for (size_t i = 0; i < text.size(); ++i)
        ASSERT_EQ(cache[i], char(text[i] ^ cCindervaleMenuReader::CACHE_KEY[i % 16])) << i;
}

} // namespace cCindervaleMenuReaderTests
