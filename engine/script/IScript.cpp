/*
 * Holds the shared part of native script classes: bounds-checked access to their link codes, and
 * the making and releasing of the environment that carries a running instance's state.
 */
#include "engine/script/IScript.h"

#include "engine/kernel/ILog.h"
#include "engine/kernel/cKernel.h"
#include "engine/base/IScriptEnvironment.h"
#include "engine/script/NativeStruct.h"
#include "engine/script/cNativeStructContainer.h"

#include <cstring>

IScript::IScript()
{
    classId = ClassID::SCRIPT;
}

uint32_t IScript::getBlocker(uint32_t index)
{
    if (index < blockers.size())
        return blockers[index];
    // Asking a script without links is not an error, so only a bad index into a filled list is
    // logged.
    if (!blockers.empty())
        LOG_ASSERT_TEXT(SCRIPT, "index < nBlockers");
    return LINK_INVALID;
}

uint32_t IScript::getDependent(uint32_t index)
{
    if (index < dependents.size())
        return dependents[index];
    if (!dependents.empty())
        LOG_ASSERT_TEXT(SCRIPT, "index < nDependents");
    return LINK_INVALID;
}

void IScript::deleteEnvironment(IScriptEnvironment* environment)
{
    releaseObject(environment);
}

IScriptEnvironment* IScript::createNativeStructEnvironment(const char* structName)
{
    auto* environment = gKernel ? gKernel->create<IScriptEnvironment>(ClassID::SCRIPT_ENVIRONMENT) : nullptr;
    if (!environment)
        return nullptr;
    environment->addParameter(SCRIPT_PARAMETER_STRUCT, structName);
    auto* container = gKernel->getInstance<cNativeStructContainer>(ClassID::NATIVE_STRUCT_CONTAINER);
    NativeStruct* nativeStruct = container ? container->findStruct(structName) : nullptr;
    // The block is looked up under the name just added, so addParameter must come first. If the
    // struct isn't found in the container its size is unknown, and the environment is returned
    // without clearing.
    void* block = environment->getParameter(structName);
    if (nativeStruct && block)
        std::memset(block, 0, nativeStruct->getStructSize());
    return environment;
}
