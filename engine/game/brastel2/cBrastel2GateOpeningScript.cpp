/*
 * Plays the scene between the capture of a key and the opening of its gate. init places the
 * animation object and a key picture, both hidden; the gate then starts the scene through state,
 * and step calls stepScene until the state is finished. Two clocks run side by side there, both at
 * the rate animationFps: animationTimer drives the sprite frames, keyTimer the stages of the key.
 * The result goes back through doOpenPtr, a byte in the gate's own block that the gate's step
 * reads.
 */
#include "engine/game/brastel2/cBrastel2GateOpeningScript.h"

#include "engine/base/ILevel.h"
#include "engine/base/IObject.h"
#include "engine/base/cTransform.h"
#include "engine/game/common/castleScripts.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/kernelHelpers.h"

#include <cmath>
#include <cstddef>

namespace {

constexpr const char* BRASTEL2_GATE_OPENING_STRUCT_NAME = "cBrastel2GateOpeningScriptNativeStruct";

// The key picture turned about y (its fading quarter turn).
void turnAboutY(IObject* object, float angle)
{
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!transform)
        return;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // At angle 0 these rows are the identity. At a quarter turn c is 0, so the picture's width
    // lies wholly along z.
    const glm::vec4 rows[3] = {glm::vec4(c, 0.0f, -s, 0.0f), glm::vec4(0.0f, 1.0f, 0.0f, 0.0f),
                               glm::vec4(s, 0.0f, c, 0.0f)};
    transform->setRotationMatrix(rows);
}

} // namespace

cBrastel2GateOpeningScriptNativeStruct::cBrastel2GateOpeningScriptNativeStruct()
    : NativeStruct(BRASTEL2_GATE_OPENING_STRUCT_NAME, sizeof(tBrastel2GateOpeningScriptData))
{
    using T = tBrastel2GateOpeningScriptData;
    NATIVE_STRUCT_MEMBER(T, level, "ILevel*");
    NATIVE_STRUCT_MEMBER(T, object, "IObject*");
    NATIVE_STRUCT_MEMBER(T, keyObject, "IObject*");
    NATIVE_STRUCT_MEMBER(T, triggerObj, "IObject*");
    NATIVE_STRUCT_MEMBER(T, uvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, keyUvData, "cUvData*");
    NATIVE_STRUCT_MEMBER(T, animationTimer, "float");
    NATIVE_STRUCT_MEMBER(T, animationFps, "float");
    NATIVE_STRUCT_MEMBER(T, keyTimer, "float");
    NATIVE_STRUCT_MEMBER(T, gatePos, "float[2]");
    NATIVE_STRUCT_MEMBER(T, doOpenPtr, "uint8*");
    NATIVE_STRUCT_MEMBER(T, textureWidth, "uint16");
    NATIVE_STRUCT_MEMBER(T, textureHeight, "uint16");
    NATIVE_STRUCT_MEMBER(T, width, "uint8");
    NATIVE_STRUCT_MEMBER(T, height, "uint8");
    NATIVE_STRUCT_MEMBER(T, framesTotal, "uint8");
    NATIVE_STRUCT_MEMBER(T, framesPerLine, "uint8");
    NATIVE_STRUCT_MEMBER(T, activeFrameId, "uint8");
    NATIVE_STRUCT_MEMBER(T, state, "uint8");
    NATIVE_STRUCT_MEMBER(T, orientation, "uint8");
    NATIVE_STRUCT_MEMBER(T, gateId, "uint8");
    // The last members are single bytes, so the struct can end in padding: with 8-byte pointers
    // they stop at byte 92 while its size is 96.
    addTailPadding();
}

cBrastel2GateOpeningScript::cBrastel2GateOpeningScript() : cBrastel2ActorScript(BRASTEL2_GATE_OPENING_STRUCT_NAME) {}

cBrastel2GateOpeningScript::tData* cBrastel2GateOpeningScript::dataOf(IScriptEnvironment* environment)
{
    return blockOf<tData>(environment, BRASTEL2_GATE_OPENING_STRUCT_NAME);
}

float cBrastel2GateOpeningScript::ease(float x)
{
    // A NaN counts as 1 and the rest is clamped, so the result stays within 0 to 1: x = 0.5 gives
    // 0.75, a negative x or a NaN gives 0, and an x above 1 gives 1.
    const float c = std::isnan(1.0f - x) ? 1.0f : clampFloat(1.0f - x, 0.0f, 1.0f);
    return 1.0f - c * c;
}

void cBrastel2GateOpeningScript::init(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp || !KV_ASSERT_AS(GAME, stmp->object != nullptr, "stmp->object != NULL"))
        return;
    showObject(stmp->level, stmp->object, false);
    stmp->uvData = attachUvData(stmp->object);
    takeSpriteSize(stmp->object, stmp->textureWidth, stmp->textureHeight, stmp->width, stmp->height);
    assertTexture(stmp->object);
    // gatePos, orientation and gateId are read only in init, so the gate has to fill them before
    // it runs. triggerObj and doOpenPtr are first used when the scene plays.
    placeObject(stmp->object, stmp->gatePos[0], stmp->gatePos[1], OPENING_Z);
    if (stmp->orientation == 1)
        turnObject(stmp->object, HALF_PI);

    // This instance belongs to the scene, and kill deletes it again; object and triggerObj are not
    // deleted there.
    stmp->keyObject = createInstance(stmp->level, "/Common/key/gateKey", nullptr);
    if (stmp->keyObject) {
        showObject(stmp->level, stmp->keyObject, false);
        stmp->keyUvData = attachUvData(stmp->keyObject);
        // Eight key pictures side by side.
        setUvOffset(stmp->keyUvData, stmp->gateId * 0.125f, 0.0f);
        placeObject(stmp->keyObject, stmp->gatePos[0], stmp->gatePos[1], KEY_Z);
    }
    cConfig config("ini/config/gateOpening.ini");
    stmp->framesTotal = config.getByte("framesTotal", 0);
    stmp->framesPerLine = config.getByte("framesPerLine", 0);
    stmp->animationFps = static_cast<float>(config.getByte("animationFps", 0));
}

