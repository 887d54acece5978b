// cWin32DX9Render: effect geometry. Polygon emitter strips, particles and sparks are written
// by scripts into the emitters' arrays; every draw rebuilds their vertices from those arrays.

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/base/IGeometry.h"
#include "engine/kernel/ILog.h"
#include "engine/render/win32/dx9/cWin32DX9RenderData.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxDevice.h"

#include <glm/glm.hpp>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace platform;

namespace {

// An effect vertex is 12 floats: position, the particle's centre, uv, colour. It takes the
// geometry's whole stride; the floats of further sets are cleared.
constexpr uint32_t EFFECT_VERTEX_FLOATS = 12;
// Bytes the writer fills in each vertex: 12 floats, so 48. The three draw methods return early
// when the geometry's stride is smaller.
constexpr uint32_t EFFECT_VERTEX_BYTES = EFFECT_VERTEX_FLOATS * sizeof(float);

// Polygon emitter markers in a point's x.
bool isStripStart(float x)
{
    // The start and end ranges do not overlap, so one x can't match both. Real coordinates must
    // stay out of both ranges, or a point would be taken for a marker.
    return x > 900000000.0f && x < 1100000000.0f;
}
bool isStripEnd(float x)
{
    return x > 1900000000.0f && x < 2100000000.0f;
}

// A zero vector stays zero instead of turning into NaNs.
glm::vec3 normalised(const glm::vec3& v)
{
    // Two equal points give a zero direction here, so the quad built from it has no width instead
    // of broken vertices.
    const float length = glm::length(v);
    return length > 0.0f ? v / length : glm::vec3(0.0f);
}

// Points are four floats apart; the fourth is not read here.
glm::vec3 point(const float* points, uint32_t index)
{
    return glm::vec3(points[index * 4], points[index * 4 + 1], points[index * 4 + 2]);
}

// Writes whole vertices into a locked buffer, in whatever order the caller likes. It does not
// check the index: callers first cut their counts to activeVertexCapacity().
class cEffectVertexWriter {
public:
    cEffectVertexWriter(void* vertices, uint32_t stride) : base(static_cast<uint8_t*>(vertices)), stride(stride) {}

    void write(uint32_t index, const glm::vec3& position, const glm::vec3& centre, float u, float v,
               const float* color)
    {
        const float vertex[EFFECT_VERTEX_FLOATS] = {position.x, position.y, position.z, centre.x, centre.y, centre.z,
                                                    u,          v,          color[0],   color[1], color[2], color[3]};
        uint8_t* out = base + size_t(index) * stride;
        std::memcpy(out, vertex, EFFECT_VERTEX_BYTES);
        // The subtraction is unsigned, so a stride below 48 would wrap to a huge size; callers
        // must rule that out before they lock. A stride of exactly 48 clears nothing.
        std::memset(out + EFFECT_VERTEX_BYTES, 0, stride - EFFECT_VERTEX_BYTES);
    }

private:
    uint8_t* base;
    uint32_t stride;
};

// Null when the geometry has no such set, which callers treat as nothing to draw.
const float* propertyBuffer(IGeometry* geometry, uint8_t set)
{
    if (geometry->getNUVSet() <= set)
        return nullptr;
    return static_cast<const float*>(geometry->getBuffer(IGeometry::PROPERTY_BUFFER, set));
}

} // namespace

