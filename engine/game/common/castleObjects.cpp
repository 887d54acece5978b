/*
 * Wraps the engine's component lookups so that game scripts can handle flat objects through plain
 * calls. Most helpers fetch the render, transform or space-partition component first and do
 * nothing, or answer zero or null, when it is missing. Objects outside a level are built by
 * createOwnObject and taken down by destroyOwnObject, which must get the same render target.
 * Texture offsets and fade records are separate heap records that components point to, so the code
 * that attaches and detaches them keeps pointers and ownership in step.
 */
#include "engine/game/common/castleObjects.h"

#include "engine/base/IGeometry.h"
#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IObject.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/ITexture.h"
#include "engine/base/cLineGeometry.h"
#include "engine/base/cLodData.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/defaultmenuscripts/cUvData.h"
#include "engine/kernel/cKernel.h"
#include "engine/render/cRenderComponent.h"

#include <cmath>
#include <cstring>

cRenderComponent* renderComponentOf(IObject* object)
{
    // The dynamic_cast also gives null when the slot is empty or holds another kind of component,
    // so callers need one test for all these cases.
    return object ? dynamic_cast<cRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT)) : nullptr;
}

glm::vec4 worldPositionOf(IObject* object)
{
    cRenderComponent* render = renderComponentOf(object);
    if (!render)
        return glm::vec4(0.0f);
    // Elements 12 to 14 of the 16 floats hold the translation. This is the render component's
    // matrix, not the transform that placeObject writes.
    const float* matrix = render->getMatrixPointer();
    return glm::vec4(matrix[12], matrix[13], matrix[14], 0.0f);
}

void placeObject(IObject* object, float x, float y, float z)
{
    if (cTransform* transform = object ? object->getTransform() : nullptr)
        transform->setPosition(glm::vec4(x, y, z, 0.0f));
}

void turnObject(IObject* object, float angle, float scaleX, float scaleY)
{
    cTransform* transform = object ? object->getTransform() : nullptr;
    if (!transform)
        return;
    const float c = std::cos(angle);
    const float s = std::sin(angle);
    // Each row is a turned axis times its own scale, so scaling happens along the object's own
    // axes before the turn. With a quarter turn, scaleX 2 and scaleY 1, the rows are about (0, 2,
    // 0) and (-1, 0, 0): a point at x 1 lands at y 2.
    const glm::vec4 rows[3] = {glm::vec4(c * scaleX, s * scaleX, 0.0f, 0.0f), glm::vec4(-s * scaleY, c * scaleY, 0.0f, 0.0f),
                               glm::vec4(0.0f, 0.0f, 1.0f, 0.0f)};
    transform->setRotationMatrix(rows);
}

void colourObject(IObject* object, float r, float g, float b, float a)
{
    if (cRenderComponent* render = renderComponentOf(object))
        render->setColor(r, g, b, a);
}

void fadeObject(IObject* object, float alpha)
{
    if (cRenderComponent* render = renderComponentOf(object))
        render->setAlpha(alpha);
}

void setObjectHidden(IObject* object, bool hidden)
{
    if (cRenderComponent* render = renderComponentOf(object))
        render->setHidden(hidden);
}

void showInLevel(ILevel* level, IObject* object, bool shown)
{
    if (!level || !object)
        return;
    if (shown)
        level->showObject(object);
    else
        level->hideObject(object);
}

bool readSpriteSize(IObject* object, tSpriteSize& size)
{
    cRenderComponent* render = renderComponentOf(object);
    ILodData* lodData = render ? render->getLodData() : nullptr;
    if (!lodData)
        return false;
    // An object made after the level's resources were read (one inserted in the level editor)
    // has its picture not read yet, and its size would read 0.
    if (auto* resources = dynamic_cast<cLodData*>(lodData))
        resources->preload();
    // -1 is also the level under which createOwnObject registers its single material and geometry.
    IMaterial* material = lodData->getMaterial(-1.0f);
    IGeometry* geometry = lodData->getGeometry(-1.0f);
    ITexture* texture = material && material->getNTexture() > 0 ? material->getTexture(0) : nullptr;
    // The two halves are filled independently, so on a false result size may still hold a valid
    // texture or frame part; the other part keeps what the caller had in it.
    if (texture) {
        size.textureWidth = texture->getWidth();
        size.textureHeight = texture->getHeight();
    }
    if (geometry) {
        glm::vec4 minimum, maximum;
        geometry->getMinMax(minimum, maximum);
        // The cast drops the fraction: an extent from -32 to 31.5 gives 63, not 64.
        size.width = static_cast<uint16_t>(maximum.x - minimum.x);
        size.height = static_cast<uint16_t>(maximum.y - minimum.y);
    }
    return texture && geometry;
}

cUvData* attachUvData(IObject* object)
{
    // The record is returned even when there is no render component to take it, so the caller has
    // to free it in either case.
    auto* uvData = new cUvData();
    // The component gets the address of the record's offset array, which is why setUvOffset can
    // later change the picture's offset by writing to the record alone.
    if (cRenderComponent* render = renderComponentOf(object))
        render->setUvData(uvData->offset);
    return uvData;
}

void detachUvData(IObject* object, cUvData*& uvData)
{
    if (!uvData)
        return;
    if (cRenderComponent* render = renderComponentOf(object))
        if (render->getUvData() == uvData->offset)
            render->setUvData(nullptr);
    delete uvData;
    uvData = nullptr;
}

void detachUvDataAll(IObject** objects, cUvData** uvData, size_t n)
{
    for (size_t i = 0; i < n; ++i) {
        detachUvData(objects[i], uvData[i]);
        objects[i] = nullptr;
    }
}

