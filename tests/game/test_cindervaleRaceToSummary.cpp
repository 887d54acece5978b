// The racing game's sample race from its start to its end in a real engine: the cars with their
// effect and scoring scripts, the race's windows, the laps driven by the AI, the summary, the
// after-summary step that ends the race, and the profile that keeps the result.

#include "cindervaleHudPicture.h"
#include "cindervaleTestSupport.h"

#include "engine/base/IScriptComponent.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleCarControlScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleCarData.h"
#include "engine/game/cindervale/cCindervaleCarEffectControlScript.h"
#include "engine/game/cindervale/cCindervaleGameWindowScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleHudScript.h"
#include "engine/game/cindervale/cCindervaleLoopScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleProfile.h"
#include "engine/game/cindervale/cCindervaleScoringScriptNativeStruct.h"
#include "engine/game/cindervale/cCindervaleScriptComponent.h"
#include "engine/game/cindervale/cCindervaleSummaryScreenScriptNativeStruct.h"
#include "engine/render/cSunObject.h"
#include "engine/script/IScriptResource.h"
#include "engine/kernel/IInput.h"

#include "support/sdlEvents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace cindervaleRaceToSummaryTests {

using tLoop = cCindervaleLoopScriptNativeStruct::tStruct;
using tSummary = cCindervaleSummaryScreenScriptNativeStruct::tStruct;
using tWindow = cCindervaleGameWindowScriptNativeStruct::tStruct;

class CindervaleRaceToSummary : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The developers' keys on: End finishes the player's race.
        engine = std::make_unique<cCindervaleEngine>("debugBindsEnabled = 1\n", size);
        if (!engine->ready())
            GTEST_SKIP() << "no window and graphics device";
        game = engine->start();
        for (int i = 0; i < 200 && !engine->log.contains("Race on <"); ++i)
            engine->run(1);
        ASSERT_TRUE(engine->log.contains("Race on <levels/oval_01.kvl> assembled")) << engine->log.all();
        ASSERT_NE(loop(), nullptr);
    }

    static tLoop* loop() { return static_cast<tLoop*>(cindervaleLoopScriptStruct); }
    tSummary* summary() { return loop() ? static_cast<tSummary*>(loop()->summaryScreenData) : nullptr; }
    static tWindow* windowBlock(IScriptComponent* component)
    {
        IScriptEnvironment* environment = component ? component->getEnvironment() : nullptr;
        return environment ? static_cast<tWindow*>(environment->getParameter(cCindervaleGameWindowScriptNativeStruct::NAME))
                           : nullptr;
    }
    platform::tWindow* window() const
    {
        const tPerspectiveWindowData* data = engine->perspective->getWindowData();
        return data && data->renderWindowData ? data->renderWindowData->hwnd : nullptr;
    }
    std::vector<uint8_t> profileBytes()
    {
        const std::string text = engine->folder.read("profiles.dat");
        return std::vector<uint8_t>(text.begin(), text.end());
    }

    // The race ended by the developers' End (the player's car given all its laps) once the
    // countdown has given control, and run until the summary shows: what follows a race does not
    // need the race driven (the test of the whole race drives it).
    void finishToSummary()
    {
        const auto* player = game->playerCar->controlComponent->getCarData();
        for (int frames = 0; frames < 600 && !player->haveControl; ++frames)
            engine->run(1);
        sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
        press(SDL_SCANCODE_END);
        for (int frames = 0; frames < 600 && !(summary() && summary()->visible); frames += 10)
            engine->run(10);
    }
    void pressEnter() { press(SDL_SCANCODE_RETURN); }
    void press(SDL_Scancode key)
    {
        sdlEvents::pushKey(window(), key, true);
        engine->run(3);
        sdlEvents::pushKey(window(), key, false);
        engine->run(3);
    }
    tHudBlock* hud() const { return hudBlockOf(game->hudScriptComponent->getEnvironment()); }
    cCindervaleHudScript* hudScript() const
    {
        return static_cast<cCindervaleHudScript*>(game->hudScriptComponent->getResource()->getScript());
    }
    // What the HUD shows on the label now.
    std::string shown(const char* labelName) const
    {
        const tHudLabel* label = hudLabel(hud(), labelName);
        return label ? hudScript()->getLastText(static_cast<int32_t>(label - hudLabels(hud()))) : "(no label)";
    }

    std::unique_ptr<cCindervaleEngine> engine;
    cCindervale* game = nullptr;
    cCindervaleEngine::tSize size = cCindervaleEngine::SMALL;
};

