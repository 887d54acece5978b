#pragma once

#include "engine/base/tKvoObjectData.h"
#include "engine/kernel/IBase.h"

#include <cstddef>
#include <cstdint>

class cKvoGeometryTightPacked;

// Reads and writes kvb files, the binary form of an object's surfaces, straight into and out of
// tight-packed geometries. The kernel singleton of KVB_LOADER.
//
// Little-endian, packed, 32-bit floats. Two layouts, told apart by the first 28 bytes:
//
// preloaded: "KOVRANE_PRELOADED_KVB_HEADER" (no zero), surface count (uint8), the surfaces,
//            script name length (int32, with its zero; 0 = none), script name.
//   surface: material name length (int32, with its zero; 0 = none), material name,
//            minimum and maximum (3 floats each), index count I (uint32), vertex count V
//            (uint32), property count P (uint8), P property sizes (int32 floats per element),
//            floats per vertex F = 6 + the sizes (int32), I indices (uint32, below V),
//            V x F floats interleaved: position, normal, the properties in order.
// plain:     the same without the header, and each surface holds, after P, the I indices,
//            V positions (3 floats), V normals (3 floats), then per property its size E (int32)
//            and V x E floats.
class cKvbLoader : public IBase {
public:
    static constexpr char HEADER[] = "KOVRANE_PRELOADED_KVB_HEADER";
    static constexpr size_t HEADER_LENGTH = 28;
    // Properties are buffers 3 and up of a geometry, whose buffer count is below 255.
    static constexpr uint32_t MAX_PROPERTIES = 252;

    cKvbLoader();

    // Writes the object in the preloaded layout and deletes its geometries: the data must not
    // be used afterwards. Flare surfaces get their quads' centres as normals; other surfaces
    // their tangents, unless the file name contains "coll_". False (reported) when the file was
    // not written whole; errno then tells why.
    virtual bool save(tKvoObjectData* data, const char* fileName);
    // New object data (the caller owns it), or NULL when the file does not open or is damaged:
    // every count and length is checked against the file before anything is built.
    virtual tKvoObjectData* load(const char* fileName);
};

// Writes into the normals of every six consecutive indices (the two triangles of a flare quad)
// the centre of their six positions.
void writeFlareCentres(cKvoGeometryTightPacked* geometry);

// Factory of KVB_LOADER.
IBase* newKvbLoader();
