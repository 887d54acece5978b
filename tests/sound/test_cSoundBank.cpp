/*
 * Checks how an XACT project text becomes categories, variables, curves, waves, sounds and cues in
 * a cSoundBank. A test takes PROJECT or a fixture, often with a few lines replaced, writes it as a
 * .xap file and loads it. It then looks at the bank's lists, or asks getCue() for the result that
 * ties a cue to its waves, presets, category and gain. References between blocks go by name.
 * Blocks the reader passes over leave nothing in the log, while a parse error marks where reading
 * stopped.
 */
#include "engine/base/cFileWave.h"
#include "engine/base/cRpcPreset.h"
#include "engine/base/cSoundBank.h"

#include "soundTestKernel.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <iterator>
#include <string>
#include <utility>
#include <vector>

namespace {

// A small project as the authoring tool writes it: tabs, carriage returns, comments after ";".
const char* const PROJECT = "Signature = XACT2;\r\n"
                            "Version = 16;\r\n"
                            "\r\n"
                            "Options\r\n"
                            "{\r\n"
                            "}\r\n"
                            "\r\n"
                            "Global Settings\r\n"
                            "{\r\n"
                            "\tCategory\r\n"
                            "\t{\r\n"
                            "\t\tName = Music;\r\n"
                            "\t\tInstance Limit\r\n"
                            "\t\t{\r\n"
                            "\t\t\tMax Instances = 255;\r\n"
                            "\t\t\tCrossfade\r\n"
                            "\t\t\t{\r\n"
                            "\t\t\t}\r\n"
                            "\t\t}\r\n"
                            "\t}\r\n"
                            "\tVariable\r\n"
                            "\t{\r\n"
                            "\t\tName = RPM;\r\n"
                            "\t\tInitial Value = 3;\r\n"
                            "\t\tMin = 1;\r\n"
                            "\t\tMax = 8000;\r\n"
                            "\t}\r\n"
                            "\tRPC\r\n"
                            "\t{\r\n"
                            "\t\tName = Engine;\r\n"
                            "\t\tRPC Curve\r\n"
                            "\t\t{\r\n"
                            "\t\t\tName = 3: Pitch;\r\n"
                            "\t\t\tProperty = 1;\r\n"
                            "\t\t\tVariable Entry\r\n"
                            "\t\t\t{\r\n"
                            "\t\t\t\tName = RPM;\r\n"
                            "\t\t\t}\r\n"
                            "\t\t\tRPC Point\r\n"
                            "\t\t\t{\r\n"
                            "\t\t\t\tX = 0.0;\r\n"
                            "\t\t\t\tY = 10.0;\r\n"
                            "\t\t\t\tCurve = 0;\r\n"
                            "\t\t\t}\r\n"
                            "\t\t\tRPC Point\r\n"
                            "\t\t\t{\r\n"
                            "\t\t\t\tX = 8000.0;\r\n"
                            "\t\t\t\tY = 20.0;\r\n"
                            "\t\t\t\tCurve = 3;\r\n"
                            "\t\t\t}\r\n"
                            "\t\t}\r\n"
                            "\t}\r\n"
                            "}\r\n"
                            "\r\n"
                            "Wave Bank\r\n"
                            "{\r\n"
                            "\tWave\r\n"
                            "\t{\r\n"
                            "\t\tName = hum; the engine hum\r\n"
                            "\t\tFile = hum.wav;\r\n"
                            "\t\tCache\r\n"
                            "\t\t{\r\n"
                            "\t\t\tLoop Region Length = 4410;\r\n"
                            "\t\t}\r\n"
                            "\t}\r\n"
                            "}\r\n"
                            "\r\n"
                            "Sound Bank\r\n"
                            "{\r\n"
                            "\tName = Effects;\r\n"
                            "\tSound\r\n"
                            "\t{\r\n"
                            "\t\tName = engine;\r\n"
                            "\t\tVolume = -1200;\r\n"
                            "\t\tPitch = 0;\r\n"
                            "\t\tPriority = 2;\r\n"
                            "\t\tCategory Entry\r\n"
                            "\t\t{\r\n"
                            "\t\t\tName = Music;\r\n"
                            "\t\t}\r\n"
                            "\t\tRPC Entry\r\n"
                            "\t\t{\r\n"
                            "\t\t\tRPC Name = Engine;\r\n"
                            "\t\t}\r\n"
                            "\t\tTrack\r\n"
                            "\t\t{\r\n"
                            "\t\t\tVolume = -300;\r\n"
                            "\t\t\tPlay Wave Event\r\n"
                            "\t\t\t{\r\n"
                            "\t\t\t\tEvent Header\r\n"
                            "\t\t\t\t{\r\n"
                            "\t\t\t\t}\r\n"
                            "\t\t\t\tWave Entry\r\n"
                            "\t\t\t\t{\r\n"
                            "\t\t\t\t\tBank Name = Wave Bank;\r\n"
                            "\t\t\t\t\tEntry Name = hum;\r\n"
                            "\t\t\t\t}\r\n"
                            "\t\t\t}\r\n"
                            "\t\t}\r\n"
                            "\t}\r\n"
                            "\tCue\r\n"
                            "\t{\r\n"
                            "\t\tName = engineCue;\r\n"
                            "\t\tVariation\r\n"
                            "\t\t{\r\n"
                            "\t\t}\r\n"
                            "\t\tSound Entry\r\n"
                            "\t\t{\r\n"
                            "\t\t\tName = engine;\r\n"
                            "\t\t}\r\n"
                            "\t}\r\n"
                            "}\r\n";

class SoundBank : public ::testing::Test {
protected:
    void load(const std::string& text)
    {
        env.tmp.write("project.xap", text);
        bank.load("project.xap");
    }

