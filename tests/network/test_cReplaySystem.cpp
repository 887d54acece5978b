/*
 * Drives the replay system through recording, playback, pausing, seeking, extending and saving,
 * and compares the saved files with byte images built by hand. Objects are registered under names,
 * a file name is set, a state is started, and time then moves by explicit frame steps. A step
 * closes the frame in progress when recording and advances the current time when playing. Entries
 * and the file name can change only while the system is idle. Objects being played show the
 * replay's data in place of what the game sets, until the replay stops.
 */
#include "engine/base/cReplaySystem.h"
#include "engine/base/cReplayConfigResource.h"
#include "engine/base/cReplayTransform.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/cScheduler.h"
#include "engine/render/cReplayRenderComponent.h"
#include "engine/script/IScript.h"
#include "engine/script/cReplayScriptEnvironment.h"
#include "replayTestSupport.h"
#include "support/cFileSizeLimit.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace {

class ReplaySystem : public cReplayTest {};

// A car: its transform, its body's render component and its speed parameter.
struct tCar {
    tCar() { environment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "speed"); }
    // The order of these calls is the order of the entry table and of the data inside a frame, so
    // it has to match carReplayBytes.
    void registerWith(cReplaySystem& system)
    {
        system.registerTransform("car", &transform);
        system.registerRenderComponent("car body", &body);
        system.registerScriptEnvironment("car speed", &environment, "speed");
    }

    cReplayTransform transform;
    cTestRenderComponent body;
    cReplayScriptEnvironment environment;
};

// The recording of RecordingWritesTheFileFieldByField, built from the layout.
std::string carReplayBytes()
{
    // Five bytes of header, then three entries with name and size, then the frame count and the
    // size of the frame data. A frame takes 4 bytes of time, 76 of transform, 1 of hidden flag and
    // 4 of speed, so the data is 3 * 85 = 255 bytes.
    cReplayBytes file;
    file.u32(5).raw("TRACK");
    file.u32(3).text("car").u32(76).text("car body").u32(1).text("car speed").u32(4);
    file.u32(3).u32(3 * (4 + 76 + 1 + 4));
    file.f32(0.0f).transform(1, 2, 3).byte(0).f32(10.0f);
    file.f32(0.02f).transform(4, 5, 6).byte(1).f32(20.0f);
    file.f32(0.03f).transform(4, 5, 6).byte(1).f32(30.0f);
    return file.bytes;
}

// Three frames of one transform "box" at x = 10, 20, 30; frames start at 0, 0.1 and 0.2 s.
std::string boxReplayBytes()
{
    // The header is empty and a frame is 4 + 76 = 80 bytes. The float stored with a frame is the
    // time since the frame before it, so 0, 0.1, 0.1 gives the starts 0, 0.1 and 0.2.
    cReplayBytes file;
    file.u32(0).u32(1).text("box").u32(76).u32(3).u32(3 * 80);
    file.f32(0.0f).transform(10, 0, 0);
    file.f32(0.1f).transform(20, 0, 0);
    file.f32(0.1f).transform(30, 0, 0);
    return file.bytes;
}

class cTimeRecord : public IReplayTimeListener {
public:
    void setTime(float seconds) override { times.push_back(seconds); }
    std::vector<float> times;
};

} // namespace

TEST_F(ReplaySystem, RecordingWritesTheFileFieldByField)
{
    cReplaySystem system(4096);
    tCar car;
    car.registerWith(system);
    system.setHeaderData("TRACK", 5);
    system.setFileName("replay.dat");
    // Nothing moves the transform between recordNew and the first step, so this position ends up
    // in the first frame.
    car.transform.setPosition({1, 2, 3, 0});
    system.recordNew();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_RECORD);
    EXPECT_TRUE(log.contains("ReplaySystem - REC")) << log.all();

    setFloatParameter(car.environment, "speed", 10.0f);
    // The step closes the first frame with speed 10 and a stored time of 0. Its own 0.02 is stored
    // with the second frame and the 0.03 with the third. The last 0.025 would belong to a fourth
    // frame, which stop drops, so the file holds three.
    frame(system, 0.02f);
    car.transform.setPosition({4, 5, 6, 0});
    car.body.setHidden(true);
    setFloatParameter(car.environment, "speed", 20.0f);
    frame(system, 0.03f);
    setFloatParameter(car.environment, "speed", 30.0f);
    frame(system, 0.025f);
    system.stop();

    EXPECT_EQ(system.getState(), cReplaySystem::STATE_IDLE);
    EXPECT_TRUE(log.contains("ReplaySystem - STOP"));
    EXPECT_EQ(tmp.read("replay.dat"), carReplayBytes());
    // Recording leaves nothing behind in the transform.
    EXPECT_EQ(car.transform.getNUpdatePointers(), 0u);
}

