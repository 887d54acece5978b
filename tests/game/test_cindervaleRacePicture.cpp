// The race as the player sees it: the view after the colour display, read back from its target.
// The player's car wears the paint its race file names (red for paint 02 of the sample car, so
// a red that comes out purple or the model's first paint both fail), the sky shows over the
// track, and the drafting lines stay hidden while no car drafts. The picture is kept under the
// build folder ("screenshots/cindervale/race_picture.ppm") for a person to look at.

#include "cindervaleTestSupport.h"

#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxSurface.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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
        engine = std::make_unique<cCindervaleEngine>("", cCindervaleEngine::PROFILE_SIZE);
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
    }

    // Where a point given in the car's axes (x forward, y up, z to the left) shows.
    glm::vec2 onScreen(float forward, float up, float left) const
    {
        const glm::vec4 world = chassis * glm::vec4(forward, up, left, 1.0f);
        // The scene's target, seen through the race camera, shows pixel for pixel in the view's
        // top left corner.
        float point[3] = {world.x, world.y, world.z};
        IRenderTarget* scene = game->mainRenderTarget;
        scene->project(point);
        const glm::vec2 at(point[0] * scene->getWidth(), (1.0f - point[1]) * scene->getHeight());
        EXPECT_TRUE(at.x >= 0 && at.y >= 0 && at.x < picture.width && at.y < picture.height) << at.x << " " << at.y;
        return at;
    }

    std::unique_ptr<cCindervaleEngine> engine;
    cCindervale* game = nullptr;
    tPicture picture;
    glm::mat4 chassis{1.0f};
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
    // Where the outer and the middle line would lie (as long as the way to the nearest car), far
    // enough behind the car for the road to show past them.
    for (const float left : {0.7f * HALF_WIDTH, 0.0f}) {
        const tColour road = picture.around(onScreen(-HALF_LENGTH - 1.8f, 0.4f, left), 2);
        EXPECT_LT(std::max({road.r, road.g, road.b}) - std::min({road.r, road.g, road.b}), 25) << text(road);
        EXPECT_LT(road.r + road.g + road.b, 3 * 110) << text(road);
    }
}

// Driven by the AI, the cars come to ride in each other's wake: a car's lines widen while it has
// drafted for a while at speed, and are as thin as nothing after a while without.
TEST_F(CindervaleRacePicture, DraftingLinesShowOnlyWhileTheirCarDrafts)
{
    game->playerCar->controlComponent->getCarData()->aiControl = 1;
    // Longer frames for a shorter run: the physics still steps at its own 50 Hz within them.
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(12.5f);
    std::vector<float> before(game->cars.size(), 0.0f);
    int shown = 0, wrong = 0;
    std::string firstWrong;
    for (int frame = 0; frame < 600 && shown < 5; ++frame) {
        engine->run(1);
        for (size_t i = 0; i < game->cars.size(); ++i) {
            const tStruct* data = game->cars[i]->controlComponent->getCarData();
            float widest = 0.0f;
            for (int line = 0; data->drafingLines && data->drafingLines[line]; ++line) {
                float m[16];
                data->drafingLines[line]->getTransform()->getMatrix(m);
                widest = std::max(widest, glm::length(glm::vec3(m[4], m[5], m[6])));
            }
            const bool drafting = data->draftingActive > 0.3f && before[i] > 0.3f && data->velocity > 5.0f;
            const bool notDrafting = data->draftingActive == 0.0f && before[i] == 0.0f;
            if ((drafting && widest == 0.0f) || (notDrafting && widest != 0.0f)) {
                if (!wrong++)
                    firstWrong = "frame " + std::to_string(frame) + " car " + std::to_string(i) + " drafting " +
                                 std::to_string(data->draftingActive) + " width " + std::to_string(widest);
            }
            shown += drafting && widest > 0.0f;
            before[i] = data->draftingActive;
        }
    }
    EXPECT_EQ(wrong, 0) << firstWrong;
    EXPECT_GE(shown, 5) << "no car drafted long enough";
}

// Every track's road stays in front of the ground under it in the depth buffer, from any
// camera that sees the whole track: the ground lies lower than two steps of the race's depth
// buffer (24 bits over its near 0.1 and far 4000) at the track's own diagonal, the farthest
// a cut scene's camera sees road from (its cameras circle at the track's edge). Read from the
// sample's object files: the lowest point of the road (the ground beside it is part of it),
// the highest of the ground slab.
TEST(CindervaleTrackDepth, EveryTracksRoadStaysInFrontOfItsGroundAsFarAsTheTrackReaches)
{
    const char* source = std::getenv("KV_SOURCE_DIR");
    ASSERT_NE(source, nullptr) << "KV_SOURCE_DIR";
    const std::filesystem::path objects = std::filesystem::path(source) / "data" / "cindervale" / "objects";
    // The vertex positions of a kvo file: lowest and highest y, and the horizontal bounds.
    struct tBounds {
        float low = 1e30f, high = -1e30f, x0 = 1e30f, x1 = -1e30f, z0 = 1e30f, z1 = -1e30f;
    };
    auto boundsOf = [](const std::filesystem::path& file) {
        std::ifstream in(file);
        tBounds bounds;
        for (std::string line; std::getline(in, line);) {
            float x = 0, y = 0, z = 0;
            if (std::sscanf(line.c_str(), " <position x=\"%f\" y=\"%f\" z=\"%f\"", &x, &y, &z) != 3)
                continue;
            bounds.low = std::min(bounds.low, y), bounds.high = std::max(bounds.high, y);
            bounds.x0 = std::min(bounds.x0, x), bounds.x1 = std::max(bounds.x1, x);
            bounds.z0 = std::min(bounds.z0, z), bounds.z1 = std::max(bounds.z1, z);
        }
        return bounds;
    };
    constexpr double nearPlane = 0.1, farPlane = 4000.0, depthStep = 1.0 / (1 << 24);
    for (const char* track : {"oval_01", "canyon_01", "forest_01", "city_01", "desert_01", "coast_01", "mountains_01",
                              "airfield_01"}) {
        SCOPED_TRACE(track);
        const tBounds road = boundsOf(objects / track / "road.kvo");
        const tBounds ground = boundsOf(objects / track / "ground.kvo");
        ASSERT_LT(road.x0, road.x1);
        ASSERT_LT(ground.x0, ground.x1);
        const double reach = std::hypot(road.x1 - road.x0, road.z1 - road.z0);
        // How far apart two depths at that distance must be to land in different steps.
        const double apart = depthStep * reach * reach * (farPlane - nearPlane) / (farPlane * nearPlane);
        EXPECT_LT(ground.high, road.low - 2.0 * apart) << "the road reaches " << reach << " units";
    }
}

} // namespace cindervaleRacePictureTests
