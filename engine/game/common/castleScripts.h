#pragma once

#include "engine/base/IScriptEnvironment.h"

#include <cstdint>

class IScriptComponent;
class IScriptResource;
class NativeStruct;
class cDependencyGraph;

// How the castle games' scripts reach one another: members of other environments by name,
// named calls through the script system, and the registration of their scripts and structs.

// The named parameter as a T, or NULL when the environment lacks it or it is smaller than a T.
template <class T> T* parameterOf(IScriptEnvironment* environment, const char* name)
{
    if (!environment || environment->getParameterSize(name) < sizeof(T))
        return nullptr;
    return static_cast<T*>(environment->getParameter(name));
}

// The whole block of the native struct registered under the name, or NULL.
template <class T> T* blockOf(IScriptEnvironment* environment, const char* structName)
{
    if (!environment || !environment->hasParameter(structName))
        return nullptr;
    return static_cast<T*>(environment->getParameter(structName));
}

// Writes the value into the named parameter when it holds one; false when it does not.
template <class T> bool setParameter(IScriptEnvironment* environment, const char* name, const T& value)
{
    T* at = parameterOf<T>(environment, name);
    if (at)
        *at = value;
    return at != nullptr;
}

IScriptEnvironment* environmentOf(IScriptComponent* component);
// The script system's answer (0 without a script system or component).
int callScript(IScriptComponent* component, const char* name, const char* parameters = nullptr);

// The kernel timer's step of this frame in seconds; 0 without a kernel timer.
float frameSeconds();

// A new script component running the named script, or NULL (reported) when the script is not
// registered or no component can be made.
IScriptComponent* createScriptComponent(const char* scriptName);
// Takes the component out of the graph and deletes it unless it is a kernel singleton.
void destroyScriptComponent(IScriptComponent*& component, cDependencyGraph* graph);

// Registers the resource under the name; one the script system refuses (the name is taken by
// another) is deleted. True when the name now finds this resource.
bool registerCastleScript(IScriptResource* resource, const char* name);
// The same for a native struct with the native-struct container.
bool registerCastleStruct(NativeStruct* nativeStruct, const char* name);
