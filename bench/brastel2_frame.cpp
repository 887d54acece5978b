// One frame of the second castle game's scripts on a busy field: the player walks across the
// field drawing a line of 30 points against a level edge of 200 points (its own line, the edge,
// the closing test), the level rules step (powder, flash, moving texts, time, powerups, the win
// test), and 50 actors test themselves against the 200-point captured polygon and the player's
// line, as they do when a capture lands or the player passes. Also the capture itself: cutting
// the 200-point edge along a line and triangulating both sides.

#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2BackgroundGeometry.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2LevelFlagScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/cBrastelCaptureArea.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cTimer.h"
#include "engine/kernel/cWin32KernelTimer.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace {

constexpr int EDGE_POINTS = 200;
constexpr int ACTORS = 50;
constexpr int LINE_POINTS = 30;

glm::vec4 P(float x, float y) { return glm::vec4(x, y, 60.0f, 0.0f); }

// The game area with a toothed bottom edge: 200 points, closed, every segment axis-aligned.
std::vector<glm::vec4> toothedField()
{
    std::vector<glm::vec4> edge{P(28, 96)};
    float x = 28.0f;
    const int teeth = (EDGE_POINTS - 6) / 4;
    const float width = (1252.0f - 28.0f) / teeth;
    for (int t = 0; t < teeth; ++t) {
        edge.push_back(P(x + width / 2, 96));
        edge.push_back(P(x + width / 2, 104));
        edge.push_back(P(x + width, 104));
        edge.push_back(P(x + width, 96));
        x += width;
    }
    edge.push_back(P(1252, 96));
    edge.push_back(P(1252, 772));
    edge.push_back(P(28, 772));
    edge.push_back(P(28, 96));
    return edge;
}

// The script module, the frame timer and the game's scripts in a registry of their own; the
// player and the level rules with their blocks as a level would have set them up.
class cField {
public:
    cField() : previous(gKernel)
    {
        gKernel = &kernel;
        installScriptModule();
        kernel.install(ClassID::TIMER, kernelFactory<cTimer>, true);
        kernel.instance(ClassID::KERNEL_TIMER) = &timer;
        timer.setFixedStep(60.0f);
        game = new cBrastel2();
        auto* system = kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
        rulesScript = static_cast<cBrastel2GameScript*>(system->findScriptResource("brastel2LevelScript")->getScript());
        playerScript = static_cast<cBrastel2PlayerControlScript*>(
            system->findScriptResource("brastel2PlayerControlScript")->getScript());
        rulesEnvironment = rulesScript->createEnvironment();
        playerEnvironment = playerScript->createEnvironment();
        rules = cBrastel2GameScript::dataOf(rulesEnvironment);
        me = cBrastel2PlayerControlScript::dataOf(playerEnvironment);

        edge = toothedField();
        area.setLevelEdge(edge.data(), static_cast<uint32_t>(edge.size()));
        rules->captureArea = &area;
        rules->playerControlScriptEnvironment = playerEnvironment;
        rules->totalLevelAreaSize = 1224.0f * 676.0f;
        rules->levelStartState = tBrastel2GameScriptData::LEVEL_START_PLAYING;
        rules->levelTime = rules->levelTimeRemaining = 180.0f;
        rules->difficulty = 1;
        rules->isMagicPowderFinished = 1;
        rules->numActiveTowers = 1;
        rules->numRemainingLevelFlags = ACTORS;
        rules->powerupPopTime = 1e9f;
        rules->powerupFrames = 13;
        rules->powerupAnimationFps = 13;
        rules->gameAreaMin[0] = 28;
        rules->gameAreaMin[1] = 96;
        rules->gameAreaMax[0] = 1252;
        rules->gameAreaMax[1] = 772;
        me->gameScriptEnvironment = rulesEnvironment;
        me->life = 3;
        me->speed = cBrastel2GameScript::PLAYER_SPEED;
        me->defaultRunningModifier = 2.0f;
        me->joyAxisX = me->joyAxisY = 0.5f;

        for (int i = 0; i < ACTORS; ++i)
            actors.push_back(P(60.0f + 23.0f * i, 120.0f + 12.0f * i));
    }
    ~cField()
    {
        rules->captureArea = nullptr;
        rulesScript->deleteEnvironment(rulesEnvironment);
        playerScript->deleteEnvironment(playerEnvironment);
        delete game;
        kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
        kernel.uninstall(ClassID::TIMER);
        uninstallScriptModule();
        gKernel = previous;
    }

