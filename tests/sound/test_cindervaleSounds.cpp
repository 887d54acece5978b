// The racing game's synthesised sounds at their pitch: the engine hum, fed the rpm through its
// cue's change, plays its base tone at idle and up to an octave above it at the top; a tyre's
// fade time takes its squeal down to nothing.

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

} // namespace
