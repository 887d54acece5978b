// The racing game's texts keep clear of one another on the sample's layouts, laid out as the race
// screen and the menu lay them out (frame, axis and glyph advances): a standings line's longest
// name and score, the award screen's four opened tracks or cars side by side, and the car page's
// NEW marks over a row of new cars. The wrong-way sign, shown while the player drives against
// the race, carries its words: the race view is read back and kept under the build folder
// ("screenshots/cindervale/wrong_way.ppm").

#include "cindervaleHudPicture.h"
#include "cindervaleMenuFixture.h"

#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cLocKit.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleHudScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cindervaleLimits.h"

#include <gtest/gtest.h>

#include <glm/glm.hpp>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace cindervaleTextRoomTests {

// Where a text stands along the world's x axis: its left and right ends.
using tSpan = std::pair<float, float>;

// The text as a race screen label lays it out on its frame.
tSpan hudSpan(const tHudBlock* hud, const char* labelName, const std::string& text)
{
    const tHudLabel* label = hudLabel(hud, labelName);
    EXPECT_NE(label, nullptr) << labelName;
    if (!label)
        return {0.0f, 0.0f};
    float position[4] = {0, 0, 0, 0};
    float rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    EXPECT_TRUE(hud->level->getCameraFrame(label->name, position, rotation, nullptr)) << labelName;
    const tHudCharacterSet& set = hudCharacterSets(hud)[label->characterSet];
    float width = 0.0f;
    for (const char c : text)
        width += label->fixSize != 0.0f ? label->fixSize : set.characterAdvance[static_cast<uint8_t>(c)];
    // Along the frame's x axis, whose length scales the text.
    const float along = rotation[0];
    float left = position[0];
    if (label->alignment == cCindervaleHudLoader::ALIGN_RIGHT)
        left -= width * along;
    else if (label->alignment == cCindervaleHudLoader::ALIGN_MIDDLE)
        left -= width * along * 0.5f;
    return {left, left + width * along};
}

std::string longest(const std::vector<std::string>& texts, const tHudBlock* hud, const char* labelName)
{
    std::string widest;
    for (const std::string& text : texts) {
        const tSpan a = hudSpan(hud, labelName, text), b = hudSpan(hud, labelName, widest);
        if (a.second - a.first > b.second - b.first)
            widest = text;
    }
    return widest;
}

class CindervaleRaceScreenRoom : public ::testing::Test {
protected:
    explicit CindervaleRaceScreenRoom(cCindervaleEngine::tSize size = cCindervaleEngine::SMALL) : engine("", size) {}
    void SetUp() override
    {
        if (!engine.ready())
            GTEST_SKIP() << "no window and graphics device";
        game = engine.start();
        for (int i = 0; i < 200 && !engine.log.contains("Race on <"); ++i)
            engine.run(1);
        ASSERT_TRUE(engine.log.contains("assembled")) << engine.log.all();
        hud = hudBlockOf(game->hudScriptComponent ? game->hudScriptComponent->getEnvironment() : nullptr);
        ASSERT_NE(hud, nullptr);
        ASSERT_NE(hud->level, nullptr);
    }
    cCindervaleEngine engine;
    cCindervale* game = nullptr;
    tHudBlock* hud = nullptr;
};

// Each standings line holds the widest name a profile takes (ten capitals) and a six-character
// score with room between them.
TEST_F(CindervaleRaceScreenRoom, AStandingsLineHoldsTheWidestNameAndASixCharacterScore)
{
    const std::string name(MAX_CINDERVALE_PROFILENAME_LENGTH, 'M');
    for (int n = 1; n <= 5; ++n) {
        SCOPED_TRACE("line " + std::to_string(n));
        char number[32], nameLabel[32], scoreLabel[32];
        std::snprintf(number, sizeof(number), "ai_name_num.%03d", n);
        std::snprintf(nameLabel, sizeof(nameLabel), "ai_name.%03d", n);
        std::snprintf(scoreLabel, sizeof(scoreLabel), "ai_score.%03d", n);
        const tSpan place = hudSpan(hud, number, std::to_string(n));
        const tSpan shownName = hudSpan(hud, nameLabel, name);
        const tSpan score = hudSpan(hud, scoreLabel, "-99999");
        EXPECT_LT(place.second, shownName.first);
        EXPECT_LT(shownName.second + 0.05f, score.first) << "name ends at " << shownName.second;
    }
}

// The award screen's four places side by side each hold the widest name of an opened track or
// car, apart from their neighbours and on the screen's panel.
TEST_F(CindervaleRaceScreenRoom, TheAwardScreensFourPlacesHoldTheirWidestNamesApart)
{
    ASSERT_NE(gCindervaleMenuTables.raceNames, nullptr);
    ASSERT_NE(gCindervaleMenuTables.carNames, nullptr);
    std::vector<std::string> tracks, cars;
    for (int race = 0; race < NUM_CAMPAIGN_RACES; ++race)
        tracks.push_back(localText(gCindervaleMenuTables.raceNames[race]));
    for (int car = 0; car < NUM_CINDERVALE_CARS; ++car)
        cars.push_back(localText(gCindervaleMenuTables.carNames[car]));
    for (const auto& [format, texts] : {std::pair<const char*, std::vector<std::string>>{"award_map.%03d", tracks},
                                        {"award_car.%03d", cars}}) {
        std::vector<tSpan> places;
        for (int i = 1; i <= 4; ++i) {
            char labelName[32];
            std::snprintf(labelName, sizeof(labelName), format, i);
            const std::string widest = longest(texts, hud, labelName);
            places.push_back(hudSpan(hud, labelName, widest));
            SCOPED_TRACE(std::string(labelName) + " " + widest);
            EXPECT_GT(places.back().first, -6.9f);
            EXPECT_LT(places.back().second, 6.9f);
        }
        for (int i = 0; i + 1 < 4; ++i)
            EXPECT_LT(places[i].second + 0.1f, places[i + 1].first) << format << " place " << i + 1;
    }
}

