/*
 * Keeps object templates (surfaces with their LOD data, plus an optional skeleton) and builds
 * scene instances that share that data. A template is registered first, and its id is then used to
 * create instances; destroying an instance tells the caller whether the surfaces it used still
 * have render components. The surfaceOf table leads from a render component back to its template
 * and surface, which keeps the use counts right. Templates from the same folder share one
 * configuration record, which stays alive while it has a template or a physics body.
 */
#include "engine/base/cInstancePool.h"

#include "engine/base/IGeometry.h"
#include "engine/base/IHistoryComponent.h"
#include "engine/base/IHistoryManager.h"
#include "engine/base/ILevel.h"
#include "engine/base/IMaterial.h"
#include "engine/base/IPhysics.h"
#include "engine/base/IRenderComponent.h"
#include "engine/base/IRenderTarget.h"
#include "engine/base/cBone.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cLodConfigResource.h"
#include "engine/base/cLodData.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterialManager.h"
#include "engine/base/cNearData.h"
#include "engine/base/cObject.h"
#include "engine/base/cObjectTreeComponent.h"
#include "engine/base/cSkinAnimComponent.h"
#include "engine/base/cSpacePartitionComponent.h"
#include "engine/base/cTransform.h"
#include "engine/base/scene/ISpacePartitionManager.h"
#include "engine/base/tRenderState.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cDependencyGraph.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/prefetch.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace {

// Render target types (the renderer's numbers) whose presence in the owner level makes a
// surface carry special levels.
constexpr int POOL_TARGET_FLOAT1 = 2;
constexpr int POOL_TARGET_FLOAT2 = 3;
constexpr int POOL_TARGET_SHADOW_MAP = 4;
constexpr int POOL_TARGET_SHADOW_MAP_V2 = 5;
constexpr int POOL_TARGET_CUBE = 7;
constexpr int POOL_TARGET_CUBE_FACE = 8;
constexpr int POOL_TARGET_WHITE = 14;


// Tests one bit per type: with flags 0x30, types 4 and 5 are present and type 2 is not.
bool hasTarget(uint32_t flags, int type) { return (flags >> type) & 1u; }

bool isOneOf(int32_t value, std::initializer_list<int32_t> values)
{
    return std::find(values.begin(), values.end(), value) != values.end();
}

// Can return null even with makeWhenMissing, when the component cannot be created, so callers
// check the result. The object itself must not be null.
cObjectTreeComponent* treeOf(IObject* object, bool makeWhenMissing)
{
    auto* tree = dynamic_cast<cObjectTreeComponent*>(object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT));
    if (!tree && makeWhenMissing) {
        tree = kernelNew<cObjectTreeComponent>(ClassID::OBJECT_TREE_COMPONENT);
        if (tree)
            object->setComponent(IObject::OBJECT_TREE_COMPONENT_SLOT, tree);
    }
    return tree;
}

} // namespace

cInstancePool::cInstancePool()
{
    classId = ClassID::INSTANCE_POOL;
}

cInstancePool::~cInstancePool()
{
    // The id comes from the last template, so the lookup succeeds and each round shortens the
    // vector. Records left without templates and bodies go away during this loop; those still
    // listing physics bodies remain for the loop below.
    while (!templates.empty())
        removeObject(templates.back().id);
    for (auto& record : configRecords) {
        releaseObject(record->lodConfig);
        releaseObject(record->physicsMeshConfig);
    }
}

// The pointer goes into the templates vector and holds until a template is added or removed. Ids
// come from a counter that only grows, so the id of a removed template gives null instead of a
// different template.
cInstancePool::tTemplate* cInstancePool::findTemplate(int32_t id)
{
    for (tTemplate& object : templates)
        if (object.id == id)
            return &object;
    return nullptr;
}

// Resolves the reference afresh on each call, so it stays correct when templates move inside their
// vector. Gives null once the template is gone or the surface index is out of range.
cInstancePool::tSurface* cInstancePool::surfaceAt(const tSurfaceRef& ref)
{
    tTemplate* object = findTemplate(ref.templateId);
    return object && ref.surface < object->surfaces.size() ? &object->surfaces[ref.surface] : nullptr;
}

// A template is identified by name and owner together: the same name under two levels makes two
// templates. Returns -1 when there is no match.
int32_t cInstancePool::find(const char* name, ILevel* owner)
{
    if (!name)
        return -1;
    for (const tTemplate& object : templates)
        if (object.owner == owner && object.name == name)
            return object.id;
    return -1;
}

