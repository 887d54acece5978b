// Solid objects of the small modules: textured, tinted by the material's diffuse colour and lit
// by one fixed key light from above and a little ambient light, so that their sides differ;
// fading into the level's object fog with their distance from the camera.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float3 color : TEXCOORD1;
    float distance : TEXCOORD2;
    float3 fog : TEXCOORD3;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;
float4 camPos;
float4 fogColor;

VS_OUTPUT main(float4 position : POSITION, float3 normal : NORMAL, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    float4 world = mul(position, matWorld);
    output.position = mul(mul(world, matView), matProj);
    float3 worldNormal = normalize(mul(normal, (float3x3)matWorld));
    float3 toLight = normalize(float3(-0.35, 0.85, -0.4));
    float light = 0.3 + 0.7 * saturate(dot(worldNormal, toLight));
    output.color = materialDiffuse.rgb * light;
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

float4 main(float2 texCoord0 : TEXCOORD0, float3 color : TEXCOORD1, float distance : TEXCOORD2,
            float3 fog : TEXCOORD3) : COLOR0
{
    // Linear from the start over the distance; no fog while the distance is 0.
    float amount = objectFogDistance > 0.0 ? saturate((distance - objectFogStart) / objectFogDistance) : 0.0;
    return float4(lerp(tex2D(tex0, texCoord0).rgb * color, fog, amount), 1.0);
}
#endif
