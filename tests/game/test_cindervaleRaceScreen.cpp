// The race screen during a race started from the options: the HUD set up with its layout and
// scene for the race. The race view's picture is kept under the build folder
// ("screenshots/cindervale/race_hud.ppm") for a person to look at.

#include "cindervaleHudPicture.h"
#include "cindervaleTestSupport.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cindervaleRaceScreen.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cindervaleRaceScreenTests {

// The sample race run until it is on, with its race screen's block.
void startSampleRace(cCindervaleEngine& engine, cCindervale*& game, tHudBlock*& hud)
{
    game = engine.start();
    for (int i = 0; i < 200 && !engine.log.contains("Race on <"); ++i)
        engine.run(1);
    ASSERT_TRUE(engine.log.contains("assembled"));
    hud = hudBlockOf(game->hudScriptComponent ? game->hudScriptComponent->getEnvironment() : nullptr);
    ASSERT_NE(hud, nullptr);
}

TEST(CindervaleRaceHud, TheRaceSetsUpItsHudFromTheLayout)
{
    cCindervaleEngine engine{"", cCindervaleEngine::PROFILE_SIZE};
    if (!engine.ready())
        GTEST_SKIP() << "no window and graphics device";
    cCindervale* game = nullptr;
    tHudBlock* hud = nullptr;
    ASSERT_NO_FATAL_FAILURE(startSampleRace(engine, game, hud));
    ASSERT_NE(hud->level, nullptr);
    EXPECT_GT(hud->nLabel, 80);
    std::strcpy(hud->carSpeed, "188");
    std::strcpy(hud->playerPos, "2");
    std::strcpy(hud->laps, "LAP 1/3");
    std::strcpy(hud->raceTime, "01:42:17");
    engine.run(10);

    std::vector<uint8_t> bgra;
    auto* data = static_cast<cWin32DX9RenderTargetData*>(game->view3dRenderTarget->getRenderData());
    ASSERT_TRUE(data && data->surface && data->surface->readPixels(bgra));
    const uint32_t width = data->surface->getWidth();
    const uint32_t height = static_cast<uint32_t>(bgra.size() / 4 / width);
    if (const char* binary = std::getenv("KV_BINARY_DIR")) {
        const std::filesystem::path folder = std::filesystem::path(binary) / "screenshots" / "cindervale";
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / "race_hud.ppm", std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (size_t i = 0; i + 3 < bgra.size(); i += 4)
            out << bgra[i + 2] << bgra[i + 1] << bgra[i];
    }
    EXPECT_FALSE(engine.log.contains("Hud load failed"));
    // The gear label has a glyph for every gear it shows, reverse's R too.
    const tHudLabel* gear = hudLabel(hud, "gear");
    ASSERT_NE(gear, nullptr);
    for (const char c : std::string("R123456"))
        EXPECT_NE(hudCharacterSets(hud)[gear->characterSet].characterObjectIDs[static_cast<uint8_t>(c)], 0xFFFFFFFFu) << c;
}

TEST(CindervaleRaceHud, AnOpponentBehindThePlayerShowsALegibleMarkerAtTheBottomOfTheScreen)
{
    cCindervaleEngine engine{"", cCindervaleEngine::PROFILE_SIZE};
    if (!engine.ready())
        GTEST_SKIP() << "no window and graphics device";
    cCindervale* game = nullptr;
    tHudBlock* hud = nullptr;
    ASSERT_NO_FATAL_FAILURE(startSampleRace(engine, game, hud));
    ASSERT_NE(hud->opponentMarkers[0], nullptr);
    ASSERT_GE(game->cars.size(), 2u);
    engine.run(5);
    ASSERT_NE(hud->activeCamera, nullptr);

    // The first opponent stands 12 units behind the camera that follows the player: the HUD
    // reads its place from the block, so the block is written instead of its chassis.
    IObject* chassis = game->cars[1]->car->getChassisObject();
    ASSERT_NE(chassis, nullptr);
    chassis->getTransform()->unRegisterUpdatePointer(hud->carTransforms[1]);
    tHudPicture picture;
    for (int i = 0; i < 4; ++i) {
        const glm::mat4 camera = glm::make_mat4(hud->activeCamera->getViewMatrix());
        const glm::vec3 behind = glm::vec3(camera[3]) - 12.0f * glm::normalize(glm::vec3(camera[2]));
        std::memcpy(hud->carTransforms[1], &behind, sizeof(behind));
        engine.run(1);
    }
    ASSERT_TRUE(picture.read(game->view3dRenderTarget));
    picture.save("race_marker.ppm");

    // The marker stands low in the middle of the screen (its lower part beyond the edge), and
    // its red covers at least 120 pixels there (a marker too small to read covers one or two).
    float marker[16];
    hud->opponentMarkers[0]->getTransform()->getMatrix(marker);
    const glm::vec2 at = hudPixelOf(hud->hudCamera, picture, glm::vec3(marker[12], marker[13], marker[14]));
    EXPECT_GT(at.y, picture.height * 0.85f);
    EXPECT_NEAR(at.x, picture.width * 0.5f, picture.width * 0.1f);
    const auto isRed = [](int r, int g, int b) { return r > g + 50 && r > b + 50; };
    const int red = picture.countAround(at, 40, isRed);
    EXPECT_GE(red, 120) << "at " << at.x << ", " << at.y;

    // With the race screen hidden (a cut scene, an intro flight) the marker goes too.
    hud->visible = 0;
    engine.run(2);
    ASSERT_TRUE(picture.read(game->view3dRenderTarget));
    EXPECT_LT(picture.countAround(at, 40, isRed), 10);
}

