#include "engine/base/cConfigReader.h"

#include "base/cConfigTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

namespace {

// The scrambled form written out here on its own, so that the reader is held to the rule and
// not to itself: "KVR_INI", then each body byte XORed with "TORMALE_PRESET" and a zero byte.
std::string scrambledForm(std::string body)
{
    const std::string key("TORMALE_PRESET\0", 15);
    for (size_t i = 0; i < body.size(); ++i)
        body[i] = static_cast<char>(body[i] ^ key[i % key.size()]);
    return "KVR_INI" + body;
}

class ConfigReader : public ::testing::Test {
protected:
    std::unique_ptr<cConfigReader> read(const std::string& path, bool directFile = false)
    {
        auto reader = std::make_unique<cConfigReader>();
        reader->load(path.c_str(), directFile);
        return reader;
    }
    // Writes the text as the plain file and reads it the usual way.
    std::unique_ptr<cConfigReader> readText(const std::string& path, const std::string& text)
    {
        env.tmp.write(path, text);
        return read(path);
    }
    // The value as getString answers it, "<none>" for NULL.
    static std::string valueOf(cConfigReader& reader, const char* key)
    {
        char* value = reader.getString(key, nullptr);
        std::string text = value ? value : "<none>";
        std::free(value);
        return text;
    }

    cConfigTestKernel env;
    cCaptureLog log{ILog::FIELD_FUNCTION | ILog::FIELD_TEXT};
};

struct tKeyCase {
    const char* text;
    const char* key;
    const char* value; // "<none>" when the key counts as absent
    bool warns;        // whether "Key syntax error" is logged
};

const tKeyCase kKeyCases[] = {
    // The first occurrence anywhere decides, also inside another key or a value.
    {"maxspeed = 3\nspeed = 5\n", "speed", "3", false},
    {"fogColor = 1\nfog = 2\n", "fog", "<none>", true},
    {"note = size=9\nsize = 4\n", "size", "9", false},
    {"Depth = 1\ndepth = 2\n", "depth", "2", false},
    {"depth = 1\n", "height", "<none>", false},
    // "=" is required after blanks; the value starts after blanks and ends at the next one.
    {"depth 5\n", "depth", "<none>", true},
    {"depth =\nnext = 1\n", "depth", "<none>", true},
    {"depth\t=  \t7\r\nnext = 1\n", "depth", "7", false},
    {"name = two words\n", "name", "two", false},
    {"depth = 12", "depth", "12", false},
    // Comments go with their line feed, so a comment glued to a value joins the next line.
    {"a = 1// note\nb = 2\n", "a", "1b", false},
    {"a = 1 // note\nb = 2\n", "a", "1", false},
    {"tint = #ff0000\nsize = 4\n", "tint", "size", false},
    {"/* depth = 1 */depth = 2\n", "depth", "2", false},
    {"x = 1\n// /* never closed\ny = 2\n", "y", "<none>", false},
};

} // namespace

TEST_F(ConfigReader, KeysFollowTheWholeTextRules)
{
    int n = 0;
    for (const tKeyCase& c : kKeyCases) {
        const std::string path = "ini/case" + std::to_string(n++) + ".ini";
        log.lines.clear();
        auto reader = readText(path, c.text);
        EXPECT_EQ(valueOf(*reader, c.key), c.value) << c.text;
        const std::string warning = "Key syntax error <" + std::string(c.key) + "> in <" + path + ">";
        EXPECT_EQ(log.contains(warning), c.warns) << c.text << log.all();
        if (!c.warns) {
            // A text whose last line has no line end is named as damaged, and nothing else is said.
            const std::string text = c.text;
            const bool cut = text.back() != '\n';
            EXPECT_EQ(log.lines.size(), cut ? 1u : 0u) << c.text << log.all();
            EXPECT_EQ(log.contains("Config file <" + path + "> is damaged: line 1 has no line end"), cut) << log.all();
        }
    }
}

