// cWin32DX9Render: occlusion queries on single points. Each id draws one point of the query
// vertex buffer with colour writes off; the number of its samples that pass the depth test,
// read when the frame is presented, says whether the point is visible.

#include "engine/render/win32/dx9/cWin32DX9Render.h"

#include "engine/kernel/ILog.h"
#include "engine/render/cRenderTarget.h"
#include "platform/gfx/cGfxBuffer.h"
#include "platform/gfx/cGfxDevice.h"
#include "platform/gfx/cGfxQuery.h"
#include "platform/gfx/cGfxVertexDeclaration.h"

#include <glm/gtc/type_ptr.hpp>

#include <algorithm>
#include <cstring>

using namespace platform;

namespace {

// One position of three floats. It is the stride of the query stream and must match the size of an
// entry in queryPositions, since setQuery copies that array as one block.
constexpr uint32_t QUERY_VERTEX_BYTES = 12;

} // namespace

// Creates whichever of the two objects is missing, so it can be called again after a partial
// failure or a release. True means that both exist.
bool cWin32DX9Render::createQueryBuffer()
{
    if (queryVertexBuffer && queryDeclaration)
        return true;
    if (!device)
        return false;
    if (!queryVertexBuffer) {
        const HRESULT hr = device->createVertexBuffer(MAX_QUERY * QUERY_VERTEX_BYTES,
                                                      D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY, 0, D3DPOOL_DEFAULT,
                                                      &queryVertexBuffer);
        KV_ASSERT(RENDER, SUCCEEDED(hr));
    }
    if (!queryDeclaration) {
        const D3DVERTEXELEMENT9 elements[] = {
            {0, 0, D3DDECLTYPE_FLOAT3, D3DDECLMETHOD_DEFAULT, D3DDECLUSAGE_POSITION, 0},
            D3DDECL_END,
        };
        const HRESULT hr = device->createVertexDeclaration(elements, &queryDeclaration);
        KV_ASSERT(RENDER, SUCCEEDED(hr));
    }
    // A new buffer holds no positions yet, so the next query pass is told to upload them.
    queryPositionsChanged = true;
    return queryVertexBuffer && queryDeclaration;
}

// Takes the lowest freed id, or a new one at the end if none is free: with ids 0 to 3 in use and 1
// removed, the next point gets 1. NO_QUERY comes back without a device or position, or when all
// MAX_QUERY ids are taken. The id is also noted on the target when that is a cRenderTarget.
uint8_t cWin32DX9Render::addVertexToQuery(const float* position, IRenderTarget* target)
{
    if (!device || !position)
        return NO_QUERY;
    uint8_t id = nQuery;
    for (uint8_t i = 0; i < nQuery; ++i)
        if (!queries[i]) {
            id = i;
            break;
        }
    if (id == nQuery) {
        // Ids beyond the arrays are refused.
        if (!KV_ASSERT(RENDER, nQuery < MAX_QUERY))
            return NO_QUERY;
        ++nQuery;
    }
    const HRESULT hr = device->createQuery(D3DQUERYTYPE_OCCLUSION, &queries[id]);
    KV_ASSERT(RENDER, SUCCEEDED(hr));
    // A reused id must not show the count of its former point, so it reads as not visible until a
    // result is fetched.
    queryResults[id] = 0;
    std::memcpy(queryPositions[id], position, sizeof(queryPositions[id]));
    if (auto* rt = dynamic_cast<cRenderTarget*>(target))
        rt->getQueryIds().push_back(id);
    queryPositionsChanged = true;
    return id;
}

// Frees the id by clearing its query pointer, which is what addVertexToQuery looks for. nQuery
// does not shrink, so the ids of the other points stay valid.
void cWin32DX9Render::removeQueryVertex(uint8_t queryID, IRenderTarget* target)
{
    if (!KV_ASSERT(RENDER, queryID < nQuery))
        return;
    if (queries[queryID])
        queries[queryID]->release();
    queries[queryID] = nullptr;
    queryResults[queryID] = 0;
    auto* rt = dynamic_cast<cRenderTarget*>(target);
    if (!rt)
        return;
    std::vector<uint8_t>& ids = rt->getQueryIds();
    // The last id is moved into the gap, so the order of the list is not kept: removing 4 from 4,
    // 7, 9 leaves 9, 7.
    const auto found = std::find(ids.begin(), ids.end(), queryID);
    if (found == ids.end()) {
        LOG_ASSERT_TEXT(RENDER, "i < rt->nQueryID");
        return;
    }
    *found = ids.back();
    ids.pop_back();
}

// Changes only the copy in memory. The buffer gets it when the next query pass starts, so a move
// during a pass does not affect that pass.
void cWin32DX9Render::refreshQueryVertex(uint8_t queryID, const float* position)
{
    if (!KV_ASSERT(RENDER, queryID < nQuery) || !position)
        return;
    std::memcpy(queryPositions[queryID], position, sizeof(queryPositions[queryID]));
    queryPositionsChanged = true;
}

// Answers from the last fetched count without asking the device. One sample that passed is enough
// to count as visible.
bool cWin32DX9Render::vertexIsVisible(uint8_t queryID)
{
    if (!KV_ASSERT(RENDER, queryID < nQuery))
        return false;
    return queryResults[queryID] != 0;
}

