// The sample boxes: textured, lit by one fixed key light from above left in front of them and
// a little ambient light, so that their sides differ in brightness.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float light : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float4 position : POSITION, float3 normal : NORMAL, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    float3 worldNormal = normalize(mul(normal, (float3x3)matWorld));
    float3 toLight = normalize(float3(-0.4, 0.8, -0.45));
    output.light = 0.3 + 0.7 * saturate(dot(worldNormal, toLight));
    output.texCoord0 = texCoord0;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;

float4 main(float2 texCoord0 : TEXCOORD0, float light : TEXCOORD1) : COLOR0
{
    float4 color = tex2D(tex0, texCoord0);
    return float4(color.rgb * light, 1.0);
}
#endif
