// Menu pictures that show one cell of a sheet (moved by their offset record): texture times colour, faded by the object's visibility (a
// constant of the pixel stage only).
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 colour : TEXCOORD1;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION, float2 texCoord0 : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.texCoord0 = texCoord0;
    output.colour = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float visibility;
float4 uvOffset;

float4 main(float2 texCoord0 : TEXCOORD0, float4 colour : TEXCOORD1) : COLOR0
{
    float4 texel = tex2D(tex0, texCoord0 + uvOffset.xy) * colour;
    return float4(texel.rgb, texel.a * visibility);
}
#endif
