/*
 * Reads one material file and pushes its values into the IPhysicsMaterial set as base. The base
 * has to be set before load(); without it the file is still read, but nothing is applied. Missing
 * numbers are pushed as 0, so a load replaces the material's earlier friction and restitution
 * instead of merging with them.
 */
#include "engine/base/cPhysicsMaterialConfigResource.h"

#include "engine/base/IPhysics.h"
#include "engine/base/cConfigReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstdlib>
#include <cstring>

// The position in MODES is the mode number, so the order of the texts must not change: "multiply"
// is found at index 2. Case counts, so "Max" gives -1, as null does.
int32_t cPhysicsMaterialConfigResource::combineModeOf(const char* text)
{
    static const char* const MODES[] = {"average", "min", "multiply", "max"};
    for (int32_t i = 0; i < 4; ++i)
        if (text && std::strcmp(text, MODES[i]) == 0)
            return i;
    return -1;
}

void cPhysicsMaterialConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    auto* material = dynamic_cast<IPhysicsMaterial*>(base);

    const int anisotropy = configReader->getInt("anisotropy", 0);
    // Only exactly 1 switches anisotropy on; 2 or -1 switches it off.
    if (material)
        material->setAnisotropic(anisotropy == 1);
    const float dynamicFriction = configReader->getFloat("dynamicFriction", 0.0f);
    const float staticFriction = configReader->getFloat("staticFriction", 0.0f);
    const float restitution = configReader->getFloat("restitution", 0.0f);
    const float dynamicFrictionV = configReader->getFloat("dynamicFrictionV", 0.0f);
    const float staticFrictionV = configReader->getFloat("staticFrictionV", 0.0f);
    // A direction, hence w = 0. It is passed on as read, without being brought to unit length.
    const glm::vec4 direction(configReader->getFloat("dirOfAnisotropyX", 0.0f),
                              configReader->getFloat("dirOfAnisotropyY", 0.0f),
                              configReader->getFloat("dirOfAnisotropyZ", 0.0f), 0.0f);
    if (material) {
        material->setDirOfAnisotropy(direction);
        material->setDynamicFriction(dynamicFriction);
        material->setDynamicFrictionV(dynamicFrictionV);
        material->setStaticFriction(staticFriction);
        material->setStaticFrictionV(staticFrictionV);
        material->setRestitution(restitution);
    }
    const std::string frictionCombine = configReader->getText("frictionCombine", "average");
    const std::string restitutionCombine = configReader->getText("restitutionCombine", "average");
    if (material) {
        // An unknown text gives -1 and leaves the material's mode alone, while a missing key reads
        // as "average" and sets mode 0.
        if (const int32_t mode = combineModeOf(frictionCombine.c_str()); mode >= 0)
            material->setFrictionCombineMode(mode);
        if (const int32_t mode = combineModeOf(restitutionCombine.c_str()); mode >= 0)
            material->setRestitutionCombineMode(mode);
    }
    releaseObject(configReader);
}
