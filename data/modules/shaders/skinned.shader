// Skinned figures: each vertex follows up to four bones by its weights (the skin matrices take
// it from the rest pose into the world), then is lit as the solid objects are.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float3 color : TEXCOORD1;
    float distance : TEXCOORD2;
    float3 fog : TEXCOORD3;
};

#ifdef VERTEX_SHADER
float4x4 matView;
float4x4 matProj;
float4x4 matBoneWorld[16];
float4 materialDiffuse;
float4 camPos;
float4 fogColor;

// The weights and bone ids come before the texture coordinates.
VS_OUTPUT main(float4 position : POSITION, float3 normal : NORMAL, float4 weights : TEXCOORD0,
               float4 bones : TEXCOORD1, float2 texCoord0 : TEXCOORD2)
{
    VS_OUTPUT output;
    float4 world = float4(0.0, 0.0, 0.0, 0.0);
    float3 worldNormal = float3(0.0, 0.0, 0.0);
    for (int i = 0; i < 4; ++i) {
        if (bones[i] >= 0.0) {
            float4x4 bone = matBoneWorld[(int)bones[i]];
            world += weights[i] * mul(position, bone);
            worldNormal += weights[i] * mul(normal, (float3x3)bone);
        }
    }
    world.w = 1.0;
    output.position = mul(mul(world, matView), matProj);
    float3 toLight = normalize(float3(-0.35, 0.85, -0.4));
    float light = 0.3 + 0.7 * saturate(dot(normalize(worldNormal), toLight));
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
    float amount = objectFogDistance > 0.0 ? saturate((distance - objectFogStart) / objectFogDistance) : 0.0;
    return float4(lerp(tex2D(tex0, texCoord0).rgb * color, fog, amount), 1.0);
}
#endif
