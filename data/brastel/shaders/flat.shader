// Lines of the castle game: the material's colour and the object's alpha.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float4 colour : TEXCOORD0;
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
    output.colour = materialDiffuse;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float4 main(float4 colour : TEXCOORD0) : COLOR0
{
    return colour;
}
#endif
