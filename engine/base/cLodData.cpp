/*
 * Keeps a list of LOD levels, each a distance key with a geometry and a material, and answers
 * which level applies at a given distance. The modifiers are applied at lookup, so changing them
 * needs no rebuild of the list. An instance enters itself in the kernel's container, when there is
 * one, on construction and leaves it on destruction. preload() and unbind() walk the same list to
 * get the levels' resources loaded or taken off the renderer.
 */
#include "engine/base/cLodData.h"

#include "engine/base/IGeometry.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IRenderResourceBinder.h"
#include "engine/base/IShader.h"
#include "engine/base/ITexture.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterialManager.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cfloat>

namespace {

uint8_t stateFlags(IBase* object)
{
    auto* resource = dynamic_cast<IRenderResource*>(object);
    return resource ? resource->getStateFlags() : 0;
}

bool isLoaded(IBase* object) { return (stateFlags(object) & IRenderResource::RESOURCE_LOADED) != 0; }
bool isBound(IBase* object) { return (stateFlags(object) & IRenderResource::RESOURCE_BINDED) != 0; }

// A material is ready when its shader and all its textures are bound, or its shader is loaded
// and each texture loaded or bound.
bool materialReady(IMaterial* material)
{
    // A material without a shader is never ready, while empty texture slots do not count against
    // it.
    IShader* shader = material->getShader();
    bool allBound = shader && isBound(shader);
    bool allAvailable = shader && isLoaded(shader);
    for (uint8_t i = 0; i < material->getNTexture(); ++i) {
        ITexture* texture = material->getTexture(i);
        if (!texture)
            continue;
        allBound = allBound && isBound(texture);
        allAvailable = allAvailable && (isLoaded(texture) || isBound(texture));
    }
    return allBound || allAvailable;
}

cLodDataContainer* container()
{
    return gKernel ? dynamic_cast<cLodDataContainer*>(gKernel->instance(ClassID::LOD_DATA_CONTAINER)) : nullptr;
}

} // namespace

void releaseLodMaterial(IMaterial* material)
{
    // The error material is the kernel's shared instance, so a level that uses it must not release
    // it.
    if (!material || !gKernel || material == gKernel->instance(ClassID::ERROR_MATERIAL))
        return;
    if (auto* manager = gKernel->getInstance<cMaterialManager>(ClassID::MATERIAL_MANAGER))
        manager->releaseMaterial(material);
}

void releaseBuiltLodData(cLodData* lodData)
{
    if (!lodData)
        return;
    // Both pointers are fetched while lodData still exists, and the geometry is unbound before its
    // release, since the renderer is handed the pointer for that. Only the base level is looked
    // at.
    IGeometry* geometry = lodData->getGeometry(ILodData::BASE_LEVEL);
    IMaterial* material = lodData->getMaterial(ILodData::BASE_LEVEL);
    if (IRenderResourceBinder* renderer = getRenderResourceBinder(); renderer && geometry)
        renderer->unBindGeometry(geometry);
    releaseObject(geometry);
    releaseLodMaterial(material);
    releaseObject(lodData);
}

cLodData::cLodData() : offDistance(FLT_MAX)
{
    classId = ClassID::LOD_DATA;
    if (cLodDataContainer* lodDataContainer = container())
        lodDataContainer->addLodData(this);
}

cLodData::~cLodData()
{
    // Otherwise the container would keep a pointer to a destroyed object.
    if (cLodDataContainer* lodDataContainer = container())
        lodDataContainer->removeLodData(this);
}

void cLodData::addLodLevel(float distance, IGeometry* geometry, IMaterial* material)
{
    const float key = storedKey(distance);
    for (tLodLevel& level : levels) {
        if (level.key != key)
            continue;
        // Adding the same material again must not release it, as the level goes on using it.
        if (level.material != material)
            releaseLodMaterial(level.material);
        level.geometry = geometry;
        level.material = material;
        return;
    }
    if (levels.size() >= MAX_LOD_LEVELS) {
        LOG_ASSERT_TEXT(BASE, "nLodLevel < 255");
        return;
    }
    levels.push_back({key, geometry, material});
}

void cLodData::removeLodLevel(float distance)
{
    const float key = storedKey(distance);
    for (size_t i = 0; i < levels.size(); ++i) {
        if (levels[i].key == key) {
            // The last entry fills the gap, so its index changes: removing index 0 of three moves
            // index 2 there.
            levels[i] = levels.back();
            levels.pop_back();
            return;
        }
    }
}

