// The racing menu's car page in a real engine on its sample content: the menu car is a race car
// the game builds, standing on the page's road in the chosen paint; a locked car, paint or car
// class is shown locked; new cars and paints blink until looked at; the car's lights, the LAN
// pages' rules, the campaign's shot pictures and the 8 key's hidden menu.

#include "cindervaleMenuFixture.h"

#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/cLodData.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cWin32Global.h"
#include "engine/render/cRenderComponent.h"

#include <glm/glm.hpp>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

namespace cindervaleMenuCarPageTests {

using namespace cindervaleMenuTests;

// The campaign race that stands in the map's slot.
int32_t raceInSlot(int32_t map, int32_t slot)
{
    for (int32_t race = 0; race < NUM_CAMPAIGN_RACES; ++race) {
        int32_t m = 0, s = 0;
        if (cCindervaleMenuScript::findCampaignSlot(race, m, s) && m == map && s == slot)
            return race;
    }
    ADD_FAILURE() << "no race in map " << map << ", slot " << slot;
    return 0;
}

IRenderComponent* drawnOf(IObject* object)
{
    return object ? dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

// The world position of an object, as its space partition component holds it.
glm::vec3 placeOf(IObject* object)
{
    auto* partition = object ? dynamic_cast<cSpacePartitionComponent*>(
                                   object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                             : nullptr;
    const float* m = partition ? partition->getObjectTranform() : nullptr;
    return m ? glm::vec3(m[12], m[13], m[14]) : glm::vec3(0.0f);
}

class CindervaleMenuCarPage : public CindervaleMenu {
protected:
    cCindervale::tCarData* car() { return static_cast<cCindervale::tCarData*>(menu->menuCarData); }
    IObject* chassis() { return car() && car()->car ? car()->car->getChassisObject() : nullptr; }
    // The first part of the menu car whose name holds the text.
    IObject* part(const char* text)
    {
        for (IObject* p : cCindervaleMenuScript::getMenuCarParts(menu))
            if (p->getObjectName() && std::strstr(p->getObjectName(), text))
                return p;
        return nullptr;
    }
    // Whether the part is drawn with the material of that name.
    bool wears(IObject* p, const char* materialName)
    {
        IRenderComponent* drawn = drawnOf(p);
        auto* lod = drawn ? dynamic_cast<cLodData*>(drawn->getLodData()) : nullptr;
        auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
        IMaterial* wanted = materials ? materials->getMaterial(materialName, -1.0f) : nullptr;
        const bool same = lod && wanted && lod->getLevelMaterial(ILodData::BASE_LEVEL) == wanted;
        if (wanted)
            materials->releaseMaterial(wanted);
        return same;
    }
    IObject* object(const char* name) { return menu->level ? menu->level->getObjectByName(name) : nullptr; }
    bool shown(const char* name)
    {
        IRenderComponent* drawn = drawnOf(object(name));
        EXPECT_NE(drawn, nullptr) << name;
        return drawn && !drawn->isHidden();
    }
    float fade(const char* name)
    {
        auto* partition = object(name) ? dynamic_cast<cSpacePartitionComponent*>(
                                             object(name)->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                                       : nullptr;
        return partition && partition->getNearData() ? partition->getNearData()->factor : -1.0f;
    }
    std::string label(const char* pageName, const char* name)
    {
        tCindervaleMenuPage* p = script->getModel().findPage(pageName);
        tCindervaleMenuLabel* l = p ? p->findLabel(name) : nullptr;
        EXPECT_NE(l, nullptr) << name;
        return l ? l->value : std::string();
    }
    // The paints of car 0 the active profile has open.
    void openPaints(int count)
    {
        while (menu->profile->getCarNumUnlockedPaint(0) < count)
            menu->profile->increaseCarNumUnlockedPaint(0);
    }
};

TEST_F(CindervaleMenuCarPage, TheMenuCarIsARaceCarOnThePagesRoadInThePaintChosen)
{
    startOnMainMenu();
    // Built by the game like every race car, held still and without drafting lines.
    ASSERT_NE(car(), nullptr);
    EXPECT_EQ(std::count(game->cars.begin(), game->cars.end(), car()), 1);
    cCindervaleCarControlScriptNativeStruct::tStruct* control = car()->controlComponent->getCarData();
    ASSERT_NE(control, nullptr);
    EXPECT_EQ(control->haveControl, 0);
    for (IObject** line = control->drafingLines; line && *line; ++line)
        EXPECT_TRUE(drawnOf(*line)->isHidden());
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    engine.run(10);
    // Set down a unit above "car_on_road", it stands on the road; its wheels' parts stand by it.
    float frame[4], rows[12];
    ASSERT_TRUE(menu->level->getCameraFrame("car_on_road", frame, rows, nullptr));
    const glm::vec3 at = placeOf(chassis());
    EXPECT_NEAR(at.x, frame[0], 0.05f);
    EXPECT_NEAR(at.z, frame[2], 0.05f);
    EXPECT_GT(at.y, frame[1]);
    EXPECT_LT(at.y, frame[1] + 1.0f);
    IObject* tyre = part("_wheel(");
    ASSERT_NE(tyre, nullptr);
    EXPECT_LT(glm::length(placeOf(tyre) - at), 2.5f);

    // The handling, power and top speed bars: as many shown as the sample's menu file gives.
    auto bars = [&](const char* which) {
        std::string shownBars;
        for (const char* row : {"04", "06", "08"}) {
            int n = 0;
            for (char c = 'a'; c <= 'e'; ++c)
                n += shown(("carsel_" + std::string(row) + c).c_str()) ? 1 : 0;
            shownBars += std::to_string(n);
        }
        EXPECT_STREQ(shownBars.c_str(), which);
    };
    bars("344");
    EXPECT_TRUE(wears(part("_body"), "custom/car_DETROIT_Raptor_body_01"));
    openPaints(2);
    key(UP);
    EXPECT_STREQ(menu->playerMaterialName, "02");
    EXPECT_TRUE(wears(part("_body"), "custom/car_DETROIT_Raptor_body_02"));
    EXPECT_TRUE(wears(part("_glass"), "custom/car_DETROIT_Raptor_glass_02"));
    key(DOWN);
    EXPECT_TRUE(wears(part("_body"), "custom/car_DETROIT_Raptor_body_01"));

    // Another car replaces it: one menu car at a time, the first one gone.
    key(RIGHT);
    ASSERT_EQ(menu->loadedCarID, 5);
    EXPECT_EQ(game->cars.size(), 1u);
    EXPECT_TRUE(wears(part("_body"), "custom/car_OKINAWA_Raiden_body_01"));
    bars("322");
    // The grid shows the second type's row, its label lit, the first type's cars gone.
    EXPECT_TRUE(shown("minicars.005"));
    EXPECT_FALSE(shown("minicars.000"));
    tCindervaleMenuPage* carPage = script->getModel().findPage("CarSelect");
    const tCindervaleMenuColour orange = script->getMaterialColour("custom/characterset_RUB_CBI_orange");
    const tCindervaleMenuColour text = script->getMaterialColour("custom/characterset_RUB_CBI");
    ASSERT_NE(orange.b, text.b);
    EXPECT_EQ(carPage->findLabel("carsel_02.003")->colour.b, orange.b);
    EXPECT_EQ(carPage->findLabel("carsel_02.002")->colour.b, text.b);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

TEST_F(CindervaleMenuCarPage, ALockedCarIsDrawnLockedItsPaintsLockedAndItDoesNotStart)
{
    startOnMainMenu();
    cCountingFunctor starts(menu);
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    // Car 1 waits for a race a new profile has not won; the grid's points would skip it.
    menu->currCarID = 1;
    engine.run(2);
    ASSERT_EQ(menu->loadedCarID, 1);
    EXPECT_EQ(menu->currCarUnlocked, 0);
    EXPECT_TRUE(wears(part("_body"), "custom/locked_body"));
    EXPECT_TRUE(wears(part("_glass"), "custom/locked_glass"));
    EXPECT_TRUE(wears(part("_wheel("), "locked_wheel"));
    EXPECT_TRUE(wears(part("car_inner"), "locked_inner"));
    EXPECT_EQ(label("CarSelect", "carsel_13"), "LOCKED");
    // It blinks: its glyphs come up from nothing to full within the blink's first second.
    tCindervaleMenuLabel* locked = script->getModel().findPage("CarSelect")->findLabel("carsel_13");
    float brightest = 0.0f;
    for (int i = 0; i < 40; ++i) {
        engine.run(1);
        for (const tCindervaleMenuLabel::tGlyph& glyph : locked->glyphs[static_cast<uint8_t>('L')])
            if (glyph.inUse && glyph.nearData)
                brightest = std::max(brightest, glyph.nearData->factor);
    }
    EXPECT_GT(brightest, 0.8f);
    char name[32];
    for (int p = 1; p <= 5; ++p)
        for (char v : {'a', 'b', 'c'}) {
            std::snprintf(name, sizeof(name), "carsel_10_%d%c", p, v);
            EXPECT_EQ(shown(name), v == 'c') << name;
        }
    // Its row's lock stands in the grid in its place.
    EXPECT_TRUE(shown("minicarslock.001"));
    EXPECT_FALSE(shown("minicars.001"));
    key(ENTER);
    EXPECT_EQ(starts.calls, 0);
    EXPECT_EQ(page(), "CarSelect");

    // An open car again: its own materials, the locked ones' replacements gone.
    menu->currCarID = 0;
    engine.run(2);
    ASSERT_EQ(menu->loadedCarID, 0);
    EXPECT_TRUE(wears(part("_wheel("), "car_DETROIT_Raptor_wheel"));
    EXPECT_TRUE(wears(part("car_inner"), "car_inner"));
    EXPECT_EQ(label("CarSelect", "carsel_13"), "");
}

// The swatches by the open paints and the chosen one: normal (a), chosen (b), locked (c).
TEST_F(CindervaleMenuCarPage, EachSwatchShowsWhetherItsPaintIsChosenOpenOrLocked)
{
    startOnMainMenu();
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    struct tCase {
        int open;
        int chosen;
        const char* variants; // per paint 1 to 5
    };
    const tCase cases[] = {{1, 0, "bcccc"}, {1, 2, "acccc"}, {3, 1, "abacc"}, {5, 4, "aaaab"}};
    for (const tCase& c : cases) {
        openPaints(c.open);
        menu->currCarPaintID = c.chosen;
        script->refreshPaintSwatches(menu);
        char name[32];
        for (int p = 1; p <= 5; ++p)
            for (char v : {'a', 'b', 'c'}) {
                std::snprintf(name, sizeof(name), "carsel_10_%d%c", p, v);
                EXPECT_EQ(shown(name), c.variants[p - 1] == v) << name << " with " << c.open << " open, paint "
                                                               << c.chosen << " chosen";
            }
    }
}

// Opened from free play no "NEW" shows; from a campaign race a car never driven and paints never
// used are new. A car or paint not looked at yet blinks; once looked at it is lit.
TEST_F(CindervaleMenuCarPage, NewCarsAndPaintsAreMarkedAndBlinkUntilLookedAt)
{
    startOnMainMenu();
    for (uint8_t c = 0; c < NUM_CINDERVALE_CARS; ++c)
        menu->profile->setCarUnlockedByCheat(c);
    openPaints(3);
    openCarPageFromFreePlay();
    ASSERT_EQ(page(), "CarSelect");
    EXPECT_EQ(label("CarSelect", "carsel_02new"), "");
    EXPECT_EQ(label("CarSelect", "carsel_09new"), "");
    engine.run(12);
    // Car 0 is looked at; car 1 of its row is not.
    EXPECT_EQ(label("CarSelect", "minicarnew.000"), "");
    EXPECT_EQ(label("CarSelect", "minicarnew.001"), "NEW");
    EXPECT_FLOAT_EQ(fade("minicars.000"), 1.0f);
    EXPECT_FLOAT_EQ(fade("minicars.001"), script->getMiniCarBlink());
    EXPECT_GT(script->getMiniCarBlink(), 0.0f);
    EXPECT_LT(script->getMiniCarBlink(), 1.0f);
    EXPECT_FLOAT_EQ(fade("carsel_10_1a"), 1.0f);
    EXPECT_FLOAT_EQ(fade("carsel_10_2a"), script->getPaintBlink());
    key(UP);
    engine.run(2);
    EXPECT_FLOAT_EQ(fade("carsel_10_2a"), 1.0f);
    key(RIGHT);
    engine.run(2);
    EXPECT_EQ(label("CarSelect", "minicarnew.001"), "");
    EXPECT_FLOAT_EQ(fade("minicars.001"), 1.0f);

    // From the campaign's second map: the car is new, and so are its paints not yet used.
    key(ESC);
    key(ESC);
    ASSERT_EQ(page(), "MainMenu");
    for (uint8_t race = 0; race < NUM_CAMPAIGN_RACES; ++race)
        menu->profile->setRaceUnlockedByCheat(race);
    for (uint16_t code : {ENTER, RIGHT, DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "CarSelect");
    EXPECT_EQ(label("CarSelect", "carsel_02new"), "NEW");
    EXPECT_EQ(label("CarSelect", "carsel_09new"), "NEW");
    // Off the page the blinking rests.
    key(ESC);
    EXPECT_EQ(script->getMiniCarBlink(), 0.0f);
    EXPECT_EQ(script->getPaintBlink(), 0.0f);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// The car's light flares go out on the way to the server list and come on again on the way back
// to the main page.
TEST_F(CindervaleMenuCarPage, TheCarsLightsGoOutOverTheServerListAndComeBackOnTheMainPage)
{
    startOnMainMenu();
    auto lightsShown = [&](bool expected) {
        int lights = 0;
        for (IObject* p : cCindervaleMenuScript::getMenuCarParts(menu))
            if (std::strstr(p->getObjectName(), "flare_")) {
                ++lights;
                EXPECT_EQ(!drawnOf(p)->isHidden(), expected) << p->getObjectName();
            }
        // Head, brake and reversing flares.
        EXPECT_GE(lights, 3);
    };
    lightsShown(true);
    key(DOWN);
    key(DOWN);
    key(ENTER);
    ASSERT_EQ(page(), "Multiplayer");
    lightsShown(false);
    key(ESC);
    ASSERT_EQ(page(), "MainMenu");
    lightsShown(true);
}

// Choosing a server marks it; a server no longer listed is chosen no more, and the page opens
// with none marked. In the lobby the window goes on working in the background (a host keeps
// sending its heartbeats) and the lobby's race is the one selected.
TEST_F(CindervaleMenuCarPage, TheServerListMarksTheChosenServerAndTheLobbyKeepsRunningInTheBackground)
{
    startOnMainMenu();
    key(DOWN);
    key(DOWN);
    key(ENTER);
    ASSERT_EQ(page(), "Multiplayer");
    EXPECT_EQ(gPauseOnFocusLoss, 1);
    std::snprintf(menu->server1_Name, sizeof(menu->server1_Name), "%s", "ALPHA");
    menu->currMultiplayerServerID = 1;
    script->refreshServerListMarkers(menu);
    char name[32];
    for (int i = 0; i < 6; ++i) {
        std::snprintf(name, sizeof(name), "multichbox.%03d", i);
        EXPECT_EQ(shown(name), i == 1) << name;
    }
    engine.run(2);
    EXPECT_EQ(menu->currMultiplayerServerID, 1);
    menu->server1_Name[0] = '\0';
    engine.run(2);
    EXPECT_EQ(menu->currMultiplayerServerID, -1);
    key(ESC);
    menu->currMultiplayerServerID = 1;
    script->refreshServerListMarkers(menu);
    for (uint16_t code : {DOWN, DOWN, ENTER})
        key(code);
    ASSERT_EQ(page(), "Multiplayer");
    EXPECT_FALSE(shown("multichbox.001"));

    // The second slot of the second map.
    for (uint8_t race = 0; race < NUM_CAMPAIGN_RACES; ++race)
        menu->profile->setRaceUnlockedByCheat(race);
    menu->lobbyLocation = raceInSlot(1, 1);
    script->setActivePage(menu, "MultiplayerLobby");
    EXPECT_EQ(gPauseOnFocusLoss, 0);
    EXPECT_EQ(menu->gameType, 2);
    EXPECT_EQ(menu->selectedLevelID, 1);
    EXPECT_EQ(menu->selectedRaceID, 1);
    // The lobby page's map change takes the lobby's race with it.
    script->changeMap(menu, "next");
    EXPECT_EQ(menu->selectedLevelID, 2);
    EXPECT_EQ(menu->lobbyLocation, raceInSlot(2, 0));
}

// Every race box shows its race's cell of the track shots' sheet (four to a row), and the
// selected race's shot on the little map pulses between the two minimap colours.
TEST_F(CindervaleMenuCarPage, EachRaceBoxShowsItsOwnTrackPictureAndTheSelectedRacesShotPulses)
{
    startOnMainMenu();
    for (uint8_t race = 0; race < NUM_CAMPAIGN_RACES; ++race)
        menu->profile->setRaceUnlockedByCheat(race);
    key(ENTER);
    ASSERT_EQ(page(), "Campaign");
    const int32_t map = (menu->selectedLevelID + 1) % 8;
    key(RIGHT);
    ASSERT_EQ(menu->selectedLevelID, map);
    char name[32];
    for (int b = 1; b <= 5; ++b) {
        std::snprintf(name, sizeof(name), "track_shot.%03d", b);
        auto* drawn = dynamic_cast<cRenderComponent*>(drawnOf(object(name)));
        ASSERT_NE(drawn, nullptr) << name;
        const float* uv = drawn->getUvData();
        ASSERT_EQ(uv, script->getShotUv(b - 1)) << name;
        const int32_t shot = menu->raceShotIds[raceInSlot(map, b - 1)];
        EXPECT_FLOAT_EQ(uv[0], static_cast<float>(shot % 4) * 0.23779296875f) << name;
        EXPECT_FLOAT_EQ(uv[1], static_cast<float>(shot / 4) * 0.10009765625f) << name;
    }
    // The unlock screens' shots have offset records of their own, in the script's order.
    for (int i = 5; i < cCindervaleMenuScript::NUM_SHOT_UV; ++i) {
        if (i < 8)
            std::snprintf(name, sizeof(name), "unlocked_car_shot.%03d", i - 4);
        else
            std::snprintf(name, sizeof(name), i < 12 ? "unlocked_shot_top.%03d" : "unlocked_shot_bot.%03d", i < 12 ? i - 7 : i - 11);
        auto* drawn = dynamic_cast<cRenderComponent*>(drawnOf(object(name)));
        ASSERT_NE(drawn, nullptr) << name;
        EXPECT_NE(drawn->getUvData(), nullptr) << name;
        EXPECT_EQ(drawn->getUvData(), script->getShotUv(i)) << name;
    }
    // The selected race's shot; its colour moves away from the minimap colour and back.
    const char* const firstShots[8] = {"l02p01", "l10p01", "l09p01", "l08p01", "l05p01", "l06p01", "l07p01", "l03p01"};
    ASSERT_EQ(menu->selectedRaceID, 0);
    auto* pulse = dynamic_cast<cRenderComponent*>(drawnOf(object(firstShots[map])));
    ASSERT_NE(pulse, nullptr);
    EXPECT_FALSE(pulse->isHidden());
    float lowest = 2.0f, highest = -1.0f;
    for (int i = 0; i < 90; ++i) {
        engine.run(1);
        lowest = std::min(lowest, pulse->getColor()[2]);
        highest = std::max(highest, pulse->getColor()[2]);
    }
    // The sample's minimap colour is grey (0.5), its selected colour yellow (blue 0.2).
    EXPECT_NEAR(highest, 0.5f, 0.05f);
    EXPECT_LT(lowest, 0.35f);
    EXPECT_GE(lowest, 0.2f - 1e-4f);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

// A map argument that is no number changes nothing but still draws the page again.
TEST_F(CindervaleMenuCarPage, AMapArgumentThatIsNoNumberStillRedrawsThePage)
{
    startOnMainMenu();
    key(DOWN);
    key(ENTER);
    ASSERT_EQ(page(), "FreePlay");
    const int before = engine.log.count("Select map: HARBOUR");
    script->changeMap(menu, "bogus");
    EXPECT_EQ(engine.log.count("Select map: HARBOUR"), before + 1);
    EXPECT_EQ(menu->selectedLevelID, 0);
}

// The 8 key hides every menu object and empties every label; pressed again, all comes back with
// the labels' texts as they were.
TEST_F(CindervaleMenuCarPage, TheEightKeyHidesTheLabelsTextsAndGivesThemBack)
{
    startOnMainMenu();
    tCindervaleMenuPage* main = script->getModel().findPage("MainMenu");
    ASSERT_NE(main, nullptr);
    tCindervaleMenuLabel* title = main->findLabel("mainmenu_title");
    ASSERT_NE(title, nullptr);
    const std::string text = title->currentText;
    ASSERT_FALSE(text.empty());
    cCindervaleMenuScript::toggleMenuHidden(nullptr);
    engine.run(2);
    EXPECT_TRUE(title->value.empty());
    EXPECT_TRUE(title->currentText.empty());
    cCindervaleMenuScript::toggleMenuHidden(nullptr);
    engine.run(2);
    EXPECT_EQ(title->currentText, text);
    EXPECT_FALSE(engine.log.contains("ASSERT")) << engine.log.all();
}

} // namespace cindervaleMenuCarPageTests