// The countdown's numbers and START stand large above the cars, every glyph where it belongs; the
// standings read on their dark bars, the player's line in yellow.
TEST(CindervaleRaceHud, TheCountdownAndTheStandingsAreLargeAndClearEnoughToRead)
{
    cCindervaleEngine engine{"", cCindervaleEngine::PROFILE_WINDOW};
    if (!engine.ready())
        GTEST_SKIP() << "no window and graphics device";
    cCindervale* game = nullptr;
    tHudBlock* hud = nullptr;
    ASSERT_NO_FATAL_FAILURE(startSampleRace(engine, game, hud));
    const tHudLabel* count = hudLabel(hud, "startcount");
    ASSERT_NE(count, nullptr);
    for (const char* text : {"3", "START"}) {
        SCOPED_TRACE(text);
        // Half a second into the number, when any pop-in it may have is over.
        for (int i = 0; i < 300 && !(std::strcmp(hud->startCount, text) == 0 && hud->startCountTime > 0.5f); ++i)
            engine.run(1);
        ASSERT_STREQ(hud->startCount, text);
        tHudPicture picture;
        ASSERT_TRUE(picture.read(game->view3dRenderTarget));
        picture.save((std::string("race_countdown_") + text + ".ppm").c_str());
        EXPECT_EQ(missingGlyphs(hud, count, text, picture), "");
        // The line its glyphs stand on is at least 60 pixels high on the 576-line picture (the
        // race screen's other texts stand on 36), at most a fifth of the picture.
        float position[4] = {0, 0, 0, 0}, rotation[12] = {};
        hud->level->getCameraFrame("startcount", position, rotation, nullptr);
        const glm::vec3 frame(position[0], position[1], position[2]);
        const glm::vec3 up(rotation[4], rotation[5], rotation[6]);
        const float line = hudCharacterSets(hud)[count->characterSet].characterHeight[static_cast<uint8_t>(text[0])];
        const float pixels = glm::distance(hudPixelOf(hud->hudCamera, picture, frame + 0.5f * line * up),
                                           hudPixelOf(hud->hudCamera, picture, frame - 0.5f * line * up));
        EXPECT_GE(pixels, 60.0f);
        EXPECT_LE(pixels, picture.height / 5.0f);
    }
    // The standings: every line's name drawn, the player's line yellow, the others not.
    engine.run(5);
    tHudPicture picture;
    ASSERT_TRUE(picture.read(game->view3dRenderTarget));
    picture.save("race_standings.ppm");
    const auto* loop = static_cast<cCindervaleLoopScriptNativeStruct::tStruct*>(cindervaleLoopScriptStruct);
    ASSERT_NE(loop, nullptr);
    int playerLines = 0;
    for (int line = 0; line < static_cast<int>(game->cars.size()); ++line) {
        SCOPED_TRACE(line);
        char name[32];
        std::snprintf(name, sizeof(name), "ai_name.%03d", line + 1);
        const tHudLabel* label = hudLabel(hud, name);
        ASSERT_NE(label, nullptr);
        std::snprintf(name, sizeof(name), "player%dName", line);
        const char* shown = static_cast<const char*>(game->hudScriptComponent->getEnvironment()->getParameter(name));
        ASSERT_NE(shown[0], '\0');
        EXPECT_EQ(missingGlyphs(hud, label, shown, picture), "");
        const bool player = std::strcmp(shown, loop->playerNames[0]) == 0;
        playerLines += player ? 1 : 0;
        EXPECT_EQ(std::memcmp(label->color, hud->yellowColor, sizeof(label->color)) == 0, player);
    }
    EXPECT_EQ(playerLines, 1);
}

} // namespace cindervaleRaceScreenTests