TEST_F(ReplaySystem, PlayingReproducesTheRecording)
{
    tmp.write("replay.dat", carReplayBytes());
    cTestPhysics physics;
    kernel.instance(ClassID::PHYSICS) = &physics;
    cReplaySystem system(4096);
    tCar car;
    car.registerWith(system);
    system.setFileName("replay.dat");
    int32_t headerSize = 0;
    const void* header = system.getHeaderData(&headerSize);
    ASSERT_EQ(headerSize, 5);
    EXPECT_EQ(std::string(static_cast<const char*>(header), 5), "TRACK");
    // The sum of the stored times, 0 + 0.02 + 0.03. How long the last frame is shown does not
    // count.
    EXPECT_FLOAT_EQ(system.getTotalTime(), 0.05f);

    system.play();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_PLAY);
    EXPECT_TRUE(log.contains("ReplaySystem - PLAY"));
    // Starting playback sends a single true to physics; the matching false follows when playback
    // stops.
    EXPECT_EQ(physics.switches, std::vector<bool>{true});
    // The parameter answers the first frame at once; objects follow at the first step.
    EXPECT_EQ(floatParameter(car.environment, "speed"), 10.0f);

    frame(system, 0.01f);
    // Time 0.01 is still inside frame 0, which ends at 0.02, and isPaused is expected to be true
    // after such a step. The next step reaches 0.02 and frame 1, and the answer turns false.
    EXPECT_TRUE(system.isPaused());
    EXPECT_EQ(positionOf(car.transform), glm::vec3(1, 2, 3));
    EXPECT_FALSE(car.body.isHidden());

    frame(system, 0.01f);
    EXPECT_FALSE(system.isPaused());
    EXPECT_EQ(system.getFrameIndex(), 1u);
    EXPECT_EQ(positionOf(car.transform), glm::vec3(4, 5, 6));
    EXPECT_TRUE(car.body.isHidden());
    EXPECT_EQ(floatParameter(car.environment, "speed"), 20.0f);

    // Game code cannot move what the replay shows, and a script's write is undone at commit.
    car.transform.setPosition({9, 9, 9, 0});
    car.body.setHidden(false);
    setFloatParameter(car.environment, "speed", 99.0f);
    car.environment.commit();
    EXPECT_EQ(positionOf(car.transform), glm::vec3(4, 5, 6));
    EXPECT_TRUE(car.body.isHidden());
    EXPECT_EQ(floatParameter(car.environment, "speed"), 20.0f);

    frame(system, 0.03f);
    EXPECT_EQ(system.getFrameIndex(), 2u);
    EXPECT_EQ(floatParameter(car.environment, "speed"), 30.0f);

    // The frame after the last lasts 0.1 s; then playback stops and the file is saved again.
    frame(system, 0.1f);
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_IDLE);
    EXPECT_TRUE(log.contains("ReplaySystem - STOP"));
    EXPECT_EQ(physics.switches, (std::vector<bool>{true, false}));
    // Playing adds no frame and changes no byte, so the second save equals the file that was
    // loaded.
    EXPECT_EQ(tmp.read("replay.dat"), carReplayBytes());
    // The same calls that had no effect during playback take effect again once the system is idle.
    car.transform.setPosition({9, 9, 9, 0});
    car.body.setHidden(false);
    EXPECT_EQ(positionOf(car.transform), glm::vec3(9, 9, 9));
    EXPECT_FALSE(car.body.isHidden());
    EXPECT_FALSE(car.environment.isOverridden("speed"));
}

