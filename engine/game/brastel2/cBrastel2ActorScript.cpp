/*
 * Gives the level actors a common set of mostly stateless helpers, so that an actor script only
 * adds its own behaviour. Control usually starts at the level: its level script's environment
 * yields the player's environment, the profile's difficulty and the capture area, and these feed
 * the fade, hit and capture tests. The tests change little themselves; a hit is only flagged in
 * the player's block, and the calling actor acts on the answer. Speeds, frame stepping, sounds and
 * the polygon capture test are passed on to the castle routines. The links must be taken before
 * the tests that use them, though a missing link mostly gives a neutral answer.
 */
#include "engine/game/brastel2/cBrastel2ActorScript.h"

#include "engine/base/IGeometry.h"
#include "engine/base/ILevel.h"
#include "engine/base/ILodData.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IScriptComponent.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/IBrastel2Profile.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleScripts.h"
#include "engine/game/common/polygonRoutines.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"
#include "engine/kernel/kvRandom.h"
#include "engine/render/cRenderComponent.h"
#include "engine/sound/ISound.h"
#include "engine/sound/ISoundInstance.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

// The pointer is kept and the text is not copied, so the name must live as long as the script
// does; a string literal will.
cBrastel2ActorScript::cBrastel2ActorScript(const char* structName) : structName(structName)
{
    blockers = {LINK_TIMER};
}

IScriptEnvironment* cBrastel2ActorScript::createEnvironment()
{
    return createNativeStructEnvironment(structName);
}

// ---- links ----

IScriptEnvironment* cBrastel2ActorScript::levelScriptEnvironment(ILevel* level)
{
    return level ? environmentOf(level->getLevelScript()) : nullptr;
}

tBrastel2GameScriptData* cBrastel2ActorScript::gameOf(IScriptEnvironment* gameEnvironment)
{
    return cBrastel2GameScript::dataOf(gameEnvironment);
}

tBrastel2PlayerControlScriptData* cBrastel2ActorScript::playerOf(IScriptEnvironment* playerEnvironment)
{
    return cBrastel2PlayerControlScript::dataOf(playerEnvironment);
}

IScriptEnvironment* cBrastel2ActorScript::playerEnvironmentOf(IScriptEnvironment* gameEnvironment)
{
    // The lookup gives the address of the parameter's slot. Both the slot and the pointer stored
    // in it can be null, and either case ends as a null result.
    auto** player = parameterOf<IScriptEnvironment*>(gameEnvironment, "playerControlScriptEnvironment");
    return player ? *player : nullptr;
}

int8_t cBrastel2ActorScript::difficultyOf(IScriptEnvironment* gameEnvironment)
{
    auto** profile = parameterOf<IBrastel2Profile*>(gameEnvironment, "profile");
    if (!profile || !*profile)
        return 0;
    // The clamp comes before the narrowing cast, so an out-of-range setting cannot wrap: 300
    // becomes 3, and -5 becomes 0.
    return static_cast<int8_t>(std::clamp((*profile)->getDifficulty(), 0, 3));
}

ICaptureArea* cBrastel2ActorScript::captureAreaOf(IScriptEnvironment* gameEnvironment)
{
    auto** area = parameterOf<ICaptureArea*>(gameEnvironment, "captureArea");
    return area ? *area : nullptr;
}

void cBrastel2ActorScript::reportToLevel(ILevel* level, const char* name, const char* text)
{
    // The level is dereferenced to reach its script, so a report from an actor without a level is
    // dropped here.
    if (level)
        callScript(level->getLevelScript(), name, text);
}

void cBrastel2ActorScript::reportPosition(ILevel* level, const char* name, float x, float y)
{
    castleReportPosition(level, name, x, y);
}

// ---- difficulty ----

float cBrastel2ActorScript::speedFactor(int difficulty)
{
    return castleSpeedFactor(difficulty);
}

float cBrastel2ActorScript::shortestShootingInterval(int difficulty)
{
    return castleShortestShootingInterval(difficulty);
}

float cBrastel2ActorScript::drawShootingInterval(int difficulty)
{
    return castleDrawShootingInterval(difficulty);
}

// ---- the frame ----

