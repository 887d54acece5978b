// The racing menu's moving parts over frames, in a real engine on its sample content: the menu
// camera flying from page to page, the campaign's race boxes turning on their carousel and the
// selected box flipping over to its race information page and back.

#include "cindervaleMenuFixture.h"

#include "engine/base/ICameraContainer.h"
#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cTransform.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleUnlockTables.h"
#include "engine/render/cMenuCamera.h"

#include <glm/glm.hpp>
#include <glm/gtc/constants.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <cmath>
#include <cstdio>
#include <iterator>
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

glm::mat4 worldOf(IObject* object)
{
    float world[16];
    object->getTransform()->getMatrix(world);
    return glm::make_mat4(world);
}

// The world poses of the glyphs a label of the active page shows now.
std::vector<glm::mat4> glyphsOf(cCindervaleMenuScript* script, const std::string& label)
{
    std::vector<glm::mat4> poses;
    tCindervaleMenuLabel* found = script->getActivePage()->findLabel(label);
    EXPECT_NE(found, nullptr) << label;
    if (!found)
        return poses;
    for (const tCindervaleMenuLabel::tPlacedGlyph& glyph : found->placed)
        poses.push_back(worldOf(glyph.object));
    return poses;
}

glm::vec3 centreOf(const std::vector<glm::mat4>& poses)
{
    glm::vec3 sum(0.0f);
    for (const glm::mat4& pose : poses)
        sum += glm::vec3(pose[3]);
    return poses.empty() ? sum : sum / static_cast<float>(poses.size());
}

std::string textOf(cCindervaleMenuScript* script, const std::string& label)
{
    const tCindervaleMenuLabel* found = script->getActivePage()->findLabel(label);
    return found ? found->currentText : "(no label " + label + ")";
}

std::string numbered(const char* format, int n)
{
    char name[48];
    std::snprintf(name, sizeof(name), format, n);
    return name;
}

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
            if (t >= 0.5f) {
                EXPECT_NEAR(angleBetween(pageUp, glm::vec3(script->getInfoPageMatrix(FLIP_PAGE)[1])), (1.0f - t) * pi, 1e-2f);
            }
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


// ---- the texts on the page ----------------------------------------------------------------------

