/*
 * Gives an object a render and a tree component that draw one box mesh, kept in a single pointer
 * for the whole program. Every build() takes the old components off the object before it puts new
 * ones on, so it can be repeated on the same box. The mesh is made only while that pointer is
 * null, so releasing or forgetting it lets the next build() make another.
 */
#include "engine/base/cBoxObject.h"

#include "engine/base/IObject.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/kernel/cKernel.h"

#include <glm/glm.hpp>

namespace {

cLodData* gBoxLodData = nullptr;

// The signs of each face's four corners, faces in the order +x, -x, +z, -z, +y, -y.
constexpr int FACE_CORNERS[6][4][3] = {
    {{+1, +1, +1}, {+1, +1, -1}, {+1, -1, +1}, {+1, -1, -1}},
    {{-1, +1, +1}, {-1, -1, +1}, {-1, +1, -1}, {-1, -1, -1}},
    {{+1, +1, +1}, {+1, -1, +1}, {-1, +1, +1}, {-1, -1, +1}},
    {{-1, +1, -1}, {-1, -1, -1}, {+1, +1, -1}, {+1, -1, -1}},
    {{+1, +1, +1}, {-1, +1, +1}, {+1, +1, -1}, {-1, +1, -1}},
    {{+1, -1, +1}, {+1, -1, -1}, {-1, -1, +1}, {-1, -1, -1}},
};
// Indexed by the same corner number as a row of FACE_CORNERS, so each face shows the full 0 to 1
// texture range once.
constexpr float CORNER_UV[4][2] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
// Two triangles per face: corners 3, 2, 1 and 2, 3, 4.
constexpr int CORNER_ORDER[6] = {2, 1, 0, 1, 2, 3};

// Corners are not shared between triangles: 6 faces of 6 corners give 36 vertices, each with its
// own normal and UV.
cGeometry* buildBoxGeometry(const glm::vec4& size)
{
    auto* box = kernelNew<cGeometry>(ClassID::GEOMETRY);
    if (!box)
        return nullptr;
    box->addUVSet();
    // The UV set just added is the last buffer, so this must be read after addUVSet().
    const uint8_t uvBuffer = box->getNBuffers() - 1;
    for (const auto& face : FACE_CORNERS) {
        for (int corner : CORNER_ORDER) {
            // For size (1, 1, 1) the first vertex is corner 2 of face +x: position (1, -1, 1),
            // normal about (0.577, -0.577, 0.577).
            const float position[3] = {face[corner][0] * size.x, face[corner][1] * size.y, face[corner][2] * size.z};
            // The normal points from the centre to the corner, as the box has always been lit.
            const glm::vec3 direction = glm::normalize(glm::vec3(position[0], position[1], position[2]));
            const float normal[3] = {direction.x, direction.y, direction.z};
            const uint32_t vertex = box->addVertex(position);
            box->addVertexProperty(vertex, IGeometry::NORMAL_BUFFER, 3, normal);
            box->addVertexProperty(vertex, uvBuffer, 2, CORNER_UV[corner]);
        }
    }
    // Vertices were added in drawing order, so the triangles are simply 0-1-2, 3-4-5, up to
    // 33-34-35.
    for (uint32_t i = 0; i < 36; i += 3)
        box->addTriangle(i, i + 1, i + 2);
    box->setStateFlags(IRenderResource::RESOURCE_LOADED);
    return box;
}

} // namespace

cLodData* cBoxObject::getSharedLodData()
{
    return gBoxLodData;
}

void cBoxObject::releaseSharedLodData()
{
    releaseBuiltLodData(gBoxLodData);
    gBoxLodData = nullptr;
}

void cBoxObject::forgetSharedLodData()
{
    gBoxLodData = nullptr;
}

cBoxObject::cBoxObject()
{
    classId = ClassID::BOX;
    object = kernelNew<IObject>(ClassID::OBJECT);
    // This is normally the first build, so the shared mesh gets corners at plus and minus 1,
    // whatever size a later build() asks for.
    build(glm::vec4(1.0f, 1.0f, 1.0f, 0.0f));
}

cBoxObject::~cBoxObject()
{
    // The components go first, because they can only be reached through the object's slots.
    releaseComponents();
    releaseObject(object);
}

void cBoxObject::releaseComponents()
{
    if (!object)
        return;
    // build() fills no physics slot, but one set from outside through getObject() is released here
    // too.
    for (int slot : {IObject::RENDER_COMPONENT_SLOT, IObject::PHYSICS_COMPONENT_SLOT, IObject::OBJECT_TREE_COMPONENT_SLOT,
                     IObject::SPACE_PARTITION_COMPONENT_SLOT})
        releaseObject(object->removeComponent(slot));
}

void cBoxObject::build(const glm::vec4& size)
{
    if (!object)
        return;
    releaseComponents();
    if (!gBoxLodData) {
        cGeometry* geometry = buildBoxGeometry(size);
        auto* manager = gKernel ? gKernel->getInstance<cMaterialManager>(ClassID::MATERIAL_MANAGER) : nullptr;
        IMaterial* material = manager ? manager->getMaterial("box", ILodData::BASE_LEVEL) : nullptr;
        gBoxLodData = kernelNew<cLodData>(ClassID::LOD_DATA);
        if (gBoxLodData)
            gBoxLodData->addLodLevel(ILodData::BASE_LEVEL, geometry, material);
    }

    addLitRenderComponent(object, gBoxLodData, "box renderComponent");
    object->setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, kernelNew<IComponent>(ClassID::OBJECT_TREE_COMPONENT));
}
