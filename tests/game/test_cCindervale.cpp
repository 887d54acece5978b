// The racing game's object in a real engine: what init registers and builds (native structs,
// render targets, shader variants, the profile file), and a kill that leaves the engine as it
// found it.

#include "cindervaleTestSupport.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cOptions.h"
#include "engine/base/cShaderManager.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/base/IShader.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/render/IRender.h"
#include "engine/render/win32/dx9/cWin32DX9RenderResourceContainer.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

namespace cCindervaleTests {

// One expected render target. The field is a pointer to member, so a row names a slot of the game
// without needing the object, and the test reads it with game->*row.field.
struct tTargetRow {
    IRenderTarget* cCindervale::*field;
    const char* name;
    int32_t kind;
    uint16_t width;
    uint16_t height;
};

// Lists the targets the renderer holds now, in slot order. Empty slots are passed over, so two
// lists are equal exactly when the same targets live in the same order. The pointers are borrowed.
std::vector<IRenderTarget*> heldTargets(cWin32DX9Render* renderer)
{
    std::vector<IRenderTarget*> targets;
    for (uint32_t i = 0; i < renderer->getNRenderTarget(); ++i)
        if (IRenderTarget* target = renderer->getRenderTargetAt(i))
            targets.push_back(target);
    return targets;
}

bool holds(cWin32DX9Render* renderer, IRenderTarget* target)
{
    // Searches by address alone and never looks into the target.
    const std::vector<IRenderTarget*> targets = heldTargets(renderer);
    return std::find(targets.begin(), targets.end(), target) != targets.end();
}

// Fixture that starts the game inside a real engine and measures what it adds. The renderer's
// targets are recorded between the engine's start and the game's, so each later comparison with
// that list counts only the targets the game made.
class Cindervale : public ::testing::Test {
protected:
    // The extra options go on a line of their own after the menu switch, as in "splitScreen = 1".
    void start(const std::string& extraOptions = "")
    {
        // The game's shell with its menu, not the sample race.
        engine = std::make_unique<cCindervaleEngine>("menu = 1\n" + extraOptions, cCindervaleEngine::PROFILE_SIZE);
        if (!engine->ready())
            GTEST_SKIP() << "no window and graphics device";
        // Has to come before the game starts. Taken later, the list would hold the game's own
        // targets and the release check would expect them to survive.
        before = heldTargets(engine->renderer());
        game = engine->start();
    }

    // The targets the game made, which are gone again after its kill, also once they have drawn.
    void expectKillReleasesEveryTarget()
    {
        engine->run(3);
        const std::vector<IRenderTarget*> made = heldTargets(engine->renderer());
        // Calls kill directly and keeps the object, so its fields can still be read below. A test
        // that uses this helper has to do so after its other checks on targets.
        game->kill();
        const std::vector<IRenderTarget*> after = heldTargets(engine->renderer());
        // Compares the addresses and their order, not just the number, so a leftover target cannot
        // be hidden by a missing one.
        EXPECT_EQ(after, before) << made.size() - before.size() << " made";
        // A sample from each group: the main chain, the cube, the second half and both sets of
        // shadow splits. Fields that were never filled in this mode have to be null as well.
        for (IRenderTarget** field : {&game->mainRenderTarget, &game->depthRenderTarget, &game->cubeRenderTarget,
                                      &game->splitScreenPlayerTwoMainRenderTarget, &game->shadowSplitRenderTargets[0],
                                      &game->splitScreenShadowSplitRenderTargets[2], &game->splitScreenCubeRenderTarget})
            EXPECT_EQ(*field, nullptr);
    }

