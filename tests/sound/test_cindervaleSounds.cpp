// The racing game's synthesised sounds at their pitch: the engine hum, fed the rpm through its
// cue's change, plays its base tone at idle and up to an octave above it at the top; a tyre's
// fade time takes its squeal down to nothing; the countdown's beeps are held long enough to be
// heard over the engines; a race's loudest moments stay below the mix's top.

#include "soundSystemFixture.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>

using namespace soundSignals;

namespace {

// The hum's base tone (tools/make-sounds.py) and the pitch its rpm change gives at each end.
constexpr double ENGINE_HZ = 64.0;
constexpr double PITCH_AT_IDLE = -0.25;
constexpr double PITCH_AT_TOP = 1.0;

// The strongest repetition of the left channel between the two frequencies, by autocorrelation.
double fundamental(const std::vector<float>& stereo, double lowHz, double highHz)
{
    std::vector<double> left;
    for (size_t i = 0; i < stereo.size(); i += 2)
        left.push_back(stereo[i]);
    const int shortest = static_cast<int>(44100.0 / highHz), longest = static_cast<int>(44100.0 / lowHz);
    double best = -1.0;
    int bestLag = 0;
    for (int lag = shortest; lag <= longest; ++lag) {
        double sum = 0.0;
        for (size_t i = 0; i + lag < left.size(); ++i)
            sum += left[i] * left[i + lag];
        sum /= static_cast<double>(left.size() - lag);
        if (sum > best)
            best = sum, bestLag = lag;
    }
    return bestLag ? 44100.0 / bestLag : 0.0;
}

class CindervaleSounds : public SoundSystemTest {
protected:
    void SetUp() override
    {
        SoundSystemTest::SetUp();
        const char* source = std::getenv("KV_SOURCE_DIR");
        ASSERT_NE(source, nullptr) << "KV_SOURCE_DIR";
        std::filesystem::copy(std::filesystem::path(source) / "data" / "cindervale" / "sound", env.tmp.path,
                              std::filesystem::copy_options::recursive);
        std::filesystem::remove(env.tmp / "sound.xml.bin");
        start();
    }
};

TEST_F(CindervaleSounds, TheEngineHumPlaysItsBaseToneRaisedByTheRpm)
{
    for (const double rpm : {0.0, 0.5, 1.0}) {
        SCOPED_TRACE(rpm);
        ISoundInstance* hum = sound->createSoundInstance("car1_on");
        ASSERT_NE(hum, nullptr);
        hum->setVolume(1.0f);
        hum->play(true);
        hum->setChangeParameter(ISoundInstance::INPUT_RPM, static_cast<float>(rpm));
        render(4410);
        const double pitch = PITCH_AT_IDLE + (PITCH_AT_TOP - PITCH_AT_IDLE) * rpm;
        const double expected = ENGINE_HZ * (1.0 + pitch);
        EXPECT_NEAR(fundamental(render(44100 / 2), expected * 0.75, expected * 1.3), expected, expected * 0.03);
        sound->releaseSoundInstance(hum);
    }
}

TEST_F(CindervaleSounds, ATyresFadeTimeTakesItsSquealDownToNothing)
{
    ISoundInstance* skid = sound->createSoundInstance("skid");
    ASSERT_NE(skid, nullptr);
    skid->setVolume(1.0f);
    skid->play(true);
    EXPECT_GT(peak(render(44100 / 4)), 0.05f);
    skid->setChangeParameter(ISoundInstance::INPUT_TIME, 0.2f);
    render(4410);
    EXPECT_LT(peak(render(44100 / 4)), 0.001f);
    sound->releaseSoundInstance(skid);
}

// The start's 3, 2 and 1 and its START each hold their tone for a fifth of a second and more
// (a click of a few milliseconds is lost under five engines).
TEST_F(CindervaleSounds, TheCountdownsBeepsHoldTheirTone)
{
    for (const auto& [cue, hz] : {std::pair{"countdown", 1000.0}, std::pair{"countdown_go", 2000.0}}) {
        SCOPED_TRACE(cue);
        ISoundInstance* beep = sound->createSoundInstance(cue);
        ASSERT_NE(beep, nullptr);
        beep->setVolume(1.0f);
        beep->play(false);
        const std::vector<float> out = render(44100 / 2);
        std::vector<float> left;
        for (size_t i = 0; i < out.size(); i += 2)
            left.push_back(out[i]);
        // Stretches of 10 ms in which the tone stands at a tenth of full scale or more.
        int held = 0;
        for (size_t at = 0; at + 441 <= left.size(); at += 441)
            held += toneLevel(left.data() + at, 441, hz) > 0.1 ? 1 : 0;
        EXPECT_GE(held, 20);
        sound->releaseSoundInstance(beep);
    }
}

// Every car's engine is heard at the same level, unplaced: at the start five engines rev together
// at the top, in step, under the START beep; racing, the player's car crashes into a wall and a car
// at once, scraping and skidding with the horn held. Neither goes past the mix's top.
TEST_F(CindervaleSounds, AFiveCarRacesLoudestMomentsStayBelowTheMixsTop)
{
    const struct {
        const char* name;
        std::vector<float> rpms;
        std::vector<const char*> loops, shots;
    } moments[] = {
        {"the start", {1.0f, 1.0f, 1.0f, 1.0f, 1.0f}, {}, {"countdown_go"}},
        {"a crash", {0.5f, 0.6f, 0.7f, 0.8f, 0.9f}, {"surlodas", "skid", "horn"}, {"crash_big", "carcar_big"}},
    };
    for (const auto& moment : moments) {
        SCOPED_TRACE(moment.name);
        std::vector<ISoundInstance*> playing;
        const auto start = [&](const char* cue, bool loop, float rpm) {
            ISoundInstance* instance = sound->createSoundInstance(cue);
            ASSERT_NE(instance, nullptr) << cue;
            instance->setVolume(1.0f);
            instance->play(loop);
            if (rpm >= 0.0f)
                instance->setChangeParameter(ISoundInstance::INPUT_RPM, rpm);
            playing.push_back(instance);
        };
        for (const float rpm : moment.rpms)
            for (const char* cue : {"car1_on", "car1_off"})
                start(cue, true, rpm);
        for (const char* cue : moment.loops)
            start(cue, true, -1.0f);
        const float before = peak(render(44100 / 10));
        for (const char* cue : moment.shots)
            start(cue, false, -1.0f);
        EXPECT_LT(std::max(before, peak(render(44100))), 0.95f) << "before the one-shots " << before;
        for (ISoundInstance* instance : playing)
            sound->releaseSoundInstance(instance);
    }
}

} // namespace