TEST_F(ConfigReader, GettersConvertTheValueOrAnswerTheDefault)
{
    auto reader = readText("ini/t.ini", "count = 42abc\nratio = 2.5x\nword = abc\nhuge = 99999999999\n"
                                        "neg = -7\nempty =\n");
    EXPECT_EQ(reader->getInt("count", -1), 42);
    EXPECT_FLOAT_EQ(reader->getFloat("ratio", -1.0f), 2.5f);
    EXPECT_EQ(reader->getInt("word", -1), 0);
    EXPECT_FLOAT_EQ(reader->getFloat("word", -1.0f), 0.0f);
    EXPECT_EQ(reader->getInt("neg", 0), -7);
    EXPECT_EQ(reader->getInt("huge", 0), INT_MAX);
    EXPECT_EQ(reader->getInt("missing", 11), 11);
    EXPECT_FLOAT_EQ(reader->getFloat("missing", 1.5f), 1.5f);
    EXPECT_EQ(reader->getInt("empty", 3), 3);

    EXPECT_EQ(reader->getString("missing", nullptr), nullptr);
    const char* fallback = "fallback";
    char* copy = reader->getString("missing", fallback);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, fallback);
    EXPECT_STREQ(copy, "fallback");
    std::free(copy);
}

// A float that is not a finite number would reach whatever computes with it: the default is used.
TEST_F(ConfigReader, AFloatThatIsNoFiniteNumberAnswersTheDefault)
{
    auto reader = readText("ini/t.ini", "notANumber = nan\ninfinite = inf\nhuge = 1e99\nbelow = -1e99\nfine = 2.5\n");
    for (const char* key : {"notANumber", "infinite", "huge", "below"})
        EXPECT_EQ(reader->getFloat(key, 7.0f), 7.0f) << key;
    EXPECT_EQ(reader->getFloat("fine", 7.0f), 2.5f);
    EXPECT_EQ(log.count("is no finite number: the default is used."), 4) << log.all();
    EXPECT_TRUE(log.contains("Value <1e99> of <huge> in <ini/t.ini> is no finite number")) << log.all();
}

TEST_F(ConfigReader, ReadsTheCarFixtureWithItsQuirks)
{
    env.copyFixture("car.ini");
    auto reader = read("ini/car.ini");
    EXPECT_EQ(reader->getInt("speed", -1), 3);
    EXPECT_EQ(reader->getInt("fog", -1), -1);
    EXPECT_TRUE(log.contains("Key syntax error <fog> in <ini/car.ini>"));
    EXPECT_FLOAT_EQ(reader->getFloat("mass", 0.0f), 1250.5f);
    EXPECT_EQ(valueOf(*reader, "name"), "Runner");
    EXPECT_EQ(reader->getNumStringOpernadPair("gears"), 2u);
}

TEST_F(ConfigReader, MissingFileLogsAndAnswersDefaults)
{
    auto reader = read("ini/none.ini");
    EXPECT_TRUE(log.contains("cConfigReader::load Failed to open file: ini/none.ini")) << log.all();
    EXPECT_EQ(reader->getInt("speed", 8), 8);
    EXPECT_EQ(reader->getNumStringOpernadPair("gears"), 0u);
    EXPECT_FALSE(env.tmp.exists("ini/none.dat"));
}

TEST_F(ConfigReader, OverlongValueIsCutToItsBuffer)
{
    const std::string longValue(300, 'v');
    const std::string longKey(300, 'k');
    auto reader = readText("ini/t.ini", "long = " + longValue + "\n" + longKey + " = 5\nshort = 1\n");
    EXPECT_EQ(valueOf(*reader, "long"), longValue.substr(0, 255));
    EXPECT_TRUE(log.contains("cConfigReader::findDataForKey ASSERT p < sizeof(keyData)")) << log.all();
    EXPECT_EQ(reader->getInt(longKey.c_str(), -1), 5);
    EXPECT_EQ(reader->getInt("short", -1), 1);
}

TEST_F(ConfigReader, PlainTextGetsAScrambledTwinOfExactBytes)
{
    env.copyFixture("car.ini");
    const std::string source = env.tmp.read("ini/car.ini");
    read("ini/car.ini");

    const std::string commentFree = "maxspeed = 3\nspeed = 5 fogColor = 1\nfog = 2\nmass = 1250.5\nname = Runner\n"
                                    "gears = {\nfirst = 3.2\nsecond =2.1\nthird= 1.5\n}\n";
    // Text, then zero bytes (our padding) up to the source's length, then one more zero byte.
    std::string body = commentFree;
    body.resize(source.size() + 1, '\0');
    EXPECT_EQ(env.tmp.read("ini/car.dat"), scrambledForm(body));
}

