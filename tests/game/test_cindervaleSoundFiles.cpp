// Every sound the racing game can play has its file in the sample content: the cues and music
// its code names (read from its sources, so that a new call is never forgotten here), the cues
// its menu file and car files name, and those of its cue file. A cue plays its cue file's
// random waves, or the wave named after it, from the sound folder; music is a file of the sound
// folder. A call whose name the test cannot follow to its source fails the test.

#include <gtest/gtest.h>

#include <cctype>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>
#include <string>
#include <vector>

namespace cindervaleSoundFilesTests {

namespace fs = std::filesystem;

std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

std::vector<std::string> literals(const std::string& text)
{
    std::vector<std::string> found;
    static const std::regex literal("\"([^\"\\\\]*)\"");
    for (std::sregex_iterator it(text.begin(), text.end(), literal), end; it != end; ++it)
        found.push_back((*it)[1]);
    return found;
}

// The text of an initializer "<name>...= { ... };" in the sources, "" when there is none.
std::string initializer(const std::map<std::string, std::string>& sources, const std::string& name)
{
    const std::regex definition("\\b" + name + "\\b[^=;(]*=\\s*\\{");
    for (const auto& [file, text] : sources) {
        std::smatch match;
        if (!std::regex_search(text, match, definition))
            continue;
        const size_t from = static_cast<size_t>(match.position(0) + match.length(0));
        const size_t to = text.find("};", from);
        return to == std::string::npos ? std::string() : text.substr(from, to - from);
    }
    return {};
}

struct tHeard {
    std::string name, from;
};

class CindervaleSoundFiles : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* source = std::getenv("KV_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "KV_SOURCE_DIR";
        root = source;
        content = root / "data" / "cindervale";
        for (const auto& entry : fs::directory_iterator(root / "engine" / "game" / "cindervale"))
            if (entry.path().extension() == ".cpp" || entry.path().extension() == ".h")
                sources[entry.path().filename().string()] = readFile(entry.path());
        ASSERT_FALSE(sources.empty());
        for (const auto& entry : fs::directory_iterator(content / "sound"))
            soundFiles[lower(entry.path().filename().string())] = entry.path();
        readCueFile();
    }