int32_t cInstancePool::addObject(const tSurfaceList* surfaces, const char* name)
{
    if (!KV_ASSERT(BASE, name != NULL) || !KV_ASSERT(BASE, surfaces != NULL))
        return -1;
    // Registering the same name for the same owner again returns the first id and ignores the new
    // surface list.
    const int32_t existing = find(name, surfaces->owner);
    if (existing >= 0)
        return existing;

    templates.push_back(tTemplate{nextTemplateId++, name, surfaces->owner, {}, surfaces->skeleton, nullptr});
    tTemplate& object = templates.back();
    const uint32_t flags = surfaces->owner ? surfaces->owner->getRenderTargetMask() : 0;
    // The shortest of the three counts wins, so a list that announces 3 surfaces but has 2
    // material names makes 2 surfaces and no read goes past an array.
    const size_t nSurface = std::min<size_t>(
        {surfaces->nSurface, surfaces->materialNames.size(), surfaces->geometries.size()});
    const cMaterialManager::cRequest request(kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER), name);
    object.surfaces.resize(nSurface);
    for (size_t i = 0; i < nSurface; ++i) {
        tSurface& surface = object.surfaces[i];
        surface.materialName = surfaces->materialNames[i];
        surface.geometry = surfaces->geometries[i];
        // Name and flags have to be in place before the LOD data is made, because
        // createSurfaceLodData reads both from the surface.
        surface.flags = flags;
        createSurfaceLodData(surface, surface.geometry);
    }
    // Comes after the surfaces have their LOD data, since this call loads the configuration that
    // applies distances and meshes to the new template.
    addObjectToLodConfig(object, name);
    return object.id;
}

// Appends a new LOD data to the surface. The last entry of surface.lodData is the current one,
// which new instances draw with; earlier entries stay for the render components that already use
// them.
void cInstancePool::createSurfaceLodData(tSurface& surface, IGeometry* geometry)
{
    auto* lodData = kernelNew<cLodData>(ClassID::LOD_DATA);
    if (!lodData)
        return;
    surface.lodData.push_back(lodData);

    auto* manager = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    const bool named = !surface.materialName.empty();
    IMaterial* material = nullptr;
    // A surface without a name, or a pool without a material manager, falls back to the kernel's
    // error material. The base level is added even if that gives null.
    if (named && manager)
        material = manager->getMaterial(surface.materialName.c_str(), ILodData::BASE_LEVEL);
    else if (gKernel)
        material = dynamic_cast<IMaterial*>(gKernel->instance(ClassID::ERROR_MATERIAL));
    KV_ASSERT(BASE, material != NULL);
    lodData->addLodLevel(ILodData::BASE_LEVEL, geometry, material);
    // The special levels ask the manager for variants of the same named material and depend on its
    // render state, so without any of these the surface ends with its base level.
    if (!named || !material || !manager)
        return;

    // The passes the owner level draws decide which special levels the surface needs.
    const int32_t state = material->getRenderState();
    const uint32_t flags = surface.flags;
    const bool additive = state == ADDITIVE || state == FLARE;
    struct tSpecialLevel {
        bool wanted;
        float key;
    };
    // Worked cases: with only the bit of POOL_TARGET_SHADOW_MAP_V2 set, an ordinary material gets
    // a shadow and a reflection level, while an ADDITIVE one gets just the reflection level. With
    // only POOL_TARGET_FLOAT1 set, an ordinary material gets the depth level and an ADDITIVE or
    // FLARE one gets no special level.
    const tSpecialLevel specials[] = {
        {(hasTarget(flags, POOL_TARGET_SHADOW_MAP) || hasTarget(flags, POOL_TARGET_SHADOW_MAP_V2) ||
          hasTarget(flags, POOL_TARGET_WHITE)) &&
             !isOneOf(state, {NO_ZTEST_NO_ZWRITE, ADDITIVE, FLARE}),
         ILodData::SHADOW_LEVEL},
        {hasTarget(flags, POOL_TARGET_SHADOW_MAP_V2) || hasTarget(flags, POOL_TARGET_CUBE) || hasTarget(flags, POOL_TARGET_CUBE_FACE),
         ILodData::REFLECTION_LEVEL},
        {hasTarget(flags, POOL_TARGET_FLOAT2) && !additive, ILodData::DEPTH_STENCIL_LEVEL},
        {hasTarget(flags, POOL_TARGET_FLOAT1) && !additive, ILodData::DEPTH_LEVEL},
    };
    for (const tSpecialLevel& special : specials)
        if (special.wanted)
            lodData->addLodLevel(special.key, geometry,
                                 manager->getMaterial(surface.materialName.c_str(), special.key));
}

