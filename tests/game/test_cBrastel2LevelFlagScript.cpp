// The level flags: when a capture takes them, their sprite cycle, and when they wave.

#include "brastel2TestSupport.h"

#include "engine/game/brastel2/cBrastel2LevelFlagScript.h"
#include "engine/kernel/cWin32KernelTimer.h"

#include <gtest/gtest.h>

namespace cBrastel2LevelFlagScriptTests {

using namespace brastel2test;
using tFlag = tBrastel2LevelFlagScriptData;

glm::vec4 P(float x, float y) { return glm::vec4(x, y, 60.0f, 0.0f); }

TEST(Brastel2LevelFlag, ACaptureTakesFlagsInsideOrWithinFivePixels)
{
    const glm::vec4 captured[] = {P(28, 96), P(500, 96), P(500, 772), P(28, 772), P(28, 96)};
    struct tCase {
        glm::vec4 flag;
        bool taken;
    } cases[] = {
        {P(200, 400), true},      // inside
        {P(500, 400), true},      // on the border
        {P(505, 400), true},      // 5 outside
        {P(505.01f, 400), false},
        {P(200, 777), true},
        {P(200, 777.5f), false},
        {P(900, 400), false},
    };
    for (const tCase& c : cases)
        EXPECT_EQ(cBrastel2LevelFlagScript::isCaptured(c.flag, captured, 5), c.taken) << c.flag.x << ", " << c.flag.y;
    // Without edges only the inside test counts.
    EXPECT_FALSE(cBrastel2LevelFlagScript::isCaptured(P(0, 0), captured, 1));
    EXPECT_FALSE(cBrastel2LevelFlagScript::isCaptured(P(0, 0), nullptr, 0));
}

class Brastel2LevelFlagSteps : public ::testing::Test {
protected:
    Brastel2LevelFlagSteps()
    {
        registry.kernel.instance(ClassID::KERNEL_TIMER) = &timer;
        timer.setFixedStep(10.0f);
        flagScript = registry.script("brastel2LevelFlagScript");
        rulesScript = registry.script("brastel2LevelScript");
        playerScript = registry.script("brastel2PlayerControlScript");
        flagEnvironment = flagScript->createEnvironment();
        rulesEnvironment = rulesScript->createEnvironment();
        playerEnvironment = playerScript->createEnvironment();
        flag = cBrastel2LevelFlagScript::dataOf(flagEnvironment);
        rules = cBrastel2GameScript::dataOf(rulesEnvironment);
        standing = cBrastel2PlayerControlScript::dataOf(playerEnvironment);
        flag->gameScriptEnvironment = rulesEnvironment;
        flag->playerControlScriptEnvironment = playerEnvironment;
        // As init leaves a flag (init itself needs the flag's object in a level).
        flag->numFrames = 10;
        flag->numFramesPerLine = 5;
        flag->transformAnimationTimer = -2.0f;
        flag->active = 1;
        standing->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
    }
    ~Brastel2LevelFlagSteps() override
    {
        flagScript->deleteEnvironment(flagEnvironment);
        rulesScript->deleteEnvironment(rulesEnvironment);
        playerScript->deleteEnvironment(playerEnvironment);
        registry.kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
    }

    void steps(int count)
    {
        for (int i = 0; i < count; ++i) {
            timer.update();
            flagScript->step(flagEnvironment);
        }
    }

    cBrastel2ScriptKernel registry;
    cWin32KernelTimer timer;
    IScript* flagScript;
    IScript* rulesScript;
    IScript* playerScript;
    IScriptEnvironment* flagEnvironment;
    IScriptEnvironment* rulesEnvironment;
    IScriptEnvironment* playerEnvironment;
    tFlag* flag;
    tBrastel2GameScriptData* rules;
    tBrastel2PlayerControlScriptData* standing;
};

TEST_F(Brastel2LevelFlagSteps, TheSpriteRunsItsFramesThenRestsOnTheFirst)
{
    timer.setFixedStep(60.0f);
    steps(1);
    EXPECT_EQ(flag->activeFrameId, 1);   // the first step advances at once
    steps(38);                          // 1/12 s a frame: one every five steps
    EXPECT_GE(flag->activeFrameId, 8);
    EXPECT_LE(flag->activeFrameId, 9);
    steps(10);
    EXPECT_EQ(flag->activeFrameId, 0);
    EXPECT_GE(flag->timeBetweenFrames, 8.0f);
    EXPECT_LT(flag->timeBetweenFrames, 12.0f);
    // A paused level freezes the flag.
    rules->paused = 1;
    const float timer = flag->animationTimer;
    steps(20);
    EXPECT_EQ(flag->animationTimer, timer);
    // A taken flag does nothing more.
    rules->paused = 0;
    flag->active = 0;
    steps(5);
    EXPECT_EQ(flag->animationTimer, timer);
}

TEST_F(Brastel2LevelFlagSteps, ItWavesTwoSecondsAfterStartAndAgainAfterSixSecondsOfStanding)
{
    steps(19);
    EXPECT_LT(flag->transformAnimationTimer, 0.0f);
    steps(2);
    EXPECT_GE(flag->transformAnimationTimer, 0.0f);
    steps(21);   // the wave takes two seconds
    EXPECT_GT(flag->transformAnimationTimer, 2.0f);
    // A moving player keeps the flag still.
    standing->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_UP;
    steps(100);
    EXPECT_GT(flag->transformAnimationTimer, 2.0f);
    EXPECT_EQ(flag->transformAnimShowTimer, 0.0f);
    // Six seconds of standing: it waves again.
    standing->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_NONE;
    steps(59);
    EXPECT_GT(flag->transformAnimationTimer, 2.0f);
    steps(2);
    EXPECT_LE(flag->transformAnimationTimer, 0.1f);
    // While the level fades in, the flag only fades.
    rules->levelObjectsFadeTotalTime = 1.0f;
    rules->levelObjectsFadeTimer = 0.5f;
    const float wave = flag->transformAnimationTimer;
    steps(3);
    EXPECT_EQ(flag->transformAnimationTimer, wave);
}

} // namespace cBrastel2LevelFlagScriptTests
