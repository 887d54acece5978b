/*
 * Takes ownership of the script it is given, deleting it on destruction.
 */
#include "engine/script/IScriptResource.h"

#include "engine/script/IScript.h"

IScriptResource::IScriptResource(IScript* script) : script(script)
{
    classId = ClassID::SCRIPT_RESURCE;
}

IScriptResource::~IScriptResource()
{
    delete script;
}
