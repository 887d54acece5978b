/*
 * Gathers the sun camera, the sun's object and the white object by name and passes them with the
 * config file's reader to the directional lights, so only those added before load() take part.
 */
#include "engine/base/cLightConfigResource.h"

#include "engine/base/IObject.h"
#include "engine/base/cConfigReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

void cLightConfigResource::setBase(IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLightConfigResource::addBaseNamed(const char* name, IBase* object)
{
    // Under "sunObject", an object that is no IObject is stored as null by the cast.
    if (name && std::strcmp(name, "sunCamera") == 0)
        sunCamera = object;
    else if (name && std::strcmp(name, "sunObject") == 0)
        sunObject = dynamic_cast<IObject*>(object);
    else if (name && std::strcmp(name, "whiteObject") == 0)
        whiteObject = object;
    else
        LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLightConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    std::vector<IBase*> cameras;
    // Cameras not set are left out, so the lights get no null entries.
    for (IBase* camera : {sunCamera, whiteObject})
        if (camera)
            cameras.push_back(camera);
    lights.load(*configReader, filename, true, sunObject, cameras);
    releaseObject(configReader);
}