    std::unique_ptr<cCindervaleEngine> engine;
    // Borrowed from the engine, which owns the game. It points at nothing valid once engine->game
    // is reset, until start gives a new one.
    cCindervale* game = nullptr;
    std::vector<IRenderTarget*> before;
};

TEST_F(Cindervale, InitRegistersEveryBlockWithMembersThatFillIt)
{
    start();
    auto* structs = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    for (const cCindervale::tNativeStructRow& row : cCindervale::NATIVE_STRUCTS) {
        NativeStruct* found = structs->findStruct(row.name);
        // A row without a make function is a known name whose block is not built. It must stay
        // unregistered and leave a line in the log, so that a script asking for it can be traced.
        if (!row.make) {
            EXPECT_EQ(found, nullptr) << row.name;
            EXPECT_TRUE(engine->log.contains(std::string("<") + row.name + "> is not built")) << row.name;
            continue;
        }
        // Ends the test for a missing block, since the member loop below would read through the
        // null pointer.
        ASSERT_NE(found, nullptr) << row.name;
        uint32_t sum = 0;
        for (uint16_t i = 0; i < found->getMemberCount(); ++i)
            sum += found->getMemberSize(i);
        // The member sizes have to add up to the whole struct, so a forgotten member or an
        // unlisted gap shows. A one-byte member followed by a four-byte one adds up to 5, while
        // the usual alignment makes the struct 8.
        EXPECT_EQ(sum, found->getStructSize()) << row.name;
    }
    EXPECT_NE(structs->findStruct("cCindervaleMenuScriptNativeStruct"), nullptr);
    EXPECT_EQ(cCindervale::getInstance(), game);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

TEST_F(Cindervale, RenderTargetsTakeTheProfilesResolutionAndKillReleasesThem)
{
    start();
    // The default profile: 1024 x 576, motion blur on, shadows high, reflections high.
    EXPECT_EQ(game->width, 1024);
    EXPECT_EQ(game->height, 576);
    // The cube's edge is asked from the options, because it depends on the reflection detail and
    // not on the screen's resolution.
    const uint16_t S = kernelSingleton<cOptions>(ClassID::OPTIONS)->getRealReflectionTextureSize();
    // The names are those given to the renderer and can differ from the field: mainRenderTarget is
    // called "multiRenderTarget". The blur and minimap targets are 256 square whatever the
    // resolution.
    const tTargetRow rows[] = {
        {&cCindervale::renderTarget3D, "renderTarget3D", IRender::RENDER_TARGET_PLAIN_1, 1024, 576},
        {&cCindervale::glowRenderTarget, "glowRenderTarget", IRender::RENDER_TARGET_PLAIN_6, 1024, 576},
        {&cCindervale::depthRenderTarget, "depthRenderTarget", IRender::RENDER_TARGET_FLOAT2, 1024, 576},
        {&cCindervale::mainRenderTarget, "multiRenderTarget", IRender::RENDER_TARGET_MULTI, 1024, 576},
        {&cCindervale::horizontalRenderTarget, "horizontalRenderTarget", IRender::RENDER_TARGET_PLAIN_9, 256, 256},
        {&cCindervale::verticalRenderTarget, "verticalRenderTarget", IRender::RENDER_TARGET_PLAIN_9, 256, 256},
        {&cCindervale::cubeRenderTarget, "cubeRenderTarget", IRender::RENDER_TARGET_CUBE, S, S},
        {&cCindervale::minimapRenderTarget, "minimapRenderTarget", IRender::RENDER_TARGET_PLAIN_1, 256, 256},
    };
    for (const tTargetRow& row : rows) {
        IRenderTarget* target = game->*row.field;
        ASSERT_NE(target, nullptr) << row.name;
        // A filled field is not enough; the renderer itself has to hold the same target.
        EXPECT_TRUE(holds(engine->renderer(), target)) << row.name;
        EXPECT_STREQ(target->getName(), row.name);
        EXPECT_EQ(target->getType(), row.kind) << row.name;
        EXPECT_EQ(target->getWidth(), row.width) << row.name;
        EXPECT_EQ(target->getHeight(), row.height) << row.name;
    }
    // The main target draws into two others at once, the picture as its first part and the glow as
    // its second. They are the same objects the game keeps in its own fields, not copies.
    EXPECT_EQ(game->mainRenderTarget->getSubRenderTarget(0), game->renderTarget3D);
    EXPECT_EQ(game->mainRenderTarget->getSubRenderTarget(1), game->glowRenderTarget);
    // Stops on a different count, because the next line reads the sixth face.
    ASSERT_EQ(game->cubeRenderTarget->getNumSubRenderTargets(), 6);
    EXPECT_STREQ(game->cubeRenderTarget->getSubRenderTarget(5)->getName(), "cubeFaceRenderTarget");
    for (int split = 0; split < 3; ++split) {
        IRenderTarget* target = game->shadowSplitRenderTargets[split];
        ASSERT_NE(target, nullptr);
        EXPECT_EQ(target->getWidth(), 2048);
        EXPECT_EQ(target->getType(), IRender::RENDER_TARGET_SHADOW_MAP_V2);
        // Each split carries its index after a space, so the first is "shadowRenderTargetSubRT 0".
        EXPECT_EQ(std::string(target->getName()), "shadowRenderTargetSubRT " + std::to_string(split));
    }
    EXPECT_EQ(game->splitScreenPlayerOneMainRenderTarget, nullptr);
    EXPECT_NE(game->sunCamera, nullptr);
    EXPECT_NE(game->horizontalBlurDisplay, nullptr);
    // Main and depth, the cube, the three shadow splits, then the end of the list.
    EXPECT_EQ(game->renderTargetList[0], game->mainRenderTarget);
    EXPECT_EQ(game->renderTargetList[1], game->depthRenderTarget);
    EXPECT_EQ(game->renderTargetList[2], game->cubeRenderTarget);
    EXPECT_EQ(game->renderTargetList[5], game->shadowSplitRenderTargets[2]);
    // The null entry ends the list, so the number of entries in use varies with the settings: six
    // here, and two when shadows and reflections are off.
    EXPECT_EQ(game->renderTargetList[6], nullptr);
    // Seventeen targets: the main chain, the blurs, the cube and its faces, the minimap, the splits.
    EXPECT_EQ(heldTargets(engine->renderer()).size() - before.size(), 17u);
    expectKillReleasesEveryTarget();
}

TEST_F(Cindervale, SplitScreenMakesThirtyThreeTargetsAndKillReleasesThemAll)
{
    start("splitScreen = 1");
    ASSERT_NE(game->splitScreenPlayerTwoMainRenderTarget, nullptr);
    EXPECT_EQ(game->splitScreenPlayerOneMainRenderTarget->getY(), 0);
    // The second half starts at 576 / 2 = 288, directly below the first, and is as high as that.
    EXPECT_EQ(game->splitScreenPlayerTwoMainRenderTarget->getY(), 288);
    EXPECT_EQ(game->splitScreenPlayerTwoRenderTarget3D->getHeight(), 288);
    EXPECT_STREQ(game->splitScreenPlayerTwoRenderTarget3D->getName(), "splitScreenPlayerTwoRenderTarget3D");
    ASSERT_NE(game->splitScreenCubeRenderTarget, nullptr);
    EXPECT_NE(game->splitScreenSunCamera, nullptr);
    EXPECT_NE(game->splitScreenShadowSplitRenderTargets[2], nullptr);
    // The halves come first and no depth target is listed.
    EXPECT_EQ(game->renderTargetList[0], game->splitScreenPlayerOneMainRenderTarget);
    EXPECT_EQ(game->renderTargetList[1], game->splitScreenPlayerTwoMainRenderTarget);
    // Searches the whole array and not just its start, since the depth target must not turn up
    // behind the other entries either.
    EXPECT_EQ(std::count(std::begin(game->renderTargetList), std::end(game->renderTargetList), game->depthRenderTarget), 0);
    // The 16 beyond the 17 of a single screen belong to the two halves, the second cube with its
    // faces and the second set of shadow splits.
    EXPECT_EQ(heldTargets(engine->renderer()).size() - before.size(), 33u);
    expectKillReleasesEveryTarget();
    // Still readable after the kill, because the helper leaves the game object itself alive.
    EXPECT_EQ(game->splitScreenSunCamera, nullptr);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

TEST_F(Cindervale, WithoutShadowsOrReflectionsNoSunCubeOrSplitsAreMade)
{
    start();
    // The profile's detail bytes decide: 0 turns both off at the next start.
    game->profile->setVideoShadowDetail(0);
    game->profile->setVideoReflectionDetail(0);
    // Destroys the first game, so the old pointer must not be used again before the next line
    // replaces it. The engine stays, and the second game starts with the details set above.
    engine->game.reset();
    game = engine->start();
    EXPECT_EQ(game->sunCamera, nullptr);
    EXPECT_EQ(game->shadowSplitRenderTargets[0], nullptr);
    EXPECT_EQ(game->cubeRenderTarget, nullptr);
    EXPECT_EQ(game->cubeMapCamera, nullptr);
    // With no cube and no splits the list holds just the main and the depth target before its end.
    EXPECT_EQ(game->renderTargetList[2], nullptr);
    // 17 less the 7 of the cube and the 3 splits leaves 7. The base list dates from before the
    // first game, so this also shows that the first game left nothing behind.
    EXPECT_EQ(heldTargets(engine->renderer()).size() - before.size(), 7u);
    expectKillReleasesEveryTarget();
}

TEST_F(Cindervale, InitThenKillLeavesNoLiveObject)
{
    start();
    // Without live objects made by the game, an empty list of leftovers would prove nothing.
    ASSERT_GT(engine->liveObjects(), static_cast<int>(engine->liveBefore.size()));
    engine->run(3);
    // Unlike the target tests this destroys the game itself, so the object and all it owns have to
    // be gone too.
    engine->game.reset();
    const std::vector<int> left = engine->objectsLeftByGame();
    EXPECT_TRUE(left.empty()) << "class ids " << ::testing::PrintToString(left);
    EXPECT_EQ(cCindervale::getInstance(), nullptr);
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
}

TEST_F(Cindervale, EveryShaderVariantCompiles)
{
    start();
    auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER);
    cWin32DX9Render* renderer = engine->renderer();
    std::set<std::string> names;
    for (const cShaderManager::tShaderEntry& entry : shaders->entries) {
        names.insert(entry.name);
        // Done before the count is taken, so that whatever the preload adds is not mistaken for
        // the four resources of the bind.
        entry.shader->preload();
        const uint32_t unknowns = renderer->getResourceContainer()->getNUnknown();
        renderer->bindShader(entry.shader);
        // Both stages and both constant tables: a stage that fails leaves none of its own.
        EXPECT_EQ(renderer->getResourceContainer()->getNUnknown(), unknowns + 4) << entry.name;
    }
    // 68 distinct global variants, the 19 car variants, the two blurs.
    for (const char* name : {"complex_detail", "draftlines_cube", "sky_depth", "minimapDisplay_noshadow", "car_reflection",
                             "inner_depth_stencil", "glass_cube", "horizontalBlur", "verticalBlur"})
        EXPECT_EQ(names.count(name), 1u) << name;
    // A lower bound of 89 on distinct names. The set counts a name once, and shaders beyond these
    // groups may be registered as well.
    EXPECT_GE(names.size(), 68u + 19u + 2u);
    EXPECT_FALSE(engine->log.contains("Failed to compile")) << engine->log.all();
}

TEST_F(Cindervale, MenuCarsAreUndamagedAndRaceCarsNot)
{
    start();
    auto* shaders = kernelSingleton<cShaderManager>(ClassID::SHADER_MANAGER);
    // Joins the defines of all entries with the name, in order. Two entries of one name would show
    // as a longer list, and a name that is absent gives an empty one.
    auto definesOf = [shaders](const char* name) {
        std::vector<std::string> defines;
        for (const cShaderManager::tShaderEntry& entry : shaders->entries)
            if (entry.name == name)
                for (uint8_t i = 0; i < entry.shader->getNumDefines(); ++i)
                    defines.push_back(entry.shader->getDefines()[i]);
        return defines;
    };
    using tList = std::vector<std::string>;
    EXPECT_EQ(definesOf("car_shadow"), (tList{"SHADOW", "MULTI_RENDER_TARGET", "NO_DAMAGE"}));
    EXPECT_EQ(definesOf("glass_shadow"), (tList{"ALPHA_BLEND", "SHADOW", "MULTI_RENDER_TARGET"}));
    game->carLayersForRace = 1;
    // Run a second time on the same manager, so it has to replace the menu's variants. Had it
    // added new ones, car_shadow would list five defines, three from the menu and two from the
    // race.
    game->initCarRenderLayers();
    EXPECT_EQ(definesOf("car_shadow"), (tList{"SHADOW", "MULTI_RENDER_TARGET"}));
    // Glass has the same defines in the menu and in the race; only the car body's variant changes.
    EXPECT_EQ(definesOf("glass_shadow"), (tList{"ALPHA_BLEND", "SHADOW", "MULTI_RENDER_TARGET"}));
    EXPECT_EQ(definesOf("draftlines"), tList{});
}

TEST_F(Cindervale, DraftingLinesTakeTheColoursOfTheCarAndPaint)
{
    start();
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    auto substitutes = [materials]() {
        std::vector<std::string> pairs;
        for (const auto& replacement : materials->replacements)
            pairs.push_back(replacement.name + "=" + replacement.replacement);
        // Sorted, so that the expected lists do not depend on the order in which the manager keeps
        // its replacements.
        std::sort(pairs.begin(), pairs.end());
        return pairs;
    };
    using tList = std::vector<std::string>;
    // Paint 0 and an unknown car map each type to itself, which takes back earlier colours. The
    // order of the cases matters: the null car follows one with three replacements and must leave
    // none of them.
    const struct {
        const char* car;
        uint8_t paint;
        tList expected;
    } cases[] = {
        {"CAR_detroit_ingenia", 2,
         {"custom/drafting_type_1=custom/drafting_green", "custom/drafting_type_2=custom/drafting_gray"}},
        {"car_MODENA_Lampo", 5,
         {"custom/drafting_type_1=custom/drafting_blue", "custom/drafting_type_2=custom/drafting_yellow",
          "custom/drafting_type_3=custom/drafting_gray"}},
        {"car_MODENA_Lampo", 0,
         {"custom/drafting_type_1=custom/drafting_type_1", "custom/drafting_type_2=custom/drafting_type_2",
          "custom/drafting_type_3=custom/drafting_type_3"}},
        {"car_unknown", 1,
         {"custom/drafting_type_1=custom/drafting_type_1", "custom/drafting_type_2=custom/drafting_type_2",
          "custom/drafting_type_3=custom/drafting_type_3"}},
        {nullptr, 1, {}},
    };
    for (const auto& c : cases) {
        cCindervale::setDraftingLineColours(c.car, c.paint);
        EXPECT_EQ(substitutes(), c.expected) << (c.car ? c.car : "NULL") << " paint " << int(c.paint);
    }
}

TEST_F(Cindervale, AFreshStartWritesTheDefaultProfileFile)
{
    start();
    std::ifstream file("profiles.dat", std::ios::binary);
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    // The size is checked first, because the next line reads bytes 8 to 15 and must not run past a
    // short file.
    ASSERT_EQ(bytes.size(), 4340u);
    EXPECT_EQ(std::vector<uint8_t>(bytes.begin() + 8, bytes.begin() + 16), (std::vector<uint8_t>{1, 1, 1, 2, 2, 2, 2, 0}));
}

TEST_F(Cindervale, InFullScreenTheViewKeepsTheGamesAspectWithBarsAndIsNeverCut)
{
    start("fullScreen = 1");
    auto* global = kernelSingleton<cWin32Global>(ClassID::GLOBAL);
    // The view is compared with the screen's own size below, which only makes sense if the switch
    // to full screen took place.
    ASSERT_TRUE(global->isFullScreen());
    uint16_t screenWidth = 0, screenHeight = 0;
    global->getScreenSize(screenWidth, screenHeight);
    // The game's 1024 x 576 is 16 to 9. On a 1280 x 1024 screen a whole picture of that shape is
    // 720 high, which leaves 152 rows above and below it.
    const tLetterbox box = computeLetterbox(screenWidth, screenHeight, 1024, 576);
    uint16_t width = 0, height = 0;
    int16_t x = 0, y = 0;
    engine->perspective->getViewSize(engine->view, width, height);
    engine->perspective->getViewPosition(engine->view, x, y);
    EXPECT_EQ(width, box.width);
    EXPECT_EQ(height, box.height);
    EXPECT_EQ(x, box.x);
    EXPECT_EQ(y, box.y);
    // These two limits do not rely on the letterbox function: whatever it computes, the view may
    // not start above the screen or be taller than it.
    EXPECT_GE(y, 0);
    EXPECT_LE(height, screenHeight);
    // Back to a window before the fixture destroys the engine.
    global->setFullScreen(false);
}

// Uses no fixture, since the function is static and reads nothing but the text it is given.
TEST(CindervaleCommandLine, ActiveProfileSwitch)
{
    // A result of -1 means the switch is absent, also for a null command line. It has to stay
    // distinct from 0, which is a real profile.
    EXPECT_EQ(cCindervale::readActiveProfile(nullptr), -1);
    EXPECT_EQ(cCindervale::readActiveProfile("-autousertest"), -1);
    EXPECT_EQ(cCindervale::readActiveProfile("x -activeProfile=3 y"), 3);
    // No number after the switch selects profile 0.
    EXPECT_EQ(cCindervale::readActiveProfile("-activeProfile="), 0);
}

} // namespace cCindervaleTests
