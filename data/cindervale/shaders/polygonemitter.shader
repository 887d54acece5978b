// Skid marks: dark rubber strips on the road, fading with their points' alpha.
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
    return float4(0.05, 0.05, 0.05, 0.75 * color.a * texel.a);
}
#endif
