#pragma once

#include <cstdint>
#include <vector>

class IGeometry;
class cBone;

// One surface of a loaded object: the triangles of one material.
struct tKvoSurface {
    // Heap text (std::malloc) or NULL when the surface names no material.
    char* materialName = nullptr;
    // A tight-packed geometry as the loaders make it; the level may put the shared error
    // geometry in its place.
    IGeometry* geometry = nullptr;
    // Per bone of the object: whether a vertex of this surface is weighted to it, and the id the
    // loader gave it (the surface's used bones first).
    std::vector<uint8_t> boneUsed;
    std::vector<uint8_t> newBoneIds;
    int32_t boneFlag = 0;
    uint8_t nBones = 0;
};

// What the kvo and kvb loaders answer and the level keeps as an object template. The record
// frees its texts; the geometries and the bones belong to whoever keeps the record, which
// deletes them itself or through destroyKvoObjectData.
struct tKvoObjectData {
    tKvoObjectData() = default;
    ~tKvoObjectData();
    tKvoObjectData(const tKvoObjectData&) = delete;
    tKvoObjectData& operator=(const tKvoObjectData&) = delete;

    // Heap texts or NULL. The loaders leave the name to the level.
    char* name = nullptr;
    char* scriptName = nullptr;
    std::vector<tKvoSurface> surfaces;
    cBone* rootBone = nullptr;
    // At most 255 surfaces: the count is 8 bits wide.
    uint8_t nSurface = 0;
};

// Deletes the record with its geometries (never the shared error geometry) and its bones.
void destroyKvoObjectData(tKvoObjectData* data);
