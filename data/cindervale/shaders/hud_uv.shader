// HUD pictures that show one cell of a sheet: unlit, faded by their visibility and their colour's alpha.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 color : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.texCoord0 = texCoord0;
    output.color = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float visibility;
float4 uvOffset;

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
    float4 color = tex2D(tex0, input.texCoord0 + uvOffset.xy) * input.color;
    color.a *= visibility;
    output.color = color;
#ifdef MULTI_RENDER_TARGET
    output.glow = float4(0.0, 0.0, 0.0, color.a);
#endif
    return output;
}
#endif