// The summary's picture, read at the profile's size.
class CindervaleRaceToSummaryPicture : public CindervaleRaceToSummary {
protected:
    CindervaleRaceToSummaryPicture() { size = cCindervaleEngine::PROFILE_WINDOW; }
};

TEST_F(CindervaleRaceToSummary, EveryCarHasItsEffectScriptsAndTheRaceItsWindowsAndSun)
{
    ASSERT_EQ(game->cars.size(), 3u);
    for (cCindervale::tCarData* car : game->cars) {
        ASSERT_NE(car->effectComponent, nullptr);
        ASSERT_NE(car->scoringComponent, nullptr);
        auto* effect = dynamic_cast<cCindervaleCarEffectControlScript*>(car->effectComponent->getResource()->getScript());
        ASSERT_NE(effect, nullptr);
        // The engine sound and the dents of the body.
        EXPECT_NE(effect->getEngineSound(), nullptr);
        EXPECT_NE(effect->getBodyDamageData(), nullptr);
        // The car's block reaches both scripts' blocks; the scoring block reaches the effect's.
        cCindervaleCarControlScriptNativeStruct::tStruct* data = car->controlComponent->getCarData();
        EXPECT_EQ(data->effectScriptEnvironment, car->effectComponent->getEnvironment());
        EXPECT_EQ(data->scoringEnvironment, car->scoringComponent->getEnvironment());
        auto* scoring = static_cast<cCindervaleScoringScriptNativeStruct::tStruct*>(
            car->scoringComponent->getEnvironment()->getParameter(cCindervaleScoringScriptNativeStruct::NAME));
        ASSERT_NE(scoring, nullptr);
        EXPECT_EQ(static_cast<void*>(scoring->carEffectScriptData),
                  car->effectComponent->getEnvironment()->getParameter(cCindervaleCarEffectControlScriptNativeStruct::NAME));
    }
    // The particle setting of the sample profile makes every wheel's emitters.
    for (cCindervale::tCarData* car : game->cars)
        for (int w = 0; w < cCindervale::tCarData::NUM_WHEELS; ++w)
            if (car->sparkComponents[w]) {
                EXPECT_NE(car->smokeComponents[w], nullptr);
                EXPECT_NE(car->skidmarkComponents[w], nullptr);
            }

    // The pause, question and after-summary windows with their buttons, made by the loop's
    // first step.
    engine->run(2);
    const std::pair<IScriptComponent*, std::vector<const char*>> windows[] = {
        {loop()->pauseWindowScriptComponent, {"pause_resume", "pause_restart", "pause_quit"}},
        {loop()->yesNoWindowScriptComponent, {"yes", "no"}},
        {loop()->afterSummaryWindowScriptComponent, {"sumscr_contrest_cont", "sumscr_contrest_rest", "sumscr_contrest_back"}},
    };
    for (const auto& [component, buttons] : windows) {
        tWindow* block = windowBlock(component);
        ASSERT_NE(block, nullptr);
        ASSERT_EQ(block->nButton, static_cast<int32_t>(buttons.size()));
        for (size_t i = 0; i < buttons.size(); ++i)
            EXPECT_STREQ(block->buttonNames[i], buttons[i]);
        EXPECT_EQ(block->visible, 0);
    }
    // A label stands at the first frame whose name begins with its own: a label whose name
    // begins another's ("yes" and "yesno_question") must not be put in the other's place.
    const tHudLabel* labels = hudLabels(hud());
    const auto frameOf = [&](const char* name) {
        float position[4] = {}, rotation[12] = {};
        hud()->level->getCameraFrame(name, position, rotation, nullptr);
        return glm::vec3(position[0], position[1], position[2]);
    };
    for (int32_t a = 0; a < hud()->nLabel; ++a)
        for (int32_t b = 0; b < hud()->nLabel; ++b) {
            const char* shorter = labels[a].name;
            const char* longer = labels[b].name;
            if (a != b && shorter && longer && std::strncmp(longer, shorter, std::strlen(shorter)) == 0) {
                EXPECT_NE(frameOf(shorter), frameOf(longer)) << shorter << " takes the place of " << longer;
            }
        }

    // The sun stands where the environment puts it, its flare in the main scene.
    auto* sun = dynamic_cast<cSunObject*>(game->sunObject);
    ASSERT_NE(sun, nullptr);
    const float* world = sun->getWorldMatrix();
    EXPECT_FLOAT_EQ(world[12], 300.0f);
    EXPECT_FLOAT_EQ(world[13], 400.0f);
    EXPECT_FLOAT_EQ(world[14], -200.0f);
    EXPECT_NE(game->sunAdditiveTexture, nullptr);
    EXPECT_NE(game->sunFlareTexture, nullptr);
    for (const char* gone : {"is not built: the car has none", "No game window script", "the race has no sun"})
        EXPECT_FALSE(engine->log.contains(gone)) << gone;
}

