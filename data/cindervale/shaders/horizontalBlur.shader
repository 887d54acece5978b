// The horizontal half of the glow blur: nine taps of the first target along x, with a little of the scene (second target).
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

float4 main(VS_OUTPUT input) : COLOR0
{
    const float weights[5] = {0.227, 0.195, 0.122, 0.054, 0.016};
    float2 step = float2(1.0 / 256.0, 0.0);
    float3 sum = tex2D(tex0, input.uv0).rgb * weights[0];
    for (int i = 1; i < 5; ++i) {
        sum += tex2D(tex0, input.uv0 + step * i).rgb * weights[i];
        sum += tex2D(tex0, input.uv0 - step * i).rgb * weights[i];
    }
    sum += tex2D(tex1, input.uv1).rgb * 0.05;
    return float4(sum, 1.0);
}
#endif
