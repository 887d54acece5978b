#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/gfxTypes.h"

#include <vector>

namespace platform {

// A vertex or index buffer: a GL buffer with a copy of its bytes in memory. A lock hands out
// the copy; the unlock sends the locked range to GL. D3DLOCK_DISCARD gives GL a fresh buffer
// first, so a draw still reading the old bytes never waits for the new ones.
class cGfxBuffer : public cGfxResource {
public:
    // offset and size 0 lock everything.
    HRESULT lock(uint32_t offset, uint32_t size, void** data, uint32_t flags);
    HRESULT unlock();

    uint32_t getSize() const { return static_cast<uint32_t>(bytes.size()); }
    uint32_t getName() const { return name; }
    void releaseGL() override;

protected:
    cGfxBuffer(cGfxDevice* device, uint32_t size, uint32_t usage, D3DPOOL pool);
    ~cGfxBuffer() override;
    bool createGL();
    // Sends bytes [begin, end) of the copy to the bound GL_COPY_WRITE_BUFFER; whole: the
    // whole copy as a new store.
    virtual void send(uint32_t begin, uint32_t end, bool whole);
    const std::vector<uint8_t>& copy() const { return bytes; }

    uint32_t usage;
    D3DPOOL pool;

private:
    std::vector<uint8_t> bytes;
    uint32_t name = 0;
    uint32_t lockCount = 0;
    uint32_t lockedBegin = 0;
    uint32_t lockedEnd = 0;
    bool discard = false;
};

class cGfxVertexBuffer final : public cGfxBuffer {
public:
    // NULL when the GL buffer cannot be made.
    static cGfxVertexBuffer* create(cGfxDevice* device, uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool);
    HRESULT getDesc(D3DVERTEXBUFFER_DESC* description) const;

private:
    cGfxVertexBuffer(cGfxDevice* device, uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool);
    uint32_t fvf;
};

class cGfxIndexBuffer final : public cGfxBuffer {
public:
    // format: D3DFMT_INDEX16 or D3DFMT_INDEX32; NULL for any other or when GL fails.
    static cGfxIndexBuffer* create(cGfxDevice* device, uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    HRESULT getDesc(D3DINDEXBUFFER_DESC* description) const;
    D3DFORMAT getFormat() const { return format; }
    // Whether GL holds 32-bit indices: a 32-bit buffer whose indices all fit in 16 bits is
    // kept narrowed to 16 bits on the GL side (the rasterizer splits 16-bit indices faster);
    // locks still hand out the 32-bit copy.
    bool isWideInGL() const { return format == D3DFMT_INDEX32 && !narrowed; }

private:
    cGfxIndexBuffer(cGfxDevice* device, uint32_t length, uint32_t usage, D3DFORMAT format, D3DPOOL pool);
    void send(uint32_t begin, uint32_t end, bool whole) override;
    bool fitsSixteenBits(uint32_t begin, uint32_t end) const;
    void sendNarrowed(uint32_t begin, uint32_t end, bool whole);
    D3DFORMAT format;
    bool narrowed = false;
};

} // namespace platform
