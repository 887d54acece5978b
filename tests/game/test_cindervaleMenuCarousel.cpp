// The racing menu's moving parts over frames, in a real engine on its sample content: the menu
// camera flying from page to page, the campaign's race boxes turning on their carousel and the
// selected box flipping over to its race information page and back.

#include "cindervaleMenuFixture.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/render/cMenuCamera.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <string>
#include <vector>

namespace cindervaleMenuTests {

namespace {

glm::vec3 placeOf(ICamera* camera)
{
    return glm::vec3(glm::make_mat4(camera->getViewMatrix())[3]);
}

bool near(const glm::mat4& a, const glm::mat4& b, float tolerance = 1e-3f)
{
    for (int c = 0; c < 4; ++c)
        if (glm::any(glm::greaterThan(glm::abs(a[c] - b[c]), glm::vec4(tolerance))))
            return false;
    return true;
}

// The angle that turns direction a into direction b.
float angleBetween(const glm::vec3& a, const glm::vec3& b)
{
    return std::acos(glm::clamp(glm::dot(glm::normalize(a), glm::normalize(b)), -1.0f, 1.0f));
}

// Where the level object whose name begins with the text is drawn, seen from the menu camera.
glm::vec3 seenFromTheCamera(tCindervaleMenuScriptData* menu, const std::string& name)
{
    const uint8_t group = menu->level->getGroupIndex("campaing_map_select");
    for (uint32_t i = 0; group != 255 && i < menu->level->getNObjectsInGroup(group); ++i) {
        IObject* object = menu->level->getObjectFromGroup(group, i);
        if (std::string(object->getObjectName()).rfind(name, 0) != 0)
            continue;
        float world[16];
        object->getTransform()->getMatrix(world);
        return glm::vec3((glm::inverse(glm::make_mat4(menu->menuCamera->getViewMatrix())) * glm::make_mat4(world))[3]);
    }
    ADD_FAILURE() << "no object " << name;
    return glm::vec3(0.0f);
}

// Index of the race boxes' back plates among a box's slots, and of the info page's own mesh.
constexpr int BACK = 0;
constexpr int FLIP_PAGE = 0;

} // namespace

class CindervaleMenuMotion : public CindervaleMenu {
protected:
    // The campaign page on a map of five races, all of them open.
    void openCampaignWithFiveRaces()
    {
        startOnMainMenu();
        for (uint8_t race = 0; race < 38; ++race)
            menu->profile->setRaceUnlockedByCheat(race);
        key(ENTER);
        ASSERT_EQ(page(), "Campaign");
        // The page opens on the first race not yet driven: on the second map at the earliest.
        if (menu->selectedLevelID == 0)
            key(RIGHT);
        ASSERT_NE(menu->selectedLevelID, 0);
        // The level's boxes and info page were found: each position has a place of its own.
        for (int position = 0; position < 5; ++position)
            for (int other = position + 1; other < 5; ++other)
                ASSERT_GT(glm::distance(glm::vec3(script->getCampaignBoxHome(position, BACK)[3]),
                                        glm::vec3(script->getCampaignBoxHome(other, BACK)[3])), 1.0f);
        ASSERT_GT(glm::length(glm::vec3(script->getInfoPageHome(FLIP_PAGE)[3])), 1.0f);
        ASSERT_TRUE(runUntil([&] { return menu->campaignBoxAnimTimer >= 1.0f && menu->raceInfoBoxAnimTimer >= 1.0f; }));
    }
};

// A page change starts a flight of the menu camera: it leaves the main page's camera, passes
// between the pages over several frames and comes to rest at the new page's camera.
TEST_F(CindervaleMenuMotion, APageChangeFliesTheMenuCameraToTheNewPagesCameraOverFrames)
{
    startOnMainMenu();
    cMenuCamera* camera = menu->menuCamera;
    ICamera* from = menu->cameraContainer->getCameraByName("menucam_mainmenu");
    ICamera* to = menu->cameraContainer->getCameraByName("menucam_options");
    ASSERT_TRUE(from && to);
    ASSERT_TRUE(camera->isTransitionDone());
    ASSERT_LT(glm::distance(placeOf(camera), placeOf(from)), 1.0f);
    for (uint16_t code : {DOWN, DOWN, DOWN})
        key(code);
    ASSERT_EQ(point(), "main_options");
    script->handleKeyEvent(environment, ENTER, FLT_MAX);
    ASSERT_EQ(page(), "Options");
    EXPECT_EQ(camera->getTarget(), to);
    const float span = glm::distance(placeOf(from), placeOf(to));
    ASSERT_GT(span, 10.0f);
    // How far along the way between the two cameras (the resting camera drifts a little about
    // its place, less than half a unit).
    const glm::vec3 way = glm::normalize(placeOf(to) - placeOf(from));
    auto along = [&] { return glm::dot(placeOf(camera) - placeOf(from), way); };
    int between = 0;
    float last = along();
    ASSERT_TRUE(runUntil([&] {
        const float now = along();
        // Never back towards the page it left.
        EXPECT_GE(now, last - 1e-3f);
        last = now;
        between += now > 1.0f && now < span - 1.0f ? 1 : 0;
        return camera->isTransitionDone();
    }, 400));
    engine.run(1);
    EXPECT_LT(glm::distance(placeOf(camera), placeOf(to)), 1.0f);
    EXPECT_GE(between, 1) << "the camera jumped to the page";
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The selected race's box turns into the middle of the carousel: every box moves from where it
// stood towards its new place, frame by frame, and ends exactly there.
TEST_F(CindervaleMenuMotion, TheCarouselTurnsTheSelectedRaceIntoTheMiddleOverFrames)
{
    openCampaignWithFiveRaces();
    const int32_t selected = menu->selectedRaceID;
    EXPECT_EQ(script->getCampaignSlotPosition(selected), 2);
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_TRUE(near(script->getCampaignBoxMatrix(slot, BACK),
                         script->getCampaignBoxHome(script->getCampaignSlotPosition(slot), BACK))) << slot;
    key(DOWN);
    ASSERT_EQ(point(), "raceSelect");
    std::vector<glm::vec3> start;
    for (int32_t slot = 0; slot < 5; ++slot)
        start.push_back(glm::vec3(script->getCampaignBoxMatrix(slot, BACK)[3]));
    script->changeRace(menu, "next");
    const int32_t next = (selected + 1) % 5;
    ASSERT_EQ(menu->selectedRaceID, next);
    EXPECT_EQ(menu->campaignBoxAnimTimer, 0.0f);
    // Each slot one place to the left: the next race in the middle, the old one left of it.
    for (int32_t slot = 0; slot < 5; ++slot)
        EXPECT_EQ(script->getCampaignSlotPosition(slot), ((slot - next + 2) % 5 + 5) % 5) << slot;
    EXPECT_EQ(script->getCampaignSlotPosition(selected), 1);
    int frames = 0;
    ASSERT_TRUE(runUntil([&] {
        ++frames;
        for (int32_t slot = 0; slot < 5; ++slot) {
            const glm::vec3 home(script->getCampaignBoxHome(script->getCampaignSlotPosition(slot), BACK)[3]);
            const glm::vec3 now(script->getCampaignBoxMatrix(slot, BACK)[3]);
            // On the way from its start to its place.
            EXPECT_LT(glm::distance(start[slot], now) + glm::distance(now, home), glm::distance(start[slot], home) + 1e-3f)
                << "slot " << slot;
        }
        return menu->campaignBoxAnimTimer >= 1.0f;
    }, 400));
    EXPECT_GE(frames, 2);
    // What is drawn follows: the chosen race's box stands in the middle in front of the camera.
    engine.run(1);
    EXPECT_LT(glm::distance(seenFromTheCamera(menu, "campaign_back.00" + std::to_string(next + 1)),
                            glm::vec3(script->getCampaignBoxHome(2, BACK)[3])), 1e-2f);
    for (int32_t slot = 0; slot < 5; ++slot)
        for (int k = 0; k < 14; ++k)
            EXPECT_TRUE(near(script->getCampaignBoxMatrix(slot, k),
                             script->getCampaignBoxHome(script->getCampaignSlotPosition(slot), k))) << slot << "/" << k;
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// Down to the race information turns the selected box over about the info page's horizontal
// axis, half a turn in a second's half; at the half-way point the info page takes its place and
// turns up flat. Up again turns it back.
TEST_F(CindervaleMenuMotion, TheSelectedBoxFlipsOverToTheRaceInformationAndBack)
{
    openCampaignWithFiveRaces();
    const int32_t selected = menu->selectedRaceID;
    ASSERT_EQ(menu->currRaceUnlocked, 1);
    key(DOWN);
    ASSERT_EQ(point(), "raceSelect");
    const glm::vec3 boxUp(script->getCampaignBoxHome(2, BACK)[1]);
    const glm::vec3 pageUp(script->getInfoPageHome(FLIP_PAGE)[1]);
    // The info page sits where the middle box sits.
    EXPECT_LT(glm::distance(glm::vec3(script->getInfoPageHome(FLIP_PAGE)[3]), glm::vec3(script->getCampaignBoxHome(2, BACK)[3])),
              1e-3f);
    script->handleKeyEvent(environment, DOWN, FLT_MAX);
    EXPECT_EQ(menu->isRaceInfoBoxShowing, 1);
    EXPECT_EQ(menu->raceInfoBoxAnimTimer, 0.0f);
    const float pi = glm::pi<float>();
    int frames = 0;
    ASSERT_TRUE(runUntil([&] {
        const float t = menu->raceInfoBoxAnimTimer;
        if (t > 0.0f && t < 1.0f) {
            ++frames;
            const glm::vec3 up(script->getCampaignBoxMatrix(selected, BACK)[1]);
            EXPECT_NEAR(angleBetween(boxUp, up), t * pi, 1e-2f) << "t " << t;
            EXPECT_EQ(menu->isRaceInfoBoxVisible, t >= 0.5f ? 1 : 0) << "t " << t;
            if (t >= 0.5f)
                EXPECT_NEAR(angleBetween(pageUp, glm::vec3(script->getInfoPageMatrix(FLIP_PAGE)[1])), (1.0f - t) * pi, 1e-2f);
        }
        return t >= 1.0f;
    }, 400));
    engine.run(1);
    EXPECT_EQ(point(), "raceInfo");
    // The box lies upside down behind the page, which stands flat where it was made.
    EXPECT_NEAR(angleBetween(boxUp, glm::vec3(script->getCampaignBoxMatrix(selected, BACK)[1])), pi, 1e-3f);
    EXPECT_TRUE(near(script->getInfoPageMatrix(FLIP_PAGE), script->getInfoPageHome(FLIP_PAGE)));
    // Turning about the box's own centre: it stays in its place.
    EXPECT_LT(glm::distance(glm::vec3(script->getCampaignBoxMatrix(selected, BACK)[3]),
                            glm::vec3(script->getCampaignBoxHome(2, BACK)[3])), 1e-3f);

    script->handleKeyEvent(environment, UP, FLT_MAX);
    EXPECT_EQ(menu->isRaceInfoBoxShowing, 0);
    ASSERT_TRUE(runUntil([&] { return menu->raceInfoBoxAnimTimer >= 1.0f; }, 400));
    EXPECT_EQ(menu->isRaceInfoBoxVisible, 0);
    EXPECT_TRUE(near(script->getCampaignBoxMatrix(selected, BACK), script->getCampaignBoxHome(2, BACK)));
    EXPECT_NEAR(angleBetween(pageUp, glm::vec3(script->getInfoPageMatrix(FLIP_PAGE)[1])), pi, 1e-3f);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace cindervaleMenuTests