TEST_F(ReplaySystem, RecordedMovementAndHidingOfARenderComponentPlayBackFrameByFrame)
{
    // The engine's own replay render component, not a stand-in.
    const glm::vec3 path[4] = {{0, 0, 0}, {1, 0.5f, -2}, {2, 1, -4}, {3, 1.5f, -6}};
    const bool hidden[4] = {false, true, true, false};
    // Recorded and played alike: one transform "mover" and its body, in "mover.dat".
    const auto registerMover = [](cReplaySystem& system, cReplayTransform& transform, cReplayRenderComponent& body) {
        system.registerTransform("mover", &transform);
        system.registerRenderComponent("mover body", &body);
        system.setFileName("mover.dat");
    };
    {
        // The recording side lives in a block of its own, so the playback after it gets its data
        // from mover.dat alone.
        cReplaySystem system(4096);
        cReplayTransform transform;
        cReplayRenderComponent body;
        registerMover(system, transform, body);
        transform.setPosition({path[0].x, path[0].y, path[0].z, 0});
        system.recordNew();
        for (int i = 0; i < 4; ++i) {
            transform.setPosition({path[i].x, path[i].y, path[i].z, 0});
            body.setHidden(hidden[i]);
            // The step comes after position and flag are set, so that both are stored in frame i.
            frame(system, 0.02f);
        }
        system.stop();
    }
    cReplaySystem system(4096);
    cReplayTransform transform;
    cReplayRenderComponent body;
    registerMover(system, transform, body);
    system.play();
    ASSERT_EQ(system.getState(), cReplaySystem::STATE_PLAY);
    // Frames start every 0.02 s: stepping halfway into each shows it.
    frame(system, 0.01f);
    for (int i = 0; i < 4; ++i) {
        // The step before the loop already stands in frame 0. The others reach 0.03, 0.05 and
        // 0.07, the middle of the frames that start at 0.02, 0.04 and 0.06, where rounding in the
        // summed time cannot pick a neighbour.
        if (i > 0)
            frame(system, 0.02f);
        EXPECT_EQ(positionOf(transform), path[i]) << "frame " << i;
        EXPECT_EQ(body.isHidden(), hidden[i]) << "frame " << i;
        // What the game does to the component between frames does not show.
        body.setHidden(!hidden[i]);
        EXPECT_EQ(body.isHidden(), hidden[i]) << "frame " << i;
    }
    system.stop();
    // Stopping ends the freeze, so the component answers to setHidden again.
    EXPECT_FALSE(body.isFrozen());
    body.setHidden(true);
    EXPECT_TRUE(body.isHidden());
}

TEST_F(ReplaySystem, PausedReplayStepsRewindsAndSeeks)
{
    tmp.write("box.dat", boxReplayBytes());
    cReplaySystem system(4096);
    cReplayTransform box;
    cTimeRecord listener;
    system.registerTransform("box", &box);
    system.setFileName("box.dat");
    system.play();
    system.addTimeListener(&listener);
    // A listener added during playback is told the current time at once, here 0, before a step has
    // run.
    EXPECT_EQ(listener.times, std::vector<float>{0.0f});
    frame(system, 0.05f);
    EXPECT_EQ(positionOf(box).x, 10.0f);

    system.pause();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_PAUSE_PLAY);
    EXPECT_TRUE(log.contains("ReplaySystem - PAUSE"));
    // A step while paused does not move the time, which stays at the 0.05 reached before.
    frame(system, 0.05f);
    EXPECT_TRUE(system.isPaused());
    EXPECT_EQ(system.getFrameIndex(), 0u);
    EXPECT_FLOAT_EQ(system.getCurrentTime(), 0.05f);

    // Steps are cut at both ends: five forward from frame 0 stop at the last index, 2, and seven
    // back from index 1 stop at 0. A jump also sets the current time to the start of its frame,
    // here 0.1 + 0.1 = 0.2.
    system.stepForward(5);
    EXPECT_EQ(system.getFrameIndex(), 2u);
    EXPECT_EQ(positionOf(box).x, 30.0f);
    EXPECT_FLOAT_EQ(system.getCurrentTime(), 0.2f);
    system.stepBackward(1);
    EXPECT_EQ(positionOf(box).x, 20.0f);
    system.stepBackward(7);
    EXPECT_EQ(positionOf(box).x, 10.0f);
    system.stepForward(1);
    // The replay keeps its hold on the transform while paused as well, so this position does not
    // show.
    box.setPosition({-1, 0, 0, 0});
    EXPECT_EQ(positionOf(box).x, 20.0f);
    system.rewind();
    EXPECT_TRUE(log.contains("ReplaySystem - REWIND"));
    EXPECT_EQ(positionOf(box).x, 10.0f);
    EXPECT_EQ(system.getCurrentTime(), 0.0f);

    // Forward to the first frame that starts at or after the time, back to the last at or before.
    listener.times.clear();
    // The time 0.15 lies between the starts 0.1 and 0.2, so the forward seek lands on frame 2.
    // From there 0.05 lies behind, and the last start not after it is 0, which is frame 0.
    system.seek(0.15f);
    EXPECT_EQ(system.getFrameIndex(), 2u);
    system.seek(0.05f);
    EXPECT_EQ(system.getFrameIndex(), 0u);
    EXPECT_EQ(positionOf(box).x, 10.0f);
    // A seek reports two times: the requested one, then the start of the frame it landed on.
    EXPECT_EQ(listener.times, (std::vector<float>{0.15f, 0.1f + 0.1f, 0.05f, 0.0f}));

    system.play();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_PLAY);
    // Playback goes on from time 0, where the last seek ended, so a step of 0.1 just reaches frame
    // 1.
    frame(system, 0.1f);
    EXPECT_EQ(positionOf(box).x, 20.0f);
    system.removeTimeListener(&listener);
    listener.times.clear();
    frame(system, 0.01f);
    EXPECT_TRUE(listener.times.empty());
    system.stop();
}

