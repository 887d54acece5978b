// The developer keys: what each function drives, and the bindings the modules make.

#include "gameTestDoubles.h"

#include "engine/base/cFileShader.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cTextureLoader.h"
#include "engine/base/cVolumeTextureLoader.h"
#include "engine/game/debugHotkeys.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/cConfigResourceRegistry.h"
#include "engine/kernel/cScheduler.h"
#include "engine/kernel/cWin32KernelTimer.h"

#include "support/cCaptureLog.h"
#include "support/cLocalKernel.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

namespace debugHotkeysTests {

using namespace gametest;

class cRecordingScheduler : public cScheduler {
public:
    explicit cRecordingScheduler(tCalls& log) : shared(log) {}
    void quit() override { shared.push_back("quit"); }
    // Held by reference: the list belongs to the fixture and must outlive the double.
    tCalls& shared;
};

class cRecordingTextureLoader : public cTextureLoader {
public:
    explicit cRecordingTextureLoader(tCalls& log) : shared(log) {}
    void reloadAll() override { shared.push_back("textures reloadAll"); }
    tCalls& shared;
};

class cRecordingVolumeTextureLoader : public cVolumeTextureLoader {
public:
    explicit cRecordingVolumeTextureLoader(tCalls& log) : shared(log) {}
    void reloadAll() override { shared.push_back("volume textures reloadAll"); }
    tCalls& shared;
};

class cRecordingLodDataContainer : public cLodDataContainer {
public:
    explicit cRecordingLodDataContainer(tCalls& log) : shared(log) {}
    void applyModifiers() override { shared.push_back("applyModifiers"); }
    tCalls& shared;
};

// Only load() leaves a record. The other two overrides are empty, so a call to them would not show
// in a test's list.
class cRecordingConfigResource : public IConfigResource {
public:
    explicit cRecordingConfigResource(tCalls& log) : shared(log) {}
    void load() override { shared.push_back("config load"); }
    void setBase(IBase*) override {}
    void addBaseNamed(const char*, IBase*) override {}
    tCalls& shared;
};

// Every singleton the keys reach, recording into one list.
class DebugHotkeys : public ::testing::Test {
protected:
    // The object lists are set up before config is created, because config is never passed to
    // set() and yet the reload tests expect its "config load".
    DebugHotkeys()
    {
        initKernelObjectLists();
        // The toggle's state lives outside the fixture, so it is reset here and again in the
        // destructor; otherwise one test's odd number of presses would carry over into the next.
        resetInputModeToggle();
        set(ClassID::RENDER, &renderer);
        set(ClassID::SCHEDULER, &scheduler);
        set(ClassID::KERNEL_TIMER, &timer);
        set(ClassID::INPUT, &input);
        set(ClassID::REPLAY_SYSTEM, &replay);
        set(ClassID::SPACE_PARTITION_MANAGER, &scene);
        set(ClassID::LOD_DATA_CONTAINER, &lodData);
        set(ClassID::SOUND, &sound);
        set(ClassID::PHYSICS, &physics);
        set(ClassID::TEXTURE_LOADER, &textures);
        set(ClassID::VOLUME_TEXTURE_LOADER, &volumeTextures);
        config = new cRecordingConfigResource(calls);
    }
    // Runs before the members are destroyed, so the registry drops its pointers while the doubles
    // still exist. config goes first, while the object lists are still there.
    ~DebugHotkeys() override
    {
        delete config;
        registry.kernel.clear();
        freeKernelObjectLists();
        resetInputModeToggle();
    }
    // Stores a bare pointer in the kernel's slot without taking ownership. Null empties the slot,
    // which is how tests make a singleton count as not installed.
    void set(ClassID id, IBase* object) { registry.kernel.instance(id) = object; }

