/*
 * Tests sound devices and buffers by rendering on request and measuring the result, so no sound
 * hardware or real time is involved. A device is opened, activated, given buffers and then
 * advanced by exact frame counts through render, which makes positions and notifications
 * predictable. Static buffers are filled once and can be duplicated. The streaming tests use a
 * buffer of two parts that are refilled as they finish. The chosen output is global state, so
 * tests that change it set it back.
 */
#include "platform/sound/platformSound.h"

#include "support/soundSignals.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

using namespace platform;
using namespace soundSignals;

namespace {

// The frequency and volume flags matter: without them the matching setters refuse.
constexpr uint32_t STATIC_FLAGS = SOUND_BUFFER_STATIC | SOUND_BUFFER_LOCSOFTWARE | SOUND_BUFFER_CTRLFREQUENCY |
                                  SOUND_BUFFER_CTRLVOLUME | SOUND_BUFFER_GLOBALFOCUS;

// Opens and activates a device for each test. Tests release their own buffers, while TearDown
// closes the device.
class LoopbackSound : public ::testing::Test {
protected:
    void SetUp() override
    {
        tSoundDeviceResult result;
        device = openSoundDevice(result);
        ASSERT_NE(device, nullptr);
        ASSERT_EQ(result, SOUND_DEVICE_OK);
        ASSERT_TRUE(activateSoundDevice(device));
    }
    void TearDown() override { closeSoundDevice(device); }

    // A static stereo buffer holding the samples.
    tSoundBuffer* makeBuffer(const std::vector<int16_t>& samples, uint32_t flags = STATIC_FLAGS, int channels = 2)
    {
        tSoundFormat format;
        // Only the fields that depend on the channel count are set. With 16-bit samples a frame is
        // 2 bytes in mono and 4 in stereo.
        format.channels = static_cast<uint16_t>(channels);
        format.blockAlign = static_cast<uint16_t>(2 * channels);
        format.bytesPerSecond = RATE * format.blockAlign;
        // The vector counts single 16-bit samples, not frames, hence two bytes each.
        const uint32_t bytes = static_cast<uint32_t>(samples.size() * 2);
        tSoundBuffer* buffer = createSoundBuffer(device, format, bytes, flags);
        // A refused buffer is handed back as null for the caller to check.
        if (buffer)
            writeSoundBuffer(buffer, 0, samples.data(), bytes);
        return buffer;
    }