bool cBrastel2ActorScript::levelObjectsFading(const tBrastel2GameScriptData* game, float* alpha)
{
    if (!game)
        return false;
    const float total = game->levelObjectsFadeTotalTime;
    // A total of 0 means that no fade is set, and a timer beyond the total means that it has
    // ended. A timer equal to the total still counts as fading, so the end value is applied: with
    // a total of 2, a timer of 0.5 gives alpha 0.25, 2.0 gives 1.0, and 2.1 ends the fade.
    if (total == 0.0f || total < game->levelObjectsFadeTimer)
        return false;
    if (alpha)
        *alpha = total > 0.0f ? clampFloat(game->levelObjectsFadeTimer / total, 0.0f, 1.0f) : -1.0f;
    return true;
}

bool cBrastel2ActorScript::fadingWithLevel(const tBrastel2GameScriptData* game, IObject* object)
{
    float alpha = 0.0f;
    if (!levelObjectsFading(game, &alpha))
        return false;
    // A negative alpha marks a fade without a usable length. The object then keeps its colour, but
    // the answer is still true, so the actor stays halted.
    if (alpha >= 0.0f)
        colourObject(object, 1.0f, 1.0f, 1.0f, alpha);
    return true;
}

bool cBrastel2ActorScript::fadingWithLevel(const tBrastel2GameScriptData* game, std::initializer_list<IObject*> objects)
{
    float alpha = 0.0f;
    if (!levelObjectsFading(game, &alpha))
        return false;
    if (alpha >= 0.0f)
        for (IObject* object : objects)
            fadeObject(object, alpha);
    return true;
}

bool cBrastel2ActorScript::preparedForFadeIn(const char* name, std::initializer_list<IObject*> objects)
{
    if (!name || std::strcmp(name, "prepareForFadeIn") != 0)
        return false;
    for (IObject* object : objects)
        fadeObject(object, 0.0f);
    return true;
}

uint32_t cBrastel2ActorScript::framesDue(float& timer, float fps, float dt, uint32_t limit)
{
    return castleFramesDue(timer, fps, dt, limit);
}

void cBrastel2ActorScript::showFrame(cUvData* uvData, uint32_t frame, uint32_t perRow, uint32_t w, uint32_t h,
                                     uint32_t tw, uint32_t th)
{
    castleShowFrame(uvData, frame, perRow, w, h, tw, th);
}

// ---- hit and capture tests ----

bool cBrastel2ActorScript::isVulnerable(const tBrastel2PlayerControlScriptData* player)
{
    return player && !player->isInvulnerable && !(player->playerInvulnerableAfterDieTime > 0.0f);
}

int cBrastel2ActorScript::hitCaptureLine(tBrastel2PlayerControlScriptData* player, const tCircle* circles, int n)
{
    if (!isVulnerable(player) || !player->isCapturing)
        return -1;
    const uint32_t count = player->capturingLinePointArray.nElem;
    const glm::vec4* line = player->linePoints();
    if (count == 0 || !line)
        return -1;
    // Segments run from line[i - 1] to line[i] up to line[count], so the buffer must hold a valid
    // point after the nElem counted ones. A count of 3 tests 0-1, 1-2 and 2-3. As segments form
    // the outer loop, the circle touching the earliest segment wins, even over one with a lower
    // index.
    for (uint32_t i = 1; i <= count; ++i)
        for (int k = 0; k < n; ++k)
            if (pointNearSegment(line[i - 1], line[i], circles[k].centre, circles[k].radius)) {
                // Only the flag is set here; what the collision costs the player is decided by
                // whoever reads it.
                player->collidedWithEnemy = 1;
                return k;
            }
    return -1;
}

bool cBrastel2ActorScript::isCapturedBy(const glm::vec4* polygon, uint32_t n, float x, float y, float radius)
{
    return castleIsCapturedBy(polygon, n, glm::vec4(x, y, 0.0f, 0.0f), radius);
}

bool cBrastel2ActorScript::isCapturedNow(ICaptureArea* area, float x, float y, float radius)
{
    return area && isCapturedBy(area->getCapturedPoints(), area->getNumCapturedPoints(), x, y, radius);
}

