// The racing game on its sample content converted by the kvo-to-kvb converter: every object
// file turned into a kvb and the kvo texts taken away, so that the race reads only what the
// converter wrote. The race is the same race: its cars stand on the track and drive along it.

#include "cindervaleTestSupport.h"
#include "convertedObjects.h"

#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

namespace cindervaleConvertedContentTests {

using tStruct = cCindervaleCarControlScriptNativeStruct::tStruct;

TEST(CindervaleConvertedContent, ARaceOnConvertedObjectsKeepsTheCarsOnTheTrack)
{
    cCindervaleEngine engine;
    if (!engine.ready())
        GTEST_SKIP() << "no window and graphics device";
    ASSERT_TRUE(std::filesystem::exists(engine.folder / "objects/oval_01/road.kvo"));
    const std::vector<std::string> failed = convertEveryObject(engine.folder.path);
    ASSERT_TRUE(failed.empty()) << failed.front() << "\n" << engine.log.all();

    cCindervale* game = engine.start();
    for (int i = 0; i < 200 && !engine.log.contains("Race on <"); ++i)
        engine.run(1);
    ASSERT_TRUE(engine.log.contains("> assembled")) << engine.log.all();
    ASSERT_GE(game->cars.size(), 2u);
    // The player's car drives itself too.
    game->cars.front()->controlComponent->getCarData()->aiControl = 1;
    std::vector<glm::vec3> starts;
    auto positionOf = [](cCindervale::tCarData* car) {
        const tStruct& data = *car->controlComponent->getCarData();
        return glm::vec3(data.worldPosition[0], data.worldPosition[1], data.worldPosition[2]);
    };
    for (cCindervale::tCarData* car : game->cars)
        starts.push_back(positionOf(car));

    // Past the countdown and some seconds of driving, no car lower than the lowest start.
    float lowest = starts.front().y;
    float lowestStart = lowest;
    for (const glm::vec3& start : starts)
        lowestStart = std::min(lowestStart, start.y);
    for (int pass = 0; pass < 400; pass += 10) {
        engine.run(10);
        for (cCindervale::tCarData* car : game->cars)
            lowest = std::min(lowest, positionOf(car).y);
    }
    EXPECT_GT(lowest, lowestStart - 1.5f) << "a car fell through the track";
    for (size_t i = 0; i < game->cars.size(); ++i) {
        const glm::vec3 now = positionOf(game->cars[i]);
        EXPECT_GT(glm::length(now - starts[i]), 20.0f) << "car " << i << " drove on";
        EXPECT_LT(std::fabs(now.y - starts[i].y), 3.0f) << "car " << i << " stays on the track";
    }
}

} // namespace cindervaleConvertedContentTests
