/*
 * Picks a config resource class by comparing the start of a path with a table of prefixes, and
 * makes an instance through the maker function in the matching row. load() drives this: findKind()
 * gives the row, the maker gives the object, and the path is stored in it without any file being
 * opened here. Supporting another kind takes a new row, placed where no earlier prefix already
 * catches its paths.
 */
#include "engine/base/cConfigLoader.h"

#include "engine/base/cAnimConfigResource.h"
#include "engine/base/cFollowCameraConfigResource.h"
#include "engine/base/cFreeCameraConfigResource.h"
#include "engine/base/cEnvironmentConfigResource.h"
#include "engine/base/cLevelConfigResource.h"
#include "engine/base/cLightConfigResource.h"
#include "engine/base/cLodConfigResource.h"
#include "engine/base/cMaterialConfigResource.h"
#include "engine/base/cOptionsConfigResource.h"
#include "engine/base/cPhysicsMaterialConfigResource.h"
#include "engine/base/cPhysicsMeshConfigResource.h"
#include "engine/base/cWhiteCameraConfigResource.h"
#include "engine/base/cScriptConfigResource.h"
#include "engine/kernel/IConfigResource.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace {

// Fills a row with a kind of this module: {"prefix", "cKind", newConfigResource<cKind>}.
template <class T> IConfigResource* newConfigResource()
{
    // A failed allocation gives null rather than an exception, and load() then reports the kind as
    // not available.
    return new (std::nothrow) T();
}

// The replay module supplies its own kind through the class registry.
IConfigResource* newReplayConfigResourceFromRegistry()
{
    // The cast is unchecked, so whatever is registered under this id must derive from
    // IConfigResource. Without a kernel the result is null.
    return gKernel ? static_cast<IConfigResource*>(gKernel->get(ClassID::REPLAY_CONFIG_RESOURCE)) : nullptr;
}

} // namespace

// Rows are tested in this order and the first match wins, so order matters: "ini\lod" catches
// every path starting with it, "ini\physics_material\" must come before "ini/physics", and the
// backslash in "ini\physics.ini" keeps it apart from the forward-slash physics meshes.
// A row without a make is an empty slot: its kind is not part of the program yet.
const cConfigLoader::tKind cConfigLoader::kinds[] = {
    {"ini\\level_", "cLevelConfigResource", newConfigResource<cLevelConfigResource>},
    {"ini/options", "cOptionsConfigResource", newConfigResource<cOptionsConfigResource>},
    {"ini/material/", "cMaterialConfigResource", newConfigResource<cMaterialConfigResource>},
    {"ini\\camera_free", "cFreeCameraConfigResource", newConfigResource<cFreeCameraConfigResource>},
    {"ini\\camera_white", "cWhiteCameraConfigResource", newConfigResource<cWhiteCameraConfigResource>},
    {"ini\\camera_follow", "cFollowCameraConfigResource", newConfigResource<cFollowCameraConfigResource>},
    {"ini\\anim_", "cAnimConfigResource", newConfigResource<cAnimConfigResource>},
    {"ini\\lights_", "cLightConfigResource", newConfigResource<cLightConfigResource>},
    {"ini\\lod", "cLodConfigResource", newConfigResource<cLodConfigResource>},
    {"ini\\physics_material\\", "cPhysicsMaterialConfigResource", newConfigResource<cPhysicsMaterialConfigResource>},
    {"ini\\replay", "cReplayConfigResource", newReplayConfigResourceFromRegistry},
    {"ini\\environment\\", "cEnvironmentConfigResource", newConfigResource<cEnvironmentConfigResource>},
    {"ini/physics", "cPhysicsMeshConfigResource", newConfigResource<cPhysicsMeshConfigResource>},
    {"ini\\score.ini", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
    {"ini\\menu.ini", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
    {"ini\\cars\\", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
    {"ini\\spark", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
    {"ini\\smoke", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
    {"ini\\physics.ini", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
    {"ini\\gameWindows.ini", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
    {"ini\\fakePostEffect.ini", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
    {"ini\\simblockLight", "cScriptConfigResource", newConfigResource<cScriptConfigResource>},
};
// The header declares the table without a size, so the count has to be taken here, after the rows;
// it follows when rows are added.
const int cConfigLoader::NUM_KINDS = static_cast<int>(sizeof(kinds) / sizeof(kinds[0]));

cConfigLoader::cConfigLoader()
{
    classId = ClassID::CONFIG_LOADER;
}

cConfigLoader::~cConfigLoader()
{
    // The string was made by duplicateString() and belongs to this object, so it is freed rather
    // than deleted.
    std::free(directory);
}

int cConfigLoader::findKind(const char* path)
{
    if (!path)
        return -1;
    // "ini\lod_far.ini" is compared over the 7 characters of "ini\lod" and gives row 8, while
    // "ini/lod_far.ini" differs at the slash and ends at -1. A path shorter than a prefix differs
    // at its terminator, so nothing is read past its end.
    for (int i = 0; i < NUM_KINDS; ++i)
        if (std::strncmp(path, kinds[i].prefix, std::strlen(kinds[i].prefix)) == 0)
            return i;
    return -1;
}

IConfigResource* cConfigLoader::load(const char* path)
{
    if (!KV_ASSERT(BASE, path != NULL))
        return nullptr;
    const int kind = findKind(path);
    // A prefix no row knows is logged as an error and asserts; a known kind that cannot be made,
    // below, only warns. Callers get null in both cases and must check for it.
    if (kind < 0) {
        LOG_ERR(BASE, "Invalid ini prefix:<%s>", path);
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return nullptr;
    }
    // An empty slot and a maker that returns null end the same way, so the warning covers both.
    IConfigResource* resource = kinds[kind].make ? kinds[kind].make() : nullptr;
    if (!resource) {
        LOG_WRN(BASE, "Config resource kind %s is not available: <%s> not loaded.", kinds[kind].kindName, path);
        return nullptr;
    }
    resource->setFilename(path);
    return resource;
}

void cConfigLoader::setDirectory(const char* text)
{
    // Copied before the old string is freed, so that passing the current directory itself still
    // works. On the first call the old pointer is null, which free() accepts.
    char* copy = duplicateString(text);
    std::free(directory);
    directory = copy;
}