TEST_F(CindervaleRaceToSummary, ACarDrivenStraightIntoTheBarrierSparksSoundsACrashAndCountsTheCollision)
{
    // Full throttle, no steering: the ring bends away and the outer barrier stops the car.
    cCindervale::tCarData* player = game->playerCar;
    auto* effect = static_cast<cCindervaleCarEffectControlScriptNativeStruct::tStruct*>(
        player->effectComponent->getEnvironment()->getParameter(cCindervaleCarEffectControlScriptNativeStruct::NAME));
    auto* scoring = static_cast<cCindervaleScoringScriptNativeStruct::tStruct*>(
        player->scoringComponent->getEnvironment()->getParameter(cCindervaleScoringScriptNativeStruct::NAME));
    ASSERT_NE(effect, nullptr);
    ASSERT_NE(scoring, nullptr);
    sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    sdlEvents::pushKey(window(), SDL_SCANCODE_UP, true);
    bool sparked = false, crashed = false, wall = false;
    float collisionScore = 0.0f;
    for (int frame = 0; frame < 900 && !(sparked && crashed && wall && collisionScore > 0.0f); ++frame) {
        engine->run(1);
        sparked = sparked || effect->haveSpark;
        for (int32_t play : effect->crashSoundPlay)
            crashed = crashed || play;
        wall = wall || scoring->carCollidedWithWall;
        collisionScore = std::max(collisionScore, scoring->tmpCollisionScores);
    }
    sdlEvents::pushKey(window(), SDL_SCANCODE_UP, false);
    EXPECT_TRUE(sparked);
    EXPECT_TRUE(crashed);
    EXPECT_TRUE(wall);
    // The scrape counts against the player (a score of 0 cannot fall further).
    EXPECT_GT(collisionScore, 0.0f);
}

