#pragma once

#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/castleActors.h"
#include "engine/game/common/castleObjects.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/script/IScript.h"

#include <glm/glm.hpp>

#include <cstdint>
#include <cstring>
#include <initializer_list>

class ICaptureArea;
class ILevel;
class IScriptComponent;
class ISoundInstance;
class cConfigReader;
struct cUvData;
struct tBrastel2GameScriptData;
struct tBrastel2PlayerControlScriptData;

// What the level actors of the second castle game share: the towers, dragons, enemies, magic
// orb, gates, ballista and catapult. An actor script keeps no state of its own: every actor's
// state is its environment's native struct, found by the struct's name. It runs after the frame
// timer (one blocker) and has no dependents.
//
// The helpers below are the actors' common vocabulary: the links to the level rules and the
// player, the difficulty tables, the level-objects fade, sprite frames, the capture-line hit
// test and the capture test, sounds, instances and configuration files. They take missing
// levels, objects, blocks and sound systems quietly.
class cBrastel2ActorScript : public IScript {
public:
    static constexpr float TWO_PI = CASTLE_TWO_PI;
    static constexpr float PI = 3.1415927f;
    static constexpr float HALF_PI = CASTLE_HALF_PI;
    static constexpr float DEGREE = CASTLE_DEGREE;
    static constexpr float FIELD_WIDTH = 1280.0f;
    static constexpr float FIELD_HEIGHT = 800.0f;
    static constexpr float LONGEST_SUB_STEP = CASTLE_LONGEST_SUB_STEP;
    static constexpr float LARGEST_FLOAT = 3.4028235e38f;
    // A frame step never advances an animation more often than this in one frame.
    static constexpr uint32_t MOST_FRAMES_PER_STEP = CASTLE_MOST_FRAMES_PER_STEP;
    static constexpr const char* DEATH_ANIMATION_FILE = "/Common/death/dragonDeath.kvo";

    explicit cBrastel2ActorScript(const char* structName);

    IScriptEnvironment* createEnvironment() override;
    const char* getStructName() const { return structName; }

    // ---- links ----
    // The environment of the level's level-rules script component, or NULL.
    static IScriptEnvironment* levelScriptEnvironment(ILevel* level);
    static tBrastel2GameScriptData* gameOf(IScriptEnvironment* gameEnvironment);
    static tBrastel2PlayerControlScriptData* playerOf(IScriptEnvironment* playerEnvironment);
    // The game environment's parameter "playerControlScriptEnvironment".
    static IScriptEnvironment* playerEnvironmentOf(IScriptEnvironment* gameEnvironment);
    // The difficulty of the game environment's "profile", 0 to 3 (0 without a profile).
    static int8_t difficultyOf(IScriptEnvironment* gameEnvironment);
    // The game environment's parameter "captureArea".
    static ICaptureArea* captureAreaOf(IScriptEnvironment* gameEnvironment);
    // A named call to the level's level-rules script component.
    static void reportToLevel(ILevel* level, const char* name, const char* text);
    // The same with the position as "%f, %f".
    static void reportPosition(ILevel* level, const char* name, float x, float y);

    // ---- difficulty ----
    // Projectile and dragon speeds: 0.5, 0.7, 0.9, 1.0 (a difficulty outside 0 to 3 is taken
    // as the nearest one).
    static float speedFactor(int difficulty);
    // 0.8, 0.4, 0.2, 0.0 seconds.
    static float shortestShootingInterval(int difficulty);
    // From the difficulty's shortest interval to 5.9 s in steps of 0.1 s.
    static float drawShootingInterval(int difficulty);

