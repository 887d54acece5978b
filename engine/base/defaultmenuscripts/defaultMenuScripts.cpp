/*
 * Makes the default page, button and item animator scripts available by name, together with the
 * record layouts they use. Registration can be repeated: a name that is already taken is skipped.
 * Scripts and structs go to two separate singletons, and a missing one does not stop the other
 * half.
 */
#include "engine/base/defaultmenuscripts/defaultMenuScripts.h"

#include "engine/base/defaultmenuscripts/cDefaultButtonScript.h"
#include "engine/base/defaultmenuscripts/cDefaultItemAnimatorScript.h"
#include "engine/base/defaultmenuscripts/cDefaultPageScript.h"
#include "engine/kernel/cKernel.h"
#include "engine/script/cNativeStructContainer.h"
#include "engine/script/cScriptSystem.h"

namespace {

// Registers the resource unless the name is taken already (a second menu); the system owns
// what it accepts.
template <class tResource> void registerResource(cScriptSystem* system, const char* name)
{
    // The lookup comes before the allocation, so a taken name creates no resource that would be
    // left without an owner.
    if (system->findScriptResource(name))
        return;
    system->registerScriptResource(new tResource, name);
}

// The same guard for record layouts: the first struct under a name stays.
template <class tStruct> void registerStruct(cNativeStructContainer* container, const char* name)
{
    if (container->findStruct(name))
        return;
    container->registerStruct(new tStruct, name);
}

} // namespace

void registerDefaultMenuScripts()
{
    if (auto* system = kernelSingleton<cScriptSystem>(ClassID::SCRIPT_SYSTEM)) {
        registerResource<cDefaultPageScriptResource>(system, "defaultPageScript");
        registerResource<cDefaultButtonScriptResource>(system, "defaultButtonScript");
        registerResource<cDefaultItemAnimatorScriptResource>(system, "defaultItemAnimatorScript");
    }
    if (auto* container = kernelSingleton<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER)) {
        // These names must match the strings that each script's createEnvironment and record
        // lookup use.
        registerStruct<cDefaultPageScriptNativeStruct>(container, "cDefaultPageScriptNativeStruct");
        registerStruct<cDefaultButtonScriptNativeStruct>(container, "cDefaultButtonScriptNativeStruct");
        registerStruct<cDefaultItemAnimatorScriptNativeStruct>(container, "cDefaultItemAnimatorScriptNativeStruct");
    }
}
