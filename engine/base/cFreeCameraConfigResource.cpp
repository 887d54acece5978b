/*
 * Reads one number from a configuration file and hands it to the camera given beforehand through
 * setBase, so that call has to precede load.
 */
#include "engine/base/cFreeCameraConfigResource.h"

#include "engine/base/IFreeCamera.h"
#include "engine/base/cConfigReader.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

void cFreeCameraConfigResource::setBase(IBase* object)
{
    base = object;
    if (base)
        KV_ASSERT(BASE, base->classId == ClassID::CAMERA_FREE);
}

void cFreeCameraConfigResource::addBaseNamed(const char*, IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cFreeCameraConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    const float sens = configReader->getFloat("sens", 1.0f);
    // The cast gives NULL for a missing base or a class without IFreeCamera, and the value is then
    // dropped.
    if (auto* camera = dynamic_cast<IFreeCamera*>(base))
        camera->setSpeed(sens);
    releaseObject(configReader);
}
