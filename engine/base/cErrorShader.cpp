/*
 * Supplies an unlit, textured shader from a string in the program and keeps it registered as a
 * shader file from construction to destruction.
 */
#include "engine/base/cErrorShader.h"

#include "engine/base/tRenderState.h"
#include "engine/kernel/cConfigResourceRegistry.h"

// One text serves both stages: whichever of VERTEX_SHADER and PIXEL_SHADER is defined when it is
// compiled picks the main that is seen.
const char* const cErrorShader::SOURCE = R"(#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

struct VS_INPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
};

struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
};

VS_OUTPUT main(VS_INPUT input)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(input.position, matWorld), matView), matProj);
    output.texCoord0 = input.texCoord0;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler tex0;

float4 main(float2 texCoord0 : TEXCOORD0) : COLOR
{
    return tex2D(tex0, texCoord0);
}
#endif
)";

cErrorShader::cErrorShader() : renderState(FLAT), source(SOURCE)
{
    registerShaderFile(this);
}

cErrorShader::~cErrorShader()
{
    unregisterShaderFile(this);
}