// Splits a name into a file name and a key in which the last folder is repeated: "/town/house"
// gives the file name "house" and the key "/town/town". With a single folder and no leading
// separator, "town/house" gives the key "town". A name without a separator gives an empty key and
// is itself the file name. Both slash styles count as separators.
std::string cInstancePool::configKeyOf(const char* name, std::string* fileName)
{
    const std::string text = name ? name : "";
    const size_t separator = text.find_last_of("/\\");
    if (separator == std::string::npos) {
        if (fileName)
            *fileName = text;
        return std::string();
    }
    if (fileName)
        *fileName = text.substr(separator + 1);
    const std::string folder = text.substr(0, separator);
    const size_t setSeparator = folder.find_last_of("/\\");
    return setSeparator == std::string::npos ? folder : folder + folder.substr(setSeparator);
}

void cInstancePool::addObjectToLodConfig(tTemplate& object, const char* name)
{
    std::string fileName;
    const std::string key = configKeyOf(name, &fileName);
    tConfigRecord* record = nullptr;
    // A record is added only when no key matches, so keys are unique and the loop can run on
    // without a break.
    for (auto& candidate : configRecords)
        if (candidate->key == key)
            record = candidate.get();
    if (!record) {
        // Records are held through unique_ptr so that their addresses stay the same when the
        // vector grows or shrinks. The setIni pointers in the templates depend on that.
        configRecords.push_back(std::make_unique<tConfigRecord>());
        record = configRecords.back().get();
        record->key = key;
        if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER)) {
            // The key follows "ini\lod" directly, so "/town/house" reads "ini\lod/town/town.ini".
            // Either load may give null, and the uses below and elsewhere check for it.
            record->lodConfig = loader->load(("ini\\lod" + key + ".ini").c_str());
            record->physicsMeshConfig = loader->load(("ini/physics" + key + ".ini").c_str());
        }
        if (record->lodConfig)
            record->lodConfig->setBase(object.owner);
    }
    // A template belongs to at most one record; joining a second would leave its id behind in the
    // first.
    if (!KV_ASSERT(BASE, object.setIni == NULL))
        return;
    record->templates.push_back(object.id);
    object.setIni = record;
    if (auto* lodConfig = dynamic_cast<cLodConfigResource*>(record->lodConfig)) {
        lodConfig->addTemplate(fileName.c_str(), object.id);
        // The file's distances and meshes apply to the new template at once: a load undoes
        // what the previous one applied, so the templates already there keep theirs.
        lodConfig->load();
    }
}