TEST_F(ReplaySystem, SeekOutsidePlaybackOnlyTellsTheListeners)
{
    tmp.write("box.dat", boxReplayBytes());
    cReplaySystem system(4096);
    cReplayTransform box;
    cTimeRecord listener;
    system.registerTransform("box", &box);
    system.setFileName("box.dat");
    system.play();
    frame(system, 0.05f);
    system.stop();
    system.addTimeListener(&listener);
    // Drops whatever the listener was told on being added, so that the next check sees the seek
    // alone.
    listener.times.clear();

    system.seek(0.25f);
    // In the idle state the requested time is passed on once, with no second report of a frame
    // start.
    EXPECT_EQ(listener.times, std::vector<float>{0.25f});
    EXPECT_EQ(system.getFrameIndex(), 0u);
    // The transform is free: a stopped replay holds nothing.
    box.setPosition({-1, 0, 0, 0});
    EXPECT_EQ(positionOf(box).x, -1.0f);
}

TEST_F(ReplaySystem, ExtendingRecordsNewEntriesIntoTheSameFrames)
{
    tmp.write("box.dat", boxReplayBytes());
    cReplaySystem system(4096);
    cReplayTransform box;
    cReplayScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "throttle");
    system.registerTransform("box", &box);
    system.registerScriptEnvironment("throttle", &environment, "throttle");
    system.setFileName("box.dat");
    // The box is in the file, so it is played. The throttle is not, which makes it the entry to be
    // recorded.
    system.recordReplay();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_RECORD_REPLAY);
    EXPECT_TRUE(log.contains("ReplaySystem - REC_REPLAY")) << log.all();

    // The new entry stays live; the old one plays.
    setFloatParameter(environment, "throttle", 1.0f);
    environment.commit();
    EXPECT_EQ(floatParameter(environment, "throttle"), 1.0f);
    // The step stores throttle 1 in frame 0, the frame it leaves, and then shows the box of frame
    // 1.
    frame(system, 0.1f);
    EXPECT_EQ(positionOf(box).x, 20.0f);
    box.setPosition({-1, 0, 0, 0});
    EXPECT_EQ(positionOf(box).x, 20.0f);

    system.pause();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_PAUSE_RECORD_REPLAY);
    // A step of 0.5 would run past the end at 0.3. Being paused, it changes nothing, and the
    // second recordReplay continues from the same place.
    frame(system, 0.5f);
    system.recordReplay();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_RECORD_REPLAY);

    setFloatParameter(environment, "throttle", 2.0f);
    frame(system, 0.1f);
    setFloatParameter(environment, "throttle", 3.0f);
    // Time reaches 0.3, the end of the last frame (its start at 0.2 plus 0.1), so the system saves
    // and becomes idle without a call to stop.
    frame(system, 0.1f);
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_IDLE);

    cReplayBytes extended;
    // The new entry comes after the old one, both in the table and inside a frame, which grows
    // from 80 to 84 bytes. The frame times stay as they were.
    extended.u32(0).u32(2).text("box").u32(76).text("throttle").u32(4).u32(3).u32(3 * 84);
    extended.f32(0.0f).transform(10, 0, 0).f32(1.0f);
    extended.f32(0.1f).transform(20, 0, 0).f32(2.0f);
    extended.f32(0.1f).transform(30, 0, 0).f32(3.0f);
    EXPECT_EQ(tmp.read("box.dat"), extended.bytes);

    // Played back, the new entry follows the frames.
    cReplaySystem player(4096);
    cReplayTransform otherBox;
    cReplayScriptEnvironment otherEnvironment;
    otherEnvironment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "throttle");
    player.registerTransform("box", &otherBox);
    player.registerScriptEnvironment("throttle", &otherEnvironment, "throttle");
    player.setFileName("box.dat");
    player.play();
    EXPECT_EQ(floatParameter(otherEnvironment, "throttle"), 1.0f);
    frame(player, 0.1f);
    EXPECT_EQ(floatParameter(otherEnvironment, "throttle"), 2.0f);
    EXPECT_EQ(positionOf(otherBox).x, 20.0f);
    player.stop();
}