// Walks the ring of segments once, writing a quad for each point inside a strip and noting where
// strips start and end, then draws each strip as a range of vertices. activeGeometryData must
// already be set, as it is used without a null check.
void cWin32DX9Render::renderMeshPolygonEmitter(IGeometry* geometry)
{
    // Per segment of six vertices: a point (x, y, z, w) and a colour.
    const auto* points = static_cast<const float*>(geometry->getBuffer(IGeometry::POSITION_BUFFER, 0));
    const float* colors = propertyBuffer(geometry, 1);
    const uint32_t stride = activeGeometryData->stride;
    if (!points || !colors || !activeGeometryData->vertexBuffer || stride < EFFECT_VERTEX_BYTES)
        return;
    const uint32_t segments =
        std::min(geometry->getBufferLength(IGeometry::POSITION_BUFFER), activeVertexCapacity()) / 6;
    if (segments == 0)
        return;

    void* out = nullptr;
    HRESULT result = activeGeometryData->vertexBuffer->lock(0, 0, &out, 0);
    if (!KV_ASSERT(RENDER, !FAILED(result)))
        return;
    cEffectVertexWriter vertices(out, stride);
    // An end is recorded only while a strip is open, so there are never more ends than starts, and
    // the limit tested on starts covers both arrays.
    uint32_t starts[MAX_POLYGON_STRIPS];
    uint32_t ends[MAX_POLYGON_STRIPS];
    uint32_t nStart = 0, nEnd = 0;
    bool inStrip = false, justStarted = false, wrapped = false;
    // Vertices 5 and 3 of the previous segment: where this segment's quad begins.
    glm::vec3 previousPlus(0.0f), previousMinus(0.0f);

    // Around the ring from segment 0, on past its end only while inside a strip; the bound
    // ends a walk whose strip never closes.
    uint32_t segment = 0;
    for (uint32_t step = 0; step < 2 * segments + 2; ++step) {
        if (segment >= segments) {
            if (!inStrip || wrapped)
                break;
            // Subtracting, rather than resetting to 0, keeps the step over a strip's first point.
            // With 100 segments and a start marker at 99, the walk goes to 101 and resumes at 1,
            // with point 0 as the first point.
            segment -= segments;
            wrapped = true;
        }
        const float x = points[segment * 4];
        if (isStripStart(x)) {
            // After the wrap, a start marker closes the open strip. The walk stops there, since
            // segments from here on were visited on the first pass.
            if (wrapped) {
                ends[nEnd++] = segment;
                break;
            }
            // More strips than are held: the rest are not drawn.
            if (nStart == MAX_POLYGON_STRIPS)
                break;
            // Holds the strip's first point, the one after the marker, which may itself lie past
            // the end of the ring.
            starts[nStart++] = segment + 1 < segments ? segment + 1 : 0;
            inStrip = true;
            justStarted = true;
            // Skips the marker and the first point: a quad joins a point to the one before it, so
            // the first quad belongs to the second point.
            segment += 2;
            continue;
        }
        if (!inStrip) {
            ++segment;
            continue;
        }
        if (isStripEnd(x)) {
            ends[nEnd++] = segment;
            if (wrapped)
                break;
            inStrip = false;
            ++segment;
            continue;
        }

        const uint32_t previousSegment = segment == 0 ? segments - 1 : segment - 1;
        const glm::vec3 p = point(points, segment);
        const glm::vec3 previous = point(points, previousSegment);
        // Horizontal and at right angles to the direction of travel: moving along +x gives (0, 0,
        // 1), so the edges lie 0.2 to either side in z. The steeper the segment, the narrower the
        // strip, down to nothing when vertical.
        const glm::vec3 side = glm::cross(normalised(p - previous), glm::vec3(0.0f, 1.0f, 0.0f));
        const glm::vec3 offset(0.2f * side.x, 0.0f, 0.2f * side.z);
        // The first quad has no earlier edge to join, so it uses its own offset at the previous
        // point as well.
        if (justStarted) {
            previousPlus = previous + offset;
            previousMinus = previous - offset;
            justStarted = false;
        }
        const float* color = colors + size_t(segment) * 4;
        // The place in the buffer follows the segment number, so a strip's quads lie side by side
        // and one range can draw them. Markers and first points leave unwritten gaps, which the
        // draw ranges below avoid.
        const uint32_t first = segment * 6;
        vertices.write(first + 0, previousPlus, glm::vec3(0.0f), 1.0f, 1.0f, color);
        vertices.write(first + 2, previousMinus, glm::vec3(0.0f), 0.0f, 1.0f, color);
        vertices.write(first + 4, previousMinus, glm::vec3(0.0f), 0.0f, 1.0f, color);
        vertices.write(first + 3, p - offset, glm::vec3(0.0f), 0.0f, 0.0f, color);
        vertices.write(first + 1, p + offset, glm::vec3(0.0f), 1.0f, 0.0f, color);
        vertices.write(first + 5, p + offset, glm::vec3(0.0f), 1.0f, 0.0f, color);
        previousPlus = p + offset;
        previousMinus = p - offset;
        ++segment;
    }
    activeGeometryData->vertexBuffer->unlock();

    // A strip left open makes the counts differ. Ends are paired with starts by index, so nothing
    // is drawn, not even strips that did close.
    if (nStart != nEnd) {
        LOG_WRN(RENDER, "nStartIndex is not equal to nEndIndex! Skipping render polygonEmitter for this frame!");
        return;
    }
    for (uint32_t k = 0; k < nStart; ++k) {
        // The first segment with a quad. A marker at 4 and an end at 9 give starts 5, s = 6 and e
        // = 9: quads 6 to 8, six triangles from vertex 36.
        const uint32_t s = starts[k] + 1;
        const uint32_t e = ends[k];
        if (e < s) {
            // Wrapped past the end of the ring: two pieces.
            if (s < segments)
                device->drawPrimitive(D3DPT_TRIANGLELIST, 6 * s, 2 * (segments - s));
            if (e > 0)
                device->drawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * e);
        } else if (e != s) {
            device->drawPrimitive(D3DPT_TRIANGLELIST, 6 * s, 2 * (e - s));
        }
    }
}