    static std::string lower(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    // The sound folder's file of that name, as the file layer finds it (in any letter case).
    bool soundFile(const std::string& name) const { return soundFiles.count(lower(name)) > 0; }

    // The cue file: each cue's random waves (none: the wave named after the cue).
    void readCueFile()
    {
        const std::string text = readFile(content / "sound" / "sound.xml");
        static const std::regex cue("<cue name=\"([^\"]+)\">([\\s\\S]*?)</cue>");
        static const std::regex random("<random[^>]*name=\"([^\"]+)\"");
        for (std::sregex_iterator it(text.begin(), text.end(), cue), end; it != end; ++it) {
            std::vector<std::string>& waves = cues[(*it)[1]];
            const std::string body = (*it)[2];
            for (std::sregex_iterator r(body.begin(), body.end(), random); r != end; ++r)
                waves.push_back((*r)[1]);
        }
    }

    // Every call of the sound system and of the game's cue helpers in the sources: a literal name
    // is heard as it stands; a name from a table is each of the table's texts; a name from the
    // menu file, a car file or the cut scene's place table is gathered from there; a helper's own
    // parameter is its callers' business. Anything else is reported.
    void gatherFromCode()
    {
        static const std::regex call("\\b(playSound|\\w*[pP]layCue|createSoundInstance|playMusic|addMusic)\\s*"
                                     "\\(([^;{}]*?)\\)\\s*(;|:|\\))");
        static const std::regex table("([A-Za-z_][A-Za-z0-9_]*)\\s*\\[[^\\]]*\\]");
        for (const auto& [file, text] : sources)
            for (std::sregex_iterator it(text.begin(), text.end(), call), end; it != end; ++it) {
                const std::string function = (*it)[1];
                std::string argument = (*it)[2];
                const bool music = function == "playMusic" || function == "addMusic";
                if (music)
                    argument = argument.substr(0, argument.rfind(','));
                auto& into = music ? music_ : heard;
                std::smatch parts;
                if (std::regex_match(argument, parts, std::regex("\\s*\"([^\"]*)\"\\s*"))) {
                    into.push_back({parts[1], file});
                } else if (std::regex_match(argument, parts, table)) {
                    const std::vector<std::string> names = literals(initializer(sources, parts[1]));
                    EXPECT_FALSE(names.empty()) << file << ": the table " << parts[1] << " was not found";
                    for (const std::string& name : names)
                        into.push_back({name, file + " " + std::string(parts[1])});
                } else if (argument.find("playSound") != std::string::npos) {
                    menuFileCues = true;
                } else if (argument.find("ambientSoundName") != std::string::npos) {
                    ambiences = true;
                } else if (argument == "firstCue" || argument == "secondCue") {
                    engineCues = true;
                } else if (argument == "cue" || argument.find("const char*") != std::string::npos ||
                           argument.find("event.text") != std::string::npos || argument.find("nullptr") == 0) {
                    // A helper's parameter, a helper's declaration, the menu file's music (below),
                    // or the track set last.
                } else {
                    ADD_FAILURE() << file << ": " << function << "(" << argument << ") names a sound this test does not follow";
                }
            }
        ASSERT_TRUE(menuFileCues && ambiences && engineCues) << "the calls the test follows were not all found";
    }

    // The menu file's cues and music.
    void gatherFromMenuFile()
    {
        const std::string text = readFile(content / "menu.xml");
        static const std::regex cue("<playSound>\\s*([^<\\s]+)\\s*</playSound>");
        static const std::regex track("<playMusic>\\s*([^<\\s]+)\\s*</playMusic>");
        for (std::sregex_iterator it(text.begin(), text.end(), cue), end; it != end; ++it)
            heard.push_back({(*it)[1], "menu.xml"});
        for (std::sregex_iterator it(text.begin(), text.end(), track), end; it != end; ++it)
            music_.push_back({(*it)[1], "menu.xml"});
    }

    // The engine's two cues: the car files' keys, and the defaults the code reads them with.
    void gatherEngineCues()
    {
        static const std::regex key("engineSound(On|Off)CueName\"?\\s*[,=]\\s*\"?([A-Za-z0-9_.]+)");
        for (const auto& [file, text] : sources)
            for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
                heard.push_back({(*it)[2], file});
        for (const auto& entry : fs::directory_iterator(content / "ini" / "cars")) {
            const std::string text = readFile(entry.path());
            for (std::sregex_iterator it(text.begin(), text.end(), key), end; it != end; ++it)
                heard.push_back({(*it)[2], entry.path().filename().string()});
        }
    }

    // The cut scene's ambiences: the second of each pair of the level table, and its default.
    void gatherAmbiences()
    {
        const std::string rows = initializer(sources, "AMBIENCES");
        ASSERT_FALSE(rows.empty()) << "the cut scene's place table";
        static const std::regex pair("\\{\\s*\"[^\"]*\"\\s*,\\s*\"([^\"]*)\"\\s*\\}");
        for (std::sregex_iterator it(rows.begin(), rows.end(), pair), end; it != end; ++it)
            heard.push_back({(*it)[1], "the cut scene's place table"});
        static const std::regex fallback("\\bambience\\s*=\\s*\"([^\"]+)\"");
        for (const auto& [file, text] : sources)
            for (std::sregex_iterator it(text.begin(), text.end(), fallback), end; it != end; ++it)
                heard.push_back({(*it)[1], file});
    }

    fs::path root, content;
    std::map<std::string, std::string> sources;
    std::map<std::string, fs::path> soundFiles;
    std::map<std::string, std::vector<std::string>> cues;
    std::vector<tHeard> heard, music_;
    bool menuFileCues = false, ambiences = false, engineCues = false;
};

TEST_F(CindervaleSoundFiles, EverySoundTheGamePlaysHasItsFile)
{
    gatherFromCode();
    gatherFromMenuFile();
    gatherEngineCues();
    gatherAmbiences();
    for (const auto& [cue, waves] : cues)
        heard.push_back({cue, "sound.xml"});

    std::set<std::string> names;
    for (const tHeard& sound : heard) {
        names.insert(sound.name);
        const auto cue = cues.find(sound.name);
        if (cue != cues.end() && !cue->second.empty()) {
            for (const std::string& wave : cue->second)
                EXPECT_TRUE(soundFile(wave + ".wav")) << wave << ".wav of the cue " << sound.name << " (" << sound.from << ")";
        } else {
            EXPECT_TRUE(soundFile(sound.name + ".wav")) << sound.name << ".wav (" << sound.from << ")";
        }
    }
    for (const tHeard& track : music_) {
        const fs::path path = content / "sound" / track.name;
        EXPECT_TRUE(fs::is_regular_file(path)) << track.name << " (" << track.from << ")";
    }
    // What the gathering must at least have found, one of each way a name is given: a literal, a
    // table, the menu file, the car files' default, the place table, and the music.
    for (const char* name : {"versenyvege", "crash_big", "cooldrift01", "menu_move", "car1_on", "amb_termeszet"})
        EXPECT_TRUE(names.count(name)) << name;
    EXPECT_GE(music_.size(), 8u);
}

} // namespace cindervaleSoundFilesTests
