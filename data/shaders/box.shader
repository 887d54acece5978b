// The sample boxes: textured, lit by one fixed key light from above left in front of them and
// a little ambient light, so that their sides differ in brightness, and fading into the
// environment's object fog with their distance from the camera.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float light : TEXCOORD1;
    float distance : TEXCOORD2;
    float3 fog : TEXCOORD3;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 camPos;
float4 fogColor;

VS_OUTPUT main(float4 position : POSITION, float3 normal : NORMAL, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    float4 world = mul(position, matWorld);
    output.position = mul(mul(world, matView), matProj);
    float3 worldNormal = normalize(mul(normal, (float3x3)matWorld));
    float3 toLight = normalize(float3(-0.4, 0.8, -0.45));
    output.light = 0.3 + 0.7 * saturate(dot(worldNormal, toLight));
    output.texCoord0 = texCoord0;
    output.distance = length(world.xyz - camPos.xyz);
    output.fog = fogColor.rgb;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float objectFogStart;
float objectFogDistance;

float4 main(float2 texCoord0 : TEXCOORD0, float light : TEXCOORD1, float distance : TEXCOORD2,
            float3 fog : TEXCOORD3) : COLOR0
{
    float4 color = tex2D(tex0, texCoord0);
    // Linear from the start over the distance; no fog while the distance is 0.
    float amount = objectFogDistance > 0.0 ? saturate((distance - objectFogStart) / objectFogDistance) : 0.0;
    return float4(lerp(color.rgb * light, fog, amount), 1.0);
}
#endif
