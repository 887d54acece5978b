// The racing game's final picture in split screen: the two players' pictures one above the
// other, graded through the colour volume, faded by the renderer's fade (1 shows the picture, 0
// is black).
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv0 : TEXCOORD0;
    float2 uv1 : TEXCOORD1;
    float2 uv2 : TEXCOORD2;
    float screen : TEXCOORD3;
};

#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv0 : TEXCOORD0, float2 uv1 : TEXCOORD1, float2 uv2 : TEXCOORD2)
{
    VS_OUTPUT output;
    output.position = float4(position.xy, position.z, 1.0);
    output.uv0 = uv0;
    output.uv1 = uv1;
    output.uv2 = uv2;
    output.screen = 0.5 - position.y * 0.5;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
sampler2D tex1;
sampler2D tex2;
sampler3D tex3;
sampler2D tex4;
float fade;

float4 main(VS_OUTPUT input) : COLOR0
{
    float3 color;
    if (input.screen < 0.5)
        color = tex2D(tex0, float2(input.uv0.x, input.uv0.y * 2.0)).rgb;
    else
        color = tex2D(tex1, float2(input.uv1.x, input.uv1.y * (2.0 - 1.0 / input.screen))).rgb;
    float3 graded = tex3D(tex3, color * (15.0 / 16.0) + 0.5 / 16.0).rgb;
    return float4(lerp(color, graded, 0.5) * fade, 1.0);
}
#endif