    cSoundTestKernel env;
    cSoundBank bank;
};

TEST_F(SoundBank, CueGetsItsSoundsWavesRpcPresetsCategoryAndGain)
{
    load(PROJECT);
    EXPECT_FALSE(env.log.contains("parse error")) << env.log.all();
    const cSoundBank::tCueResult* cue = bank.getCue("engineCue");
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->nTrack, 1);
    // The cue names a sound, the sound has a track, and the track's event names the wave entry;
    // the cue has to end up with the same wave object that getWave() gives for that entry.
    EXPECT_EQ(cue->waves[0], bank.getWave("hum"));
    // Volumes are hundredths of a decibel: the sound's -1200 is -12 dB, and 10^(-12 / 20) =
    // 10^-0.6, about 0.251. The track's own -300 is not part of the gain; with it the result would
    // be 10^-0.75, about 0.178.
    EXPECT_NEAR(cue->gain, std::pow(10.0f, -0.6f), 1e-6f);
    EXPECT_NEAR(cue->gain, 0.251f, 0.001f);
    EXPECT_EQ(cue->categoryName, "Music");
    ASSERT_EQ(cue->nRpc, 1);

    cRpcPreset* preset = cue->rpcPresets[0];
    ASSERT_EQ(preset->getNumCurves(), 1);
    cRpcPresetCurve* curve = preset->getCurve(0);
    // The number before the colon in "3: Pitch" counts from 1 and the index from 0, so 3 becomes
    // 2. The curve's name is not that text but the name in its variable entry, RPM.
    EXPECT_EQ(curve->getIndex(), 2);
    EXPECT_STREQ(curve->getName(), "RPM");
    EXPECT_EQ(curve->getParameterKind(), 1);
    ASSERT_EQ(curve->segmentTypes.size(), 2u);
    EXPECT_EQ(curve->segmentTypes[0], 0);
    // The project's curve value 3 is stored as type 1. It sits on the last point, where no segment
    // starts, so the evaluation below is still linear: 4000 is halfway from 0 to 8000 and gives
    // 15, halfway from 10 to 20.
    EXPECT_EQ(curve->segmentTypes[1], 1);
    EXPECT_FLOAT_EQ(curve->evaluate(4000.0f), 15.0f);

