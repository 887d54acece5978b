/*
 * Builds a flat, textured rectangle as an IObject with a single level of detail and a render
 * component. The size counts only for the first build(), which makes the geometry; later calls
 * reuse that geometry and change the material. The object and the LOD data live as long as the
 * plane, while the components in the two slots are replaced at each build.
 */
#include "engine/base/cPlaneObject.h"

#include "engine/base/IObject.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/kernel/cKernel.h"

cPlaneObject::cPlaneObject()
{
    object = kernelNew<IObject>(ClassID::OBJECT);
}

cPlaneObject::~cPlaneObject()
{
    if (object) {
        // The components go before the LOD data, since the render component was made from it.
        releaseObject(object->removeComponent(IObject::RENDER_COMPONENT_SLOT));
        releaseObject(object->removeComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT));
    }
    releaseBuiltLodData(lodData);
    releaseObject(object);
}

void cPlaneObject::setSize(float newWidth, float newDepth)
{
    width = newWidth;
    depth = newDepth;
}

void cPlaneObject::build(IMaterial* material)
{
    if (!object)
        return;
    // Empties both slots so that a rebuild does not leave the previous components behind.
    releaseObject(object->removeComponent(IObject::RENDER_COMPONENT_SLOT));
    releaseObject(object->removeComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT));

    IGeometry* geometry = nullptr;
    if (!lodData) {
        auto* quad = kernelNew<cGeometry>(ClassID::GEOMETRY);
        if (quad) {
            // Half sizes centre the quad on the origin: width 4 and depth 2 give x from -2 to 2
            // and y from -1 to 1, at z = 0.
            const float w = width * 0.5f;
            const float d = depth * 0.5f;
            const float corners[4][3] = {{-w, d, 0}, {w, d, 0}, {-w, -d, 0}, {w, -d, 0}};
            const float uvs[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
            const float normal[3] = {1, 0, 0};
            quad->addUVSet();
            // The UV set just added is the last buffer, so its index is the count less one.
            const uint8_t uvBuffer = quad->getNBuffers() - 1;
            for (int i = 0; i < 4; ++i) {
                const uint32_t vertex = quad->addVertex(corners[i]);
                quad->addVertexProperty(vertex, IGeometry::NORMAL_BUFFER, 3, normal);
                quad->addVertexProperty(vertex, uvBuffer, 2, uvs[i]);
            }
            // Both triangles share the edge between corners 1 and 2 and run the same way round,
            // clockwise seen from +z.
            quad->addTriangle(0, 1, 2);
            quad->addTriangle(3, 2, 1);
            quad->setStateFlags(IRenderResource::RESOURCE_LOADED);
        }
        geometry = quad;
        lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
    } else {
        // Reuses the quad of the first build, whatever setSize() has stored since.
        geometry = lodData->getGeometry(ILodData::BASE_LEVEL);
    }
    if (!lodData)
        return;
    lodData->addLodLevel(ILodData::BASE_LEVEL, geometry, material);

    addLitRenderComponent(object, lodData, "plane renderComponent");
}
