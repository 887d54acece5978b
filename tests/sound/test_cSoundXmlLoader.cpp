/*
 * Writes small XML texts into a temporary folder, has the loader read them by path, and checks the
 * parsed cues, the captured log and the cache file written beside the source. The fixture's load()
 * writes sound.xml and loads it in one step; tests that need a second load use a fresh loader,
 * because loading twice on one object logs an assertion. Malformed input is judged by what
 * survives: a cue, a change or the cues read before a failure. The cache tests build on each
 * other's files within one folder, so the order of writes, loads and time changes matters there.
 */
#include "engine/sound/cSoundXmlLoader.h"

#include "soundTestKernel.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <string>

namespace {

// The attribute spelling "funciton" is the one the loader accepts: the malformed-lines test shows
// that a change written with "function" is dropped. Keep the letters as they are here and in the
// other texts.
const char* const MINIMAL = "<?xml version=\"1.0\"?>\n"
                            "<sound version=\"1.0\">\n"
                            "<cue name=\"menu_move\">\n"
                            "<volume=0.8 />\n"
                            "<random name=\"menu_move\" />\n"
                            "<change funciton=\"engine\">\n"
                            "<rpm min=0 max=8000 />\n"
                            "<pitch min=-0.5 max=1.0 />\n"
                            "</change>\n"
                            "</cue>\n"
                            "</sound>\n";

// A file of one cue whose body lines are given, each ending in a line feed.
std::string withCue(const std::string& cueLines, const std::string& name = "\"a\"")
{
    // The name goes in as given, so the caller supplies its quotes; the default argument already
    // carries them.
    return "<?xml version=\"1.0\"?>\n<sound version=\"1.0\">\n<cue name=" + name + ">\n" + cueLines +
           "</cue>\n</sound>\n";
}

class SoundXmlLoader : public ::testing::Test {
protected:
    // Writes sound.xml into the folder and loads it by its absolute path.
    void load(const std::string& text)
    {
        env.tmp.write("sound.xml", text);
        loader.load(path().c_str());
    }
    std::string path() const { return env.tmp / "sound.xml"; }