    EXPECT_EQ(bank.getCue("engine"), nullptr);
    EXPECT_EQ(bank.variables[0]->initialValue, 3.0f);
    EXPECT_EQ(bank.variables[0]->maximum, 8000);
    EXPECT_EQ(bank.sounds[0]->priority, 2);
    EXPECT_EQ(bank.sounds[0]->tracks[0]->volume, -300);
}

TEST_F(SoundBank, ValueEndsAtTheSemicolon)
{
    load(PROJECT);
    ASSERT_EQ(bank.waveEntries.size(), 1u);
    // The project writes "Name = hum; the engine hum". Without the cut at the semicolon the name
    // would hold the comment as well, and the track's reference to "hum" would find nothing.
    EXPECT_EQ(bank.waveEntries[0]->name, "hum");
    EXPECT_EQ(bank.waveEntries[0]->file, "hum.wav");
    // The loop flag comes from the Loop Region Length of 4410 in the wave's Cache block; nothing
    // else in the project speaks of looping.
    EXPECT_TRUE(bank.getWave("hum")->getLoop());
}

TEST_F(SoundBank, WaveDirectoryNamesEveryWavesFile)
{
    load(PROJECT);
    bank.setWaveDirectory("sounds");
    // The directory is joined to the entry's File value with a slash, and it works on waves that
    // are already in the bank.
    EXPECT_STREQ(bank.getWave("hum")->fileName, "sounds/hum.wav");
    EXPECT_EQ(bank.getWave("hum")->getFormat(), cFileWave::FORMAT_NONE);
}

TEST_F(SoundBank, ToolLinesAndUnlistedBlocksArePassedOverAndAnythingElseStopsReading)
{
    const std::string head = "Signature = XACT2;\nVersion = 16;\n\n";
    const std::string options = "Options\n{\n}\n";
    const std::string category = "Global Settings\n{\n\tCategory\n\t{\n\t\tName = Music;\n\t}\n}\n";
    const struct {
        const char* what;
        std::string text;
        const char* error;   // NULL: read to the end
    } cases[] = {
        {"header lines of the tool", head + "Content Version = 43;\nRelease = March 2008;\n" + options + category, nullptr},
        {"a block at the top", head + "Xbox Settings\n{\n\tTarget = 1;\n\tInner\n\t{\n\t\t{\n\t\t}\n\t}\n}\n" + category, nullptr},
        {"a line that is none of these", head + "garbage\n" + options + category, "project.xap:4 parse error"},
        {"a line that is none of these, last", head + "\n\nCategory", "project.xap:6 parse error"},
        {"a block that never closes", head + "Xbox Settings\n{\n\tInner\n\t{\n\t}\n", "parse error"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        env.log.lines.clear();
        cSoundBank other;
        env.tmp.write("project.xap", c.text);
        other.load("project.xap");
        if (c.error) {
            EXPECT_TRUE(env.log.contains(c.error)) << env.log.all();
            // Reading stops at the first bad line: one message only, and the category that follows
            // the garbage is not taken in.
            EXPECT_EQ(env.log.count("parse error"), 1) << env.log.all();
            EXPECT_TRUE(other.categories.empty());
        } else {
            EXPECT_TRUE(env.log.lines.empty()) << env.log.all();
            ASSERT_EQ(other.categories.size(), 1u);
            EXPECT_EQ(other.categories[0]->name, "Music");
        }
    }
}

TEST_F(SoundBank, UnlistedBlockInsideASectionLeavesTheSectionOpen)
{
    // A compression preset (with a block of its own) among the global settings, an instance
    // limit in a cue, an event in a track: the sections around them go on.
    std::string text = PROJECT;
    // The text has to occur in the project: find() gives npos otherwise, and insert() throws on
    // it. Only the first occurrence counts.
    auto insertBefore = [&text](const std::string& at, const std::string& block) {
        text.insert(text.find(at), block);
    };
    // If the inner or outer closing brace of this block ended the global settings, the variable
    // after it would be lost. Its Name line must not reach the variable either, which is why the
    // variable's name is checked below.
    insertBefore("\tVariable\r\n", "\tCompression Preset\r\n\t{\r\n\t\tName = Loops;\r\n\t\tXma\r\n\t\t{\r\n"
                                     "\t\t\tQuality = 65;\r\n\t\t}\r\n\t}\r\n");
    insertBefore("\t\tSound Entry\r\n", "\t\tInstance Limit\r\n\t\t{\r\n\t\t\tMax Instances = 1;\r\n\t\t}\r\n");
    // The track must survive an event that is not listed, nested header included, so that the wave
    // event after it still gives the cue its one wave.
    insertBefore("\t\t\tPlay Wave Event\r\n", "\t\t\tVolume Event\r\n\t\t\t{\r\n\t\t\t\tEvent Header\r\n\t\t\t\t{\r\n"
                                                "\t\t\t\t\tTimestamp = 500;\r\n\t\t\t\t}\r\n\t\t\t}\r\n");
    load(text);
    EXPECT_TRUE(env.log.lines.empty()) << env.log.all();
    ASSERT_EQ(bank.variables.size(), 1u);
    EXPECT_EQ(bank.variables[0]->name, "RPM");
    const cSoundBank::tCueResult* cue = bank.getCue("engineCue");
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->nTrack, 1);
    EXPECT_EQ(cue->waves[0], bank.getWave("hum"));
    EXPECT_EQ(cue->nRpc, 1);
}

