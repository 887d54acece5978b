/*
 * Checks how animation ini files turn into addAnimation calls on a skin animation component. The
 * fixture writes the text to an ini file in a temporary folder, lets the config loader make the
 * resource for it, sets a recording component as its base and loads it. The tests then compare the
 * recorded names and the start and end times, which are in seconds although the files give frames.
 */
#include "engine/base/cAnimConfigResource.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cSkinAnimComponent.h"

#include "base/cConfigTestKernel.h"
#include "support/cCaptureLog.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// A skin animation component that records the animations it is given.
class cRecordingSkinAnim : public cSkinAnimComponent {
public:
    struct tAnimation {
        std::string name;
        float start;
        float end;
        bool operator==(const tAnimation&) const = default;
    };
    void addAnimation(const char* name, float start, float end) override { added.push_back({name, start, end}); }
    std::vector<tAnimation> added;
};

class AnimConfig : public ::testing::Test {
protected:
    std::vector<cRecordingSkinAnim::tAnimation> load(const std::string& text)
    {
        // Written with a forward slash but loaded with a backslash, so the path given to the
        // loader need not match the file's spelling.
        env.tmp.write("ini/anim_hero.ini", text);
        std::unique_ptr<IConfigResource> resource(loader.load("ini\\anim_hero.ini"));
        EXPECT_NE(dynamic_cast<cAnimConfigResource*>(resource.get()), nullptr);
        cRecordingSkinAnim target;
        // The base has to be set before load(), which passes the animations to it.
        resource->setBase(&target);
        resource->load();
        return target.added;
    }

    cCaptureLog log;
    cConfigTestKernel env;
    cConfigLoader loader;
};

TEST_F(AnimConfig, DefaultNamesAndFramesBecomeSecondsAtThirtyFramesPerSecond)
{
    // Without ranges, animation i lasts one frame, from frame i to i + 1.
    const std::vector<cRecordingSkinAnim::tAnimation> expected = {
        {"idle", 0.0f, 1.0f / 30.0f}, {"move-forward", 1.0f / 30.0f, 2.0f / 30.0f}};
    EXPECT_EQ(load("nanim = 2\n"), expected);
}

TEST_F(AnimConfig, NamedRangesAtTheFilesRate)
{
    // Frames divided by the rate: 5 / 10 = 0.5 and 15 / 10 = 1.5.
    const std::vector<cRecordingSkinAnim::tAnimation> expected = {{"run", 0.5f, 1.5f}, {"jump", 2.0f, 2.5f}};
    EXPECT_EQ(load("nanim = 2\nfps = 10\nanim_0_name = run\nanim_0_start = 5\nanim_0_end = 15\n"
                   "anim_1_name = jump\nanim_1_start = 20\nanim_1_end = 25\n"),
              expected);
}

TEST_F(AnimConfig, AMissingFileGivesTheFiveDefaultAnimations)
{
    // No ini file is written here, yet the loader still returns a resource. The fifth animation
    // covers frames 4 to 5, so it ends at 5 / 30.
    cRecordingSkinAnim target;
    std::unique_ptr<IConfigResource> resource(loader.load("ini\\anim_nobody.ini"));
    resource->setBase(&target);
    resource->load();
    ASSERT_EQ(target.added.size(), 5u);
    EXPECT_EQ(target.added[4].name, "turn-right");
    EXPECT_FLOAT_EQ(target.added[4].end, 5.0f / 30.0f);
}

TEST_F(AnimConfig, AZeroRateOrAHugeCountCannotBreakTheTimes)
{
    // The count is cut to 255 and a rate of 0 gives way to 30. Index 5 is the first beyond the
    // five default names, so its name is made from the number.
    const auto added = load("nanim = 100000\nfps = 0\n");
    EXPECT_EQ(added.size(), 255u);
    EXPECT_FLOAT_EQ(added[0].end, 1.0f / 30.0f);
    EXPECT_EQ(added[5].name, "anim_5");
}

TEST_F(AnimConfig, NamedBasesAreNotSupported)
{
    cAnimConfigResource resource;
    resource.addBaseNamed("x", nullptr);
    EXPECT_TRUE(log.contains("ASSERT FAILED"));
}

} // namespace
