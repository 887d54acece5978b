// The sample content's sounds as each game finds them: its cue file holds every cue the game's
// code plays, each loads its wave and is heard; the wave files are the plain PCM files the
// sound system reads; every piece of music the game names opens, decodes and is heard.

#include "soundSystemFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

using namespace soundSignals;

namespace {

struct tGameSounds {
    const char* name;
    const char* folder;                // the game's sound folder under data/
    std::vector<std::string> cues;     // every cue its code plays or keeps an instance of
    std::vector<std::string> music;    // every music file its code plays
};

const std::vector<std::string> CASTLE_MUSIC = {"music/game1.ogg", "music/game2.ogg", "music/game3.ogg",
                                               "music/win.ogg", "music/lose.ogg"};

const tGameSounds GAMES[] = {
    {"Brastel", "brastel/sound",
     {"catapult_shoot", "catapult_trigger", "catapult_turn", "countdown", "dragon_fireball", "magicPowder",
      "menu_move", "menu_select", "player_capture", "player_die", "powerup_1", "powerup_2", "powerup_3",
      "powerup_4", "powerup_5", "powerup_6", "powerup_7", "powerup_8", "powerup_dissolve", "scroll",
      "tower_destroy", "tower_shoot", "letsarb_fire", "letsarb_egg", "letsarb_layegg"},
     CASTLE_MUSIC},
    {"Brastel2", "brastel2/sound",
     {"ballista_destroyed", "ballista_shoot", "ballista_turn", "batCave", "bird", "bloodBat_death",
      "catapult_shoot", "catapult_trigger", "catapult_turn", "countdown", "darkTower_destroyed",
      "darkTower_shoot", "dragon_death", "dragon_fireball", "gate_dark", "gate_green", "gate_orc", "gopher",
      "lineIntersection", "magicOrb_destroyed", "magicOrb_wave", "magicPowder", "menu_move", "menu_select",
      "orcTower_destroyed", "orcTower_shoot", "player_capture", "player_die", "powerup_1", "powerup_2",
      "powerup_3", "powerup_4", "powerup_5", "powerup_6", "powerup_7", "powerup_8", "powerup_9",
      "powerup_dissolve", "scroll", "shield", "tank", "tower_destroyed", "tower_shoot", "walk_ground",
      "walk_swamp", "walk_water", "letsarb_fire", "letsarb_mirrorEffect", "Zombie", "zombie_death"},
     {"music/Revozorez1.ogg", "music/Revozorez2.ogg", "music/Oarkland1.ogg", "music/Oarkland2.ogg",
      "music/Dwarkland1.ogg", "music/Dwarkland2.ogg", "music/ZombieMode.ogg", "music/win.ogg", "music/lose.ogg"}},
    {"Brastel3", "brastel3/sound", {"countdown", "player_capture", "player_die"}, CASTLE_MUSIC},
    // The racing game's cars and scores: the engine's two default cues, crashes, tyres, nitro, horn,
    // gear change, the encourage texts' cues, the countdown and the score counting; the cut scene's
    // ambiences and white flash, an achievement, a knockout, the position prediction, a lap done and
    // the race's end; the menu's moves, choices, pages and boxes. Its music the game names within its sound folder "sound":
    // the menu's and the seven of the race list.
    {"Cindervale", "cindervale/sound",
     {"car1_on", "car1_off", "crash_big", "crash_med", "crash_small", "crash_verysmall", "crash_extrabig",
      "carcar_big", "carcar_med", "carcar_verysmall", "simblock.000", "simblock.001", "simblock.002",
      "simblock.003", "simblock.004", "simblock.005", "simblock.006", "simblock.007", "simblock.008", "roadsign",
      "kasztni", "garbage_container", "woobox", "surlodas", "skid", "sodrodas_mely", "nitroready", "nitro",
      "NitroUse", "gear_change", "horn", "cooldrift01", "cooldrift02", "cooldrift03", "item01", "item02", "item03",
      "wind01", "wind02", "wind03", "countdown", "countdown_go", "pontszamlalas", "amb_cityday", "amb_cityday2",
      "amb_citynight", "amb_epitkezes", "amb_harbour", "amb_termeszet", "fehervillanas", "achievement", "knockout",
      "position_prediction", "lap", "versenyvege", "menu_move", "menu_select", "menu_back", "menu_racestart",
      "menutilt", "fomenusuhog", "terkepsuhog", "menu_atfordul", "menu_closedmap", "menu_unlockpopup",
      "menucarselect", "menube", "menustep"},
     {"sound/menu.ogg", "sound/002.ogg", "sound/003.ogg", "sound/004.ogg", "sound/005.ogg", "sound/006.ogg",
      "sound/007.ogg", "sound/008.ogg"}},
    {"MenuDemo", "sound", {"menu_move", "menu_select"}, {"music/menu.ogg"}},
    // The small modules start the sound system on their folder but play nothing.
    {"Modules", "modules/Sound", {}, {}},
};

// Levels of the mixed output (full scale 1): a cue's peak and a piece of music's root mean
// square, each above -26 dB.
constexpr float CUE_PEAK = 0.05f;
constexpr float MUSIC_LEVEL = 0.05f;
// A piece of music stays a short loop at a low quality: the repository keeps them all.
constexpr uintmax_t MUSIC_BYTES = 160 * 1024;

float rootMeanSquare(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float v : samples)
        sum += double(v) * v;
    return samples.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / samples.size()));
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