    // ---- the frame ----
    // True while the level fades its objects in or out: nothing else of the actor runs. The
    // object's alpha goes to *alpha, or -1 when the fade has no length.
    static bool levelObjectsFading(const tBrastel2GameScriptData* game, float* alpha);
    // The same for an actor that only fades its object's colour then: true while the fade runs.
    static bool fadingWithLevel(const tBrastel2GameScriptData* game, IObject* object);
    // The same for an actor that fades the alpha of its objects alone (a NULL one is passed over).
    static bool fadingWithLevel(const tBrastel2GameScriptData* game, std::initializer_list<IObject*> objects);
    // The level's call "prepareForFadeIn", made before it fades its objects in: the objects start
    // transparent. True when the call was that one.
    static bool preparedForFadeIn(const char* name, std::initializer_list<IObject*> objects);
    // The timer gains dt; answers how many frames of 1 / fps it holds, at most limit, and takes
    // them from the timer. A rate of 0 or less (or NaN) never advances.
    static uint32_t framesDue(float& timer, float fps, float dt, uint32_t limit = MOST_FRAMES_PER_STEP);
    // Shows frame f of a sheet of frames w x h texels, perRow a row, on a texture tw x th. A
    // sheet without a row length is taken as one frame a row, one without a texture size shows
    // the first frame.
    static void showFrame(cUvData* uvData, uint32_t frame, uint32_t perRow, uint32_t w, uint32_t h, uint32_t tw,
                          uint32_t th);

    // ---- hit and capture tests ----
    struct tCircle {
        glm::vec4 centre;
        float radius;
    };
    // Whether the player may be hurt: neither invulnerable nor just revived.
    static bool isVulnerable(const tBrastel2PlayerControlScriptData* player);
    // The capture-line hit test: with a vulnerable player drawing a line, the first circle
    // (segment by segment, circle by circle) that comes within its radius of the line sets the
    // player's collidedWithEnemy. Answers that circle's index, or -1.
    static int hitCaptureLine(tBrastel2PlayerControlScriptData* player, const tCircle* circles, int n);
    // The capture test on a polygon: the point inside, or within the radius of one of its
    // segments (a polygon of fewer than 2 points has none).
    static bool isCapturedBy(const glm::vec4* polygon, uint32_t n, float x, float y, float radius);
    // The same on the capture area's newest captured polygon; false without one.
    static bool isCapturedNow(ICaptureArea* area, float x, float y, float radius);
    // Within the radius of one of the segments 1 to n-1 of the points.
    static bool isNearSegments(const glm::vec4* points, uint32_t n, const glm::vec4& point, float radius);
    static bool isNearLevelEdge(ICaptureArea* area, const glm::vec4& point, float radius);
    // Inside any of the n polygons (no axis-aligned shortcut).
    static bool isInAnyPolygon(glm::vec4* const* polygons, const uint32_t* counts, uint32_t n, const glm::vec4& point);
    // The same, or within the radius of one of their segments.
    static bool isInOrNearAnyPolygon(glm::vec4* const* polygons, const uint32_t* counts, uint32_t n,
                                     const glm::vec4& point, float radius);
    // Whether a closed gate ("brastel2GateScript", then "brastel2GateDarkScript") answers 1 to
    // "isGateInTheWay" for the point and radius. askAll asks every gate (stops at the first 1
    // otherwise).
    static bool isGateInTheWay(ILevel* level, float x, float y, float radius, bool askAll = false);

    // ---- angles ----
    // The angle of a direction from its cosine and sine: arccos of the cosine (clamped; NaN
    // taken as -1), mirrored to 2 pi minus it when the sine is negative.
    static float headingOf(float cosine, float sine);
    // The unit vector of (x, y); quiet NaN components for a zero vector, which headingOf turns
    // into pi and the steering compares quietly (no turn), so that nothing traps under -report.
    static glm::vec2 directionOf(float x, float y);
    // The unit vector of (x, y); zero for a zero vector (never NaN: it moves things).
    static glm::vec2 unitOrZero(float x, float y);
    // One turning step of a shooter whose shooting direction is rotation + pi/2, towards the
    // unit direction n: answers true, leaving the rotation as it is, when that direction points
    // along n within this frame's step (it fires now); otherwise turns by speed x dt towards n.
    static bool turnTowards(float& rotation, float speed, float dt, glm::vec2 n);

