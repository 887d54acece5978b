/*
 * Reads a level's look from its ini file: load() parses the file with a short-lived config reader,
 * then hands that reader to the image keys and to the sun position. The sun has to arrive through
 * addBaseNamed before load(), which uses whatever pointer is held at that moment.
 */
#include "engine/base/cLevelConfigResource.h"

#include "engine/base/IObject.h"
#include "engine/base/cConfigReader.h"
#include "engine/base/levelConfigSteps.h"
#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"

#include <cstring>

void cLevelConfigResource::setBase(IBase*)
{
    LOG_ASSERT_TEXT(BASE, "FAILED");
}

void cLevelConfigResource::addBaseNamed(const char* name, IBase* object)
{
    // The null test on the name comes first because strcmp must not be given a null pointer.
    if (!name || std::strcmp(name, "sunObject") != 0 || !object) {
        LOG_ASSERT_TEXT(BASE, "FAILED");
        return;
    }
    IBase* base = object;
    KV_ASSERT(BASE, base->classId == ClassID::DUMMY_OBJECT);
    sunObject = dynamic_cast<IObject*>(object);
}

void cLevelConfigResource::load()
{
    auto* configReader = kernelNew<cConfigReader>(ClassID::CONFIG_READER);
    if (!KV_ASSERT(BASE, configReader != NULL))
        return;
    configReader->load(filename, false);
    applyImageKeys(*configReader);
    applySunPosition(*configReader, sunObject);
    releaseObject(configReader);
}