uint32_t u32(const std::string& bytes, size_t at)
{
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i)
        v = v << 8 | static_cast<uint8_t>(bytes[at + i]);
    return v;
}

uint16_t u16(const std::string& bytes, size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

class SampleSounds : public SoundSystemTest, public ::testing::WithParamInterface<tGameSounds> {
protected:
    void SetUp() override
    {
        SoundSystemTest::SetUp();
        const char* source = std::getenv("KV_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "KV_SOURCE_DIR";
        folder = std::filesystem::path(source) / "data" / GetParam().folder;
        ASSERT_TRUE(std::filesystem::is_directory(folder)) << folder;
        // A copy: loading the cue file writes its scrambled twin beside it.
        std::filesystem::copy(folder, env.tmp.path, std::filesystem::copy_options::recursive);
        std::filesystem::remove(env.tmp / "sound.xml.bin");
        start();
    }

    void expectCleanLog()
    {
        for (const char* message : {"Could not load file", "WAV File Error", "Sound config load failed",
                                    "Header not found", "Could not open file", "Could not read Ogg", "ASSERT"})
            EXPECT_EQ(env.log.count(message), 0) << message << "\n" << env.log.all();
    }

    std::filesystem::path folder;
};

TEST_P(SampleSounds, TheCueFileHoldsEveryCueTheGamePlaysEachOfThemHeard)
{
    const tGameSounds& game = GetParam();
    EXPECT_TRUE(sound->xmlLoader->loaded);
    EXPECT_EQ(sound->xmlLoader->cues.size(), game.cues.size());
    for (const std::string& cue : game.cues) {
        SCOPED_TRACE(cue);
        const cSoundXmlLoader::tCue* entry = sound->xmlLoader->find(cue.c_str());
        ASSERT_NE(entry, nullptr);
        // The wave is the cue's own: a cue naming another reports an assertion at every play.
        EXPECT_TRUE(entry->randomNames.empty());
        ISoundInstance* instance = sound->createSoundInstance(cue.c_str());
        ASSERT_NE(instance, nullptr);
        instance->play(false);
        EXPECT_GT(peak(render(44100 / 4)), CUE_PEAK);
        sound->releaseSoundInstance(instance);
    }
    expectCleanLog();
}

TEST_P(SampleSounds, EveryWaveIsAShortPlainMonoPcmFileOfACue)
{
    const tGameSounds& game = GetParam();
    const std::set<std::string> cues(game.cues.begin(), game.cues.end());
    size_t waves = 0;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        if (entry.path().extension() != ".wav")
            continue;
        SCOPED_TRACE(entry.path().filename().string());
        ++waves;
        EXPECT_TRUE(cues.count(entry.path().stem().string())) << "a wave no cue plays";
        const std::string bytes = readFile(entry.path());
        ASSERT_GE(bytes.size(), 44u);
        EXPECT_EQ(bytes.substr(0, 4), "RIFF");
        EXPECT_EQ(u32(bytes, 4), bytes.size() - 8);
        EXPECT_EQ(bytes.substr(8, 8), "WAVEfmt ");
        EXPECT_EQ(u32(bytes, 16), 16u) << "format chunk size";
        EXPECT_EQ(u16(bytes, 20), 1) << "PCM";
        EXPECT_EQ(u16(bytes, 22), 1) << "mono";
        const uint32_t rate = u32(bytes, 24);
        EXPECT_TRUE(rate == 22050 || rate == 44100) << rate;
        EXPECT_EQ(u32(bytes, 28), rate * 2);
        EXPECT_EQ(u16(bytes, 32), 2);
        EXPECT_EQ(u16(bytes, 34), 16);
        EXPECT_EQ(bytes.substr(36, 4), "data");
        EXPECT_EQ(u32(bytes, 40), bytes.size() - 44);
        EXPECT_LE(bytes.size() - 44, size_t(rate) * 2 * 2) << "longer than two seconds";
    }
    EXPECT_EQ(waves, game.cues.size());
}

TEST_P(SampleSounds, EveryPieceOfMusicTheGamePlaysIsHeard)
{
    const tGameSounds& game = GetParam();
    for (const std::string& track : game.music) {
        SCOPED_TRACE(track);
        ASSERT_TRUE(std::filesystem::exists(folder / track));
        EXPECT_LE(std::filesystem::file_size(folder / track), MUSIC_BYTES);
        sound->playMusic(track.c_str(), false);
        EXPECT_GT(rootMeanSquare(render(44100)), MUSIC_LEVEL);
        sound->stopMusic();
    }
    expectCleanLog();
}

INSTANTIATE_TEST_SUITE_P(Games, SampleSounds, ::testing::ValuesIn(GAMES),
                         [](const ::testing::TestParamInfo<tGameSounds>& info) { return std::string(info.param.name); });

} // namespace