// The two configurations end separately: the LOD one with the last template, the physics one with
// the last body. If a template goes while one of its bodies lives on, the LOD configuration is
// released and the record stays for the body. When both lists are empty the record itself is
// erased, so a caller must not touch the pointer after this call.
void cInstancePool::dropConfigRecordIfUnused(tConfigRecord* record)
{
    if (record->templates.empty() && record->lodConfig) {
        releaseObject(record->lodConfig);
        // Cleared because the record may live on for its bodies, and the destructor and the
        // getters still read this field.
        record->lodConfig = nullptr;
    }
    if (record->physicsComponents.empty() && record->physicsMeshConfig) {
        releaseObject(record->physicsMeshConfig);
        record->physicsMeshConfig = nullptr;
    }
    if (!record->templates.empty() || !record->physicsComponents.empty())
        return;
    for (size_t i = 0; i < configRecords.size(); ++i) {
        if (configRecords[i].get() == record) {
            configRecords.erase(configRecords.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

// Does nothing for a template that has already left, because setIni is cleared on the first call.
void cInstancePool::leaveConfigRecord(tTemplate& object)
{
    tConfigRecord* record = object.setIni;
    if (!record)
        return;
    object.setIni = nullptr;
    std::erase(record->templates, object.id);
    // The template has to leave the configuration before the next call, which may release that
    // configuration and the record with it.
    if (auto* lodConfig = dynamic_cast<cLodConfigResource*>(record->lodConfig))
        lodConfig->removeTemplate(object.id);
    dropConfigRecordIfUnused(record);
}

// Makes the last LOD data of the surface match the material the manager now has under the
// surface's name. Older LOD data is kept, not rebuilt, because existing render components were
// given it.
void cInstancePool::refreshSurfaceLodData(tSurface& surface)
{
    auto* manager = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    if (surface.materialName.empty() || !manager || surface.lodData.empty())
        return;
    IMaterial* current = manager->getMaterial(surface.materialName.c_str(), ILodData::BASE_LEVEL);
    if (surface.lodData.back()->getMaterial(ILodData::BASE_LEVEL) != current) {
        // The material was reloaded or replaced since: draw with one that matches it.
        auto match = std::find_if(surface.lodData.begin(), surface.lodData.end(), [&](cLodData* lodData) {
            return lodData->getMaterial(ILodData::BASE_LEVEL) == current;
        });
        // The rotation moves the match to the end and keeps the order of the others: for entries
        // A, B, C with A matching, the result is B, C, A.
        if (match != surface.lodData.end())
            std::rotate(match, match + 1, surface.lodData.end());
        else
            createSurfaceLodData(surface, surface.geometry);
    }
    // Gives back the reference taken above for the comparison. The LOD data holds references of
    // its own, taken when createSurfaceLodData asked for its materials.
    if (current)
        manager->releaseMaterial(current);
}

// Builds a body whose collision shape is the base geometry of the template's first surface, taken
// from its current LOD data. The geometry argument is that of the visible surface and is null for
// an instance that is collision only. The caller registers the body and attaches it to the part.
IComponent* cInstancePool::createPhysicsComponent(IGeometry* geometry, tTemplate& object, const char* name,
                                                  uint8_t dynamic)
{
    IPhysicsComponent* component = newPhysicsComponent(ClassID::PHYSICS_GEOMETRY_COMPONENT);
    if (!component)
        return nullptr;
    IGeometry* collisionGeometry = nullptr;
    if (!object.surfaces.empty() && !object.surfaces[0].lodData.empty())
        collisionGeometry = object.surfaces[0].lodData.back()->getGeometry(ILodData::BASE_LEVEL);
    setUpPhysicsGeometryComponent(component, collisionGeometry, geometry, name, dynamic != 0);
    if (tConfigRecord* record = object.setIni) {
        // The record keeps a plain pointer, so the body must go through releaseInstance, which
        // takes it off this list, before it is deleted.
        record->physicsComponents.push_back(component);
        // The configuration went with the record's last body: a new body brings it back.
        if (!record->physicsMeshConfig)
            if (auto* loader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER))
                record->physicsMeshConfig = loader->load(("ini/physics" + record->key + ".ini").c_str());
        if (record->physicsMeshConfig) {
            std::string fileName;
            // The body is entered under the last part of the template's name, not under the
            // instance name, and before the load so that the load can take it into account.
            configKeyOf(object.name.c_str(), &fileName);
            record->physicsMeshConfig->addBaseNamed(fileName.c_str(), component);
            record->physicsMeshConfig->load();
        }
    }
    return component;
}

// The animation file is chosen by the instance name, so "hero" reads "ini\anim_hero.ini". If the
// loader or the file is missing, the component is still returned, without settings from a file.
IComponent* cInstancePool::createSkinAnimComponent(tTemplate& object, const char* name, IObject* part,
                                                   cBone* skeleton)
{
    (void)object;
    auto* component = kernelNew<cSkinAnimComponent>(ClassID::SKINANIM_COMPONENT);
    if (!component)
        return nullptr;
    component->setSkinObject(part, skeleton);
    auto* configLoader = kernelSingleton<cConfigLoader>(ClassID::CONFIG_LOADER);
    if (!KV_ASSERT(BASE, configLoader != NULL))
        return component;
    const std::string path = std::string("ini\\anim_") + name + ".ini";
    if (IConfigResource* animConfig = configLoader->load(path.c_str())) {
        animConfig->setBase(component);
        animConfig->load();
        // The configuration is needed just for this one load, so unlike the LOD and physics ones
        // it is not kept in a record.
        releaseObject(animConfig);
    }
    return component;
}

// Builds the object tree for one use of a template. With fewer than two surfaces the root is
// itself the drawn part; with more, the root is a dummy object and each surface becomes a child
// part. Components are created and attached part by part, and the root enters the dependency graph
// at the end. Returns null for an unknown id or when the root cannot be created.
IObject* cInstancePool::createInstance(int32_t templateId, const char* name, IObject* parent,
                                       cDependencyGraph* graph, int graphArgument, int32_t collisionTemplateId,
                                       uint8_t dynamic, IRenderTarget* const* renderTargets,
                                       ISpacePartitionManager* spacePartitionManager)
{
    tTemplate* otmp = findTemplate(templateId);
    if (!KV_ASSERT(BASE, otmp != NULL))
        return nullptr;
    const char* instanceName = name ? name : "";
    const size_t nSurface = otmp->surfaces.size();

    IObject* root = nullptr;
    if (nSurface < 2) {
        root = kernelNew<IObject>(ClassID::OBJECT);
    } else {
        root = kernelNew<IObject>(ClassID::DUMMY_OBJECT);
        if (root) {
            root->setObjectName(instanceName);
            if (auto* spacePartition = kernelNew<cSpacePartitionComponent>(ClassID::SPACE_PARTITION_COMPONENT))
                root->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, spacePartition);
        }
    }
    if (!root)
        return nullptr;

    if (parent) {
        // Read before treeOf can create the component, so that the link from the parent's space
        // partition is queued once, when the tree is new, and not again for each further child.
        const bool hadTree = parent->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT) != nullptr;
        cObjectTreeComponent* parentTree = treeOf(parent, true);
        IComponent* parentSpacePartition = parent->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT);
        if (parentTree && !hadTree && parentSpacePartition && graph)
            graph->queueLink(parentSpacePartition, parentTree, graphArgument, 0);
        if (parentTree)
            parentTree->addChild(root);
    }
    // The skeleton is the template's own object, not a copy: the instances refer to the same one,
    // and releaseInstance takes it out of the tree again.
    if (otmp->skeleton) {
        if (graph)
            otmp->skeleton->insert(graph, graphArgument);
        if (cObjectTreeComponent* rootTree = treeOf(root, true))
            rootTree->addChild(otmp->skeleton);
    }

    auto* physics = getPhysics();
    // A negative id means that no collision template is wanted; an unknown one has the same
    // effect, as the lookup gives null.
    tTemplate* collisionTemplate = collisionTemplateId >= 0 ? findTemplate(collisionTemplateId) : nullptr;
    cObjectTreeComponent* parts = nSurface < 2 ? nullptr : treeOf(root, true);
    const cMaterialManager::cRequest request(kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER), otmp->name);
    for (size_t i = 0; i < nSurface; ++i) {
        tSurface& surface = otmp->surfaces[i];
        IObject* part = root;
        if (nSurface >= 2) {
            part = kernelNew<IObject>(ClassID::OBJECT);
            // A part that cannot be created is left out, and the remaining surfaces are still
            // built.
            if (!part)
                continue;
            if (parts)
                parts->addChild(part);
        }
        // Has to come before the last LOD data is read, since it may put a different entry in that
        // place.
        refreshSurfaceLodData(surface);
        cLodData* lodData = surface.lodData.empty() ? nullptr : surface.lodData.back();
        IGeometry* geometry = lodData ? lodData->getGeometry(ILodData::BASE_LEVEL) : nullptr;
        IMaterial* material = lodData ? lodData->getMaterial(ILodData::BASE_LEVEL) : nullptr;

        // The text may stand anywhere in the instance name, so "wall_coll_1" matches too. Such an
        // instance gets a body shaped by its own template and no render, space partition, history
        // or skin component.
        if (std::strstr(instanceName, "coll_")) {
            if (physics) {
                if (IComponent* body = createPhysicsComponent(nullptr, *otmp, instanceName, dynamic)) {
                    registerPhysicsComponent(body);
                    part->setComponent(IObject::PHYSICS_COMPONENT_SLOT, body);
                }
            }
        } else {
            auto* spacePartition = kernelNew<cSpacePartitionComponent>(ClassID::SPACE_PARTITION_COMPONENT);
            auto* render = kernelNew<IRenderComponent>(ClassID::RENDER_COMPONENT);
            // The table of a large level is megabytes: its slot for the new component is asked
            // for now and arrives while the bounds are set.
            if (render)
                surfaceOf.prefetch(render);
            if (spacePartition) {
                glm::vec4 minimum(0.0f);
                glm::vec4 maximum(0.0f);
                if (geometry)
                    geometry->getMinMax(minimum, maximum);
                spacePartition->setBoundingBox(minimum, maximum);
                // Additive and flare surfaces are lit on their own: they get a record of their
                // own instead of the shared one.
                const int32_t state = material ? material->getRenderState() : 0;
                if (state == FLARE || state == ADDITIVE)
                    spacePartition->setNearData(new cNearData());
            }
            if (render) {
                render->setLodData(lodData);
                // Must follow setNearData above, or the render component would be given the shared
                // record even for a surface that has its own.
                if (spacePartition)
                    render->setLightData(spacePartition->getNearData());
                // A component deleted without leaving the pool gave its address to this one.
                if (const tSurfaceRef* stale = surfaceOf.find(render))
                    if (tSurface* before = surfaceAt(*stale))
                        --before->nRenderComponents;
                // Stores the template id and the surface index instead of a pointer, because
                // adding or removing templates moves them in memory.
                surfaceOf.set(render, tSurfaceRef{otmp->id, static_cast<uint32_t>(i)});
                ++surface.nRenderComponents;
                part->setComponent(IObject::RENDER_COMPONENT_SLOT, render);
            }
            if (spacePartition) {
                part->setComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT, spacePartition);
                if (spacePartitionManager)
                    spacePartitionManager->addSpacePartitionComponent(spacePartition, dynamic);
            }
            // Just dynamic instances get a body from the collision template and a history
            // component. A static one ignores collisionTemplateId here.
            if (dynamic) {
                if (collisionTemplate && physics) {
                    if (IComponent* body = createPhysicsComponent(geometry, *collisionTemplate, instanceName, dynamic)) {
                        registerPhysicsComponent(body);
                        part->setComponent(IObject::PHYSICS_COMPONENT_SLOT, body);
                    }
                }
                if (auto* historyManager = kernelSingleton<IHistoryManager>(ClassID::HISTORY_MANAGER))
                    if (IHistoryComponent* history = historyManager->addHistoryComponent())
                        part->setComponent(IObject::HISTORY_COMPONENT_SLOT, history);
            }
            if (otmp->skeleton)
                if (IComponent* skin = createSkinAnimComponent(*otmp, instanceName, part, otmp->skeleton))
                    part->setComponent(IObject::SKINANIM_COMPONENT_SLOT, skin);
            if (render && renderTargets)
                for (IRenderTarget* const* target = renderTargets; *target; ++target)
                    (*target)->addRenderComponent(render);
        }

        // For instance "lamp" of template "/props/lamp", a single surface is named
        // "lamp(/props/lamp)", and with several a surface of material "glass" is named
        // "lamp-glass(/props/lamp)". Longer names are cut to 511 characters.
        char partName[512];
        if (nSurface < 2)
            std::snprintf(partName, sizeof(partName), "%s(%s)", instanceName, otmp->name.c_str());
        else
            std::snprintf(partName, sizeof(partName), "%s-%s(%s)", instanceName, surface.materialName.c_str(),
                          otmp->name.c_str());
        part->setObjectName(partName);
    }

    // Without a graph the finished object is still returned, but it has not been inserted
    // anywhere.
    if (!KV_ASSERT(BASE, graph != NULL))
        return root;
    root->insert(graph, graphArgument);
    return root;
}