    // As a member it is built before SetUp opens the device and destroyed after TearDown has
    // closed it.
    cLoopbackOutput loopback;
    tSoundDevice* device = nullptr;
};

TEST(SoundDevice, NamedDeviceThatDoesNotExistIsTheNoDriverCase)
{
    setSoundOutput(SOUND_OUTPUT_SYSTEM, "Kovrane test: no such device");
    // Starts as the opposite of the expected answer, so a result that was never written would
    // fail.
    tSoundDeviceResult result = SOUND_DEVICE_OK;
    EXPECT_EQ(openSoundDevice(result), nullptr);
    EXPECT_EQ(result, SOUND_DEVICE_NO_DRIVER);
    setSoundOutput(SOUND_OUTPUT_SYSTEM);
}

TEST(SoundDevice, NullDriverOfTheTestEnvironmentOpensAsAnOrdinaryDevice)
{
    // ALSOFT_DRIVERS=null gives a device that plays into nothing in real time, not a failure.
    const char* drivers = std::getenv("ALSOFT_DRIVERS");
    if (!drivers || std::string(drivers) != "null")
        GTEST_SKIP() << "runs with the test environment's ALSOFT_DRIVERS=null";
    tSoundDeviceResult result = SOUND_DEVICE_NO_DRIVER;
    tSoundDevice* device = openSoundDevice(result);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(result, SOUND_DEVICE_OK);
    EXPECT_TRUE(activateSoundDevice(device));
    float frames[4];
    // This device plays by itself, so rendering on request is refused. The tests below use the
    // same call to recognise a loopback device.
    EXPECT_FALSE(renderSound(device, frames, 2));
    closeSoundDevice(device);
}

TEST(SoundDevice, APreparedDeviceIsWhatTheNextOpenGivesWhenTheOutputStayedTheSame)
{
    const char* const missing = "Kovrane test: no such device";
    tSoundDeviceResult result = SOUND_DEVICE_FAILED;

    // Prepared and taken: a loopback device, which mixes on request.
    setSoundOutput(SOUND_OUTPUT_LOOPBACK);
    prepareSoundDevice();
    tSoundDevice* device = openSoundDevice(result);
    ASSERT_NE(device, nullptr);
    EXPECT_EQ(result, SOUND_DEVICE_OK);
    float frames[4];
    // Success shows that the loopback device was given, since one that plays by itself answers
    // false.
    EXPECT_TRUE(renderSound(device, frames, 2));
    closeSoundDevice(device);

    // A prepared open that failed hands its failure on.
    setSoundOutput(SOUND_OUTPUT_SYSTEM, missing);
    prepareSoundDevice();
    EXPECT_EQ(openSoundDevice(result), nullptr);
    EXPECT_EQ(result, SOUND_DEVICE_NO_DRIVER);

    // The output changed after preparing: the prepared device is dropped, the asked one opens.
    setSoundOutput(SOUND_OUTPUT_LOOPBACK);
    prepareSoundDevice();
    setSoundOutput(SOUND_OUTPUT_SYSTEM, missing);
    // The step before left NO_DRIVER here. Resetting it proves that this open reports its own
    // failure.
    result = SOUND_DEVICE_OK;
    EXPECT_EQ(openSoundDevice(result), nullptr);
    EXPECT_EQ(result, SOUND_DEVICE_NO_DRIVER);

    // Nothing prepared any more: an open opens.
    setSoundOutput(SOUND_OUTPUT_LOOPBACK);
    device = openSoundDevice(result);
    ASSERT_NE(device, nullptr);
    EXPECT_TRUE(renderSound(device, frames, 2));
    closeSoundDevice(device);
    setSoundOutput(SOUND_OUTPUT_SYSTEM);
}

// -10000 is -100 dB: silence.
TEST_F(LoopbackSound, VolumeInHundredthsOfADecibelScalesTheTone)
{
    // The gain is 10^(volume / 2000): -602 gives about 0.5, -2000 gives 0.1 and -6000 gives 0.001.
    // By that formula -10000 would give 0.00001, but full silence is expected.
    const struct {
        int32_t volume;
        float gain;
    } cases[] = {{0, 1.0f}, {-602, 0.5f}, {-2000, 0.1f}, {-6000, 0.001f}, {-10000, 0.0f}};
    for (const auto& c : cases) {
        tSoundBuffer* buffer = makeBuffer(sine(441.0, 0.5));
        ASSERT_NE(buffer, nullptr);
        ASSERT_TRUE(setSoundBufferVolume(buffer, c.volume));
        ASSERT_TRUE(playSoundBuffer(buffer, false));
        const std::vector<float> out = render(device, 8820);
        // The tolerance is 2% of the expected peak plus 0.000001. In the last row only the small
        // constant is left, and a gain of 0.00001 would peak at 0.000005 and fail.
        EXPECT_NEAR(peak(out, 0, 1000), 0.5f * c.gain, 0.5f * c.gain * 0.02f + 1e-6f) << c.volume;
        EXPECT_NEAR(peak(out, 1, 1000), 0.5f * c.gain, 0.5f * c.gain * 0.02f + 1e-6f) << c.volume;
        releaseSoundBuffer(buffer);
    }
}

TEST_F(LoopbackSound, VolumeOutsideItsRangeOrWithoutItsFlagIsRefused)
{
    // Has neither the volume nor the frequency flag, so values that are otherwise valid must be
    // refused.
    tSoundBuffer* plain = makeBuffer(sine(441.0, 0.1), SOUND_BUFFER_STATIC);
    ASSERT_NE(plain, nullptr);
    EXPECT_FALSE(setSoundBufferVolume(plain, -100));
    EXPECT_FALSE(setSoundBufferFrequency(plain, 22050));
    releaseSoundBuffer(plain);

    tSoundBuffer* buffer = makeBuffer(sine(441.0, 0.1));
    // These four values each lie just outside the accepted range.
    EXPECT_FALSE(setSoundBufferVolume(buffer, 1));
    EXPECT_FALSE(setSoundBufferVolume(buffer, -10001));
    EXPECT_FALSE(setSoundBufferFrequency(buffer, 99));
    EXPECT_FALSE(setSoundBufferFrequency(buffer, 200001));
    // Starts at 1, one of the refused values. Reading 0 shows that the refused calls left the
    // volume alone.
    int32_t volume = 1;
    EXPECT_TRUE(getSoundBufferVolume(buffer, volume));
    EXPECT_EQ(volume, 0);
    releaseSoundBuffer(buffer);
}

TEST_F(LoopbackSound, FrequencyIsPitchAgainstTheFilesOwnRate)
{
    tSoundBuffer* buffer = makeBuffer(sine(441.0, 1.0));
    ASSERT_TRUE(setSoundBufferFrequency(buffer, 88200));
    ASSERT_TRUE(playSoundBuffer(buffer, true));
    // Playing 44100 Hz samples at 88200 doubles the pitch from 441 to 882 Hz. The one-second tone
    // then lasts half a second, exactly the 22050 frames rendered, and looping keeps it going for
    // the second measurement.
    EXPECT_NEAR(frequency(render(device, 22050), 0, 100), 882.0, 3.0);

    ASSERT_TRUE(setSoundBufferFrequency(buffer, SOUND_FREQUENCY_ORIGINAL));
    uint32_t hz = 0;
    EXPECT_TRUE(getSoundBufferFrequency(buffer, hz));
    // Reads back the real rate rather than the special value that was set.
    EXPECT_EQ(hz, 44100u);
    EXPECT_NEAR(frequency(render(device, 22050), 0, 100), 441.0, 2.0);
    releaseSoundBuffer(buffer);
}

TEST_F(LoopbackSound, DuplicateSharesTheSamplesAndPlaysOnItsOwn)
{
    tSoundBuffer* master = makeBuffer(sine(441.0, 0.5));
    tSoundBuffer* a = duplicateSoundBuffer(device, master);
    tSoundBuffer* b = duplicateSoundBuffer(device, master);
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    ASSERT_TRUE(setSoundBufferVolume(b, -602));
    ASSERT_TRUE(playSoundBuffer(a, false));
    ASSERT_TRUE(playSoundBuffer(b, false));
    // Both play the same samples in phase: 0.5 + 0.25.
    EXPECT_NEAR(peak(render(device, 4410), 0, 500), 0.75f, 0.02f);
    uint32_t status = 0;
    EXPECT_TRUE(getSoundBufferStatus(master, status));
    // Playing the duplicates must not mark the master as playing.
    EXPECT_EQ(status, 0u);

    // The master may go first; the duplicates keep the samples.
    releaseSoundBuffer(master);
    // The two renders together cover 0.2 of the tone's 0.5 seconds, so both duplicates are still
    // sounding.
    EXPECT_NEAR(peak(render(device, 4410)), 0.75f, 0.02f);
    releaseSoundBuffer(a);
    releaseSoundBuffer(b);
}

TEST_F(LoopbackSound, OnceEndsBackAtTheStartWhileLoopingGoesOn)
{
    tSoundBuffer* once = makeBuffer(sine(441.0, 0.1));
    tSoundBuffer* loop = duplicateSoundBuffer(device, once);
    ASSERT_TRUE(playSoundBuffer(once, false));
    ASSERT_TRUE(playSoundBuffer(loop, true));
    uint32_t status = 0;
    EXPECT_TRUE(getSoundBufferStatus(loop, status));
    EXPECT_EQ(status, SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
    // The tone is 4410 frames long, so 8820 frames let the single play end and take the loop round
    // again.
    render(device, 8820);

    // Starts at 1 so that the 0 expected below must really have been written.
    uint32_t position = 1;
    EXPECT_TRUE(getSoundBufferStatus(once, status));
    EXPECT_EQ(status, 0u);
    EXPECT_TRUE(getSoundBufferPosition(once, position));
    EXPECT_EQ(position, 0u);
    EXPECT_TRUE(getSoundBufferStatus(loop, status));
    EXPECT_EQ(status, SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
    EXPECT_NEAR(peak(render(device, 4410)), 0.5f, 0.02f);
    releaseSoundBuffer(once);
    releaseSoundBuffer(loop);
}

TEST_F(LoopbackSound, StopKeepsThePositionAndPlayGoesOnFromIt)
{
    tSoundBuffer* buffer = makeBuffer(sine(441.0, 1.0));
    ASSERT_TRUE(playSoundBuffer(buffer, false));
    render(device, 4410);
    ASSERT_TRUE(stopSoundBuffer(buffer));
    uint32_t position = 0, status = 1;
    EXPECT_TRUE(getSoundBufferPosition(buffer, position));
    // Positions are in bytes: 4410 frames of 4 bytes make 17640.
    EXPECT_EQ(position, 4410u * 4);
    EXPECT_TRUE(getSoundBufferStatus(buffer, status));
    EXPECT_EQ(status, 0u);
    EXPECT_EQ(peak(render(device, 1000)), 0.0f);

    // Moving a stopped buffer does not start it. The next play goes on from here, so 441 more
    // frames end at frame 9261.
    ASSERT_TRUE(setSoundBufferPosition(buffer, 8820 * 4));
    EXPECT_TRUE(getSoundBufferPosition(buffer, position));
    EXPECT_EQ(position, 8820u * 4);
    ASSERT_TRUE(playSoundBuffer(buffer, false));
    render(device, 441);
    EXPECT_TRUE(getSoundBufferPosition(buffer, position));
    EXPECT_EQ(position, (8820u + 441) * 4);
    // 44100 * 4 is the length of the buffer, one past its last byte, and so no valid position.
    EXPECT_FALSE(setSoundBufferPosition(buffer, 44100 * 4));
    releaseSoundBuffer(buffer);
}

TEST_F(LoopbackSound, MonoPlaysCentredAtItsOwnRate)
{
    tSoundBuffer* buffer = makeBuffer(sine(441.0, 0.5, 1), STATIC_FLAGS | SOUND_BUFFER_CTRL3D, 1);
    ASSERT_NE(buffer, nullptr);
    ASSERT_TRUE(playSoundBuffer(buffer, false));
    const std::vector<float> out = render(device, 8820);
    // Only a lower bound, because the level of a centred mono sound in each channel is left open.
    // What matters is that both channels match.
    EXPECT_GT(peak(out, 0, 1000), 0.2f);
    EXPECT_NEAR(peak(out, 0, 1000), peak(out, 1, 1000), 0.01f);
    EXPECT_NEAR(frequency(out, 0, 100), 441.0, 2.0);
    releaseSoundBuffer(buffer);
}

TEST_F(LoopbackSound, FormatsThatCannotPlayAreRefused)
{
    tSoundFormat format;
    // The format is the default one, so the size of 0 is what gets refused.
    EXPECT_EQ(createSoundBuffer(device, format, 0, STATIC_FLAGS), nullptr);
    // Block size and length fit the odd sample size: 2 channels of 3 bytes make 6, and 600 bytes
    // are 100 whole frames. That leaves the 24 bits as the reason for the refusal.
    format.bitsPerSample = 24;
    format.blockAlign = 6;
    EXPECT_EQ(createSoundBuffer(device, format, 600, STATIC_FLAGS), nullptr);
    // Starts again from the defaults so that the previous change cannot cause the next refusal.
    format = tSoundFormat();
    format.formatTag = 2;
    EXPECT_EQ(createSoundBuffer(device, format, 400, STATIC_FLAGS), nullptr);
    format = tSoundFormat();
    // Six channels of 2 bytes make 12, and 1200 bytes are again 100 whole frames.
    format.channels = 6;
    format.blockAlign = 12;
    EXPECT_EQ(createSoundBuffer(device, format, 1200, STATIC_FLAGS), nullptr);
}

// Adds a stream of two equal parts to the loopback device. Tests fill both parts, play in a loop,
// render past a boundary and poll for the index of the part that finished. The stream is released
// before the base class closes the device.
class StreamingSound : public LoopbackSound {
protected:
    static constexpr uint32_t PART = 4410 * 4;   // a tenth of a second of stereo

    void SetUp() override
    {
        LoopbackSound::SetUp();
        stream = createSoundBuffer(device, tSoundFormat(), 2 * PART,
                                   SOUND_BUFFER_CTRLPOSITIONNOTIFY | SOUND_BUFFER_CTRLVOLUME | SOUND_BUFFER_GLOBALFOCUS);
        ASSERT_NE(stream, nullptr);
        // Each position is the last byte of a part: 17639 and 35279 for parts of 17640 bytes.
        const uint32_t positions[] = {PART - 1, 2 * PART - 1};
        ASSERT_TRUE(setSoundBufferNotifications(stream, positions, 2));
    }
    void TearDown() override
    {
        releaseSoundBuffer(stream);
        LoopbackSound::TearDown();
    }
    // Fills a part with a constant sample value, so what is heard tells which fill it was.
    void fill(int part, int16_t value)
    {
        // PART is in bytes and a sample takes two, so this makes 8820 samples.
        std::vector<int16_t> samples(PART / 2, value);
        ASSERT_TRUE(writeSoundBuffer(stream, part * PART, samples.data(), PART));
    }

    tSoundBuffer* stream = nullptr;
};

TEST_F(StreamingSound, NotificationPositionsMustSplitTheBufferEvenly)
{
    // PART is one byte too far, being the first byte of the second part.
    const uint32_t uneven[] = {PART, 2 * PART - 1};
    EXPECT_FALSE(setSoundBufferNotifications(stream, uneven, 2));
    // The third position lies beyond the end of a buffer of only two parts.
    const uint32_t three[] = {PART - 1, 2 * PART - 1, 3 * PART - 1};
    EXPECT_FALSE(setSoundBufferNotifications(stream, three, 3));
    // Even positions are refused here too, because this buffer was made without the notification
    // flag.
    tSoundBuffer* plain = createSoundBuffer(device, tSoundFormat(), 2 * PART, STATIC_FLAGS);
    const uint32_t positions[] = {PART - 1, 2 * PART - 1};
    EXPECT_FALSE(setSoundBufferNotifications(plain, positions, 2));
    // A stream cannot be duplicated, unlike the static buffers above.
    EXPECT_EQ(duplicateSoundBuffer(device, stream), nullptr);
    releaseSoundBuffer(plain);
}

TEST_F(StreamingSound, EachPlayedPartIsNotifiedOnceAndPlaysAgainWhenRefilled)
{
    fill(0, 1000);
    fill(1, 2000);
    ASSERT_TRUE(playSoundBuffer(stream, true));
    // Nothing has finished yet, and -1 says so because 0 is a valid part index.
    EXPECT_EQ(pollSoundBufferNotification(stream), -1);
    EXPECT_EQ(getSoundBufferQueuedParts(stream), 2);

    // Ten frames more than a part, so the output starts in part 0 and ends in part 1.
    std::vector<float> out = render(device, 4410 + 10);
    EXPECT_NEAR(out[0], 1000 / 32768.0f, 1e-4f);
    EXPECT_NEAR(out.back(), 2000 / 32768.0f, 1e-4f);
    EXPECT_EQ(pollSoundBufferNotification(stream), 0);
    // Polling takes the notification away, so the same part is not reported twice.
    EXPECT_EQ(pollSoundBufferNotification(stream), -1);
    // Writing to a finished part queues it again, which brings the count from one back to two.
    fill(0, 3000);
    EXPECT_EQ(getSoundBufferQueuedParts(stream), 2);

    // Part 1 then the refilled part 0, without a gap between them.
    out = render(device, 4410 + 10);
    // Rendering resumes at frame 10 of part 1. Its last 4400 frames come first, then 20 frames of
    // the refilled part 0.
    EXPECT_NEAR(out[0], 2000 / 32768.0f, 1e-4f);
    EXPECT_NEAR(out.back(), 3000 / 32768.0f, 1e-4f);
    EXPECT_EQ(pollSoundBufferNotification(stream), 1);
    uint32_t status = 0;
    EXPECT_TRUE(getSoundBufferStatus(stream, status));
    EXPECT_EQ(status, SOUND_STATUS_PLAYING | SOUND_STATUS_LOOPING);
}

TEST_F(StreamingSound, PartNotRefilledIsNeverHeardTwice)
{
    fill(0, 1000);
    fill(1, 2000);
    ASSERT_TRUE(playSoundBuffer(stream, true));
    // Runs ten frames past the end of both parts with no refill, so nothing is left in the queue.
    render(device, 2 * 4410 + 10);
    EXPECT_EQ(getSoundBufferQueuedParts(stream), 0);
    EXPECT_EQ(peak(render(device, 1000)), 0.0f);

    // A late refill starts the sound again.
    fill(1, 500);
    std::vector<float> out = render(device, 100);
    EXPECT_NEAR(out[0], 500 / 32768.0f, 1e-4f);
    // Both finished parts are still reported, oldest first, even though part 1 has been refilled
    // in the meantime.
    EXPECT_EQ(pollSoundBufferNotification(stream), 0);
    EXPECT_EQ(pollSoundBufferNotification(stream), 1);
}

TEST_F(StreamingSound, PositionZeroStartsAgainWithWhatTheBufferHoldsNow)
{
    fill(0, 1000);
    fill(1, 2000);
    ASSERT_TRUE(playSoundBuffer(stream, true));
    render(device, 100);
    // Part 0 is still playing and part 1 is waiting, so these writes replace samples that were
    // already queued.
    fill(0, 4000);
    fill(1, 5000);
    // Going to 0 is what makes the new contents heard: the output starts at 4000, not with the
    // rest of the old 1000.
    ASSERT_TRUE(setSoundBufferPosition(stream, 0));
    std::vector<float> out = render(device, 4410 + 10);
    EXPECT_NEAR(out[0], 4000 / 32768.0f, 1e-4f);
    EXPECT_NEAR(out.back(), 5000 / 32768.0f, 1e-4f);

    // Stopped at 0: silent, nothing notified, and play starts at part 0.
    ASSERT_TRUE(stopSoundBuffer(stream));
    ASSERT_TRUE(setSoundBufferPosition(stream, 0));
    // 10000 frames would cover both parts if the stream were still running.
    EXPECT_EQ(peak(render(device, 10000)), 0.0f);
    EXPECT_EQ(pollSoundBufferNotification(stream), -1);
    ASSERT_TRUE(playSoundBuffer(stream, true));
    out = render(device, 10);
    EXPECT_NEAR(out[0], 4000 / 32768.0f, 1e-4f);
}

TEST_F(LoopbackSound, BuffersOutlivingTheirDeviceDoNothing)
{
    tSoundBuffer* buffer = makeBuffer(sine(441.0, 0.1));
    ASSERT_TRUE(playSoundBuffer(buffer, true));
    closeSoundDevice(device);
    // The device is already closed, and clearing the pointer keeps TearDown from closing it again.
    device = nullptr;
    uint32_t status = 0;
    EXPECT_FALSE(playSoundBuffer(buffer, true));
    EXPECT_FALSE(getSoundBufferStatus(buffer, status));
    // The buffer handle outlives its device and still has to be released by its owner.
    releaseSoundBuffer(buffer);
    // TearDown's close of NULL does nothing.
}

} // namespace