    // The player in the middle of a line of 30 corners, heading up.
    void placePlayer()
    {
        glm::vec4* line = me->linePoints();
        for (int i = 0; i < LINE_POINTS; ++i)
            line[i] = P(100.0f + 20.0f * i, 104.0f + (i % 2 ? 100.0f : 0.0f) + 4.0f * i);
        me->capturingLinePointArray.nElem = LINE_POINTS;
        me->isCapturing = 1;
        me->playerCapturedState = 0;
        me->posX = me->alignedPos[0] = 700.0f;
        me->posY = me->alignedPos[1] = 400.0f;
        me->prevMovingDir = me->lastMovedDir = tBrastel2PlayerControlScriptData::DIR_UP;
        me->keyUp = 1.0f;
    }

    void frame()
    {
        timer.update();
        placePlayer();
        playerScript->step(playerEnvironment);
        rulesScript->step(rulesEnvironment);
    }

    // What 50 actors test: the captured polygon takes them, or the player's line touches them.
    int captureTests()
    {
        int hits = 0;
        const glm::vec4* polygon = edge.data();
        const uint32_t n = static_cast<uint32_t>(edge.size());
        const glm::vec4* line = me->linePoints();
        for (const glm::vec4& actor : actors) {
            hits += cBrastel2LevelFlagScript::isCaptured(actor, polygon, n);
            for (int i = 0; i + 1 < LINE_POINTS; ++i)
                hits += pointNearSegment(line[i], line[i + 1], actor, 10.0f);
        }
        return hits;
    }

    cKernel* previous;
    cKernel kernel;
    cWin32KernelTimer timer;
    cBrastel2* game;
    cBrastel2GameScript* rulesScript;
    cBrastel2PlayerControlScript* playerScript;
    IScriptEnvironment* rulesEnvironment;
    IScriptEnvironment* playerEnvironment;
    tBrastel2GameScriptData* rules;
    tBrastel2PlayerControlScriptData* me;
    cBrastelCaptureArea area;
    std::vector<glm::vec4> edge;
    std::vector<glm::vec4> actors;
};

void BM_ScriptsFrame(benchmark::State& state)
{
    cField field;
    for (auto _ : state) {
        field.frame();
        benchmark::DoNotOptimize(field.captureTests());
    }
}
BENCHMARK(BM_ScriptsFrame)->Unit(benchmark::kMicrosecond);

void BM_PlayerAndRulesOnly(benchmark::State& state)
{
    cField field;
    for (auto _ : state)
        field.frame();
}
BENCHMARK(BM_PlayerAndRulesOnly)->Unit(benchmark::kMicrosecond);

void BM_FiftyActorsCaptureTests(benchmark::State& state)
{
    cField field;
    field.placePlayer();
    for (auto _ : state)
        benchmark::DoNotOptimize(field.captureTests());
}
BENCHMARK(BM_FiftyActorsCaptureTests)->Unit(benchmark::kMicrosecond);

// A line across the 200-point field: the cut and the triangles of both sides.
void BM_CaptureAndTriangulate(benchmark::State& state)
{
    cField field;
    const glm::vec4 line[3] = {P(640, 772), P(640, 300), P(1252, 300)};
    cBrastel2BackgroundGeometry flash, ground;
    for (auto _ : state) {
        cBrastelCaptureArea area;
        area.setLevelEdge(field.edge.data(), static_cast<uint32_t>(field.edge.size()));
        area.capture(line, 3);
        field.rulesScript->rebuildTriangles(area.getCapturedPoints(), area.getNumCapturedPoints(), &flash);
        field.rulesScript->rebuildTriangles(area.getLevelEdgePoints(), area.getNumLevelEdgePoints(), &ground);
        benchmark::DoNotOptimize(ground.getNumVertices());
    }
}
BENCHMARK(BM_CaptureAndTriangulate)->Unit(benchmark::kMicrosecond);

} // namespace