// Undoes the pool's bookkeeping for an object and its children without deleting them;
// destroyInstance does the deletion afterwards. The result is true when each counted surface it
// visited has no render component left, so an object with no counted render component, such as a
// collision one, also gives true. The object must not be null.
bool cInstancePool::releaseInstance(IObject* object)
{
    bool templateEmpty = true;
    if (auto* graph = kernelSingleton<cDependencyGraph>(ClassID::DEPENDENCY_GRAPH))
        object->remove(graph);

    if (auto* tree = dynamic_cast<cObjectTreeComponent*>(object->getComponent(IObject::OBJECT_TREE_COMPONENT_SLOT))) {
        // The index advances only past children that stay. After a skeleton is removed, the same
        // index is looked at again, since another child may now be there.
        for (uint16_t i = 0; i < tree->getNChild();) {
            IObject* child = tree->getChild(i);
            // The skeleton belongs to its template, which deletes it with the object data: it
            // leaves the tree so that deleting the instance leaves it alone.
            bool isSkeleton = false;
            for (const tTemplate& candidate : templates)
                isSkeleton = isSkeleton || (candidate.skeleton && child == candidate.skeleton);
            if (isSkeleton) {
                tree->removeChild(child);
                continue;
            }
            // The recursive call stands on the left of && on purpose: on the right it would be
            // skipped once templateEmpty is false, and the remaining children would never be
            // released.
            templateEmpty = releaseInstance(child) && templateEmpty;
            ++i;
        }
    }

    if (auto* render = dynamic_cast<IRenderComponent*>(object->getComponent(IObject::RENDER_COMPONENT_SLOT))) {
        if (const tSurfaceRef* ref = surfaceOf.find(render)) {
            if (tSurface* surface = surfaceAt(*ref)) {
                // With two instances of a one-surface template, the first release takes the count
                // from 2 to 1 and gives false, the second takes it to 0 and gives true.
                --surface->nRenderComponents;
                templateEmpty = surface->nRenderComponents == 0 && templateEmpty;
            }
            // Erased even when the surface is gone, so that a later component at the same address
            // does not find an old entry.
            surfaceOf.erase(render);
        }
    }

    if (IComponent* body = object->getComponent(IObject::PHYSICS_COMPONENT_SLOT)) {
        unregisterPhysicsComponent(body);
        for (size_t i = 0; i < configRecords.size(); ++i) {
            tConfigRecord* record = configRecords[i].get();
            auto found = std::find(record->physicsComponents.begin(), record->physicsComponents.end(), body);
            if (found == record->physicsComponents.end())
                continue;
            // The body leaves the list and the configuration before the drop check, which looks at
            // whether the list is empty and may release that configuration.
            record->physicsComponents.erase(found);
            if (record->physicsMeshConfig)
                record->physicsMeshConfig->removeBase(body);
            dropConfigRecordIfUnused(record);
            // The loop has to end here, because the call above may have erased the record from the
            // vector being walked. A body is entered in one record, so there is nothing more to
            // find.
            break;
        }
    }

    if (auto* spacePartition =
            dynamic_cast<cSpacePartitionComponent*>(object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT)))
        if (auto* manager = kernelSingleton<ISpacePartitionManager>(ClassID::SPACE_PARTITION_MANAGER))
            manager->removeSpacePartitionComponent(spacePartition);
    return templateEmpty;
}