void setUvOffset(cUvData* uvData, float u, float v)
{
    if (!uvData)
        return;
    uvData->offset[0] = u;
    uvData->offset[1] = v;
}

IObject* createOwnObject(const char* name, const char* materialName, IGeometry* geometry, float z,
                         IRenderTarget* target)
{
    auto* object = kernelNew<IObject>(ClassID::OBJECT);
    auto* render = kernelNew<cRenderComponent>(ClassID::RENDER_COMPONENT);
    auto* lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
    auto* materials = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    // The geometry is released here too, since it belongs to this function from the call on. A
    // caller must not use or free it after a null result.
    if (!object || !render || !lodData || !materials) {
        releaseObject(object);
        releaseObject(render);
        releaseObject(lodData);
        releaseObject(geometry);
        return nullptr;
    }
    if (name)
        object->setObjectName(name);
    lodData->addLodLevel(-1.0f, geometry, materials->getMaterial(materialName, cMaterialManager::VARIANT_ORDINARY));
    render->setLodData(lodData);
    object->setComponent(IObject::RENDER_COMPONENT_SLOT, render);
    placeObject(object, 0.0f, 0.0f, z);
    // Listed last, when the component already has its level of detail and its position.
    if (target)
        target->addRenderComponent(render);
    return object;
}

void destroyOwnObject(IObject*& object, IRenderTarget* target, bool keepGeometry)
{
    // The parts are reached through the object, so this has to come before the object's release at
    // the end.
    cRenderComponent* render = renderComponentOf(object);
    auto* lodData = render ? dynamic_cast<cLodData*>(render->getLodData()) : nullptr;
    if (render) {
        if (target)
            target->removeRenderComponent(render);
        // The component lets go of the level data before that data is released below.
        render->setLodData(nullptr);
    }
    if (lodData) {
        // Both pointers are read before removeLodLevel, as the level they are looked up by is gone
        // afterwards.
        IGeometry* geometry = lodData->getGeometry(-1.0f);
        IMaterial* material = lodData->getMaterial(-1.0f);
        lodData->removeLodLevel(-1.0f);
        releaseLodMaterial(material);
        // With keepGeometry the geometry outlives the object and the caller owns it again.
        // Otherwise it is unbound from the renderer before its memory goes.
        if (geometry && !keepGeometry) {
            if (IRenderResourceBinder* binder = getRenderResourceBinder())
                binder->unBindGeometry(geometry);
            releaseObject(geometry);
        }
        releaseObject(lodData);
    }
    releaseObject(object);
    object = nullptr;
}

IObject* createLineObject(const char* materialName, float z, float lineWidth, IRenderTarget* target,
                          ILineGeometry** geometry)
{
    auto* lines = kernelNew<ILineGeometry>(ClassID::LINE_GEOMETRY);
    if (lines) {
        lines->setLineWidth(lineWidth);
        lines->setLineNormal(glm::vec4(0.0f, 0.0f, 1.0f, 0.0f));
    }
    IObject* object = lines ? createOwnObject(nullptr, materialName, lines, z, target) : nullptr;
    // When the object could not be made, createOwnObject has already released the lines, so the
    // caller gets null instead of a dangling pointer.
    if (geometry)
        *geometry = object ? lines : nullptr;
    return object;
}

cNearData* attachFadeRecord(IObject* object, float factor)
{
    cRenderComponent* render = renderComponentOf(object);
    auto* space = object ? dynamic_cast<cSpacePartitionComponent*>(
                               object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                         : nullptr;
    if (!render || !space)
        return nullptr;
    auto* record = new cNearData();
    record->factor = factor;
    // The old record is fetched before it is replaced and deleted only after both components point
    // to the new one. gDefaultNearData is a shared default and must not be deleted.
    cNearData* previous = space->getNearData();
    render->setLightData(record);
    space->setNearData(record);
    if (previous && previous != gDefaultNearData)
        delete previous;
    return record;
}

IObject* findOrCreateLevelObject(ILevel* level, const char* name, const char* file)
{
    if (!level || !name)
        return nullptr;
    // The level's own object of that instance name ("name" or "name(set/file)"), as a level saved
    // by the editor holds them; "magicPowder1" is not "magicPowder10".
    IObject* object = level->getObjectByName(name);
    const char* found = object ? object->getObjectName() : nullptr;
    const size_t length = std::strlen(name);
    // The prefix test alone would accept longer names, so the next character must end the name or
    // open the bracket: "lamp" matches "lamp" and "lamp(set/file)" but not "lamp2".
    if (found && std::strncmp(found, name, length) == 0 && (found[length] == '\0' || found[length] == '('))
        return object;
    const int32_t templateKey = file ? level->getObject(file) : -1;
    // A negative key means no template, either because no file was given or because the level does
    // not know it; the result is then null.
    return templateKey >= 0 ? level->createInstanceAutoId(templateKey, name, 0, nullptr) : nullptr;
}

void worldBoundingBox(IObject* object, float box[4])
{
    box[0] = box[1] = box[2] = box[3] = 0.0f;
    auto* space = object ? dynamic_cast<cSpacePartitionComponent*>(
                               object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT))
                         : nullptr;
    if (!space)
        return;
    glm::vec4 minimum, maximum;
    space->getBoundingBox(minimum, maximum);
    const float* world = space->getObjectTranform();
    // Only the translation is added; a turn or scale in the matrix is not applied here. A local
    // box from -16 to 16 in x at world x 100 gives 84 and 116.
    box[0] = minimum.x + world[12];
    box[1] = minimum.y + world[13];
    box[2] = maximum.x + world[12];
    box[3] = maximum.y + world[13];
}
