// Smoke puffs: each particle's quad is turned to face the camera around its centre, textured
// with a soft round puff and coloured (with its alpha) by the particle.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
    float4 color : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float3 corner : POSITION, float3 centre : NORMAL, float2 uv : TEXCOORD0, float4 color : TEXCOORD1)
{
    VS_OUTPUT output;
    float3 offset = corner - centre;
    float3 right = float3(matView[0][0], matView[1][0], matView[2][0]);
    float3 up = float3(matView[0][1], matView[1][1], matView[2][1]);
    float3 world = centre + offset.x * right + offset.y * up;
    output.position = mul(mul(float4(world, 1.0), matView), matProj);
    output.uv = uv;
    output.color = color;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

float4 main(float2 uv : TEXCOORD0, float4 color : TEXCOORD1) : COLOR0
{
    float4 puff = tex2D(tex0, uv);
    return float4(color.rgb * puff.rgb, color.a * puff.a);
}
#endif
