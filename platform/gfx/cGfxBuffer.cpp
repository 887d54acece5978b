/*
 * Keeps the bytes of vertex and index buffers in memory and mirrors them into GL buffers. A lock
 * only widens a pending range and hands out a pointer into the copy; the unlock that balances the
 * first lock uploads that range through the virtual send. Index buffers override send to store
 * 32-bit indices as 16-bit ones while they all fit, so byte offsets in GL can be half those in the
 * copy.
 */
#include "platform/gfx/cGfxBuffer.h"

#include "platform/gfx/gfxGL.h"

#include <algorithm>
#include <cstring>

namespace platform {

using namespace gl;

namespace {

GLenum bufferUsage(uint32_t usage)
{
    return (usage & D3DUSAGE_DYNAMIC) ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW;
}

} // namespace

cGfxBuffer::cGfxBuffer(cGfxDevice* device, uint32_t size, uint32_t usage, D3DPOOL pool)
    : cGfxResource(device), usage(usage), pool(pool), bytes(size, 0)
{
}

cGfxBuffer::~cGfxBuffer()
{
    releaseGL();
}

// Runs from the create functions, after construction, so that the virtual send reaches the index
// buffer's override. The copy is still zeroed then, so a new 32-bit index buffer starts out
// narrowed.
bool cGfxBuffer::createGL()
{
    glGenBuffers(1, &name);
    if (!name)
        return false;
    // The copy-write target is used because binding an index buffer to the element array target
    // would change the bound vertex array.
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    send(0, static_cast<uint32_t>(bytes.size()), true);
    return true;
}

void cGfxBuffer::send(uint32_t begin, uint32_t end, bool whole)
{
    if (whole)
        glBufferData(GL_COPY_WRITE_BUFFER, static_cast<GLsizeiptr>(bytes.size()), bytes.data(), bufferUsage(usage));
    else
        glBufferSubData(GL_COPY_WRITE_BUFFER, begin, end - begin, bytes.data() + begin);
}

void cGfxBuffer::releaseGL()
{
    // With the context gone the name is just forgotten; zeroing it makes a second call harmless.
    if (name && contextAlive)
        glDeleteBuffers(1, &name);
    name = 0;
}

HRESULT cGfxBuffer::lock(uint32_t offset, uint32_t size, void** data, uint32_t flags)
{
    if (!data)
        return D3DERR_INVALIDCALL;
    *data = nullptr;
    // Checked before the subtractions below, which would otherwise wrap around.
    if (offset > bytes.size())
        return D3DERR_INVALIDCALL;
    if (size == 0)
        size = static_cast<uint32_t>(bytes.size()) - offset;
    if (size > bytes.size() - offset)
        return D3DERR_INVALIDCALL;
    if (lockCount == 0) {
        lockedBegin = offset;
        lockedEnd = offset + size;
        discard = false;
    } else {
        // Nested locks merge into one range, gaps included: [0, 16) and [64, 80) upload as [0,
        // 80).
        lockedBegin = std::min(lockedBegin, offset);
        lockedEnd = std::max(lockedEnd, offset + size);
    }
    if (flags & D3DLOCK_DISCARD)
        discard = true;
    ++lockCount;
    *data = bytes.data() + offset;
    return D3D_OK;
}

HRESULT cGfxBuffer::unlock()
{
    if (lockCount == 0)
        return D3DERR_INVALIDCALL;
    if (--lockCount > 0)
        return D3D_OK;
    // Without a GL buffer the written bytes simply stay in the copy.
    if (!name || !contextAlive || lockedEnd == lockedBegin)
        return D3D_OK;
    glBindBuffer(GL_COPY_WRITE_BUFFER, name);
    // The untouched bytes of a discarded buffer are undefined on Direct3D; here they keep the
    // copy's contents, which costs nothing extra to send.
    send(lockedBegin, lockedEnd, discard);
    return D3D_OK;
}

cGfxVertexBuffer::cGfxVertexBuffer(cGfxDevice* device, uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool)
    : cGfxBuffer(device, length, usage, pool), fvf(fvf)
{
}

cGfxVertexBuffer* cGfxVertexBuffer::create(cGfxDevice* device, uint32_t length, uint32_t usage, uint32_t fvf,
                                           D3DPOOL pool)
{
    auto* buffer = new cGfxVertexBuffer(device, length, usage, fvf, pool);
    if (!buffer->createGL()) {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

HRESULT cGfxVertexBuffer::getDesc(D3DVERTEXBUFFER_DESC* description) const
{
    if (!description)
        return D3DERR_INVALIDCALL;
    *description = {D3DFMT_UNKNOWN, D3DRTYPE_VERTEXBUFFER, usage, pool, getSize(), fvf};
    return D3D_OK;
}

cGfxIndexBuffer::cGfxIndexBuffer(cGfxDevice* device, uint32_t length, uint32_t usage, D3DFORMAT format,
                                 D3DPOOL pool)
    : cGfxBuffer(device, length, usage, pool), format(format)
{
}

cGfxIndexBuffer* cGfxIndexBuffer::create(cGfxDevice* device, uint32_t length, uint32_t usage, D3DFORMAT format,
                                         D3DPOOL pool)
{
    if (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32)
        return nullptr;
    auto* buffer = new cGfxIndexBuffer(device, length, usage, format, pool);
    if (!buffer->createGL()) {
        buffer->release();
        return nullptr;
    }
    return buffer;
}

void cGfxIndexBuffer::send(uint32_t begin, uint32_t end, bool whole)
{
    if (format != D3DFMT_INDEX32) {
        cGfxBuffer::send(begin, end, whole);
        return;
    }
    // Whole indices only: a range that cuts one is widened to it. A range over every index
    // is sent whole, which is where a wide buffer may turn narrow again.
    const uint32_t full = getSize() & ~3u;
    // For example, bytes [6, 9) become [4, 12), which is indices 1 and 2.
    begin &= ~3u;
    end = std::min((end + 3) & ~3u, full);
    whole = whole || (begin == 0 && end == full);
    if (whole) {
        narrowed = fitsSixteenBits(0, full);
    } else if (narrowed && !fitsSixteenBits(begin, end)) {
        // The 16-bit store cannot take a wider index, so all of it is replaced by a 32-bit one. A
        // wide buffer stays wide after a partial send, as indices outside the range may still need
        // it.
        narrowed = false;
        whole = true;
    }
    if (narrowed)
        sendNarrowed(begin, end, whole);
    else
        cGfxBuffer::send(begin, end, whole);
}

bool cGfxIndexBuffer::fitsSixteenBits(uint32_t begin, uint32_t end) const
{
    const uint8_t* bytes = copy().data();
    // A high bit set in one index survives the OR: 1 and 0x10000 give 0x10001, which does not fit.
    uint32_t any = 0;
    for (uint32_t at = begin; at < end; at += 4) {
        uint32_t index;
        std::memcpy(&index, bytes + at, 4);
        any |= index;
    }
    return any <= 0xFFFF;
}

void cGfxIndexBuffer::sendNarrowed(uint32_t begin, uint32_t end, bool whole)
{
    // A discarding unlock passes just its locked range, yet the new store needs every index.
    if (whole) {
        begin = 0;
        end = getSize() & ~3u;
    }
    std::vector<uint16_t> narrow((end - begin) / 4);
    const uint8_t* bytes = copy().data() + begin;
    for (uint16_t& index : narrow) {
        uint32_t wide;
        std::memcpy(&wide, bytes, 4);
        index = static_cast<uint16_t>(wide);
        bytes += 4;
    }
    // Sizes and offsets halve in GL: bytes [8, 16) of the copy go to offset 4 as 4 bytes.
    const auto size = static_cast<GLsizeiptr>(narrow.size() * 2);
    if (whole)
        glBufferData(GL_COPY_WRITE_BUFFER, size, narrow.data(), bufferUsage(usage));
    else
        glBufferSubData(GL_COPY_WRITE_BUFFER, begin / 2, size, narrow.data());
}

// Reports the format asked for at creation, even while GL holds narrowed indices.
HRESULT cGfxIndexBuffer::getDesc(D3DINDEXBUFFER_DESC* description) const
{
    if (!description)
        return D3DERR_INVALIDCALL;
    *description = {format, D3DRTYPE_INDEXBUFFER, usage, pool, getSize()};
    return D3D_OK;
}

} // namespace platform