TEST_F(CindervaleRaceToSummary, TheSampleRaceRunsToItsSummaryAndTheProfileKeepsItsResult)
{
    const std::vector<uint8_t> before = profileBytes();
    ASSERT_EQ(before.size(), cCindervaleProfile::FILE_SIZE);
    // The player's car drives itself, as F2 makes it.
    game->playerCar->controlComponent->getCarData()->aiControl = 1;
    // Longer frames for a shorter run: the physics still steps at its own 50 Hz within them.
    if (auto* timer = kernelSingleton<IKernelTimer>(ClassID::KERNEL_TIMER))
        timer->setFixedStep(12.5f);

    int frames = 0;
    while (frames < 1600 && !(summary() && summary()->visible)) {
        engine->run(50);
        frames += 50;
    }
    ASSERT_NE(summary(), nullptr);
    std::string cars;
    for (cCindervale::tCarData* car : game->cars) {
        const auto* data = car->controlComponent->getCarData();
        cars += " laps " + std::to_string(data->laps) + " finished " + std::to_string(data->finished) + " control " +
                std::to_string(data->haveControl) + ";";
    }
    ASSERT_EQ(summary()->visible, 1) << "after " << frames << " frames:" << cars << "\n" << engine->log.all();
    EXPECT_EQ(summary()->nPlayerEntry, 3);
    std::set<int32_t> ids;
    for (int row = 0; row < summary()->nPlayerEntry && row < 8; ++row) {
        ids.insert(summary()->playerIDs[row]);
        EXPECT_GT(summary()->times[row], 10.0f) << "row " << row;
        EXPECT_LT(summary()->times[row], 600.0f) << "row " << row;
    }
    EXPECT_EQ(ids, (std::set<int32_t>{0, 1, 2}));
    const float playerTime = loop()->raceTimes[0];
    EXPECT_GT(playerTime, 10.0f);

    // Enter goes through the counting and the award screen to the after-summary step, which
    // ends the race; without the menu the game then quits.
    sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    engine->run(1);
    for (int i = 0; i < 60 && loop(); ++i) {
        sdlEvents::pushKey(window(), SDL_SCANCODE_RETURN, true);
        engine->run(5);
        sdlEvents::pushKey(window(), SDL_SCANCODE_RETURN, false);
        engine->run(5);
    }
    if (loop() && summary())
        ADD_FAILURE() << "summary visible " << summary()->visible << " state " << summary()->calculateFinalTimeState
                      << " nPlayer " << summary()->nPlayer << " rows " << summary()->nPlayerEntry << " active "
                      << summary()->active << " continue " << summary()->continueSelected << "; loop after "
                      << loop()->showAfterSummaryScreen << " profile " << loop()->profileUpdated << " wait "
                      << loop()->waitForAchievementShowing << " quit " << loop()->quitRace << " input "
                      << summary()->inputComponentIndex << " active input "
                      << int(kernelSingleton<IInput>(ClassID::INPUT)->getScope(0)->activeInputComponent)
                      << " player input " << loop()->playerInputComponentIndex;
    EXPECT_EQ(loop(), nullptr);
    EXPECT_EQ(cindervaleRaceLevel, nullptr);

    // The first campaign slot holds the race: first place (the race has no campaign standing),
    // the player's time, completed; the car earns a paint. Nothing else of the file changes
    // but the achievement counters.
    const std::vector<uint8_t> after = profileBytes();
    ASSERT_EQ(after.size(), before.size());
    int32_t activeProfile = 0;
    std::memcpy(&activeProfile, after.data() + 4, 4);
    ASSERT_GE(activeProfile, 0);
    ASSERT_LT(activeProfile, 5);
    const size_t record = cCindervaleProfile::HEADER_SIZE + cCindervaleProfile::RECORD_SIZE * activeProfile;
    const size_t race = record + offsetof(cCindervaleProfile::tProfile, races);
    float bestTime = 0.0f;
    std::memcpy(&bestTime, after.data() + race, 4);
    EXPECT_FLOAT_EQ(bestTime, playerTime);
    EXPECT_EQ(after[race + 4], 1) << "best position";
    EXPECT_EQ(after[race + 6] & 4, 4) << "completed";
    const uint8_t car = after[record + offsetof(cCindervaleProfile::tProfile, currentCar)];
    const size_t paints = record + offsetof(cCindervaleProfile::tProfile, cars) +
                          car * sizeof(cCindervaleProfile::tCarRecord) +
                          offsetof(cCindervaleProfile::tCarRecord, numUnlockedPaint);
    EXPECT_EQ(after[paints], before[paints] + 1);
    const size_t achievements = record + offsetof(cCindervaleProfile::tProfile, achievementStatus);
    const size_t achievementsEnd = record + offsetof(cCindervaleProfile::tProfile, races);
    for (size_t at = 0; at < after.size(); ++at) {
        // The speed-match hint shown during the race counts in the profile too.
        const bool hint = at == record + offsetof(cCindervaleProfile::tProfile, speedMatchHintCount);
        const bool expected = (at >= race && at < race + 8) || at == paints || hint ||
                              (at >= achievements && at < achievementsEnd);
        if (!expected) {
            EXPECT_EQ(after[at], before[at]) << "byte " << at;
        }
    }
}

