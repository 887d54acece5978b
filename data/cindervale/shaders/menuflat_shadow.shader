// Menu pages and their glyphs in the shadow pass: they cast no shadow.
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
float4 main(float2 texCoord0 : TEXCOORD0) : COLOR0
{
    clip(-1.0);
    return float4(texCoord0, 0.0, 0.0);
}
#endif