// Returns 1 when the surfaces used by the instance have no render components left, which lets the
// caller decide to remove the template, and 0 otherwise or for a null object. The release has to
// come first, because it reads the components and children of the object.
uint8_t cInstancePool::destroyInstance(IObject* object)
{
    if (!KV_ASSERT(BASE, object != NULL))
        return 0;
    const bool templateEmpty = releaseInstance(object);
    releaseObject(object);
    return templateEmpty ? 1 : 0;
}

// Asks for the memory that destroying an instance will touch, in steps meant to run in order with
// other work between them. Each step follows pointers whose own memory an earlier step asked for.
// It changes no state, so leaving out a step costs time but not correctness.
void cInstancePool::prefetchInstance(IObject* object, tPrefetchStep step)
{
    // The first lines of a component hold what its deletion reads: its links and its place.
    constexpr size_t COMPONENT_HEAD = 192;
    if (!object)
        return;
    IComponent* render = nullptr;
    IComponent* spatial = nullptr;
    // Reading the components would touch the object's memory, which the first step is just asking
    // for, so that step leaves them null.
    if (step != PREFETCH_OBJECT) {
        render = object->getComponent(IObject::RENDER_COMPONENT_SLOT);
        spatial = object->getComponent(IObject::SPACE_PARTITION_COMPONENT_SLOT);
    }
    switch (step) {
    case PREFETCH_OBJECT:
        prefetchHeapBlock(object, sizeof(cObject));
        break;
    case PREFETCH_PARTS:
        // Render components come from slabs, not from the heap.
        if (render)
            prefetchBytes(render, COMPONENT_HEAD);
        prefetchHeapBlock(spatial, COMPONENT_HEAD);
        prefetchHeapBlock(object->getTransform(), sizeof(cTransform));
        prefetchHeapBlock(object->getObjectName(), 1);
        prefetchLine(object->getGraphData());
        break;
    case PREFETCH_LINKS:
        // The nodes' names are heap blocks of their own, freed with them.
        prefetchHeapBlock(object->getName(), 1);
        // The cast reads the component itself, which is why it waits for this step, after
        // PREFETCH_PARTS has asked for the component's first bytes.
        if (auto* surfaceKey = dynamic_cast<IRenderComponent*>(render))
            surfaceOf.prefetch(surfaceKey);
        for (IComponent* component : {render, spatial})
            if (component) {
                prefetchLine(component->getGraphData());
                prefetchHeapBlock(component->getName(), 1);
            }
        break;
    }
}

