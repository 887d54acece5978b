/*
 * Checks streamed music by encoding sine tones to Ogg Vorbis, playing them through the sound
 * system and comparing the rendered output with a separate decode or with the expected pitch.
 * Rendering moves playback on, while a music thread refills the two halves of the looping buffer,
 * so tests wait for that thread with waitFor() before they rely on its work. Other tests cover
 * track lists, refused files, track changes during a refill, and shutdown. The fade is tested
 * twice: through the music thread, and tick by tick against a recorder that stands in for the
 * sound system.
 */
#include "soundSystemFixture.h"

#include "engine/sound/cMusicFade.h"
#include "engine/sound/vorbisCallbacks.h"

#include "support/cNullSound.h"
#include "support/oggEncoder.h"

#include <vorbis/vorbisfile.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

using namespace soundSignals;

namespace {

// A frame is four bytes, two channels of 16-bit samples; buffer positions are in bytes, lengths
// rendered here in frames.
constexpr int HALF_FRAMES = cDirectSound8Sound::MUSIC_HALF_BYTES / 4;

// Tracks of whole periods, so that a track that loops stays in phase.
const std::string& trackA()
{
    // Encoded once and shared by the tests. 441 Hz over 7 seconds is 3087 whole periods, so the
    // end joins the start without a jump.
    static const std::string track = encodeOggVorbis(sine(441.0, 7.0), 2);
    return track;
}
const std::string& trackB()
{
    static const std::string track = encodeOggVorbis(sine(882.0, 3.0), 2);
    return track;
}
const std::string& trackTiny()
{
    // One second is much shorter than a half of the buffer, so a single refill has to go through
    // the track several times.
    static const std::string track = encodeOggVorbis(sine(441.0, 1.0), 2);
    return track;
}

// What the decoder gives for the whole track, as interleaved 16-bit stereo.
std::vector<int16_t> decodeAll(const std::string& track)
{
    // The memory source takes a non-const pointer, hence the copy; it must stay alive and unmoved
    // until the decoder is cleared.
    std::string copy = track;
    tOggMemory memory{reinterpret_cast<uint8_t*>(copy.data()), static_cast<uint32_t>(copy.size()), 0};
    OggVorbis_File file;
    // The library's struct is filled by position, in the order read, seek, close, tell.
    const ov_callbacks callbacks = {VorbisReadCallback, VorbisSeekCallback, VorbisCloseCallback, VorbisTellCallback};
    std::vector<int16_t> samples;
    if (ov_open_callbacks(&memory, &file, nullptr, 0, callbacks) != 0)
        return samples;
    char buffer[4096];
    int bitstream = 0;
    long n;
    // Asks for little-endian, two-byte, signed samples. The result is a byte count, so half of it
    // is samples; 0 at the end and negative errors both stop the loop.
    while ((n = ov_read(&file, buffer, sizeof(buffer), 0, 2, 1, &bitstream)) > 0) {
        const size_t old = samples.size();
        samples.resize(old + static_cast<size_t>(n) / 2);
        std::memcpy(samples.data() + old, buffer, static_cast<size_t>(n));
    }
    ov_clear(&file);
    return samples;
}

// Waits for a condition the music thread brings about; false when it never comes.
bool waitFor(const std::function<bool()>& condition)
{
    // At most about 30 seconds (3000 waits of 10 ms), then one last check, so a condition that
    // never comes fails the test rather than hanging it.
    for (int i = 0; i < 3000; ++i) {
        if (condition())
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return condition();
}

// Checks that the rendered frames are the track's samples from frame `first` on, the track
// looping at its end: the output of a stream that never skipped or paused.
void expectTrackFrames(const std::vector<float>& out, const std::vector<int16_t>& track, size_t first,
                       size_t skip = 0)
{
    // The track must not be empty, since this is the divisor that wraps the frame number.
    const size_t frames = track.size() / 2;
    size_t wrong = 0;
    // Skipped frames are not compared but still count: index i stands for track frame first + i.
    // The loop ends once five mismatches are noted, to keep the report short.
    for (size_t i = skip; i < out.size() / 2 && wrong < 5; ++i) {
        const size_t k = (first + i) % frames;
        for (int c = 0; c < 2; ++c) {
            // One 16-bit step is 1/32768, about 0.00003, so the tolerance of 0.00001 rejects a
            // sample that is off by even a single step.
            if (std::fabs(out[2 * i + c] - track[2 * k + c] / 32768.0f) > 1e-5f) {
                ADD_FAILURE() << "frame " << first + i << " channel " << c << ": " << out[2 * i + c] << " instead of "
                              << track[2 * k + c] / 32768.0f;
                ++wrong;
            }
        }
    }
}

bool playing(platform::tSoundBuffer* buffer)
{
    // Starts at zero, so a query that writes nothing reads as not playing.
    uint32_t status = 0;
    platform::getSoundBufferStatus(buffer, status);
    return status & platform::SOUND_STATUS_PLAYING;
}

class Music : public SoundSystemTest {
protected:
    void SetUp() override
    {
        // The base setup comes first because write() needs its folder. The sound system is left
        // unstarted, so each test calls start() itself.
        SoundSystemTest::SetUp();
        write("a.ogg", trackA());
        write("b.ogg", trackB());
        write("tiny.ogg", trackTiny());
        write("empty.ogg", "");
        write("notogg.ogg", "RIFF, not a Vorbis stream at all");
    }
};

TEST_F(Music, StreamsAcrossARefillWithoutAGap)
{
    start();
    const std::vector<int16_t> expected = decodeAll(trackA());
    ASSERT_FALSE(expected.empty());
    sound->playMusic("a.ogg", false);
    ASSERT_TRUE(playing(sound->musicBuffer));

    // Past the end of the first half: the music thread refills it while the second plays.
    const int first = HALF_FRAMES + 4410;
    std::vector<float> out = render(first);
    expectTrackFrames(out, expected, 0, 256);
    // Two queued parts mean the first half has been filled again. Without this wait the next
    // render could reach that half before the music thread has.
    ASSERT_TRUE(waitFor([&] { return platform::getSoundBufferQueuedParts(sound->musicBuffer) == 2; }));

    // Across the end of the second half into the refilled first: the track goes on, frame
    // for frame (it loops at its end in between).
    out = render(HALF_FRAMES);
    // Continues at the frame where the last render stopped. That render ended 4410 frames into the
    // second half, so this one ends 4410 frames into the refilled first half.
    expectTrackFrames(out, expected, first);
    EXPECT_FALSE(env.log.contains("Ogg read failed")) << env.log.all();
}

TEST_F(Music, SameTrackIsNotStartedAgain)
{
    start();
    sound->playMusic("a.ogg", false);
    render(1000);
    sound->playMusic("a.ogg", false);
    uint32_t position = 0;
    platform::getSoundBufferPosition(sound->musicBuffer, position);
    // A restart would have put the position back to 0; instead it stands at 1000 frames, or 4000
    // bytes.
    EXPECT_EQ(position, 1000u * 4);

    sound->stopMusic();
    EXPECT_FALSE(playing(sound->musicBuffer));
    // Stopping does not make the sound system forget the track, so asking for the same one again
    // leaves it silent; a different track does start.
    sound->playMusic("a.ogg", false);
    EXPECT_FALSE(playing(sound->musicBuffer));
    EXPECT_EQ(peak(render(1000)), 0.0f);

    sound->playMusic("b.ogg", false);
    EXPECT_TRUE(playing(sound->musicBuffer));
    EXPECT_NEAR(frequency(render(8820), 0, 500), 882.0, 3.0);
}

TEST_F(Music, TracksOfEveryRateAndChannelCountPlayAtTheirPitch)
{
    // All four carry the same 441 Hz tone, so a track played without rate conversion shows as a
    // wrong pitch: one at half the output rate would sound at 882 Hz.
    const struct {
        int channels, rate;
    } tracks[] = {{1, 22050}, {2, 48000}, {1, 44100}, {2, 32000}};
    start();
    for (const auto& t : tracks) {
        SCOPED_TRACE(std::to_string(t.channels) + " channels at " + std::to_string(t.rate) + " Hz");
        const std::string name = std::to_string(t.channels) + "-" + std::to_string(t.rate) + ".ogg";
        write(name, encodeOggVorbis(sine(441.0, 3.0, t.channels, 0.4, t.rate), t.channels, t.rate));
        sound->playMusic(name.c_str(), false);
        // Needed because the tones are alike: a refused track would leave the previous one playing
        // and the pitch checks would still pass.
        ASSERT_EQ(sound->musicName, name);
        // Past the first half: the refill goes on at the same pitch.
        const std::vector<float> out = render(HALF_FRAMES + RATE / 2);
        for (int channel = 0; channel < 2; ++channel) {
            EXPECT_NEAR(frequency(out, channel, 2000), 441.0, 1.0) << "channel " << channel;
            // A mono track has to reach both channels at its full level of 0.4.
            EXPECT_NEAR(peak(out, channel, 2000), 0.4f, 0.04f) << "channel " << channel;
        }
    }
    EXPECT_FALSE(env.log.contains("Ogg read failed")) << env.log.all();
}

TEST_F(Music, BadFilesLeaveTheMusicThatPlays)
{
    start();
    sound->playMusic("a.ogg", false);
    // The size of the open track serves as its mark: if a refused file had replaced the track, it
    // would differ.
    const uint32_t size = sound->oggMemory->size;
    const struct {
        const char* name;
        std::string message;
    } cases[] = {
        {"empty.ogg", "Invalid Ogg file size in <empty.ogg>!"},
        {"notogg.ogg", "Could not read Ogg file from memory!"},
        {"missing.ogg", "Could not open file <missing.ogg>!"},
    };
    for (const auto& c : cases) {
        sound->playMusic(c.name, false);
        EXPECT_TRUE(env.log.contains(c.message)) << c.name;
        EXPECT_EQ(sound->oggMemory->size, size) << c.name;
        EXPECT_TRUE(playing(sound->musicBuffer)) << c.name;
    }
    EXPECT_NEAR(frequency(render(8820), 0, 500), 441.0, 2.0);
}

// Cut and bit-flipped copies of a track: each either plays or is refused with a reason, and
// the music that played goes on; none crashes the decoder or the conversion.
TEST_F(Music, DamagedTracksPlayOrAreRefusedWithAReason)
{
    const std::string track = encodeOggVorbis(sine(441.0, 0.5, 1, 0.5, 22050), 1, 22050);
    ASSERT_GT(track.size(), 1000u);
    start();
    sound->playMusic("a.ogg", false);
    for (int i = 0; i < 48; ++i) {
        // Half cut, half flipped, at places spread over the file and thick in its headers.
        const size_t at = i < 24 ? track.size() * i / 24 : (i - 24) * (i - 24) * track.size() / (24 * 24);
        // The first 24 copies are cut at even steps: i = 0 gives an empty file, i = 12 half the
        // track. The others keep their full length, and the damaged place moves by squares: i = 26
        // is at 4/576 of the file, i = 36 at a quarter, i = 47 at 529/576, so it stays inside.
        std::string copy = track.substr(0, i < 24 ? at : track.size());
        if (i >= 24)
            copy[at] = static_cast<char>(copy[at] ^ (1 << (i % 8)));
        const std::string name = "damaged" + std::to_string(i) + ".ogg";
        write(name, copy);
        // Emptied for each copy, so that a reason found below belongs to this file and not to an
        // earlier one.
        env.log.lines.clear();
        const tOggMemory* before = sound->oggMemory;
        sound->playMusic(name.c_str(), false);
        // Pulls some output through, so a damaged track that was accepted is also played, not just
        // opened.
        render(256);
        // Refused: the track that played stays open, and the log says why.
        if (sound->oggMemory == before) {
            EXPECT_TRUE(env.log.contains("Invalid Ogg file size in <" + name + ">!") ||
                        env.log.contains("Could not read Ogg file from memory!"))
                << name << ": " << env.log.all();
        }
        EXPECT_TRUE(playing(sound->musicBuffer)) << name;
    }
    // A whole track after them plays as ever.
    sound->playMusic("b.ogg", false);
    EXPECT_NEAR(frequency(render(8820), 0, 500), 882.0, 3.0);
}

TEST_F(Music, ListPlaysInTurnAndStartsAgainAfterClearing)
{
    start();
    sound->addMusic("a.ogg");
    sound->addMusic("b.ogg");
    sound->addMusic("tiny.ogg");
    const char* expected[] = {"a.ogg", "b.ogg", "tiny.ogg", "a.ogg"};
    for (const char* name : expected) {
        sound->playNextMusic();
        EXPECT_EQ(sound->musicName, name);
    }
    // The fourth step wrapped from the last entry back to the first.
    EXPECT_EQ(sound->musicListIndex, 0);
    sound->clearMusicList();
    // Minus one makes the next step land on entry 0.
    EXPECT_EQ(sound->musicListIndex, -1);
    // With an empty list the step changes nothing, and the last track keeps its name.
    sound->playNextMusic();
    EXPECT_EQ(sound->musicName, "a.ogg");
    sound->addMusic("b.ogg");
    sound->playNextMusic();
    EXPECT_EQ(sound->musicListIndex, 0);
    EXPECT_EQ(sound->musicName, "b.ogg");

    const std::string longName(300, 'x');
    sound->addMusic(longName.c_str());
    // Names are cut to 255 characters when they are added; no file is opened at that point.
    EXPECT_EQ(sound->musicList.back().size(), 255u);
}

TEST_F(Music, OneTrackListLoopsItsTrackThroughTheRefill)
{
    start();
    const std::vector<int16_t> expected = decodeAll(trackTiny());
    sound->addMusic("tiny.ogg");
    sound->playNextMusic();
    // Both halves hold about twelve turns of the one-second track; this refill the next six.
    sound->updateMusicBuffer(0);
    EXPECT_EQ(sound->musicName, "tiny.ogg");
    EXPECT_EQ(sound->musicListIndex, 0);
    // The refill is read straight from the decode buffer, as nothing is rendered here. Starting
    // the track filled both halves, so this refill begins at track frame 2 * HALF_FRAMES, wrapped
    // by the one-second length.
    std::vector<float> decoded(HALF_FRAMES * 2);
    const auto* samples = reinterpret_cast<const int16_t*>(sound->decodeBuffer.data());
    for (size_t i = 0; i < decoded.size(); ++i)
        decoded[i] = samples[i] / 32768.0f;
    expectTrackFrames(decoded, expected, 2 * HALF_FRAMES);
    EXPECT_FALSE(env.log.contains("Ogg read failed")) << env.log.all();
}

TEST_F(Music, TrackThatGivesNoSamplesEndsTheRefillInsteadOfLoopingForever)
{
    // No samples at all still make a well-formed stream: it opens, but its first read already
    // reports the end.
    write("silent.ogg", encodeOggVorbis({}, 2));
    start();
    sound->playMusic("silent.ogg", false);
    EXPECT_TRUE(env.log.contains("Ogg read failed! (result: 0)")) << env.log.all();

    // Kept so that the refill below can be shown to add exactly one failure, which means it gave
    // up after trying the list instead of going round it again.
    const int failures = env.log.count("Ogg read failed! (result: 0)");

    // Nor when no track of the list can be opened.
    sound->addMusic("missing.ogg");
    sound->addMusic("gone.ogg");
    sound->updateMusicBuffer(0);
    EXPECT_TRUE(env.log.contains("Could not open file <missing.ogg>!"));
    EXPECT_TRUE(env.log.contains("Could not open file <gone.ogg>!"));
    EXPECT_EQ(env.log.count("Ogg read failed! (result: 0)"), failures + 1);
}

TEST_F(Music, ListEntryThatCannotBeOpenedIsPassedOver)
{
    start();
    const std::vector<int16_t> expected = decodeAll(trackTiny());
    sound->addMusic("tiny.ogg");
    sound->addMusic("missing.ogg");
    sound->playNextMusic();
    // Already logged while playNextMusic() fills the buffer: the short track ends many times
    // within it, and the list moves on to the missing entry.
    EXPECT_TRUE(env.log.contains("Could not open file <missing.ogg>!"));
    EXPECT_FALSE(env.log.contains("Ogg read failed")) << env.log.all();
    EXPECT_EQ(sound->musicName, "tiny.ogg");
    // Every turn of the list plays the track again from its start.
    std::vector<float> out = render(3 * RATE);
    // Three seconds cover three turns of the one-second track, so a gap or a lost frame at a join
    // shows as a mismatch.
    expectTrackFrames(out, expected, 0, 256);
}

TEST_F(Music, TrackChangeAskedDuringARefillOnAnotherThreadIsNotLost)
{
    start();
    sound->playMusic("a.ogg", false);
    sound->stopMusic();
    // Two flags order the threads: the test goes on only when the lock is held, and the helper
    // starts its countdown only when the request is about to be made.
    std::atomic<bool> held{false}, asked{false};
    // Stands for the music thread in the middle of a refill.
    std::thread refill([&] {
        // Holds the lock for the whole of the pretended refill; the owner is set after locking and
        // cleared before the lock is released.
        std::lock_guard<std::mutex> busy(sound->musicBusy);
        sound->musicBusyOwner = std::this_thread::get_id();
        held = true;
        while (!asked)
            std::this_thread::yield();
        // Keeps the lock long enough for playMusic() to run into it. A request that gave up on a
        // busy lock would leave a.ogg as the track.
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        sound->musicBusyOwner = std::thread::id();
    });
    while (!held)
        std::this_thread::yield();
    asked = true;
    sound->playMusic("b.ogg", false);
    // The thread refers to local variables, and destroying a std::thread that has not been joined
    // ends the program.
    refill.join();
    EXPECT_EQ(sound->musicName, "b.ogg");
    EXPECT_TRUE(playing(sound->musicBuffer));
    EXPECT_NEAR(frequency(render(8820), 0, 500), 882.0, 3.0);
}

TEST_F(Music, FadeChangesTheTrackAndEndsAtTheMusicVolume)
{
    start();
    sound->playMusic("a.ogg", false);
    sound->setVolume(0.8f, ISound::VOLUME_MUSIC, nullptr);
    sound->playMusic("b.ogg", true);
    // With a fade, playMusic() returns while the change is still pending; the music thread carries
    // it out and clears the request.
    EXPECT_TRUE(cDirectSound8Sound::isMusicChangeRequested());
    ASSERT_TRUE(waitFor([] { return !cDirectSound8Sound::isMusicChangeRequested(); }));
    EXPECT_EQ(sound->getVolume(ISound::VOLUME_MUSIC, nullptr), 0.8f);
    int32_t volume = 0;
    platform::getSoundBufferVolume(sound->musicBuffer, volume);
    // Buffer volumes are in hundredths of a decibel: 2000 * log10(0.8) is about -193.8, cut to
    // -193.
    EXPECT_EQ(volume, -193);
    EXPECT_NEAR(frequency(render(8820), 0, 500), 882.0, 3.0);
}

TEST_F(Music, DeinitDuringAFadeGivesTheMusicVolumeBack)
{
    start();
    sound->playMusic("a.ogg", false);
    sound->setVolume(0.8f, ISound::VOLUME_MUSIC, nullptr);
    sound->playMusic("b.ogg", true);
    // A volume below 0.7 shows that the fade from 0.8 is under way, so deinit() has to break it
    // off and restore the full value.
    ASSERT_TRUE(waitFor([&] { return sound->getVolume(ISound::VOLUME_MUSIC, nullptr) < 0.7f; }));
    sound->deinit();
    EXPECT_FALSE(cDirectSound8Sound::isMusicChangeRequested());
    EXPECT_EQ(sound->getVolume(ISound::VOLUME_MUSIC, nullptr), 0.8f);
}

TEST_F(Music, DeinitEndsTheMusicThreadBeforeFreeingItsBuffers)
{
    start();
    EXPECT_TRUE(cDirectSound8Sound::isMusicThreadRunning());
    sound->playMusic("a.ogg", false);
    // Plays past the first half so that a refill is due about when deinit() runs, which must end
    // the thread before the buffers go.
    render(HALF_FRAMES + 100);
    sound->deinit();
    EXPECT_FALSE(cDirectSound8Sound::isMusicThreadRunning());
    EXPECT_EQ(sound->musicBuffer, nullptr);
    // The memory record itself remains after deinit() and is only emptied, unlike the buffer
    // pointer, which becomes null.
    EXPECT_EQ(sound->oggMemory->size, 0u);
    EXPECT_TRUE(sound->musicName.empty());
    // A second start makes a thread again.
    start();
    EXPECT_TRUE(cDirectSound8Sound::isMusicThreadRunning());
}

// Records what a fade does to the music volume.
class cFadeRecorder : public cNullSound {
public:
    void setVolume(float value, int32_t channel, const char*) override
    {
        // Only the music channel is recorded, so the list holds one entry for each music volume
        // the fade sets.
        if (channel == VOLUME_MUSIC) {
            music = value;
            volumes.push_back(value);
        }
    }
    float getVolume(int32_t channel, const char*) override { return channel == VOLUME_MUSIC ? music : 1.0f; }
    void playMusic(const char* name, bool fade) override
    {
        // The fade asks for the pending track with a null name, and without a fade, since it is
        // itself the fade.
        EXPECT_EQ(name, nullptr);
        EXPECT_FALSE(fade);
        // Counts from one: the next volume set after the switch is volumes[switchedAt - 1].
        switchedAt = static_cast<int>(volumes.size()) + 1;
    }

    float music = 0.8f;
    std::vector<float> volumes;
    int switchedAt = 0;
};

TEST(MusicFade, FallsToNothingSwitchesOnceAndRisesBackExactly)
{
    cFadeRecorder sound;
    cMusicFade fade;
    int ticks = 0;
    // tick() returns true on the call that finishes the fade. That call is not counted in the
    // loop, hence the increment after it; the limit stops a fade that never ends.
    while (!fade.tick(sound) && ticks < 1000)
        ++ticks;
    ++ticks;
    ASSERT_EQ(static_cast<int>(sound.volumes.size()), ticks);
    // The level moves by a hundredth per tick, about 100 ticks down and 100 up, with a little room
    // for floating-point rounding.
    EXPECT_GE(ticks, 200);
    EXPECT_LE(ticks, 202);
    EXPECT_NEAR(sound.volumes[0], 0.99f * 0.8f, 1e-5f);
    // A hundredth of the starting volume 0.8 is 0.008, so the first tick sets 0.792 and the second
    // 0.784.
    EXPECT_NEAR(sound.volumes[0] - sound.volumes[1], 0.008f, 1e-4f);
    EXPECT_GE(sound.switchedAt, 100);
    EXPECT_LE(sound.switchedAt, 101);
    EXPECT_LT(sound.volumes[sound.switchedAt - 1], 0.01f);
    // The bounds leave out the volume set at the switch itself, where the direction turns.
    for (int i = 1; i < sound.switchedAt - 1; ++i)
        EXPECT_LT(sound.volumes[i], sound.volumes[i - 1]) << i;
    // The last tick is left out because it sets the saved volume directly, which rounding could
    // put level with the step before.
    for (int i = sound.switchedAt; i < ticks - 1; ++i)
        EXPECT_GT(sound.volumes[i], sound.volumes[i - 1]) << i;
    // The last tick gives back the volume the fade started from, exactly.
    EXPECT_EQ(sound.volumes.back(), 0.8f);
    // Back at rest, so the same object can run another fade.
    EXPECT_EQ(fade.position, 0.0f);
}

TEST(MusicFade, NextFadeReadsTheVolumeAgain)
{
    cFadeRecorder sound;
    cMusicFade fade;
    // Runs a whole fade first. Had it kept the old starting volume of 0.8, the next fade would
    // begin at 0.792 instead of 0.495.
    while (!fade.tick(sound)) {
    }
    sound.music = 0.5f;
    sound.volumes.clear();
    fade.tick(sound);
    EXPECT_NEAR(sound.volumes[0], 0.99f * 0.5f, 1e-5f);
}

} // namespace
