#pragma once

// An array of light structures and a structure, as lighting shaders declare them. The pixel
// stage adds up members of different elements; constants left unset are 0.
inline const char* const LIGHTS_SHADER = R"(
struct tLight
{
    float3 color;
    float energy;
    float4 direction;
    float2 scale;
    float4x4 transform;
};
tLight lights[3];
struct tFog { float4 color; float density; };
tFog fog;
float fade;

#ifdef VERTEX_SHADER
float4 main(float4 position : POSITION) : POSITION { return position; }
#endif
#ifdef PIXEL_SHADER
float4 main() : COLOR0
{
    return float4(lights[1].color * lights[2].energy, lights[0].scale.y) + lights[2].direction +
        mul(float4(0, 0, 0, 1), lights[1].transform) + fog.color * fog.density + fade;
}
#endif
)";
