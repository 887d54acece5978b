/*
 * Runs the green dragon, and the bone dragon through the same methods. A dragon's state lives in a
 * block inside its script environment; the script object keeps what tells the two kinds apart:
 * struct name, config file, report name and homing strength. init fills the block, then step flies
 * and animates the dragon and marks the player as hit when the dragon is near the line being
 * drawn. A capture arrives separately through callFunction, and step hides the caught dragon on a
 * later pass.
 */
#include "engine/game/brastel/cBrastelDragonGreenScript.h"

#include "engine/game/brastel/brastelActors.h"
#include "engine/game/brastel/cBrastelDragonBoneScript.h"

#include <cstring>

namespace {


constexpr const char* BRASTEL_DRAGON_GREEN_STRUCT_NAME = "cBrastelDragonGreenScriptNativeStruct";

} // namespace

// Describes the block member by member, in the order of the struct, with a type name for each. The
// struct and this list must change together. The bone dragon passes its own struct name but shares
// the layout and size.
cBrastelDragonGreenScriptNativeStruct::cBrastelDragonGreenScriptNativeStruct(const char* structName)
    : NativeStruct(structName, sizeof(tBrastelDragonGreenScriptData))
{
    using T = tBrastelDragonGreenScriptData;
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
    NATIVE_STRUCT_MEMBER(T, active, "int8");
    NATIVE_STRUCT_MEMBER(T, lastActive, "int8");
    NATIVE_STRUCT_MEMBER(T, difficulty, "int8");
    NATIVE_STRUCT_MEMBER(T, isMovingClockwise, "int8");
    // Five one-byte members come before it, so these three bytes round the run up to eight.
    NATIVE_STRUCT_MEMBER(T, padding, "char[3]");
    addTailPadding();
}

cBrastelDragonGreenScript::tData* cBrastelDragonGreenScript::dataOf(IScriptEnvironment* environment)
{
    // The leading :: reaches the free template; without it the name would find the member blockOf
    // of this class.
    return ::blockOf<tBrastelDragonGreenScriptData>(environment, BRASTEL_DRAGON_GREEN_STRUCT_NAME);
}

cBrastelDragonGreenScript::tData* cBrastelDragonBoneScript::dataOf(IScriptEnvironment* environment)
{
    return ::blockOf<tBrastelDragonGreenScriptData>(environment, "cBrastelDragonBoneScriptNativeStruct");
}

// Looks the block up under the name given at construction, so the shared methods work for a green
// and a bone dragon alike. The static dataOf methods are for callers that already know the kind.
cBrastelDragonGreenScript::tData* cBrastelDragonGreenScript::blockOf(IScriptEnvironment* environment) const
{
    return ::blockOf<tBrastelDragonGreenScriptData>(environment, structName);
}

float cBrastelDragonGreenScript::speedFactor(int32_t difficulty)
{
    return castleSpeedFactor(difficulty);
}

IScriptEnvironment* cBrastelDragonGreenScript::createEnvironment()
{
    return createNativeStructEnvironment(structName);
}

// Stops early if the block is absent or initBody fails, leaving the rest of the block as it was.
// The config is read after the fixed start values, so whatever it sets is not overwritten by them.
void cBrastelDragonGreenScript::init(IScriptEnvironment* environment)
{
    tBrastelDragonGreenScriptData* stmp = blockOf(environment);
    if (!stmp || !brastelActor::initBody(stmp))
        return;
    brastelActor::initSprite(stmp);
    stmp->active = 1;
    stmp->lastActive = 1;
    stmp->animationTimer = 0.0f;
    stmp->isMovingClockwise = static_cast<int8_t>(kvRand() % 2);
    stmp->canBeKilledByPowerup = 1;
    cCastleConfig config(configFile);
    brastelActor::readConfig(stmp, config);
    castleRandomBodyFrame(stmp);
}

void cBrastelDragonGreenScript::kill(IScriptEnvironment* environment)
{
    if (tBrastelDragonGreenScriptData* stmp = blockOf(environment))
        brastelActor::killBody(stmp);
}

void cBrastelDragonGreenScript::step(IScriptEnvironment* environment)
{
    tBrastelDragonGreenScriptData* stmp = blockOf(environment);
    if (!stmp)
        return;
    // Stands before the pause test, so a dragon caught just before a pause is still hidden.
    brastelActor::hideWhenCaught(stmp);
    const tBrastelGameScriptData* game = cBrastelGameScript::dataOf(stmp->gameScriptEnvironment);
    if (game && game->paused)
        return;
    const float dt = frameSeconds();
    brastelActor::fly(stmp, homing, dt);
    brastelActor::animate(stmp, dt);
    // Flight and animation have already run by now: without a vulnerable player the dragon keeps
    // moving and merely skips the line test.
    tBrastelPlayerControlScriptData* player = brastelActor::vulnerablePlayer(stmp->playerScriptEnvironment);
    if (!player || !stmp->active)
        return;
    const glm::vec4 at(stmp->objectPos[0], stmp->objectPos[1], stmp->objectPos[2], 0.0f);
    // Segments are numbered from 1: with three segments i takes 1, 2 and 3, and with none the loop
    // does not run. The first near segment settles it, since the result is a single flag.
    for (uint32_t i = 1; i <= brastelActor::lineSegments(player); ++i)
        if (brastelActor::lineSegmentNear(player, i, at, stmp->radius)) {
            player->collidedWithEnemy = 1;
            return;
        }
}

// Returns 1 once the capture test has run, whether or not the dragon was caught, and 0 for another
// name or a missing block. The parameters are ignored.
int cBrastelDragonGreenScript::callFunction(IScriptEnvironment* environment, const char* name, const char*)
{
    tBrastelDragonGreenScriptData* stmp = blockOf(environment);
    if (!stmp || !name || std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    brastelActor::testCapture(stmp, capturedCall);
    return 1;
}
