#pragma once

// A geometry whose every answer the test sets, and the emitter-shaped geometries built from it:
// the particle and spark geometries as the renderer sees them.

#include "engine/base/IGeometry.h"

#include <cstdint>
#include <vector>

namespace rendertest {

class cTestGeometry : public IGeometry {
public:
    struct tBuffer {
        uint8_t floats = 0;       // what getBufferElementCount answers
        std::vector<float> data;  // NULL while empty
    };

    cTestGeometry() { stateFlags = RESOURCE_LOADED; }

    void preload() override {}
    uint8_t getNUVSet() override { return static_cast<uint8_t>(sets.size()); }
    uint8_t getBufferElementCount(tBufferType type, uint8_t index) override
    {
        switch (type) {
        case INDEX_BUFFER:
            return 1;
        case POSITION_BUFFER:
            return positions.floats;
        case NORMAL_BUFFER:
            return normals.floats;
        case PROPERTY_BUFFER:
            return index < sets.size() ? sets[index].floats : 0;
        default:
            return 0;
        }
    }
    uint32_t getBufferLength(tBufferType type) override
    {
        return type == INDEX_BUFFER ? indexLength : type == POSITION_BUFFER ? vertexLength : 0;
    }
    void* getBuffer(tBufferType type, uint8_t index) override
    {
        switch (type) {
        case INDEX_BUFFER:
            return indices.empty() ? nullptr : indices.data();
        case POSITION_BUFFER:
            return data(positions);
        case NORMAL_BUFFER:
            return data(normals);
        case PROPERTY_BUFFER:
            return index < sets.size() ? data(sets[index]) : nullptr;
        default:
            return nullptr;
        }
    }
    int32_t getVertexLayout() override { return layout; }
    uint32_t getStartIndex() override { return 0; }
    uint32_t getBaseVertex() override { return 0; }
    void getMinMax(glm::vec4&, glm::vec4&) override {}
    void getShadowMinMax(glm::vec4&, glm::vec4&, const glm::vec4&, const glm::mat4&, const glm::vec4&, float) override
    {
    }

    int32_t layout = LAYOUT_SEPARATE;
    uint32_t indexLength = 0;   // element count of kind 0
    uint32_t vertexLength = 0;  // element count of kind 1
    std::vector<uint32_t> indices;
    tBuffer positions{3, {}};
    tBuffer normals;
    std::vector<tBuffer> sets;

private:
    static void* data(tBuffer& buffer) { return buffer.data.empty() ? nullptr : buffer.data.data(); }
};

// The particle geometry of the emitters: room for 1000 particles; the count is kind 0. Per
// particle: position of four floats, a second array, a texture rectangle of four corners
// (1, 1), (1, 0), (0, 1), (0, 0), a colour, and rotation, width, height of four floats.
inline void makeParticleGeometry(cTestGeometry& geometry)
{
    geometry.layout = IGeometry::LAYOUT_DYNAMIC;
    geometry.vertexLength = 6000;
    geometry.positions = {3, std::vector<float>(4000, 0.0f)};
    geometry.normals = {3, std::vector<float>(4000, 0.0f)};
    std::vector<float> rectangles(8000);
    static constexpr float CORNERS[8] = {1, 1, 1, 0, 0, 1, 0, 0};
    for (size_t i = 0; i < rectangles.size(); ++i)
        rectangles[i] = CORNERS[i % 8];
    geometry.sets = {{2, rectangles}, {4, std::vector<float>(4000, 0.0f)}, {3, std::vector<float>(4000, 0.0f)}};
}

// The spark geometry: 1000 points, ten to a spark; the point count is kind 0. Per point:
// position of four floats, a colour and one width.
inline void makeSparkGeometry(cTestGeometry& geometry)
{
    geometry.layout = IGeometry::LAYOUT_DYNAMIC;
    geometry.vertexLength = 6000;
    geometry.positions = {3, std::vector<float>(4000, 0.0f)};
    geometry.normals = {3, std::vector<float>(4000, 0.0f)};
    geometry.sets = {{2, std::vector<float>(8000, 0.0f)}, {4, std::vector<float>(4000, 0.0f)},
                     {1, std::vector<float>(1000, 0.0f)}};
}

} // namespace rendertest
