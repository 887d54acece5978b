#include "engine/kernel/IConfigResource.h"

#include "engine/kernel/cConfigResourceRegistry.h"
#include "engine/kernel/kernelHelpers.h"

#include <cstdlib>

IConfigResource::IConfigResource()
{
    classId = ClassID::CONFIG_RESOURCE;
    if (gConfigResourceRegistry)
        gConfigResourceRegistry->add(this);
}

IConfigResource::~IConfigResource()
{
    if (gConfigResourceRegistry)
        gConfigResourceRegistry->remove(this);
    std::free(filename);
}

void IConfigResource::setFilename(const char* path)
{
    // Copied before the old text goes: the path may be the old text itself.
    char* copy = duplicateString(path);
    std::free(filename);
    filename = copy;
}
