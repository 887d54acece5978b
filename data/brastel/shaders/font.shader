// Text of the generated fonts: the glyph texture's coverage in alpha, coloured by the material
// and the text's colour (a vertex-stage constant), darkened by the menu's fade (a pixel-stage one).
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 texCoord0 : TEXCOORD0;
    float4 color : TEXCOORD1;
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
    output.color = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
float fade;

float4 main(float2 texCoord0 : TEXCOORD0, float4 color : TEXCOORD1) : COLOR0
{
    float coverage = tex2D(tex0, texCoord0).a;
    return float4(color.rgb * fade, coverage * color.a);
}
#endif