TEST_F(ReplaySystem, ExtendingGivesNewTransformsTheirDataFromTheFirstFrame)
{
    tmp.write("box.dat", boxReplayBytes());
    cReplaySystem system(4096);
    cReplayTransform box;
    cReplayTransform ghost;
    // The ghost is not in the file. Its position from before recordReplay goes into frame 0, and
    // the move after the first step shows from frame 1 on.
    ghost.setPosition({7, 8, 9, 0});
    system.registerTransform("box", &box);
    system.registerTransform("ghost", &ghost);
    system.setFileName("box.dat");
    system.recordReplay();
    frame(system, 0.1f);
    ghost.setPosition({1, 1, 1, 0});
    frame(system, 0.1f);
    frame(system, 0.1f);
    ASSERT_EQ(system.getState(), cReplaySystem::STATE_IDLE);

    cReplayBytes extended;
    // Two transforms now make a frame of 4 + 76 + 76 = 156 bytes.
    extended.u32(0).u32(2).text("box").u32(76).text("ghost").u32(76).u32(3).u32(3 * 156);
    extended.f32(0.0f).transform(10, 0, 0).transform(7, 8, 9);
    extended.f32(0.1f).transform(20, 0, 0).transform(1, 1, 1);
    extended.f32(0.1f).transform(30, 0, 0).transform(1, 1, 1);
    EXPECT_EQ(tmp.read("box.dat"), extended.bytes);
    EXPECT_EQ(ghost.getNUpdatePointers(), 0u);
}

TEST_F(ReplaySystem, RegistrationFollowsItsRules)
{
    tmp.write("box.dat", boxReplayBytes());
    cReplaySystem system(4096);
    cReplayTransform box;
    cTestRenderComponent body;
    cReplayScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "speed");

    system.registerTransform("box", &box);
    // Names are unique across the kinds of object, so a render component cannot take the name of a
    // transform.
    system.registerRenderComponent("box", &body);
    EXPECT_TRUE(log.contains("There is already an entry with name <box>!"));
    system.registerTransform("nothing", nullptr);
    EXPECT_TRUE(log.contains("ASSERT transform != NULL"));
    system.registerRenderComponent("nothing", nullptr);
    EXPECT_TRUE(log.contains("ASSERT renderComponent != NULL"));
    system.registerScriptEnvironment("nothing", nullptr, "speed");
    EXPECT_TRUE(log.contains("ASSERT environment != NULL"));
    system.registerScriptEnvironment("nothing", &environment, nullptr);
    EXPECT_TRUE(log.contains("ASSERT identifier != NULL"));
    // The size of an entry comes from its parameter. An unknown parameter gives 0, and an entry
    // without data is refused.
    system.registerScriptEnvironment("nothing", &environment, "no such parameter");
    EXPECT_TRUE(log.contains("ASSERT size != 0"));
    system.registerTransform(nullptr, &box);
    EXPECT_TRUE(log.contains("ASSERT name != NULL"));

    system.setFileName("box.dat");
    system.play();
    system.registerScriptEnvironment("speed", &environment, "speed");
    EXPECT_TRUE(log.contains("Could not register entry while not in idle state!"));
    system.unregisterEntry("box");
    system.unregisterAllEntries();
    // Removing one entry and removing them together are both refused during playback, with one
    // message each.
    EXPECT_EQ(log.count("Could not unregister entry while not in idle state!"), 2);
    system.stop();

    // Idle again: the entry goes, and the name is free for another.
    system.unregisterEntry("box");
    system.registerRenderComponent("box", &body);
    system.registerScriptEnvironment("speed", &environment, "speed");
    // The one message dates from the start of the test, so the name was free again after
    // unregisterEntry.
    EXPECT_EQ(log.count("There is already an entry"), 1);
}

