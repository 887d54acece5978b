// The sky dome: pale at the horizon, deeper blue overhead.
struct VS_OUTPUT
{
    float4 position : POSITION;
    float height : TEXCOORD0;
};

#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

VS_OUTPUT main(float4 position : POSITION)
{
    VS_OUTPUT output;
    output.position = mul(mul(mul(position, matWorld), matView), matProj);
    output.height = position.y / 900.0;
    return output;
}
#endif

#ifdef PIXEL_SHADER
float4 main(float height : TEXCOORD0) : COLOR0
{
    float t = saturate(height * 1.6);
    return float4(lerp(float3(0.78, 0.84, 0.92), float3(0.32, 0.5, 0.82), t), 1.0);
}
#endif
