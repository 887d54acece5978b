// The sound generator (tools/make-sounds.py on tools/soundgen.py) is deterministic: run into a
// fresh folder it writes exactly the wave and cue files the repository holds and the same
// checksums of its music; a second run writes the same bytes again; another seed other sounds.
// It runs without the music encoder (--no-encode), which nothing but content making needs.

#include "support/cTempFolder.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include <sys/wait.h>

namespace {

namespace fs = std::filesystem;

std::string readGeneratedFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

class SoundGenerator : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* sourceDir = std::getenv("KV_SOURCE_DIR");
        ASSERT_NE(sourceDir, nullptr) << "KV_SOURCE_DIR";
        source = sourceDir;
        if (std::system("python3 -c '' >/dev/null 2>&1") != 0)
            GTEST_SKIP() << "no python3";
    }

    // Runs the generator with the arguments, writing into the folder; answers its exit code.
    int generate(const std::string& arguments, const cTempFolder& out)
    {
        const std::string command = "python3 '" + (source / "tools" / "make-sounds.py").string() +
                                    "' --no-encode --out '" + out.path + "' " + arguments + " >/dev/null 2>&1";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // The files the generator wrote, by their names relative to its folder.
    static std::vector<std::string> written(const cTempFolder& out)
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(out.path))
            if (entry.is_regular_file())
                names.push_back(fs::relative(entry.path(), out.path).string());
        std::sort(names.begin(), names.end());
        return names;
    }

    fs::path source;
};

TEST_F(SoundGenerator, WritesTheRepositorysSoundsAgainByteForByte)
{
    cTempFolder first;
    ASSERT_EQ(generate("", first), 0);
    const std::vector<std::string> names = written(first);
    ASSERT_GT(names.size(), 80u);
    for (const std::string& name : names) {
        SCOPED_TRACE(name);
        const fs::path kept = name == "sounds.sha256" ? source / "tools" / name : source / "data" / name;
        ASSERT_TRUE(fs::exists(kept));
        EXPECT_TRUE(readGeneratedFile(first / name) == readGeneratedFile(kept)) << "differs from " << kept;
    }

    // The same seed once more, for the game with the fewest sounds (effects, cue file and music
    // all the same): the same bytes. Another game's music would take a minute more.
    cTempFolder again;
    ASSERT_EQ(generate("menudemo", again), 0);
    for (const std::string& name : written(again)) {
        SCOPED_TRACE(name);
        if (name != "sounds.sha256") {
            EXPECT_TRUE(readGeneratedFile(again / name) == readGeneratedFile(first / name));
        }
    }
    // Its checksums (its music's among them) are lines of the first run's.
    const std::string sums = readGeneratedFile(first / "sounds.sha256");
    std::istringstream lines(readGeneratedFile(again / "sounds.sha256"));
    int checked = 0;
    for (std::string line; std::getline(lines, line); ++checked)
        EXPECT_NE(sums.find(line + "\n"), std::string::npos) << line;
    EXPECT_GE(checked, 4);
}

TEST_F(SoundGenerator, AnotherSeedMakesOtherSounds)
{
    cTempFolder one, two;
    ASSERT_EQ(generate("--seed 1 menudemo", one), 0);
    ASSERT_EQ(generate("--seed 2 menudemo", two), 0);
    EXPECT_EQ(readGeneratedFile(one / "sound/sound.xml"), readGeneratedFile(two / "sound/sound.xml"));
    EXPECT_NE(readGeneratedFile(one / "sound/menu_move.wav"), readGeneratedFile(two / "sound/menu_move.wav"));
    EXPECT_NE(readGeneratedFile(one / "sounds.sha256"), readGeneratedFile(two / "sounds.sha256"));
}

} // namespace
