#pragma once

#include "engine/base/IScriptEnvironment.h"

#include <cstddef>
#include <cstdint>
#include <initializer_list>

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

// The named parameter's value, or the fallback when the environment lacks it.
template <class T> T valueOf(IScriptEnvironment* environment, const char* name, T fallback = T())
{
    const T* at = parameterOf<T>(environment, name);
    return at ? *at : fallback;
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

// A new environment from the class registry with these parameters, in order (all zero), or
// NULL without an environment factory.
struct tCastleParameter {
    uint32_t type;
    const char* name;
};
IScriptEnvironment* createCastleEnvironment(std::initializer_list<tCastleParameter> parameters);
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

// A castle game's registration table. A script row without a maker (no castle game has one left)
// is registered as a pending script (cCastlePendingScript) with its struct name. A struct row
// without a maker is left out.
struct tCastleScriptRow {
    const char* name;
    const char* structName;
    IScriptResource* (*make)();
};
struct tCastleStructRow {
    const char* name;
    NativeStruct* (*make)();
};
template <class T> IScriptResource* makeCastleResource()
{
    return new T();
}
template <class T> NativeStruct* makeCastleStruct()
{
    return new T();
}
// Names already registered are skipped: a game made again in the same run finds its scripts
// there, and they keep no state.
void registerCastleScripts(const tCastleScriptRow* rows, size_t count);
void registerCastleStructs(const tCastleStructRow* rows, size_t count);