namespace {

struct tEntriesCase {
    // Also becomes the name of the generated test, so it has to be unique and made of letters,
    // digits or underscores.
    const char* what;
    std::string entries;   // the entry table of the file: count, names and sizes
};

// gtest finds this function by the argument's type and prints the short name in place of the
// object's raw bytes.
void PrintTo(const tEntriesCase& value, std::ostream* out)
{
    *out << value.what;
}

class ReplaySystemEntries : public cReplayTest, public ::testing::WithParamInterface<tEntriesCase> {};

} // namespace

TEST_P(ReplaySystemEntries, RecordNewOnAReplayWithOtherEntriesStaysIdle)
{
    // An empty header, the entry table of the case, then 0 frames and 0 bytes of data, so the
    // table alone decides the outcome.
    const std::string fileBytes = cReplayBytes().u32(0).raw(GetParam().entries).u32(0).u32(0).bytes;
    tmp.write("replay.dat", fileBytes);
    cReplaySystem system(4096);
    cReplayTransform car;
    cTestRenderComponent body;
    system.registerTransform("car", &car);
    system.registerRenderComponent("body", &body);
    system.setFileName("replay.dat");
    system.recordNew();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_IDLE);
    EXPECT_TRUE(log.contains("ReplaySystem - recordNew() failed! Entries are not the same as in the previous record!"))
        << log.all();
    // A refused start leaves no pointer behind in the transform and does not touch the file.
    EXPECT_EQ(car.getNUpdatePointers(), 0u);
    EXPECT_EQ(tmp.read("replay.dat"), fileBytes);
}

// The test registers car with 76 bytes and then body with 1. The cases hold the same two swapped,
// another second name, a second size of 4, and a table with one entry too few.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReplaySystemEntries,
    ::testing::Values(tEntriesCase{"order", cReplayBytes().u32(2).text("body").u32(1).text("car").u32(76).bytes},
                      tEntriesCase{"name", cReplayBytes().u32(2).text("car").u32(76).text("wheel").u32(1).bytes},
                      tEntriesCase{"size", cReplayBytes().u32(2).text("car").u32(76).text("body").u32(4).bytes},
                      tEntriesCase{"count", cReplayBytes().u32(1).text("car").u32(76).bytes}),
    [](const ::testing::TestParamInfo<tEntriesCase>& info) { return std::string(info.param.what); });

TEST_F(ReplaySystem, RecordNewAppendsToAReplayWithTheSameEntries)
{
    tmp.write("box.dat", boxReplayBytes());
    cReplaySystem system(4096);
    cReplayTransform box;
    box.setPosition({40, 0, 0, 0});
    system.registerTransform("box", &box);
    system.setFileName("box.dat");
    // The entry table of the file matches, so its three frames are kept and the new one goes
    // behind them.
    system.recordNew();
    frame(system, 0.5f);
    system.stop();

    cReplayBytes appended;
    appended.u32(0).u32(1).text("box").u32(76).u32(4).u32(4 * 80);
    appended.f32(0.0f).transform(10, 0, 0);
    appended.f32(0.1f).transform(20, 0, 0);
    appended.f32(0.1f).transform(30, 0, 0);
    // A new recording opens with time 0. Its step of 0.5 would be stored with the frame after it,
    // which stop drops, so it is not in the file.
    appended.f32(0.0f).transform(40, 0, 0);
    EXPECT_EQ(tmp.read("box.dat"), appended.bytes);
}

