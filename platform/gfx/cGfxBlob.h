#pragma once

#include "platform/gfx/cGfxObject.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// A block of bytes handed out by the layer: compiler messages (zero-terminated text), a file
// saved into memory. The counterpart of D3DX's buffer object.
class cGfxBlob : public cGfxObject {
public:
    explicit cGfxBlob(std::vector<uint8_t> bytes) : bytes(std::move(bytes)) {}
    // A text, kept with its terminating zero byte.
    static cGfxBlob* fromText(const std::string& text);

    void* getBufferPointer() { return bytes.data(); }
    uint32_t getBufferSize() const { return static_cast<uint32_t>(bytes.size()); }

private:
    std::vector<uint8_t> bytes;
};

inline cGfxBlob* cGfxBlob::fromText(const std::string& text)
{
    std::vector<uint8_t> bytes(text.begin(), text.end());
    bytes.push_back(0);
    return new cGfxBlob(std::move(bytes));
}

} // namespace platform
