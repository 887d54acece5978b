// The options store and the options file: every key reaches its consumer (the store, the
// renderer, the sound system, the LOD data container, the window, the sun cameras).

#include "engine/base/cConfigLoader.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cOptions.h"
#include "engine/base/cOptionsConfigResource.h"
#include "engine/kernel/cWin32Global.h"

#include "base/cConfigTestKernel.h"
#include "base/configTestDoubles.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <filesystem>
#include <functional>
#include <memory>

namespace {

// Radians in one degree: the consumers are expected to hold angles in radians, so 90 * DEGREE is
// about 1.5708.
constexpr float DEGREE = static_cast<float>(M_PI / 180.0);

// Wires one options store to recording consumers through the kernel's registry, so that a test can
// load a file and then look at each receiving end. GoogleTest builds a new fixture for each test,
// so no setting carries over from one test to the next.
class Options : public ::testing::Test {
protected:
    Options()
    {
        // The registry is given the plain addresses of members. They stay valid while the fixture
        // lives, and the slots have to be filled before a file is loaded, because that is how a
        // value finds its consumer.
        env.kernel.instance(ClassID::OPTIONS) = &options;
        env.kernel.instance(ClassID::RENDER) = &renderer;
        env.kernel.instance(ClassID::SOUND) = &sound;
        env.kernel.instance(ClassID::LOD_DATA_CONTAINER) = &lodContainer;
        env.kernel.instance(ClassID::GLOBAL) = &global;
        env.kernel.instance(ClassID::CONFIG_LOADER) = &loader;
        options.addSunCamera(&sunCamera);
    }
    // A destructor's body runs before the members are destroyed, so the registry is emptied while
    // the objects it points to still exist.
    ~Options() override { env.kernel.clear(); }

    // The options file "ini/<name>" loaded into the store; the resource is kept.
    void loadFile(const std::string& path)
    {
        // The new resource is loaded before reset() deletes the previous one, so for a moment both
        // exist.
        resource.reset(cOptionsConfigResource::loadOptionsFile(path.c_str()));
        // A fatal assertion in a helper returns from the helper alone; the calling test goes on to
        // its own checks.
        ASSERT_NE(resource, nullptr);
    }
    // Each text in a file of its own: a rewritten file could lose to the scrambled twin the
    // reader wrote of the last one within the same second.
    void loadText(const std::string& text)
    {
        // The counter is raised before use, so the first file of a test is ini/options1.ini and
        // the next ini/options2.ini.
        const std::string path = "ini/options" + std::to_string(++nText) + ".ini";
        env.tmp.write(path, text);
        loadFile(path);
    }

    // A store as constructed, in the place the registry and the resource know.
    void resetStore()
    {
        // Destroying and rebuilding in place keeps the address, so the registry's pointer and the
        // references captured by the test lambdas stay usable. The sun camera added by the
        // fixture's constructor is not added again here.
        options.~cOptions();
        new (&options) cOptions;
    }

