// The first castle game's scripts driven through their named calls, without the rest of the
// engine: its registrations, the level properties the rules script takes, and the final-win
// page's congratulation and credits phases.

#include "brastelTestSupport.h"

#include "engine/game/brastel/cBrastelMenuMainMenuPageScript.h"
#include "engine/game/brastel/cBrastelMenuOptionsPageScript.h"
#include "engine/game/common/cBrastelWhiteFlashTexture.h"
#include "engine/game/common/castleEdgePath.h"
#include "engine/game/common/castleScripts.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <string>

namespace brastelScriptsTests {

using namespace brasteltest;
using F = cBrastelMenuFinalWinPageScript;

// Constructing the kernel is the whole action here; the rest are lookups. They use EXPECT inside
// loops, so one run reports each missing name instead of stopping at the first.
TEST(BrastelScripts, ConstructionRegistersEveryScriptAndTheBuiltStructs)
{
    cBrastelScriptKernel registry;
    for (const char* name : cBrastel::SCRIPT_NAMES)
        EXPECT_NE(registry.script(name), nullptr) << name;
    // Name 7 keeps its spelling.
    EXPECT_NE(registry.script("brastelMenuAchievementScirpt"), nullptr);
    auto* structs = registry.kernel.getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    for (const char* name : {"cBrastelGameScriptNativeStruct", "cBrastelPlayerControlScriptNativeStruct",
                             "cBrastelHudScriptNativeStruct", "cBrastelAchievementScriptNativeStruct",
                             "cBrastelDragonGreenScriptNativeStruct",
                             "cBrastelMenuTerritoryButtonScriptNativeStruct"})
        EXPECT_NE(structs->findStruct(name), nullptr) << name;
    // A lookup can succeed although an assertion was logged while registering, so the log is
    // checked too, and printed in full on failure.
    EXPECT_EQ(registry.log.count("ASSERT"), 0) << registry.log.all();
}

// The cases run in order against one environment, so each refused property is also checked for
// leaving the value set before it untouched.
TEST(BrastelScripts, LevelPropertiesAreReadAsNameAndValueOfAtMost63Characters)
{
    cBrastelScriptKernel registry;
    IScript* rules = registry.script("brastelGameScript");
    ASSERT_NE(rules, nullptr);
    IScriptEnvironment* environment = rules->createEnvironment();
    ASSERT_NE(environment, nullptr);
    // This points into the environment's own data, so it shows what setProperty wrote and must not
    // be used after deleteEnvironment.
    tRules* data = cBrastelGameScript::dataOf(environment);
    ASSERT_NE(data, nullptr);
    // One character over the limit; it is tried once as the name and once as the value, and both
    // must be refused.
    const std::string long64(64, 'x');
    const struct {
        std::string parameters;
        int answer;
    } cases[] = {
        {"levelTime 90", 1},
        {"  levelTime\t120  ", 1},
        {"levelTime", -1},
        {"", -1},
        {long64 + " 5", -1},
        {"levelTime " + long64, -1},
        {"noSuchParameter 5", -1},
        {"captureArea 5", -1},
    };
    // Changes only on an accepted case: 90 after the first, 120 after the second, and then 120 for
    // the six refusals that follow.
    float expected = 0.0f;
    for (const auto& c : cases) {
        EXPECT_EQ(rules->callFunction(environment, "setProperty", c.parameters.c_str()), c.answer) << c.parameters;
        if (c.answer == 1)
            expected = c.parameters.find("120") != std::string::npos ? 120.0f : 90.0f;
        EXPECT_FLOAT_EQ(data->levelTime, expected) << c.parameters;
    }
    // An unknown call answers 0, which keeps it apart from a known call that refuses its argument
    // with -1.
    EXPECT_EQ(rules->callFunction(environment, "noSuchCall", nullptr), 0);
    rules->deleteEnvironment(environment);
}

// Time passes only through advance(), so the phases are exact: 12 seconds of congratulations, then
// credits rising from 8 at 70 units a second.
TEST(BrastelScripts, FinalWinFadesTheCongratulationsInAndOutThenScrollsTheCredits)
{
    cBrastelScriptKernel registry;
    IScript* page = registry.script("brastelMenuFinalWinPageScript");
    ASSERT_NE(page, nullptr);
    IScriptEnvironment* environment = page->createEnvironment();
    ASSERT_NE(environment, nullptr);
    // References into the environment, so they follow each advance() without being fetched again;
    // they end with deleteEnvironment.
    float& timer = *parameterOf<float>(environment, "finalWinScreenTimer");
    float& position = *parameterOf<float>(environment, "creditsVerticalPos");
    *parameterOf<int32_t>(environment, "nLabel") = F::NUM_CONGRAT_LINES + F::NUM_CREDITS_LINES;
    // FLT_MAX marks a page that is not running; advance() must leave it as it is rather than count
    // it down.
    EXPECT_EQ(timer, FLT_MAX);
    F::advance(environment, 1.0f);
    EXPECT_EQ(timer, FLT_MAX) << "not active before it is shown";

    EXPECT_EQ(page->callFunction(environment, "onShow", ""), 1);
    EXPECT_FLOAT_EQ(timer, 12.0f);
    EXPECT_FLOAT_EQ(position, 368.0f);
    // The lines rise only in the last five seconds of the phase.
    F::advance(environment, 6.0f);
    EXPECT_FLOAT_EQ(position, 368.0f);
    // Leaves 4 of the 12 seconds, one second into the rising part.
    F::advance(environment, 2.0f);
    EXPECT_FLOAT_EQ(position, 368.0f + 100.0f);
    // Takes the 4 seconds left and half a second more. The step that ends the phase puts the
    // position at 8, without scrolling for the extra half second, and the flag is still 0 after
    // it.
    F::advance(environment, 4.5f);
    EXPECT_FLOAT_EQ(position, 8.0f) << "the credits start at the bottom";
    EXPECT_EQ(*parameterOf<int32_t>(environment, "finalWinMessageDisappeared"), 0);
    F::advance(environment, 1.0f);
    // 8 + 1 second x 70 = 78.
    EXPECT_FLOAT_EQ(position, 78.0f);
    EXPECT_EQ(*parameterOf<int32_t>(environment, "finalWinMessageDisappeared"), 1);
    // Past 15 x 45 + 523 the scroll starts again.
    F::advance(environment, 1120.0f / 70.0f);
    // 78 + 1120 = 1198, which is exactly 15 x 45 + 523. The limit itself still counts as
    // scrolling; the next unit, 1199, wraps to 8.
    EXPECT_FLOAT_EQ(position, 1198.0f) << "at the end, not past it";
    F::advance(environment, 1.0f / 70.0f);
    EXPECT_FLOAT_EQ(position, 8.0f);

    EXPECT_EQ(page->callFunction(environment, "onHide", ""), 1);
    F::advance(environment, 1.0f);
    EXPECT_EQ(timer, FLT_MAX);
    // Hidden, the page stops scrolling: a full second would otherwise have added 70.
    EXPECT_FLOAT_EQ(position, 8.0f);
    page->callFunction(environment, "onShow", "");
    EXPECT_FLOAT_EQ(timer, 12.0f) << "shown again, it starts again";
    EXPECT_EQ(page->callFunction(environment, "noSuchCall", ""), 0);
    page->deleteEnvironment(environment);
}

// The band runs from 38 to 513. Alpha rises as (y - 38) / 20 and falls as (513 - y) / 20, held
// between 0 and 1: y 48 gives 10 / 20 = 0.5, and so does 503.
TEST(BrastelScripts, CreditsFadeOverTwentyUnitsAtEitherEndOfTheBand)
{
    const struct {
        float y, alpha;
    } cases[] = {{30.0f, 0.0f}, {38.0f, 0.0f}, {48.0f, 0.5f}, {58.0f, 1.0f}, {300.0f, 1.0f},
                 {493.0f, 1.0f}, {503.0f, 0.5f}, {513.0f, 0.0f}, {600.0f, 0.0f}};
    for (const auto& c : cases)
        EXPECT_NEAR(F::creditsAlpha(c.y), c.alpha, 1e-5f) << c.y;
}

// The step comes as text. Sums are held at the ends, 95 + 10 giving 100 and 5 - 10 giving 0, while
// a null or non-numeric step changes nothing. "246" counts as a signed byte, 246 - 256 = -10, so
// 60 becomes 50 and not 100.
TEST(BrastelScripts, VolumeStepsStayWithinZeroAndAHundred)
{
    const struct {
        uint8_t volume;
        const char* step;
        uint8_t result;
    } cases[] = {{60, "10", 70}, {95, "10", 100}, {5, "-10", 0}, {60, "0", 60}, {60, nullptr, 60}, {60, "abc", 60},
                 {60, "246", 50}};
    for (const auto& c : cases)
        EXPECT_EQ(cBrastelMenuOptionsPageScript::steppedVolume(c.volume, c.step), c.result)
            << int(c.volume) << " " << (c.step ? c.step : "NULL");
}

// A mask must be a 32-bit picture as wide as the white flash and as high as the field at least;
// any other picture is refused, so the pixel scan never reads past it.
TEST(BrastelScripts, OnlyAMaskThatCoversTheFieldIsUsed)
{
    // Each size tests one limit: 768 rows are just enough, 700 are too few, and 512 columns are
    // too narrow for a width of 1024.
    cBrastelWhiteFlashTexture fits(1024, 1024), exact(1024, 768), narrow(512, 1024), shortOne(1024, 700);
    EXPECT_TRUE(cBrastelGameScript::isLevelMaskUsable(&fits, 1024));
    EXPECT_TRUE(cBrastelGameScript::isLevelMaskUsable(&exact, 1024));
    EXPECT_FALSE(cBrastelGameScript::isLevelMaskUsable(&narrow, 1024));
    EXPECT_FALSE(cBrastelGameScript::isLevelMaskUsable(&shortOne, 1024));
    // The width needed comes from the caller, so a mask that passed for 1024 fails for 2048.
    EXPECT_FALSE(cBrastelGameScript::isLevelMaskUsable(&fits, 2048));
    EXPECT_FALSE(cBrastelGameScript::isLevelMaskUsable(nullptr, 1024));
}

// The walk round the edge to a click never writes more points than it has room for, and its
// last point is always the target.
TEST(BrastelScripts, TheEdgePathStopsAtItsCapacity)
{
    // A closed rectangle: the fifth point repeats the first, so the last side is there as well.
    const glm::vec4 edge[5] = {{41, 145, 60, 0}, {980, 145, 60, 0}, {980, 734, 60, 0}, {41, 734, 60, 0},
                               {41, 145, 60, 0}};
    // The player stands on the side at y 145; the click lies beyond the opposite side, so the
    // target is brought back to y 734.
    const glm::vec4 player(512, 145, 60, 0), click(512, 760, 0, 0);
    glm::vec4 path[8];
    const uint32_t full = planEdgePath(edge, 5, player, click, 1024, 768, path, 8);
    // Makes path[full - 1] valid and gives the loop below at least one capacity to try.
    ASSERT_GE(full, 2u);
    const glm::vec4 target = path[full - 1];
    EXPECT_FLOAT_EQ(target.y, 734.0f);
    for (uint32_t capacity = 1; capacity < full; ++capacity) {
        glm::vec4 bounded[8];
        // A guard value just past the room given; a write too many would replace it. Capacity
        // stays below full, so the index is inside the array.
        bounded[capacity] = glm::vec4(-1.0f);
        const uint32_t written = planEdgePath(edge, 5, player, click, 1024, 768, bounded, capacity);
        EXPECT_LE(written, capacity) << capacity;
        EXPECT_EQ(bounded[capacity], glm::vec4(-1.0f)) << capacity;
        if (written > 0) {
            // A shortened path gives up points on the way, not its end.
            EXPECT_EQ(bounded[written - 1], target) << capacity;
        }
    }
    EXPECT_EQ(planEdgePath(edge, 5, glm::vec4(500, 500, 60, 0), click, 1024, 768, path, 8), 0u)
        << "a player off the edge has no way round it";
}

} // namespace brastelScriptsTests