class CindervaleWrongWaySign : public CindervaleRaceScreenRoom {
protected:
    CindervaleWrongWaySign() : CindervaleRaceScreenRoom(cCindervaleEngine::PROFILE_WINDOW) {}
};

// Driving against the race for more than a second shows the sign: a red board with the white words
// and arrow on it, not a plain red box.
TEST_F(CindervaleWrongWaySign, DrivingAgainstTheRaceShowsTheSignWithItsWords)
{
    auto* car = game->playerCar->controlComponent->getCarData();
    for (int f = 0; f < 300 && !car->haveControl; ++f)
        engine.run(1);
    ASSERT_EQ(car->haveControl, 1);
    ASSERT_NE(hud->wrongWayVisibility, nullptr);
    // The race's tracker counts the time driven against the race; the sign fades in and out.
    for (int f = 0; f < 200 && *hud->wrongWayVisibility < 0.9f; ++f) {
        car->wrongWayTime = 5.0f;
        engine.run(1);
    }
    ASSERT_GE(*hud->wrongWayVisibility, 0.9f);
    tHudPicture picture;
    ASSERT_TRUE(picture.read(game->view3dRenderTarget));
    picture.save("wrong_way.ppm");

    IObject* sign = hud->level->getObjectByName("wrongway");
    ASSERT_NE(sign, nullptr);
    // The board's middle and a point a little inside its right end, on the label plane's scale.
    float matrix[16];
    sign->getTransform()->getMatrix(matrix);
    const glm::vec3 middle(matrix[12], matrix[13], matrix[14]);
    const float depth = matrix[14] / 10.0f;
    const glm::vec2 centre = hudPixelOf(hud->hudCamera, picture, middle);
    const glm::vec2 right = hudPixelOf(hud->hudCamera, picture, middle + glm::vec3(1.8f * depth, 0.35f * depth, 0.0f));
    const int x0 = static_cast<int>(2 * centre.x - right.x), x1 = static_cast<int>(right.x);
    const int y0 = static_cast<int>(std::min(right.y, 2 * centre.y - right.y));
    const int y1 = static_cast<int>(std::max(right.y, 2 * centre.y - right.y));
    int red = 0, white = 0, all = 0;
    for (int y = std::max(0, y0); y <= std::min(picture.height - 1, y1); ++y)
        for (int x = std::max(0, x0); x <= std::min(picture.width - 1, x1); ++x, ++all) {
            const uint8_t* p = picture.pixel(x, y);
            red += p[2] > 150 && p[1] < 90 && p[0] < 90;
            white += p[2] > 200 && p[1] > 200 && p[0] > 200;
        }
    ASSERT_GT(all, 1000) << x0 << "," << y0 << " to " << x1 << "," << y1;
    EXPECT_GT(static_cast<double>(red) / all, 0.4) << red << " of " << all;
    EXPECT_GT(static_cast<double>(white) / all, 0.1) << white << " of " << all;
}

} // namespace cindervaleTextRoomTests

namespace cindervaleMenuTests {

// Over a row of five new cars each NEW mark stands over its own car, apart from its neighbours.
TEST_F(CindervaleMenu, TheCarPagesNewMarksOfARowStandApart)
{
    startOnMainMenu();
    for (uint8_t c = 0; c < NUM_CINDERVALE_CARS; ++c)
        menu->profile->setCarUnlockedByCheat(c);
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    engine.run(4);
    tCindervaleMenuPage* carPage = script->getModel().findPage("CarSelect");
    ASSERT_NE(carPage, nullptr);
    std::vector<std::pair<float, float>> marks;
    for (int car = 0; car < 5; ++car) {
        char name[32];
        std::snprintf(name, sizeof(name), "minicarnew.0%02d", car);
        const tCindervaleMenuLabel* label = carPage->findLabel(name);
        ASSERT_NE(label, nullptr) << name;
        float frame[16];
        ASSERT_TRUE(menu->level->getCameraFrame(name, frame, frame + 4, nullptr)) << name;
        const float along = glm::length(glm::vec3(frame[4], frame[5], frame[6]));
        const float width = script->labelTextWidth(*label, "NEW") * along;
        float left = frame[0];
        if (label->align == tCindervaleMenuLabel::ALIGN_RIGHT)
            left -= width;
        else if (label->align == tCindervaleMenuLabel::ALIGN_MIDDLE)
            left -= 0.5f * width;
        marks.emplace_back(left, left + width);
        // Over its own car.
        std::snprintf(name, sizeof(name), "minicars.%03d", car);
        IObject* minicar = menu->level->getObjectByName(name);
        ASSERT_NE(minicar, nullptr) << name;
        float placed[16];
        minicar->getTransform()->getMatrix(placed);
        EXPECT_LT(marks.back().first, placed[12]) << name;
        EXPECT_GT(marks.back().second, placed[12]) << name;
    }
    for (size_t i = 0; i + 1 < marks.size(); ++i)
        EXPECT_LT(marks[i].second + 0.05f, marks[i + 1].first) << "marks " << i << " and " << i + 1;
}

} // namespace cindervaleMenuTests
