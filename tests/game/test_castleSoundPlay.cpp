// The castle games heard: each played headless on a loopback sound device with its sample
// content. A few seconds into a level its music mixes into the output; with the music turned
// down to nothing the output is silent until the player draws a line and captures, which is
// heard.

#include "brastel2TestSupport.h"
#include "brastel3TestSupport.h"
#include "brastelLevelCopy.h"
#include "brastelTestSupport.h"

#include "engine/game/brastel/cBrastelProfile.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/sound/directsound8/cDirectSound8Sound.h"
#include "engine/sound/soundModule.h"

#include "support/soundSignals.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <thread>

namespace castleSoundPlayTests {

// Levels measured as the root mean square of the mixed output (full scale 1): music and a
// capture's sounds above -40 dB, silence below -60 dB.
constexpr float HEARD = 0.01f;
constexpr float SILENT = 0.001f;

// The sound module installed on a loopback device for as long as it lives: the games find the
// sound system in the class registry, as under the launcher, and nothing reaches a sound card.
// One for each game, as the launcher makes one for each run: the cue file is read once.
class cLoopbackSound {
public:
    cLoopbackSound() { installSoundModule(); }
    ~cLoopbackSound() { uninstallSoundModule(); }

    cDirectSound8Sound* sound() { return static_cast<cDirectSound8Sound*>(gKernel->instance(ClassID::SOUND)); }

    // Mixes the next seconds of output; answers their level.
    float level(float seconds)
    {
        const std::vector<float> out = soundSignals::render(sound()->device, static_cast<int>(seconds * 44100));
        double sum = 0.0;
        for (float v : out)
            sum += double(v) * v;
        return out.empty() ? 0.0f : static_cast<float>(std::sqrt(sum / out.size()));
    }

    // Waits (for at most five seconds) until a fading change of music has ended on the music thread.
    static bool fadeDone()
    {
        for (int i = 0; i < 500 && cDirectSound8Sound::isMusicChangeRequested(); ++i)
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        return !cDirectSound8Sound::isMusicChangeRequested();
    }

private:
    soundSignals::cLoopbackOutput loopback;
};

// Silence while the player stands on the edge; then the Up key held walks a line across the
// field, and its capture is heard.
template <class tPlayer, class tEngine, class tGame>
void expectOnlyTheCaptureHeard(tEngine& engine, tGame& game, cLoopbackSound& output)
{
    output.level(0.5f);
    EXPECT_LT(output.level(1.0f), SILENT) << "before the capture";
    ASSERT_TRUE(engine.hold(game, &tPlayer::keyUp, [](tPlayer& me) { return me.playerCapturedState != 0; }))
        << engine.log.all();
    EXPECT_GT(output.level(0.5f), HEARD) << "at the capture";
}

void expectNoSoundFaults(const cCaptureLog& log)
{
    EXPECT_EQ(log.count("Could not load file"), 0) << log.all();
    EXPECT_EQ(log.count("Could not open file"), 0) << log.all();
    EXPECT_EQ(log.count("ASSERT"), 0) << log.all();
}

void createBrastelPlayer(uint8_t musicVolume)
{
    std::filesystem::remove("profiles.dat");
    cBrastelProfile setup;
    setup.load("profiles.dat");
    setup.createProfile("Tester", cBrastelProfile::GENDER_MALE);
    setup.setMusicVolume(musicVolume);
}

using BrastelSound = brasteltest::cBrastelEngineTest;

TEST_F(BrastelSound, TheLevelsMusicAndACaptureAreHeard)
{
    using namespace brasteltest;
    {
        cLoopbackSound output;
        createBrastelPlayer(60);
        cBrastel game;
        game.init("kovrane -loadLevel levels/level01_1.kvl", engine.perspective, engine.view);
        engine.passes(2);
        ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
        // The level fades its music in on the music thread.
        ASSERT_TRUE(output.fadeDone());
        engine.passes(10);
        EXPECT_GT(output.level(2.0f), HEARD) << "music";
    }
    {
        // The music at nothing: a capture alone makes the sound (the castle's towers, which
        // would shoot at the line, taken out of the copy).
        cLoopbackSound output;
        createBrastelPlayer(0);
        ASSERT_TRUE(removeMonstersFrom("levels/level01_1.kvl"));
        cBrastel game;
        game.init("kovrane -loadLevel levels/level01_1.kvl", engine.perspective, engine.view);
        engine.passes(2);
        closeDescriptions(engine, game);
        engine.stopDrawing(game);
        ASSERT_TRUE(output.fadeDone());
        expectOnlyTheCaptureHeard<tPlayer>(engine, game, output);
    }
    expectNoSoundFaults(engine.log);
}

void createBrastel2Player(uint8_t musicVolume)
{
    std::filesystem::remove("profiles.dat");
    cBrastel2Profile setup;
    setup.load("profiles.dat");
    setup.createProfile("Tester", IBrastel2Profile::GENDER_FEMALE);
    setup.setMusicVolume(musicVolume);
}

using Brastel2Sound = brastel2test::cBrastel2EngineTest;

TEST_F(Brastel2Sound, TheLevelsMusicAndACaptureAreHeard)
{
    using namespace brastel2test;
    using tPlayer = tBrastel2PlayerControlScriptData;
    const char* level = "kovrane -loadLevel \"levels/green/12/green_level_12.kvl\"";
    {
        cLoopbackSound output;
        createBrastel2Player(60);
        cBrastel2 game;
        game.init(level, engine.perspective, engine.view);
        engine.passes(10);
        ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
        EXPECT_GT(output.level(2.0f), HEARD) << "music";
    }
    {
        // The music at nothing: the walk along the line and its capture make the sound.
        cLoopbackSound output;
        createBrastel2Player(0);
        cBrastel2 game;
        game.init(level, engine.perspective, engine.view);
        engine.passes(2);
        engine.stopDrawing(game);
        // The castle's tower is heard when it shoots at the line.
        silenceTowers(game);
        ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
        expectOnlyTheCaptureHeard<tPlayer>(engine, game, output);
    }
    expectNoSoundFaults(engine.log);
}

using Brastel3Sound = brastel3test::cBrastel3EngineTest;

TEST_F(Brastel3Sound, TheLevelsMusicAndACaptureAreHeard)
{
    using namespace brastel3test;
    {
        cLoopbackSound output;
        cBrastel3 game;
        game.init("kovrane", engine.perspective, engine.view);
        engine.passes(10);
        ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
        EXPECT_GT(output.level(2.0f), HEARD) << "music";
    }
    {
        // The music at nothing, also the volume a win puts back: a capture alone makes the sound.
        cLoopbackSound output;
        cBrastel3 game;
        game.init("kovrane", engine.perspective, engine.view);
        engine.passes(2);
        ASSERT_NE(levelRules(game), nullptr) << engine.log.all();
        levelRules(game)->originalMusicVolume = 0.0f;
        output.sound()->setVolume(0.0f, ISound::VOLUME_MUSIC, nullptr);
        expectOnlyTheCaptureHeard<tPlayer>(engine, game, output);
    }
    expectNoSoundFaults(engine.log);
}

} // namespace castleSoundPlayTests