// Sorts the particles by distance, then writes and draws one quad of six vertices for each. The
// length of the index buffer serves as the particle count; no indices are read.
void cWin32DX9Render::renderMeshParticle(IGeometry* geometry)
{
    uint32_t count = geometry->getBufferLength(IGeometry::INDEX_BUFFER);
    if (count == 0)
        return;
    // Per particle: position (four floats), texture rectangle (four corners of u, v), colour,
    // and rotation, width and height (of four floats).
    const auto* positions = static_cast<const float*>(geometry->getBuffer(IGeometry::POSITION_BUFFER, 0));
    const float* rectangles = propertyBuffer(geometry, 0);
    const float* colors = propertyBuffer(geometry, 1);
    const float* sizes = propertyBuffer(geometry, 2);
    const uint32_t stride = activeGeometryData->stride;
    if (!positions || !rectangles || !colors || !sizes || !activeGeometryData->vertexBuffer ||
        stride < EFFECT_VERTEX_BYTES)
        return;
    count = std::min({count, MAX_PARTICLES, activeVertexCapacity() / 6});
    if (count == 0)
        return;

    // Farthest from the camera first; equal distances keep their order.
    const glm::vec3 camera(glm::inverse(parameters.view)[3]);
    // Entries are 16 bits wide, so MAX_PARTICLES must not exceed 65536.
    uint16_t order[MAX_PARTICLES];
    float distances[MAX_PARTICLES];
    for (uint32_t i = 0; i < count; ++i) {
        const glm::vec3 d = point(positions, i) - camera;
        // The squared distance is enough for ordering and saves a square root.
        const float distance = glm::dot(d, d);
        uint32_t j = i;
        // Insertion sort: nearer particles move back one place to make room. Squared distances 4,
        // 9, 1 give the order 1, 0, 2.
        for (; j > 0 && distances[j - 1] < distance; --j) {
            distances[j] = distances[j - 1];
            order[j] = order[j - 1];
        }
        distances[j] = distance;
        order[j] = static_cast<uint16_t>(i);
    }

    void* out = nullptr;
    // Discarding gives up the old contents, so every vertex that is drawn must be written again;
    // the loop below fills all 6 * count of them.
    const HRESULT result = activeGeometryData->vertexBuffer->lock(0, 6 * count * stride, &out, D3DLOCK_DISCARD);
    if (!KV_ASSERT(RENDER, !FAILED(result)))
        return;
    cEffectVertexWriter vertices(out, stride);
    // Vertex k of a particle: its corner sign (x, y) and texture-rectangle corner.
    static constexpr struct {
        float x, y;
        uint32_t corner;
    } CORNERS[6] = {{1, 1, 0}, {1, -1, 1}, {-1, 1, 2}, {-1, -1, 3}, {-1, 1, 2}, {1, -1, 1}};
    for (uint32_t n = 0; n < count; ++n) {
        // n is the place in drawing order and i the particle; the source arrays are read with i,
        // the vertices written with n.
        const uint32_t i = order[n];
        const glm::vec3 centre = point(positions, i);
        const float* size = sizes + size_t(i) * 4;
        const float angle = size[0];
        const float halfWidth = size[1] / 2.0f;
        const float halfHeight = size[2] / 2.0f;
        const float c = std::cos(angle), s = std::sin(angle);
        for (uint32_t k = 0; k < 6; ++k) {
            float x = CORNERS[k].x * halfWidth;
            float y = CORNERS[k].y * halfHeight;
            // An angle of exactly 1 means unrotated.
            if (angle != 1.0f) {
                // Both lines need the unrotated x, hence the temporary. A positive angle, in
                // radians, turns clockwise with x right and y up: a quarter turn takes (1, 1) to
                // (1, -1).
                const float rotatedX = x * c + y * s;
                y = y * c - x * s;
                x = rotatedX;
            }
            const float* uv = rectangles + size_t(i) * 8 + CORNERS[k].corner * 2;
            vertices.write(n * 6 + k, centre + glm::vec3(x, y, 0.0f), centre, uv[0], uv[1], colors + size_t(i) * 4);
        }
    }
    activeGeometryData->vertexBuffer->unlock();
    device->drawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * count);
}