// Going from NO_QUERY to an id starts a pass and sets up the device. Going from one id to another
// only changes which point doRenderQuery draws, and NO_QUERY ends the pass without putting the
// render states back.
void cWin32DX9Render::setQuery(uint8_t queryId)
{
    if (queryId == activeQuery)
        return;
    if (queryId == NO_QUERY) {
        activeQuery = NO_QUERY;
        return;
    }
    if (activeQuery == NO_QUERY) {
        // A query pass starts: depth test only, no colour, the fixed-function stage.
        setAlphaTestEnable(false);
        setAlphaBlendEnable(false);
        setColorWriteMask(0);
        setCullMode(CULL_CCW);
        setDepthBias(0.0f);
        setSlopeScaleDepthBias(0.0f);
        setZEnable(true);
        setZWriteEnable(false);
        // createQueryBuffer has to run before the test of queryPositionsChanged, because it sets
        // that flag when it makes a new buffer.
        if (device && createQueryBuffer()) {
            if (queryPositionsChanged) {
                void* out = nullptr;
                // Offset and size 0 lock the whole buffer. Its contents are discarded, so all
                // positions are written again even if one moved; 5 ids make 60 bytes.
                HRESULT hr = queryVertexBuffer->lock(0, 0, &out, D3DLOCK_DISCARD);
                if (KV_ASSERT(RENDER, SUCCEEDED(hr))) {
                    std::memcpy(out, queryPositions, size_t(nQuery) * QUERY_VERTEX_BYTES);
                    hr = queryVertexBuffer->unlock();
                    KV_ASSERT(RENDER, SUCCEEDED(hr));
                }
                queryPositionsChanged = false;
            }
            // With no shaders set, the fixed-function stage transforms the points, and it takes
            // its matrices from the three transforms below.
            device->setVertexShader(nullptr);
            device->setPixelShader(nullptr);
            device->setTransform(D3DTS_WORLD, glm::value_ptr(parameters.world));
            device->setTransform(D3DTS_VIEW, glm::value_ptr(parameters.view));
            device->setTransform(D3DTS_PROJECTION, glm::value_ptr(parameters.projection));
            device->setVertexDeclaration(queryDeclaration);
            device->setStreamSource(0, queryVertexBuffer, 0, QUERY_VERTEX_BYTES);
            // The next geometry sets its buffers again.
            activeGeometry = nullptr;
            activeGeometryData = nullptr;
        }
    }
    activeQuery = queryId;
}

// The id doubles as the start vertex, since each position lies in the buffer at its id. Only the
// draw between begin and end is counted, so nothing else may be drawn there.
void cWin32DX9Render::doRenderQuery()
{
    const uint8_t activeQueryID = activeQuery;
    if (!KV_ASSERT(RENDER, activeQueryID < nQuery))
        return;
    cGfxQuery* query = queries[activeQueryID];
    if (!device || !query)
        return;
    query->issue(D3DISSUE_BEGIN);
    device->drawPrimitive(D3DPT_POINTLIST, activeQueryID, 1);
    query->issue(D3DISSUE_END);
}

void cWin32DX9Render::fetchQueryResults()
{
    for (uint8_t id = 0; id < nQuery; ++id) {
        cGfxQuery* query = queries[id];
        if (!query)
            continue;
        uint32_t visiblePixels = 0;
        HRESULT hr;
        // S_FALSE means that the result is still pending, so this waits for the device. The flush
        // pushes out queued commands, without which the wait might not end. An error code also
        // leaves the loop and keeps the old count.
        while ((hr = query->getData(&visiblePixels, sizeof(visiblePixels), D3DGETDATA_FLUSH)) == S_FALSE) {
        }
        // A query that was never drawn keeps its last count.
        if (hr == D3D_OK)
            queryResults[id] = visiblePixels;
    }
}

// Lets go of the device objects but remembers which ids had a query, so recreateQueryDeviceObjects
// can restore them under the same ids. Direct3D 9 requires default-pool objects to be gone before
// a device reset.
void cWin32DX9Render::releaseQueryDeviceObjects()
{
    for (uint8_t id = 0; id < nQuery; ++id) {
        queryExisted[id] = queries[id] != nullptr;
        if (queries[id])
            queries[id]->release();
        queries[id] = nullptr;
    }
    if (queryVertexBuffer)
        queryVertexBuffer->release();
    queryVertexBuffer = nullptr;
    if (queryDeclaration)
        queryDeclaration->release();
    queryDeclaration = nullptr;
}

// Counterpart of releaseQueryDeviceObjects. The positions stayed in memory, so only the queries
// and the buffer are made again, and ids held by callers remain usable.
void cWin32DX9Render::recreateQueryDeviceObjects()
{
    if (!device)
        return;
    bool any = false;
    for (uint8_t id = 0; id < nQuery; ++id) {
        if (!queryExisted[id])
            continue;
        const HRESULT hr = device->createQuery(D3DQUERYTYPE_OCCLUSION, &queries[id]);
        KV_ASSERT(RENDER, SUCCEEDED(hr));
        any = true;
    }
    // The positions go into the new buffer when the next query pass starts.
    if (any)
        createQueryBuffer();
}

// Final release. The marks are cleared after releaseQueryDeviceObjects, which sets them, so a
// later recreation brings no query back.
void cWin32DX9Render::releaseQueriesAndVideo()
{
    releaseQueryDeviceObjects();
    for (uint8_t id = 0; id < nQuery; ++id) {
        queryExisted[id] = false;
        queryResults[id] = 0;
    }
    releaseVideoTexture();
}