// Releases a template's LOD data and materials and takes it out of the pool; an unknown id is
// ignored. Render components were given this LOD data, so destroy the instances first, using the
// result of destroyInstance to see when none are left drawing.
void cInstancePool::removeObject(int32_t id)
{
    tTemplate* object = findTemplate(id);
    if (!object)
        return;
    // Done while the template can still be found by its id and has its LOD data, because the
    // configuration knows it by that id.
    leaveConfigRecord(*object);
    auto* lodDataContainer = kernelSingleton<cLodDataContainer>(ClassID::LOD_DATA_CONTAINER);
    for (tSurface& surface : object->surfaces) {
        for (cLodData* lodData : surface.lodData) {
            if (lodDataContainer)
                lodDataContainer->unbindLodData(lodData);
            // An unnamed surface holds the error material, which did not come from the material
            // manager, so there is no reference to give back. The materials are read before the
            // LOD data that lists them is released.
            if (!surface.materialName.empty())
                for (uint8_t level = 0; level < lodData->getNLodLevel(); ++level)
                    releaseLodMaterial(lodData->getMaterialByIndex(level));
            releaseObject(lodData);
        }
    }
    // The last template fills the gap, so removing A from A, B, C leaves C, B. Positions change
    // but ids do not, and the test avoids moving an element onto itself.
    if (object != &templates.back())
        *object = std::move(templates.back());
    templates.pop_back();
}

