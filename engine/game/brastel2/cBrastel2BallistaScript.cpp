/*
 * Runs a ballista that loads frame by frame, turns towards the player, shoots one arrow at a time
 * and shows an explosion once it leaves play. All state lives in the data block that dataOf
 * fetches from the script environment, so the methods share nothing else. init fills the block and
 * creates the arrow, the explosion and the sounds, and kill gives them back. In between, step
 * moves the arrow first, then aims, then loads, and last tests the arrow against the capture line.
 */
#include "engine/game/brastel2/cBrastel2BallistaScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"
#include "engine/game/common/ICaptureArea.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Names the struct at registration, in the script's constructor and in the block lookup, so all
// three have to use this one constant.
constexpr const char* BRASTEL2_BALLISTA_STRUCT_NAME = "cBrastel2BallistaScriptNativeStruct";

} // namespace

// Each entry pairs a field with its type written as text, so a field that changes its type needs
// its text changed here too.
cBrastel2BallistaScriptNativeStruct::cBrastel2BallistaScriptNativeStruct()
    : NativeStruct(BRASTEL2_BALLISTA_STRUCT_NAME, sizeof(tBrastel2BallistaScriptData))
{
    using T = tBrastel2BallistaScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, canBeTargeted, "int8");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, rotation, "float");
    NATIVE_STRUCT_MEMBER(T, rotationSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, shootingInterval, "float");
    NATIVE_STRUCT_MEMBER(T, firingSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, turningSound, "ISoundInstance*");
    NATIVE_STRUCT_MEMBER(T, explosionObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, explosionTimer, "float");
    NATIVE_STRUCT_MEMBER(T, explosionUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, explosionFps, "float");
    NATIVE_STRUCT_MEMBER(T, explosionWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, explosionHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, explosionTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, explosionTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, explosionFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, explosionFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeExplosionFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, arrowActive, "uint8");
    NATIVE_STRUCT_MEMBER(T, arrowObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, arrowPosX, "float");
    NATIVE_STRUCT_MEMBER(T, arrowPosY, "float");
    NATIVE_STRUCT_MEMBER(T, arrowRot, "float");
    NATIVE_STRUCT_MEMBER(T, arrowSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, arrowRadius, "float");
    addTailPadding();
}

cBrastel2BallistaScript::cBrastel2BallistaScript() : cBrastel2ActorScript(BRASTEL2_BALLISTA_STRUCT_NAME) {}

cBrastel2BallistaScript::tData* cBrastel2BallistaScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_BALLISTA_STRUCT_NAME);
}

// The second argument of each getter is the fallback value. The arrow speed is scaled by the
// difficulty, which therefore has to be set before this call.
void cBrastel2BallistaScript::readConfig(tData* stmp)
{
    cConfig config("ini/config/ballista.ini");
    stmp->radius = config.getFloat("radius", 19.0f);
    stmp->rotationSpeed = config.getFloat("rotationSpeed", 2.0f);
    stmp->arrowSpeed = config.getFloat("arrowSpeed", 250.0f) * speedFactor(stmp->difficulty);
    stmp->arrowRadius = config.getFloat("arrowRadius", 6.0f);
    stmp->shootingInterval = config.getFloat("shootingInterval", 4.0f);
    stmp->explosionFps = config.getFloat("explosionFps", 25.0f);
    stmp->explosionFramesX = config.getByte("explosionFramesX", 4);
    stmp->explosionFramesY = config.getByte("explosionFramesY", 4);
    stmp->animationFramesX = config.getByte("animationFramesX", 0);
    stmp->animationFramesY = config.getByte("animationFramesY", 0);
}

bool cBrastel2BallistaScript::isLoaded(const tData* stmp)
{
    // Loaded means the last frame is reached: a 4 x 2 sheet has 8 frames and is ready at frame 7.
    // With a count of 0 the test can't succeed, because the left side is at least 1.
    const uint32_t count = stmp->animationFramesX * stmp->animationFramesY;
    return stmp->activeFrameId + 1u == count;
}

