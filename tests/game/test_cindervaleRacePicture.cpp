// The race as the player sees it: the view after the colour display, read back from its target.
// The player's car wears the paint its race file names (red for paint 02 of the sample car, so
// a red that comes out purple or the model's first paint both fail), the sky shows over the
// track, and the drafting lines stay hidden while no car drafts. The picture is kept under the
// build folder ("screenshots/cindervale/race_picture.ppm") for a person to look at.

#include "cindervaleTestSupport.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleFollowCamera.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cfloat>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace cindervaleRacePictureTests {

using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;

struct tColour {
    int r, g, b;
};

struct tPicture {
    std::vector<uint8_t> bgra;
    int width = 0;
    int height = 0;

    // The mean colour of the (2k+1)^2 pixels around a place.
    tColour around(glm::vec2 at, int k = 3) const
    {
        int sum[3] = {}, n = 0;
        for (int y = int(at.y) - k; y <= int(at.y) + k; ++y)
            for (int x = int(at.x) - k; x <= int(at.x) + k; ++x) {
                if (x < 0 || y < 0 || x >= width || y >= height)
                    continue;
                const uint8_t* p = &bgra[(size_t(y) * width + x) * 4];
                sum[0] += p[2], sum[1] += p[1], sum[2] += p[0], ++n;
            }
        return n ? tColour{sum[0] / n, sum[1] / n, sum[2] / n} : tColour{-1, -1, -1};
    }
    void save(const char* name) const
    {
        const char* binary = std::getenv("KV_BINARY_DIR");
        if (!binary)
            return;
        const std::filesystem::path folder = std::filesystem::path(binary) / "screenshots" / "cindervale";
        std::filesystem::create_directories(folder);
        std::ofstream out(folder / name, std::ios::binary);
        out << "P6\n" << width << " " << height << "\n255\n";
        for (size_t i = 0; i + 3 < bgra.size(); i += 4)
            out << bgra[i + 2] << bgra[i + 1] << bgra[i];
    }
};

std::string text(tColour c)
{
    return "(" + std::to_string(c.r) + ", " + std::to_string(c.g) + ", " + std::to_string(c.b) + ")";
}

glm::mat4 loaded(const float* values)
{
    glm::mat4 m;
    std::memcpy(&m[0][0], values, sizeof(m));
    return m;
}

class CindervaleRacePicture : public ::testing::Test {
protected:
    // The sample race with the player's car in paint 02, the picture taken once the race shows.
    void SetUp() override
    {
        engine = std::make_unique<cCindervaleEngine>();
        if (!engine->ready())
            GTEST_SKIP() << "no window and graphics device";
        // The first line of a key wins.
        const std::string race = "ini/race/sample_race.ini";
        engine->folder.write(race, "playerCarMaterial = 02\n" + engine->folder.read(race));
        game = engine->start();
        for (int i = 0; i < 300 && !engine->log.contains("assembled"); ++i)
            engine->run(1);
        ASSERT_TRUE(engine->log.contains("assembled"));
        engine->run(30);
        ASSERT_NE(game->playerCar, nullptr);

        auto* data = static_cast<cWin32DX9RenderTargetData*>(game->view3dRenderTarget->getRenderData());
        ASSERT_TRUE(data && data->surface && data->surface->readPixels(picture.bgra));
        picture.width = static_cast<int>(data->surface->getWidth());
        picture.height = static_cast<int>(picture.bgra.size() / 4 / picture.width);
        picture.save("race_picture.ppm");

        float values[16];
        game->playerCar->car->getChassisObject()->getTransform()->getMatrix(values);
        chassis = loaded(values);
        cCindervaleFollowCamera* camera = game->playerCar->followCameras[0];
        viewProjection = loaded(camera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX)) *
                         loaded(camera->getViewMatrix());
    }

    // Where a point given in the car's axes (x forward, y up, z to the left) shows.
    glm::vec2 onScreen(float forward, float up, float left) const
    {
        const glm::vec4 world = chassis * glm::vec4(forward, up, left, 1.0f);
        const glm::vec4 clip = viewProjection * world;
        EXPECT_GT(clip.w, 0.0f) << "behind the camera";
        const glm::vec2 ndc = glm::vec2(clip) / clip.w;
        const glm::vec2 at((ndc.x + 1.0f) * 0.5f * picture.width, (1.0f - ndc.y) * 0.5f * picture.height);
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x < picture.width && at.y < picture.height) << at.x << " " << at.y;
        return at;
    }

    std::unique_ptr<cCindervaleEngine> engine;
    cCindervale* game = nullptr;
    tPicture picture;
    glm::mat4 chassis{1.0f};
    glm::mat4 viewProjection{1.0f};
};

// The sample car's body: half length 2.3, half height 0.34 over a floor 0.15 above the hubs,
// half width 0.95.
constexpr float HALF_LENGTH = 2.3f;
constexpr float BODY_MIDDLE = 0.15f + 0.34f * 0.8f;
constexpr float HALF_WIDTH = 0.95f;

TEST_F(CindervaleRacePicture, ThePlayersCarWearsItsRedPaint)
{
    const tColour rear = picture.around(onScreen(-HALF_LENGTH, BODY_MIDDLE, 0.0f));
    EXPECT_GT(rear.r, rear.g + 40) << text(rear);
    EXPECT_GT(rear.r, rear.b + 40) << text(rear);
}

TEST_F(CindervaleRacePicture, TheSkyShowsAboveTheTrack)
{
    // Far ahead and well above the road.
    const tColour sky = picture.around(onScreen(300.0f, 40.0f, 0.0f));
    EXPECT_GT(sky.b, 90) << text(sky);
    EXPECT_GT(sky.b, sky.r + 25) << text(sky);
}

TEST_F(CindervaleRacePicture, DraftingLinesAreFoundAndStayHiddenAtRest)
{
    for (cCindervale::tCarData* car : game->cars) {
        auto* data = static_cast<tStruct*>(car->controlComponent->getCarData());
        int lines = 0;
        while (data->drafingLines && data->drafingLines[lines])
            ++lines;
        EXPECT_EQ(lines, 5);
    }
    // Where the outer and the middle line would lie, half a metre behind the car: the road.
    for (const float left : {0.7f * HALF_WIDTH, 0.0f}) {
        const tColour road = picture.around(onScreen(-HALF_LENGTH - 0.6f, 0.4f, left), 2);
        EXPECT_LT(std::max({road.r, road.g, road.b}) - std::min({road.r, road.g, road.b}), 25) << text(road);
        EXPECT_LT(road.r + road.g + road.b, 3 * 110) << text(road);
    }
}

} // namespace cindervaleRacePictureTests