// The description is allocated with new and belongs to the caller. It repeats the material names
// and geometry pointers given at registration, not levels added later by setLodLevel. Returns null
// for an unknown id.
cInstancePool::tSurfaceList* cInstancePool::getObjectDescription(int32_t id)
{
    tTemplate* object = findTemplate(id);
    if (!object)
        return nullptr;
    auto* description = new tSurfaceList;
    for (const tSurface& surface : object->surfaces) {
        description->materialNames.push_back(surface.materialName);
        description->geometries.push_back(surface.geometry);
    }
    description->skeleton = object->skeleton;
    description->owner = object->owner;
    description->nSurface = static_cast<uint8_t>(object->surfaces.size());
    return description;
}

void cInstancePool::setOffDistance(int32_t id, float distance)
{
    tTemplate* object = findTemplate(id);
    if (!object)
        return;
    // Covers the older LOD data as well as the current one, so instances created before a material
    // change follow the new distance too.
    for (tSurface& surface : object->surfaces)
        for (cLodData* lodData : surface.lodData)
            lodData->setOffDistance(distance);
}

// Sets or removes one LOD level on every surface the data covers. The distance is also the key of
// the level, so passing one of the special keys such as SHADOW_LEVEL changes that special level.
// Null data removes the level from all surfaces.
void cInstancePool::setLodLevel(int32_t id, const tSurfaceList* lodLevelObjectData, float distance)
{
    tTemplate* object = findTemplate(id);
    if (!object)
        return;
    if (!lodLevelObjectData) {
        for (tSurface& surface : object->surfaces) {
            for (cLodData* lodData : surface.lodData) {
                // The material has to be fetched and released first, since after the removal the
                // level can no longer be asked for it.
                releaseLodMaterial(lodData->getLevelMaterial(distance));
                lodData->removeLodLevel(distance);
            }
        }
        return;
    }
    const uint8_t nSurface = static_cast<uint8_t>(object->surfaces.size());
    KV_ASSERT(BASE, nSurface == lodLevelObjectData->nSurface);
    auto* manager = kernelSingleton<cMaterialManager>(ClassID::MATERIAL_MANAGER);
    if (!manager)
        return;
    // A mismatch is reported above but does not stop the call: with 3 surfaces and data for 2, the
    // first two change and the third keeps its levels.
    const size_t count = std::min<size_t>({object->surfaces.size(), lodLevelObjectData->nSurface,
                                           lodLevelObjectData->materialNames.size(),
                                           lodLevelObjectData->geometries.size()});
    const bool shadowOrDepth = distance == ILodData::SHADOW_LEVEL || distance == ILodData::DEPTH_LEVEL;
    for (size_t i = 0; i < count; ++i) {
        const std::string& name = lodLevelObjectData->materialNames[i];
        // An empty name leaves this surface as it is, which allows a level to be given for just
        // some of the surfaces.
        if (name.empty())
            continue;
        for (cLodData* lodData : object->surfaces[i].lodData) {
            // Asked for once per LOD data, not once per surface, because each LOD data releases
            // its own reference when its level goes.
            IMaterial* material = manager->getMaterial(name.c_str(), distance);
            if (!material)
                continue;
            // Surfaces that write no depth cast no shadow and take no depth pass.
            if (shadowOrDepth && isOneOf(material->getRenderState(), {NO_ZTEST_NO_ZWRITE, ADDITIVE, FLARE})) {
                manager->releaseMaterial(material);
                continue;
            }
            // If the level already has this material, the extra reference goes back and the level
            // keeps its present geometry. Otherwise the reference passes to the new level.
            if (lodData->getLevelMaterial(distance) == material)
                manager->releaseMaterial(material);
            else
                lodData->addLodLevel(distance, lodLevelObjectData->geometries[i], material);
        }
    }
}

// Gives the current LOD data, the last in the list, which may differ from what older instances
// draw with. Returns null for an unknown id or a surface index out of range.
cLodData* cInstancePool::getLodData(int32_t id, uint8_t surface)
{
    tTemplate* object = findTemplate(id);
    if (!object || surface >= object->surfaces.size() || object->surfaces[surface].lodData.empty())
        return nullptr;
    return object->surfaces[surface].lodData.back();
}

// The key is the one made by configKeyOf, such as "/town/town", not a template name. The pool
// keeps ownership, and the result is null once the record's last template has left.
cLodConfigResource* cInstancePool::getLodConfig(const char* key)
{
    for (auto& record : configRecords)
        if (key && record->key == key)
            return dynamic_cast<cLodConfigResource*>(record->lodConfig);
    return nullptr;
}

// Takes the same kind of key. The result becomes null when the record's last body is released, and
// a new body loads the configuration again, so the pointer should not be kept across such changes.
IConfigResource* cInstancePool::getPhysicsMeshConfig(const char* key)
{
    for (auto& record : configRecords)
        if (key && record->key == key)
            return record->physicsMeshConfig;
    return nullptr;
}
