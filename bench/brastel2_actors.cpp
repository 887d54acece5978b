// One frame of 100 level actors of the second castle game: ten each of towers, ballistas,
// zombies, green and black dragons, blood bats, catapults, Letsarbs, magic orbs and dark towers
// stepping on a field while the player draws a 30-point line, each with its movement, timers,
// projectiles and capture-line hit tests. The actors have no level objects: the frame measures
// their rules, not the drawing.

#include "engine/game/brastel2/cBrastel2.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/cBrastelCaptureArea.h"
#include "engine/implementation/kernel/moduleInstall.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/cTimer.h"
#include "engine/kernel/cWin32KernelTimer.h"
#include "engine/kernel/kvRandom.h"
#include "engine/script/IScriptResource.h"
#include "engine/script/cScriptSystem.h"

#include <benchmark/benchmark.h>

#include <utility>
#include <vector>

namespace {

// Picked with i % 10, so the list must keep ten names; 100 actors then give ten of each.
constexpr const char* KINDS[] = {"brastel2TowerScript",       "brastel2BallistaScript",    "brastel2ZombieScript",
                                 "brastel2DragonGreenScript", "brastel2DragonBlackScript", "brastel2BloodBatScript",
                                 "brastel2CatapultScript",    "brastel2LetsarbScript",     "brastel2MagicOrbScript",
                                 "brastel2TowerDarkScript"};
constexpr int ACTORS = 100;
// The points counted as the line. drawLine() writes one more, index 30, as the player's own
// position.
constexpr int LINE_POINTS = 30;

glm::vec4 P(float x, float y) { return glm::vec4(x, y, 60.0f, 0.0f); }

// Sets up a registry with the script module, one rules environment, one player environment and the
// actors that point to both. The constructor builds in order of dependence, and the destructor
// takes the actors down before what they refer to.
class cActorField {
public:
    cActorField() : previous(gKernel)
    {
        // installScriptModule() is given no registry, so the global must point to this one first.
        // The old value was saved in the initializer list for the destructor.
        gKernel = &kernel;
        installScriptModule();
        kernel.install(ClassID::TIMER, kernelFactory<cTimer>, true);
        kernel.instance(ClassID::KERNEL_TIMER) = &timer;
        timer.setFixedStep(60.0f);
        // The benchmark library may call the function several times with growing iteration counts,
        // building a new field each time; the same seed starts the random sequence at the same
        // place for each.
        kvSrand(22);
        // Not called again after this, but kept until the environments of the scripts looked up
        // below are deleted.
        game = new cBrastel2();
        system = kernel.getInstance<cScriptSystem>(ClassID::SCRIPT_SYSTEM);
        rulesScript = script("brastel2LevelScript");
        playerScript = script("brastel2PlayerControlScript");
        // Made before the actors, whose parameters take pointers to these two environments.
        rulesEnvironment = rulesScript->createEnvironment();
        playerEnvironment = playerScript->createEnvironment();
        rules = cBrastel2GameScript::dataOf(rulesEnvironment);
        me = cBrastel2PlayerControlScript::dataOf(playerEnvironment);
        // The first corner is repeated at the end to close the outline: five points, four sides, a
        // field of 1224 by 676.
        edge = {P(28, 96), P(1252, 96), P(1252, 772), P(28, 772), P(28, 96)};
        area.setLevelEdge(edge.data(), static_cast<uint32_t>(edge.size()));
        // The rules only borrow the area, which is a member here; the destructor takes the pointer
        // out again before it deletes their environment.
        rules->captureArea = &area;
        rules->playerControlScriptEnvironment = playerEnvironment;
        rules->levelStartState = tBrastel2GameScriptData::LEVEL_START_PLAYING;
        drawLine();

        for (int i = 0; i < ACTORS; ++i) {
            IScript* actorScript = script(KINDS[i % 10]);
            IScriptEnvironment* environment = actorScript->createEnvironment();
            // The actors stand on a diagonal from (80, 140) to (1169, 684.5), inside the level
            // edge. Since kinds alternate with i, each kind is spread along the whole diagonal.
            const float x = 80.0f + 11.0f * static_cast<float>(i);
            const float y = 140.0f + 5.5f * static_cast<float>(i);
            // The same rules environment goes in under two parameter names. This one list of
            // settings is applied to all ten kinds.
            setParameter<IScriptEnvironment*>(environment, "gameScriptEnvironment", rulesEnvironment);
            setParameter<IScriptEnvironment*>(environment, "levelScriptEnvironment", rulesEnvironment);
            setParameter<IScriptEnvironment*>(environment, "playerScriptEnvironment", playerEnvironment);
            // A kind that lacks one of these parameters gives null and is passed over. Only x and
            // y are written; further components keep what createEnvironment() gave them.
            for (const char* position : {"initPosition", "objectPos"})
                if (float* at = parameterOf<float>(environment, position)) {
                    at[0] = x;
                    at[1] = y;
                }
            for (const char* flag : {"active", "lastActive", "canBeTargeted", "shootingEnabled"})
                setParameter<int8_t>(environment, flag, 1);
            setParameter<float>(environment, "speed", 80.0f);
            setParameter<float>(environment, "radius", 19.0f);
            setParameter<float>(environment, "rotationSpeed", 1.0f);
            setParameter<float>(environment, "shootingInterval", 4.0f);
            setParameter<float>(environment, "maxTimeBetweenReplication", 30.0f);
            setParameter<uint8_t>(environment, "animationFramesX", 4);
            setParameter<uint8_t>(environment, "animationFramesY", 2);
            setParameter<float>(environment, "animationFps", 2.0f);
            setParameter<float>(environment, "arrowSpeed", 125.0f);
            setParameter<float>(environment, "arrowRadius", 6.0f);
            // The script is kept beside its environment because both step() and
            // deleteEnvironment() are called on it.
            actors.emplace_back(actorScript, environment);
        }
    }
    ~cActorField()
    {
        // Actors go first: their parameters still point to the rules and player environments
        // deleted below.
        for (auto& [actorScript, environment] : actors)
            actorScript->deleteEnvironment(environment);
        rules->captureArea = nullptr;
        rulesScript->deleteEnvironment(rulesEnvironment);
        playerScript->deleteEnvironment(playerEnvironment);
        delete game;
        // The timer is a member, not the registry's own object, and is destroyed before the
        // kernel; the registry must not keep its address.
        kernel.instance(ClassID::KERNEL_TIMER) = nullptr;
        kernel.uninstall(ClassID::TIMER);
        uninstallScriptModule();
        // Last, so that the uninstalling above still runs with this registry as the global one.
        gKernel = previous;
    }