    // Declared first, so it is built before the objects registered in its kernel and destroyed
    // after them.
    cConfigTestKernel env;
    cOptions options;
    cRecordingRenderSettings renderer;
    cRecordingSound sound;
    cLodDataContainer lodContainer;
    cWin32Global global;
    cConfigLoader loader;
    cTestLightCamera sunCamera;
    // Kept beyond the load so that a test can call load() on the same resource again. As it is
    // declared after the store and the consumers, it is destroyed before them.
    std::unique_ptr<IConfigResource> resource;
    int nText = 0;
};

// Loads one fixture file and walks a table of checks, each reading the place where its key should
// have arrived. A failed check is reported under its key and the remaining ones still run.
TEST_F(Options, EveryKeyOfTheFileReachesItsConsumer)
{
    env.copyFixture("options_every_key.ini");
    loadFile("ini/options_every_key.ini");

    using Check = std::function<void()>;
    // The lambdas capture by reference and run in the loop below, after the load, so they read the
    // loaded values and not those at the time the table was built.
    const struct {
        const char* key;
        Check check;
    } cases[] = {
        {"windowWidth, windowHeight",
         [&] {
             uint16_t width = 0, height = 0;
             options.getResolution(&width, &height);
             EXPECT_EQ(width, 800);
             EXPECT_EQ(height, 600);
         }},
        {"motionBlur", [&] { EXPECT_EQ(options.getMotionBlur(), 0); }},
        {"depthOfField", [&] { EXPECT_EQ(options.getDepthOfField(), 1); }},
        {"shadow (eight bits kept)", [&] { EXPECT_EQ(options.getShadow(), 2); }},
        {"realReflection", [&] { EXPECT_EQ(options.getRealReflection(), 0); }},
        {"particles", [&] { EXPECT_EQ(options.getParticles(), 0); }},
        {"splitScreen", [&] { EXPECT_EQ(options.getSplitScreen(), 1); }},
        {"sound volumes",
         [&] {
             // Comparing the whole list fixes the number and order of the calls as well as their
             // values. The 0.25 arrives twice, once under 1 without a name and once under 3 as
             // "Nitro".
             EXPECT_EQ(sound.calls, (std::vector<cRecordingSound::tCall>{
                                        {0.5f, 0, ""}, {0.25f, 1, ""}, {0.25f, 3, "Nitro"}, {0.75f, 2, ""}}));
             EXPECT_EQ(options.getMusicVolume(), 0.75f);
         }},
        {"global_lod_modifier, global_off_modifier",
         [&] {
             EXPECT_EQ(lodContainer.getLodModifier(), 2.0f);
             EXPECT_EQ(lodContainer.getOffModifier(), 3.0f);
         }},
        {"joystickName", [&] { EXPECT_STREQ(options.getJoystickName(), "Pad Pro 2"); }},
        {"shadowDepthBias", [&] { EXPECT_EQ(renderer.shadowDepthBias, glm::vec2(0.01f, 2.0f)); }},
        {"languageFileName", [&] { EXPECT_STREQ(options.getLanguageFileName(), "german.lang"); }},
        {"fullScreen", [&] { EXPECT_TRUE(global.isFullScreen()); }},
        {"fov", [&] { EXPECT_FLOAT_EQ(renderer.fov, 90 * DEGREE); }},
        {"minimapFov", [&] { EXPECT_FLOAT_EQ(options.getMinimapFov(), 45 * DEGREE); }},
        {"motionBlur_Factor",
         [&] {
             // This factor has two destinations: the store keeps it and the renderer is told as
             // well, so both ends are compared.
             EXPECT_EQ(options.getMotionBlurFactor(), 1500.0f);
             EXPECT_EQ(renderer.motionBlurFactor, 1500.0f);
         }},
        {"lensFlare", [&] { EXPECT_EQ(options.getLensFlare(), 0); }},
        {"realReflectionDistance", [&] { EXPECT_EQ(options.getRealReflectionDistance(), 50.0f); }},
        {"realReflectionTextureSize", [&] { EXPECT_EQ(options.getRealReflectionTextureSize(), 256); }},
        {"drawDistance", [&] { EXPECT_EQ(options.getDrawDistance(), 900.0f); }},
        {"shadowDistance", [&] { EXPECT_EQ(sunCamera.shadowDistance, 200.0f); }},
        {"menu", [&] { EXPECT_EQ(options.getMenu(), 0); }},
        {"menuSkip", [&] { EXPECT_EQ(options.getMenuSkip(), 1); }},
        {"hud", [&] { EXPECT_EQ(options.getHud(), 0); }},
        {"shadowSplitDistance", [&] { EXPECT_FLOAT_EQ(sunCamera.shadowSplitDistance, 0.3f); }},
        {"shadowFadeFactor", [&] { EXPECT_EQ(renderer.shadowParams.back(), glm::vec2(FLT_MAX, 6.0f)); }},
        {"sound_aiVolumeFactor", [&] { EXPECT_EQ(options.getAiVolumeFactor(), 0.5f); }},
        // The replay, read later, names the race itself.
        {"raceName, replaySystemAutoPlayReplay",
         [&] {
             // The race name is the part of the replay name between "replay_" and the dash:
             // "replay_Canyon-3.dat" gives "Canyon".
             EXPECT_STREQ(options.getRaceName(), "Canyon");
             EXPECT_STREQ(options.getReplaySystemAutoPlayReplay(), "replay_Canyon-3.dat");
         }},
        {"debugBindsEnabled", [&] { EXPECT_EQ(options.getDebugBindsEnabled(), 0); }},
        {"animCurveEditorEnabled", [&] { EXPECT_EQ(options.getAnimCurveEditorEnabled(), 1); }},
        {"replaySystemAutoRecord", [&] { EXPECT_EQ(options.getReplaySystemAutoRecord(), 1); }},
        {"forceFeedback", [&] { EXPECT_EQ(options.getForceFeedback(), 0); }},
        {"forceFeedbackStrength", [&] { EXPECT_EQ(options.getForceFeedbackStrength(), 0.5f); }},
        {"menu_dof*, game_dof*",
         [&] {
             const cOptions::tDepthOfField& menu = options.getDepthOfFieldSetting(cOptions::DOF_MENU);
             const cOptions::tDepthOfField& game = options.getDepthOfFieldSetting(cOptions::DOF_GAME);
             // Packing the four fields into one vector compares them together. They differ within
             // each record and between the two, so swapped fields or swapped records would show.
             EXPECT_EQ(glm::vec4(menu.zFocus, menu.focalLength, menu.scale, menu.maxCoC), glm::vec4(6, 5, 4, 3));
             EXPECT_EQ(glm::vec4(game.zFocus, game.focalLength, game.scale, game.maxCoC), glm::vec4(12, 11, 8, 7));
         }},
        {"nIntermediateRender",
         [&] {
             // The fatal check leaves only this lambda, which keeps index 1 from being read from a
             // shorter list. Indices start at zero, so 1 is the second name.
             ASSERT_EQ(options.getNUserIntermediateRender(), 2);
             EXPECT_STREQ(options.getUserIntermediateRender(1), "depth");
         }},
        {"verticalSync", [&] { EXPECT_TRUE(renderer.verticalSync); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        c.check();
    }

    // Loading again changes no volume and lists no name twice.
    sound.calls.clear();
    // The list of calls was emptied just before, so whatever it holds afterwards comes from this
    // second load. Names appended again would raise the count from 2 to 4.
    resource->load();
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_EQ(options.getNUserIntermediateRender(), 2);
}

// Separates two kinds of option. Resolution, shadow and the LOD modifiers keep what was set before
// the load, while full screen, the angles, the distances and the language are given their
// defaults.
TEST_F(Options, AMissingFileAppliesTheDefaultsAndLeavesTheUnsetValuesAlone)
{
    cCaptureLog log;
    // These values are set first so that one left alone can be told from one overwritten. Full
    // screen is switched on because its default is off: it has to change, whereas the others must
    // not.
    options.setResolution(640, 480);
    options.setShadow(0);
    options.setLodModifiers(1.5f, 2.0f);
    global.setFullScreen(true);
    // loadFile also checks that a resource comes back, so a missing file must still yield an
    // object and not null.
    loadFile("ini/options.ini");

    uint16_t width = 0, height = 0;
    options.getResolution(&width, &height);
    EXPECT_EQ(width, 640);
    EXPECT_EQ(height, 480);
    EXPECT_EQ(options.getShadow(), 0);
    EXPECT_EQ(lodContainer.getLodModifier(), 1.5f);
    EXPECT_EQ(lodContainer.getOffModifier(), 2.0f);
    // Volumes that are not given cause no call at all, not even one with a default value.
    EXPECT_TRUE(sound.calls.empty());
    EXPECT_FALSE(global.isFullScreen());
    EXPECT_FLOAT_EQ(renderer.fov, 60 * DEGREE);
    EXPECT_EQ(options.getDrawDistance(), 1200.0f);
    EXPECT_EQ(sunCamera.shadowDistance, 150.0f);
    EXPECT_FLOAT_EQ(sunCamera.shadowSplitDistance, 0.1f);
    EXPECT_STREQ(options.getLanguageFileName(), "english.lang");
    // A race that was not named is a null pointer and not an empty string, so callers have to
    // check before using it.
    EXPECT_EQ(options.getRaceName(), nullptr);
    EXPECT_FALSE(renderer.verticalSync);
    EXPECT_EQ(renderer.shadowDepthBias, glm::vec2(0.0f));
}

// The log names the file the options came from: the ".dat" twin where the ".ini" file was
// replaced by it, and says so when there was neither.
TEST_F(Options, TheLogNamesTheFileTheOptionsCameFrom)
{
    env.tmp.write("ini/twin.ini", "shadow = 2\n");
    loadFile("ini/twin.ini");
    // The rest of the test depends on the twin written by the first load; without it, removing the
    // ".ini" file would leave nothing to read.
    ASSERT_TRUE(env.tmp.exists("ini/twin.dat"));
    std::filesystem::remove(env.tmp / "ini/twin.ini");
    const struct {
        const char* path;
        const char* told;
        uint8_t shadow;
    } cases[] = {
        {"ini/twin.ini", "Options read from <ini/twin.dat>.", 2},
        {"ini/none.ini", "No options file <ini/none.ini>: the options keep their defaults.", 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        // A fresh capture in each round keeps the message of the first case from satisfying the
        // second.
        cCaptureLog log;
        // Starting from 0 makes the source visible: the twin brings back 2, while the case with
        // neither file leaves the 0 in place.
        options.setShadow(0);
        loadFile(c.path);
        EXPECT_TRUE(log.contains(c.told)) << log.all();
        EXPECT_FALSE(log.contains("Options read from <" + std::string(c.path) + ">")) << log.all();
        EXPECT_EQ(options.getShadow(), c.shadow);
    }
}

// Each text is loaded into a fresh store and must leave the named option as constructed, or change
// just the part the case describes.
TEST_F(Options, PartialPairsAndGatedKeysChangeNothing)
{
    struct tCase {
        std::string text;
        std::function<void()> check;
    };
    const tCase cases[] = {
        {"windowWidth = 800\n",
         [&] {
             uint16_t width = 0, height = 0;
             options.getResolution(&width, &height);
             // A width without a height is dropped: the size stays 1024 by 768 and does not become
             // 800 by 768.
             EXPECT_EQ(width, 1024);
             EXPECT_EQ(height, 768);
         }},
        {"sound_GlobalVolume = 0.5\nsound_FxVolume = 0.5\n", [&] { EXPECT_TRUE(sound.calls.empty()); }},
        // Without menu skip the race name is not read.
        {"raceName = Harbour\n", [&] { EXPECT_EQ(options.getRaceName(), nullptr); }},
        // A replay name without a dash keeps the race name, yet skips the menu.
        {"replaySystemAutoPlayReplay = replay_Canyon.dat\n",
         [&] {
             EXPECT_EQ(options.getRaceName(), nullptr);
             EXPECT_EQ(options.getMenuSkip(), 1);
         }},
        // A replay name longer than the scan's room: what is scanned has no dash.
        {"replaySystemAutoPlayReplay = replay_" + std::string(300, 'a') + "-1.dat\n",
         [&] {
             // The dash follows 7 + 300 = 307 characters, beyond the 255 that are kept, so no race
             // name can be split off.
             EXPECT_EQ(options.getRaceName(), nullptr);
             // The reader keeps the value's first 255 characters.
             EXPECT_EQ(std::string(options.getReplaySystemAutoPlayReplay()).size(), cConfigReader::MAX_VALUE_LENGTH);
         }},
        // Eight bits of the count: 300 reads 44 names (none here).
        {"nIntermediateRender = 300\nintermediateRender_43_name = last\nintermediateRender_44_name = beyond\n",
         [&] {
             // 300 modulo 256 is 44, so indices 0 to 43 are looked up and 44 is not. Indices
             // without a name leave no gap, which makes "last" entry 0 of a list of one.
             ASSERT_EQ(options.getNUserIntermediateRender(), 1);
             EXPECT_STREQ(options.getUserIntermediateRender(0), "last");
         }},
    };
    for (const tCase& c : cases) {
        SCOPED_TRACE(c.text);
        // The store is rebuilt before each load, and the sound recorder is cleared separately
        // because it outlives the store. Otherwise a value from an earlier case could pass for a
        // result of this one.
        resetStore();
        sound.calls.clear();
        loadText(c.text);
        c.check();
    }
}

// A broken precondition is written to the log and the call then returns, so one test can go
// through several. Width and height are reported separately, which shows that the first report
// does not end the checking.
TEST(OptionsStore, MisuseIsReportedAndReadsNothingOutside)
{
    cCaptureLog log;
    cOptions options;
    EXPECT_EQ(options.getUserIntermediateRender(0), nullptr);
    options.getResolution(nullptr, nullptr);
    options.setRaceName(nullptr);
    options.setLanguageFileName(nullptr);
    options.setActivateDepthOfFieldSetting(2);
    for (const char* text : {"idx < nUserIntermediateRenders", "width != NULL", "height != NULL",
                             "i_levelName != NULL", "filename != NULL", "type < NUM_DOF_SETTING"})
        EXPECT_TRUE(log.contains(text)) << text;
    // After the refused index the active setting is NUM_DOF_SETTING, an index that belongs to no
    // record.
    EXPECT_EQ(options.getActiveDepthOfFieldSetting(), cOptions::NUM_DOF_SETTING);
}

TEST(OptionsStore, ARemovedSunCameraHearsOfNoFurtherShadowDistance)
{
    cOptions options;
    cTestLightCamera kept, removed;
    options.addSunCamera(&kept);
    options.addSunCamera(&removed);
    options.removeSunCamera(&removed);
    options.setShadowDistance(80.0f);
    EXPECT_EQ(kept.shadowDistance, 80.0f);
    // The double still holds -1, so neither adding the camera nor the later change of distance has
    // written to it.
    EXPECT_EQ(removed.shadowDistance, -1.0f);
    EXPECT_EQ(options.getSunCameras().size(), 1u);
}

TEST(OptionsStore, TheActiveDepthOfFieldRecordReachesTheRenderer)
{
    cLocalKernel env;
    cRecordingRenderSettings renderer;
    env.kernel.instance(ClassID::RENDER) = &renderer;
    cOptions options;
    options.setDepthOfFieldSetting(cOptions::DOF_GAME, 1, 2, 3, 4);
    EXPECT_EQ(renderer.depthOfField, glm::vec4(-1.0f));  // not active yet
    // Activating pushes the record already stored, here 1, 2, 3, 4. From then on a change to that
    // record is passed on at once, without activating it again.
    options.setActivateDepthOfFieldSetting(cOptions::DOF_GAME);
    EXPECT_EQ(renderer.depthOfField, glm::vec4(1, 2, 3, 4));
    options.setDepthOfFieldSetting(cOptions::DOF_GAME, 5, 6, 7, 8);
    EXPECT_EQ(renderer.depthOfField, glm::vec4(5, 6, 7, 8));
    // Locals are destroyed in reverse order, so the renderer goes before the kernel; clearing the
    // slot first keeps the registry from pointing at a dead object.
    env.kernel.instance(ClassID::RENDER) = nullptr;
}

} // namespace
