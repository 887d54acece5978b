// The game's picture in the window: the main render target (tex0, over the part of its texture
// that the 1280 x 800 picture fills) with the top texture (tex1) laid over it by its alpha.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float2 uv : TEXCOORD0;
};

#ifdef VERTEX_SHADER
VS_OUTPUT main(float4 position : POSITION, float2 uv : TEXCOORD0)
{
    VS_OUTPUT output;
    output.position = float4(position.xy, position.z, 1.0);
    output.uv = uv;
    return output;
}
#endif

#ifdef PIXEL_SHADER
sampler2D tex0;
sampler2D tex1;

float4 main(VS_OUTPUT input) : COLOR0
{
    float4 picture = tex2D(tex0, input.uv);
    float4 top = tex2D(tex1, input.uv / float2(0.625, 0.78125));
    return float4(lerp(picture.rgb, top.rgb, top.a), 1.0);
}
#endif