    // ---- objects ----
    static IObject* createInstance(ILevel* level, const char* file, const char* name);
    // An instance of the template with a parent (a child of its object tree), or NULL.
    static IObject* createChild(ILevel* level, const char* file, const char* name, IObject* parent);
    static void deleteInstance(ILevel* level, IObject*& object);
    static void showObject(ILevel* level, IObject* object, bool shown);
    static IScriptComponent* scriptComponentOf(IObject* object);
    // Whether texture 0 of the object's material exists (reported as "material->getTextureNumber()
    // > 0" when it does not).
    static bool assertTexture(IObject* object);

    // ---- sounds (silent without a sound system) ----
    static ISoundInstance* createSound(const char* cue);
    static void releaseSound(ISoundInstance*& instance);
    static void playCue(const char* cue);
    static void playOnce(ISoundInstance* instance);
    static void playLooping(ISoundInstance* instance);
    // Pauses a playing instance.
    static void pauseSound(ISoundInstance* instance);
    // Starts a stopped instance looping and resumes a paused one.
    static void resumeLooping(ISoundInstance* instance);
    // Resumes a paused instance.
    static void resumeSound(ISoundInstance* instance);
    static void stopSound(ISoundInstance* instance);

    // ---- configuration ----
    using cConfig = cCastleConfig;

protected:
    const char* structName;
};

// ---- links ----

// The link to the level rules of an actor that needs no player. False (asserted) when it has no
// object: it then stays out of play.
template <class T> bool linkToRules(T* stmp)
{
    stmp->gameScriptEnvironment = cBrastel2ActorScript::levelScriptEnvironment(stmp->level);
    return KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL");
}

// The links an actor takes at init: the level rules, the player and the profile's difficulty.
// False (asserted) when the actor has no object: it then stays out of play.
template <class T> bool linkToLevel(T* stmp)
{
    stmp->gameScriptEnvironment = cBrastel2ActorScript::levelScriptEnvironment(stmp->level);
    stmp->playerScriptEnvironment = cBrastel2ActorScript::playerEnvironmentOf(stmp->gameScriptEnvironment);
    stmp->difficulty = cBrastel2ActorScript::difficultyOf(stmp->gameScriptEnvironment);
    return KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL");
}

// ---- the shared capture test and sprite sizes ----

// Whether a named call is the capture test the level rules send after every capture.
inline bool isCaptureCall(const char* name)
{
    return name && std::strcmp(name, "handlePlayerCapture") == 0;
}

// The capture test of an actor standing at *at: a standing actor inside the newest captured
// polygon, or within its radius of it, falls (active 0). True when it fell now; the caller then
// tells the level rules in its own words.
template <class T> bool fallsToCapture(T* stmp, IScriptEnvironment* gameEnvironment, const float* at)
{
    if (!stmp || !stmp->active ||
        !cBrastel2ActorScript::isCapturedNow(cBrastel2ActorScript::captureAreaOf(gameEnvironment), at[0], at[1],
                                             stmp->radius))
        return false;
    stmp->active = 0;
    return true;
}

// The same for an actor standing at its member position, which tells the level rules of its
// fall by the message with that position ("%f, %f"). Takes a NULL block quietly.
template <class T>
void reportCapture(T* stmp, IScriptEnvironment* T::*gameEnvironment, float (T::*position)[3], const char* message)
{
    if (stmp && fallsToCapture(stmp, stmp->*gameEnvironment, stmp->*position))
        cBrastel2ActorScript::reportPosition(stmp->level, message, (stmp->*position)[0], (stmp->*position)[1]);
}

// The object's sprite sheet sizes into an actor's members, whatever their widths.
template <class TT, class TF>
void takeSpriteSize(IObject* object, TT& textureWidth, TT& textureHeight, TF& width, TF& height)
{
    tSpriteSize size;
    readSpriteSize(object, size);
    textureWidth = static_cast<TT>(size.textureWidth);
    textureHeight = static_cast<TT>(size.textureHeight);
    width = static_cast<TF>(size.width);
    height = static_cast<TF>(size.height);
}

