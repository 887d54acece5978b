/*
 * Drives the per-frame part of the menu script from a separate script. Its block holds the menu
 * script and that script's environment; init copies the camera pointer out of the menu's block,
 * step calls the menu script, and kill drops the pointer.
 */
#include "engine/game/cindervale/cCindervaleMenuUpdaterScript.h"

#include "engine/base/IScriptEnvironment.h"
#include "engine/game/cindervale/cCindervaleMenuScript.h"
#include "engine/game/cindervale/cCindervaleMenuScriptNativeStruct.h"

cCindervaleMenuUpdaterScript::tStruct* cCindervaleMenuUpdaterScript::dataOf(IScriptEnvironment* environment)
{
    return environment && environment->hasParameter(cCindervaleMenuUpdaterScriptNativeStruct::NAME)
               ? static_cast<tStruct*>(environment->getParameter(cCindervaleMenuUpdaterScriptNativeStruct::NAME))
               : nullptr;
}

IScriptEnvironment* cCindervaleMenuUpdaterScript::createEnvironment()
{
    return createNativeStructEnvironment(cCindervaleMenuUpdaterScriptNativeStruct::NAME);
}

void cCindervaleMenuUpdaterScript::init(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    IScriptEnvironment* menuEnvironment = data ? data->menuScriptEnvironment : nullptr;
    if (!menuEnvironment || !menuEnvironment->hasParameter(cCindervaleMenuScript::STRUCT_NAME))
        return;
    // Copied once, so the menu's block must have its camera before this runs; a later change there
    // is not seen.
    data->menuCamera =
        static_cast<tCindervaleMenuScriptData*>(menuEnvironment->getParameter(cCindervaleMenuScript::STRUCT_NAME))->menuCamera;
}

void cCindervaleMenuUpdaterScript::step(IScriptEnvironment* environment)
{
    tStruct* data = dataOf(environment);
    if (!data || !data->menuScript || !data->menuScriptEnvironment)
        return;
    // Both calls get the menu's environment, not the updater's own, because the menu script works
    // on its own block.
    data->menuScript->updateActivePageGroup(data->menuScriptEnvironment);
    data->menuScript->copyArrowTransforms(data->menuScriptEnvironment);
}

void cCindervaleMenuUpdaterScript::kill(IScriptEnvironment* environment)
{
    // The camera is only borrowed, so it is not deleted.
    if (tStruct* data = dataOf(environment))
        data->menuCamera = nullptr;
}