void cBrastel2BallistaScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!linkToLevel(stmp))
        return;
    showObject(stmp->level, stmp->object, true);
    stmp->rotation = headingOf(stmp->initRotation[0], stmp->initRotation[1]);
    const float x = stmp->initPosition[0];
    const float y = stmp->initPosition[1];
    // The starting height is overwritten with the fixed layer, and the arrow and the collision
    // circles later take their height from this field.
    stmp->initPosition[2] = BALLISTA_Z;
    placeObject(stmp->object, x, y, BALLISTA_Z);

    stmp->uvData = attachUvData(stmp->object);
    assertTexture(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);

    // The arrow object is created once and reused for every shot; it stays hidden until one is in
    // flight.
    stmp->arrowObject = createInstance(stmp->level, "/Common/ballista/ballista_arrow.kvo", "arrow");
    showObject(stmp->level, stmp->arrowObject, false);
    stmp->firingSound = createSound("ballista_shoot");
    stmp->turningSound = createSound("ballista_turn");

    stmp->explosionObject = createInstance(stmp->level, "/Common/ballista/ballista_explosion.kvo", "ballista_explosion");
    if (stmp->explosionObject) {
        showObject(stmp->level, stmp->explosionObject, false);
        stmp->explosionUvData = attachUvData(stmp->explosionObject);
        placeObject(stmp->explosionObject, x, y, BALLISTA_Z);
        takeSpriteSize(stmp->explosionObject, stmp->explosionTextureWidth, stmp->explosionTextureHeight,
                       stmp->explosionWidth, stmp->explosionHeight);
    }

    // Has to come before the loading rate below, which is worked out from the frame counts and the
    // interval read here. 4 x 2 frames and an interval of 4 seconds give 2 frames per second.
    readConfig(stmp);
    stmp->canBeTargeted = 1;
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->explosionTimer = 0.0f;
    stmp->arrowActive = 0;
    stmp->activeFrameId = 0;
    // With no loading frames the rate is 0 and the ballista never loads.
    stmp->animationFps = stmp->shootingInterval > 0.0f
                             ? static_cast<float>(stmp->animationFramesX * stmp->animationFramesY) / stmp->shootingInterval
                             : 0.0f;
    turnObject(stmp->object, stmp->rotation);
}

