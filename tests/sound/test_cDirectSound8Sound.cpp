/*
 * Checks the sound system from outside and inside: what reaches a loopback device, which volume
 * and frequency its buffers hold, and what it logs. Two plain arithmetic tests come first, since
 * gains and pitches pass through those two conversions before they reach a buffer. Most tests then
 * write their files, call start(), play a sound or make an instance, and render frames, which is
 * what moves playback on. Volumes are compared in hundredths of a decibel and peaks as fractions
 * of full scale. The last tests do without the fixture: one runs with no device at all, the other
 * installs and removes the whole module.
 */
#include "soundSystemFixture.h"

#include "engine/sound/soundModule.h"

#include <cfenv>
#include <cmath>
#include <fstream>
#include <iterator>
#include <limits>

using namespace soundSignals;

namespace {

// One cue with three changes, each mapping an input range to an output range. Speed 0 to 100 gives
// pitch 0 to 1, so speed 50 gives 0.5. The force and time changes have equal input bounds, a range
// of zero width that leaves nothing to interpolate over. The cue's own volume of 0.5 halves the
// peak of whatever wave it plays.
const char* const ENGINE_CUES = "<?xml version=\"1.0\"?>\n"
                                "<sound version=\"1.0\">\n"
                                "<cue name=\"engine\">\n"
                                "<volume=0.5 />\n"
                                "<random name=\"tone\" />\n"
                                "<change funciton=\"engine\">\n"
                                "<speed min=0 max=100 />\n"
                                "<pitch min=0 max=1 />\n"
                                "</change>\n"
                                "<change funciton=\"flat\">\n"
                                "<force min=5 max=5 />\n"
                                "<volume min=0 max=1 />\n"
                                "</change>\n"
                                "<change funciton=\"stuck\">\n"
                                "<time min=2 max=2 />\n"
                                "<pitch min=0 max=1 />\n"
                                "</change>\n"
                                "</cue>\n"
                                "</sound>\n";

// Starts at 1, which no buffer volume can be since 0 is the loudest: a query that writes nothing
// cannot pass for a real answer.
int32_t bufferVolume(platform::tSoundBuffer* buffer)
{
    int32_t volume = 1;
    platform::getSoundBufferVolume(buffer, volume);
    return volume;
}

// Starts at 0, a value none of the tests expects from a playing buffer, so a query that writes
// nothing shows.
uint32_t bufferFrequency(platform::tSoundBuffer* buffer)
{
    uint32_t frequency = 0;
    platform::getSoundBufferFrequency(buffer, frequency);
    return frequency;
}

TEST(SoundArithmetic, GainToHundredthsOfADecibel)
{
    // The result is 2000 * log10(gain), cut toward zero and held between -10000 and 0. Gain 0.4
    // gives -795.88 and so -795, not -796; gain 2 would be +602 and is held at 0; 1e-6 would be
    // -12000 and is held at -10000. Zero, negative and NaN gains count as silence.
    const struct {
        float gain;
        int32_t volume;
    } cases[] = {{1.0f, 0},        {0.5f, -602},    {0.4f, -795},   {0.1f, -2000},
                 {0.0f, -10000},   {2.0f, 0},       {-1.0f, -10000}, {std::numeric_limits<float>::quiet_NaN(), -10000},
                 {1e-6f, -10000},  {0.25f, -1204}};
    for (const auto& c : cases)
        EXPECT_EQ(cDirectSound8Sound::attenuation(c.gain), c.volume) << c.gain;
}

// The crash report traps floating-point faults; a fade to silence must not raise one.
TEST(SoundArithmetic, SilenceRaisesNoFloatingPointFault)
{
    // These are the gains where a plain logarithm would fault: log10 of zero raises a division by
    // zero and log10 of a negative number an invalid operation. The smallest denormal and 1e-5 are
    // positive but already at the floor, 2000 * -5 being -10000.
    const float gains[] = {0.0f, -0.0f, -1.0f, std::numeric_limits<float>::quiet_NaN(),
                           std::numeric_limits<float>::denorm_min(), 1e-5f};
    for (float gain : gains) {
        // The exception flags are sticky, so they are cleared before each gain; otherwise one
        // fault would be blamed on every gain after it.
        std::feclearexcept(FE_ALL_EXCEPT);
        EXPECT_EQ(cDirectSound8Sound::attenuation(gain), -10000) << gain;
        EXPECT_FALSE(std::fetestexcept(FE_DIVBYZERO | FE_INVALID | FE_UNDERFLOW)) << gain;
    }
    // Leaves no flag raised here for the tests that run later in the same process.
    std::feclearexcept(FE_ALL_EXCEPT);
}

TEST(SoundArithmetic, PitchToFrequencyAround44100)
{
    // The frequency is (1 + pitch) * 44100, held between 100 and 200000: 0.1 gives 48510, -0.999
    // gives 44.1 and so 100, 5 gives 264600 and so 200000. Pitch 0 is the exception and gives 0,
    // which DirectSound takes as the buffer's own rate. NaN ends at the lower bound.
    const struct {
        float pitch;
        uint32_t frequency;
    } cases[] = {{0.0f, 0},          {-0.5f, 22050},  {1.0f, 88200}, {-1.0f, 100},  {-0.999f, 100},
                 {5.0f, 200000},    {0.1f, 48510},   {std::numeric_limits<float>::quiet_NaN(), 100}};
    for (const auto& c : cases)
        EXPECT_EQ(cDirectSound8SoundInstance::pitchToFrequency(c.pitch), c.frequency) << c.pitch;
}

// Adds a common set of files to the fixture: the cue file, and sine waves of 441 Hz that differ in
// length and channels. It does not call start(), so a test can still write or replace files before
// the system reads them.
class SoundSystem : public SoundSystemTest {
protected:
    void SetUp() override
    {
        SoundSystemTest::SetUp();
        write("sound.xml", ENGINE_CUES);
        // The waves have an amplitude of 0.5, the figure behind the expected peaks below. Their
        // lengths matter too: tests render past the end of the short ones, and rely on the
        // two-second one still playing.
        write("tone.wav", waveFile(sine(441.0, 1.0), 2));
        write("long.wav", waveFile(sine(441.0, 2.0), 2));
        write("short.wav", waveFile(sine(441.0, 0.05), 2));
        write("mono.wav", waveFile(sine(441.0, 0.5, 1), 1));
    }
};

TEST_F(SoundSystem, CuePlaysItsToneAtItsVolumeAndPitch)
{
    start();
    ISoundInstance* instance = sound->createSoundInstance("engine");
    ASSERT_NE(instance, nullptr);
    instance->play(true);
    // A cue with random names keeps the wave it was made with.
    EXPECT_TRUE(env.log.contains("ASSERT cue->nRandom() == 0"));
    // 8820 frames are 0.2 seconds. The peak is the wave's 0.5 times the cue's 0.5, and the pitch
    // is still untouched, so the tone is heard at its own 441 Hz.
    std::vector<float> out = render(8820);
    EXPECT_NEAR(peak(out, 0, 1000), 0.25f, 0.005f);
    EXPECT_NEAR(frequency(out, 0, 100), 441.0, 2.0);

    // Speed 150 is held at 100, the top of the range: pitch 1, twice the rate.
    instance->setChangeParameter(ISoundInstance::INPUT_SPEED, 150.0f);
    auto* ds = static_cast<cDirectSound8SoundInstance*>(instance);
    EXPECT_EQ(bufferFrequency(ds->soundBuffer), 88200u);
    out = render(8820);
    // Twice the playback rate doubles the tone to 882 Hz, while the peak stays: a pitch change
    // must not touch the volume.
    EXPECT_NEAR(frequency(out, 0, 1000), 882.0, 4.0);
    EXPECT_NEAR(peak(out, 0, 1000), 0.25f, 0.005f);
    sound->releaseSoundInstance(instance);
}

TEST_F(SoundSystem, EqualInputBoundsGiveTheLowestVolumeAndFrequency)
{
    start();
    auto* instance = static_cast<cDirectSound8SoundInstance*>(sound->createSoundInstance("engine"));
    ASSERT_NE(instance, nullptr);
    // The force equals both bounds and the time below lies under both of its own. Either way the
    // outcome is the low end: gain 0 gives -10000, and the frequency drops to the lowest allowed,
    // 100.
    instance->setChangeParameter(ISoundInstance::INPUT_FORCE, 5.0f);
    EXPECT_EQ(bufferVolume(instance->soundBuffer), -10000);
    instance->setChangeParameter(ISoundInstance::INPUT_TIME, 1.0f);
    EXPECT_EQ(bufferFrequency(instance->soundBuffer), 100u);
    // No change of the rpm kind: nothing happens.
    instance->setChangeParameter(ISoundInstance::INPUT_RPM, 1.0f);
    EXPECT_EQ(bufferFrequency(instance->soundBuffer), 100u);
    sound->releaseSoundInstance(instance);
}

TEST_F(SoundSystem, SeventeenthOneShotFindsNoFreeSlot)
{
    // Nothing is rendered between the calls, so no sound can end and free its slot. The search
    // starts one past ringIndex: sixteen calls fill slots 1 to 15 and then 0, and the seventeenth
    // finds all of them busy.
    start();
    for (int i = 0; i < 17; ++i)
        sound->playSound("long");
    EXPECT_EQ(env.log.count("No free instance slot found!"), 1);
    for (int slot = 0; slot < cDirectSound8Sound::RING_SIZE; ++slot)
        EXPECT_NE(sound->ring[slot], nullptr) << slot;
    // The refused call leaves the index where the sixteenth put it, so the next search starts at
    // slot 1 again.
    EXPECT_EQ(sound->ringIndex, 0);
    // Sixteen of the tone in phase, each at full amplitude 0.5.
    EXPECT_NEAR(peak(render(4410), 0, 500), 8.0f, 0.1f);

    // Once they have ended, the slot after the last one used is taken again.
    render(2 * RATE);
    sound->playSound("long");
    EXPECT_EQ(sound->ringIndex, 1);
    EXPECT_NE(sound->ring[1], nullptr);
    EXPECT_NEAR(peak(render(4410), 0, 500), 0.5f, 0.01f);
    EXPECT_EQ(env.log.count("No free instance slot found!"), 1);
}

TEST_F(SoundSystem, SlotUsedLastIsNotLookedAtEvenWhenItHasEnded)
{
    // Fifteen long sounds take slots 1 to 15, and the short one takes slot 0, which makes it the
    // slot used last.
    start();
    for (int i = 0; i < 15; ++i)
        sound->playSound("long");
    sound->playSound("short");
    EXPECT_EQ(sound->ringIndex, 0);
    // Half a second outlasts the short sound of 0.05 seconds but not the long ones, so slot 0 is
    // the one slot whose sound has ended.
    render(RATE / 2);
    uint32_t status = 1;
    platform::getSoundBufferStatus(sound->ring[0], status);
    EXPECT_EQ(status, 0u);
    // The search runs from slot 1 to slot 15 and stops before slot 0, so this call is refused
    // although slot 0 has ended.
    sound->playSound("long");
    EXPECT_EQ(env.log.count("No free instance slot found!"), 1);
}

TEST_F(SoundSystem, OneShotsPlayAtTheFxAndGlobalVolume)
{
    start();
    sound->setVolume(0.5f, ISound::VOLUME_FX, nullptr);
    sound->setVolume(0.5f, ISound::VOLUME_GLOBAL, nullptr);
    sound->playSound("tone");
    // The first one-shot lands in slot 1, because the index starts at 0 and the search begins one
    // after it.
    ASSERT_NE(sound->ring[1], nullptr);
    // The two volumes multiply: 0.5 * 0.5 is 0.25, or -1204, and the wave's peak of 0.5 becomes
    // 0.125.
    EXPECT_EQ(bufferVolume(sound->ring[1]), -1204);
    EXPECT_NEAR(peak(render(4410), 0, 500), 0.125f, 0.003f);
}

// Reads a wave file kept with the test data. A file that cannot be opened gives an empty string
// and no error here; the case that uses it then fails.
std::string waveFixture(const std::string& name)
{
    std::ifstream in(std::string(KV_TEST_DATA_DIR) + "/fixtures/waves/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Valid files play whatever chunks they carry; what cannot play is refused naming the file.
TEST_F(SoundSystem, WaveFilesAreReadByTheirChunksAndRefusedByName)
{
    // Extra RIFF chunks are built by hand: a four-letter id, a 32-bit size and the content. The
    // sizes 4 and 6 are even, so neither chunk needs the padding byte that RIFF asks for after an
    // odd one.
    std::string list = "LIST";
    putU32(list, 4);
    list += "INFO";
    std::string junk = "JUNK";
    putU32(junk, 6);
    junk.append(6, '\0');
    // The plain file starts with 12 bytes of RIFF header and 24 bytes of format chunk, so its data
    // chunk begins at byte 36. Cutting at 12 puts the junk before the format, and keeping just 36
    // bytes leaves a file without data.
    const std::string tone = waveFile(sine(441.0, 0.1), 2, RATE);
    const struct {
        const char* name;
        std::string bytes;
        const char* refusal;   // what the log says after "WAV File Error! <file>", or NULL: it plays
    } cases[] = {
        {"listed", waveFile(sine(441.0, 0.1), 2, RATE, 0, list), nullptr},
        {"junk", waveFile(sine(441.0, 0.1), 2, RATE, 0, junk), nullptr},
        {"extended", waveFile(sine(441.0, 0.1), 2, RATE, 2), nullptr},
        {"both", waveFile(sine(441.0, 0.1), 2, RATE, 2, list), nullptr},
        {"junkfirst", tone.substr(0, 12) + junk + tone.substr(12), nullptr},
        {"pcm8", waveFixture("pcm8.wav"), nullptr},
        {"rifx", "RIFX" + tone.substr(4), ""},
        {"nodata", tone.substr(0, 36), ""},
        {"float", waveFixture("float.wav"), ": not supported: IEEE float, 32 bits, 1 channels"},
        {"pcm24", waveFixture("pcm24.wav"), ": not supported: extensible, PCM, 24 bits, 1 channels"},
        {"quad16", waveFixture("quad16.wav"), ": not supported: 4 channels"},
    };
    for (const auto& c : cases)
        write(std::string(c.name) + ".wav", c.bytes);
    start();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cache grows from case to case, so each case is judged by the change in size: one
        // more entry for a file that plays, none for a refused one.
        const size_t cached = sound->waveCache.size();
        sound->playSound(c.name);
        const std::string path = env.tmp / (std::string(c.name) + ".wav");
        if (c.refusal) {
            // The match runs to the end of the line, so an empty refusal means the log gives the
            // file name and no reason after it.
            EXPECT_EQ(env.log.count("WAV File Error! <" + path + ">" + c.refusal + "\n"), 1) << env.log.all();
            EXPECT_EQ(sound->waveCache.size(), cached);
        } else {
            EXPECT_EQ(sound->waveCache.size(), cached + 1);
            EXPECT_FALSE(env.log.contains(path)) << env.log.all();
        }
    }
    sound->playSound("missing");
    EXPECT_TRUE(env.log.contains("Could not load file: <" + (env.tmp / "missing.wav") + ">"));
}

TEST_F(SoundSystem, WaveFilesLoadOnceAndFailuresAreNotRemembered)
{
    write("rifx.wav", "RIFX" + waveFile(sine(441.0, 0.1), 2, RATE).substr(4));
    start();
    // Two attempts give two errors: the refused file is read again each time and leaves no cache
    // entry. The missing file is reported in other words and does not add to this count.
    sound->playSound("rifx");
    sound->playSound("rifx");
    sound->playSound("missing");
    EXPECT_EQ(env.log.count("WAV File Error!"), 2);
    EXPECT_TRUE(sound->waveCache.empty());

    sound->playSound("tone");
    sound->playSound("tone");
    sound->playSound("TONE");
    // Names are compared as written: two entries for the same file.
    ASSERT_EQ(sound->waveCache.size(), 2u);
    EXPECT_EQ(sound->waveCache[0].name, "tone");
    EXPECT_EQ(sound->waveCache[1].name, "TONE");
}

TEST_F(SoundSystem, DataSizeBeyondTheFilePlaysWhatTheFileHolds)
{
    std::string bytes = waveFile(sine(441.0, 0.5), 2);
    // Byte 40 holds the size of the data chunk, after 36 bytes of headers and the four letters of
    // its id. The claimed size is close to 4 GB, for half a second of sound.
    const uint32_t claimed = 0xFFFFFF00;
    std::memcpy(bytes.data() + 40, &claimed, 4);
    write("cut.wav", bytes);
    start();
    sound->playSound("cut");
    ASSERT_NE(sound->ring[1], nullptr);
    EXPECT_TRUE(env.log.contains("is larger than"));
    EXPECT_NEAR(peak(render(4410), 0, 500), 0.5f, 0.01f);
}

TEST_F(SoundSystem, MonoWavePlaysAtItsRateWithThe3DFlags)
{
    start();
    sound->playSound("mono");
    ASSERT_EQ(sound->waveCache.size(), 1u);
    // The mono wave's flags are the stereo wave's plus the two bits 0x10 and 0x20000. The buffer
    // in the ring must carry the same flags as the master in the cache.
    EXPECT_EQ(platform::getSoundBufferFlags(sound->waveCache[0].master), 0x280BAu);
    EXPECT_EQ(platform::getSoundBufferFlags(sound->ring[1]), 0x280BAu);
    EXPECT_NEAR(frequency(render(8820), 0, 100), 441.0, 2.0);
    sound->playSound("tone");
    EXPECT_EQ(platform::getSoundBufferFlags(sound->waveCache[1].master), 0x80AAu);
}

TEST_F(SoundSystem, GlobalVolumeReappliesFxAndMusic)
{
    start();
    auto* instance = static_cast<cDirectSound8SoundInstance*>(sound->createSoundInstance("tone"));
    ASSERT_NE(instance, nullptr);
    sound->setVolume(0.8f, ISound::VOLUME_MUSIC, nullptr);
    sound->setVolume(0.5f, ISound::VOLUME_GLOBAL, nullptr);
    // Each buffer gets the product of its own channel and the global volume: music 0.8 * 0.5 is
    // 0.4, or -795, and effects 1 * 0.5 is -602. Setting effects to 0.5 as well brings them to
    // 0.25, or -1204.
    EXPECT_EQ(bufferVolume(sound->musicBuffer), -795);
    EXPECT_EQ(bufferVolume(instance->soundBuffer), -602);
    sound->setVolume(0.5f, ISound::VOLUME_FX, nullptr);
    EXPECT_EQ(bufferVolume(instance->soundBuffer), -1204);
    // What is read back is the value that was set, not the product given to the buffers.
    EXPECT_EQ(sound->getVolume(ISound::VOLUME_GLOBAL, nullptr), 0.5f);
    EXPECT_EQ(sound->getVolume(ISound::VOLUME_MUSIC, nullptr), 0.8f);
    sound->releaseSoundInstance(instance);
}

TEST_F(SoundSystem, UserDefinedChannelIsNotSupported)
{
    start();
    EXPECT_EQ(sound->getVolume(ISound::VOLUME_USER_DEFINED, "Nitro"), 0.0f);
    EXPECT_EQ(env.log.count("not supported"), 1);
    sound->setVolume(0.3f, ISound::VOLUME_USER_DEFINED, nullptr);
    EXPECT_TRUE(env.log.contains("ASSERT userDefinedName != NULL"));
    EXPECT_EQ(env.log.count("not supported"), 2);
    // 7 stands for no channel the system keeps, so the effects volume has to stay at 1.
    sound->setVolume(0.3f, 7, nullptr);
    EXPECT_EQ(sound->getVolume(ISound::VOLUME_FX, nullptr), 1.0f);
    EXPECT_EQ(sound->getGlobalVariableIndex("x"), 0xFFFF);
    sound->setListener(nullptr);
    sound->setGlobalVariableByName("x", 1.0f);
    sound->setGlobalVariableByIndex(0, 1.0f);
    // The count runs over the whole test: two lines come from the user-defined volume calls above
    // and three from the calls after them.
    EXPECT_EQ(env.log.count("not supported"), 5);
}

// A race hands the camera to the listener every frame: the unimplemented setter is reported
// once, not once a frame.
TEST_F(SoundSystem, TheListenerSetterIsReportedOnce)
{
    start();
    for (int frame = 0; frame < 100; ++frame)
        sound->setListener(nullptr);
    EXPECT_EQ(env.log.count("ASSERT setListener: positioned (3-D) sound is not supported"), 1);
}

TEST_F(SoundSystem, VolumeSetBeforeInitIsLost)
{
    // The call comes before start(), and even the read straight after it gives the default of 1.
    sound->setVolume(0.3f, ISound::VOLUME_FX, nullptr);
    EXPECT_EQ(sound->getVolume(ISound::VOLUME_FX, nullptr), 1.0f);
    start();
    // The folder has to be chosen before init(); a later call is met by an assertion in the log.
    sound->setSoundDirectory("elsewhere");
    EXPECT_TRUE(env.log.contains("ASSERT !soundSystemInitialized"));
}

TEST_F(SoundSystem, InstanceStatesAndRelease)
{
    start();
    ISoundInstance* instance = sound->createSoundInstance("tone");
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->getState(), ISoundInstance::STATE_STOPPED);
    instance->play(false);
    EXPECT_EQ(instance->getState(), ISoundInstance::STATE_PLAYING);
    render(4410);
    instance->pause(true);
    EXPECT_EQ(instance->getState(), ISoundInstance::STATE_PAUSED);
    // A paused sound must add nothing at all to the output, so the peak is compared with exact
    // zero.
    EXPECT_EQ(peak(render(1000)), 0.0f);
    instance->pause(false);
    EXPECT_EQ(instance->getState(), ISoundInstance::STATE_PLAYING);
    instance->stop();
    EXPECT_EQ(instance->getState(), ISoundInstance::STATE_STOPPED);
    // Played once to its end: stopped at the start again.
    instance->play(false);
    // The tone lasts one second; the 100 frames more take playback past its end, where the state
    // changes without a call to stop().
    render(RATE + 100);
    EXPECT_EQ(instance->getState(), ISoundInstance::STATE_STOPPED);

    const float where[3] = {1.0f, 2.0f, 3.0f};
    // Playing at a position and setting one share a single report, so the two calls together leave
    // one line in the log.
    instance->play(where, true);
    instance->setPosition(where);
    EXPECT_EQ(env.log.count("ASSERT setPosition: positioned (3-D) sound is not supported"), 1);
    EXPECT_EQ(instance->getVariableIndex("x"), 0xFFFF);

    sound->releaseSoundInstance(instance);
    EXPECT_TRUE(sound->instances.empty());
    // The list is already empty, so the same pointer is released a second time and then null.
    // Neither call has a check of its own; they have to return and do nothing.
    sound->releaseSoundInstance(instance);
    sound->releaseSoundInstance(nullptr);
}

TEST_F(SoundSystem, InstanceOfAWaveWithoutACueAndOfNothing)
{
    start();
    auto* instance = static_cast<cDirectSound8SoundInstance*>(sound->createSoundInstance("tone"));
    ASSERT_NE(instance, nullptr);
    EXPECT_EQ(instance->cue, nullptr);
    // Without a cue there are no changes to look up, so the speed has no effect and the buffer
    // keeps the wave's own rate.
    instance->setChangeParameter(ISoundInstance::INPUT_SPEED, 50.0f);
    EXPECT_EQ(bufferFrequency(instance->soundBuffer), 44100u);
    EXPECT_EQ(sound->createSoundInstance("nothing"), nullptr);
    EXPECT_TRUE(env.log.contains("nothing.wav"));
    // The failed request must not leave an entry behind: the one instance in the list is the
    // tone's.
    EXPECT_EQ(sound->instances.size(), 1u);
    sound->releaseSoundInstance(instance);
}

TEST_F(SoundSystem, ReloadGivesInstancesTheirCuesAnew)
{
    start();
    auto* instance = static_cast<cDirectSound8SoundInstance*>(sound->createSoundInstance("engine"));
    ASSERT_NE(instance, nullptr);
    instance->play(true);
    EXPECT_EQ(bufferVolume(instance->soundBuffer), -602);
    std::string cues = ENGINE_CUES;
    // The searched text is exactly 14 characters long and its replacement as well, so the rest of
    // the cue file stays as it was.
    cues.replace(cues.find("<volume=0.5 />"), 14, "<volume=0.1 />");
    write("sound.xml", cues);
    sound->reloadSoundConfig();
    // The instance must have been linked to a cue again, and its buffer must follow without
    // another play(): 0.1 gives -2000 in place of -602.
    ASSERT_NE(instance->cue, nullptr);
    EXPECT_FLOAT_EQ(instance->cue->volume, 0.1f);
    EXPECT_EQ(bufferVolume(instance->soundBuffer), -2000);
    sound->releaseSoundInstance(instance);
}

TEST_F(SoundSystem, InstancesKeepTheirCuesAcrossARestart)
{
    start();
    ISoundInstance* instance = sound->createSoundInstance("engine");
    ASSERT_NE(instance, nullptr);
    sound->deinit();
    // The cue file is read again and its cues appended; the instance's cue stays where it was.
    start();
    EXPECT_TRUE(env.log.contains("ASSERT sourceFilename == NULL"));
    instance->setChangeParameter(ISoundInstance::INPUT_SPEED, 50.0f);
    // Speed 50 is half of the range, so pitch 0.5 and 1.5 * 44100 = 66150. The instance made
    // before the restart still reaches both its cue and its buffer.
    EXPECT_EQ(bufferFrequency(static_cast<cDirectSound8SoundInstance*>(instance)->soundBuffer), 66150u);
    sound->releaseSoundInstance(instance);
}

TEST_F(SoundSystem, ResolveAnswersChangedAndInsertDoesNothing)
{
    // start() is not called here: these answers have to hold before init() as well.
    EXPECT_TRUE(sound->resolve());
    EXPECT_TRUE(sound->isValid());
    sound->insert(nullptr, 0);
    sound->remove(nullptr);
    EXPECT_STREQ(sound->getName(), "");
    EXPECT_EQ(sound->classId, ClassID::SOUND);
    EXPECT_EQ(sound->getSoundBank(), nullptr);
}

// Selects an output device that does not exist before the test body builds its sound system,
// because the device is looked for in the constructor. The choice is global to the platform layer,
// so the destructor puts the default device back for later tests.
class NoSoundDevice : public ::testing::Test {
protected:
    NoSoundDevice() { platform::setSoundOutput(platform::SOUND_OUTPUT_SYSTEM, "Kovrane test: no such device"); }
    ~NoSoundDevice() override { platform::setSoundOutput(platform::SOUND_OUTPUT_SYSTEM); }
    cSoundTestKernel env;
};

TEST_F(NoSoundDevice, SystemStartsSilentAfterReportingTheMissingDriver)
{
    env.tmp.write("tone.wav", waveFile(sine(441.0, 0.1), 2));
    cDirectSound8Sound sound;
    env.kernel.instance(ClassID::SOUND) = &sound;
    env.kernel.factory(ClassID::SOUND_INSTANCE) = newDirectSound8SoundInstance;
    // Said once, in a line of its own, without advice about drivers.
    EXPECT_EQ(env.log.count("Sound is off: no audio device was found, the game runs silent"), 1) << env.log.all();
    EXPECT_FALSE(env.log.contains("DirectSound")) << env.log.all();
    EXPECT_FALSE(env.log.contains("sound driver")) << env.log.all();
    // The constructor has already given its one message. Every call from here on must stay quiet,
    // which the comparison with this count checks at the end.
    const size_t reported = env.log.lines.size();

    sound.setSoundDirectory(env.tmp.path.c_str());
    sound.init();
    EXPECT_FALSE(sound.initialized);
    EXPECT_FALSE(cDirectSound8Sound::isMusicThreadRunning());
    sound.playSound("tone");
    EXPECT_EQ(sound.createSoundInstance("tone"), nullptr);
    sound.setVolume(0.2f, ISound::VOLUME_GLOBAL, nullptr);
    // With no device the volume just set is dropped, and the default of 1 is what comes back.
    EXPECT_EQ(sound.getVolume(ISound::VOLUME_GLOBAL, nullptr), 1.0f);
    sound.addMusic("a.ogg");
    sound.playNextMusic();
    sound.playMusic("a.ogg", true);
    sound.stopMusic();
    sound.deinit();
    EXPECT_EQ(env.log.lines.size(), reported) << env.log.all();
    EXPECT_TRUE(sound.waveCache.empty());
    // The system is a local object and goes before the registry does, so its entry is cleared
    // while both still exist.
    env.kernel.instance(ClassID::SOUND) = nullptr;
}

TEST(SoundModule, InstallsTheSystemAndItsInstanceFactory)
{
    // The loopback has to be in place before the module is installed, since installing builds the
    // system and opens its device.
    cLoopbackOutput loopback;
    cSoundTestKernel env;
    installSoundModule();
    auto* sound = dynamic_cast<cDirectSound8Sound*>(env.kernel.get(ClassID::SOUND));
    ASSERT_NE(sound, nullptr);
    EXPECT_NE(sound->device, nullptr);
    IBase* instance = env.kernel.get(ClassID::SOUND_INSTANCE);
    EXPECT_NE(dynamic_cast<cDirectSound8SoundInstance*>(instance), nullptr);
    // The instance came from the factory and belongs to the test, which deletes it. The system
    // itself is left to uninstallSoundModule(), which must clear its entry and both factories.
    delete instance;
    uninstallSoundModule();
    EXPECT_EQ(env.kernel.instance(ClassID::SOUND), nullptr);
    EXPECT_EQ(env.kernel.factory(ClassID::SOUND), nullptr);
    EXPECT_EQ(env.kernel.factory(ClassID::SOUND_INSTANCE), nullptr);
}

} // namespace
