// The racing game's final picture: the scene, the blurred glow added, graded through
// the colour volume, faded by the renderer's fade (1 shows the picture, 0 is black).
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
    float2 uv2 : TEXCOORD2;
};

#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1, float2 uv2 : TEXCOORD2)
{
    VS_OUTPUT output;
    output.position = float4(position.xy, position.z, 1.0);
    output.uv0 = uv0;
    output.uv1 = uv1;
    output.uv2 = uv2;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
sampler2D tex1;
sampler3D tex2;
sampler2D tex3;
float fade;

float4 main(VS_OUTPUT input) : COLOR0
{
    float3 scene = tex2D(tex0, input.uv0).rgb;
    float3 color = saturate(scene + tex2D(tex1, input.uv1).rgb * 0.35);
    float3 graded = tex3D(tex2, color * (15.0 / 16.0) + 0.5 / 16.0).rgb;
    return float4(lerp(color, graded, 0.5) * fade, 1.0);
}
#endif