// Joins the points of each spark with quads turned towards the camera, packed one after another so
// that a single call draws them all. The index buffer's length is the number of points.
void cWin32DX9Render::renderMeshSparkEmitter(IGeometry* geometry)
{
    uint32_t count = geometry->getBufferLength(IGeometry::INDEX_BUFFER);
    if (count == 0)
        return;
    // Per point: position (four floats), colour, width (one float). Ten points make a spark.
    const auto* points = static_cast<const float*>(geometry->getBuffer(IGeometry::POSITION_BUFFER, 0));
    const float* colors = propertyBuffer(geometry, 1);
    const float* widths = propertyBuffer(geometry, 2);
    const uint32_t stride = activeGeometryData->stride;
    if (!points || !colors || !widths || !activeGeometryData->vertexBuffer || stride < EFFECT_VERTEX_BYTES)
        return;
    // One quad per point after the first.
    count = std::min({count, MAX_SPARK_POINTS, activeVertexCapacity() / 6 + 1});

    const glm::vec3 camera(glm::inverse(parameters.view)[3]);
    void* out = nullptr;
    const HRESULT result = activeGeometryData->vertexBuffer->lock(0, 0, &out, 0);
    if (!KV_ASSERT(RENDER, !FAILED(result)))
        return;
    cEffectVertexWriter vertices(out, stride);
    uint32_t quads = 0;
    glm::vec3 previousSide(0.0f);
    for (uint32_t i = 1; i < count; ++i) {
        // Points 9 and 10 belong to different sparks, so no quad joins them. The zero side makes
        // the new spark begin in a tip.
        if (i % 10 == 0) {
            previousSide = glm::vec3(0.0f);
            continue;
        }
        const glm::vec3 p0 = point(points, i - 1);
        const glm::vec3 p1 = point(points, i);
        const glm::vec3 d = p1 - p0;
        if (d == glm::vec3(0.0f)) {
            // The spark ends here: on to the next one.
            i = (i / 10 + 1) * 10 - 1;
            continue;
        }
        // At right angles to both the line of sight and the segment. The width is applied to each
        // side, so the quad is twice as wide as the value; a segment pointing straight at the
        // camera gets none.
        const glm::vec3 side = normalised(glm::cross(normalised(p0 - camera), d)) * widths[i];
        const float* color = colors + size_t(i / 6) * 4;
        const uint32_t first = quads * 6;
        vertices.write(first + 0, p1 + side, glm::vec3(0.0f), 1.0f, 1.0f, color);
        vertices.write(first + 1, p0 + previousSide, glm::vec3(0.0f), 1.0f, 0.0f, color);
        vertices.write(first + 5, p0 + previousSide, glm::vec3(0.0f), 1.0f, 0.0f, color);
        vertices.write(first + 2, p1 - side, glm::vec3(0.0f), 0.0f, 1.0f, color);
        vertices.write(first + 4, p1 - side, glm::vec3(0.0f), 0.0f, 1.0f, color);
        vertices.write(first + 3, p0 - previousSide, glm::vec3(0.0f), 0.0f, 0.0f, color);
        // The next quad starts from this edge, so neighbouring quads meet without a gap.
        previousSide = side;
        ++quads;
    }
    activeGeometryData->vertexBuffer->unlock();
    if (quads > 0)
        device->drawPrimitive(D3DPT_TRIANGLELIST, 0, 2 * quads);
}
