// The menu demo's panels: the material's colour (a vertex-stage constant), darkened by the
// menu's fade (a pixel-stage one).
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 color : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;
float4 materialDiffuse;

VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.color = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float fade;

float4 main(float4 color : TEXCOORD0) : COLOR0
{
    return float4(color.rgb * fade, 1.0);
}
#endif
