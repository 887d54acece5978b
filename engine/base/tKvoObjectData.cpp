/*
 * Releases a loaded object in two layers: the destructor frees only the malloc'ed texts, while
 * destroyKvoObjectData first deletes the geometries and the root bone.
 */
#include "engine/base/tKvoObjectData.h"

#include "engine/base/IGeometry.h"
#include "engine/base/cBone.h"
#include "engine/kernel/cKernel.h"

#include <cstdlib>

tKvoObjectData::~tKvoObjectData()
{
    std::free(name);
    std::free(scriptName);
    for (tKvoSurface& surface : surfaces)
        std::free(surface.materialName);
}

void destroyKvoObjectData(tKvoObjectData* data)
{
    if (!data)
        return;
    // Without a kernel this is null, and every geometry is deleted.
    IBase* errorGeometry = gKernel ? gKernel->instance(ClassID::ERROR_GEOMETRY) : nullptr;
    for (tKvoSurface& surface : data->surfaces)
        if (surface.geometry != errorGeometry)
            delete surface.geometry;
    delete data->rootBone;
    delete data;
}