void cLodData::setOffDistance(float distance)
{
    // Stored squared: 800 becomes 640000. getOffDistance() multiplies that square, so an off
    // modifier of 4 doubles the distance.
    offDistance = distance * distance;
}

float cLodData::getOffDistance()
{
    // An off distance never set is the largest float: an off modifier above 1 (the racing game's
    // far draw distances) keeps it there rather than overflowing, which the crash report traps.
    const double scaled = static_cast<double>(offModifier) * offDistance;
    return scaled < FLT_MAX ? static_cast<float>(scaled) : FLT_MAX;
}

int cLodData::findReached(float distanceKey) const
{
    int chosen = -1;
    for (size_t i = 0; i < levels.size(); ++i) {
        const float key = levels[i].key;
        // The last match in list order wins, not the largest key, so the order in which levels are
        // added matters. Keys below BASE_LEVEL match by equality alone. With keys 100 and 400,
        // both above BASE_LEVEL, and modifier 2, the thresholds are 200 and 800: a distanceKey of
        // 500 picks the first, 800 the second.
        if (key == distanceKey || (key >= BASE_LEVEL && distanceKey >= lodModifier * key))
            chosen = static_cast<int>(i);
    }
    return chosen;
}

IGeometry* cLodData::getGeometry(float distanceKey)
{
    const int distIdx = findReached(distanceKey);
    if (distIdx < 0)
        return nullptr;
    if (!levels[distIdx].geometry)
        LOG_ASSERT_TEXT(BASE, "geometry[distIdx] != NULL");
    return levels[distIdx].geometry;
}

IMaterial* cLodData::getMaterial(float distanceKey)
{
    int distIdx = -1;
    // An exact key goes first, so a level's own material is found even where a modifier below 1
    // lets a later level count as reached.
    for (size_t i = 0; i < levels.size(); ++i)
        if (levels[i].key == distanceKey)
            distIdx = static_cast<int>(i);
    if (distIdx < 0)
        distIdx = findReached(distanceKey);
    if (distIdx < 0)
        return nullptr;
    if (!levels[distIdx].material)
        LOG_ASSERT_TEXT(BASE, "material[distIdx] != NULL");
    return levels[distIdx].material;
}

IMaterial* cLodData::getMaterialByIndex(uint8_t lodLevelIdx)
{
    const uint8_t nLodLevel = getNLodLevel();
    if (!KV_ASSERT(BASE, lodLevelIdx < nLodLevel))
        return nullptr;
    return levels[lodLevelIdx].material;
}

IGeometry* cLodData::getGeometryByIndex(uint8_t lodLevelIdx)
{
    const uint8_t nLodLevel = getNLodLevel();
    if (!KV_ASSERT(BASE, lodLevelIdx < nLodLevel))
        return nullptr;
    return levels[lodLevelIdx].geometry;
}

IMaterial* cLodData::getLevelMaterial(float distance) const
{
    const float key = storedKey(distance);
    // Only the exact stored key counts, with no fallback to a reached level; null means there is
    // no such level or it has no material.
    for (const tLodLevel& level : levels)
        if (level.key == key)
            return level.material;
    return nullptr;
}

float cLodData::getDistanceKey(uint8_t lodLevelIdx)
{
    const uint8_t nLodLevel = getNLodLevel();
    if (!KV_ASSERT(BASE, lodLevelIdx < nLodLevel))
        return 0.0f;
    return levels[lodLevelIdx].key;
}

void cLodData::preload()
{
    for (const tLodLevel& level : levels) {
        // Either flag is enough: a bound geometry is not loaded again.
        if (level.geometry && !isLoaded(level.geometry) && !isBound(level.geometry))
            level.geometry->preload();
        if (level.material && !materialReady(level.material))
            preloadMaterialResources(level.material);
    }
}

void cLodData::unbind()
{
    IRenderResourceBinder* renderer = getRenderResourceBinder();
    if (!renderer)
        return;
    for (const tLodLevel& level : levels) {
        if (level.geometry && isBound(level.geometry))
            renderer->unBindGeometry(level.geometry);
        if (level.material)
            unBindMaterialResources(level.material, renderer);
    }
}

bool cLodData::usesMaterial(IMaterial* material) const
{
    for (const tLodLevel& level : levels)
        if (level.material == material)
            return true;
    return false;
}

void cLodData::setModifiers(float offModifierValue, float lodModifierValue)
{
    // Stored keys and the off distance stay unscaled, so a new pair replaces the old one instead
    // of adding to it.
    offModifier = offModifierValue;
    lodModifier = lodModifierValue;
}
