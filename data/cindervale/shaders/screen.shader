// Pictures and loading screens: flat on the screen, x and y from 0 to 1, the depth their layer.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 colour : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    float4 world = mul(position, matWorld);
    output.position = float4(world.x * 2.0 - 1.0, 1.0 - world.y * 2.0, 0.5 - world.z * 0.05, 1.0);
    output.texCoord0 = texCoord0;
    output.colour = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float4 uvOffset;

float4 main(float2 texCoord0 : TEXCOORD0, float4 colour : TEXCOORD1) : COLOR0
{
    return tex2D(tex0, texCoord0 + uvOffset.xy) * colour;
}
#endif
