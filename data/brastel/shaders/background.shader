// The castle's picture under the fog: texels whose alpha marks them captured (254) or outside the
// field (253) show clear, the field still to capture (and its castle, 255) lies under grey fog.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.texCoord0 = texCoord0;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

float4 main(float2 texCoord0 : TEXCOORD0) : COLOR0
{
    float4 texel = tex2D(tex0, texCoord0);
    float a = texel.a * 255.0;
    float clear = step(252.5, a) * step(a, 254.5);
    float3 fog = lerp(texel.rgb, float3(0.42, 0.44, 0.5), 0.72);
    return float4(lerp(fog, texel.rgb, clear), 1.0);
}
#endif
