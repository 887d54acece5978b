// The sky in a depth target: as far as anything is.
#ifdef VERTEX_SHADER
float4x4 matWorld;
float4x4 matView;
float4x4 matProj;

float4 main(float4 position : POSITION) : POSITION
{
    return mul(mul(mul(position, matWorld), matView), matProj);
}
#endif

#ifdef PIXEL_SHADER
float4 main() : COLOR0
{
    return float4(1.0, 0.0, 0.0, 1.0);
}
#endif
