/*
 * Names the predefined shader constants with the stage each belongs to, and tracks which constants
 * are waiting to be sent. The waiting ids form a stack in dirtyList, dirtyCount is its height, and
 * notQueued holds 0 for an id that is on it. markDirty and markAllUsedDirty push, popDirty takes
 * the latest id off. The flags and the stack have to change together, because the flag alone keeps
 * an id from being pushed twice.
 */
#include "engine/render/win32/dx9/cShaderConstantTable.h"

namespace {
constexpr tShaderConstantStage V = STAGE_VERTEX;
constexpr tShaderConstantStage P = STAGE_PIXEL;
constexpr tShaderConstantStage N = NO_UPLOAD;
} // namespace

// A row is found by its position alone, so inserting or removing one shifts all rows after it. Too
// many rows fail to compile, while too few leave null names at the end. The row with a null name
// holds its place ahead of the texture rows.
const tShaderConstantInfo SHADER_CONSTANTS[NUM_PREDEFINED_CONSTANTS] = {
    {"matView", V},
    {"light1Vector", V},
    {"light1Color", V},
    {"matWorldViewINV", V},
    {"camPos", V},
    {"matWorld", V},
    {"pointLight1Vector", V},
    {"pointLight2Vector", V},
    {"pointLight3Vector", V},
    {"pointLight1Energy", V},
    {"pointLight1Color", V},
    {"pointLight1Attenuation", V},
    {"pointLight2Energy", V},
    {"pointLight2Color", V},
    {"pointLight2Attenuation", V},
    {"pointLight3Energy", V},
    {"pointLight3Color", V},
    {"pointLight3Attenuation", V},
    {"lightColor", V},
    {"horzTapOffs", P},
    {"vertTapOffs", P},
    {"shadowHardness", V},
    {"shadowFadeFactor", V},
    {"gradTable", V},
    {"materialHardness", P},
    {"materialReflection", P},
    {"fogColor", V},
    {"skyFogDistance", P},
    {"skyFogHeight", P},
    {"objectFogDistance", P},
    {"objectFogHeight", P},
    {"bloomFactor", P},
    {"bloomMin", P},
    {"bloomMax", P},
    {"detailScaleX", V},
    {"detailScaleY", V},
    {"objectFogStart", P},
    {"skyFogStart", P},
    {"materialSpecular", V},
    {"colorFactor", P},
    {"colorCorrectFactor", P},
    {"rimStrength", P},
    {"rimSpecular", P},
    {"matShadowViewProj", V},
    {"visibility", P},
    {"occlusionQuery", N},
    {"matBoneWorld", V},
    {"prevMatWorld", N},
    {"prevMatView", V},
    {"matProj", V},
    {"deltaTime", P},
    {"motionBlurFactor", P},
    {"rendertargetUvMax", P},
    {"specularBloomFactor", P},
    {"specularBloomMin", P},
    {"specularBloomMax", P},
    {"distantLight1Vector", V},
    {"distantLight1Position", V},
    {"distantLight1Energy", V},
    {"distantLight1Color", V},
    {"distantLight1Attenuation", V},
    {"distantLight2Vector", V},
    {"distantLight2Position", V},
    {"distantLight2Energy", V},
    {"distantLight2Color", V},
    {"distantLight2Attenuation", V},
    {"specularLightVector", V},
    {"specularLightPosition", V},
    {"specularLightEnergy", V},
    {"specularLightColor", V},
    {"specularLightAttenuation", V},
    {"vertexColorBlend", V},
    {"specularGlowFactor", V},
    {"matScreenAligned", V},
    {"materialDiffuse", V},
    {"matShadowViewProjSplit1", V},
    {"matShadowViewProjSplit2", V},
    {"matShadowViewProjSplit3", V},
    {"matShadowViewProjSplit4", V},
    {"splitDistances", V},
    {"matViewPS", P},
    {"rimReflection", P},
    {"fade", P},
    {"depthRenderTargetUvMax", P},
    {"materialReflectionFactor", P},
    {"stencilValue", P},
    {"motionBlurMatrices", P},
    {"invProjView", P},
    {"damageWeights", V},
    {"materialNormalmapTile", P},
    {"focalLen", P},
    {"Zfocus", P},
    {"maxCoC", P},
    {"dofScale", P},
    {"rendertargetSize", V},
    {"uvOffset", P},
    {"screenPosToGrayBufferPosMatrix", P},
    {"shadowZBias", P},
    {"screenPosToGrayCameraPosMatrix", P},
    {nullptr, N},
    {"tex0", N},
    {"tex1", N},
    {"tex2", N},
    {"tex3", N},
    {"tex4", N},
    {"tex5", N},
    {"tex6", N},
    {"tex7", N},
    {"tex8", N},
    {"tex9", N},
    {"tex10", N},
    {"tex11", N},
    {"tex12", N},
    {"tex13", N},
    {"tex14", N},
    {"tex15", N},
    {"texelOffset", P},
};

cShaderConstantTable::cShaderConstantTable()
{
    reset();
}

// Forgets the handles as well as the queue, so markAllUsedDirty finds nothing to push until
// handles are filled in again.
void cShaderConstantTable::reset()
{
    for (uint32_t i = 0; i < NUM_CONSTANTS; ++i) {
        handles[i] = 0;
        dirtyList[i] = i;
        notQueued[i] = 1;
    }
    dirtyCount = 0;
}

void cShaderConstantTable::markDirty(uint32_t id)
{
    // An id out of range or already waiting is ignored. As each id can wait only once, dirtyCount
    // cannot grow past NUM_CONSTANTS.
    if (id >= NUM_CONSTANTS || !notQueued[id])
        return;
    notQueued[id] = 0;
    dirtyList[dirtyCount++] = id;
}

void cShaderConstantTable::markAllUsedDirty()
{
    // The stack is rebuilt from empty, so an id that was waiting without a handle is dropped.
    // Handles at ids 2, 5 and 9 leave three entries, which popDirty returns as 9, 5, 2.
    dirtyCount = 0;
    for (uint32_t i = 0; i < NUM_CONSTANTS; ++i) {
        if (handles[i] != 0) {
            notQueued[i] = 0;
            dirtyList[dirtyCount++] = i;
        } else {
            notQueued[i] = 1;
        }
    }
}

int32_t cShaderConstantTable::popDirty()
{
    if (dirtyCount == 0)
        return -1;
    const uint32_t id = dirtyList[--dirtyCount];
    // The id is free to be queued again from here on, even while the caller is still handling it.
    // The entry left in dirtyList lies above dirtyCount and is overwritten by the next push.
    notQueued[id] = 1;
    return static_cast<int32_t>(id);
}