void cBrastel2BallistaScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    // Stands ahead of the early returns so that the turning sound also falls silent in a paused
    // game. stepAiming resumes it when the ballista turns again.
    if (game->timeStopped || game->paused)
        pauseSound(stmp->turningSound);
    if (fadingWithLevel(game, stmp->object))
        return;
    const float dt = frameSeconds();
    // Swaps the ballista for its explosion, rewound to the first picture and turned to the heading
    // the ballista had last.
    if (leftPlayNow(stmp)) {
        showObject(stmp->level, stmp->object, false);
        stopSound(stmp->turningSound);
        stmp->activeExplosionFrameId = 0;
        setUvOffset(stmp->explosionUvData, 0.0f, 0.0f);
        showObject(stmp->level, stmp->explosionObject, true);
        turnObject(stmp->explosionObject, stmp->rotation);
        playCue("ballista_destroyed");
    }
    // Comes before the pause check, so the explosion keeps playing while the game is paused.
    if (!stmp->active) {
        // The explosion plays once and keeps its last picture.
        castleStepSheetOnce(stmp->activeExplosionFrameId, stmp->explosionTimer, stmp->explosionFps,
                            stmp->explosionFramesX * stmp->explosionFramesY, dt,
                            {stmp->explosionUvData, stmp->explosionFramesX, stmp->explosionWidth, stmp->explosionHeight,
                             stmp->explosionTextureWidth, stmp->explosionTextureHeight});
    }
    // Only a pause ends the step here. Stopped time is left to the three calls below, which each
    // check it themselves.
    if (game->paused)
        return;
    // Doesn't depend on the ballista being active, so an arrow already in the air flies on after
    // the ballista is gone.
    stepArrow(stmp, game, dt);
    tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    stepAiming(stmp, game, player, dt);
    stepLoading(stmp, game, dt);

    // Holds the ballista, if active, and then the arrow, if flying. The arrow's index is thus 1
    // beside an active ballista and 0 without one, which is why it is remembered instead of
    // assumed.
    tCircle circles[2];
    int n = 0;
    int arrow = -1;
    if (stmp->active)
        circles[n++] = {glm::vec4(stmp->initPosition[0], stmp->initPosition[1], stmp->initPosition[2], 0.0f), stmp->radius};
    // The circle is centred on the tip, ARROW_TIP ahead of the arrow's own position, since the tip
    // is what meets the line.
    if (stmp->arrowObject && stmp->arrowActive) {
        arrow = n;
        circles[n++] = {glm::vec4(stmp->arrowPosX + ARROW_TIP * std::cos(stmp->arrowRot),
                                  stmp->arrowPosY + ARROW_TIP * std::sin(stmp->arrowRot), stmp->initPosition[2] + 0.5f,
                                  0.0f),
                        stmp->arrowRadius};
    }
    // Only a hit on the arrow's own circle removes the arrow; a result naming the ballista's
    // circle changes nothing here.
    if (arrow >= 0 && hitCaptureLine(player, circles, n) == arrow) {
        stmp->arrowActive = 0;
        showObject(stmp->level, stmp->arrowObject, false);
    }
}

void cBrastel2BallistaScript::stepLoading(tData* stmp, const tBrastel2GameScriptData* game, float dt)
{
    // Loading goes on while an arrow is flying and while towerStop is set; only stopped time or a
    // captured ballista halts it.
    const uint32_t count = stmp->animationFramesX * stmp->animationFramesY;
    if (!stmp->active || game->timeStopped || stmp->activeFrameId + 1u >= count)
        return;
    // The last argument is the number of frames still to go: with 8 frames and frame 5 showing it
    // is 2. The check above keeps this unsigned subtraction from wrapping below zero.
    const uint32_t due = framesDue(stmp->animationTimer, stmp->animationFps, dt, count - 1u - stmp->activeFrameId);
    if (due == 0)
        return;
    stmp->activeFrameId = static_cast<uint8_t>(stmp->activeFrameId + due);
    showFrame(stmp->uvData, stmp->activeFrameId, stmp->animationFramesX, stmp->width, stmp->height, stmp->textureWidth,
              stmp->textureHeight);
}

void cBrastel2BallistaScript::stepAiming(tData* stmp, const tBrastel2GameScriptData* game,
                                         const tBrastel2PlayerControlScriptData* player, float dt)
{
    // A shot needs both a full load and no arrow in flight, so a long flight can delay the next
    // shot beyond the loading time.
    if (!stmp->active || game->towerStop || game->timeStopped || stmp->arrowActive || !isLoaded(stmp) || !player)
        return;
    resumeLooping(stmp->turningSound);
    const glm::vec2 n =
        directionOf(player->objectPos[0] - stmp->initPosition[0], player->objectPos[1] - stmp->initPosition[1]);
    // turnTowards changes the rotation in place, and the shot leaves in the frame in which it
    // returns true.
    if (turnTowards(stmp->rotation, stmp->rotationSpeed, dt, n)) {
        // Rebuilt from cosine and sine, so angles a full turn apart end up as the same heading.
        stmp->rotation = headingOf(std::cos(stmp->rotation), std::sin(stmp->rotation));
        playOnce(stmp->firingSound);
        stmp->arrowActive = 1;
        stmp->arrowPosX = stmp->initPosition[0];
        stmp->arrowPosY = stmp->initPosition[1];
        // The flight angle is a quarter turn ahead of the sprite's rotation. A rotation of 0 gives
        // the direction (0, 1), so the arrow flies towards larger y while its picture keeps
        // rotation 0.
        stmp->arrowRot = stmp->rotation + HALF_PI;
        turnObject(stmp->arrowObject, stmp->rotation);
        // Sends the ballista back to the start of loading; stepLoading runs later in the same step
        // and already counts this frame's time.
        stmp->activeFrameId = 0;
        stmp->animationTimer = 0.0f;
        // The offset is one sprite width as a fraction of the texture, for example 64 / 512 =
        // 0.125. A texture width of 0 gives 0 and avoids the division.
        setUvOffset(stmp->uvData, stmp->textureWidth ? static_cast<float>(stmp->width) / stmp->textureWidth : 0.0f, 0.0f);
        stopSound(stmp->turningSound);
    }
    turnObject(stmp->object, stmp->rotation);
}

