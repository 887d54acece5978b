// The final picture: the scene (first target), its blurred bright parts added as glow (second
// target), graded through the colour volume ("3d.tga"). The level configuration sets how much:
// bloom above bloomMin counts fully at bloomMax, times bloomFactor; the grade is mixed in by
// colorCorrectFactor and the colour scaled by colorFactor.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
};

#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1)
{
    VS_OUTPUT output;
    output.position = float4(position.xy, position.z, 1.0);
    output.uv0 = uv0;
    output.uv1 = uv1;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
sampler2D tex1;
sampler3D tex2;
float bloomFactor;
float bloomMin;
float bloomMax;
float colorFactor;
float colorCorrectFactor;

float4 main(VS_OUTPUT input) : COLOR0
{
    float3 scene = tex2D(tex0, input.uv0).rgb;
    float3 blurred = tex2D(tex1, input.uv1).rgb;
    float3 glow = saturate((blurred - bloomMin) / max(bloomMax - bloomMin, 0.001)) * bloomFactor;
    float3 color = saturate(scene * colorFactor + glow);
    // The volume's texels sit at the centres of 16 steps.
    float3 graded = tex3D(tex2, color * (15.0 / 16.0) + 0.5 / 16.0).rgb;
    return float4(lerp(color, graded, colorCorrectFactor), 1.0);
}
#endif