TEST_F(SoundBank, VariableValuesKeepTheirFractions)
{
    std::string text = PROJECT;
    auto replace = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("Initial Value = 3;", "Initial Value = 12.34;");
    replace("Min = 1;", "Min = 343.5;");
    // The maximum is now below the minimum of 343.5. The values are kept as written, with no check
    // of the range.
    replace("Max = 8000;", "Max = 15.000001;");
    load(text);
    ASSERT_EQ(bank.variables.size(), 1u);
    // An exact comparison: the text has to be turned into the same float the compiler makes of the
    // literal.
    EXPECT_EQ(bank.variables[0]->initialValue, 12.34f);
    EXPECT_EQ(bank.variables[0]->minimum, 343.5f);
    EXPECT_EQ(bank.variables[0]->maximum, 15.000001f);
}

// Projects in the full layout of the authoring tool, older and newer versions of it.
TEST_F(SoundBank, ProjectsAsTheAuthoringToolWritesThemGiveEveryCue)
{
    const struct {
        const char* file;
        std::vector<std::string> categories;
        std::vector<std::pair<std::string, float>> variables;   // name, initial value
        struct {
            const char* name;
            const char* wave;
            const char* category;
            int rpcs;
            // Expected gains are decibels turned into factors: 10^-0.15 is -3 dB, 10^-0.3 is -6
            // dB, 10^-0.6 is -12 dB and 1 is 0 dB.
            float gain;
        } cues[2];
        bool loops[2];
    } projects[] = {
        {"older.xap",
         {"Global", "Music"},
         {{"Distance", 0.0f}, {"Intensity", 0.5f}},
         {{"gate", "gate", "Global", 1, std::pow(10.0f, -0.6f)}, {"theme", "theme", "Music", 0, std::pow(10.0f, -0.15f)}},
         {false, true}},
        {"newer.xap",
         {"Global", "Default", "Engines"},
         {{"OrientationAngle", 0.0f}, {"SpeedOfSound", 343.5f}, {"RPM", 12.34f}},
         {{"engine", "engine_loop", "Engines", 1, std::pow(10.0f, -0.3f)}, {"horn", "horn", "Default", 0, 1.0f}},
         {true, false}},
    };
    for (const auto& p : projects) {
        SCOPED_TRACE(p.file);
        env.log.lines.clear();
        std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fixtures/projects/" + p.file, std::ios::binary);
        // The extra parentheses keep this from being read as the declaration of a function. A
        // missing fixture gives an empty text, which the next line catches before the bank is
        // blamed.
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        ASSERT_FALSE(text.empty());
        cSoundBank project;
        env.tmp.write(p.file, text);
        project.load(p.file);
        EXPECT_TRUE(env.log.lines.empty()) << env.log.all();

        ASSERT_EQ(project.categories.size(), p.categories.size());
        for (size_t i = 0; i < p.categories.size(); ++i)
            EXPECT_EQ(project.categories[i]->name, p.categories[i]);
        ASSERT_EQ(project.variables.size(), p.variables.size());
        for (size_t i = 0; i < p.variables.size(); ++i) {
            EXPECT_EQ(project.variables[i]->name, p.variables[i].first);
            EXPECT_EQ(project.variables[i]->initialValue, p.variables[i].second);
        }
        for (int i = 0; i < 2; ++i) {
            SCOPED_TRACE(p.cues[i].name);
            const cSoundBank::tCueResult* cue = project.getCue(p.cues[i].name);
            ASSERT_NE(cue, nullptr);
            ASSERT_EQ(cue->nTrack, 1);
            EXPECT_EQ(cue->waves[0], project.getWave(p.cues[i].wave));
            EXPECT_EQ(cue->categoryName, p.cues[i].category);
            EXPECT_EQ(cue->nRpc, p.cues[i].rpcs);
            EXPECT_NEAR(cue->gain, p.cues[i].gain, 1e-5f);
            EXPECT_EQ(project.getWave(p.cues[i].wave)->getLoop(), p.loops[i]);
        }
    }
}

