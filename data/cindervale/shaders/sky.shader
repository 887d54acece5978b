// The sky dome: unlit.
// Materials name this file itself, so it comes without the pass defines: it draws in the main
// pass, beside the glow target.
#ifndef MULTI_RENDER_TARGET
#define MULTI_RENDER_TARGET
#endif
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 color : TEXCOORD1;
    float depth : TEXCOORD2;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION, float3 normal : NORMAL, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    float4 view = mul(mul(position, matWorld), matView);
    output.position = mul(view, matProj);
    float3 worldNormal = normalize(mul(normal, (float3x3)matWorld));
    float light = 1.0;
    output.color = float4(materialDiffuse.rgb * light, materialDiffuse.a);
    output.texCoord0 = texCoord0;
    output.depth = view.z;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

struct PS_OUTPUT
{
    float4 color : COLOR0;
#ifdef MULTI_RENDER_TARGET
    float4 glow : COLOR1;
#endif
};

PS_OUTPUT main(VS_OUTPUT input)
{
    PS_OUTPUT output;
    float4 color = tex2D(tex0, input.texCoord0) * input.color;
// The shader compiler names the depth output DEPTH in every pixel stage: the pass's define is
// the one whose value is 1.
#if DEPTH == 1 || defined(DEPTH_STENCIL) || defined(SHADOW)
    color = float4(input.depth, input.depth, input.depth, 1.0);
#endif
#ifdef REFLECTION
    color.rgb = color.rgb * 0.85 + 0.15;
#endif
#ifndef ALPHA_BLEND
    color.a = 1.0;
#endif
    output.color = color;
#ifdef MULTI_RENDER_TARGET
    output.glow = float4(color.rgb * 0.6, color.a);
#endif
    return output;
}
#endif
