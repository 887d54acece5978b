#pragma once

#include <string>

// Positions through matWorld, matView and matProj; each pixel is the colour of channel 0's
// texture times the material's diffuse colour, times `factor` when given (its constants
// declared in `constants`).
inline std::string textureShader(const std::string& constants = "", const std::string& factor = "")
{
    return R"(
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;
)" + constants + R"(sampler2D tex0;
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : COLOR0;
};
#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.uv = uv;
    output.color = materialDiffuse;
    return output;
}
#endif
#ifdef PIXEL_SHADER
float4 main(VS_OUTPUT input) : COLOR0
{
    return tex2D(tex0, input.uv) * input.color)" + factor + R"(;
}
#endif
)";
}
