/*
 * Turns Direct3D vertex layouts into GL attribute descriptions. fromFVF spells an FVF code out as
 * an element list and passes it to create, which gives each element a fixed attribute location and
 * a GL type. One element that has no location or an unhandled type makes the whole declaration
 * fail with null.
 */
#include "platform/gfx/cGfxVertexDeclaration.h"

#include "platform/gfx/gfxGL.h"

namespace platform {

// Locations run from 0 to 15: two colours take 4 and 5, eight texture coordinate sets take 6 to
// 13, so set 3 is at 9. -1 means there is no place for the element.
int vertexAttributeLocation(uint32_t usage, uint32_t usageIndex)
{
    switch (usage) {
    case D3DDECLUSAGE_POSITION: return usageIndex == 0 ? 0 : -1;
    case D3DDECLUSAGE_BLENDWEIGHT: return usageIndex == 0 ? 1 : -1;
    case D3DDECLUSAGE_BLENDINDICES: return usageIndex == 0 ? 2 : -1;
    case D3DDECLUSAGE_NORMAL: return usageIndex == 0 ? 3 : -1;
    case D3DDECLUSAGE_COLOR: return usageIndex < 2 ? 4 + static_cast<int>(usageIndex) : -1;
    case D3DDECLUSAGE_TEXCOORD: return usageIndex < 8 ? 6 + static_cast<int>(usageIndex) : -1;
    case D3DDECLUSAGE_TANGENT: return usageIndex == 0 ? 14 : -1;
    case D3DDECLUSAGE_BINORMAL: return usageIndex == 0 ? 15 : -1;
    default: return -1;
    }
}

cGfxVertexDeclaration* cGfxVertexDeclaration::create(const D3DVERTEXELEMENT9* source)
{
    if (!source)
        return nullptr;
    auto* declaration = new cGfxVertexDeclaration();
    // The list has no length, so it must end with an element of stream 0xFF.
    for (const D3DVERTEXELEMENT9* element = source; element->Stream != 0xFF; ++element) {
        declaration->elements.push_back(*element);
        tAttribute attribute{element->Stream, element->Offset,
                             vertexAttributeLocation(element->Usage, element->UsageIndex), 0, GL_FLOAT, false};
        switch (element->Type) {
        case D3DDECLTYPE_FLOAT1:
        case D3DDECLTYPE_FLOAT2:
        case D3DDECLTYPE_FLOAT3:
        case D3DDECLTYPE_FLOAT4:
            // The four float types are consecutive, so FLOAT3 gives 3 components.
            attribute.size = element->Type - D3DDECLTYPE_FLOAT1 + 1;
            break;
        case D3DDECLTYPE_D3DCOLOR:
            // The 32-bit ARGB word, which GL reads as BGRA bytes.
            attribute.size = GL_BGRA;
            attribute.type = GL_UNSIGNED_BYTE;
            // Makes 0 to 255 arrive in the shader as 0 to 1; GL also demands it with GL_BGRA as
            // the size.
            attribute.normalized = true;
            break;
        default:
            attribute.location = -1;
            break;
        }
        if (attribute.location < 0) {
            declaration->release();
            return nullptr;
        }
        declaration->attributes.push_back(attribute);
    }
    // The loop stops before the end marker, so it is put back to keep the stored list complete.
    declaration->elements.push_back(D3DDECL_END);
    return declaration;
}

cGfxVertexDeclaration* cGfxVertexDeclaration::fromFVF(uint32_t fvf)
{
    std::vector<D3DVERTEXELEMENT9> elements;
    uint16_t offset = 0;
    // The parts follow in FVF's fixed order. Position, normal, diffuse and one texture set start
    // at 0, 12, 24 and 28.
    if (fvf & D3DFVF_XYZ) {
        elements.push_back({0, offset, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0});
        offset += 12;
    }
    if (fvf & D3DFVF_NORMAL) {
        elements.push_back({0, offset, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_NORMAL, 0});
        offset += 12;
    }
    if (fvf & D3DFVF_DIFFUSE) {
        elements.push_back({0, offset, D3DDECLTYPE_D3DCOLOR, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_COLOR, 0});
        offset += 4;
    }
    // Each set is taken as two floats. More than 8 sets find no location, and create answers null.
    const uint32_t sets = (fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT;
    for (uint32_t set = 0; set < sets; ++set) {
        elements.push_back({0, offset, D3DDECLTYPE_FLOAT2, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_TEXCOORD,
                            static_cast<uint8_t>(set)});
        offset += 8;
    }
    elements.push_back(D3DDECL_END);
    return create(elements.data());
}

} // namespace platform