TEST_F(ReplaySystem, RecordingPastTheBufferContinuesInTheNextPart)
{
    // Room for two frames of 80 bytes per part.
    cReplaySystem system(200);
    cReplayTransform box;
    system.registerTransform("box", &box);
    system.setFileName("replay.dat");
    system.recordNew();
    // Three frames would need 240 of the 200 bytes, so five frames fall into parts of two, two and
    // one. Position and step length both come from i, which lets the bytes of a frame tell which
    // steps it belongs to.
    for (int i = 1; i <= 5; ++i) {
        box.setPosition({static_cast<float>(i), 0, 0, 0});
        frame(system, 0.01f * i);
    }
    // The file name follows the part being written, while the first part keeps the name that was
    // set.
    EXPECT_STREQ(system.getFileName(), "replay_part3.dat");
    system.stop();

    // Each frame's time is the step before it; the frame in progress opens the next part.
    auto part = [](std::initializer_list<int> xs, float firstTime) {
        cReplayBytes file;
        file.u32(0).u32(1).text("box").u32(76).u32(static_cast<uint32_t>(xs.size()))
            .u32(static_cast<uint32_t>(xs.size() * 80));
        // Frame x is closed by a step of 0.01 * x, and that time is stored with frame x + 1. A
        // part therefore opens with the step that closed the part before it: 0.02 for the second,
        // 0.04 for the third.
        float time = firstTime;
        for (int x : xs) {
            file.f32(time).transform(static_cast<float>(x), 0, 0);
            time = 0.01f * x;
        }
        return file.bytes;
    };
    // The first times are written as the same float products as the steps, since the files are
    // compared byte for byte.
    EXPECT_EQ(tmp.read("replay.dat"), part({1, 2}, 0.0f));
    EXPECT_EQ(tmp.read("replay_part2.dat"), part({3, 4}, 0.01f * 2));
    EXPECT_EQ(tmp.read("replay_part3.dat"), part({5}, 0.01f * 4));
    EXPECT_EQ(box.getNUpdatePointers(), 0u);
}

TEST_F(ReplaySystem, MissingFileRecordsANewReplay)
{
    cReplaySystem system(4096);
    cReplayTransform box;
    system.registerTransform("box", &box);
    system.setFileName("new.dat");
    // A missing file still gives a replay object, just an empty one. Without frames play stays
    // idle, and stop in the idle state writes no file.
    ASSERT_NE(system.getReplay(), nullptr);
    EXPECT_EQ(system.getReplay()->getNumEntries(), 0u);
    EXPECT_EQ(system.getTotalTime(), 0.0f);
    system.play();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_IDLE);
    system.stop();
    EXPECT_FALSE(tmp.exists("new.dat"));

    system.recordNew();
    frame(system, 0.25f);
    frame(system, 0.5f);
    system.pause();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_PAUSE_RECORD);
    frame(system, 1.0f);
    // Called on a paused recording, recordNew continues it: the two frames made so far stay, and
    // the next step adds the third.
    system.recordNew();
    EXPECT_EQ(system.getState(), cReplaySystem::STATE_RECORD);
    frame(system, 0.125f);
    system.stop();
    // The steps of 0.25 and 0.5 make frames with the times 0 and 0.25. The 1.0 passes during the
    // pause, and the frame after it starts at 0 again, so the 0.5 is not counted either: 0 + 0.25
    // + 0 = 0.25.
    EXPECT_EQ(system.getReplay()->nFrames, 3u);
    // The first frame stands for no time; a pause starts the clock again.
    EXPECT_FLOAT_EQ(system.getTotalTime(), 0.25f);
}

TEST_F(ReplaySystem, FileNameStaysWhileAReplayRuns)
{
    tmp.write("box.dat", boxReplayBytes());
    cReplaySystem system(4096);
    cReplayTransform box;
    system.registerTransform("box", &box);
    system.setFileName("box.dat");
    system.play();
    system.setFileName("other.dat");
    EXPECT_TRUE(log.contains("Could not set file name while not in idle state!"));
    EXPECT_STREQ(system.getFileName(), "box.dat");
    // The refused name does not disturb the running replay, which goes on with the frames of
    // box.dat.
    frame(system, 0.1f);
    EXPECT_EQ(positionOf(box).x, 20.0f);
    system.stop();
}

TEST_F(ReplaySystem, UnwritableFileIsReported)
{
    cReplaySystem system(4096);
    cReplayTransform box;
    system.registerTransform("box", &box);
    // The folder in this path does not exist, so the save at stop fails, and the message repeats
    // the name as it was set.
    system.setFileName("no such folder/replay.dat");
    system.recordNew();
    frame(system, 0.1f);
    system.stop();
    EXPECT_TRUE(log.contains("Failed to save replay to <no such folder/replay.dat>!")) << log.all();
}

