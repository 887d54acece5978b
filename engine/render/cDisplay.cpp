/*
 * Builds a drawable quad, or an unfolded cube, textured with the pictures of other render targets.
 * The constructor chains display object, render component, LOD data, geometry and material; the
 * geometry stays empty until the first target arrives, because the texture coordinates depend on
 * that target's size. Adding a target changes the geometry, drops its device copy and appends the
 * texture to the material. Targets should be added before insert, which links just those in the
 * list at that moment.
 */
#include "engine/render/cDisplay.h"

#include "engine/base/IMaterial.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/ITexture.h"
#include "engine/base/cDisplayObject.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"

namespace {

// Texture coordinates (u, v) of the quad's corners in vertex order.
void quadUvs(float u, float v, float out[4][2])
{
    // Corner order is top left, top right, bottom left, bottom right, with v growing downwards
    // from the top edge; it must match CORNERS in addRenderTarget.
    const float uvs[4][2] = {{0, 0}, {u, 0}, {0, v}, {u, v}};
    for (int i = 0; i < 4; ++i) {
        out[i][0] = uvs[i][0];
        out[i][1] = uvs[i][1];
    }
}

// The cells of the unfolded cube: x and y ranges, then the texture coordinates of the corners
// left-bottom, right-bottom, left-top, right-top.
struct tCubeCell {
    float x0, x1, y0, y1;
    float corners[4][3];
};
// Four cells form a row from x = -1 to 1, with one cell below and one above the second of them.
// Each cell holds one coordinate constant and so covers one side of the unit cube: in order z = 0,
// z = 1, y = 0, y = 1, x = 0 and x = 1.
constexpr tCubeCell CUBE_CELLS[6] = {
    {-0.5f, 0.0f, -1.0f, -0.5f, {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
    {-1.0f, -0.5f, -0.5f, 0.0f, {{0, 0, 1}, {1, 0, 1}, {0, 1, 1}, {1, 1, 1}}},
    {-0.5f, 0.0f, -0.5f, 0.0f, {{0, 0, 0}, {1, 0, 0}, {0, 0, 1}, {1, 0, 1}}},
    {0.0f, 0.5f, -0.5f, 0.0f, {{0, 1, 1}, {1, 1, 1}, {0, 1, 0}, {1, 1, 0}}},
    {0.5f, 1.0f, -0.5f, 0.0f, {{0, 0, 0}, {0, 0, 1}, {0, 1, 0}, {0, 1, 1}}},
    {-0.5f, 0.0f, 0.0f, 0.5f, {{1, 0, 0}, {1, 0, 1}, {1, 1, 0}, {1, 1, 1}}},
};

constexpr float QUAD_DEPTH = 0.1f;
constexpr uint8_t FIRST_UV_BUFFER = 3;

} // namespace

cDisplay::cDisplay() : cDisplay(ClassID::DISPLAY, "display renderComponent") {}

cDisplay::cDisplay(ClassID id, const char* renderComponentName)
{
    classId = id;
    setName("");
    displayObject = kernelNew<cDisplayObject>(ClassID::DISPLAY_OBJECT);
    if (displayObject)
        displayObject->setParentDisplay(this);
    geometry = kernelNew<cGeometry>(ClassID::GEOMETRY);
    material = kernelNew<IMaterial>(ClassID::MATERIAL);
    renderComponent = kernelNew<IRenderComponent>(ClassID::RENDER_COMPONENT);
    lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
    if (lodData)
        lodData->addLodLevel(-1.0f, geometry, material);
    if (renderComponent) {
        renderComponent->setName(renderComponentName);
        renderComponent->setLodData(lodData);
    }
    // The display object takes over the render component, so the destructor does not release it
    // separately. Without a display object nobody would hold it, and it is released here.
    if (displayObject)
        displayObject->setComponent(IObject::RENDER_COMPONENT_SLOT, renderComponent);
    else
        releaseObject(renderComponent);
}

cDisplay::~cDisplay()
{
    // Device objects must go while the geometry and material still exist, so this comes before the
    // releases. The render targets are not released at all: the display only borrows them.
    if (IRenderResourceBinder* renderer = getRenderResourceBinder()) {
        if (geometry)
            renderer->unBindGeometry(geometry);
        if (material)
            unBindMaterialResources(material, renderer);
    }
    releaseObject(geometry);
    releaseObject(material);
    releaseObject(lodData);
    releaseObject(displayObject);
}

void cDisplay::insert(cDependencyGraph* graph, int word)
{
    if (inserted || !graph)
        return;
    inserted = 1;
    for (IRenderTarget* target : renderTargets) {
        // The link puts the target's drawing ahead of the quad that samples it. It uses the fixed
        // word 1, while the target's own insertion gets the caller's word.
        graph->queueLink(target, renderComponent, 1, 0);
        target->insert(graph, word);
    }
}

void cDisplay::remove(cDependencyGraph* graph)
{
    if (!inserted || !graph)
        return;
    inserted = 0;
    for (IRenderTarget* target : renderTargets)
        graph->removeLink(target, renderComponent);
}

bool cDisplay::resolve()
{
    valid = 1;
    return true;
}

void cDisplay::setShader(IShader* shader)
{
    if (material)
        material->setShader(shader);
}

void cDisplay::setRenderState(uint8_t state)
{
    if (material)
        material->setRenderState(state);
}

void cDisplay::addTexture(ITexture* texture)
{
    // Reaches the material only: the texture gets no texture-coordinate set and no graph link,
    // unlike a render target's texture.
    if (material && texture)
        material->addTexture(texture, IMaterial::ADDRESS_REPEAT);
}

bool cDisplay::textureExtent(IRenderTarget* target, float& u, float& v)
{
    ITexture* texture = target ? target->getTexture() : nullptr;
    // Zero sizes are refused here because the divisions below need them; u and v then keep the
    // caller's values.
    if (!texture || texture->getWidth() == 0 || texture->getHeight() == 0)
        return false;
    // A 640 x 480 target in a 1024 x 512 texture gives u = 0.625 and v = 0.9375, so the unused
    // border of the texture is not shown.
    u = static_cast<float>(target->getWidth()) / static_cast<float>(texture->getWidth());
    v = static_cast<float>(target->getHeight()) / static_cast<float>(texture->getHeight());
    return true;
}

bool cDisplay::appendTarget(IRenderTarget* target)
{
    // getNRenderTargets narrows the size to eight bits, so a 256th target would make the count
    // read 0.
    if (!KV_ASSERT(BASE, renderTargets.size() < MAX_RENDER_TARGETS))
        return false;
    renderTargets.push_back(target);
    if (material)
        material->addTexture(target->getTexture(), IMaterial::ADDRESS_REPEAT);
    return true;
}

void cDisplay::unbindGeometry()
{
    if (!geometry)
        return;
    // Only geometry that is bound has device objects to drop. The state is set to loaded in either
    // case, so the changed vertices are taken up at the next binding.
    if (geometry->getStateFlags() & IRenderResource::RESOURCE_BINDED)
        if (IRenderResourceBinder* renderer = getRenderResourceBinder())
            renderer->unBindGeometry(geometry);
    geometry->setStateFlags(IRenderResource::RESOURCE_LOADED);
}

void cDisplay::addRenderTarget(IRenderTarget* target)
{
    float u = 0.0f, v = 0.0f;
    if (!geometry || !textureExtent(target, u, v))
        return;
    float uvs[4][2];
    quadUvs(u, v, uvs);
    if (renderTargets.empty()) {
        static constexpr float CORNERS[4][3] = {
            {-1, 1, QUAD_DEPTH}, {1, 1, QUAD_DEPTH}, {-1, -1, QUAD_DEPTH}, {1, -1, QUAD_DEPTH}};
        uint32_t index[4];
        for (int i = 0; i < 4; ++i) {
            index[i] = geometry->addVertex(CORNERS[i]);
            geometry->addVertexProperty(index[i], FIRST_UV_BUFFER, 2, uvs[i]);
        }
        const uint32_t i1 = index[0], i2 = index[1], i3 = index[2], i4 = index[3];
        // The triangles below use the literal indices 0 to 3, which is right only if the geometry
        // had no vertices before.
        KV_ASSERT(BASE, i1 == 0 && i2 == 1 && i3 == 2 && i4 == 3);
        // Both triangles share the diagonal between vertices 1 and 2 and run clockwise with y up;
        // keep the same winding when changing the order.
        geometry->addTriangle(0, 1, 2);
        geometry->addTriangle(3, 2, 1);
    } else {
        // Further targets reuse the four vertices and add only a coordinate set, which is the last
        // buffer, hence the count minus one.
        geometry->addUVSet();
        const uint8_t set = geometry->getNBuffers() - 1;
        for (uint32_t i = 0; i < 4; ++i)
            geometry->addVertexProperty(i, set, 2, uvs[i]);
    }
    unbindGeometry();
    appendTarget(target);
}

cCubeDisplay::cCubeDisplay() : cDisplay(ClassID::CUBE_DISPLAY, "cubeDisplay renderComponent") {}

void cCubeDisplay::addTexture(ITexture*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cCubeDisplay::addRenderTarget(IRenderTarget* target)
{
    float newUvX = 0.0f, newUvY = 0.0f;
    if (!geometry || !textureExtent(target, newUvX, newUvY))
        return;
    if (renderTargets.empty()) {
        // Cells do not share vertices, since neighbours need different coordinates along a common
        // edge. That makes 24 vertices, with cell k owning 4k to 4k + 3: cell 2 gives the
        // triangles (10, 9, 8) and (9, 10, 11). The numbering relies on an empty geometry.
        for (uint32_t k = 0; k < 6; ++k) {
            const tCubeCell& cell = CUBE_CELLS[k];
            const float corners[4][3] = {{cell.x0, cell.y0, QUAD_DEPTH},
                                         {cell.x1, cell.y0, QUAD_DEPTH},
                                         {cell.x0, cell.y1, QUAD_DEPTH},
                                         {cell.x1, cell.y1, QUAD_DEPTH}};
            for (int c = 0; c < 4; ++c)
                geometry->addVertexProperty(geometry->addVertex(corners[c]), FIRST_UV_BUFFER, 3, cell.corners[c]);
            geometry->addTriangle(4 * k + 2, 4 * k + 1, 4 * k);
            geometry->addTriangle(4 * k + 1, 4 * k + 2, 4 * k + 3);
        }
        uvX = newUvX;
        uvY = newUvY;
        unbindGeometry();
    } else {
        // The cross has one coordinate set for all its targets, so their extents must agree. Exact
        // comparison works because equal sizes give equal quotients.
        KV_ASSERT(BASE, uvX == newUvX);
        KV_ASSERT(BASE, uvY == newUvY);
    }
    appendTarget(target);
}
