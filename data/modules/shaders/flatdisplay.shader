// A display's quad covering the whole target it is drawn into, showing its first render
// target's picture as it is.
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

float4 main(VS_OUTPUT input) : COLOR0
{
    return tex2D(tex0, input.uv);
}
#endif
