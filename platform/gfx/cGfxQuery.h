#pragma once

#include "platform/gfx/cGfxObject.h"
#include "platform/gfx/gfxTypes.h"

namespace platform {

// An occlusion query: counts the samples that pass the depth test between its begin and end.
class cGfxQuery : public cGfxResource {
public:
    D3DQUERYTYPE getType() const { return D3DQUERYTYPE_OCCLUSION; }
    uint32_t getDataSize() const { return 4; }
    // D3DISSUE_BEGIN or D3DISSUE_END.
    HRESULT issue(uint32_t flags);
    // The 32-bit sample count: S_OK with the count, S_FALSE while GL is still counting,
    // D3DERR_INVALIDCALL before the query has ended once.
    HRESULT getData(void* data, uint32_t size, uint32_t flags);

    // Inside the layer.
    static cGfxQuery* create(cGfxDevice* device);
    void releaseGL() override;

private:
    explicit cGfxQuery(cGfxDevice* device) : cGfxResource(device) {}
    ~cGfxQuery() override;

    uint32_t name = 0;
    bool running = false;
    bool ended = false;
};

} // namespace platform
