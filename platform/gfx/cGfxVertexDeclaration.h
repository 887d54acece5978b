#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/gfxTypes.h"

#include <vector>

namespace platform {

// Where a vertex input of a usage and usage index arrives in every vertex shader; -1 for one
// the layer does not place. Shaders and declarations agree through this table.
int vertexAttributeLocation(uint32_t usage, uint32_t usageIndex);

// The layout of the vertices of the streams, as a Direct3D vertex declaration (elements up to
// D3DDECL_END). Types FLOAT1..FLOAT4 and D3DCOLOR.
class cGfxVertexDeclaration : public cGfxObject {
public:
    struct tAttribute {
        uint32_t stream;
        uint32_t offset;
        int location;
        int32_t size;          // components
        uint32_t type;         // GL type
        bool normalized;
    };

    // NULL when an element has a type or usage the layer does not know.
    static cGfxVertexDeclaration* create(const D3DVERTEXELEMENT9* elements);
    // The declaration of a flexible vertex format: position, normal, diffuse, texture sets.
    static cGfxVertexDeclaration* fromFVF(uint32_t fvf);

    const std::vector<D3DVERTEXELEMENT9>& getElements() const { return elements; }
    const std::vector<tAttribute>& getAttributes() const { return attributes; }

private:
    cGfxVertexDeclaration() = default;

    std::vector<D3DVERTEXELEMENT9> elements;
    std::vector<tAttribute> attributes;
};

} // namespace platform
