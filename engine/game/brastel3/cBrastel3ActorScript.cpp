// cBrastel3ActorScript: what the third castle game's level actors share.

#include "engine/base/ILevel.h"
#include "engine/base/IScriptComponent.h"
#include "engine/game/brastel3/cBrastel3ActorScripts.h"
#include "engine/game/brastel3/cBrastel3GameScript.h"
#include "engine/game/brastel3/cBrastel3PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cmath>

tBrastel3GameScriptData* cBrastel3ActorScript::rulesOf(IScriptEnvironment* levelScriptEnvironment)
{
    return cBrastel3GameScript::dataOf(levelScriptEnvironment);
}

// Goes from the rules block through its player environment to the player's block. Callers must
// expect null, which is the answer when there are no rules.
tBrastel3PlayerControlScriptData* cBrastel3ActorScript::playerOf(tBrastel3GameScriptData* rules)
{
    return rules ? cBrastel3PlayerControlScript::dataOf(rules->playerControlScriptEnvironment) : nullptr;
}

// A null level and a level without a script both trip the assertion, and environmentOf is then
// still called with null.
IScriptEnvironment* cBrastel3ActorScript::levelRulesOf(ILevel* level)
{
    IScriptComponent* component = level ? level->getLevelScript() : nullptr;
    KV_ASSERT_AS(GAME, component != nullptr, "levelScriptComponent != NULL");
    return environmentOf(component);
}

// Tests against the outline held by the rules' capture area. If the rules, the area or its points
// are missing, the answer is false and the actor stays in play.
bool cBrastel3ActorScript::isCaptured(tBrastel3GameScriptData* rules, float x, float y)
{
    ICaptureArea* area = rules ? rules->captureArea : nullptr;
    const glm::vec4* polygon = area ? area->getCapturedPoints() : nullptr;
    return polygon && pointInPolygon(glm::vec4(x, y, 0.0f, 0.0f), polygon, area->getNumCapturedPoints(), true);
}

bool cBrastel3ActorScript::isFrozen(const tBrastel3GameScriptData* rules)
{
    return !rules || rules->paused || rules->timeStopped;
}

// acos yields only 0 to pi, so the sign of the second element picks the half turn. For the row (0,
// -1) acos gives pi/2 and the negative sign turns it into 3 pi/2.
float cBrastel3ActorScript::headingOf(const float* rotationRows)
{
    // Rounding can push a cosine slightly past 1, for example to 1.0000001, where acos would
    // return NaN.
    float angle = std::acos(clampFloat(rotationRows[0], -1.0f, 1.0f));
    if (std::isnan(angle))
        angle = std::acos(-1.0f);
    return rotationRows[1] < 0.0f ? TWO_PI - angle : angle;
}