void cBrastel2BallistaScript::stepArrow(tData* stmp, const tBrastel2GameScriptData* game, float dt)
{
    // A frozen arrow keeps its place and stays visible, while an inactive one is hidden.
    if (!stmp->arrowActive || game->timeStopped || game->towerStop) {
        showObject(stmp->level, stmp->arrowObject, stmp->arrowActive != 0);
        return;
    }
    ICaptureArea* area = game->captureArea;
    const glm::vec2 d = unitOrZero(std::cos(stmp->arrowRot), std::sin(stmp->arrowRot));
    glm::vec4 p(stmp->arrowPosX, stmp->arrowPosY, stmp->initPosition[2] + 0.5f, 0.0f);
    // In parts, so a long frame cannot carry the tip across the level edge.
    for (float remaining = dt; remaining > 0.0f && stmp->arrowActive;) {
        // A frame of 2.5 times LONGEST_SUB_STEP is walked as two full parts and a half one, and
        // the loop ends early once the arrow is spent.
        const float s = std::min(remaining, LONGEST_SUB_STEP);
        p.x += d.x * stmp->arrowSpeed * s;
        p.y += d.y * stmp->arrowSpeed * s;
        const glm::vec4 tip(p.x + ARROW_TIP * d.x, p.y + ARROW_TIP * d.y, p.z, 0.0f);
        // The tip is tested, not the arrow's position. The field limits are strict, so a tip
        // exactly on the border is still inside.
        if (isNearLevelEdge(area, tip, stmp->arrowRadius) || tip.x < 0.0f || tip.x > FIELD_WIDTH || tip.y < 0.0f ||
            tip.y > FIELD_HEIGHT)
            stmp->arrowActive = 0;
        remaining -= s;
    }
    stmp->arrowPosX = p.x;
    stmp->arrowPosY = p.y;
    if (stmp->arrowActive)
        placeObject(stmp->arrowObject, p.x, p.y, p.z);
    showObject(stmp->level, stmp->arrowObject, stmp->arrowActive != 0);
}

// Returns 1 for a capture call and 0 for every other name, which is left unhandled.
int cBrastel2BallistaScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    if (!isCaptureCall(name))
        return 0;
    // The member pointers tell the shared helper where this struct keeps its game script and its
    // position.
    reportCapture(dataOf(environment), &tData::gameScriptEnvironment, &tData::initPosition, "ballistaCapturedAtPosition");
    return 1;
}

void cBrastel2BallistaScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // The UV data is detached while the explosion object still exists, so this has to precede the
    // deletion below. Only the two instances made in init are deleted; the ballista's own object
    // is left alone.
    detachUvData(stmp->object, stmp->uvData);
    detachUvData(stmp->explosionObject, stmp->explosionUvData);
    deleteInstance(stmp->level, stmp->explosionObject);
    deleteInstance(stmp->level, stmp->arrowObject);
    releaseSound(stmp->firingSound);
    releaseSound(stmp->turningSound);
}