    // Declared ahead of the doubles that refer to it: members are built in this order and
    // destroyed in reverse, so the list outlives them all.
    tCalls calls;
    cFileTestKernel registry;
    cGameRecordingRender renderer{calls};
    cRecordingScheduler scheduler{calls};
    cRecordingTimer timer{calls};
    cRecordingInput input{calls};
    cRecordingReplaySystem replay{calls};
    cRecordingSceneManager scene{calls};
    cRecordingLodDataContainer lodData{calls};
    cRecordingSound sound{calls};
    cRecordingPhysics physics{calls};
    cRecordingTextureLoader textures{calls};
    cRecordingVolumeTextureLoader volumeTextures{calls};
    // A pointer rather than a member object, since a member would be built before the constructor
    // body sets up the object lists and destroyed after they are freed.
    cRecordingConfigResource* config = nullptr;
};

TEST_F(DebugHotkeys, EachKeyDrivesItsSingletonsInOrder)
{
    struct tCase {
        const char* name;
        tHotkeyCallback function;
        tCalls expected;
    };
    const tCase cases[] = {
        {"quit", quitKey, {"quit"}},
        {"full screen", fullScreenKey, {"setFullscreen on"}},
        {"screenshot", screenshotKey, {"takeScreenshot NULL"}},
        {"start capture", startFrameCaptureKey, {"setFixedStep 30", "setFrameDump on"}},
        {"stop capture", stopFrameCaptureKey, {"setFixedStep 0", "setFrameDump off"}},
        {"textures", reloadTexturesKey, {"textures reloadAll", "volume textures reloadAll"}},
        {"resources",
         reloadResourcesKey,
         {"resetVisibility", "config load", "applyModifiers", "reloadSoundConfig", "physics reload"}},
        {"record new", replayRecordNewKey, {"recordNew"}},
        {"record replay", replayRecordReplayKey, {"recordReplay"}},
        {"play", replayPlayKey, {"play"}},
        {"pause", replayPauseKey, {"pause"}},
        {"stop", replayStopKey, {"stop"}},
        {"rewind", replayRewindKey, {"rewind"}},
        {"frame forward", replayFrameForwardKey, {"stepForward 1"}},
        {"frame back", replayFrameBackKey, {"stepBackward 1"}},
    };
    for (const tCase& c : cases) {
        // Each case starts from an empty list and compares the whole of it, so an extra call or a
        // swapped order fails as well as a missing one.
        calls.clear();
        c.function(&calls);   // the argument is not read
        EXPECT_EQ(calls, c.expected) << c.name;
    }
}

TEST_F(DebugHotkeys, EachReloadSaysWhatItReloaded)
{
    const struct {
        tHotkeyCallback function;
        const char* line;
    } cases[] = {{reloadShadersKey, "Shaders reloaded."},
                 {reloadTexturesKey, "Textures reloaded."},
                 {reloadResourcesKey, "Resources reloaded"}};
    for (const auto& c : cases) {
        // A fresh capture for each case, so the count covers that one function's output.
        cCaptureLog log;
        c.function(nullptr);
        EXPECT_EQ(log.count(c.line), 1) << log.all();
    }
}

TEST_F(DebugHotkeys, ResourceReloadSkipsWhatIsNotInstalled)
{
    set(ClassID::SOUND, nullptr);
    set(ClassID::PHYSICS, nullptr);
    set(ClassID::LOD_DATA_CONTAINER, nullptr);
    reloadResourcesKey(nullptr);
    // The two remaining calls keep their order; the three emptied slots are passed over without
    // ending the reload early.
    EXPECT_EQ(calls, (tCalls{"resetVisibility", "config load"}));
}

TEST_F(DebugHotkeys, FullScreenKeyLeavesTheWindowFlagAlone)
{
    // A local object, so its slot is emptied again at the end of the test, before the pointer
    // could dangle.
    cTestGlobal global(1920, 1080);
    set(ClassID::GLOBAL, &global);
    fullScreenKey(nullptr);
    EXPECT_FALSE(global.isFullScreen());
    EXPECT_EQ(calls, (tCalls{"setFullscreen on"}));
    set(ClassID::GLOBAL, nullptr);
}

TEST_F(DebugHotkeys, InputModeKeyAcquiresThenReleasesTheInputDevices)
{
    toggleInputModeKey(nullptr);
    EXPECT_TRUE(isInputModeToggled());
    toggleInputModeKey(nullptr);
    EXPECT_FALSE(isInputModeToggled());
    // One call per press: the first captures, the second releases. This relies on the fixture
    // having reset the toggle to off.
    EXPECT_EQ(calls, (tCalls{"captureMouse", "releaseMouse"}));
}

TEST_F(DebugHotkeys, FrameCaptureStepsEveryFrameByAThirtiethOfASecondUntilStopped)
{
    // A real timer takes the recording one's slot, so the steps can be measured. That is also why
    // no "setFixedStep" text appears in the expected calls below.
    cWin32KernelTimer clock;
    set(ClassID::KERNEL_TIMER, &clock);
    clock.update();
    startFrameCaptureKey(nullptr);
    for (int frame = 1; frame <= 3; ++frame) {
        clock.update();
        // The loop runs far faster than 30 frames a second, so a delta of 1/30 (about 0.0333) can
        // only come from the fixed step.
        EXPECT_FLOAT_EQ(clock.getDeltaSeconds(), 1.0f / 30.0f);
    }
    stopFrameCaptureKey(nullptr);
    clock.update();
    // Real time again: the frame lasts what the clock measured.
    EXPECT_FLOAT_EQ(clock.getDeltaSeconds(), static_cast<float>(clock.getDeltaMilliseconds()) * 0.001f);
    EXPECT_EQ(calls, (tCalls{"setFrameDump on", "setFrameDump off"}));
    set(ClassID::KERNEL_TIMER, nullptr);
}

TEST_F(DebugHotkeys, ShaderReloadReadsEveryShaderFileAgain)
{
    // The shader is created by its bare name "plain" and read from this file in the test kernel's
    // temporary folder.
    const auto path = std::filesystem::path(registry.tmp.path) / "plain.shader";
    std::ofstream(path) << "first";
    cFileShader shader("plain");
    shader.preload();
    ASSERT_STREQ(shader.getSource(), "first");
    // Opening truncates the old text, and the temporary stream closes at the end of the statement,
    // so the file is complete before the reload reads it.
    std::ofstream(path) << "second";
    reloadShadersKey(nullptr);
    EXPECT_STREQ(shader.getSource(), "second");
    EXPECT_NE(shader.getStateFlags() & IRenderResource::RESOURCE_LOADED, 0);
}

TEST_F(DebugHotkeys, SharedSetBindsTheDeveloperKeysOnPressInScopeZero)
{
    struct tBinding {
        uint16_t code;
        uint8_t modifier;
        tHotkeyCallback function;
    };
    const tBinding expected[] = {
        {1, 0, quitKey},
        {0x3B, 0, replayRewindKey},
        {0x3C, 0, replayPlayKey},
        {0x3D, 0, replayPauseKey},
        {0x3E, 0, replayStopKey},
        {0x3F, 0, replayRecordNewKey},
        {0x40, 0, screenshotKey},
        {0x41, 0, reloadResourcesKey},
        {0x42, 0, toggleInputModeKey},
        {0x43, 0, reloadShadersKey},
        {0x21, IInput::MODIFIER_CTRL, fullScreenKey},
        {0x52, 0, startFrameCaptureKey},
        {0x4F, 0, stopFrameCaptureKey},
    };
    registerDebugHotkeys(&input, DEBUG_HOTKEYS, NUM_DEBUG_HOTKEYS);
    // Together with the lookups below, the count proves the set holds these 13 bindings and no
    // others. Some functions tested above, such as the texture reload and the single-frame steps,
    // are not in it.
    ASSERT_EQ(input.getScope(0)->nHotkey(), std::size(expected));
    for (const tBinding& binding : expected) {
        const tHotkey* hotkey = input.findHotkey(binding.code, binding.modifier);
        ASSERT_NE(hotkey, nullptr) << "code " << binding.code;
        EXPECT_EQ(hotkey->callback, binding.function) << "code " << binding.code;
        // Equality, not a bit test: a binding that also fired on another event would fail.
        EXPECT_EQ(hotkey->eventMask, IInput::EVENT_PRESS);
        EXPECT_EQ(hotkey->argument, nullptr);
    }
    // F without Ctrl stays free.
    EXPECT_EQ(input.findHotkey(0x21, 0), nullptr);
}

TEST_F(DebugHotkeys, AKeyBoundBeforeKeepsItsFirstBinding)
{
    // Takes code 1 without a modifier, which the shared set would give to quitKey.
    input.registerHotkey(0, screenshotKey, 1, 0, IInput::EVENT_PRESS, nullptr);
    registerDebugHotkeys(&input, DEBUG_HOTKEYS, NUM_DEBUG_HOTKEYS);
    EXPECT_EQ(input.findHotkey(1, 0)->callback, screenshotKey);
    // One earlier binding plus the 12 that were still free makes 13, the size of the set; a
    // duplicate entry would make it 14.
    EXPECT_EQ(input.getScope(0)->nHotkey(), NUM_DEBUG_HOTKEYS);
}

} // namespace debugHotkeysTests
