// The glow's first blur: nine taps across, on the 512 x 512 glow targets.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = float4(position.xy, position.z, 1.0);
    output.uv = uv;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

float4 main(VS_OUTPUT input) : COLOR0
{
    const float weights[5] = {0.227027, 0.1945946, 0.1216216, 0.054054, 0.016216};
    float3 sum = tex2D(tex0, input.uv).rgb * weights[0];
    for (int i = 1; i < 5; ++i) {
        float2 step = float2(2.0 * i / 512.0, 0.0);
        sum += tex2D(tex0, input.uv + step).rgb * weights[i];
        sum += tex2D(tex0, input.uv - step).rgb * weights[i];
    }
    return float4(sum, 1.0);
}
#endif
