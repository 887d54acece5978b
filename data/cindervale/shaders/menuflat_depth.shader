// Menu pages and their glyphs in the depth passes: their distance from the camera.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float depth : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    float4 view = mul(mul(position, matWorld), matView);
    output.position = mul(view, matProj);
    output.depth = view.z;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float4 main(float depth : TEXCOORD0) : COLOR0
{
    return float4(depth, depth, depth, 1.0);
}
#endif
