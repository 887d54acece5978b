// The second castle game's options, player settings, difficulty, castle choice, new land,
// final victory, achievements and score pages without a menu: what they store in the profile,
// their tables and their timers.

#include "brastel2TestSupport.h"

#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/base/ILevel.h"
#include "engine/base/menu/cMenu.h"
#include "engine/base/defaultmenuscripts/cDefaultButtonScript.h"
#include "engine/game/brastel2/cBrastel2MenuAchievementsPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMainMenuPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuMapPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuFinalWinPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuLeaderboardPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuOptionsPageScript.h"
#include "engine/game/brastel2/cBrastel2MenuProfileSettingsPageScript.h"
#include "engine/game/brastel2/cBrastel2Profile.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/network/cNullSteam.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <utility>
#include <vector>

namespace cBrastel2MenuSettingsPagesTests {

using namespace brastel2test;
using tOptions = cBrastel2MenuOptionsPageScript;
using tHamster = cBrastel2MenuOptionsHamsterScript;
using tAchievements = cBrastel2MenuAchievementsPageScript;

// Runs the page scripts one at a time, without a menu or an engine. A test creates a script's
// environment with make, fills in its parameters or data block by hand, calls its functions by
// name and then checks the profile, the page's data or the log. All the environments of a test
// share one registry and one profile, which starts with the player Tester at index 0. The menu
// tests further down use another fixture and run the same pages inside a started game.
class Brastel2SettingsPages : public ::testing::Test {
protected:
    Brastel2SettingsPages()
    {
        profile.load("profiles.dat");   // no file manager: nothing is read or written
        profile.createProfile("Tester", 1);
    }
    ~Brastel2SettingsPages() override
    {
        // The body of the destructor runs before any member is destroyed, so the scripts, the
        // registry and the profile still exist while the environments are deleted.
        for (auto& [script, environment] : made)
            script->deleteEnvironment(environment);
    }

    // The environment is noted in made, which leaves its deletion to the fixture; a test must not
    // delete it itself. An unknown script name fails the test but does not stop it, and both
    // halves of the pair are then null.
    std::pair<IScript*, IScriptEnvironment*> make(const char* scriptName)
    {
        IScript* script = registry.script(scriptName);
        EXPECT_NE(script, nullptr) << scriptName;
        IScriptEnvironment* environment = script ? script->createEnvironment() : nullptr;
        if (environment)
            made.emplace_back(script, environment);
        return {script, environment};
    }