TEST_F(SoundBank, NewerProjectKeepsItsCurvesAndVariableRanges)
{
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fixtures/projects/newer.xap", std::ios::binary);
    load(std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()));
    ASSERT_EQ(bank.variables.size(), 3u);
    // Variables keep the order of the file, so 1 is SpeedOfSound and 2 is RPM.
    EXPECT_EQ(bank.variables[1]->maximum, 1000000.0f);
    EXPECT_EQ(bank.variables[2]->minimum, 0.25f);
    EXPECT_EQ(bank.variables[2]->maximum, 15.000001f);
    const cSoundBank::tCueResult* cue = bank.getCue("engine");
    ASSERT_NE(cue, nullptr);
    ASSERT_EQ(cue->nRpc, 1);
    cRpcPresetCurve* curve = cue->rpcPresets[0]->getCurve(0);
    // 250 is the index of a curve named Sound Volume, which carries no number, as
    // CurveNamesGiveTheirIndex shows.
    EXPECT_EQ(curve->getIndex(), 250);
    EXPECT_STREQ(curve->getName(), "RPM");
    EXPECT_EQ(curve->getParameterKind(), 1);
    ASSERT_EQ(curve->segmentTypes.size(), 2u);
    EXPECT_EQ(curve->segmentTypes[1], 1);
    EXPECT_FLOAT_EQ(curve->evaluate(0.25f), -1200.0f);
    bank.setWaveDirectory("sounds");
    EXPECT_STREQ(bank.getWave("horn")->fileName, "sounds/horn.wav");
}

TEST_F(SoundBank, FileThatEndsInsideASectionKeepsWhatWasRead)
{
    std::string text = PROJECT;
    // Cuts everything from the cue on and puts back a cue that stops after its name, so the cue,
    // and the sound bank around it, are left open at the end of the file.
    text.resize(text.find("\tCue\r\n"));
    text += "\tCue\r\n\t{\r\n\t\tName = cut;\r\n";
    load(text);
    EXPECT_TRUE(env.log.contains("parse error"));
    EXPECT_EQ(bank.sounds.size(), 1u);
    // The unfinished cue names no sound, so there is nothing to answer for it, while the sound and
    // the curve read before it stay.
    EXPECT_EQ(bank.getCue("cut"), nullptr);
    EXPECT_EQ(bank.rpcs[0]->preset->getNumCurves(), 1);
}

