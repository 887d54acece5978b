/*
 * Runs the dragons that have no fireballs, once per frame and per environment. All state lives in
 * the environment's native block, so one script object can drive several dragons; the class itself
 * holds just a configuration path and a steering factor. init must link the block to its level
 * before anything else is filled in. After that step passes through fade, death, pause and flight
 * in that order, and handlePlayerCapture is how a capture reaches the dragon from outside.
 */
#include "engine/game/brastel2/cBrastel2DragonScript.h"

#include "engine/game/brastel2/cBrastel2PlayerControlScript.h"

#include <cstddef>
#include <cstring>

cBrastel2DragonScriptNativeStruct::cBrastel2DragonScriptNativeStruct(const char* structName)
    : NativeStruct(structName, sizeof(tBrastel2DragonScriptData))
{
    using T = tBrastel2DragonScriptData;
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, playerScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, speed, "float");
    NATIVE_STRUCT_MEMBER(T, radius, "float");
    NATIVE_STRUCT_MEMBER(T, objectPos, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, rot, "float");
    NATIVE_STRUCT_MEMBER(T, rotationSpeed, "float");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint16");
    NATIVE_STRUCT_MEMBER(T, height, "uint16");
    NATIVE_STRUCT_MEMBER(T, canBeKilledByPowerup, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesX, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFramesY, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationActiveFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationTextureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, deathAnimationFps, "float");
    NATIVE_STRUCT_MEMBER(T, deathAnimationUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, deathAnimationObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, isMovingClockwise, "int8");
    // With 8-byte pointers the four int8 members end at byte 180 and alignment rounds the struct
    // up to 184, so four bytes follow the last member.
    addTailPadding();
}

// The configuration path is kept as a pointer, not copied, so it must outlive the script; the
// subclasses pass string literals. A steering of 0 makes stepFlight circle even while the player
// draws.
cBrastel2DragonScript::cBrastel2DragonScript(const char* structName, const char* configFile, float steering)
    : cBrastel2ActorScript(structName), configFile(configFile), steering(steering)
{
}

cBrastel2DragonScript::tData* cBrastel2DragonScript::dataOf(IScriptEnvironment* environment) const
{
    return blockOf<tData>(environment, structName);
}

void cBrastel2DragonScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !brastel2dragon::initBody(stmp))
        return;
    // Sets active and lastActive both to 1, so stepDeath sees no change and starts no death on the
    // first frame.
    brastel2dragon::initBodyFrames(stmp, false);
    cConfig config(configFile);
    brastel2dragon::readConfig(stmp, config);
    castleRandomBodyFrame(stmp);
}

void cBrastel2DragonScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    // Without a block gameOf is handed null, which lets one test below cover both pointers.
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, stmp->object))
        return;
    const float dt = frameSeconds();
    // Comes before the pause test, so a death animation plays on while the game is paused.
    brastel2dragon::stepDeath(stmp, dt);
    if (game->paused)
        return;
    tBrastel2PlayerControlScriptData* player = playerOf(stmp->playerScriptEnvironment);
    // The line is tested after each sub-step, not just at the frame's end, so a long frame cannot
    // carry the dragon across it unnoticed. active is read anew each time.
    brastel2dragon::stepFlight(stmp, game, steering, dt, [stmp, player](const glm::vec4& p) {
        const tCircle body = {p, stmp->radius};
        if (stmp->active)
            hitCaptureLine(player, &body, 1);
    });
    stepBodySheet(stmp, dt);
}

int cBrastel2DragonScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    // Unknown or null names answer 0, which tells the caller that the script did not handle the
    // call.
    if (!name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    if (tData* stmp = dataOf(environment))
        brastel2dragon::handleCapture(stmp, capturedMessage(stmp));
    return 1;
}

void cBrastel2DragonScript::kill(IScriptEnvironment* environment)
{
    if (tData* stmp = dataOf(environment))
        killEnemyBody(stmp);
}