    cBrastel2ScriptKernel registry;
    cBrastel2Profile profile;
    std::vector<std::pair<IScript*, IScriptEnvironment*>> made;
};

TEST_F(Brastel2SettingsPages, OptionsStoreVolumesAvatarAndFullScreenInTheProfile)
{
    auto [options, environment] = make("brastel2MenuOptionsPageScript");
    tOptions::tData* page = tOptions::dataOf(environment);
    ASSERT_NE(page, nullptr);
    cUvData arrows[tOptions::tData::NUM_ARROW_IDS];
    for (int i = 0; i < tOptions::tData::NUM_ARROW_IDS; ++i)
        page->arrowUvData[i] = &arrows[i];
    page->profile = &profile;
    page->numAvatars = 5;

    // Volumes: a step taken from the profile's value, clamped; 0 changes nothing.
    struct tCase {
        const char* call;
        uint8_t before;
        const char* step;
        uint8_t after;
    };
    // 95 + 10 would be 105 and is held at 100; 5 - 10 would be -5 and is held at 0 instead of
    // wrapping round in the unsigned byte.
    const tCase volumes[] = {
        {"modifyMusicVol", 95, "10", 100}, {"modifyMusicVol", 40, "-10", 30}, {"modifyMusicVol", 40, "0", 40},
        {"modifySoundVol", 5, "-10", 0},   {"modifySoundVol", 50, "10", 60},
    };
    for (const tCase& c : volumes) {
        // The call's name decides which pair of profile accessors is used, so a single loop covers
        // both volumes.
        const bool music = std::strcmp(c.call, "modifyMusicVol") == 0;
        music ? profile.setMusicVolume(c.before) : profile.setSoundVolume(c.before);
        EXPECT_EQ(options->callFunction(environment, c.call, c.step), 1);
        EXPECT_EQ(music ? profile.getMusicVolume() : profile.getSoundVolume(), c.after) << c.call << " " << c.step;
        // After a step of 0 the page's own copy is not compared. It need not match a volume that
        // the test has put into the profile behind the page's back.
        if (std::strcmp(c.step, "0") != 0) {
            EXPECT_EQ(music ? page->musicVol : page->soundVol, c.after);
        }
    }

    // The right arrow key on the music row: 10 up, the right arrow lit for 0.2 s, the left dark.
    profile.setMusicVolume(50);
    // Preset to a running flash, so that the 0 found below shows that the right key put the left
    // arrow out.
    page->arrowFlashTimer[tOptions::MUSIC_DOWN] = 0.1f;
    // The argument holds the key code first and then 1 for a press or 2 for a release. 205 is the
    // right arrow key and 203 the left one.
    EXPECT_EQ(options->callFunction(environment, "handleMusicKeyEvent", "205, 1, 0"), 1);
    EXPECT_EQ(profile.getMusicVolume(), 60);
    EXPECT_FLOAT_EQ(arrows[tOptions::MUSIC_UP].offset[0], tOptions::ARROW_FLASH_U);
    EXPECT_FLOAT_EQ(page->arrowFlashTimer[tOptions::MUSIC_UP], 0.2f);
    EXPECT_FLOAT_EQ(page->arrowFlashTimer[tOptions::MUSIC_DOWN], 0.0f);
    EXPECT_EQ(options->callFunction(environment, "handleSoundKeyEvent", "203, 1, 0"), 1);
    // The last table case left the sound volume at 60, and the left key takes 10 from it.
    EXPECT_EQ(profile.getSoundVolume(), 50);
    // Releases and other keys are left to the menu.
    EXPECT_EQ(options->callFunction(environment, "handleMusicKeyEvent", "205, 2, 0"), -1);
    EXPECT_EQ(options->callFunction(environment, "handleMusicKeyEvent", "200, 1, 0"), -1);
    EXPECT_EQ(profile.getMusicVolume(), 60);

    // Avatars wrap; the fifth waits for achievement 15 and the profile keeps the one before.
    profile.setAvatar(0);
    page->avatarId = 0;
    // One to the left of 0 wraps to 4, the last of the five. The page shows it at once, but the
    // profile stays at 0 because that avatar is still locked. What is shown and what is stored may
    // therefore differ.
    EXPECT_EQ(options->callFunction(environment, "handleAvatarKeyEvent", "203, 1, 0"), 1);
    EXPECT_EQ(page->avatarId, 4);
    EXPECT_EQ(profile.getAvatar(), 0);
    // The argument is a step and not an avatar number: 4 - 1 gives 3.
    EXPECT_EQ(options->callFunction(environment, "changeAvatar", "-1"), 1);
    EXPECT_EQ(page->avatarId, 3);
    EXPECT_EQ(profile.getAvatar(), 0);   // avatar 3 waits for achievement 14
    profile.setAchievementCompleted(14);
    // A step of 0 stays on avatar 3 but checks it again. With achievement 14 now earned, the shown
    // avatar is stored.
    options->callFunction(environment, "changeAvatar", "0");
    EXPECT_EQ(profile.getAvatar(), 3);
    EXPECT_FALSE(tOptions::isAvatarFree(&profile, 4));
    EXPECT_TRUE(tOptions::isAvatarFree(&profile, 2));

    // The three hamsters hit: the fifth avatar becomes the player's once it is shown.
    page->avatarId = 4;
    std::fill(std::begin(page->hamstersHidden), std::end(page->hamstersHidden), true);
    // No click or key is needed here: the page's step finds all three flags set while avatar 4 is
    // on show, and the profile takes it.
    options->step(environment);
    EXPECT_EQ(profile.getAvatar(), 4);

    // Read first instead of assumed, so the test holds whichever way the profile starts. Two
    // switches must lead back to this value.
    const uint8_t fullScreen = profile.getFullScreen();
    EXPECT_EQ(options->callFunction(environment, "fullscreenOnOff", nullptr), 1);
    EXPECT_NE(profile.getFullScreen(), fullScreen);
    EXPECT_EQ(options->callFunction(environment, "fullscreenOnOff", nullptr), 1);
    EXPECT_EQ(profile.getFullScreen(), fullScreen);
    // 0 means that the script has no such function, unlike the -1 above, where a known handler
    // leaves the key to the menu.
    EXPECT_EQ(options->callFunction(environment, "noSuchCall", nullptr), 0);
    EXPECT_EQ(registry.log.count("ASSERT"), 0) << registry.log.all();
}

TEST_F(Brastel2SettingsPages, HamstersCountOnceTheyAreBackInTheirHole)
{
    EXPECT_NEAR(tHamster::riseCurve(0.0f), 0.0f, 1e-4f);
    // The curve overshoots: it reaches 1.06 at 0.3 and settles back to its full height of 1 at
    // 0.4.
    EXPECT_NEAR(tHamster::riseCurve(0.3f), 1.06f, 1e-4f);
    EXPECT_NEAR(tHamster::riseCurve(0.4f), 1.0f, 1e-4f);

    auto [options, pageEnvironment] = make("brastel2MenuOptionsPageScript");
    auto [hamsters, environment] = make("brastel2MenuOptionsHamsterScript");
    tOptions::tData* page = tOptions::dataOf(pageEnvironment);
    tHamster::tData* hamster = tHamster::dataOf(environment);
    ASSERT_NE(hamster, nullptr);
    hamster->optionsData = page;
    hamster->hamsterId = 1;

    // Clicked while rising: it ducks at once from where it stands, and counts once down.
    hamster->state = tHamster::RISING;
    // A value between the ends of the rise. It must survive the click unchanged, so that the duck
    // goes on from the present height and the hamster does not jump.
    hamster->timer = 0.25f;
    EXPECT_EQ(hamsters->callFunction(environment, "mouseClick", nullptr), -1);
    EXPECT_EQ(hamster->state, tHamster::DUCKING);
    EXPECT_FLOAT_EQ(hamster->timer, 0.25f);
    // The click alone does not count. The flag is set by the step that ends the duck.
    EXPECT_FALSE(page->hamstersHidden[1]);
    // A duck whose time has run out: the next step hides the hamster, sets its flag on the options
    // page, takes back the pressed mark and starts a new wait, which the test bounds to between 0
    // and 2.
    hamster->timer = 0.0f;
    hamsters->step(environment);
    EXPECT_EQ(hamster->state, tHamster::HIDDEN);
    EXPECT_TRUE(page->hamstersHidden[1]);
    EXPECT_FALSE(hamster->buttonWasPressed);
    EXPECT_GE(hamster->timer, 0.0f);
    EXPECT_LE(hamster->timer, 2.0f);

    // Coming up again clears its flag.
    hamster->timer = -0.01f;
    hamsters->step(environment);
    EXPECT_EQ(hamster->state, tHamster::RISING);
    EXPECT_FALSE(page->hamstersHidden[1]);

    // Up: a click sends it down with a full duck; hidden or ducking it is marked all the same.
    hamster->state = tHamster::UP;
    hamsters->callFunction(environment, "mouseClick", nullptr);
    EXPECT_EQ(hamster->state, tHamster::DUCKING);
    EXPECT_FLOAT_EQ(hamster->timer, tHamster::RISE_SECONDS);
    hamster->state = tHamster::HIDDEN;
    // The click on the raised hamster came just before, so the mark is cleared here to show that a
    // click on a hidden one sets it again.
    hamster->buttonWasPressed = false;
    hamster->timer = 1.0f;
    EXPECT_EQ(hamsters->callFunction(environment, "mouseClick", nullptr), -1);
    EXPECT_EQ(hamster->state, tHamster::HIDDEN);
    EXPECT_TRUE(hamster->buttonWasPressed);
    // Hiding a hamster that is already hidden is accepted and changes nothing.
    EXPECT_EQ(hamsters->callFunction(environment, "hide", nullptr), 1);
    EXPECT_EQ(hamster->state, tHamster::HIDDEN);
}

TEST_F(Brastel2SettingsPages, PlayerSettingsShowProgressAtEachDifficultyAndLeaveTheDifficultyAsItWas)
{
    auto [settings, environment] = make("brastel2MenuProfileSettingsPageScript");
    setParameter<IBrastel2Profile*>(environment, "profile", &profile);
    profile.setDifficulty(1);
    // Territories 0 to 6 hold 7 of the 30 castles, and 7 * 100 / 30 is 23.3, shown as 23 for
    // difficulty 1. Difficulty 3 gets every territory and so 100.
    for (uint8_t t = 0; t <= 6; ++t)
        profile.setTerritoryCompleted(t);
    profile.setDifficulty(3);
    for (uint8_t t = 0; t < IBrastel2Profile::NUM_BRASTEL2_TERRITORIES; ++t)
        profile.setTerritoryCompleted(t);
    // The player's difficulty is chosen last and has no progress of its own. The page collects the
    // progress of all four, so the 2 expected after onShow shows that it puts the player's choice
    // back.
    profile.setDifficulty(2);
    profile.setStatInt32Value(0, 12);
    // Integer values 4 and 5 become one number on the page, 9 / 2 = 4.5 captures. The division has
    // to be made in floating point, or the page would show 4.
    profile.setStatInt32Value(4, 9);
    profile.setStatInt32Value(5, 2);
    profile.setStatFloatValue(0, 7.5f);

    EXPECT_EQ(settings->callFunction(environment, "onShow", nullptr), 1);
    EXPECT_EQ(profile.getDifficulty(), 2);
    const int32_t expected[4] = {0, 23, 0, 100};
    for (int d = 0; d < 4; ++d)
        EXPECT_EQ(valueOf<int32_t>(environment, ("progress" + std::to_string(d)).c_str()), expected[d]) << d;
    EXPECT_STREQ(static_cast<const char*>(environment->getParameter("playername")), "Tester");
    // The fixture created the player with gender 1, which the page turns into this word.
    EXPECT_STREQ(static_cast<const char*>(environment->getParameter("gender")), "Lady");
    EXPECT_EQ(valueOf<int32_t>(environment, "towers"), 12);
    EXPECT_FLOAT_EQ(valueOf<float>(environment, "captures"), 4.5f);
    EXPECT_FLOAT_EQ(valueOf<float>(environment, "distance"), 7.5f);
    EXPECT_EQ(valueOf<int32_t>(environment, "isPageActive"), 1);
    // The menu level is missing here: each difficulty's delete button is reported.
    EXPECT_EQ(registry.log.count("ASSERT progressDeleteObj != NULL"), 4) << registry.log.all();

    // An argument that is not a number is reported in the log, yet the call still answers 1
    // because the function exists.
    EXPECT_EQ(settings->callFunction(environment, "deleteProgress", "two"), 1);
    EXPECT_EQ(registry.log.count("Invalid profile ID: two"), 1) << registry.log.all();
    EXPECT_EQ(settings->callFunction(environment, "onHide", nullptr), 1);
    EXPECT_EQ(valueOf<int32_t>(environment, "isPageActive"), 0);
    // progressOf has no parameter for the difficulty and reads the one set in the profile, so it
    // must be chosen before the call.
    profile.setDifficulty(3);
    EXPECT_EQ(cBrastel2MenuProfileSettingsPageScript::progressOf(&profile), 100);
}

TEST_F(Brastel2SettingsPages, DifficultyChoicesGoIntoTheProfile)
{
    auto [button, environment] = make("brastel2MenuDifficultyButtonScript");
    setParameter<IBrastel2Profile*>(environment, "profile", &profile);
    // Differs from the argument below on purpose: the profile receives the 2 from the call and not
    // the button's own 3.
    setParameter<int32_t>(environment, "difficulty", 3);
    cUvData uvData;
    setParameter<cUvData*>(environment, "uvData", &uvData);
    EXPECT_EQ(button->callFunction(environment, "onSelectDifficulty", "2"), 1);
    EXPECT_EQ(profile.getDifficulty(), 2);
    // Out of range, so the profile keeps 2 and one assertion is logged. The call is answered with
    // 1 all the same, which means the result does not tell whether the choice was stored.
    EXPECT_EQ(button->callFunction(environment, "onSelectDifficulty", "7"), 1);
    EXPECT_EQ(profile.getDifficulty(), 2);
    EXPECT_EQ(registry.log.count("ASSERT difficulty < 4"), 1) << registry.log.all();

    // Selected, highlighting changes nothing; unselected it does.
    button->callFunction(environment, "select", nullptr);
    EXPECT_EQ(valueOf<int32_t>(environment, "isSelected"), 1);
    EXPECT_FLOAT_EQ(uvData.offset[1], cBrastel2MenuDifficultyButtonScript::HIGHLIGHT_V);
    button->callFunction(environment, "unhighlight", nullptr);
    EXPECT_FLOAT_EQ(uvData.offset[1], cBrastel2MenuDifficultyButtonScript::HIGHLIGHT_V);
    button->callFunction(environment, "unselect", nullptr);
    EXPECT_EQ(valueOf<int32_t>(environment, "isSelected"), 0);
    EXPECT_FLOAT_EQ(uvData.offset[1], 0.0f);
    button->callFunction(environment, "highlight", nullptr);
    EXPECT_FLOAT_EQ(uvData.offset[1], cBrastel2MenuDifficultyButtonScript::HIGHLIGHT_V);
    // The record is a local of this test and is gone before the fixture deletes the environment,
    // so the pointer is taken out here.
    setParameter<cUvData*>(environment, "uvData", nullptr);

    auto [page, pageEnvironment] = make("brastel2MenuChangeDifficultyPageScript");
    setParameter<IBrastel2Profile*>(pageEnvironment, "profile", &profile);
    EXPECT_EQ(page->callFunction(pageEnvironment, "onSelectDifficulty", "3"), 1);
    EXPECT_EQ(profile.getDifficulty(), 3);
    // 4 is the first value past the end; the page checks the range as the button does.
    page->callFunction(pageEnvironment, "onSelectDifficulty", "4");
    EXPECT_EQ(profile.getDifficulty(), 3);
}

TEST_F(Brastel2SettingsPages, NewLandTypePicksItsPictureAlongTheMarkersTexture)
{
    auto [page, environment] = make("brastel2NewLandTypePageScript");
    // No land type is chosen until one is set from outside.
    EXPECT_EQ(valueOf<int32_t>(environment, "newLandType"), -1);
    // Made with new because the page takes it over: kill deletes it. The local pointer must not be
    // used after that call.
    cUvData* uvData = new cUvData;
    setParameter<cUvData*>(environment, "markerUvData", uvData);
    setParameter<int32_t>(environment, "markerWidth", 64);
    setParameter<int32_t>(environment, "markerTextureWidth", 256);
    setParameter<int32_t>(environment, "newLandType", 2);
    EXPECT_EQ(page->callFunction(environment, "onShow", nullptr), 1);
    // Type 2 starts at 2 * 64 = 128 pixels, which is half of the 256 pixel wide texture.
    EXPECT_FLOAT_EQ(uvData->offset[0], 0.5f);
    EXPECT_EQ(page->callFunction(environment, "startCastle", nullptr), 0);
    page->kill(environment);   // frees the record
    EXPECT_EQ(valueOf<cUvData*>(environment, "markerUvData"), nullptr);
}

TEST_F(Brastel2SettingsPages, FinalWinScrollsPausesAtTheMiddleAndWrapsTheCredits)
{
    auto [page, environment] = make("brastel2MenuFinalWinPageScript");
    cBrastel2MenuFinalWinPageScript::tData* stmp = cBrastel2MenuFinalWinPageScript::dataOf(environment);
    ASSERT_NE(stmp, nullptr);
    // The half heights matter for leaving the screen: a text is wholly above it once its position
    // less its half height passes the upper edge.
    stmp->creditsHalfHeight = 100.0f;
    stmp->victoryHalfHeight = 50.0f;
    stmp->creditsPos[1] = 460.0f;
    stmp->victoryPos[1] = 0.0f;
    // Drives the scrolling directly with a chosen frame time, so no engine clock is involved.
    auto scroll = [stmp](float dt) { cBrastel2MenuFinalWinPageScript::scroll(stmp, dt); };
    scroll(1.0f);   // not shown yet: nothing moves
    EXPECT_FLOAT_EQ(stmp->creditsPos[1], 460.0f);
    EXPECT_EQ(page->callFunction(environment, "onShow", nullptr), 1);
    // Past the middle in this frame: both stand still for five seconds from the next.
    scroll(0.2f);
    EXPECT_FLOAT_EQ(stmp->creditsPos[1], 470.0f);
    EXPECT_FLOAT_EQ(stmp->victoryPos[1], 10.0f);
    EXPECT_FLOAT_EQ(stmp->pauseTimer, 5.0f);
    scroll(4.9f);
    EXPECT_FLOAT_EQ(stmp->creditsPos[1], 470.0f);
    // 0.1 s of the pause is left after the 4.9 s. Of these two calls one moves the credits, by 10,
    // so the frame that uses up the pause and the frame that moves are separate.
    scroll(0.2f);
    scroll(0.2f);
    EXPECT_FLOAT_EQ(stmp->creditsPos[1], 480.0f);
    // Wholly above the screen the credits come back from below and pause again at the middle.
    stmp->creditsPos[1] = 899.0f;
    scroll(0.04f);
    EXPECT_FLOAT_EQ(stmp->creditsPos[1], 901.0f - 1000.0f);
    // Cleared by the wrap, which is what lets the next round pause at the middle again.
    EXPECT_EQ(stmp->creditsShown, 0);
    // The victory text goes for good.
    stmp->victoryPos[1] = 849.0f;
    stmp->victoryShown = 1;
    scroll(0.04f);
    EXPECT_EQ(stmp->victoryScrollingEnabled, 0);
    EXPECT_EQ(page->callFunction(environment, "onHide", nullptr), 1);
    // The credits have no end of their own, so hiding the page is what stops them.
    EXPECT_EQ(stmp->creditsScrollingEnabled, 0);
}

TEST_F(Brastel2SettingsPages, AchievementsPagesKeysAndSecrets)
{
    // Every achievement is on one page, fifteen on the first; the navigation table leads to
    // achievements or the page's buttons only.
    int onFirst = 0;
    for (int a = 0; a < tAchievements::NUM_ACHIEVEMENTS; ++a) {
        onFirst += tAchievements::pageOf(a) == 0;
        for (int d = tAchievements::LEFT; d <= tAchievements::UP; ++d) {
            const int8_t to = tAchievements::neighbourOf(a, static_cast<tAchievements::tDirection>(d));
            // The page's buttons share one range of numbers with the achievements, starting at
            // BACK, so a single range check covers both kinds of target.
            EXPECT_TRUE(to >= tAchievements::BACK && to < tAchievements::NUM_ACHIEVEMENTS) << a << " " << d;
        }
    }
    EXPECT_EQ(onFirst, 15);
    EXPECT_EQ(tAchievements::neighbourOf(2, tAchievements::DOWN), tAchievements::BACK);
    EXPECT_EQ(tAchievements::neighbourOf(10, tAchievements::RIGHT), tAchievements::NEXT);
    EXPECT_EQ(tAchievements::neighbourOf(21, tAchievements::LEFT), tAchievements::PREV);
    // The numbers do not follow the places on the screen, which is why neighbours come from a
    // table and cannot be worked out by adding or subtracting.
    EXPECT_EQ(tAchievements::neighbourOf(0, tAchievements::LEFT), 17);

    auto [page, environment] = make("brastel2MenuAchievementsPageScript");
    tAchievements::tData* stmp = tAchievements::dataOf(environment);
    ASSERT_NE(stmp, nullptr);
    EXPECT_EQ(stmp->achievementId, -1);
    stmp->profile = &profile;
    // A known handler with nothing to move from answers -1 and leaves the key to others.
    EXPECT_EQ(page->callFunction(environment, "onAchievementKey", "208, 1, 0"), -1);   // none highlighted

    // A secret stays a question mark until earned.
    EXPECT_EQ(page->callFunction(environment, "onAchievementEnter", "20"), 1);
    EXPECT_STREQ(stmp->achiName, "?");
    EXPECT_STREQ(stmp->achiDesc0, "");
    profile.setAchievementCompleted(20);
    page->callFunction(environment, "onAchievementEnter", "20");
    EXPECT_STREQ(stmp->achiName, "achiName20");   // no language file: the reference name
    EXPECT_STREQ(stmp->achiDesc1, "achiDesc20_1");
    page->callFunction(environment, "onAchievementEnter", "3");
    EXPECT_EQ(stmp->achievementId, 3);
    // Keys walk by the table: right from 3 is 9.
    EXPECT_EQ(page->callFunction(environment, "onAchievementKey", "205, 1, 0"), 1);
    EXPECT_EQ(stmp->achievementId, 9);
    EXPECT_STREQ(stmp->achiName, "achiName9");
    // With an achievement highlighted, the release of an arrow key is taken as well (1), while a
    // key that is no direction is answered with 0.
    EXPECT_EQ(page->callFunction(environment, "onAchievementKey", "205, 2, 0"), 1);
    EXPECT_EQ(page->callFunction(environment, "onAchievementKey", "1, 1, 0"), 0);
    EXPECT_EQ(page->callFunction(environment, "onAchievementLeave", nullptr), 1);
    EXPECT_EQ(stmp->achievementId, -1);
    EXPECT_STREQ(stmp->achiName, "");

    // Text that is no number is logged and leaves nothing highlighted. As elsewhere, the 1 says
    // that the function exists and not that it succeeded.
    EXPECT_EQ(page->callFunction(environment, "onAchievementEnter", "x"), 1);
    EXPECT_EQ(stmp->achievementId, -1);
    EXPECT_EQ(registry.log.count("Invalid argument: x"), 1) << registry.log.all();

    // Page changes stay within the two pages.
    stmp->pageId = 1;
    page->callFunction(environment, "changePage", "1");
    EXPECT_EQ(stmp->pageId, 1);
    page->callFunction(environment, "changePage", "-1");
    EXPECT_EQ(stmp->pageId, 0);
    // The three buttons do not share one answer for keys: key 1 gives 0 at the previous button and
    // -1 at the back button, and key 30 gives 1 at the next button.
    EXPECT_EQ(page->callFunction(environment, "onPrevPageKey", "1, 1, 0"), 0);
    EXPECT_EQ(page->callFunction(environment, "onBackKey", "1, 1, 0"), -1);
    EXPECT_EQ(page->callFunction(environment, "onNextPageKey", "30, 1, 0"), 1);
}

// An online service that hands out the entries it is given, as the real one would later.
class cListSteam : public cNullSteam {
public:
    struct tEntry {
        int rank;
        uint64_t user;
        int score;
    };
    struct tRequest {
        int first;
        int count;
        int tab;
    };
    // User 0 stands for one whose name is unknown. The others take a name by remainder: 1 is Bob,
    // 2 is Cy and 3 is Ann.
    const char* getPlayerName(uint64_t user) override { return user == 0 ? nullptr : names[user % 3]; }
    // Keeps the function together with its data pointer, which has to be handed back with every
    // entry.
    void setLeaderboardEntryCallback(tLeaderboardEntryCallback set, void* data) override
    {
        callback = set;
        userData = data;
    }
    // Notes the request and then hands out the whole list, whatever count was asked for, so the
    // page itself has to stop at its last row. The entries arrive before this call returns, and a
    // test can check the rows straight after onShow.
    void downloadLeaderboardEntries(const char*, int first, int count, int tab) override
    {
        requests.push_back({first, count, tab});
        for (const tEntry& entry : entries)
            if (callback)
                callback(userData, entry.rank, entry.user, entry.score);
    }
    void uploadLeaderboardScore(const char*, int score, int, int) override { uploaded = score; }

