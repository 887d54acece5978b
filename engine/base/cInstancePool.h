#pragma once

#include "engine/kernel/IBase.h"
#include "engine/kernel/tPointerTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class IComponent;
class IConfigResource;
class IGeometry;
class ILevel;
class IObject;
class IRenderComponent;
class IRenderTarget;
class ISpacePartitionManager;
class cBone;
class cDependencyGraph;
class cLodConfigResource;
class cLodData;

// Owns the object templates (the surfaces of a loaded object file with their geometry and
// materials) and builds scene-object instances from them: each instance gets its render, space
// partition, physics, history and skin animation components, the LOD data of its surfaces, and
// its links into the dependency graph, the render targets and the scene. Per template key (the
// file's folder and set name) it keeps the LOD and physics mesh configuration, so that a reload
// of all configuration applies them again. The kernel singleton of INSTANCE_POOL.
class cInstancePool : public IBase {
public:
    // What addObject takes and the template description answers: one material name (empty for
    // none) and one geometry per surface, the skeleton and the owner level.
    struct tSurfaceList {
        std::vector<std::string> materialNames;
        std::vector<IGeometry*> geometries;
        cBone* skeleton = nullptr;
        ILevel* owner = nullptr;
        uint8_t nSurface = 0;
    };

    cInstancePool();
    // Templates still registered are removed (their LOD data deleted); instances are the
    // level's and must be gone.
    ~cInstancePool() override;

    // A template with the same name and owner answers its id; otherwise a new template.
    virtual int32_t addObject(const tSurfaceList* surfaces, const char* name);
    virtual void removeObject(int32_t id);
    // A new description of the template (the caller deletes it), or NULL.
    virtual tSurfaceList* getObjectDescription(int32_t id);
    // renderTargets: NULL-terminated, or NULL. collisionTemplateId: -1 for none.
    virtual IObject* createInstance(int32_t templateId, const char* name, IObject* parent, cDependencyGraph* graph,
                                    int graphArgument, int32_t collisionTemplateId, uint8_t dynamic,
                                    IRenderTarget* const* renderTargets,
                                    ISpacePartitionManager* spacePartitionManager);
    // Takes the instance out of everything it joined and deletes it; 1 when its template has no
    // instance left.
    virtual uint8_t destroyInstance(IObject* object);
    // What destroyInstance reads of an instance comes in blocks that point to each other and
    // that a large level no longer holds in the cache. A loop that destroys many instances asks
    // for them ahead, one step per instance and each step for a different one: the object's
    // own block, then the blocks it points to, then what those point to.
    enum tPrefetchStep { PREFETCH_OBJECT, PREFETCH_PARTS, PREFETCH_LINKS };
    void prefetchInstance(IObject* object, tPrefetchStep step);
    // The id of the template of that name and owner, or -1.
    virtual int32_t find(const char* name, ILevel* owner);
    // Every LOD data of the template.
    virtual void setOffDistance(int32_t id, float distance);
    // With a description: the level at the distance of every surface the description names a
    // material for. Without: the level at the distance goes.
    virtual void setLodLevel(int32_t id, const tSurfaceList* description, float distance);

    uint32_t getNTemplates() const { return static_cast<uint32_t>(templates.size()); }
    // The surface's current LOD data (its last), or NULL.
    cLodData* getLodData(int32_t id, uint8_t surface);
    // The configuration kept under the key ("/cars/car1/car1"), NULL when none.
    cLodConfigResource* getLodConfig(const char* key);
    IConfigResource* getPhysicsMeshConfig(const char* key);

    // "/cars/car1/car1body" -> key "/cars/car1/car1" and file name "car1body".
    static std::string configKeyOf(const char* name, std::string* fileName);

private:
    struct tConfigRecord;

    struct tSurface {
        std::string materialName;
        IGeometry* geometry = nullptr;
        // The last one is the current one.
        std::vector<cLodData*> lodData;
        // How many instances' render components draw this surface.
        uint32_t nRenderComponents = 0;
        uint32_t flags = 0;
    };
    struct tTemplate {
        int32_t id;
        std::string name;
        ILevel* owner;
        std::vector<tSurface> surfaces;
        cBone* skeleton;
        tConfigRecord* setIni = nullptr;
    };
    struct tConfigRecord {
        std::string key;
        std::vector<int32_t> templates;
        IConfigResource* lodConfig = nullptr;
        IConfigResource* physicsMeshConfig = nullptr;
        std::vector<IComponent*> physicsComponents;
    };

    tTemplate* findTemplate(int32_t id);
    void createSurfaceLodData(tSurface& surface, IGeometry* geometry);
    // The surface's current LOD data again draws with the material manager's material.
    void refreshSurfaceLodData(tSurface& surface);
    void addObjectToLodConfig(tTemplate& object, const char* name);
    void leaveConfigRecord(tTemplate& object);
    IComponent* createPhysicsComponent(IGeometry* geometry, tTemplate& object, const char* name, uint8_t dynamic);
    IComponent* createSkinAnimComponent(tTemplate& object, const char* name, IObject* part, cBone* skeleton);
    // Answers false when a render component left its surface's list and the list did not
    // become empty.
    bool releaseInstance(IObject* object);
    void dropConfigRecordIfUnused(tConfigRecord* record);

    // The surface a render component was made for: its template's id and the surface's index.
    struct tSurfaceRef {
        int32_t templateId;
        uint32_t surface;
    };
    tSurface* surfaceAt(const tSurfaceRef& ref);

    int32_t nextTemplateId = 0;
    std::vector<tTemplate> templates;
    // Every instance's render component, so that an instance leaves its surface without a
    // search of the templates.
    tPointerTable<tSurfaceRef> surfaceOf;
    std::vector<std::unique_ptr<tConfigRecord>> configRecords;
};
