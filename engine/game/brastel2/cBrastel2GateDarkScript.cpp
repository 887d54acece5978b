/*
 * Runs one animated gate from its placement to its opening. init snaps it to a quarter turn,
 * builds its blocking bounds, looks for the key with its number and makes an opening scene that
 * receives the address of doOpen. A capture opens nothing at once: the scene later writes 1
 * through that address, and the gate's next step sees the flag, clears isGateClosed and hides the
 * gate. From then on isGateClosed also ends the captures and the animation. The state lives in the
 * environment block, which init, step, callFunction and kill each fetch first.
 */
#include "engine/game/brastel2/cBrastel2GateDarkScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/game/brastel2/cBrastel2GameScript.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kvRandom.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace {

// The layout is registered and the block looked up in dataOf under this one name, so the two have
// to agree.
constexpr const char* BRASTEL2_GATE_DARK_STRUCT_NAME = "cBrastel2GateDarkScriptNativeStruct";

} // namespace

cBrastel2GateDarkScriptNativeStruct::cBrastel2GateDarkScriptNativeStruct()
    : NativeStruct(BRASTEL2_GATE_DARK_STRUCT_NAME, sizeof(tBrastel2GateDarkScriptData))
{
    using T = tBrastel2GateDarkScriptData;
    // The entries follow the declaration order of the struct, so a new field needs its entry at
    // the same place. The type is a plain string and may differ from the C++ type: gateBoundaries
    // is a glm::vec4* listed as "Vector3*".
    NATIVE_STRUCT_MEMBER(T, gameScriptEnvironment, "IScriptEnvironment*");
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, triggerObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, flashObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, triggerUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, initPosition, "float[3]");
    NATIVE_STRUCT_MEMBER(T, initRotation, "float[9]");
    NATIVE_STRUCT_MEMBER(T, triggerPosition, "float[2]");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint8");
    NATIVE_STRUCT_MEMBER(T, height, "uint8");
    NATIVE_STRUCT_MEMBER(T, isGateClosed, "uint8");
    NATIVE_STRUCT_MEMBER(T, totalAnimationFrames, "uint8");
    NATIVE_STRUCT_MEMBER(T, animationFramesPerLine, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, gateId, "uint8");
    NATIVE_STRUCT_MEMBER(T, doOpen, "uint8");
    NATIVE_STRUCT_MEMBER(T, gateBoundaries, "Vector3*");
    addTailPadding();
}

cBrastel2GateDarkScript::cBrastel2GateDarkScript() : cBrastel2ActorScript(BRASTEL2_GATE_DARK_STRUCT_NAME) {}

cBrastel2GateDarkScript::tData* cBrastel2GateDarkScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_GATE_DARK_STRUCT_NAME);
}

int cBrastel2GateDarkScript::quarterTurnsOf(float cosine, float sine)
{
    const float angle = headingOf(cosine, sine);
    // Adding an eighth of a turn before the cast cuts off the fraction rounds to the nearest
    // quarter: 1.5 radians gives 1.45 and so 1, while 6.2 gives 4.45 and so 4, a full turn that is
    // even like 0.
    return static_cast<int>((angle + 3.14159265f / 4.0f) * 2.0f / 3.14159265f);
}

void cBrastel2GateDarkScript::showFrame(tData* stmp)
{
    // Eight gate pictures in a 2 x 4 grid; the frames of one run along its row.
    const uint32_t perRow = std::max<uint32_t>(1, stmp->animationFramesPerLine);
    // perRow is at least 1, so the remainder is defined even when the setting is 0. With 4 frames
    // in a row, frame 5 takes column 1; for a width of 64 in a texture of 512 that is u = 0.125.
    const float u = stmp->textureWidth ? static_cast<float>((stmp->activeFrameId % perRow) * stmp->width) / stmp->textureWidth
                                       : 0.0f;
    // The gate number picks the cell: gate 5 is column 1 of row 2, which adds 0.5 to u and gives v
    // = 0.5.
    setUvOffset(stmp->uvData, u + (stmp->gateId % 2) * 0.5f, (stmp->gateId / 2) * 0.25f);
}