    // The name must be known to the script system, as the result is used without a test.
    IScript* script(const char* name) { return system->findScriptResource(name)->getScript(); }

    // A zigzag line from the bottom edge up to the player in the middle of the field.
    void drawLine()
    {
        // Odd points are raised by 60: (100, 96), (120, 165), (140, 114) and so on up to (700,
        // 366) at index 30. The loop includes that index, so the buffer must hold 31 points.
        glm::vec4* line = me->linePoints();
        for (int i = 0; i <= LINE_POINTS; ++i)
            line[i] = P(100.0f + 20.0f * static_cast<float>(i), 96.0f + (i % 2 ? 60.0f : 0.0f) + 9.0f * static_cast<float>(i));
        // Counts indices 0 to 29, so the counted line ends at (680, 417). The point at index 30
        // lies past the count and only places the player.
        me->capturingLinePointArray.nElem = LINE_POINTS;
        me->isCapturing = 1;
        me->objectPos[0] = line[LINE_POINTS].x;
        me->objectPos[1] = line[LINE_POINTS].y;
    }

    void frame()
    {
        // Advanced before the actors, so that they all step on the same new frame time. The rules
        // and the player are not stepped; the actors just work with their data.
        timer.update();
        for (auto& [actorScript, environment] : actors)
            actorScript->step(environment);
        // Hits end the line: it is drawn again for the next frame.
        me->collidedWithEnemy = 0;
    }

    cKernel* previous;
    cKernel kernel;
    cWin32KernelTimer timer;
    cBrastel2* game;
    cScriptSystem* system;
    IScript* rulesScript;
    IScript* playerScript;
    IScriptEnvironment* rulesEnvironment;
    IScriptEnvironment* playerEnvironment;
    tBrastel2GameScriptData* rules;
    tBrastel2PlayerControlScriptData* me;
    cBrastelCaptureArea area;
    std::vector<glm::vec4> edge;
    std::vector<std::pair<IScript*, IScriptEnvironment*>> actors;
};

void BM_HundredActorsFrame(benchmark::State& state)
{
    // Built outside the timed loop, so setup is not measured. The actors keep their state from one
    // iteration to the next, so later frames continue the same game rather than repeat the first.
    cActorField field;
    for (auto _ : state)
        field.frame();
}
BENCHMARK(BM_HundredActorsFrame)->Unit(benchmark::kMicrosecond);

} // namespace
