// Sparks: glowing trails in the spark texture's colour, whatever colour the points carry. They are
// added onto the picture: only as far as the texture's alpha reaches, else every trail's
// whole strip would be added.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float3 position : POSITION, float2 uv : TEXCOORD0, float4 color : TEXCOORD1)
{
    VS_OUTPUT output;
    output.position = mul(mul(float4(position, 1.0), matView), matProj);
    output.uv = uv;
    output.color = color;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

float4 main(float2 uv : TEXCOORD0, float4 color : TEXCOORD1) : COLOR0
{
    float4 texel = tex2D(tex0, uv);
    return float4(texel.rgb * texel.a * 1.5, texel.a);
}
#endif
