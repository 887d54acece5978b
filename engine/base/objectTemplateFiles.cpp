/*
 * Chooses between a binary and a text file by file time, loads the object through the matching
 * kernel loader, and flattens its surfaces into the parallel lists that the instance pool takes.
 */
#include "engine/base/objectTemplateFiles.h"

#include "engine/base/IGeometry.h"
#include "engine/base/cKvbLoader.h"
#include "engine/base/cKvoLoader.h"
#include "engine/base/tKvoObjectData.h"
#include "engine/kernel/IFileManager.h"
#include "engine/kernel/cKernel.h"

tKvoObjectData* loadObjectFiles(const char* kvoPath, const char* kvbPath, bool* fromKvo)
{
    IFileManager* files = getFileManager();
    const int64_t kvoTime = files ? files->getFileTime(kvoPath) : -1;
    const int64_t kvbTime = files ? files->getFileTime(kvbPath) : -1;
    tKvoObjectData* data = nullptr;
    if (fromKvo)
        *fromKvo = false;
    // Equal times favour the binary: with both at 100 it is loaded, with the text at 101 it is
    // skipped.
    if (kvbTime != -1 && (kvoTime == -1 || kvoTime <= kvbTime))
        if (auto* kvbLoader = gKernel->getInstance<cKvbLoader>(ClassID::KVB_LOADER))
            data = kvbLoader->load(kvbPath);
    // Also reached when the binary was chosen but gave no object, so an existing older text file
    // still gets its turn.
    if (!data && kvoTime != -1)
        if (auto* kvoLoader = gKernel->getInstance<cKvoLoader>(ClassID::KVO_LOADER)) {
            data = kvoLoader->load(kvoPath);
            if (fromKvo)
                *fromKvo = data != nullptr;
        }
    if (!data) {
        data = new tKvoObjectData;
        data->surfaces.resize(1);
        data->nSurface = 1;
    }
    return data;
}

cInstancePool::tSurfaceList surfaceListOf(const tKvoObjectData* data, ILevel* owner)
{
    cInstancePool::tSurfaceList surfaces;
    for (const tKvoSurface& surface : data->surfaces) {
        // A missing name becomes an empty string, which keeps names and geometries paired by
        // index.
        surfaces.materialNames.push_back(surface.materialName ? surface.materialName : "");
        surfaces.geometries.push_back(surface.geometry);
    }
    surfaces.owner = owner;
    surfaces.nSurface = data->nSurface;
    return surfaces;
}

IGeometry* errorGeometry()
{
    return gKernel ? dynamic_cast<IGeometry*>(gKernel->instance(ClassID::ERROR_GEOMETRY)) : nullptr;
}