TEST_F(CindervaleRaceToSummaryPicture, TheSummaryShowsEveryCarsNameInFullAndNamesTheWinner)
{
    finishToSummary();
    ASSERT_TRUE(summary() && summary()->visible) << engine->log.all();
    ASSERT_EQ(summary()->nPlayerEntry, 3);
    // Enter skips the counting to the final table.
    sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    engine->run(1);
    for (int i = 0; i < 40 && summary()->calculateFinalTimeState != 2; ++i)
        pressEnter();
    ASSERT_EQ(summary()->calculateFinalTimeState, 2);
    engine->run(3);

    tHudPicture picture;
    ASSERT_TRUE(picture.read(game->view3dRenderTarget));
    picture.save("race_summary.ppm");
    std::set<std::string> names;
    for (int row = 0; row < summary()->nPlayerEntry; ++row) {
        const std::string name = summary()->playerNames[row];
        names.insert(name);
        const std::string labelName = "position_name.00" + std::to_string(row);
        EXPECT_EQ(shown(labelName.c_str()), name) << "row " << row;
        EXPECT_EQ(missingGlyphs(hud(), hudLabel(hud(), labelName.c_str()), name.c_str(), picture), "")
            << "row " << row << " " << name;
        const std::string timeLabel = "position_time.00" + std::to_string(row);
        EXPECT_EQ(missingGlyphs(hud(), hudLabel(hud(), timeLabel.c_str()), shown(timeLabel.c_str()).c_str(), picture), "")
            << "row " << row;
    }
    // The rows name the three cars of the race, the winner the first of them.
    EXPECT_EQ(names, (std::set<std::string>{loop()->playerNames[0], loop()->playerNames[1], loop()->playerNames[2]}));
    EXPECT_EQ(shown("sumscr_winnername"), summary()->playerNames[0]);
    EXPECT_EQ(missingGlyphs(hud(), hudLabel(hud(), "sumscr_winnername"), summary()->playerNames[0], picture), "");
    for (const char* heading : {"sumscr_title", "sumscr_name", "sumscr_time", "sumscr_pressakey", "sumscr_restart"})
        EXPECT_EQ(missingGlyphs(hud(), hudLabel(hud(), heading), shown(heading).c_str(), picture), "") << heading;
    EXPECT_EQ(shown("sumscr_pressakey"), "CONTINUE");
    // The buttons are measured without an assertion and every text the screen shows has its
    // English text.
    EXPECT_FALSE(engine->log.contains("ASSERT")) << engine->log.all();
    EXPECT_FALSE(engine->log.contains("No localized text")) << engine->log.all();
    // The CONTINUE button's quad holds the middle of its label.
    float position[4] = {0, 0, 0, 0}, rotation[12] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0};
    hud()->level->getCameraFrame("sumscr_pressakey", position, rotation, nullptr);
    const glm::vec2 middle =
        hudPixelOf(hud()->hudCamera, picture, glm::vec3(position[0], position[1], position[2])) /
        glm::vec2(static_cast<float>(picture.width), static_cast<float>(picture.height));
    EXPECT_TRUE(pointInQuad(summary()->continueButtonNormals, summary()->continueButtonNormalDotPoints,
                            glm::vec3(middle, 0.0f)));
    EXPECT_FALSE(pointInQuad(summary()->restartButtonNormals, summary()->restartButtonNormalDotPoints,
                             glm::vec3(middle, 0.0f)));
}

// RESTART on the final table asks first: "no" (Enter on the preselected answer) and Escape bring
// the summary back, "yes" restarts the race.
TEST_F(CindervaleRaceToSummary, TheRestartQuestionLeadsBackToTheSummaryOrRestartsTheRace)
{
    finishToSummary();
    ASSERT_TRUE(summary() && summary()->visible) << engine->log.all();
    sdlEvents::pushWindowEvent(window(), SDL_WINDOWEVENT_FOCUS_GAINED);
    engine->run(1);
    for (int i = 0; i < 40 && summary()->calculateFinalTimeState != 2; ++i)
        pressEnter();
    ASSERT_EQ(summary()->calculateFinalTimeState, 2);
    tWindow* question = windowBlock(loop()->yesNoWindowScriptComponent);
    ASSERT_NE(question, nullptr);
    const auto askToRestart = [&] {
        press(SDL_SCANCODE_DOWN);
        EXPECT_EQ(summary()->continueSelected, 0);
        pressEnter();
        EXPECT_EQ(question->visible, 1);
        EXPECT_EQ(summary()->visible, 0);
    };
    for (SDL_Scancode answer : {SDL_SCANCODE_RETURN, SDL_SCANCODE_ESCAPE}) {
        SCOPED_TRACE(answer == SDL_SCANCODE_RETURN ? "Enter on no" : "Escape");
        askToRestart();
        press(answer);
        EXPECT_EQ(question->visible, 0);
        EXPECT_EQ(summary()->visible, 1);
        // The summary takes its keys again: Up moves back to CONTINUE.
        press(SDL_SCANCODE_UP);
        EXPECT_EQ(summary()->continueSelected, 1);
    }
    askToRestart();
    press(SDL_SCANCODE_LEFT);
    pressEnter();
    EXPECT_EQ(question->visible, 0);
    EXPECT_EQ(loop()->restartRace, 1);
}

} // namespace cindervaleRaceToSummaryTests