// Follows active from frame to frame: an actor put back in play shows again; true on the frame
// it has just left play (the caller shows how it goes).
template <class T> bool leftPlayNow(T* stmp)
{
    if (stmp->active == stmp->lastActive)
        return false;
    stmp->lastActive = stmp->active;
    if (!stmp->active)
        return true;
    cBrastel2ActorScript::showObject(stmp->level, stmp->object, true);
    return false;
}

// The body's looping frames of a living actor, not while time stands still (see
// castleStepBodySheet).
template <class T> void stepBodySheet(T* stmp, float dt)
{
    const uint8_t* timeStopped = parameterOf<uint8_t>(stmp->gameScriptEnvironment, "timeStopped");
    if (stmp->active && !(timeStopped && *timeStopped))
        castleStepBodySheet(stmp, dt);
}

// ---- the death of an enemy (zombie, patrol, blood bat, Letsarb, dragons) ----
// Each enemy keeps one instance of the death animation, hidden until it dies; its members are
// named alike in every block, in types that differ, so these take the block as it is.

// Creates the death-animation instance, hidden, with a frame record and its sizes.
template <class T> void createDeathAnimation(T* stmp, const char* name)
{
    stmp->deathAnimationObj = cBrastel2ActorScript::createInstance(stmp->level, cBrastel2ActorScript::DEATH_ANIMATION_FILE, name);
    if (!stmp->deathAnimationObj)
        return;
    cBrastel2ActorScript::showObject(stmp->level, stmp->deathAnimationObj, false);
    stmp->deathAnimationUvData = attachUvData(stmp->deathAnimationObj);
    takeSpriteSize(stmp->deathAnimationObj, stmp->deathAnimationTextureWidth, stmp->deathAnimationTextureHeight,
                   stmp->deathAnimationWidth, stmp->deathAnimationHeight);
}

// The body goes, the death animation shows where it stood and starts over.
template <class T> void startDeathAnimation(T* stmp)
{
    cBrastel2ActorScript::showObject(stmp->level, stmp->object, false);
    cBrastel2ActorScript::showObject(stmp->level, stmp->deathAnimationObj, true);
    placeObject(stmp->deathAnimationObj, stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2]);
    stmp->animationTimer = 0.0f;
}

// Plays the death sheet once: after the last of count frames the instance hides. With no frames
// it stays shown on the first.
template <class T> void stepDeathAnimation(T* stmp, uint32_t count, uint32_t perRow, float dt)
{
    if (castleStepSheetOnce(stmp->deathAnimationActiveFrameId, stmp->animationTimer, stmp->deathAnimationFps, count, dt,
                            {stmp->deathAnimationUvData, perRow, stmp->deathAnimationWidth, stmp->deathAnimationHeight,
                             stmp->deathAnimationTextureWidth, stmp->deathAnimationTextureHeight}))
        cBrastel2ActorScript::showObject(stmp->level, stmp->deathAnimationObj, false);
}

// Kill: the frame record back from the instance and the instance out of the level.
template <class T> void killDeathAnimation(T* stmp)
{
    detachUvData(stmp->deathAnimationObj, stmp->deathAnimationUvData);
    cBrastel2ActorScript::deleteInstance(stmp->level, stmp->deathAnimationObj);
}

// Kill of an enemy whose transform writes its position into objectPos: that link, the body's
// frame record and the death animation.
template <class T> void killEnemyBody(T* stmp)
{
    if (cTransform* transform = stmp->object ? stmp->object->getTransform() : nullptr)
        transform->unRegisterUpdatePointer(stmp->objectPos);
    detachUvData(stmp->object, stmp->uvData);
    if (stmp->deathAnimationObj)
        killDeathAnimation(stmp);
}
