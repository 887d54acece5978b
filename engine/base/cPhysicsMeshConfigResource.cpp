/*
 * Gives registered physics components the mass and material that a text file lists under their
 * mesh names. Components are registered by name first; load() then cuts the file into lines, and
 * applyLine() matches each line against the entries present at that moment, so a component added
 * later waits for the next load. Components are only pointed to, while the material configurations
 * made on the way belong to the entries.
 */
#include "engine/base/cPhysicsMeshConfigResource.h"

#include "engine/base/IPhysics.h"
#include "engine/base/cConfigLoader.h"
#include "engine/base/configFileText.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdio>
#include <cstring>
#include <strings.h>

namespace {

constexpr size_t MAX_LINE_LENGTH = 1023;

} // namespace

cPhysicsMeshConfigResource::~cPhysicsMeshConfigResource()
{
    for (tEntry& entry : entries)
        releaseObject(entry.materialConfig);
}

void cPhysicsMeshConfigResource::setBase(IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cPhysicsMeshConfigResource::addBaseNamed(const char* name, IBase* object)
{
    auto* component = dynamic_cast<IPhysicsComponent*>(object);
    if (!name || !component)
        return;
    // The limit keeps getNEntries() right: 65535 still fits its 16 bits, 65536 would read as 0.
    if (!KV_ASSERT(BASE, entries.size() < MAX_ENTRIES))
        return;
    entries.push_back({component, nullptr, name});
}

void cPhysicsMeshConfigResource::removeBase(IBase* object)
{
    for (size_t i = 0; i < entries.size(); ++i) {
        if (entries[i].component == object) {
            releaseObject(entries[i].materialConfig);
            // Later entries move down by one, so an index used earlier with getMaterialConfig()
            // may now mean another entry.
            entries.erase(entries.begin() + static_cast<std::ptrdiff_t>(i));
            return;
        }
    }
}

void cPhysicsMeshConfigResource::applyLine(const std::string& text)
{
    std::string line = text.substr(0, MAX_LINE_LENGTH);
    const size_t equals = line.find('=');
    // With the first '=' blanked, the name scan stops in the right place even for "crate=mass:20".
    if (equals != std::string::npos)
        line[equals] = ' ';
    char meshName[128] = {};
    if (std::sscanf(line.c_str(), "%127s", meshName) != 1)
        return;
    // The tags are searched for separately, so their order is free. "crate = mass: 20 material:
    // wood" gives "crate", 20 and "wood"; the scans skip blanks after the colon.
    const char* materialAt = std::strstr(line.c_str(), "material:");
    const char* massAt = std::strstr(line.c_str(), "mass:");
    char materialName[128] = {};
    float mass = 1.0f;
    if (materialAt)
        std::sscanf(materialAt, "material:%127s", materialName);
    if (massAt)
        std::sscanf(massAt, "mass:%f", &mass);

    // No early exit: several components can share one mesh name, and each gets the values.
    for (tEntry& entry : entries) {
        if (strcasecmp(entry.name.c_str(), meshName) != 0)
            continue;
        if (massAt)
            entry.component->setMass(mass);
        if (!materialAt)
            continue;
        IPhysics* physics = getPhysics();
        IPhysicsMaterial* material = physics ? physics->getMaterial(materialName) : nullptr;
        if (!material)
            continue;
        // Asked again for each entry, so once the material reports itself configured, further
        // entries use it without loading the file.
        if (!material->isConfigured()) {
            auto* configLoader = gKernel ? dynamic_cast<cConfigLoader*>(gKernel->instance(ClassID::CONFIG_LOADER)) : nullptr;
            if (KV_ASSERT(BASE, configLoader != NULL)) {
                char path[192];
                std::snprintf(path, sizeof(path), "ini\\physics_material\\%s.ini", materialName);
                if (IConfigResource* materialConfig = configLoader->load(path)) {
                    // The base goes in before load(), which writes the file's values into it.
                    materialConfig->setBase(material);
                    materialConfig->load();
                    // Frees the configuration this entry may hold from an earlier line or load.
                    releaseObject(entry.materialConfig);
                    entry.materialConfig = materialConfig;
                }
            }
        }
        // Reached even when no configuration could be loaded; the component then gets the material
        // as it is.
        entry.component->setMaterial(material);
    }
}

void cPhysicsMeshConfigResource::load()
{
    std::string text;
    if (!readConfigFileText(filename, text))
        return;
    // Only lines that end in a line feed count.
    size_t start = 0;
    for (size_t end = text.find('\n'); end != std::string::npos; end = text.find('\n', start)) {
        applyLine(text.substr(start, end - start));
        start = end + 1;
    }
}