// Each box's texts stand on their box: while the carousel turns the next race to the middle, the
// name of every race keeps its place on its own box, over the middle of the box's picture.
TEST_F(CindervaleMenuMotion, EachRacesNameRidesOnItsBoxWhileTheCarouselTurns)
{
    openCampaignWithFiveRaces();
    key(DOWN);
    ASSERT_EQ(point(), "raceSelect");
    const char* const names[5] = {menu->raceName1, menu->raceName2, menu->raceName3, menu->raceName4, menu->raceName5};
    // Where a box's name stands in the box's own axes.
    auto nameOnBox = [&](int32_t slot) {
        IObject* box = menu->level->getObjectByName(numbered("campaign_back.%03d", slot + 1).c_str());
        EXPECT_NE(box, nullptr);
        const glm::vec3 name = centreOf(glyphsOf(script, numbered("header.01.%03d", slot + 1)));
        return box ? glm::vec3(glm::inverse(worldOf(box)) * glm::vec4(name, 1.0f)) : glm::vec3(0.0f);
    };
    std::vector<glm::vec3> start;
    for (int32_t slot = 0; slot < 5; ++slot) {
        EXPECT_FALSE(std::string(names[slot]).empty());
        EXPECT_EQ(textOf(script, numbered("header.01.%03d", slot + 1)), names[slot]);
        start.push_back(nameOnBox(slot));
    }
    script->changeRace(menu, "next");
    const int32_t next = menu->selectedRaceID;
    int frames = 0;
    ASSERT_TRUE(runUntil([&] {
        ++frames;
        for (int32_t slot = 0; slot < 5; ++slot)
            EXPECT_LT(glm::distance(nameOnBox(slot), start[slot]), 1e-3f) << "slot " << slot << ", frame " << frames;
        return menu->campaignBoxAnimTimer >= 1.0f;
    }, 400));
    EXPECT_GE(frames, 3);
    engine.run(1);
    for (int32_t slot = 0; slot < 5; ++slot) {
        const glm::vec3 onBox = nameOnBox(slot);
        EXPECT_LT(std::fabs(onBox.x), 0.3f) << slot;
        EXPECT_GT(onBox.y, 0.2f) << slot;
        EXPECT_LT(onBox.y, 0.75f) << slot;
    }
    // In the picture the chosen race's name stands over the middle box, above its centre.
    const glm::mat4 view = glm::inverse(glm::make_mat4(menu->menuCamera->getViewMatrix()));
    const glm::mat4 projection = glm::make_mat4(menu->menuCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
    auto screenOf = [&](const glm::vec3& world) {
        const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
        return glm::vec2(clip) / clip.w;
    };
    IObject* middle = menu->level->getObjectByName(numbered("campaign_back.%03d", next + 1).c_str());
    ASSERT_NE(middle, nullptr);
    const glm::vec2 box = screenOf(glm::vec3(worldOf(middle)[3]));
    const glm::vec2 name = screenOf(centreOf(glyphsOf(script, numbered("header.01.%03d", next + 1))));
    EXPECT_NEAR(box.x, 0.0f, 0.02f);
    EXPECT_NEAR(name.x, box.x, 0.02f);
    EXPECT_GT(name.y, box.y);
    // The point below the map's name names what it does, not the first box's race.
    EXPECT_NE(textOf(script, "campai_02"), names[0]);
    EXPECT_FALSE(textOf(script, "campai_02").empty());
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// "NEW" stands on the boxes of races open and not yet driven, "LOCKED" on the closed ones, and
// below each open race not yet won what winning it opens, by its counts of cars and tracks.
TEST_F(CindervaleMenuMotion, TheBoxesShowNewLockedAndWhatWinningOpens)
{
    startOnMainMenu();
    cCindervaleProfile* profile = menu->profile;
    // The second map's races: 3, 4 and 5 open (4 already driven), 24 and 25 closed.
    for (uint8_t race : {3, 4, 5})
        profile->setRaceUnlockedByCheat(race);
    profile->setCampaignRaceUsed(4);
    ASSERT_FALSE(cCindervaleMenuScript::isRaceAvailable(menu, 24));
    ASSERT_FALSE(cCindervaleMenuScript::isRaceAvailable(menu, 25));
    key(ENTER);
    ASSERT_EQ(page(), "Campaign");
    // Map button 7 is the second map.
    script->changeMap(menu, "7");
    ASSERT_EQ(menu->selectedLevelID, 1);
    ASSERT_TRUE(runUntil([&] { return menu->campaignBoxAnimTimer >= 1.0f; }));
    engine.run(1);
    const bool isNew[5] = {true, false, true, false, false};
    const bool locked[5] = {false, false, false, true, true};
    for (int b = 1; b <= 5; ++b) {
        EXPECT_EQ(textOf(script, numbered("header_n.01.%03d", b)), isNew[b - 1] ? "NEW" : "") << "box " << b;
        EXPECT_EQ(textOf(script, numbered("camp_locktext_%d", b)), locked[b - 1] ? "LOCKED" : "") << "box " << b;
        if (locked[b - 1]) {
            EXPECT_EQ(textOf(script, numbered("award.%03d", b)), "") << "box " << b;
        }
        // Of the three race type icons only the race's own: the sample's races 3, 4, 5, 24 and 25
        // (the map's slots) are of types 0, 1, 2, 0 and 11, and type 11 has none.
        const int icon[5] = {1, 2, 3, 1, 0};
        for (int i = 1; i <= 3; ++i) {
            IObject* object = menu->level->getObjectByName(("iii" + std::to_string(b) + "_" + std::to_string(i)).c_str());
            auto* drawn = object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
            ASSERT_NE(drawn, nullptr);
            EXPECT_EQ(drawn->isHidden(), i != icon[b - 1]) << "box " << b << ", icon " << i;
        }
        // Each mark on its own box.
        for (const char* mark : {"header_n.01.%03d", "camp_locktext_%d"}) {
            const std::vector<glm::mat4> glyphs = glyphsOf(script, numbered(mark, b));
            if (glyphs.empty())
                continue;
            const glm::mat4 box = worldOf(menu->level->getObjectByName(numbered("campaign_back.%03d", b).c_str()));
            const glm::vec3 onBox(glm::inverse(box) * glm::vec4(centreOf(glyphs), 1.0f));
            EXPECT_LT(std::fabs(onBox.x), 1.3f) << numbered(mark, b);
            EXPECT_LT(std::fabs(onBox.y), 0.8f) << numbered(mark, b);
        }
    }

    // What winning opens, by cars and tracks, on the three open boxes, as the language file
    // gives it.
    struct tCase {
        uint8_t cars, tracks;
        const char* text;
    };
    const tCase cases[] = {{0, 0, ""},
                           {0, 1, "UNLOCKS 1 TRACK"},
                           {0, 3, "UNLOCKS 3 TRACKS"},
                           {1, 0, "UNLOCKS 1 CAR"},
                           {1, 1, "UNLOCKS 1 CAR AND 1 TRACK"},
                           {1, 4, "UNLOCKS 1 CAR AND 4 TRACKS"},
                           {2, 0, "UNLOCKS 2 CARS"},
                           {3, 1, "UNLOCKS 3 CARS AND 1 TRACK"},
                           {2, 5, "UNLOCKS 2 CARS AND 5 TRACKS"}};
    const int32_t open[3] = {3, 4, 5};
    cCindervaleUnlockRace saved[3];
    for (int i = 0; i < 3; ++i)
        saved[i] = cindervaleUnlockRaces[open[i]];
    for (size_t first = 0; first < std::size(cases); first += 3) {
        for (int i = 0; i < 3; ++i) {
            cindervaleUnlockRaces[open[i]].nUnlockedCars = cases[first + i].cars;
            cindervaleUnlockRaces[open[i]].nUnlockedTracks = cases[first + i].tracks;
        }
        script->changeMap(menu, "");
        engine.run(1);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(textOf(script, numbered("award.%03d", i + 1)), cases[first + i].text)
                << int(cases[first + i].cars) << " cars, " << int(cases[first + i].tracks) << " tracks";
    }
    // A race won in first place shows nothing more to win.
    profile->setCampaignRaceBestPosition(5, 1);
    script->changeMap(menu, "");
    engine.run(1);
    EXPECT_EQ(textOf(script, "award.003"), "");
    EXPECT_EQ(textOf(script, "award.002"), cases[7].text);
    for (int i = 0; i < 3; ++i)
        cindervaleUnlockRaces[open[i]] = saved[i];
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The little map shows the eight maps, four to a row, inside the view; the chosen race's mark
// stands in its own map's place (the map's race shots are "l<map>p<mark>" by the layout table).
TEST_F(CindervaleMenuMotion, TheLittleMapMarksTheChosenRaceInItsMapsPlaceInsideTheView)
{
    openCampaignWithFiveRaces();
    IObject* map = menu->level->getObjectByName("campaign_racemap");
    ASSERT_NE(map, nullptr);
    static const char* const SHOTS[8] = {"l02", "l10", "l09", "l08", "l05", "l06", "l07", "l03"};
    const auto shown = [](IObject* object) {
        auto* drawn = object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
        return drawn && !drawn->isHidden();
    };
    // Map buttons 0 to 7 (the cheat opened every race); each map's first race is chosen.
    for (int button = 0; button < 8; ++button) {
        script->changeMap(menu, std::to_string(button).c_str());
        ASSERT_TRUE(runUntil([&] { return menu->campaignBoxAnimTimer >= 1.0f && menu->raceInfoBoxAnimTimer >= 1.0f; }));
        engine.run(1);
        const int m = menu->selectedLevelID;
        SCOPED_TRACE(m);
        const glm::mat4 view = glm::inverse(glm::make_mat4(menu->menuCamera->getViewMatrix()));
        const glm::mat4 projection =
            glm::make_mat4(menu->menuCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
        auto screenOf = [&](const glm::vec3& world) {
            const glm::vec4 clip = projection * view * glm::vec4(world, 1.0f);
            return glm::vec2(clip) / clip.w;
        };
        // The sample's little map is 2.6 by 1.3 in its own axes.
        const glm::mat4 pose = worldOf(map);
        const glm::vec3 centre(pose[3]), across = glm::vec3(pose[0]) * 1.3f, up = glm::vec3(pose[1]) * 0.65f;
        const glm::vec2 low = screenOf(centre - across - up), high = screenOf(centre + across + up);
        for (const glm::vec2 corner : {low, high}) {
            EXPECT_LT(std::fabs(corner.x), 0.97f);
            EXPECT_LT(std::fabs(corner.y), 0.97f);
        }
        int marks = 0;
        for (int mark = 1; mark <= 3; ++mark) {
            IObject* shot = menu->level->getObjectByName((SHOTS[m] + numbered("p%02d", mark)).c_str());
            if (!shown(shot))
                continue;
            ++marks;
            // Its place: column m % 4 from the left, row m / 4 from the top.
            const glm::vec2 at = (screenOf(glm::vec3(worldOf(shot)[3])) - low) / (high - low);
            EXPECT_EQ(static_cast<int>(at.x * 4.0f), m % 4) << at.x;
            EXPECT_EQ(static_cast<int>((1.0f - at.y) * 2.0f), m / 4) << at.y;
        }
        EXPECT_EQ(marks, 1);
    }
}

// The pages placed once in the level stay where they are while the menu camera drifts about its
// camera (by up to one and a half times its idle amplitude): their texts keep clear of the
// window's edges wherever the drift takes the camera.
TEST_F(CindervaleMenuMotion, ThePlacedPagesTextsStayInsideTheViewWhileTheCameraDrifts)
{
    startOnMainMenu();
    const glm::vec2 drift = 1.5f * glm::vec2(menu->cameraIdleMovementX, menu->cameraIdleMovementY);
    ASSERT_GT(drift.x, 0.0f);
    for (const char* name : {"MainMenu", "Options", "Profile", "Controls", "Video", "Audio", "Achivements", "TrophyRoom",
                             "Multiplayer", "CarSelect"}) {
        SCOPED_TRACE(name);
        script->setActivePage(menu, name);
        ASSERT_TRUE(runUntil([&] { return idle() && menu->menuCamera->isTransitionDone(); }));
        engine.run(2);
        const glm::mat4 view = glm::inverse(glm::make_mat4(menu->menuCamera->getViewMatrix()));
        const glm::mat4 projection =
            glm::make_mat4(menu->menuCamera->getProjectionMatrix(FLT_MAX, FLT_MAX, FLT_MAX, FLT_MAX));
        const glm::vec2 scale(projection[0][0], projection[1][1]);
        int glyphs = 0;
        for (const tCindervaleMenuLabel& label : script->getActivePage()->labels) {
            for (size_t g = 0; g < label.placed.size(); ++g) {
                // A glyph's extent along the line: to the next glyph, or one like the one before.
                const glm::vec3 at(view * worldOf(label.placed[g].object)[3]);
                const size_t other = g + 1 < label.placed.size() ? g + 1 : (g > 0 ? g - 1 : g);
                const float step = std::fabs(glm::vec3(view * worldOf(label.placed[other].object)[3]).x - at.x);
                for (const float x : {at.x, at.x + step}) {
                    EXPECT_LT(scale.x * (std::fabs(x) + drift.x) / at.z, 1.0f)
                        << label.name << " \"" << label.currentText << "\" glyph " << g;
                }
                EXPECT_LT(scale.y * (std::fabs(at.y) + drift.y) / at.z, 1.0f)
                    << label.name << " \"" << label.currentText << "\" glyph " << g;
                ++glyphs;
            }
        }
        EXPECT_GT(glyphs, 0);
    }
}

// The details card's texts are written on the card: while it turns up they turn with it, in its
// plane, and they face the player when it lies flat.
TEST_F(CindervaleMenuMotion, TheDetailsCardsTextsTurnWithTheCard)
{
    openCampaignWithFiveRaces();
    key(DOWN);
    ASSERT_EQ(point(), "raceSelect");
    IObject* card = menu->level->getObjectByName("flippage_mesh");
    ASSERT_NE(card, nullptr);
    const char* const texts[] = {"envent_type_text.01", "envent_type.01", "laps.01", "difficulty_text.01", "difficulty.01"};
    // False while the texts are not written yet (the frame the card comes up may show them first).
    auto onTheCard = [&](const char* where) {
        const glm::mat4 page = worldOf(card);
        const glm::vec3 up = glm::normalize(glm::vec3(page[1])), normal = glm::normalize(glm::vec3(page[2]));
        for (const char* label : texts)
            if (glyphsOf(script, label).empty())
                return false;
        for (const char* label : texts) {
            const std::vector<glm::mat4> glyphs = glyphsOf(script, label);
            for (const glm::mat4& glyph : glyphs) {
                EXPECT_GT(glm::dot(glm::normalize(glm::vec3(glyph[1])), up), 0.999f) << label << " " << where;
                EXPECT_LT(std::fabs(glm::dot(glm::vec3(glyph[3] - page[3]), normal)), 0.05f) << label << " " << where;
            }
        }
        return true;
    };
    script->handleKeyEvent(environment, DOWN, FLT_MAX);
    int turning = 0;
    ASSERT_TRUE(runUntil([&] {
        const float t = menu->raceInfoBoxAnimTimer;
        if (t > 0.5f && t < 0.95f && onTheCard(("t " + std::to_string(t)).c_str()))
            ++turning;
        return t >= 1.0f;
    }, 400));
    EXPECT_GE(turning, 1);
    engine.run(1);
    EXPECT_TRUE(onTheCard("flat"));
    // Flat: the texts stand upright before the camera, as the page's title does.
    const std::vector<glm::mat4> title = glyphsOf(script, "campaign_title");
    ASSERT_FALSE(title.empty());
    const glm::vec3 upright = glm::normalize(glm::vec3(title[0][1]));
    for (const glm::mat4& glyph : glyphsOf(script, "laps.01"))
        EXPECT_GT(glm::dot(glm::normalize(glm::vec3(glyph[1])), upright), 0.999f);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The campaign page follows the menu camera as it drifts and flies: its texts go with it, the
// page's own and those on the race boxes.
TEST_F(CindervaleMenuMotion, ThePagesTextsStayInFrontOfTheMovingCamera)
{
    openCampaignWithFiveRaces();
    engine.run(1);
    const std::string labels[] = {"campaign_title", "campai_01", "campai_03",
                                  numbered("header.01.%03d", menu->selectedRaceID + 1)};
    auto seen = [&] {
        const glm::mat4 toCamera = glm::inverse(glm::make_mat4(menu->menuCamera->getViewMatrix()));
        std::vector<glm::mat4> poses;
        for (const std::string& label : labels)
            for (const glm::mat4& glyph : glyphsOf(script, label))
                poses.push_back(toCamera * glyph);
        return poses;
    };
    const std::vector<glm::mat4> before = seen();
    ASSERT_GE(before.size(), 8u);
    const glm::vec3 from(glm::make_mat4(menu->menuCamera->getViewMatrix())[3]);
    menu->menuCamera->setNextCamera(menu->cameraContainer->getCameraByName("menucam_options"));
    bool moved = false;
    for (int frame = 0; frame < 10; ++frame) {
        engine.run(1);
        moved = moved || glm::distance(from, glm::vec3(glm::make_mat4(menu->menuCamera->getViewMatrix())[3])) > 0.5f;
        const std::vector<glm::mat4> now = seen();
        ASSERT_EQ(now.size(), before.size());
        for (size_t i = 0; i < now.size(); ++i)
            EXPECT_TRUE(near(now[i], before[i])) << "glyph " << i << ", frame " << frame;
    }
    EXPECT_TRUE(moved);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace cindervaleMenuTests