void cBrastel2GateOpeningScript::step(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    // Idle and finished lie outside this range, so neither timer advances before the scene starts
    // or after it ends.
    if (stmp && stmp->state >= tData::STATE_START && stmp->state <= tData::STATE_KEY_TURN)
        stepScene(stmp, frameSeconds());
}

void cBrastel2GateOpeningScript::stepScene(tData* stmp, float dt)
{
    // The animation object runs its frames 1 to framesTotal once, apart from the stages.
    if (stmp->activeFrameId <= stmp->framesTotal) {
        // The limit includes the increment that passes framesTotal: with 12 frames in all and
        // frame 10 showing, at most 3 are due, namely 11, 12 and then 13, which hides the object
        // and keeps this block from running again.
        const uint32_t due = framesDue(stmp->animationTimer, stmp->animationFps, dt,
                                       static_cast<uint32_t>(stmp->framesTotal - stmp->activeFrameId) + 1);
        for (uint32_t i = 0; i < due; ++i) {
            ++stmp->activeFrameId;
            showFrame(stmp->uvData, stmp->activeFrameId, stmp->framesPerLine, stmp->width, stmp->height,
                      stmp->textureWidth, stmp->textureHeight);
            if (stmp->activeFrameId > stmp->framesTotal) {
                showObject(stmp->level, stmp->object, false);
                break;
            }
        }
    }

    stmp->keyTimer += dt;
    // The start state has no step of its own: it becomes the key swap at once, so the index into
    // STAGE_FRAMES below runs from 1 to 3.
    if (stmp->state == tData::STATE_START) {
        showObject(stmp->level, stmp->object, true);
        showObject(stmp->level, stmp->keyObject, true);
        stmp->state = tData::STATE_KEY_SWAP;
    }
    // Without a rate a stage never ends.
    const float stage = STAGE_FRAMES[stmp->state - 1] / stmp->animationFps;
    if (stmp->keyTimer < stage) {
        // Halfway through the swap h is already 0.75: the trigger has grown to 2.875 at alpha
        // 0.25, and the key picture has shrunk from 3.5 to 1.625 at alpha 0.75. The pause draws
        // nothing and only waits.
        const float h = ease(stmp->keyTimer / stage);
        if (stmp->state == tData::STATE_KEY_SWAP) {
            const float grown = 1.0f + 2.5f * h;
            colourObject(stmp->triggerObj, 1.0f, 1.0f, 1.0f, 1.0f - h);
            turnObject(stmp->triggerObj, 0.0f, grown, grown);
            const float shrunk = 1.0f + 2.5f * (1.0f - h);
            colourObject(stmp->keyObject, 1.0f, 1.0f, 1.0f, h);
            turnObject(stmp->keyObject, 0.0f, shrunk, shrunk);
        } else if (stmp->state == tData::STATE_KEY_TURN) {
            colourObject(stmp->keyObject, 1.0f, 1.0f, 1.0f, 1.0f - h);
            turnAboutY(stmp->keyObject, h * HALF_PI);
        }
        return;
    }
    switch (stmp->state) {
    case tData::STATE_KEY_SWAP:
        // The drawing above stops short of the end of the stage, so the end values are set
        // outright here.
        showObject(stmp->level, stmp->triggerObj, false);
        colourObject(stmp->keyObject, 1.0f, 1.0f, 1.0f, 1.0f);
        turnObject(stmp->keyObject, 0.0f);
        stmp->state = tData::STATE_PAUSE;
        // Subtracting instead of clearing carries the surplus over: a swap of 0.65 seconds that
        // ends at 0.67 starts the pause at 0.02. One call ends at most one stage, so a very long
        // frame is worked off over the next steps.
        stmp->keyTimer -= stage;
        break;
    case tData::STATE_PAUSE:
        // Set as the key turn begins, not after it, so the gate can vanish while the key is still
        // fading.
        if (stmp->doOpenPtr)
            *stmp->doOpenPtr = 1;
        stmp->state = tData::STATE_KEY_TURN;
        stmp->keyTimer -= stage;
        break;
    default:
        stmp->state = tData::STATE_FINISHED;
        break;
    }
}

void cBrastel2GateOpeningScript::kill(IScriptEnvironment* environment)
{
    tData* stmp = dataOf(environment);
    if (!stmp)
        return;
    // The UV data is detached while its object still exists; deleting the key first would hand
    // detachUvData a dead pointer.
    detachUvData(stmp->object, stmp->uvData);
    if (stmp->keyObject) {
        detachUvData(stmp->keyObject, stmp->keyUvData);
        deleteInstance(stmp->level, stmp->keyObject);
    }
}