bool cBrastel2ActorScript::isNearSegments(const glm::vec4* points, uint32_t n, const glm::vec4& point, float radius)
{
    // No segment joins the last point back to the first, so an outline is closed only if its
    // points repeat the first one at the end. Four points give three segments; none or one gives
    // no segment and the answer false.
    for (uint32_t j = 1; points && j < n; ++j)
        if (pointNearSegment(points[j - 1], points[j], point, radius))
            return true;
    return false;
}

bool cBrastel2ActorScript::isNearLevelEdge(ICaptureArea* area, const glm::vec4& point, float radius)
{
    return area && isNearSegments(area->getLevelEdgePoints(), area->getNumLevelEdgePoints(), point, radius);
}

bool cBrastel2ActorScript::isInAnyPolygon(glm::vec4* const* polygons, const uint32_t* counts, uint32_t n,
                                          const glm::vec4& point)
{
    for (uint32_t k = 0; polygons && counts && k < n; ++k)
        if (pointInPolygon(point, polygons[k], counts[k], false))
            return true;
    return false;
}

bool cBrastel2ActorScript::isInOrNearAnyPolygon(glm::vec4* const* polygons, const uint32_t* counts, uint32_t n,
                                                const glm::vec4& point, float radius)
{
    // The segment test adds points lying just outside an edge. It inherits the open end of
    // isNearSegments, so a closing edge that is not in the points gets no margin.
    for (uint32_t k = 0; polygons && counts && k < n; ++k)
        if (pointInPolygon(point, polygons[k], counts[k], false) || isNearSegments(polygons[k], counts[k], point, radius))
            return true;
    return false;
}

bool cBrastel2ActorScript::isGateInTheWay(ILevel* level, float x, float y, float radius, bool askAll)
{
    if (!level)
        return false;
    char text[64];
    // A coordinate such as 1280.000000 takes 11 characters, so three of them with their separators
    // fit easily; snprintf would cut longer text instead of overrunning the buffer.
    std::snprintf(text, sizeof(text), "%f, %f, %f", x, y, radius);
    bool blocked = false;
    for (const char* gateScript : {"brastel2GateScript", "brastel2GateDarkScript"})
        for (uint32_t i = 0; i < level->getNScriptComponents(gateScript); ++i) {
            if (callScript(level->getScriptComponent(gateScript, i), "isGateInTheWay", text) != 1)
                continue;
            // With askAll the loop goes on although the answer is already settled. The result is
            // the same either way; what differs is that the remaining gates receive the call too.
            blocked = true;
            if (!askAll)
                return true;
        }
    return blocked;
}

// ---- angles ----

float cBrastel2ActorScript::headingOf(float cosine, float sine)
{
    // Rounding can leave a unit vector's cosine slightly above 1, for which arccos would give NaN.
    // The NaN test comes first because clamp would let a NaN through.
    const float c = std::isnan(cosine) ? -1.0f : std::clamp(cosine, -1.0f, 1.0f);
    // Arccos covers only 0 to pi, so the sign of the sine picks the half circle. Cosine 0 with
    // sine -1 gives pi/2 first, then 3 pi/2 after mirroring.
    float angle = std::acos(c);
    // A quiet comparison: a NaN sine (a zero vector's direction) must not trap under -report.
    if (std::isless(sine, 0.0f))
        angle = TWO_PI - angle;
    return angle;
}

glm::vec2 cBrastel2ActorScript::directionOf(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    // What 0 / 0 gives, without the invalid operation that traps under -report.
    if (!(length > 0.0f))
        return glm::vec2(std::numeric_limits<float>::quiet_NaN());
    return glm::vec2(x / length, y / length);
}

glm::vec2 cBrastel2ActorScript::unitOrZero(float x, float y)
{
    const float length = std::sqrt(x * x + y * y);
    // The negated comparison also catches a NaN length. The infinity test covers components so
    // large that their squares overflow; they give zero too. An ordinary (3, 4) has length 5 and
    // gives (0.6, 0.8).
    if (!(length > 0.0f) || std::isinf(length))
        return glm::vec2(0.0f);
    return glm::vec2(x / length, y / length);
}

