// Every content file of the racing game's sample, damaged in turn (cut short, then random bytes)
// and fed to the reader the game reads it with: none crashes, each names the file it could not
// read whole, and the good file put back with its old time reads as before, naming nothing. The
// readers run here on their own, so that the whole list takes seconds; the program test beside
// the other racing program tests runs the game on a handful of them.

#include "engine/base/cConfigReader.h"
#include "engine/base/cFileTexture.h"
#include "engine/base/cFileWave.h"
#include "engine/base/cGraph.h"
#include "engine/base/cGraphLoader.h"
#include "engine/base/cKvoLoader.h"
#include "engine/base/cLevelLoader.h"
#include "engine/base/cLocKit.h"
#include "engine/game/cindervale/cCindervaleHudLoader.h"
#include "engine/game/cindervale/cCindervaleMenuReader.h"
#include "engine/sound/cSoundXmlLoader.h"

#include "base/objectFileTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace cindervaleDamagedContentTests {

namespace fs = std::filesystem;

std::string bytesOf(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The file cut inside a line near its middle: for key files inside a key, as an editor's crash
// or a full disk leaves one; other files at half their length, or a byte more where half ends a
// line (a text file of whole lines, the language file, reads as a shorter whole one).
std::string cutShort(const std::string& bytes, bool keyFile)
{
    if (!keyFile) {
        const size_t half = bytes.size() / 2;
        return bytes.substr(0, half > 0 && bytes[half - 1] == '\n' ? half + 1 : half);
    }
    size_t at = bytes.rfind('\n', bytes.size() / 2);
    at = at == std::string::npos ? 0 : at + 1;
    // The next line that holds a key: cut one letter into it.
    while (at < bytes.size()) {
        const size_t end = bytes.find('\n', at);
        const std::string line = bytes.substr(at, end == std::string::npos ? std::string::npos : end - at);
        if (line.find('=') != std::string::npos && line.find("//") == std::string::npos)
            return bytes.substr(0, at + 1);
        if (end == std::string::npos)
            break;
        at = end + 1;
    }
    return bytes.substr(0, bytes.size() / 2);
}

std::string randomBytes(size_t count, uint32_t seed)
{
    std::string bytes(count, '\0');
    for (char& byte : bytes)
        byte = static_cast<char>((seed = seed * 1664525u + 1013904223u) >> 24);
    return bytes;
}

class CindervaleDamagedContent : public ::testing::Test {
protected:
    CindervaleDamagedContent() : previous(fs::current_path())
    {
        // The HUD's reader works beside the working folder.
        fs::current_path(env.tmp.path);
        env.kernel.factory(ClassID::CONFIG_READER) = kernelFactory<cConfigReader>;
        env.kernel.factory(ClassID::GRAPH) = newGraph;
    }
    ~CindervaleDamagedContent() override { fs::current_path(previous); }

    // The reader the game reads the file with, by its name; empty for a file the game reads
    // through a part that is not run here.
    std::function<void(const std::string&)> readerOf(const std::string& name)
    {
        const std::string extension = fs::path(name).extension().string();
        if (extension == ".ini")
            return [](const std::string& path) { cConfigReader().load(path.c_str(), false); };
        if (extension == ".kvo")
            return [](const std::string& path) { destroyKvoObjectData(cKvoLoader().load(path.c_str())); };
        if (extension == ".kvg")
            return [](const std::string& path) { delete cGraphLoader().load(path.c_str()); };
        if (extension == ".kvl")
            return [](const std::string& path) { releaseObject(cLevelLoader::parseLevelFile(path.c_str())); };
        if (extension == ".tga" || extension == ".kvt")
            return [](const std::string& path) { cFileTexture(path.c_str()).preload(); };
        if (extension == ".wav")
            return [](const std::string& path) {
                cFileWave wave;
                wave.setFileName(path.c_str());
                wave.load();
            };
        if (extension == ".lang")
            return [](const std::string& path) { cLocKit().loadLanguageFile(path.c_str()); };
        if (name == "sound/sound.xml")
            return [](const std::string& path) { cSoundXmlLoader().load(path.c_str()); };
        if (name == "hud.xml")
            return [](const std::string&) { cCindervaleHudLoader().load(); };
        if (name == "menu.xml")
            return [](const std::string& path) {
                std::string text;
                tCindervaleMenuModel model;
                if (cCindervaleMenuReader::readMenuText(path.c_str(), text))
                    cCindervaleMenuReader([](const std::string&) { return tCindervaleMenuColour{}; }).read(text, model);
            };
        return {};
    }

    cObjectFileTestKernel env;
    cCaptureLog log{ILog::FIELD_TEXT};
    fs::path previous;
};

// A damaged file is named by its reader; the mended one, put back with the time it had before,
// is read without a word.
TEST_F(CindervaleDamagedContent, EveryFileCutShortOrOfRandomBytesIsNamedAndTheMendedOneReadsAsBefore)
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "KV_SOURCE_DIR";
    const fs::path content = fs::path(source) / "data" / "cindervale";
    std::map<std::string, int> read, notRead;
    uint32_t seed = 83;
    for (const auto& entry : fs::recursive_directory_iterator(content)) {
        const std::string name = fs::relative(entry.path(), content).generic_string();
        const std::string extension = entry.path().extension().string();
        // Twins and caches a run in the source folder may have left, and the players' file.
        if (!entry.is_regular_file() || extension == ".dat" || extension == ".bin")
            continue;
        const auto load = readerOf(name);
        if (!load) {
            ++notRead[extension];
            continue;
        }
        ++read[extension];
        const std::string good = bytesOf(entry.path());
        const std::string base = entry.path().filename().string();
        const std::string damages[] = {cutShort(good, extension == ".ini"), randomBytes(good.size(), ++seed)};
        for (const std::string& damaged : damages) {
            SCOPED_TRACE(name + (&damaged == &damages[0] ? " cut short" : " of random bytes"));
            if (damaged == good)
                continue;
            log.lines.clear();
            env.tmp.write(name, damaged);
            load(name);
            EXPECT_TRUE(log.contains(base)) << "not named:\n" << log.all();

            // Put back with an old time, as a copy that keeps its time does.
            log.lines.clear();
            const std::string path = env.tmp.write(name, good);
            fs::last_write_time(path, fs::last_write_time(path) - std::chrono::hours(24));
            load(name);
            EXPECT_FALSE(log.contains(base)) << "the mended file:\n" << log.all();
            EXPECT_FALSE(log.contains("damaged")) << "the mended file:\n" << log.all();
        }
        fs::remove(env.tmp / name);
    }
    // The sample's kinds: its settings, objects, levels, paths, pictures, fonts, sounds, texts,
    // menu, HUD and cue file are all read here; its music and shaders are not.
    for (const char* kind : {".ini", ".kvo", ".kvl", ".kvg", ".tga", ".kvt", ".wav", ".lang", ".xml"})
        EXPECT_GT(read[kind], 0) << kind;
    for (const auto& [kind, count] : notRead)
        EXPECT_TRUE(kind == ".ogg" || kind == ".shader") << kind << " " << count;
}

} // namespace cindervaleDamagedContentTests