// A save refused for its size (a file-size limit, as a full disk) keeps the replay that was
// there and leaves nothing beside it.
TEST_F(ReplaySystem, ASaveRefusedForItsSizeKeepsTheReplayThatWasThere)
{
    tmp.write("replay.dat", carReplayBytes());
    cReplaySystem system(4096);
    tCar car;
    car.registerWith(system);
    system.setFileName("replay.dat");
    // The entries match those of the file, so this recording appends, and a completed save would
    // differ from the file that is there.
    system.recordNew();
    for (int i = 0; i < 3; ++i)
        frame(system, 0.01f);
    {
        // The limit covers the save alone and ends with the block, before the file is read back.
        // If it could not be set, the save would go through and the checks would test something
        // else, hence the assertion.
        cFileSizeLimit limit(16);
        ASSERT_TRUE(limit.set);
        system.stop();
    }
    EXPECT_EQ(tmp.read("replay.dat"), carReplayBytes());
    // The name with .saving added belongs to the save in progress, and no such file may remain
    // after the failure.
    EXPECT_FALSE(std::filesystem::exists(tmp / "replay.dat.saving"));
    EXPECT_TRUE(log.contains("Failed to save replay to <replay.dat>! (File too large)")) << log.all();
}

TEST_F(ReplaySystem, DestroyingARunningReplayLetsGoOfTheObjects)
{
    tmp.write("box.dat", boxReplayBytes());
    // The objects are declared outside the block of the system so that they outlive it. No stop is
    // called, so the destructor has to release them.
    cReplayTransform box;
    cReplayScriptEnvironment environment;
    environment.addParameter(IScript::SCRIPT_PARAMETER_FLOAT, "throttle");
    {
        cReplaySystem system(4096);
        system.registerTransform("box", &box);
        system.registerScriptEnvironment("throttle", &environment, "throttle");
        system.setFileName("box.dat");
        system.recordReplay();
        ASSERT_EQ(system.getState(), cReplaySystem::STATE_RECORD_REPLAY);
    }
    EXPECT_FALSE(box.isReplay());
    EXPECT_EQ(box.getNUpdatePointers(), 0u);
    // With the system gone, the commit must not reach into its data, and the transform must take
    // positions from the game again.
    environment.commit();
    box.setPosition({5, 0, 0, 0});
    EXPECT_EQ(positionOf(box).x, 5.0f);
}

TEST_F(ReplaySystem, FactoryHooksTheStepIntoTheMainLoop)
{
    kernel.install(ClassID::REPLAY_SYSTEM, newReplaySystem, true);
    // Installing the class sets the step function, before the test asks for the instance.
    ASSERT_NE(gReplaySystemStep, nullptr);
    auto* system = kernel.getInstance<cReplaySystem>(ClassID::REPLAY_SYSTEM);
    ASSERT_NE(system, nullptr);
    EXPECT_EQ(system->classId, ClassID::REPLAY_SYSTEM);
    system->pause();
    tmp.write("box.dat", boxReplayBytes());
    cReplayTransform box;
    system->registerTransform("box", &box);
    system->setFileName("box.dat");
    system->play();
    system->pause();
    // The hook takes no arguments and finds the system by itself. The replay is paused first, so
    // the step has nothing to advance.
    gReplaySystemStep();
    EXPECT_TRUE(system->isPaused());
    system->stop();
    // The box is local to this test, so its entry is taken out before the kernel lets go of the
    // system.
    system->unregisterAllEntries();
    kernel.uninstall(ClassID::REPLAY_SYSTEM);
    // Uninstalling clears the hook, so that the main loop is not left with a step for a system
    // that is gone.
    EXPECT_EQ(gReplaySystemStep, nullptr);
}

TEST_F(ReplaySystem, BaseModuleInstallsTheReplaySystemAndItsConfiguration)
{
    installBaseModule();
    EXPECT_NE(dynamic_cast<cReplaySystem*>(kernel.get(ClassID::REPLAY_SYSTEM)), nullptr);
    EXPECT_NE(gReplaySystemStep, nullptr);
    // The caller owns this object, so a unique_ptr holds it, and it is deleted before the module
    // it came from is uninstalled.
    std::unique_ptr<IBase> configuration(kernel.get(ClassID::REPLAY_CONFIG_RESOURCE));
    EXPECT_NE(dynamic_cast<cReplayConfigResource*>(configuration.get()), nullptr);
    configuration.reset();
    uninstallBaseModule();
    // After uninstalling, the kernel answers null for the class, and the hook is cleared with it.
    EXPECT_EQ(kernel.get(ClassID::REPLAY_SYSTEM), nullptr);
    EXPECT_EQ(gReplaySystemStep, nullptr);
}