TEST_F(SoundBank, ReferencesToNothingAreSkippedWithAWarning)
{
    std::string text = PROJECT;
    auto replace = [&text](const std::string& from, const std::string& to) {
        text.replace(text.find(from), from.size(), to);
    };
    replace("RPC Name = Engine;", "RPC Name = Gearbox;");
    replace("Entry Name = hum;", "Entry Name = whine;");
    // Three tabs and the closing brace pick the name inside the cue's Sound Entry; the sound
    // itself is also called engine and comes earlier in the text.
    replace("\t\t\tName = engine;\r\n\t\t}", "\t\t\tName = motor;\r\n\t\t}");
    // Four tabs pick the name in the curve's Variable Entry and leave the variable RPM itself as
    // it is.
    replace("\t\t\t\tName = RPM;", "\t\t\t\tName = Speed;");
    load(text);
    for (const char* text : {"ASSERT rpc != NULL", "ASSERT wave != NULL", "ASSERT sound != NULL", "<Gearbox>",
                             "<whine>", "<motor>", "<Speed>"})
        EXPECT_TRUE(env.log.contains(text)) << text;
    EXPECT_TRUE(bank.sounds[0]->rpcs.empty());
    EXPECT_EQ(bank.sounds[0]->tracks[0]->wave, nullptr);
    // A cue without a sound plays nothing; a curve without a variable has no name.
    EXPECT_EQ(bank.getCue("engineCue"), nullptr);
    EXPECT_EQ(bank.rpcs[0]->preset->getCurve(0)->getName(), nullptr);
}

TEST_F(SoundBank, PointValuesBeforeTheirXAreSkipped)
{
    std::string text = PROJECT;
    const std::string point = "\t\t\t\tX = 0.0;\r\n\t\t\t\tY = 10.0;\r\n";
    // The early lines go in front of the first X, where no point exists yet that could take them.
    // The two warnings are one for Y and one for Curve.
    text.replace(text.find(point), point.size(), "\t\t\t\tY = 99.0;\r\n\t\t\t\tCurve = 3;\r\n" + point);
    load(text);
    EXPECT_EQ(env.log.count("before the point's X"), 2) << env.log.all();
    const cRpcPresetCurve* curve = bank.rpcs[0]->preset->getCurve(0);
    ASSERT_EQ(curve->yValues.size(), 2u);
    EXPECT_EQ(curve->yValues[0], 10.0f);
    EXPECT_EQ(curve->segmentTypes[0], 0);
}

TEST_F(SoundBank, CurveNamesGiveTheirIndex)
{
    // With a number the index is that number less one, with or without a space after the colon: 12
    // gives 11. Without a number the name itself decides: Sound Volume gives 250 and Other gives
    // 255.
    const struct {
        const char* name;
        int index;
    } cases[] = {{"1: Volume", 0}, {"12:Pitch", 11}, {"Sound Volume", 250}, {"Other", 255}};
    for (const auto& c : cases) {
        std::string text = PROJECT;
        const std::string from = "Name = 3: Pitch;";
        text.replace(text.find(from), from.size(), std::string("Name = ") + c.name + ";");
        cSoundBank other;
        env.tmp.write("curve.xap", text);
        other.load("curve.xap");
        EXPECT_EQ(other.rpcs[0]->preset->getCurve(0)->getIndex(), c.index) << c.name;
    }
}

TEST_F(SoundBank, OnlyXapFilesAreRead)
{
    env.tmp.write("project.txt", PROJECT);
    // The content is a valid project, so only the extension keeps it out. Neither this nor a
    // missing file is reported: the log stays empty.
    bank.load("project.txt");
    EXPECT_TRUE(bank.sounds.empty());
    bank.load("missing.xap");
    EXPECT_TRUE(bank.sounds.empty());
    EXPECT_TRUE(env.log.lines.empty());
}

} // namespace
