#pragma once

#include "engine/base/ILevel.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/cDummyObject.h"
#include "engine/base/cGeometry.h"
#include "engine/base/cInstancePool.h"
#include "engine/base/cLodData.h"
#include "engine/base/cLodDataContainer.h"
#include "engine/base/cMaterial.h"
#include "engine/base/cMaterialManager.h"
#include "engine/kernel/IFileManager.h"

#include "base/nullLevel.h"
#include "base/sceneTestSupport.h"
#include "support/cTempFolder.h"

#include <cctype>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

// A material manager that makes plain materials on request and counts references per name and
// variant. Render states of names can be set before the first request.
class cFakeMaterialManager : public cMaterialManager {
public:
    IMaterial* getMaterial(const char* name, float variant) override
    {
        if (!name)
            return nullptr;
        std::string key = lower(name);
        auto& entry = entries[{key, variant}];
        if (!entry.material) {
            entry.material = std::make_unique<cMaterial>();
            entry.material->setRenderState(renderStates.count(key) ? renderStates[key] : 0);
        }
        ++entry.references;
        return entry.material.get();
    }
    void releaseMaterial(IMaterial* material) override
    {
        for (auto& [key, entry] : entries)
            if (entry.material.get() == material)
                --entry.references;
    }
    // The material as it is, without a reference.
    IMaterial* peek(const std::string& name, float variant)
    {
        auto found = entries.find({lower(name), variant});
        return found == entries.end() ? nullptr : found->second.material.get();
    }
    int references(const std::string& name, float variant)
    {
        auto found = entries.find({lower(name), variant});
        return found == entries.end() ? 0 : found->second.references;
    }
    // The next request for the name makes a new material (a reload). The old one stays alive
    // for whoever still draws with it.
    void replace(const std::string& name, float variant)
    {
        auto& entry = entries[{lower(name), variant}];
        retired.push_back(std::move(entry.material));
        entry.references = 0;
    }

    std::map<std::string, int32_t> renderStates;

private:
    struct tEntry {
        std::unique_ptr<cMaterial> material;
        int references = 0;
    };
    static std::string lower(std::string text)
    {
        for (char& c : text)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        return text;
    }
    std::map<std::pair<std::string, float>, tEntry> entries;
    std::vector<std::unique_ptr<cMaterial>> retired;
};

// A level that only owns templates: its render-target mask is set by the test, and the meshes
// its LOD configuration asks for are looked up by "<set>/<name>" among the test's geometries.
class cPoolTestLevel : public cNullLevel {
public:
    void loadLodLevel(const char* set, const char* name, int32_t templateKey, float distance) override
    {
        const std::string path = std::string(set) + "/" + name;
        loaded.push_back({path, distance});
        auto found = meshes.find(path);
        if (found == meshes.end())
            return;
        cInstancePool::tSurfaceList description;
        description.materialNames = {found->second.first};
        description.geometries = {found->second.second};
        description.nSurface = 1;
        if (auto* pool = gKernel->getInstance<cInstancePool>(ClassID::INSTANCE_POOL))
            pool->setLodLevel(templateKey, &description, distance);
    }
    uint32_t getRenderTargetMask() override { return mask; }

    uint32_t mask = 0;
    // "<set>/<mesh>" -> (material name, geometry).
    std::map<std::string, std::pair<std::string, IGeometry*>> meshes;
    std::vector<std::pair<std::string, float>> loaded;
};

// The registry an instance pool works in: the scene factories, fake render components, LOD
// data, the container and the pool, a fake material manager, the error material, the config
// loader and reader, and a file manager rooted in a fresh folder.
class cPoolTestKernel : public cSceneTestKernel {
public:
    cPoolTestKernel()
    {
        files.setRootDirectory(tmp.path.c_str());
        kernel.instance(ClassID::FILE_MANAGER) = &files;
        kernel.factory(ClassID::DUMMY_OBJECT) = kernelFactory<cDummyObject>;
        kernel.factory(ClassID::RENDER_COMPONENT) = kernelFactory<cFakeRenderComponent>;
        kernel.factory(ClassID::LOD_DATA) = kernelFactory<cLodData>;
        kernel.factory(ClassID::GEOMETRY) = newGeometry;
        kernel.factory(ClassID::LIGHT_COMPONENT) = kernelFactory<cFakeLightComponent>;
        kernel.factory(ClassID::CONFIG_READER) = kernelFactory<cConfigReader>;
        kernel.instance(ClassID::CONFIG_LOADER) = &configLoader;
        kernel.instance(ClassID::MATERIAL_MANAGER) = &materials;
        kernel.instance(ClassID::ERROR_MATERIAL) = &errorMaterial;
        kernel.instance(ClassID::LOD_DATA_CONTAINER) = &container;
        pool = std::make_unique<cInstancePool>();
        kernel.instance(ClassID::INSTANCE_POOL) = pool.get();
    }
    ~cPoolTestKernel()
    {
        pool.reset();
        kernel.clear();
    }

    // A one-triangle geometry spanning the given size from the origin.
    cGeometry* geometry(float size)
    {
        geometries.push_back(std::make_unique<cGeometry>());
        cGeometry* made = geometries.back().get();
        const float a[3] = {0, 0, 0};
        const float b[3] = {size, 0, 0};
        const float c[3] = {0, size, size};
        made->addTriangle(made->addVertex(a), made->addVertex(b), made->addVertex(c));
        return made;
    }
    // A surface list of the names, one new geometry each.
    cInstancePool::tSurfaceList surfaces(const std::vector<std::string>& materialNames, ILevel* owner = nullptr)
    {
        cInstancePool::tSurfaceList list;
        for (const std::string& name : materialNames) {
            list.materialNames.push_back(name);
            list.geometries.push_back(geometry(1.0f));
        }
        list.nSurface = static_cast<uint8_t>(materialNames.size());
        list.owner = owner;
        return list;
    }

    cTempFolder tmp;
    cWin32FileManager files;
    cConfigLoader configLoader;
    cFakeMaterialManager materials;
    cMaterial errorMaterial;
    cLodDataContainer container;
    std::unique_ptr<cInstancePool> pool;
    cRecordingGraph graph;
    std::vector<std::unique_ptr<cGeometry>> geometries;
};