    // Static because the kernel creates the service through a factory and the test never holds the
    // object. They also outlive it, so a test has to clear what it leaves in them.
    static inline std::vector<tEntry> entries;
    static inline std::vector<tRequest> requests;
    static inline int uploaded = -1;
    tLeaderboardEntryCallback callback = nullptr;
    void* userData = nullptr;
    const char* names[3] = {"Ann", "Bob", "Cy"};
};

TEST_F(Brastel2SettingsPages, LeaderboardWithoutAServiceStaysEmptyAndTakesTwelveEntries)
{
    using tBoard = cBrastel2MenuLeaderboardPageScript;
    {
        // No online service: the calls are answered and nothing is shown.
        auto [board, environment] = make("brastel2MenuLeaderboardPageScript");
        board->init(environment);
        EXPECT_EQ(board->callFunction(environment, "onShow", nullptr), 1);
        EXPECT_EQ(tBoard::dataOf(environment)->nLeaderboardEntries, 0);
        EXPECT_EQ(board->callFunction(environment, "tabSelect", "1"), -1);   // no tab marker
        // An entry delivered by hand without a service must not add a row.
        tBoard::onLeaderboardEntry(environment, 1, 1, 100);
        EXPECT_EQ(tBoard::dataOf(environment)->nLeaderboardEntries, 0);
        board->kill(environment);
        EXPECT_EQ(registry.log.count("<leaderboard_tab> is missing."), 1) << registry.log.all();
    }
    // Installed after the first board has been killed, since that one needs a kernel without the
    // service, and before the second board's init.
    registry.kernel.install(ClassID::STEAM, kernelFactory<cListSteam>, true);
    // Thirteen entries, one of a user without a name.
    cListSteam::entries.clear();
    // Fourteen entries less the nameless one at index 2 leave thirteen, one more than the board
    // has rows. Ranks count from 1 and scores fall from 1000.
    for (int i = 0; i < 14; ++i)
        cListSteam::entries.push_back({i + 1, static_cast<uint64_t>(i == 2 ? 0 : i + 1), 1000 - i});
    // The best score of the first castle of the first territory is what the board sends when it is
    // shown.
    profile.setLevelBestScore(4321, 0, 0);
    auto [board, environment] = make("brastel2MenuLeaderboardPageScript");
    tBoard::tData* stmp = tBoard::dataOf(environment);
    stmp->profile = &profile;
    board->init(environment);
    EXPECT_EQ(board->callFunction(environment, "onShow", nullptr), 1);
    EXPECT_EQ(cListSteam::uploaded, 4321);
    // The upload is followed by one request for the board's own twelve rows, counted from 0, on
    // tab 0.
    ASSERT_EQ(cListSteam::requests.size(), 1u);
    EXPECT_EQ(cListSteam::requests[0].first, 0);
    EXPECT_EQ(cListSteam::requests[0].count, 12);
    EXPECT_EQ(cListSteam::requests[0].tab, 0);
    EXPECT_EQ(stmp->nLeaderboardEntries, 12);
    // The first entry belongs to user 1, whose remainder picks the second name.
    EXPECT_STREQ(stmp->entries[0].name, "Bob");
    EXPECT_STREQ(stmp->entries[0].rank, "1");
    EXPECT_STREQ(stmp->entries[2].rank, "4");   // rank 3 had no name
    // Skipping the nameless entry moves the later ones up a row, so the last row holds index 12
    // with 1000 - 12 = 988. Index 13 finds no place left.
    EXPECT_STREQ(stmp->entries[11].score, "988");
    EXPECT_STREQ(static_cast<const char*>(environment->getParameter("leaderboard_name11")), stmp->entries[11].name);
    // A new request empties the rows first.
    cListSteam::entries.clear();
    // The list is empty now, so any row still filled would be left over from the first request.
    board->callFunction(environment, "onShow", nullptr);
    EXPECT_EQ(stmp->nLeaderboardEntries, 0);
    EXPECT_STREQ(stmp->entries[0].name, "");
    // The board is killed while the service is still installed. After that the service goes and
    // the noted requests are cleared, so the next test starts without them.
    board->kill(environment);
    registry.kernel.uninstall(ClassID::STEAM);
    cListSteam::requests.clear();
}

TEST_F(Brastel2SettingsPages, HighScoresFillUpWithAnonymousRowsAndGoBackOnceToTheSettings)
{
    // A created profile becomes the current one, so each score goes to the player created just
    // before it. Setting player 0 then leads back to the fixture's Tester.
    profile.createProfile("Ann", 1);
    profile.setLevelBestScore(300, 0, 0);
    profile.createProfile("Bob", 0);
    profile.setLevelBestScore(200, 0, 0);
    profile.setCurrentPlayer(0);
    profile.setLevelBestScore(100, 0, 0);
    ASSERT_EQ(profile.getNumHighScoreEntries(), 3);
    auto [page, environment] = make("brastel2MenuHighScoresPageScript");
    setParameter<IBrastel2Profile*>(environment, "profile", &profile);
    EXPECT_EQ(page->callFunction(environment, "onShow", nullptr), 1);
    const char* names[8] = {"Ann", "Bob", "Tester", "Anonymous", "Anonymous", "Anonymous", "Anonymous", "Anonymous"};
    const int32_t scores[8] = {300, 200, 100, 0, 0, 0, 0, 0};
    for (int n = 0; n < 8; ++n) {
        const std::string row = std::to_string(n);
        EXPECT_STREQ(static_cast<const char*>(environment->getParameter(("highScore" + row + "Name").c_str())), names[n]);
        EXPECT_EQ(valueOf<int32_t>(environment, ("highScore" + row + "Score").c_str()), scores[n]) << n;
    }
    EXPECT_EQ(page->callFunction(environment, "comingFromFinalWin", nullptr), 1);
    EXPECT_EQ(valueOf<int32_t>(environment, "isComingFromFinalWin"), 1);
    // Going back uses up the mark set by comingFromFinalWin, so the detour to the settings happens
    // once and a later click takes the usual way.
    EXPECT_EQ(page->callFunction(environment, "onClickBack", nullptr), 1);
    EXPECT_EQ(valueOf<int32_t>(environment, "isComingFromFinalWin"), 0);
    EXPECT_EQ(page->callFunction(environment, "onClickLeaderboard", nullptr), 0);
}

// ---- the pages in the game's menu ---------------------------------------------------------

using Brastel2SettingsMenu = cBrastel2EngineTest;

// Asks the kernel anew each time, because the menu belongs to the running game. The result is null
// when there is no menu; activePageId allows for that, the other users need a started game.
cMenu* menuOf()
{
    return kernelSingleton<cMenu>(ClassID::MENU);
}

// Gives an empty string when there is no menu, no active page or no id, so the waiting loops can
// compare it from the first pass on.
std::string activePageId()
{
    cMenu* menu = menuOf();
    const char* id = menu && menu->getActivePage() ? menu->getActivePage()->root->getPropertyString("id") : nullptr;
    return id ? id : "";
}

// Works for any menu item with an id, so the tests use it for buttons and hamsters as well as for
// pages.
IScriptEnvironment* pageEnvironment(const char* id)
{
    return environmentOf(cBrastel2::findMenuItem(id));
}

// A player who won territory 0, then the game started from its menu.
void startAtTheMainMenu(cBrastel2& game, cBrastel2TestEngine& engine)
{
    // A file left by an earlier test would bring its own players and settings along.
    std::filesystem::remove("profiles.dat");
    {
        // The setup profile lives in a scope of its own and is gone before the game starts and
        // loads the same file.
        cBrastel2Profile setup;
        setup.load("profiles.dat");
        setup.createProfile("Tester", IBrastel2Profile::GENDER_MALE);
        setup.setTerritoryCompleted(0);
        setup.setMusicVolume(50);
        // A known start, so that one switch in the options test must give 1.
        setup.setFullScreen(0);
    }
    game.init("kovrane", engine.perspective, engine.view);
    // Waits for at most 10 passes and reports nothing if the menu does not come up; the tests
    // check the active page themselves.
    for (int i = 0; i < 10 && activePageId() != "main_menu"; ++i)
        engine.passes(1);
}

// The command is the argument text of setPage, with the page's name in quotes and sometimes a
// second value. Changing pages can take several passes, so up to five are made, and the result
// must be checked before the page's data is used.
bool showPage(cBrastel2TestEngine& engine, const char* command, const char* id)
{
    menuOf()->runCommand("setPage", command);
    for (int i = 0; i < 5 && activePageId() != id; ++i)
        engine.passes(1);
    return activePageId() == id;
}

TEST_F(Brastel2SettingsMenu, OptionsAndSettingsPagesWorkOnTheSavedProfile)
{
    cBrastel2 game;
    startAtTheMainMenu(game, engine);
    ASSERT_EQ(activePageId(), "main_menu") << engine.log.all();

    ASSERT_TRUE(showPage(engine, "'options'", "options"));
    auto* options = tOptions::dataOf(pageEnvironment("options"));
    ASSERT_NE(options, nullptr);
    EXPECT_EQ(options->numAvatars, 5);
    EXPECT_EQ(options->musicVol, 50u);
    ASSERT_NE(options->arrowUvData[tOptions::MUSIC_UP], nullptr);
    // The music row is the page's first item: the right arrow key raises the volume.
    menuOf()->handleKeyevent(205, 1);
    engine.passes(1);
    EXPECT_EQ(options->musicVol, 60u);
    // The hamsters know their page and stand below their places.
    auto* hamster = tHamster::dataOf(pageEnvironment("menu_hamster2"));
    ASSERT_NE(hamster, nullptr);
    EXPECT_EQ(hamster->hamsterId, 2);
    EXPECT_EQ(hamster->optionsData, options);
    EXPECT_GT(hamster->translation[1], 0.0f);
    EXPECT_EQ(menuOf()->runCommand("fullscreenOnOff", ""), 1);
    {
        // A second profile reads the file again, which shows that the changes were written and did
        // not just reach the game's own copy in memory.
        cBrastel2Profile saved;
        saved.load("profiles.dat");
        EXPECT_EQ(saved.getMusicVolume(), 60);
        EXPECT_EQ(saved.getFullScreen(), 1);
    }
    // Switches back to the windowed setting the test began with.
    menuOf()->runCommand("fullscreenOnOff", "");

    // The player's page: progress at the player's difficulty, the delete button only there.
    ASSERT_TRUE(showPage(engine, "'profile_settings'", "profile_settings"));
    IScriptEnvironment* settings = pageEnvironment("profile_settings");
    EXPECT_EQ(valueOf<int32_t>(settings, "progress0"), 3);   // one castle of 30
    EXPECT_EQ(valueOf<int32_t>(settings, "progress1"), 0);
    EXPECT_STREQ(static_cast<const char*>(settings->getParameter("gender")), "Sir");
    auto* deleteEasy = blockOf<tDefaultButtonScriptData>(pageEnvironment("profileSettings_deleteProgress0"),
                                                         "cDefaultButtonScriptNativeStruct");
    auto* deleteHard = blockOf<tDefaultButtonScriptData>(pageEnvironment("profileSettings_deleteProgress2"),
                                                         "cDefaultButtonScriptNativeStruct");
    ASSERT_NE(deleteEasy, nullptr);
    ASSERT_NE(deleteHard, nullptr);
    // The player is at difficulty 0, so its button is on and that of difficulty 2 is off.
    EXPECT_EQ(deleteEasy->enabled, 1);
    EXPECT_EQ(deleteHard->enabled, 0);
    EXPECT_EQ(valueOf<int32_t>(pageEnvironment("profileSettings_difficulty0"), "isSelected"), 1);
    // Choosing a difficulty saves it; the buttons follow.
    EXPECT_EQ(callScript(cBrastel2::findMenuItem("profileSettings_difficulty2"), "onSelectDifficulty", "2"), 1);
    EXPECT_EQ(valueOf<int32_t>(pageEnvironment("profileSettings_difficulty0"), "isSelected"), 0);
    EXPECT_EQ(valueOf<int32_t>(pageEnvironment("profileSettings_difficulty2"), "isSelected"), 1);
    {
        cBrastel2Profile saved;
        saved.load("profiles.dat");
        EXPECT_EQ(saved.getDifficulty(), 2);
    }
    // Deleting the progress at difficulty 0 asks first.
    menuOf()->runCommand("deleteProgress", "0");
    engine.passes(1);
    EXPECT_EQ(activePageId(), "messageBoxDeleteProgress");
    EXPECT_EQ(valueOf<int32_t>(pageEnvironment("messageBoxDeleteProgress"), "difficulty"), 0);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

TEST_F(Brastel2SettingsMenu, CastleChoiceStandsBesideItsTerritoryAndNewLandShowsItsPicture)
{
    cBrastel2 game;
    startAtTheMainMenu(game, engine);
    ASSERT_TRUE(showPage(engine, "'map'", "map"));
    auto* map = cBrastel2MenuMapPageScript::dataOf(pageEnvironment("map"));
    ASSERT_NE(map, nullptr);
    ILevel* level = menuOf()->getMenuLevel();
    IObject* first = level->getObjectByName("castleSelect_item0");
    // Territory 1 comes twice with 0 between. The items must be placed from the chosen territory
    // each time; a shift added to the last position would be wrong in a later round.
    for (uint8_t territory : {uint8_t(1), uint8_t(0), uint8_t(1)}) {
        // Set before the page is shown, because the castle choice takes its place from the map's
        // territory at that moment.
        map->territoryId = territory;
        ASSERT_TRUE(showPage(engine, "'castleSelect', false", "castleSelect")) << engine.log.all();
        // The halberd on the map is the reference: the first item stands 20 units beside it in x
        // and at the same height.
        const glm::vec4 halberd = worldPositionOf(level->getObjectByName(territory ? "map_halberd1_0" : "map_halberd0_0"));
        EXPECT_FLOAT_EQ(worldPositionOf(first).x, halberd.x + 20.0f) << int(territory);
        EXPECT_FLOAT_EQ(worldPositionOf(first).y, halberd.y);
        // One castle: the third item is off, and no crown is shown.
        auto* third = blockOf<tDefaultButtonScriptData>(pageEnvironment("castleSelect_item2"),
                                                        "cDefaultButtonScriptNativeStruct");
        ASSERT_NE(third, nullptr);
        EXPECT_EQ(third->enabled, 0);
        // Back to the map, so that the next round really shows the castle choice again.
        ASSERT_TRUE(showPage(engine, "'map'", "map"));
    }

    IScriptEnvironment* land = pageEnvironment("newLandType");
    EXPECT_EQ(valueOf<int32_t>(land, "markerWidth"), 128);
    EXPECT_EQ(valueOf<int32_t>(land, "markerTextureWidth"), 512);
    // The type has to be set before the page is shown, since showing it works out the offset: 1 *
    // 128 / 512 = 0.25.
    setParameter<int32_t>(land, "newLandType", 1);
    ASSERT_TRUE(showPage(engine, "'newLandType', false", "newLandType"));
    EXPECT_FLOAT_EQ(valueOf<cUvData*>(land, "markerUvData")->offset[0], 0.25f);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// After the last territory the final victory scrolls over the main menu; its way out leads over
// the high scores to the player's page, which then suggests another difficulty.
TEST_F(Brastel2SettingsMenu, FinalWinIsReachedAndLeadsOverTheHighScoresToTheSettings)
{
    cBrastel2 game;
    startAtTheMainMenu(game, engine);
    // Starts the sequence directly, which spares the test from winning every territory first.
    game.runMenuSequence("showFinalWin");
    for (int i = 0; i < 10 && activePageId() != "final_win"; ++i)
        engine.passes(1);
    ASSERT_EQ(activePageId(), "final_win") << engine.log.all();
    auto* mainMenu = cBrastel2MenuMainMenuPageScript::dataOf(pageEnvironment("main_menu"));
    ASSERT_NE(mainMenu, nullptr);
    EXPECT_EQ(mainMenu->finalWinActive, 1);
    auto* scroll = cBrastel2MenuFinalWinPageScript::dataOf(pageEnvironment("final_win"));
    // Upward is the growing direction, so three passes of scrolling must leave a larger value.
    const float before = scroll->creditsPos[1];
    engine.passes(3);
    EXPECT_GT(scroll->creditsPos[1], before);

    // Leaving this way marks the high scores page as coming from the victory, and the next Back
    // depends on that mark.
    menuOf()->runCommand("runFunction", "toHighScores");
    engine.passes(1);
    EXPECT_EQ(activePageId(), "high_scores");
    // The main menu under the victory went with it.
    EXPECT_TRUE(renderComponentOf(menuOf()->getMenuLevel()->getObjectByName("menu_quitButton"))->isHidden());
    EXPECT_EQ(mainMenu->finalWinActive, 0);
    // The saved profile has a single player, so the second row is already a filler.
    EXPECT_STREQ(static_cast<const char*>(pageEnvironment("high_scores")->getParameter("highScore1Name")), "Anonymous");
    menuOf()->runCommand("onClickBack", "");
    for (int i = 0; i < 5 && activePageId() != "msgBoxTryOtherDifficulty"; ++i)
        engine.passes(1);
    EXPECT_EQ(activePageId(), "msgBoxTryOtherDifficulty");
    // The same page again, but now without the victory before it. The mark was used up by the
    // first Back, so this one leads to the main menu.
    ASSERT_TRUE(showPage(engine, "'high_scores'", "high_scores"));
    menuOf()->runCommand("onClickBack", "");
    engine.passes(1);
    EXPECT_EQ(activePageId(), "main_menu");

    // The online board shows its empty state without a service.
    ASSERT_TRUE(showPage(engine, "'leaderboard'", "leaderboard"));
    EXPECT_EQ(cBrastel2MenuLeaderboardPageScript::dataOf(pageEnvironment("leaderboard"))->nLeaderboardEntries, 0);
    EXPECT_EQ(engine.log.count("ASSERT"), 0) << engine.log.all();
}

// A game gone leaves nothing of its own in the menu: a second one in the same run starts.
TEST_F(Brastel2SettingsMenu, ASecondGameInTheSameRunStartsItsMenu)
{
    {
        // The inner scope destroys the first game while the engine of the fixture lives on.
        // Anything the game had left registered there would meet the second one.
        cBrastel2 game;
        startAtTheMainMenu(game, engine);
        ASSERT_EQ(activePageId(), "main_menu");
    }
    cBrastel2 game;
    startAtTheMainMenu(game, engine);
    EXPECT_EQ(activePageId(), "main_menu") << engine.log.all();
    // Reaching the main menu is not enough; a few more passes let the second game's menu run on
    // its own.
    engine.passes(3);
}

} // namespace cBrastel2MenuSettingsPagesTests