void cBrastel2GateDarkScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    if (!linkToRules(stmp))
        return;
    showObject(stmp->level, stmp->object, true);
    const float x = stmp->initPosition[0];
    const float y = stmp->initPosition[1];
    stmp->initPosition[2] = brastel2gate::GATE_Z;
    placeObject(stmp->object, x, y, brastel2gate::GATE_Z);
    const int quarters = quarterTurnsOf(stmp->initRotation[0], stmp->initRotation[1]);
    turnObject(stmp->object, static_cast<float>(quarters) * HALF_PI);
    const bool horizontal = quarters % 2 == 1;
    stmp->gateBoundaries = brastel2gate::makeBoundaries(x, y, horizontal);

    stmp->uvData = attachUvData(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    assertTexture(stmp->object);

    stmp->animationTimer = 0.0f;
    stmp->isGateClosed = 1;
    stmp->doOpen = 0;
    uint32_t number = 0;
    // Without a readable number no key is searched for, which is why callFunction tests triggerObj
    // before a capture.
    if (brastel2gate::readGateNumber(stmp->object, number))
        stmp->triggerObj = brastel2gate::findKey(stmp->level, number, stmp->triggerPosition, &stmp->triggerUvData);
    stmp->gateId = static_cast<uint8_t>(number);
    setUvOffset(stmp->uvData, (number % 2) * 0.5f, (number / 2) * 0.25f);
    // Has to follow the key search, since it passes gateId and triggerObj on. The address of
    // doOpen points into this block, so the block must stay in place for as long as the opening
    // may write to it.
    brastel2gate::makeOpening(stmp->level, stmp->flashObject, x, y, !horizontal, stmp->gateId, stmp->triggerObj,
                              &stmp->doOpen);

    cConfig config("ini/config/gateDark.ini");
    stmp->animationFramesPerLine = config.getByte("animationFramesPerLine", 0);
    stmp->totalAnimationFrames = config.getByte("totalAnimationFrames", 0);
    stmp->animationFps = config.getFloat("animationFps", 10.0f);
    // The remainder needs a total above 0. A missing setting leaves 0, and step then skips the
    // animation as well.
    if (stmp->totalAnimationFrames)
        stmp->activeFrameId = static_cast<uint8_t>(kvRand() % stmp->totalAnimationFrames);
}

void cBrastel2GateDarkScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    tBrastel2GameScriptData* game = gameOf(stmp ? stmp->gameScriptEnvironment : nullptr);
    if (!stmp || !game)
        return;
    if (fadingWithLevel(game, {stmp->object, stmp->triggerObj}))
        return;
    // Comes before the pause check, so a gate whose flag is set opens even while the game is
    // paused. Clearing isGateClosed makes this run once, although doOpen stays 1.
    if (stmp->isGateClosed && stmp->doOpen) {
        stmp->isGateClosed = 0;
        if (stmp->uvData)
            stmp->uvData->offset[1] += 0.5f;
        showObject(stmp->level, stmp->object, false);
    }
    if (game->paused || !stmp->isGateClosed || !stmp->totalAnimationFrames || !stmp->animationFramesPerLine)
        return;
    const uint32_t due = framesDue(stmp->animationTimer, stmp->animationFps, frameSeconds());
    // Several frames due at once are stepped through in turn, and the remainder wraps the number:
    // with 8 frames, 7 is followed by 0.
    for (uint32_t i = 0; i < due; ++i) {
        stmp->activeFrameId = static_cast<uint8_t>((stmp->activeFrameId + 1) % stmp->totalAnimationFrames);
        showFrame(stmp);
    }
}

int cBrastel2GateDarkScript::callFunction(IScriptEnvironment* environment, const char* name, const char* parameters)
{
    tData* stmp = dataOf(environment);
    if (!name || !stmp)
        return 0;
    if (std::strcmp(name, "isGateInTheWay") == 0)
        return brastel2gate::isInTheWay(stmp->gateBoundaries, stmp->isGateClosed != 0, parameters);
    if (preparedForFadeIn(name, {stmp->object, stmp->triggerObj}))
        return 1;
    if (std::strcmp(name, "handlePlayerCapture") != 0)
        return 0;
    // The cue plays only on a capture, but the answer is 1 either way. The gate goes on blocking
    // until step sees doOpen.
    if (stmp->isGateClosed && stmp->triggerObj &&
        brastel2gate::captureKey(stmp->level, stmp->gameScriptEnvironment, stmp->flashObject, stmp->triggerPosition))
        playCue("gate_dark");
    return 1;
}

void cBrastel2GateDarkScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    brastel2gate::killGateBody(stmp);
}