// The twin stands in for a missing plain file only: beside the plain file, whatever the times
// say, the plain file is read (a twin may have been made from another text).
TEST_F(ConfigReader, ThePlainFileIsReadWheneverItIsThereAndTheTwinInItsPlace)
{
    struct tCase {
        int plainTime; // milliseconds; -1: no plain file
        int twinTime;  // milliseconds; -1: no twin
        const char* expected;
    };
    const tCase cases[] = {
        {10000, -1, "plain"}, {10000, 10000, "plain"}, {10000, 20000, "plain"}, {20000, 10000, "plain"},
        {-1, 10000, "twin"},
    };
    int n = 0;
    for (const tCase& c : cases) {
        const std::string name = "ini/choice" + std::to_string(n++);
        if (c.plainTime >= 0) {
            env.tmp.write(name + ".ini", "source = plain\n");
            env.setTime(name + ".ini", std::chrono::milliseconds(c.plainTime));
        }
        if (c.twinTime >= 0) {
            env.tmp.write(name + ".dat", scrambledForm(std::string("source = twin\n") + '\0'));
            env.setTime(name + ".dat", std::chrono::milliseconds(c.twinTime));
        }
        auto reader = read(name + ".ini");
        EXPECT_EQ(valueOf(*reader, "source"), c.expected) << name;
        if (std::string(c.expected) == "plain") {
            EXPECT_EQ(env.tmp.read(name + ".dat"), scrambledForm(std::string("source = plain\n") + '\0')) << name;
        }
    }
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

// A damaged plain file writes no twin: the twin that was there stays, and the good file put back
// with its old time is read, also beside a twin an older build made from the damaged text.
TEST_F(ConfigReader, ADamagedFileWritesNoTwinAndTheMendedFileIsReadWithItsOldTime)
{
    const std::string good = "speed = 90\nmass = 1250\n";
    const std::string goodTwin = scrambledForm(good + '\0');
    readText("ini/car.ini", good);
    ASSERT_EQ(env.tmp.read("ini/car.dat"), goodTwin);
    env.setTime("ini/car.ini", 10000);

    for (const std::string& damaged : {std::string("speed = 90\nma"), std::string("speed = 90\n\x8f\x13 mass = 1\n")}) {
        log.lines.clear();
        auto reader = readText("ini/car.ini", damaged);
        EXPECT_TRUE(log.contains("Config file <ini/car.ini> is damaged")) << log.all();
        EXPECT_EQ(env.tmp.read("ini/car.dat"), goodTwin) << "a twin made from the damaged text";
    }

    env.tmp.write("ini/car.dat", scrambledForm(std::string("speed = 90\nma") + '\0'));
    env.setTime("ini/car.dat", 20000);
    env.tmp.write("ini/car.ini", good);
    env.setTime("ini/car.ini", 10000);
    log.lines.clear();
    auto reader = read("ini/car.ini");
    EXPECT_EQ(reader->getInt("mass", -1), 1250);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    EXPECT_EQ(env.tmp.read("ini/car.dat"), goodTwin);
}

TEST_F(ConfigReader, ScrambledFixtureIsReadUpToItsZeroByteAndNotRewritten)
{
    env.copyFixture("scrambled.dat");
    const std::string before = env.tmp.read("ini/scrambled.dat");
    auto reader = read("ini/scrambled.ini");
    EXPECT_EQ(valueOf(*reader, "source"), "scrambled");
    // The padding holds a stale "level = 9" that must not be seen.
    EXPECT_EQ(reader->getInt("level", -1), 7);
    EXPECT_EQ(env.tmp.read("ini/scrambled.dat"), before);
    EXPECT_FALSE(env.tmp.exists("ini/scrambled.ini"));
    // Messages name the file that was opened.
    reader->getInt("sour", 0);
    EXPECT_TRUE(log.contains("Key syntax error <sour> in <ini/scrambled.dat>")) << log.all();
}

TEST_F(ConfigReader, UnscrambledTwinIsReadAsPlainTextAndRewrittenScrambled)
{
    env.tmp.write("ini/t.dat", "source = twin\n");
    auto reader = read("ini/t.ini");
    EXPECT_EQ(valueOf(*reader, "source"), "twin");
    EXPECT_EQ(env.tmp.read("ini/t.dat"), scrambledForm(std::string("source = twin\n") + '\0'));
}

TEST_F(ConfigReader, TwinPathDropsWhatFollowsTheFirstIni)
{
    auto reader = readText("ini/backup.ini.old", "source = backup\n");
    EXPECT_EQ(valueOf(*reader, "source"), "backup");
    EXPECT_EQ(env.tmp.read("ini/backup.dat"), scrambledForm(std::string("source = backup\n") + '\0'));
    EXPECT_FALSE(env.tmp.exists("ini/backup.ini.dat"));
}

TEST_F(ConfigReader, DirectFileReadsOnlyTheNamedFile)
{
    env.tmp.write("ini/t.ini", "source = plain\n");
    env.tmp.write("ini/t.dat", scrambledForm(std::string("source = twin\n") + '\0'));
    env.setTime("ini/t.ini", 10);
    env.setTime("ini/t.dat", 20);
    auto reader = read("ini/t.ini", true);
    EXPECT_EQ(valueOf(*reader, "source"), "plain");
    EXPECT_EQ(env.tmp.read("ini/t.dat"), scrambledForm(std::string("source = plain\n") + '\0'));

    // A scrambled file named directly is still descrambled.
    env.copyFixture("scrambled.dat");
    auto scrambled = read("ini/scrambled.dat", true);
    EXPECT_EQ(scrambled->getInt("level", -1), 7);
    EXPECT_TRUE(log.lines.empty()) << log.all();
}

TEST_F(ConfigReader, PathWithoutIniIsReadAsGivenAndGetsNoTwin)
{
    auto reader = readText("ini/notes.txt", "source = notes\n");
    EXPECT_TRUE(log.contains("cConfigReader::load ASSERT ch != NULL")) << log.all();
    EXPECT_EQ(valueOf(*reader, "source"), "notes");
    EXPECT_FALSE(env.tmp.exists("ini/notes.dat"));
}

TEST_F(ConfigReader, SecondLoadIsRefused)
{
    auto reader = readText("ini/t.ini", "source = first\n");
    env.tmp.write("ini/u.ini", "source = second\n");
    reader->load("ini/u.ini", true);
    EXPECT_TRUE(log.contains("cConfigReader::load ASSERT content == NULL")) << log.all();
    EXPECT_EQ(valueOf(*reader, "source"), "first");
}

TEST_F(ConfigReader, AssignmentBlocksKeepPairsThatScan)
{
    auto reader = readText("ini/t.ini", "colors = {\n"
                                        "  red = 1\n"
                                        "  green =2\n"
                                        "  blue= 3\n"
                                        "  alpha=4\n"
                                        "  white = 5 extra\n"
                                        "  gray =\n"
                                        "}\n"
                                        "empty {}\n"
                                        "broken = 5\n"
                                        "tail\n{\n  last = 1\n");
    ASSERT_EQ(reader->getNumStringOpernadPair("colors"), 3u);
    EXPECT_EQ(reader->getNumStringOpernadPair("empty"), 0u);
    EXPECT_EQ(reader->getNumStringOpernadPair("tail"), 1u);
    EXPECT_EQ(reader->getNumStringOpernadPair("missing"), 0u);
    EXPECT_TRUE(log.lines.empty()) << log.all();
    EXPECT_EQ(reader->getNumStringOpernadPair("broken"), 0u);
    EXPECT_TRUE(log.contains("StringAssignment syntax error <broken> in <ini/t.ini>")) << log.all();

    char left[256];
    char right[256];
    const char* expected[][2] = {{"red", "1"}, {"green", "2"}, {"white", "5"}};
    for (uint32_t i = 0; i < 3; ++i) {
        reader->getStringOpernadPair("colors", i, left, sizeof(left), right, sizeof(right));
        EXPECT_STREQ(left, expected[i][0]);
        EXPECT_STREQ(right, expected[i][1]);
    }
}

TEST_F(ConfigReader, BlockMisusesAreReportedAndLeaveEmptyBuffers)
{
    auto reader = readText("ini/t.ini", "colors {\n  white = 5\n}\n");
    ASSERT_EQ(reader->getNumStringOpernadPair("colors"), 1u);
    char left[256] = "stale";
    char right[256] = "stale";

    reader->getStringOpernadPair("never", 0, left, sizeof(left), right, sizeof(right));
    EXPECT_TRUE(log.contains("cConfigReader::getStringOpernadPair ASSERT i < nAssignmentArray")) << log.all();
    EXPECT_STREQ(left, "");
    EXPECT_STREQ(right, "");

    reader->getStringOpernadPair("colors", 1, left, sizeof(left), right, sizeof(right));
    EXPECT_TRUE(log.contains("ASSERT id < assignmentArrays[i].nOperandPair")) << log.all();

    char small[3];
    reader->getStringOpernadPair("colors", 0, small, sizeof(small), right, sizeof(right));
    EXPECT_STREQ(small, "wh");
    EXPECT_STREQ(right, "5");
    EXPECT_TRUE(log.contains("Operand <white> of <colors> does not fit in 2 characters: cut.")) << log.all();

    EXPECT_EQ(reader->getNumStringOpernadPair(nullptr), 0u);
    EXPECT_TRUE(log.contains("cConfigReader::getNumStringOpernadPair ASSERT stringAssignmentName != NULL"));
}

TEST_F(ConfigReader, OverlongOperandsSkipTheirLineOnly)
{
    const std::string longWord(300, 'x');
    const std::string longLine = "wide = v" + std::string(2000, ' ') + "trailing";
    auto reader = readText("ini/t.ini", "list {\n" + longWord + " = 1\nok = 2\nk = " + longWord + "\n" + longLine +
                                            "\n}\n");
    ASSERT_EQ(reader->getNumStringOpernadPair("list"), 2u);
    EXPECT_EQ(log.count("Operand longer than 255 characters in <list> in <ini/t.ini>: line skipped."), 2)
        << log.all();
    char left[256];
    char right[256];
    reader->getStringOpernadPair("list", 1, left, sizeof(left), right, sizeof(right));
    EXPECT_STREQ(left, "wide");
    EXPECT_STREQ(right, "v");
}

namespace {

// Damaged files of every kind are read for what they still hold, named once with the fault, and
// get no twin: a file with a line the reader cannot take, or cut inside its last line.
TEST_F(ConfigReader, DamagedFilesAreNamedOnceWithTheirFault)
{
    const struct {
        const char* path;
        std::string text;
        const char* fault;
    } cases[] = {
        {"ini/options.ini", std::string("verticalSync = 1\n\0\0junk", 23), "a zero byte at offset 17"},
        {"ini/material/empty.ini", "", "no key in it"},
        {"ini/material/random.ini", std::string("\x8f\x13\xd2 shader = x\n", 15), "a byte that is not text at offset 1"},
        {"ini/config/player.ini", "speed = 90\nanimationFr", "line 2 is no key with a value"},
        {"ini/level.ini", "fog = 1\nfogColor 0.5 0.5\n", "line 2 is no key with a value"},
        {"ini/camera.ini", "// only a comment\n", "no key in it"},
        // Lines are counted in the file as it stands, comment lines too.
        {"ini/cars/cut.ini", "// The car.\n/* two\nlines */\na = 1\nwheelRadi", "line 5 is no key with a value"},
        // A key the look-up refuses: "=" and nothing after it.
        {"ini/cars/raptor.ini", "wheelbase = 2.6\nlateralFrontMultiplier =\ntrackFront = 1.5\n", "line 2 is no key with a value"},
        {"ini/material/custom/logo.ini", "diffuse_g = 1\ndiffuse_b = \t\n", "line 2 is no key with a value"},
        {"ini/level/fog.ini", "fog = /* none */\nsun = 1\n", "line 1 is no key with a value"},
        // Cut inside a value: every line reads, the last has no line end.
        {"ini/race/harbour.ini", "level = oval_01\nplayerCarName = car_", "line 2 has no line end"},
        {"ini/race/oval.ini", "// Race.\nlaps = 2 // two", "line 2 has no line end"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        log.lines.clear();
        readText(c.path, c.text);
        EXPECT_EQ(log.count(std::string("Config file <") + c.path + "> is damaged: " + c.fault), 1) << log.all();
        EXPECT_EQ(log.count("is damaged"), 1) << log.all();
        std::string twin;
        ASSERT_TRUE(cConfigReader::makeTwinPath(c.path, twin));
        EXPECT_FALSE(env.tmp.exists(twin)) << "a twin made from the damaged text";
    }
    // Keys, blocks opened on their own line or after their name (with or without "="), and
    // comments, also one that ends the file without a line end, are all fine.
    const std::string good[] = {
        "// note\na = 1\nlist = {\n  x = y\n}\nblock\n{\n  p = q\n}\nother {\n}\n/* c */\n",
        "a = 1\nnamed =\n{\n  gray =\n}\n// the end, without its line end",
    };
    for (const std::string& text : good) {
        log.lines.clear();
        readText("ini/good.ini", text);
        EXPECT_FALSE(log.contains("is damaged")) << text << log.all();
        EXPECT_TRUE(env.tmp.exists("ini/good.dat")) << text;
        std::filesystem::remove(env.tmp / "ini/good.dat");
    }
}

} // namespace