    // Declared before the loader, so the folder and log are set up first and are still there while
    // the loader is destroyed.
    cSoundTestKernel env;
    cSoundXmlLoader loader;
};

TEST_F(SoundXmlLoader, MinimalFileGivesItsCueWithRandomNameAndChange)
{
    load(MINIMAL);
    EXPECT_TRUE(env.log.lines.empty()) << env.log.all();
    ASSERT_EQ(loader.cues.size(), 1u);
    const cSoundXmlLoader::tCue* cue = loader.find("menu_move");
    ASSERT_NE(cue, nullptr);
    EXPECT_FLOAT_EQ(cue->volume, 0.8f);
    ASSERT_EQ(cue->nRandom(), 1);
    EXPECT_EQ(cue->randomNames[0], "menu_move");
    ASSERT_EQ(cue->nChange(), 1);
    const cSoundXmlLoader::tChange& change = cue->changes[0];
    EXPECT_EQ(change.function, "engine");
    EXPECT_EQ(change.inputKind, cSoundXmlLoader::INPUT_RPM);
    EXPECT_FLOAT_EQ(change.inputMax, 8000.0f);
    EXPECT_EQ(change.outputKind, cSoundXmlLoader::OUTPUT_PITCH);
    EXPECT_FLOAT_EQ(change.outputMin, -0.5f);
    EXPECT_FLOAT_EQ(change.outputMax, 1.0f);
    // Cue names are looked up case-sensitively, although tags match in any case.
    EXPECT_EQ(loader.find("Menu_move"), nullptr);
    // The version keeps its quotes, whereas the cue's name is stored without them.
    EXPECT_EQ(loader.xmlVersion, "\"1.0\"");
}

TEST_F(SoundXmlLoader, QuotedNameWithASpaceIsKeptWithAnUnderscore)
{
    // The space is replaced when the cue is stored, not when it is looked up, so callers must ask
    // for the underscore form.
    load(withCue("<volume=0.5 />\n", "\"big bell\""));
    EXPECT_EQ(loader.find("big bell"), nullptr);
    ASSERT_NE(loader.find("big_bell"), nullptr);
}

TEST_F(SoundXmlLoader, TagsMatchWithoutTheSpaceAndInAnyCase)
{
    load("<?xml version=\"1.0\"?>\n<sound version=\"1.0\">\n<cue name=\"a\">\n<volume=0.25 />\n</CUE>\n"
         "<cue name=\"b\">\n</cue>\n</SOUND>\n");
    ASSERT_EQ(loader.cues.size(), 2u);
    EXPECT_FLOAT_EQ(loader.find("a")->volume, 0.25f);
    EXPECT_TRUE(env.log.lines.empty()) << env.log.all();
}

TEST_F(SoundXmlLoader, MalformedLinesDropTheirCueOrChange)
{
    // Here cues tells whether cue "a" survives (0 or 1) and changes how many of its changes do. A
    // bad volume or random line costs the whole cue, a bad change just the change, and an unknown
    // line costs nothing.
    const struct {
        const char* what;
        std::string body;
        size_t cues;
        size_t changes;
    } cases[] = {
        {"quoted volume", "<volume=\"0.8\" />\n", 0, 0},
        {"random without a name", "<random />\n", 0, 0},
        {"change input with one number", "<change funciton=\"f\">\n<speed min=1 />\n</change>\n", 1, 0},
        {"change without its attribute", "<change function=\"f\">\n<speed min=0 max=1 />\n</change>\n", 1, 0},
        {"other lines", "<comment text=\"x\" />\n<change funciton=\"f\">\n<other />\n</change>\n", 1, 1},
    };
    // Gives each case a file name of its own, so no case can meet the cache written for another.
    int n = 0;
    for (const auto& c : cases) {
        cSoundXmlLoader other;
        const std::string name = "case" + std::to_string(n++) + ".xml";
        env.tmp.write(name, "<?xml version=\"1.0\"?>\n<sound version=\"1.0\">\n<cue name=\"a\">\n" + c.body +
                                      "</cue>\n<cue name=\"z\">\n</cue>\n</sound>\n");
        other.load((env.tmp / name).c_str());
        // The cue after the broken one is always read.
        EXPECT_NE(other.find("z"), nullptr) << c.what;
        EXPECT_EQ(other.cues.size(), c.cues + 1) << c.what;
        if (c.cues && other.find("a")) {
            EXPECT_EQ(other.find("a")->changes.size(), c.changes) << c.what;
        }
    }
    // Dropped cues and changes are not reported, so a mistake in a file shows only as a missing
    // sound.
    EXPECT_TRUE(env.log.lines.empty()) << env.log.all();
}

TEST_F(SoundXmlLoader, ChangeWithoutInputLineKeepsSpeedFromZeroToZero)
{
    // Both lines name an output, so the input stays at its defaults, and the second range, 0.2 to
    // 0.4, replaces 0 to 1.
    load(withCue("<change funciton=\"f\">\n<volume min=0 max=1 />\n<volume min=0.2 max=0.4 />\n</change>\n"));
    const cSoundXmlLoader::tChange& change = loader.find("a")->changes.at(0);
    EXPECT_EQ(change.inputKind, cSoundXmlLoader::INPUT_SPEED);
    EXPECT_EQ(change.inputMin, 0.0f);
    EXPECT_EQ(change.inputMax, 0.0f);
    // The last line of a kind wins.
    EXPECT_FLOAT_EQ(change.outputMin, 0.2f);
    EXPECT_FLOAT_EQ(change.outputMax, 0.4f);
}

TEST_F(SoundXmlLoader, LastLineWithoutLineFeedIsLostWithTheCuesKept)
{
    std::string text = MINIMAL;
    // Takes the line feed after the closing sound tag. That tag is then not read and the load
    // counts as failed, but the cue was already complete.
    text.pop_back();
    load(text);
    EXPECT_TRUE(env.log.contains("Sound config load failed from <" + path() + ">!"));
    EXPECT_NE(loader.find("menu_move"), nullptr);
}

TEST_F(SoundXmlLoader, HeaderAndSoundLineMismatches)
{
    // A wrong header is logged and reading goes on, while a wrong sound line, tried below, ends
    // the load with no cues.
    load("<xml>\n<sound version=\"1.0\">\n<cue name=\"a\">\n</cue>\n</sound>\n");
    EXPECT_TRUE(env.log.contains("Header not found in <" + path() + ">!"));
    EXPECT_NE(loader.find("a"), nullptr);

    cSoundXmlLoader other;
    env.tmp.write("other.xml", "<?xml version=\"1.0\"?>\n<sounds>\n<cue name=\"a\">\n</cue>\n</sound>\n");
    other.load((env.tmp / "other.xml").c_str());
    EXPECT_TRUE(env.log.contains("Sound config load failed from <" + (env.tmp / "other.xml") + ">!"));
    EXPECT_TRUE(other.cues.empty());
}

TEST_F(SoundXmlLoader, CacheIsTheFileScrambledWithTheKey)
{
    load(MINIMAL);
    ASSERT_TRUE(env.tmp.exists("sound.xml.bin"));
    const std::string cache = env.tmp.read("sound.xml.bin");
    const std::string plain = MINIMAL;
    ASSERT_EQ(cache.size(), plain.size());
    // Fifteen characters and the terminating null make sixteen key bytes, which is why the index
    // runs modulo 16. Position 15 meets the null, and XOR with zero changes nothing.
    const char key[] = "QARDELM_TUN_PXB";
    for (size_t i = 0; i < plain.size(); ++i)
        ASSERT_EQ(cache[i], static_cast<char>(plain[i] ^ key[i % 16])) << i;
    // Every sixteenth byte stays as it was.
    EXPECT_EQ(cache[15], plain[15]);
}

// The cache stands in for a missing cue file only, and is made only from a file that parsed to
// its end: a damaged file leaves the cache as it was, and the good file put back with its old
// time is read, even beside a cache an older build made from the damaged text.
TEST_F(SoundXmlLoader, TheCacheIsMadeFromAWholeFileAndReadOnlyInPlaceOfAMissingOne)
{
    std::string good = MINIMAL;
    // Works in place and is its own inverse, being an XOR, so the same call makes a cache and
    // turns one back into text.
    cSoundXmlLoader::scramble(good);
    // The first two lines take 44 characters, so 60 ends inside the cue line, just after "menu_,
    // before any cue is complete.
    const std::string damaged = std::string(MINIMAL).substr(0, 60);
    load(MINIMAL);
    ASSERT_EQ(env.tmp.read("sound.xml.bin"), good);
    const auto goodTime = std::filesystem::last_write_time(path());

    cSoundXmlLoader broken;
    env.tmp.write("sound.xml", damaged);
    broken.load(path().c_str());
    EXPECT_TRUE(env.log.contains("Sound config load failed from <" + path() + ">!")) << env.log.all();
    EXPECT_EQ(env.tmp.read("sound.xml.bin"), good) << "a cache made from the damaged file";

    std::string stale = damaged;
    cSoundXmlLoader::scramble(stale);
    env.tmp.write("sound.xml.bin", stale);
    env.tmp.write("sound.xml", withCue("<volume=0.1 />\n", "\"mended\""));
    // Makes the source older than the stale cache beside it. A loader that picked the newer of the
    // two would read the damaged text and miss the cue.
    std::filesystem::last_write_time(path(), goodTime - std::chrono::hours(1));
    cSoundXmlLoader mended;
    mended.load(path().c_str());
    EXPECT_NE(mended.find("mended"), nullptr);
    std::string cache = env.tmp.read("sound.xml.bin");
    cSoundXmlLoader::scramble(cache);
    // Loading the mended source also replaced the stale cache, which the next step relies on once
    // the source is gone.
    EXPECT_EQ(cache, withCue("<volume=0.1 />\n", "\"mended\""));

    // Without the file the cache is read.
    std::filesystem::remove(path());
    cSoundXmlLoader cached;
    cached.load(path().c_str());
    EXPECT_NE(cached.find("mended"), nullptr);
}

TEST_F(SoundXmlLoader, ReloadReadsTheSameFileAgain)
{
    load(MINIMAL);
    loader.load(path().c_str());
    EXPECT_TRUE(env.log.contains("ASSERT sourceFilename == NULL"));
    env.tmp.write("sound.xml", withCue("<volume=0.3 />\n", "\"menu_move\""));
    // Uses the path remembered from load() and replaces the cues: the count stays 1 and the volume
    // becomes the new one.
    loader.reload();
    ASSERT_EQ(loader.cues.size(), 1u);
    EXPECT_FLOAT_EQ(loader.find("menu_move")->volume, 0.3f);
}

TEST_F(SoundXmlLoader, MissingFileLeavesNoCuesSilently)
{
    // A missing source with no cache beside it is not an error: nothing is logged and no cache
    // appears.
    loader.load((env.tmp / "none.xml").c_str());
    loader.reload();
    EXPECT_TRUE(loader.cues.empty());
    EXPECT_TRUE(env.log.lines.empty());
    EXPECT_FALSE(env.tmp.exists("none.xml.bin"));
}

TEST_F(SoundXmlLoader, OverlongLineIsCutToTheLineBuffer)
{
    const std::string longName(5000, 'n');
    // A line of an unknown tag full of quotes, also overlong, must be passed over without harming
    // the cue around it.
    const std::string quotes(3000, '"');
    load(withCue("<random name=\"" + longName + "\" />\n<x " + quotes + " />\n"));
    const cSoundXmlLoader::tCue* cue = loader.find("a");
    ASSERT_NE(cue, nullptr);
    // "%s" takes at most 127 characters; the quote that would end the value is cut off.
    ASSERT_EQ(cue->randomNames.size(), 1u);
    // The opening quote uses one of the 127 characters and is then stripped, leaving 126 letters.
    EXPECT_EQ(cue->randomNames[0], std::string(126, 'n'));
}

TEST_F(SoundXmlLoader, ChangesPastTheLimitAreDropped)
{
    std::string body;
    // One change more than the limit of 255, so exactly one is refused and logged.
    for (int i = 0; i < 256; ++i)
        body += "<change funciton=\"f\">\n<time min=0 max=1 />\n</change>\n";
    load(withCue(body));
    EXPECT_EQ(loader.find("a")->nChange(), 255);
    EXPECT_TRUE(env.log.contains("ASSERT cue.nChange < 255"));
}

} // namespace