bool cBrastel2ActorScript::turnTowards(float& rotation, float speed, float dt, glm::vec2 n)
{
    // e is 0 when the shooting direction lies along n or against it; the quadrant test keeps
    // the one along n.
    const float e = std::cos(rotation) * n.x + std::sin(rotation) * n.y;
    // A positive e means that n lies clockwise of the shooting direction, so the step is reversed.
    // At rotation 0 the shot goes along (0, 1); for n = (1, 0), e is 1 and the rotation falls
    // towards -pi/2, where the shot points along n.
    float step = speed * dt;
    // Quiet comparisons: n is NaN for a target on the shooter itself, which turns on.
    if (std::isgreater(e, 0.0f))
        step = -step;
    const float s = rotation + HALF_PI;
    // Both components must agree in sign with n, which rules out the opposite direction, where e
    // is 0 as well. A speed of 2 and a dt of 0.05 give a step of 0.1, so it fires once |e| is
    // below about 0.0998. The comparison is strict: with a dt of 0 it does not fire even when
    // aligned.
    if (std::isgreaterequal(std::cos(s) * n.x, 0.0f) && std::isgreaterequal(std::sin(s) * n.y, 0.0f) &&
        std::isgreater(std::fabs(std::sin(step)), std::fabs(e)))
        return true;
    // The angle is not wrapped and may leave 0 to 2 pi; the sines and cosines above accept that,
    // but a caller comparing rotations must allow for it.
    rotation += step;
    return false;
}

// ---- objects ----

IObject* cBrastel2ActorScript::createInstance(ILevel* level, const char* file, const char* name)
{
    return level ? level->duplicateInstanceAutoId(file, name) : nullptr;
}

IObject* cBrastel2ActorScript::createChild(ILevel* level, const char* file, const char* name, IObject* parent)
{
    if (!level)
        return nullptr;
    // A negative key means that there is no template to build from, so no instance is requested.
    const int32_t templateKey = level->getObject(file);
    return templateKey >= 0 ? level->createInstanceAutoId(templateKey, name, 0, parent) : nullptr;
}

void cBrastel2ActorScript::deleteInstance(ILevel* level, IObject*& object)
{
    if (level && object)
        level->deleteInstance(object);
    // The caller's pointer is cleared even without a level, so a second call does nothing and no
    // stale pointer remains.
    object = nullptr;
}

void cBrastel2ActorScript::showObject(ILevel* level, IObject* object, bool shown)
{
    showInLevel(level, object, shown);
}

IScriptComponent* cBrastel2ActorScript::scriptComponentOf(IObject* object)
{
    // The cast gives null both for an empty slot and for a component of another type, so callers
    // need only one test.
    return object ? dynamic_cast<IScriptComponent*>(object->getComponent(IObject::SCRIPT_COMPONENT_SLOT)) : nullptr;
}

bool cBrastel2ActorScript::assertTexture(IObject* object)
{
    cRenderComponent* render = renderComponentOf(object);
    ILodData* lodData = render ? render->getLodData() : nullptr;
    // Each link is tested before the next is followed, so an object without a render component,
    // detail data or material fails the assertion below instead of dereferencing null.
    IMaterial* material = lodData ? lodData->getMaterial(-1.0f) : nullptr;
    return KV_ASSERT_AS(GAME, material && material->getNTexture() > 0, "material->getTextureNumber() > 0");
}

// ---- sounds ----

ISoundInstance* cBrastel2ActorScript::createSound(const char* cue)
{
    return castleCreateSound(cue);
}

void cBrastel2ActorScript::releaseSound(ISoundInstance*& instance)
{
    castleReleaseSound(instance);
}

void cBrastel2ActorScript::playCue(const char* cue)
{
    castlePlayCue(cue);
}

void cBrastel2ActorScript::playOnce(ISoundInstance* instance)
{
    castlePlayOnce(instance);
}

void cBrastel2ActorScript::playLooping(ISoundInstance* instance)
{
    castlePlayLooping(instance);
}

void cBrastel2ActorScript::pauseSound(ISoundInstance* instance)
{
    castlePauseSound(instance);
}

void cBrastel2ActorScript::resumeLooping(ISoundInstance* instance)
{
    castleResumeLooping(instance);
}

void cBrastel2ActorScript::resumeSound(ISoundInstance* instance)
{
    castleResumeSound(instance);
}

void cBrastel2ActorScript::stopSound(ISoundInstance* instance)
{
    castleStopSound(instance);
}
